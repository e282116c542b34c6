// The .xlsx worksheet and shared strings, scanned with the small tokenizer for speed.
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "services/Errors.h"
#include "workbook/CellText.h"
#include "workbook/PrefetchSource.h"
#include "workbook/Readers.h"
#include "workbook/XlsxParts.h"
#include "workbook/XmlScanner.h"

namespace kalma {
namespace {

using Token = XmlScanner::Token;

std::size_t tokenLimit(const WorkbookLimits& limits) {
    return std::size_t{limits.maxCellBytes} * 4 + (1u << 20);
}

void checkCellSize(const std::string& text, const WorkbookLimits& limits) {
    if (text.size() > limits.maxCellBytes)
        throw WorkbookError("La planilla tiene una celda con un texto demasiado largo (más de " +
                            std::to_string(limits.maxCellBytes >> 20) + " MB).");
}

// Texts in the package escape characters XML cannot carry as _xHHHH_ (and a literal "_x" as _x005F_x).
void decodeOoxmlEscapes(std::string& s) {
    if (s.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) && hex(s[i + 3]) &&
            hex(s[i + 4]) && hex(s[i + 5]) && s[i + 6] == '_') {
            unsigned cp = 0;
            std::from_chars(s.data() + i + 2, s.data() + i + 6, cp, 16);
            appendUtf8(out, cp);
            i += 6;
        } else {
            out += s[i];
        }
    }
    s.swap(out);
}

// The text content of the element just opened (nested elements skipped).
void readElementText(XmlScanner& x, std::string& out, const WorkbookLimits& limits) {
    if (x.selfClosing()) return;
    for (;;) {
        switch (x.next()) {
            case Token::Text:
                x.appendText(out);
                checkCellSize(out, limits);
                break;
            case Token::StartTag:
                x.skipElement();
                break;
            case Token::EndTag:
                return;
            case Token::End:
                x.fail("el documento termina antes de tiempo");
        }
    }
}

// The text of a rich or plain string (<si> or <is>): its <t> runs joined, phonetic runs left out.
void readRichText(XmlScanner& x, std::string& out, const WorkbookLimits& limits) {
    out.clear();
    if (x.selfClosing()) return;
    int depth = 1;
    while (depth > 0) {
        switch (x.next()) {
            case Token::StartTag:
                if (x.name() == "t") {
                    readElementText(x, out, limits);
                } else if (x.name() == "rPh" || x.name() == "phoneticPr") {
                    x.skipElement();
                } else if (!x.selfClosing()) {
                    ++depth;
                }
                break;
            case Token::EndTag:
                --depth;
                break;
            case Token::Text:
                break;
            case Token::End:
                x.fail("el documento termina antes de tiempo");
        }
    }
    decodeOoxmlEscapes(out);
}

// Fast paths for the shapes writers use for nearly every string and cell. Each one recognises its shape in
// the bytes already buffered by the scanner, with double-quoted attribute values and texts free of references
// and carriage returns (which the general path would rewrite); on anything else, or a shape cut by the end
// of the buffer, it takes nothing and the general path reads the markup. It never accepts what the general
// path would refuse, and reads what it accepts the same way.

// Moves past the literal `prefix` at the start of b; false (b unchanged) when b does not start with it.
// The length is a constant, so the comparison compiles to a few loads.
template <std::size_t N>
bool take(std::string_view& b, const char (&prefix)[N]) {
    constexpr std::size_t n = N - 1;
    if (b.size() < n || std::memcmp(b.data(), prefix, n) != 0) return false;
    b.remove_prefix(n);
    return true;
}

// A text up to the next '<' that reads as written (no reference, no carriage return) and fits the cell limit.
// Values are a few bytes long: one pass over them beats a memchr call and a second look.
bool takePlainText(std::string_view& b, std::string_view& text, const WorkbookLimits& limits) {
    std::size_t n = 0;
    while (n < b.size() && b[n] != '<' && b[n] != '&' && b[n] != '\r') ++n;
    if (n == b.size() || b[n] != '<' || n > limits.maxCellBytes) return false;
    text = b.substr(0, n);
    b.remove_prefix(n);
    return true;
}

