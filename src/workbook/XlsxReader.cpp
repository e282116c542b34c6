// The .xlsx worksheet and shared strings, scanned with the small tokenizer for speed.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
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
        if (strings.size() >= cells.limits().maxCells)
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
    if (!take(b, "<v>") || !takePlainText(b, cell.value, limits) || !take(b, "</v></c>")) return 0;
    return size - b.size();
}

// Reads a cell at the cursor when it has the common shape; false (nothing taken) otherwise.
bool readPlainCell(XmlScanner& x, SheetContext& ctx, int row, int& nextColumn) {
    PlainCell cell;
    const std::size_t n = matchPlainCell(x.buffered(), cell, ctx.cells.limits());
    if (n == 0) return false;
    const CellType type = cellType(cell.t);
    if (type != CellType::Number && type != CellType::SharedString) return false;
    x.consume(n);
    int column = 0, cellRow = 0;
    parseCellReference(cell.r, column, cellRow);
    if (column == 0) column = nextColumn;
    if (cellRow == 0) cellRow = row;
    nextColumn = column + 1;
    if (cell.selfClosing) return true;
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
        std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return n;
    }

  private:
    std::string_view bytes_;
};

// Where a large sheet in memory is cut into stretches read side by side: just before a "<row " found after
// each even share of the bytes. Fewer cuts where no row starts; none for a small sheet or a single core.
std::vector<std::size_t> stretchStarts(std::string_view xml, const WorkbookLimits& limits) {
    std::vector<std::size_t> starts{0};
    if (limits.leastStretchBytes == 0 || std::thread::hardware_concurrency() == 1) return starts;
    const std::size_t parts =
        static_cast<std::size_t>(std::min<std::uint64_t>(8, xml.size() / limits.leastStretchBytes));
    for (std::size_t i = 1; i < parts; ++i) {
        const std::size_t from = std::max(xml.size() / parts * i, starts.back() + 1);
        const std::size_t at = from < xml.size() ? xml.find("<row ", from) : std::string_view::npos;
        if (at == std::string_view::npos) break;
        starts.push_back(at);
    }
    return starts;
}

// Reads a sheet held whole in memory in stretches on several threads, then puts their cells together in
// order. Answers false, having changed nothing, when the sheet is not cut or any stretch does not read alone
// exactly as within the whole (an error included: the whole is then read again and reports it as usual).
bool readSheetInStretches(std::string_view xml, SheetContext& whole) {
    const std::vector<std::size_t> starts = stretchStarts(xml, whole.cells.limits());
    const std::size_t n = starts.size();
    if (n < 2) return false;
    std::vector<SheetCells> parts;
    parts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) parts.push_back(SheetCells::stretch(whole.cells.limits()));
    std::vector<char> ok(n, 0);
    {
        std::vector<std::jthread> threads;
        threads.reserve(n - 1);
        auto scan = [&](std::size_t i) {
            try {
                const std::size_t end = i + 1 < n ? starts[i + 1] : xml.size();
                const std::string_view bytes = xml.substr(starts[i], end - starts[i]);
                parts[i].reserve(bytes.size() / 32, bytes.size() / 64);
                SheetContext ctx{parts[i], whole.strings, whole.dateStyles, whole.date1904, {}, {}, {}};
                ViewSource source(bytes);
                const Stretch kind = i == 0 ? Stretch::First : i + 1 < n ? Stretch::Middle : Stretch::Last;
                ok[i] = readSheet(source, ctx, kind);
            } catch (...) {
                // left not ok: the whole is read again, which reports it
            }
        };
        // A thread the system refuses leaves its stretch, and those after it, to this one.
        std::size_t started = 1;
        try {
            for (; started < n; ++started) threads.emplace_back(scan, started);
        } catch (const std::system_error&) {
        }
        scan(0);
        for (std::size_t i = started; i < n; ++i) scan(i);
    }
    for (char good : ok)
        if (!good) return false;
    return whole.cells.append(parts);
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
    // A sheet inflated in one piece is inflated on a second thread while the shared strings are read here
    // (the inflation touches neither the archive nor the cells); one that streams is inflated on a second
    // thread while it is scanned.
    std::unique_ptr<ByteSource> sheet = zip.openEntry(layout.sheetPart);
    std::exception_ptr sheetError;
    std::jthread inflater;  // declared after what it uses, so that it is joined first on any exit
    if (sheet->preparesWhole()) {
        inflater = std::jthread([&sheet, &sheetError] {
            try {
                sheet->prepare();
            } catch (...) {
                sheetError = std::current_exception();
            }
        });
    }
    std::vector<TextRef> strings;
    if (!layout.sharedStringsPart.empty()) {
        auto source = zip.openEntry(layout.sharedStringsPart);
        strings = readSharedStrings(*source, cells);
    }
    SheetContext ctx{cells, strings, dateStyles, layout.date1904, {}, {}, {}};
    if (inflater.joinable()) {
        inflater.join();
        if (sheetError) std::rethrow_exception(sheetError);
        if (!readSheetInStretches(sheet->whole(), ctx)) readSheet(*sheet, ctx);
    } else {
        PrefetchSource source(std::move(sheet));
        readSheet(source, ctx);
    }
}

}  // namespace kalma
