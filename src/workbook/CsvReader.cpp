// Comma- or semicolon-separated text in UTF-8 (with or without BOM), UTF-16 with BOM, or Windows-1252. Other
// encodings are turned into UTF-8 while they are read, within the limit on the file's size.
#include <algorithm>
#include <fstream>

#include "services/Errors.h"
#include "workbook/NumberText.h"
#include "workbook/Readers.h"

namespace kalma {
namespace {

constexpr std::string_view kEsperado =
    "Se esperaba un libro de Excel (.xlsx o .xls), una hoja de cálculo OpenDocument (.ods) o un texto "
    "separado por comas (.csv).";

[[noreturn]] void throwUnknownEncoding() {
    throw WorkbookError(
        "El archivo no es una planilla reconocida: como texto separado por comas no está en UTF-8 ni en "
        "Windows-1252 (codificación desconocida o contenido binario).");
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    while (i < s.size()) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned long cp;
        if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07;
        else
            return false;
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        static const unsigned long minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

[[noreturn]] void throwTooLarge() {
    throw WorkbookError("El archivo es demasiado grande para leerlo como planilla.");
}

// Appends the UTF-8 form of a code point (below 0x110000) at w; answers the end.
char* putUtf8(char* w, char32_t cp) {
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

// Text of another encoding turned into UTF-8 piece by piece, straight into one string that may not grow past
// the limit: a file is never held in a wider form meanwhile (a UTF-16 file of 1 GB once took 4 GB).
class Utf8Output {
  public:
    Utf8Output(std::string& out, std::uint64_t limit) : out_(out), limit_(limit) {}
    // Room for the UTF-8 of `units` more code units of at most 3 bytes each (a surrogate pair is 2 units
    // and 4 bytes).
    char* room(std::size_t units) {
        buffer_.resize(units * 3);
        return buffer_.data();
    }
    void done(const char* end) {
        const std::size_t n = static_cast<std::size_t>(end - buffer_.data());
        if (out_.size() + n > limit_) throwTooLarge();
        out_.append(buffer_.data(), n);
    }

  private:
    std::string& out_;
    std::uint64_t limit_;
    std::string buffer_;
};

// Little- or big-endian UTF-16 fed in pieces of any length; an unpaired surrogate becomes U+FFFD, a last odd
// byte is dropped.
class Utf16Decoder {
  public:
    Utf16Decoder(bool little, std::string& out, std::uint64_t limit) : little_(little), out_(out, limit) {}
    void feed(std::string_view bytes) {
        char* w = out_.room(bytes.size() / 2 + 2);
        for (const char b : bytes) {
            if (!haveByte_) {
                byte_ = static_cast<unsigned char>(b);
                haveByte_ = true;
                continue;
            }
            haveByte_ = false;
            const auto second = static_cast<unsigned char>(b);
            const char32_t unit = little_ ? (byte_ | (second << 8)) : ((byte_ << 8) | second);
            if (high_) {
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    w = putUtf8(w, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
                    high_ = 0;
                    continue;
                }
                w = putUtf8(w, 0xFFFD);
                high_ = 0;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF)
                high_ = unit;
            else
                w = putUtf8(w, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
        out_.done(w);
    }
    void finish() {
        char* w = out_.room(1);
        if (high_) w = putUtf8(w, 0xFFFD);
        high_ = 0;
        out_.done(w);
    }

  private:
    bool little_;
    Utf8Output out_;
    bool haveByte_ = false;
    unsigned char byte_ = 0;
    char32_t high_ = 0;  // a high surrogate waiting for its pair
};

constexpr std::size_t kPiece = 1 << 20;

bool isUtf16Bom(std::string_view head) {
    return head.size() >= 2 &&
           ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'));
}

void fromWindows1252(std::string_view s, std::string& out, std::uint64_t limit) {
    // 0x80-0x9F differ from Latin-1; the five unassigned bytes mean the text is not Windows-1252.
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    Utf8Output output(out, limit);
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(s.size() + s.size() / 8, limit)));
    for (std::size_t at = 0; at < s.size(); at += kPiece) {
        const std::string_view piece = s.substr(at, kPiece);
        char* w = output.room(piece.size());
        for (const char b : piece) {
            const auto c = static_cast<unsigned char>(b);
            char32_t ch = c;
            if (c >= 0x80 && c < 0xA0) {
                ch = high[c - 0x80];
                if (ch == 0) throwUnknownEncoding();
            }
            w = putUtf8(w, ch);
        }
        output.done(w);
    }
}

// Text as UTF-8, or a refusal when it does not look like text at all. UTF-8 input is answered in place
// (a view into bytes); other encodings are converted into converted, which may not grow past `limit`.
std::string_view toUtf8(std::string_view bytes, std::string& converted, std::uint64_t limit) {
    if (isUtf16Bom(bytes)) {
        converted.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() / 2, limit)));
        Utf16Decoder decoder(bytes[0] == '\xFF', converted, limit);
        for (std::size_t at = 2; at < bytes.size(); at += kPiece) decoder.feed(bytes.substr(at, kPiece));
        decoder.finish();
        return converted;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    for (unsigned char c : bytes)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') throwUnknownEncoding();
    if (isValidUtf8(bytes)) return bytes;
    fromWindows1252(bytes, converted, limit);
    return converted;
}

// Files that are plainly something else, told by their first bytes: what they look like, or empty.
std::string_view lookalike(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 1024);
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    if (head.find("%PDF-") != std::string_view::npos) return "un documento PDF";
    if (head.starts_with("{\\rtf")) return "un documento RTF";
    if (head.starts_with("%!PS")) return "un documento PostScript";
    if (head.starts_with("\x89PNG") || head.starts_with("\xFF\xD8\xFF") || head.starts_with("GIF8"))
        return "una imagen";
    std::string_view start = head;
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    while (!start.empty() &&
           (start.front() == ' ' || start.front() == '\t' || start.front() == '\r' || start.front() == '\n'))
        start.remove_prefix(1);
    if (start.starts_with("<")) {
        const std::string l = lower(start);
        if (l.find("<html") != std::string::npos || l.starts_with("<!doctype html"))
            return "una página web (HTML)";
        if (l.starts_with("<?xml")) return "un documento XML";
    }
    return {};
}

// What a spreadsheet's name promises, by its ending: the name of that format, or empty.
std::string_view promisedFormat(std::string_view extension) {
    std::string e(extension);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (e == "xlsx") return "un libro de Excel (.xlsx)";
    if (e == "xls") return "un libro de Excel 97-2003 (.xls)";
    if (e == "ods") return "una hoja de cálculo OpenDocument (.ods)";
    return {};
}

char detectSeparator(std::string_view text) {
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

// Which decimal separator the writer used, told by the numbers it wrote: a field that reads whole as a number
// with a decimal part after one separator, and does not read with the other, is a vote ("6,24", "1.234,5"
// against "12.5", "1,234.5"). "1.234" reads both ways, and "1.234.567" has no decimal part: no vote.
class DecimalVotes {
  public:
    void note(std::string_view field) {
        if (field.size() > 64) return;
        const bool point = field.find('.') != std::string_view::npos;
        const bool comma = field.find(',') != std::string_view::npos;
        if (!point && !comma) return;
        const bool asPoint = readNumber(field, kPoint).has_value();
        const bool asComma = readNumber(field, kComma).has_value();
        if (asPoint && !asComma && point) ++points_;
        if (asComma && !asPoint && comma) ++commas_;
    }
    // The form of the file's numbers: the separator with more votes; with none, or as many for each, a
    // semicolon file is taken as written by a decimal-comma spreadsheet and a comma file as decimal point.
    NumberForm form(char separator) const {
        if (commas_ != points_) return commas_ > points_ ? kComma : kPoint;
        return separator == ';' ? kComma : kPoint;
    }

  private:
    static constexpr NumberForm kPoint{'.', ','};
    static constexpr NumberForm kComma{',', '.'};
    std::uint64_t points_ = 0, commas_ = 0;
};

void refuseLookalike(std::string_view bytes) {
    if (const std::string_view kind = lookalike(bytes); !kind.empty())
        throw WorkbookError("El archivo no es una planilla reconocida: es " + std::string(kind) + ". " +
                            std::string(kEsperado));
}

// The cells of a text already in UTF-8.
void readText(std::string_view text, SheetCells& cells, std::string_view extension) {
    // A text saved under a spreadsheet's name is not that spreadsheet, however readable it is.
    if (const std::string_view format = promisedFormat(extension); !format.empty())
        throw WorkbookError("El archivo tiene la extensión ." + std::string(extension) +
                            " pero su contenido es texto plano, no " + std::string(format) +
                            ". Si es un texto separado por comas, guárdelo con la extensión .csv; si no, "
                            "ábralo en la planilla de cálculo y guárdelo de nuevo como planilla.");
    const char sep = detectSeparator(text);
    int row = 1, column = 1;
    // Lines that hold something, and those of them split into columns: a table has separators on
    // (almost) every line, prose on few.
    std::uint64_t lines = 0, split = 0;
    bool lineHolds = false;
    const auto endLine = [&] {
        if (lineHolds) ++lines;
        if (column > 1) ++split;
        lineHolds = false;
    };
    DecimalVotes votes;
    std::string field;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        field.clear();
        if (text[i] == '"') {
            // Quoted field: "" is one quote; separators and line ends inside are text.
            ++i;
            for (;;) {
                const std::size_t q = text.find('"', i);
                if (q == std::string::npos) {
                    field.append(text, i, n - i);
                    i = n;
                    break;
                }
                field.append(text, i, q - i);
                i = q + 1;
                if (i < n && text[i] == '"') {
                    field += '"';
                    ++i;
                } else {
                    break;
                }
            }
            // Anything after the closing quote up to the separator is kept, as spreadsheets do.
            while (i < n && text[i] != sep && text[i] != '\n' && text[i] != '\r') field += text[i++];
        } else {
            const std::size_t start = i;
            while (i < n && text[i] != sep && text[i] != '\n' && text[i] != '\r') ++i;
            field.assign(text, start, i - start);
        }
        if (field.size() > cells.limits().maxCellBytes) cells.addText(field);  // refuses with the message
        cells.put(row, column, field);
        votes.note(field);
        lineHolds = lineHolds || column > 1 || field.find_first_not_of(" \t\f\v") != std::string::npos;
        if (i >= n) break;
        if (text[i] == sep) {
            ++column;
            ++i;
            if (i == n) break;
        } else {
            i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            endLine();
            ++row;
            column = 1;
        }
    }
    endLine();
    cells.setNumberForm(votes.form(sep));
    if (split * 3 < lines * 2)
        throw WorkbookError(
            "El archivo no es una planilla reconocida: parece un texto sin columnas (la mayoría de sus "
            "líneas no "
            "tienen campos separados por comas ni por punto y coma). " +
            std::string(kEsperado));
}

}  // namespace