// <si><t>text</t></si> (also with <t xml:space="preserve">): the text as written; 0 when not of that shape,
// else the length of the markup taken.
std::size_t matchPlainString(std::string_view b, std::string_view& text, const WorkbookLimits& limits) {
    const std::size_t size = b.size();
    if (!take(b, "<si><t>") && !take(b, "<si><t xml:space=\"preserve\">")) return 0;
    if (!takePlainText(b, text, limits) || !take(b, "</t></si>")) return 0;
    return size - b.size();
}

std::vector<TextRef> readSharedStrings(ByteSource& source, SheetCells& cells) {
    std::vector<TextRef> strings;
    XmlScanner x(source, tokenLimit(cells.limits()));
    std::string text;
    for (;;) {
        std::string_view plain;
        if (const std::size_t n = matchPlainString(x.buffered(), plain, cells.limits())) {
            x.consume(n);
            text.assign(plain);
            decodeOoxmlEscapes(text);
        } else {
            const Token t = x.next();
            if (t == Token::End) break;
            if (t != Token::StartTag || x.name() != "si") continue;
            readRichText(x, text, cells.limits());
        }
        if (strings.size() >= cells.limits().maxCells ||
            strings.size() >= cells.limits().maxCellTableBytes / sizeof(TextRef))
            throw WorkbookError("La planilla tiene demasiados textos para leerla.");
        strings.push_back(text.empty() ? TextRef{} : cells.addText(text));
    }
    return strings;
}

int parseInt(std::string_view s) {
    // Cell indexes, styles and rows are short runs of digits: read those directly (nine digits cannot
    // overflow), and leave signs, long numbers and anything else to from_chars. Absent attributes are empty.
    if (s.empty()) return -1;
    if (s.size() <= 9) {
        int v = 0;
        std::size_t i = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
        if (i == s.size()) return v;
    }
    int v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() ? v : -1;
}

// "AB12" gives column 28 and row 12; either is 0 when the reference lacks it or is malformed.
void parseCellReference(std::string_view ref, int& column, int& row) {
    column = 0;
    row = 0;
    std::size_t i = 0;
    int col = 0;
    for (; i < ref.size(); ++i) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        if (i == 3) return;  // past XFD: not a reference
        col = col * 26 + (c - 'A' + 1);
    }
    if (i == 0) return;
    const int r = parseInt(ref.substr(i));
    column = col;
    row = r > 0 ? r : 0;
}

enum class CellType { Number, SharedString, InlineString, FormulaString, Boolean, Error, IsoDate };

CellType cellType(std::string_view t) {
    if (t.empty() || t == "n") return CellType::Number;
    if (t == "s") return CellType::SharedString;
    if (t == "inlineStr") return CellType::InlineString;
    if (t == "str") return CellType::FormulaString;
    if (t == "b") return CellType::Boolean;
    if (t == "e") return CellType::Error;
    if (t == "d") return CellType::IsoDate;
    return CellType::FormulaString;
}

struct SheetContext {
    SheetCells& cells;
    const std::vector<TextRef>& strings;
    const std::vector<bool>& dateStyles;
    bool date1904;
    std::string value, inlineText, text;  // reused from cell to cell
};

