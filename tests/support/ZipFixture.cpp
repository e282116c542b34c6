/*
 * Produces raw container bytes for tests. writeZip puts named byte strings into a zip archive
 * through libzip. xlsxPackage makes the minimal set of parts that link a workbook to one sheet,
 * plus optional shared strings and styles. compoundFile lays out a three-sector compound-file
 * image whose directory lists stream names but holds no data. testFolder gives each test an
 * emptied folder, and the usual path is an xlsxPackage, perhaps edited, written by writeZip into
 * such a folder. Failures are reported with ADD_FAILURE and a false result, not exceptions.
 */
#include "support/ZipFixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>

namespace kalma::fixture {

bool writeZip(const std::string& path, const ZipEntries& entries, bool stored) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        ADD_FAILURE() << "cannot create " << path;
        return false;
    }
    for (const auto& [name, content] : entries) {
        // With freep set to 0 the buffer is neither copied nor freed by libzip. Each content
        // string must therefore stay alive and unchanged until zip_close reads it, which holds
        // because entries is borrowed for the whole call.
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        // A duplicate name replaces the earlier entry. On success the archive owns src; on failure
        // it does not, which is why src is freed only when index < 0.
        const zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) : -1;
        if (index < 0 ||
            (stored && zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0)) {
            if (index < 0) zip_source_free(src);
            ADD_FAILURE() << "cannot add " << name << ": " << zip_strerror(z);
            // Discarding drops every entry added so far, so no partial archive is written.
            zip_discard(z);
            return false;
        }
    }
    if (zip_close(z) != 0) {
        ADD_FAILURE() << "cannot write " << path << ": " << zip_strerror(z);
        // A failed zip_close leaves the archive open, so it still has to be freed.
        zip_discard(z);
        return false;
    }
    return true;
}

ZipEntries xlsxPackage(const std::string& sheetXml, const std::string& sharedStringsXml,
                       const std::string& stylesXml) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // Shared-strings and styles relationships are listed only when their parts are given, so an
    // empty argument leaves no link to a missing part.
    if (!sharedStringsXml.empty())
        rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!stylesXml.empty())
        rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    // The r namespace is rel without its trailing slash. The sheet is named Hoja1, as in
    // writeXlsx's default, and reached through rId1 of the workbook relationships.
    ZipEntries entries = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
             rel.substr(0, rel.size() - 1) +
             "\"><sheets><sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    if (!sharedStringsXml.empty()) entries.emplace_back("xl/sharedStrings.xml", sharedStringsXml);
    if (!stylesXml.empty()) entries.emplace_back("xl/styles.xml", stylesXml);
    return entries;
}

namespace {
// Stores v little-endian in the four bytes starting at `at`; the caller keeps at + 4 within s.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
}  // namespace

std::string compoundFile(const std::vector<std::string>& streamNames) {
    // Header, one FAT sector (sector 0) and one directory sector (sector 1); up to three streams.
    std::string f(std::size_t{512} * 3, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), sig, 8);
    put16(f, 0x18, 0x3E);
    put16(f, 0x1A, 3);
    put16(f, 0x1C, 0xFFFE);
    put16(f, 0x1E, 9);
    put16(f, 0x20, 6);
    put32(f, 0x2C, 1);           // FAT sectors
    put32(f, 0x30, 1);           // first directory sector
    put32(f, 0x38, 4096);        // mini stream cutoff
    put32(f, 0x3C, 0xFFFFFFFE);  // no mini FAT
    put32(f, 0x44, 0xFFFFFFFE);  // no DIFAT sectors
    put32(f, 0x4C, 0);           // FAT in sector 0
    for (std::size_t i = 1; i < 109; ++i) put32(f, 0x4C + 4 * i, 0xFFFFFFFF);
    const std::size_t fat = 512;
    for (std::size_t i = 0; i < 128; ++i) put32(f, fat + 4 * i, 0xFFFFFFFF);
    put32(f, fat, 0xFFFFFFFD);      // sector 0 is FAT
    put32(f, fat + 4, 0xFFFFFFFE);  // sector 1, the directory, ends its chain
    const std::size_t dir = 1024;
    // Each directory entry takes 128 bytes, so the 512-byte directory sector holds four: the root
    // and at most three streams. Names are stored two bytes per character with only the low byte
    // set, cut at 31 characters. The length field counts the terminator, so Root Entry (10
    // characters) gives 22.
    auto entry = [&](int index, const std::string& name, char type, std::uint32_t child,
                     std::uint32_t right) {
        const std::size_t at = dir + 128 * static_cast<std::size_t>(index);
        for (std::size_t i = 0; i < name.size() && i < 31; ++i)
            put16(f, at + 2 * i, static_cast<unsigned char>(name[i]));
        put16(f, at + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
        f[at + 0x42] = type;
        f[at + 0x43] = 1;  // black
        put32(f, at + 0x44, 0xFFFFFFFF);
        put32(f, at + 0x48, right);
        put32(f, at + 0x4C, child);
        put32(f, at + 0x74, 0xFFFFFFFE);
    };
    // All four slots are written blank first, so unused slots carry the no-link value instead of
    // zeros.
    for (int i = 0; i < 4; ++i) entry(i, "", 0, 0xFFFFFFFF, 0xFFFFFFFF);
    entry(0, "Root Entry", 5, streamNames.empty() ? 0xFFFFFFFF : 1, 0xFFFFFFFF);
    // Streams chain as right siblings under the root. For {EncryptionInfo, EncryptedPackage}, the
    // root's child is entry 1, entry 1's right sibling is entry 2, and entry 2 ends the chain.
    // Names past the third are not written.
    for (std::size_t i = 0; i < streamNames.size() && i < 3; ++i)
        entry(static_cast<int>(i) + 1, streamNames[i], 2, 0xFFFFFFFF,
              i + 1 < streamNames.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF);
    return f;
}

std::string testFolder(const std::string& name) {
    // Removing first keeps files from an earlier run of the same test from being read back. Both
    // filesystem calls throw on failure.
    const std::filesystem::path dir = std::filesystem::path(KALMA_BUILD_DIR) / "test-files" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace kalma::fixture