void readCsv(std::string_view bytes, SheetCells& cells, std::string_view extension) {
    refuseLookalike(bytes);
    std::string converted;
    readText(toUtf8(bytes, converted, cells.limits().maxFileBytes), cells, extension);
}

void readCsvFile(const std::string& path, std::uint64_t size, SheetCells& cells, std::string_view extension) {
    std::ifstream in(path, std::ios::binary);
    const auto failed = [&path] { return WorkbookError("No se pudo leer el archivo " + path + "."); };
    if (!in) throw failed();
    char head[2] = {};
    in.read(head, 2);
    if (isUtf16Bom(std::string_view(head, static_cast<std::size_t>(in.gcount())))) {
        // Decoded as it is read: the file's own bytes are never all in memory beside their UTF-8.
        std::string text;
        text.reserve(static_cast<std::size_t>(std::min(size / 2, cells.limits().maxFileBytes)));
        Utf16Decoder decoder(head[0] == '\xFF', text, cells.limits().maxFileBytes);
        std::string piece(kPiece, '\0');
        std::uint64_t done = 2;
        while (done < size) {
            in.read(piece.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(kPiece, size - done)));
            if (in.gcount() <= 0) throw failed();
            decoder.feed(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
            done += static_cast<std::uint64_t>(in.gcount());
        }
        decoder.finish();
        piece = std::string();
        refuseLookalike(text);
        readText(text, cells, extension);
        return;
    }
    std::string bytes(size, '\0');
    in.clear();
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) throw failed();
    readCsv(bytes, cells, extension);
}

}  // namespace kalma
