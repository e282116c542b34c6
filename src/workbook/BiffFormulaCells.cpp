// FreeXL leaves formula cells and booleans of an .xls empty. Their values are in the file: the result a
// formula last gave (FORMULA, with a following STRING for a text result) and BOOLERR records. This pass
// reads just those from the first worksheet of a BIFF8 workbook stream and adds them to the cells.
#include <cstring>

#include "workbook/CellText.h"
#include "workbook/Readers.h"
#include "workbook/XmlScanner.h"

namespace kalma {
namespace {

enum : std::uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kBoundSheet = 0x0085,
    kFormula = 0x0006,
    kString = 0x0207,
    kBoolErr = 0x0205,
    kContinue = 0x003C,
};

std::uint16_t u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
std::uint32_t u32(const char* p) {
    return u16(p) | (std::uint32_t{u16(p + 2)} << 16);
}

class Records {
  public:
    explicit Records(std::string_view stream, std::size_t at = 0) : s_(stream), at_(at) {}
    // Moves to the next record; false at the end of the stream or on a record that runs past it.
    bool next() {
        if (at_ + 4 > s_.size()) return false;
        type_ = u16(s_.data() + at_);
        const std::size_t len = u16(s_.data() + at_ + 2);
        if (at_ + 4 + len > s_.size()) return false;
        data_ = s_.substr(at_ + 4, len);
        at_ += 4 + len;
        return true;
    }
    std::uint16_t peekType() const { return at_ + 2 <= s_.size() ? u16(s_.data() + at_) : 0; }
    std::uint16_t type() const { return type_; }
    std::string_view data() const { return data_; }

  private:
    std::string_view s_;
    std::size_t at_;
    std::uint16_t type_ = 0;
    std::string_view data_;
};

// Characters of an XLUnicodeString body: 8-bit (Latin-1) or UTF-16LE as the flag says.
void appendChars(std::string& out, std::string_view bytes, bool wide, std::size_t& remaining) {
    if (!wide) {
        for (std::size_t i = 0; i < bytes.size() && remaining > 0; ++i, --remaining)
            appendUtf8(out, static_cast<unsigned char>(bytes[i]));
        return;
    }
    for (std::size_t i = 0; i + 1 < bytes.size() && remaining > 0; i += 2, --remaining) {
        unsigned long cp = u16(bytes.data() + i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size() && remaining > 1) {
            const unsigned long low = u16(bytes.data() + i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
                --remaining;
            }
        }
        appendUtf8(out, cp);
    }
}

// The text of a STRING record (and the CONTINUE records that carry the rest of a long one).
std::string stringRecordText(Records& r) {
    std::string out;
    const std::string_view d = r.data();
    if (d.size() < 3) return out;
    std::size_t remaining = u16(d.data());
    appendChars(out, d.substr(3), d[2] & 1, remaining);
    while (remaining > 0 && r.peekType() == kContinue && r.next()) {
        const std::string_view c = r.data();
        if (c.empty()) break;
        appendChars(out, c.substr(1), c[0] & 1, remaining);
    }
    return out;
}

struct Globals {
    bool date1904 = false;
    std::vector<bool> customDate;  // by format id, for the FORMAT records read
    std::vector<std::uint16_t> xfFormat;
    std::size_t firstSheet = 0;
    bool haveSheet = false;
};

bool readGlobals(std::string_view stream, Globals& g) {
    Records r(stream);
    if (!r.next() || r.type() != kBof || r.data().size() < 4 || u16(r.data().data()) != 0x0600 ||
        u16(r.data().data() + 2) != 0x0005)
        return false;  // not BIFF8 workbook globals
    while (r.next() && r.type() != kEof) {
        const std::string_view d = r.data();
        switch (r.type()) {
            case kFilePass:
                return false;  // encrypted: the records are not readable
            case kDateMode:
                if (d.size() >= 2) g.date1904 = u16(d.data()) == 1;
                break;
            case kFormat:
                if (d.size() >= 5) {
                    const std::uint16_t id = u16(d.data());
                    std::size_t remaining = u16(d.data() + 2);
                    std::string code;
                    appendChars(code, d.substr(5), d[4] & 1, remaining);
                    if (g.customDate.size() <= id) g.customDate.resize(id + 1u, false);
                    g.customDate[id] = isDateFormatCode(code);
                }
                break;
            case kXf:
                if (d.size() >= 4) g.xfFormat.push_back(u16(d.data() + 2));
                break;
            case kBoundSheet:
                if (d.size() >= 6 && !g.haveSheet && d[5] == 0) {
                    g.firstSheet = u32(d.data());
                    g.haveSheet = true;
                }
                break;
            default:
                break;
        }
    }
    return g.haveSheet;
}

bool isDateXf(const Globals& g, std::uint16_t xf) {
    if (xf >= g.xfFormat.size()) return false;
    const std::uint16_t id = g.xfFormat[xf];
    if (id < g.customDate.size() && g.customDate[id]) return true;
    return isBuiltInDateFormat(id);
}

}  // namespace

void readBiffFormulaCells(std::string_view stream, SheetCells& cells) {
    Globals g;
    if (!readGlobals(stream, g) || g.firstSheet >= stream.size()) return;
    Records r(stream, g.firstSheet);
    if (!r.next() || r.type() != kBof) return;
    int depth = 1;  // charts and other substreams nested in the sheet have their own BOF/EOF
    std::string text;
    while (depth > 0 && r.next()) {
        const std::string_view d = r.data();
        if (r.type() == kBof) {
            ++depth;
        } else if (r.type() == kEof) {
            --depth;
        } else if (depth == 1 && r.type() == kFormula && d.size() >= 14) {
            const int row = u16(d.data()) + 1, column = u16(d.data() + 2) + 1;
            const std::uint16_t xf = u16(d.data() + 4);
            const char* value = d.data() + 6;
            text.clear();
            if (static_cast<unsigned char>(value[6]) == 0xFF &&
                static_cast<unsigned char>(value[7]) == 0xFF) {
                switch (value[0]) {
                    case 0:  // text: in the STRING record that follows (after any shared-formula records)
                        while (r.peekType() != kString && r.peekType() != kEof && r.peekType() != kFormula &&
                               r.next()) {
                        }
                        if (r.peekType() == kString && r.next()) text = stringRecordText(r);
                        break;
                    case 1:
                        text = value[2] ? "TRUE" : "FALSE";
                        break;
                    default:  // errors and empty texts read as empty
                        break;
                }
            } else {
                double number;
                std::memcpy(&number, value, sizeof number);
                if (isDateXf(g, xf))
                    text = serialToYyyymmdd(number, g.date1904);
                else
                    appendGeneralNumber(text, number);
            }
            cells.put(row, column, text);
        } else if (depth == 1 && r.type() == kBoolErr && d.size() >= 8) {
            if (d[7] == 0) cells.put(u16(d.data()) + 1, u16(d.data() + 2) + 1, d[6] ? "TRUE" : "FALSE");
        }
    }
}

}  // namespace kalma