// Stores a cell's text from its type, style and the text of its <v> (or of its <is>, when hasInline).
void storeCell(SheetContext& ctx, int row, int column, CellType type, int style, std::string_view value,
               bool hasInline) {
    std::string& text = ctx.text;
    text.clear();
    switch (type) {
        case CellType::SharedString: {
            const int index = parseInt(value);
            if (value.empty()) return;
            if (index < 0 || static_cast<std::size_t>(index) >= ctx.strings.size())
                throw WorkbookError(
                    "La planilla está dañada: una celda señala un texto compartido que no existe.");
            ctx.cells.put(row, column, ctx.strings[static_cast<std::size_t>(index)]);
            return;
        }
        case CellType::InlineString:
            if (hasInline) {
                ctx.cells.put(row, column, ctx.inlineText);
                return;
            }
            [[fallthrough]];
        case CellType::FormulaString:
            text.assign(value);
            decodeOoxmlEscapes(text);
            ctx.cells.put(row, column, text);
            return;
        case CellType::Boolean:
            if (!value.empty()) ctx.cells.put(row, column, value == "0" ? "FALSE" : "TRUE");
            return;
        case CellType::Error:
            return;
        case CellType::IsoDate: {
            const std::string date = isoToYyyymmdd(value);
            ctx.cells.put(row, column, date.empty() ? value : std::string_view(date));
            return;
        }
        case CellType::Number:
            break;
    }
    if (value.empty()) return;
    const bool isDate = style >= 0 && static_cast<std::size_t>(style) < ctx.dateStyles.size() &&
                        ctx.dateStyles[static_cast<std::size_t>(style)];
    if (isDate) {
        double serial = 0;
        const auto res = std::from_chars(value.data(), value.data() + value.size(), serial);
        if (res.ec == std::errc()) text = serialToYyyymmdd(serial, ctx.date1904);
    } else if (!appendGeneralNumber(text, value)) {
        text.assign(value);  // not a number after all: keep what the file says
    }
    ctx.cells.put(row, column, text);
}

// Reads one <c> element whose start tag was just read, and stores its text.
void readCell(XmlScanner& x, SheetContext& ctx, int row, int column) {
    const CellType type = cellType(x.attribute("t"));
    const int style = parseInt(x.attribute("s"));
    if (x.selfClosing()) return;
    std::string& value = ctx.value;
    value.clear();
    bool hasInline = false;
    for (bool open = true; open;) {
        switch (x.next()) {
            case Token::StartTag:
                if (x.name() == "v") {
                    readElementText(x, value, ctx.cells.limits());
                } else if (x.name() == "is") {
                    readRichText(x, ctx.inlineText, ctx.cells.limits());
                    hasInline = true;
                } else {
                    x.skipElement();  // formulas and extensions
                }
                break;
            case Token::EndTag:
                open = false;
                break;
            case Token::Text:
                break;
            case Token::End:
                x.fail("el documento termina antes de tiempo");
        }
    }
    storeCell(ctx, row, column, type, style, value, hasInline);
}

// The common cell: <c r="B7" s="3" t="s"><v>12</v></c>, or <c r="B7"/>; any attributes, single spaces
// between them, double quotes, values without references (the first r, s and t count, as in the general
// path).
struct PlainCell {
    std::string_view r, s, t, value;
    bool selfClosing = false;
    bool inlineText = false;  // the value is the text of <is><t>, not of <v>
};

std::size_t matchPlainCell(std::string_view b, PlainCell& cell, const WorkbookLimits& limits) {
    const std::size_t size = b.size();
    if (!take(b, "<c")) return 0;
    bool seenR = false, seenS = false, seenT = false;
    for (;;) {
        if (take(b, ">")) break;
        if (take(b, "/>")) {
            cell.selfClosing = true;
            return size - b.size();
        }
        if (!take(b, " ")) return 0;
        std::size_t n = 0;
        while (n < b.size() && ((b[n] >= 'a' && b[n] <= 'z') || (b[n] >= 'A' && b[n] <= 'Z'))) ++n;
        if (n == 0 || n + 2 > b.size() || b[n] != '=' || b[n + 1] != '"') return 0;
        const std::string_view name = b.substr(0, n);
        b.remove_prefix(n + 2);
        std::size_t close = 0;
        while (close < b.size() && b[close] != '"' && b[close] != '&') ++close;
        if (close == b.size() || b[close] != '"') return 0;
        const std::string_view value = b.substr(0, close);
        b.remove_prefix(close + 1);
        if (name == "r" && !seenR) {
            cell.r = value;
            seenR = true;
        } else if (name == "s" && !seenS) {
            cell.s = value;
            seenS = true;
        } else if (name == "t" && !seenT) {
            cell.t = value;
            seenT = true;
        }
    }
    if (take(b, "<v>")) {
        if (!takePlainText(b, cell.value, limits) || !take(b, "</v></c>")) return 0;
    } else if (take(b, "<is><t>") || take(b, "<is><t xml:space=\"preserve\">")) {
        // An inline string of one plain run, as some writers put every text.
        if (!takePlainText(b, cell.value, limits) || !take(b, "</t></is></c>")) return 0;
        cell.inlineText = true;
    } else {
        return 0;
    }
    return size - b.size();
}

