// OpenDocument spreadsheets: the first table of content.xml, read in pieces. Repeated rows and cells are
// expanded only when they hold something, so a trailing run of a million empty rows costs nothing.
#include <charconv>
#include <vector>

#include "services/Errors.h"
#include "workbook/CellText.h"
#include "workbook/Readers.h"
#include "workbook/XmlParts.h"

namespace kalma {
namespace {

using TT = QXmlStreamReader::TokenType;

const char* const kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char* const kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const char* const kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const char* const kCalcExt = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// A repeat count, capped well past any sheet's size so that sums cannot overflow.
std::int64_t repeatCount(const std::string& value) {
    // from_chars takes the leading digits, so "12x" gives 12. An empty, non-numeric, zero or
    // negative count gives 1. A count above 2^31, or one too long for an int64, gives 2^31: on
    // out_of_range n keeps its 1, so it passes the first test and is capped by the second.
    std::int64_t n = 1;
    const auto res = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || res.ec == std::errc::invalid_argument || n < 1) return 1;
    if (res.ec == std::errc::result_out_of_range || n > (std::int64_t{1} << 31)) return std::int64_t{1} << 31;
    return n;
}

void checkCellSize(const std::string& text, const WorkbookLimits& limits) {
    // Checked after every addition to a paragraph's text; the message gives the limit in whole
    // megabytes, so a limit of 33554432 bytes shows as 32.
    if (text.size() > limits.maxCellBytes)
        throw WorkbookError("La planilla tiene una celda con un texto demasiado largo (más de " +
                            std::to_string(limits.maxCellBytes >> 20) + " MB).");
}

// The text of one paragraph element, with its spaces, tabs and line breaks; notes left out.
void readParagraph(XmlPartReader& r, std::string& out, const WorkbookLimits& limits) {
    // Depth starts at 1 because the caller has already read the paragraph's start. Other elements,
    // such as spans, raise it so that their text is kept, and the loop ends at the paragraph's own
    // end element.
    for (int depth = 1; depth > 0;) {
        const TT token = r.nextToken();
        if (token == TT::Characters) {
            out += r.qt().text().toString().toStdString();
            checkCellSize(out, limits);
        } else if (token == TT::StartElement) {
            if (r.isNamed("s")) {
                // A space element stands for its c count of spaces, 1 when the attribute is
                // absent. The count is cut to one past the cell limit, so a count of 2^31 is
                // refused by the check below after at most limit + 1 spaces.
                out.append(static_cast<std::size_t>(std::min<std::int64_t>(
                               repeatCount(r.attribute(kText, "c")), limits.maxCellBytes + 1)),
                           ' ');
                checkCellSize(out, limits);
                r.skipElement();
            } else if (r.isNamed("tab")) {
                out += '\t';
                r.skipElement();
            } else if (r.isNamed("line-break")) {
                out += '\n';
                r.skipElement();
            } else if (r.isNamed("annotation") || r.isNamed("note")) {
                r.skipElement();
            } else {
                ++depth;
            }
        } else if (token == TT::EndElement) {
            --depth;
        } else if (token == TT::EndDocument) {
            // A document cut off inside the paragraph keeps what was gathered so far.
            return;
        }
    }
}

// One cell whose start was just read: its text as the spreadsheet shows its value.
std::string readCell(XmlPartReader& r, const WorkbookLimits& limits) {
    const std::string type = r.attribute(kOffice, "value-type");
    const bool isError = r.attribute(kCalcExt, "value-type") == "error";
    std::string text;
    if (type == "float" || type == "percentage" || type == "currency") {
        const std::string value = r.attribute(kOffice, "value");
        // A number is written from the plain value attribute; when appendGeneralNumber refuses it,
        // the attribute's own text is used.
        if (!appendGeneralNumber(text, value)) text = value;
    } else if (type == "date") {
        text = isoToYyyymmdd(r.attribute(kOffice, "date-value"));
    } else if (type == "time") {
        text = serialToYyyymmdd(0, false);  // a time of day alone is day 0, as a time-formatted number reads
    } else if (type == "boolean") {
        const std::string value = r.attribute(kOffice, "boolean-value");
        text = value == "true" || value == "1" ? "TRUE" : "FALSE";
    } else if (type == "string" && r.hasAttribute(kOffice, "string-value")) {
        text = r.attribute(kOffice, "string-value");
    }
    // Untyped cells, and strings without a string-value attribute, take their text from the
    // paragraphs; typed values leave the paragraph text unused.
    const bool fromParagraphs = type.empty() || (type == "string" && text.empty());
    std::string paragraphs;
    bool firstParagraph = true;
    // The cell's children are always read up to its end element, even when their text is not used,
    // so the row loop goes on after this cell.
    for (int depth = 1; depth > 0;) {
        const TT token = r.nextToken();
        if (token == TT::StartElement) {
            if (r.isNamed("p") || r.isNamed("h")) {
                // Paragraphs are joined by a line break: paragraphs "a" and "b" give "a\nb".
                if (!firstParagraph) paragraphs += '\n';
                firstParagraph = false;
                readParagraph(r, paragraphs, limits);
            } else {
                r.skipElement();  // notes, drawings
            }
        } else if (token == TT::EndElement) {
            --depth;
        } else if (token == TT::EndDocument) {
            break;
        }
    }
    // An error cell reads as empty, and only after its content has been consumed.
    if (isError) return {};
    return fromParagraphs ? paragraphs : text;
}

// A non-empty cell of the row being read: its first column, how many columns it repeats across,
// and its text, added to the arena once and shared by every place it fills.
struct RowCell {
    std::int64_t column;
    std::int64_t repeat;
    TextRef text;
};

void readTable(XmlPartReader& r, SheetCells& cells) {
    const WorkbookLimits& limits = cells.limits();
    // Row and column counters stop at 2^40, so adding repeat counts of at most 2^31 to them cannot
    // overflow.
    const std::int64_t cap = std::int64_t{1} << 40;
    std::int64_t row = 1;
    std::vector<RowCell> rowCells;
    for (int depth = 1; depth > 0;) {
        const TT token = r.nextToken();
        if (token == TT::EndElement) {
            --depth;
            continue;
        }
        if (token == TT::EndDocument) break;
        if (token != TT::StartElement) continue;
        if (!r.isNamed("table-row")) {
            // Row groups and header rows hold rows; everything else (columns, shapes) is skipped.
            if (r.isNamed("table-row-group") || r.isNamed("table-header-rows") || r.isNamed("table-rows"))
                ++depth;
            else
                r.skipElement();
            continue;
        }
        // The row's non-empty cells are gathered first, because every repeat of the row writes the
        // same cells.
        const std::int64_t rowRepeat = repeatCount(r.attribute(kTable, "number-rows-repeated"));
        rowCells.clear();
        std::int64_t column = 1;
        for (int rowDepth = 1; rowDepth > 0;) {
            const TT t = r.nextToken();
            if (t == TT::EndElement) {
                --rowDepth;
                continue;
            }
            if (t == TT::EndDocument) break;
            if (t != TT::StartElement) continue;
            if (!r.isNamed("table-cell") && !r.isNamed("covered-table-cell")) {
                r.skipElement();
                continue;
            }
            const std::int64_t repeat = repeatCount(r.attribute(kTable, "number-columns-repeated"));
            const std::string text = readCell(r, limits);
            // An empty cell is not kept but still moves the column on by its repeat count.
            if (!text.empty()) rowCells.push_back({column, repeat, cells.addText(text)});
            column = std::min(column + repeat, cap);
        }
        // Only rows that hold text are expanded; a row with none only moves the row counter. A row
        // repeated 3 times with one cell repeated 2 times from column 1 puts 6 cells.
        if (!rowCells.empty()) {
            for (std::int64_t k = 0; k < rowRepeat; ++k) {
                const std::int64_t thisRow = row + k;
                for (const RowCell& c : rowCells) {
                    for (std::int64_t j = 0; j < c.repeat; ++j) {
                        const std::int64_t col = c.column + j;
                        // Past the limits put() refuses with the message.
                        cells.put(static_cast<int>(std::min<std::int64_t>(thisRow, INT32_MAX)),
                                  static_cast<int>(std::min<std::int64_t>(col, INT32_MAX)), c.text);
                    }
                }
            }
        }
        row = std::min(row + rowRepeat, cap);
    }
}

}  // namespace

void readOds(ZipArchive& zip, SheetCells& cells) {
    auto source = zip.openEntry("content.xml");
    XmlPartReader r(*source, "content.xml");
    // Only the first table element in the table namespace is read, and later sheets are never
    // looked at; content without one is refused.
    while (r.nextStart()) {
        if (r.isNamed("table") && r.qt().namespaceUri() == QLatin1StringView(kTable)) {
            readTable(r, cells);
            return;
        }
    }
    throw WorkbookError("La planilla no tiene ninguna hoja de cálculo para leer.");
}

}  // namespace kalma
