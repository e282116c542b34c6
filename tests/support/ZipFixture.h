#pragma once
// Writes zip archives with chosen entries, for hand-made workbook packages (broken, hostile or minimal).
#include <string>
#include <utility>
#include <vector>

namespace kalma::fixture {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;  // name, content

// Answers false (and fails the current test) when the archive cannot be written. Entries are deflated, or
// stored as they are when stored is true.
bool writeZip(const std::string& path, const ZipEntries& entries, bool stored = false);

// A minimal .xlsx package around the given worksheet XML (and shared strings / styles XML when not empty).
ZipEntries xlsxPackage(const std::string& sheetXml, const std::string& sharedStringsXml = {},
                       const std::string& stylesXml = {});

// A minimal OLE2 compound file whose directory holds the given stream names (no stream data).
std::string compoundFile(const std::vector<std::string>& streamNames);

// A fresh folder under the build tree for one test's files, emptied first.
std::string testFolder(const std::string& name);

}  // namespace kalma::fixture