// Reads a cell at the cursor when it has the common shape; false (nothing taken) otherwise.
bool readPlainCell(XmlScanner& x, SheetContext& ctx, int row, int& nextColumn) {
    PlainCell cell;
    const std::size_t n = matchPlainCell(x.buffered(), cell, ctx.cells.limits());
    if (n == 0) return false;
    const CellType type = cellType(cell.t);
    if (cell.inlineText ? type != CellType::InlineString
                        : type != CellType::Number && type != CellType::SharedString)
        return false;
    x.consume(n);
    int column = 0, cellRow = 0;
    parseCellReference(cell.r, column, cellRow);
    if (column == 0) column = nextColumn;
    if (cellRow == 0) cellRow = row;
    nextColumn = column + 1;
    if (cell.selfClosing) return true;
    if (cell.inlineText) {
        ctx.inlineText.assign(cell.value);
        decodeOoxmlEscapes(ctx.inlineText);
        storeCell(ctx, cellRow, column, type, -1, {}, true);
        return true;
    }
    storeCell(ctx, cellRow, column, type, parseInt(cell.s), cell.value, false);
    return true;
}

// Which part of the sheet's XML a scan reads: all of it, or one stretch of it read on its own.
enum class Stretch { Whole, First, Middle, Last };

// Reads the cells of the sheet, or of a stretch of it. A stretch after the first starts at a row's start tag
// and is read as if everything before it had been: inside the sheet data, the row numbered by that tag. A
// stretch before the last must end between two elements of the sheet data. Answers false when a stretch does
// not read alone as it reads within the whole (then the whole is read instead).
bool readSheet(ByteSource& source, SheetContext& ctx, Stretch stretch = Stretch::Whole) {
    XmlScanner x(source, tokenLimit(ctx.cells.limits()));
    bool inData = stretch == Stretch::Middle || stretch == Stretch::Last;
    bool first = inData;  // the first token must then be the start tag of a numbered row
    int row = 0, nextColumn = 1;
    for (;;) {
        if (inData && !first && readPlainCell(x, ctx, row, nextColumn)) continue;
        const Token t = x.next();
        if (t == Token::End) break;
        if (first) {
            if (t != Token::StartTag || x.name() != "row" || parseInt(x.attribute("r")) <= 0) return false;
            first = false;
        }
        if (t == Token::EndTag && x.name() == "sheetData") inData = false;
        if (t != Token::StartTag) continue;
        const std::string_view name = x.name();
        if (!inData) {
            inData = name == "sheetData" && !x.selfClosing();
            continue;
        }
        if (name == "row") {
            const int r = parseInt(x.attribute("r"));
            row = r > 0 ? r : row + 1;
            nextColumn = 1;
        } else if (name == "c") {
            int column = 0, cellRow = 0;
            parseCellReference(x.attribute("r"), column, cellRow);
            if (column == 0) column = nextColumn;
            if (cellRow == 0) cellRow = row;
            nextColumn = column + 1;
            readCell(x, ctx, cellRow, column);
        } else {
            x.skipElement();
        }
    }
    return stretch == Stretch::Whole || stretch == Stretch::Last || (inData && !first);
}

// Bytes already in memory, read as a source.
class ViewSource final : public ByteSource {
  public:
    explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size());
        if (n > 0) std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return n;
    }

  private:
    std::string_view bytes_;
};

// Reads a sheet while it is inflated: the inflation fills a few reused chunks, each cut just before the last
// "<row " in it (the bytes after the cut begin the next chunk), and scanning threads read each chunk on its
// own into a stretch of cells of their own, which are put together in order as they come. Memory is a few
// chunks and stretches, whatever the size of the sheet. Answers false when the sheet cannot be read so
// (a chunk does not read alone exactly as within the whole, an error included, or a row is too long to cut
// around): the cells are then as they were before, and the sheet is to be read again in one stream, which
// reports any error as usual.
class SheetPipeline {
  public:
    SheetPipeline(ByteSource& source, SheetContext& whole, std::size_t chunkBytes, std::size_t scanners)
        : source_(source), whole_(whole), chunkBytes_(chunkBytes) {
        const std::size_t slots = scanners + 2;  // every scanner busy, one being filled, one waiting
        slots_.resize(slots);
        for (Slot& slot : slots_) slot.cells = SheetCells::stretch(whole.cells.limits());
        scanners_ = scanners;
    }

