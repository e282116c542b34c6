// Files that are not readable workbooks: each gets a Spanish message, never a crash, a hang or a flood of
// memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "services/Errors.h"
#include "support/XlsxFixture.h"
#include "support/ZipFixture.h"
#include "workbook/Workbook.h"

namespace kalma {
namespace {

using fixture::ZipEntries;

// Each call empties its folder first, so reusing a folder name discards the earlier file. The
// temporary stream closes at the end of the statement, before the path is returned.
std::string writeBytes(const std::string& folder, const std::string& bytes) {
    std::string path = fixture::testFolder("bad-" + folder) + "/archivo.xlsx";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Like writeBytes but with a chosen file name, so the extension can disagree with the content.
std::string writeNamed(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string path = fixture::testFolder("bad-" + folder) + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A write failure fails the test but the path is still returned, so the case goes on to open it.
std::string writeZipFile(const std::string& folder, const ZipEntries& entries) {
    std::string path = fixture::testFolder("bad-" + folder) + "/archivo.xlsx";
    EXPECT_TRUE(fixture::writeZip(path, entries));
    return path;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 200 rows of three cells give an archive large enough for the truncation and byte flipping done
// on it below. Only its bytes are returned; the file stays in its folder.
std::string goodXlsx(const std::string& folder) {
    std::string path = fixture::testFolder("bad-" + folder) + "/bueno.xlsx";
    fixture::Rows rows;
    for (int r = 0; r < 200; ++r) rows.push_back({"guia " + std::to_string(r), r * 1.5, "texto de relleno"});
    EXPECT_TRUE(fixture::writeXlsx(path, rows));
    return readBytes(path);
}

// Opening tag only; each case appends its own sheetData and closing tag.
const std::string kSheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
// The entities nest: lol2 is five lol and lol3 is five lol2, so &lol3; would expand to 25 copies.
// The cases expect the DTD itself to be refused.
const std::string kBillionLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;\">]>";

// Takes entries by value and replaces the content of the part with that name; a name not in the
// list is not added.
ZipEntries withEntry(ZipEntries entries, const std::string& name, const std::string& content) {
    for (auto& [n, c] : entries)
        if (n == name) c = content;
    return entries;
}

TEST(BadInput, EachGetsAClearSpanishMessage) {
    const std::string simpleSheet =
        kSheet + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    const ZipEntries package = fixture::xlsxPackage(simpleSheet);
    const std::string good = goodXlsx("good");
    // Inverts 64 bytes starting a third of the way in; the corrupt-zip case accepts either a
    // damage or a malformed message for it.
    std::string corrupt = good;
    for (std::size_t i = corrupt.size() / 3; i < corrupt.size() / 3 + 64; ++i)
        corrupt[i] = static_cast<char>(~corrupt[i]);

    // Each case builds its file lazily inside the loop below, under its own trace, and passes when
    // the message holds any one of its strings. Lambdas capturing by reference use good, corrupt
    // and package, which outlive the loop.
    const struct {
        const char* name;
        std::function<std::string()> makeFile;
        std::vector<const char*> messages;  // any of them
    } cases[] = {
        {"missing",
         [] { return std::string("/nonexistent/planilla.xlsx"); },
         {"No se pudo abrir el archivo /nonexistent/planilla.xlsx"}},
        {"folder", [] { return fixture::testFolder("bad-folder"); }, {"No se pudo abrir el archivo"}},
        {"empty", [] { return writeBytes("empty", ""); }, {"está vacío"}},
        {"binary",
         [] { return writeBytes("binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)); },
         {"no es una planilla reconocida"}},
        {"utf16-without-bom",
         [] { return writeBytes("utf16", std::string("a\0,\0b\0\n\0", 8)); },
         {"codificación desconocida"}},
        {"not-windows-1252", [] { return writeBytes("cp1252", "a,b\x81\n"); }, {"codificación desconocida"}},
        // Texts that a spreadsheet's name promised to be a workbook, however readable as CSV.
        {"csv-named-xlsx",
         [] { return writeNamed("csvxlsx", "manifiesto.xlsx", "HAWB,NOMBRE\n123,Ana\n"); },
         {"extensión .xlsx pero su contenido es texto plano"}},
        {"csv-named-xls",
         [] { return writeNamed("csvxls", "manifiesto.XLS", "HAWB;NOMBRE\r\n123;Ana\r\n"); },
         {"extensión .XLS pero su contenido es texto plano, no un libro de Excel 97-2003"}},
        {"csv-named-ods",
         [] { return writeNamed("csvods", "manifiesto.ods", "\xEF\xBB\xBFHAWB,NOMBRE\n"); },
         {"extensión .ods pero su contenido es texto plano"}},
        // Content that is no table at all, whatever its name.
        {"text-like-pdf",
         [] {
             // Named .csv, so only the content can reveal the PDF.
             return writeNamed("pdf", "manifiesto.csv",
                               "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                               "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n%%EOF\n");
         },
         {"es un documento PDF"}},
        {"web-page",
         [] { return writeNamed("html", "export.csv", "<!DOCTYPE html>\n<html><body><table>"); },
         {"es una página web (HTML)"}},
        {"prose",
         [] {
             // A comma and a semicolon each appear on one line only, so no separator gives the
             // lines a steady column count.
             return writeNamed("prose", "README.md",
                               "# Manifiestos\n\nEste programa lee planillas, guarda guías y\n"
                               "muestra los resultados.\n\nPara empezar:\n\n1. Abra la planilla.\n"
                               "2. Revise la lista; marque las guías.\n3. Importe.\n");
         },
         {"parece un texto sin columnas"}},
        {"zip-of-other-things",
         [] {
             // A valid zip whose only entry is not a workbook part.
             return writeZipFile("otherzip", {{"leame.txt", "hola"}});
         },
         {"no es una planilla reconocida"}},
        {"text-document-package",
         [] {
             // The root relationship points at word/document.xml instead of a workbook part.
             return writeZipFile("docx",
                                 {{"_rels/.rels",
                                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                   "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                                   "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                   "Target=\"word/document.xml\"/></Relationships>"},
                                  {"word/document.xml", "<document/>"}});
         },
         {"no es una planilla reconocida"}},
        {"truncated-zip",
         [&] { return writeBytes("truncated", good.substr(0, good.size() / 2)); },
         {"dañado o incompleto"}},
        {"corrupt-zip", [&] { return writeBytes("corrupt", corrupt); }, {"dañado", "mal formado"}},
        {"encrypted",
         [] {
             // Only the directory names differ between these compound-file cases; none carries
             // stream data.
             return writeBytes("encrypted", fixture::compoundFile({"EncryptionInfo", "EncryptedPackage"}));
         },
         {"protegida con contraseña"}},
        {"other-compound-file",
         [] { return writeBytes("word", fixture::compoundFile({"WordDocument"})); },
         {"no es una planilla reconocida"}},
        {"broken-xls",
         [] { return writeBytes("brokenxls", fixture::compoundFile({"Workbook"})); },
         {"(.xls) está dañado"}},
        {"xls-that-makes-freexl-read-past-its-buffer",
         [] { return std::string(KALMA_TEST_DATA_DIR) + "/damaged/freexl-overread.xls"; },
         {"(.xls) está dañado"}},
        {"no-sheet",
         [&] {
             // The sheet part is still present, but the workbook lists no sheet.
             return writeZipFile("nosheet", withEntry(package, "xl/workbook.xml",
                                                      "<workbook xmlns=\"http://schemas.openxmlformats.org/"
                                                      "spreadsheetml/2006/main\"><sheets/></workbook>"));
         },
         {"no tiene ninguna hoja"}},
        {"sheet-part-missing",
         [&] {
             // The converse of no-sheet: the workbook still lists Hoja1 but its part is dropped,
             // and the same message is expected.
             ZipEntries entries;
             for (const auto& e : package)
                 if (e.first != "xl/worksheets/sheet1.xml") entries.push_back(e);
             return writeZipFile("sheetmissing", entries);
         },
         {"no tiene ninguna hoja"}},
        {"dtd-in-sheet",
         [&] {
             // The DTD comes before the worksheet root, and the inline string uses &lol3;.
             return writeZipFile("dtdsheet",
                                 withEntry(package, "xl/worksheets/sheet1.xml",
                                           kBillionLaughs + kSheet +
                                               "<sheetData><row><c t=\"inlineStr\">"
                                               "<is><t>&lol3;</t></is></c></row></sheetData></worksheet>"));
         },
         {"(DTD)"}},
        {"dtd-in-workbook",
         [&] {
             // The entity is used in a sheet name, so workbook.xml must refuse a DTD as sheets do.
             return writeZipFile("dtdbook",
                                 withEntry(package, "xl/workbook.xml",
                                           kBillionLaughs + "<workbook><sheets><sheet name=\"&lol3;\"/>"
                                                            "</sheets></workbook>"));
         },
         {"(DTD)"}},
        {"external-entity",
         [&] {
             // Passed as styles XML, so the DOCTYPE reaches styles.xml through the rId3
             // relationship that xlsxPackage adds for it.
             return writeZipFile(
                 "xxe", fixture::xlsxPackage(simpleSheet, "",
                                             "<!DOCTYPE s [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                             "<styleSheet>&x;</styleSheet>"));
         },
         {"(DTD)"}},
        {"unknown-entity",
         [&] {
             // &lol; with no DTD declaring it is an undefined entity, expected to be reported as
             // malformed rather than as a DTD.
             return writeZipFile("entity",
                                 withEntry(package, "xl/worksheets/sheet1.xml",
                                           kSheet + "<sheetData><row><c t=\"inlineStr\"><is><t>&lol;</t>"
                                                    "</is></c></row></sheetData></worksheet>"));
         },
         {"mal formado"}},
        {"unfinished-sheet",
         [&] {
             // The XML stops inside an open text element.
             return writeZipFile("unfinished",
                                 withEntry(package, "xl/worksheets/sheet1.xml",
                                           kSheet + "<sheetData><row><c t=\"inlineStr\"><is><t>x"));
         },
         {"mal formado"}},
        {"row-past-the-last",
         [&] {
             // Row 99999999 is past the 1,048,576 rows an .xlsx sheet can hold.
             return writeZipFile("farrow",
                                 withEntry(package, "xl/worksheets/sheet1.xml",
                                           kSheet + "<sheetData><row r=\"99999999\"><c><v>1</v></c></row>"
                                                    "</sheetData></worksheet>"));
         },
         {"fuera de las filas o columnas"}},
        {"missing-shared-string",
         [&] {
             // Points at shared string index 5, while this package has no shared-strings part at
             // all.
             return writeZipFile("sst", withEntry(package, "xl/worksheets/sheet1.xml",
                                                  kSheet + "<sheetData><row><c t=\"s\"><v>5</v></c></row>"
                                                           "</sheetData></worksheet>"));
         },
         {"texto compartido que no existe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // makeFile runs here, so any failure while writing the file appears under this case's
        // trace.
        const std::string path = c.makeFile();
        try {
            // Only WorkbookError is caught; any other exception escapes and fails the whole test.
            Workbook::open(path);
            ADD_FAILURE() << "read without complaint";
        } catch (const WorkbookError& e) {
            const std::string message = e.what();
            bool found = false;
            // Substring match, so the message may carry more text, such as the path, around the
            // expected words.
            for (const char* m : c.messages) found |= message.find(m) != std::string::npos;
            EXPECT_TRUE(found) << message;
        }
    }
}

// Inflated sizes are counted while inflating, so a package cannot declare small parts and inflate huge ones.
TEST(BadInput, RefusesZipBombsWhileInflating) {
    // 24 MiB of spaces deflate to very little, which the file-size check below relies on.
    const std::string zeros(24 << 20, ' ');
    WorkbookLimits limits;
    // Caps of 4 MiB per entry and 6 MiB in total. The 24 MiB sheet of oneBigPart breaks the entry
    // cap. manyParts holds two parts of 7 << 19 = 3.5 MiB each: each is under the entry cap, but
    // together they reach 7 MiB, past the total cap.
    limits.maxInflatedEntryBytes = 4 << 20;
    limits.maxInflatedTotalBytes = 6 << 20;
    const ZipEntries oneBigPart =
        fixture::xlsxPackage(kSheet + "<sheetData>" + zeros + "</sheetData></worksheet>");
    ZipEntries manyParts =
        fixture::xlsxPackage(kSheet + "<sheetData>" + zeros.substr(0, 7 << 19) + "</sheetData></worksheet>",
                             "<sst>" + zeros.substr(0, 7 << 19) + "</sst>");
    for (const auto& [name, entries] : {std::pair{"entry", oneBigPart}, std::pair{"total", manyParts}}) {
        const std::string path = writeZipFile(std::string("bomb-") + name, entries);
        // The archive must stay under 1 MiB, so the refusal can only come from the inflated sizes.
        EXPECT_LT(std::filesystem::file_size(path), 1u << 20);
        try {
            Workbook::open(path, limits);
            ADD_FAILURE() << name << " read without complaint";
        } catch (const WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find("tamaño excesivo"), std::string::npos) << e.what();
        }
    }
}

// Writes a false value into a field of one entry's local and central headers (offsets from their signatures).
std::string patchHeaders(std::string zip, const std::string& entry, std::size_t localAt,
                         std::size_t centralAt, std::uint32_t value) {
    // Writes value little-endian at an absolute offset into zip.
    auto put32 = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // Scans every PK pair. A local header (PK 3 4) has its name at offset 30 and a central header
    // (PK 1 2) at offset 46, so a match needs the signature and the entry name together.
    for (std::size_t at = 0; (at = zip.find("PK", at)) != std::string::npos; at += 2) {
        if (zip.compare(at + 2, 2, "\x03\x04") == 0 && zip.compare(at + 30, entry.size(), entry) == 0)
            put32(at + localAt);
        if (zip.compare(at + 2, 2, "\x01\x02") == 0 && zip.compare(at + 46, entry.size(), entry) == 0)
            put32(at + centralAt);
    }
    return zip;
}

// Offsets 22 and 24 are the uncompressed-size fields of the local and central headers. Patching
// both keeps the two headers agreeing with each other, so only inflating reveals the lie.
std::string lieAboutSize(std::string zip, const std::string& entry, std::uint32_t size) {
    return patchHeaders(std::move(zip), entry, 22, 24, size);
}

TEST(BadInput, RefusesAPartThatInflatesPastWhatItsHeadersDeclare) {
    const std::string path =
        writeZipFile("bomb-lying", fixture::xlsxPackage(kSheet + "<sheetData>" + std::string(24 << 20, ' ') +
                                                        "</sheetData></worksheet>"));
    // Declares 100 bytes for a sheet that inflates to 24 MiB. With the 4 MiB entry cap, the
    // refusal must come from counting while inflating, not from the declared size.
    const std::string lying = lieAboutSize(readBytes(path), "xl/worksheets/sheet1.xml", 100);
    // Overwrites the archive in place; an ofstream truncates by default.
    std::ofstream(path, std::ios::binary) << lying;
    WorkbookLimits limits;
    limits.maxInflatedEntryBytes = 4 << 20;
    try {
        Workbook::open(path, limits);
        ADD_FAILURE() << "read without complaint";
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("tamaño excesivo"), std::string::npos) << e.what();
    }
}

// A part whose bytes do not inflate to exactly the size its headers declare, or do not match their CRC-32,
// is refused as damaged, whether deflated or stored; honest parts of both kinds read as written.
TEST(BadInput, RefusesAPartWhoseSizeOrChecksumDoesNotMatchItsHeaders) {
    const std::string sheetName = "xl/worksheets/sheet1.xml";
    std::string sheetXml = kSheet + "<sheetData>";
    // Column A holds r * 7 and column B the shared string at r % 3, so row 2000 reads 14000 and
    // dos (2000 % 3 = 2).
    for (int r = 1; r <= 2000; ++r)
        sheetXml += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                    std::to_string(r * 7) + "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"s\"><v>" +
                    std::to_string(r % 3) + "</v></c></row>";
    sheetXml += "</sheetData></worksheet>";
    const ZipEntries package = fixture::xlsxPackage(
        sheetXml, "<sst><si><t>cero</t></si><si><t>uno</t></si><si><t>dos</t></si></sst>");
    const auto size = static_cast<std::uint32_t>(sheetXml.size());
    // The CRC-32 of the sheet, read back from the honest archive's central directory.
    auto crcOf = [&](const std::string& zip) {
        // Assembles the little-endian CRC-32 at offset 16 of the sheet's central header, from its
        // highest byte down.
        for (std::size_t p = 0; (p = zip.find("PK\x01\x02", p)) != std::string::npos; p += 4)
            if (zip.compare(p + 46, sheetName.size(), sheetName) == 0) {
                std::uint32_t crc = 0;
                for (int i = 3; i >= 0; --i) crc = (crc << 8) | static_cast<unsigned char>(zip[p + 16 + i]);
                return crc;
            }
        ADD_FAILURE() << "no central header for the sheet";
        return 0u;
    };

    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        const std::string folder = stored ? "check-stored" : "check-deflated";
        const std::string path = fixture::testFolder("bad-" + folder) + "/archivo.xlsx";
        // Stored mode skips deflate, so the checks below cover parts read both ways.
        ASSERT_TRUE(fixture::writeZip(path, package, stored));
        const std::string honest = readBytes(path);
        {
            // The honest archive must read first, so any later refusal is due to the patch alone.
            // The inner scope closes the book before the file is rewritten.
            const auto book = Workbook::open(path);
            EXPECT_EQ(book->rowCount(), 2000);
            EXPECT_EQ(book->cell(2000, 1), "14000");
            EXPECT_EQ(book->cell(2000, 2), "dos");
        }
        // The size cases shift the declared size by one either way. wrong-crc writes at offsets 14
        // and 16, the CRC-32 fields of the local and central headers, flipping the lowest bit so
        // the value can never match.
        const struct {
            const char* name;
            std::string bytes;
            const char* message;
        } cases[] = {
            {"declares-less", lieAboutSize(honest, sheetName, size - 1), "dañado o incompleto"},
            {"declares-more", lieAboutSize(honest, sheetName, size + 1), "dañado o incompleto"},
            {"wrong-crc", patchHeaders(honest, sheetName, 14, 16, crcOf(honest) ^ 1u), "suma de control"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case truncates and rewrites the same path, replacing the previous case's bytes.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
            try {
                Workbook::open(path);
                ADD_FAILURE() << "read without complaint";
            } catch (const WorkbookError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace kalma