    bool run() {
        const SheetCells::Mark mark = whole_.cells.mark();
        {
            std::vector<std::jthread> threads;
            try {
                threads.emplace_back([this] { inflate(); });
                for (std::size_t i = 0; i < scanners_; ++i) threads.emplace_back([this] { scan(); });
            } catch (const std::system_error&) {
                stop(false);
            }
            if (threads.size() >= 2) gather();  // a pipeline without a scanner reads nothing
            stop(true);
        }
        if (!ok_ || !complete_) {
            whole_.cells.rollback(mark);
            return false;
        }
        return true;
    }

  private:
    enum class State { Free, Filled, Scanning, Scanned };
    struct Slot {
        std::vector<char> bytes;
        std::size_t size = 0;
        std::uint64_t sequence = 0;
        Stretch kind = Stretch::Middle;
        State state = State::Free;
        bool read = false;
        SheetCells cells{WorkbookLimits{}};
    };

    // Ends the pipeline; ok false marks the read as failed.
    void stop(bool ok) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (!ok) ok_ = false;
        }
        changed_.notify_all();
    }

    // Fills the chunks in turn from the source.
    void inflate() {
        try {
            std::vector<char> carry;
            std::uint64_t sequence = 0;
            for (bool last = false; !last;) {
                Slot* slot = nullptr;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] {
                        return stopping_ || std::any_of(slots_.begin(), slots_.end(),
                                                        [](const Slot& s) { return s.state == State::Free; });
                    });
                    if (stopping_) return;
                    slot = &*std::find_if(slots_.begin(), slots_.end(),
                                          [](const Slot& s) { return s.state == State::Free; });
                }
                std::vector<char>& bytes = slot->bytes;
                // Room for the bytes carried over (part of a row, rarely more than a few kilobytes) is set
                // aside once, so that the buffer keeps its size from chunk to chunk.
                std::size_t want = chunkBytes_ + carry.size();
                if (bytes.size() < want) bytes.resize(std::max(want, chunkBytes_ + chunkBytes_ / 8));
                if (!carry.empty()) std::memcpy(bytes.data(), carry.data(), carry.size());
                std::size_t size = carry.size(), cut = 0;
                for (;;) {
                    while (size < want) {
                        const std::size_t n = source_.read(bytes.data() + size, want - size);
                        if (n == 0) break;
                        size += n;
                    }
                    if (size < want) {  // the end of the sheet
                        last = true;
                        cut = size;
                        break;
                    }
                    const std::string_view view(bytes.data(), size);
                    cut = view.rfind("<row ");
                    if (cut != std::string_view::npos && cut > 0) break;
                    // No row starts after the first: one row longer than a chunk. Read on, up to a bound.
                    if (want > tokenLimit(whole_.cells.limits())) throw WorkbookError("");
                    want *= 2;
                    bytes.resize(want);
                }
                carry.assign(bytes.data() + cut, bytes.data() + size);
                {
                    std::lock_guard lock(mutex_);
                    slot->size = cut;
                    slot->sequence = sequence;
                    slot->kind = sequence == 0 ? (last ? Stretch::Whole : Stretch::First)
                                               : (last ? Stretch::Last : Stretch::Middle);
                    slot->state = State::Filled;
                    ++sequence;
                    if (last) chunks_ = sequence;
                }
                changed_.notify_all();
            }
        } catch (...) {
            stop(false);  // the sequential read reports it
        }
    }

    // Reads filled chunks, the earliest first, each into its own stretch of cells.
    void scan() {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex_);
                auto filled = [&] {
                    Slot* best = nullptr;
                    for (Slot& s : slots_)
                        if (s.state == State::Filled && (!best || s.sequence < best->sequence)) best = &s;
                    return best;
                };
                changed_.wait(lock, [&] { return stopping_ || filled(); });
                if (stopping_) return;
                slot = filled();
                slot->state = State::Scanning;
            }
            bool read = false;
            try {
                SheetContext ctx{slot->cells, whole_.strings, whole_.dateStyles, whole_.date1904, {}, {}, {}};
                ViewSource source(std::string_view(slot->bytes.data(), slot->size));
                read = readSheet(source, ctx, slot->kind);
            } catch (...) {
                // left unread: the sequential read reports it
            }
            {
                std::lock_guard lock(mutex_);
                slot->read = read;
                slot->state = State::Scanned;
            }
            changed_.notify_all();
        }
    }

    // Puts the stretches together in order, on the calling thread.
    void gather() {
        for (std::uint64_t next = 0;; ++next) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex_);
                auto scanned = [&]() -> Slot* {
                    for (Slot& s : slots_)
                        if (s.state == State::Scanned && s.sequence == next) return &s;
                    return nullptr;
                };
                changed_.wait(lock, [&] { return stopping_ || next == chunks_ || scanned(); });
                if (next == chunks_) {
                    complete_ = true;
                    return;
                }
                if (stopping_) return;
                slot = scanned();
            }
            bool appended = false;
            try {
                appended = slot->read && whole_.cells.append(slot->cells);
            } catch (...) {
                // not appended: the sequential read reports it
            }
            if (!appended) {
                stop(false);
                return;
            }
            {
                std::lock_guard lock(mutex_);
                slot->state = State::Free;
            }
            changed_.notify_all();
        }
    }

    ByteSource& source_;
    SheetContext& whole_;
    std::size_t chunkBytes_;
    std::size_t scanners_ = 0;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t chunks_ = UINT64_MAX;  // how many chunks the sheet came to, once known
    bool stopping_ = false;
    bool ok_ = true;
    bool complete_ = false;
};

// The bytes of a chunk: an even share of the sheet for eight scanners, at least the least stretch the limits
// allow and at most a megabyte, so that memory stays a few chunks whatever the size (larger chunks read no
// faster and hold tens of megabytes more).
std::size_t chunkBytes(std::uint64_t sheetSize, const WorkbookLimits& limits) {
    constexpr std::uint64_t kMost = 1ull << 20;
    const std::uint64_t share = std::max<std::uint64_t>(sheetSize / 8 + 1, limits.leastStretchBytes);
    return static_cast<std::size_t>(
        std::min(share, std::max<std::uint64_t>(kMost, limits.leastStretchBytes)));
}

}  // namespace

void readXlsx(ZipArchive& zip, SheetCells& cells) {
    const XlsxLayout layout = readXlsxLayout(zip);
    std::vector<bool> dateStyles;
    if (!layout.stylesPart.empty()) dateStyles = readDateStyles(zip.readEntry(layout.stylesPart));
    // Sheets of spreadsheet programs take some 35 bytes of XML per cell; shared strings about half their XML.
    const std::uint64_t sheetSize = zip.declaredSize(layout.sheetPart);
    const std::uint64_t stringsSize =
        layout.sharedStringsPart.empty() ? 0 : zip.declaredSize(layout.sharedStringsPart);
    cells.reserve(sheetSize / 32, stringsSize / 2 + sheetSize / 64);
    std::vector<TextRef> strings;
    if (!layout.sharedStringsPart.empty()) {
        auto source = zip.openEntry(layout.sharedStringsPart);
        strings = readSharedStrings(*source, cells);
    }
    SheetContext ctx{cells, strings, dateStyles, layout.date1904, {}, {}, {}};
    const unsigned cores = std::thread::hardware_concurrency();
    if (cells.limits().leastStretchBytes > 0 && cores != 1 && sheetSize > cells.limits().leastStretchBytes) {
        auto sheet = zip.openEntry(layout.sheetPart);
        SheetPipeline pipeline(*sheet, ctx, chunkBytes(sheetSize, cells.limits()),
                               std::clamp<std::size_t>(cores > 0 ? cores - 1 : 1, 1, 7));
        if (pipeline.run()) return;
    }
    // In one stream: inflated on a second thread while it is scanned.
    PrefetchSource source(zip.openEntry(layout.sheetPart));
    readSheet(source, ctx);
}

}  // namespace kalma
