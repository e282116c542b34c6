/*
 * Finds the parts of an xlsx package that a sheet reader needs by following relationship parts.
 * The package's root relationships name the workbook part. The workbook's relationships map each
 * sheet id to its part and also name the shared strings and styles. Targets are resolved against
 * the folder of the part that names them. readDateStyles turns the styles part into one flag per
 * cell format saying whether its number format is a date.
 */
#include "workbook/XlsxParts.h"

#include <map>

#include "services/Errors.h"
#include "workbook/CellText.h"
#include "workbook/XmlParts.h"

namespace kalma {
namespace {

struct Relationship {
    std::string type;
    std::string target;  // resolved part name
};

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && std::string_view(s).substr(s.size() - suffix.size()) == suffix;
}

// For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "" gives "_rels/.rels",
// the package's root relationships.
std::string relsPartOf(const std::string& part) {
    const auto slash = part.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// A missing relationships part gives an empty map. External targets are skipped, and a repeated Id
// keeps its last entry.
std::map<std::string, Relationship> readRelationships(ZipArchive& zip, const std::string& sourcePart) {
    std::map<std::string, Relationship> rels;
    const std::string relsPart = relsPartOf(sourcePart);
    if (!zip.contains(relsPart)) return rels;
    const std::string xml = zip.readEntry(relsPart);
    XmlPartReader r(xml, relsPart);
    while (r.nextStart()) {
        if (!r.isNamed("Relationship") || r.attribute("TargetMode") == "External") continue;
        rels[r.attribute("Id")] = {r.attribute("Type"), resolvePartName(sourcePart, r.attribute("Target"))};
    }
    return rels;
}

}  // namespace

// A leading slash makes the target absolute. ".." drops the previous segment but never climbs
// above the root, and "." and empty segments vanish. For example, "xl/workbook.xml" with
// "../docProps/app.xml" gives "docProps/app.xml", and with "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml".
std::string resolvePartName(const std::string& sourcePart, const std::string& target) {
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target.substr(1);
    } else {
        const auto slash = sourcePart.rfind('/');
        path = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + target;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Using <= lets the last segment, the one after the final slash, be read too.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string workbookPartOf(ZipArchive& zip) {
    // The package's main part, when it is a workbook (a text document or a presentation has another).
    for (const auto& [id, rel] : readRelationships(zip, "")) {
        if (endsWith(rel.type, "/officeDocument") && zip.contains(rel.target) &&
            (endsWith(rel.target, "/workbook.xml") || rel.target == "workbook.xml"))
            return rel.target;
    }
    return zip.contains("xl/workbook.xml") ? "xl/workbook.xml" : std::string();
}

XlsxLayout readXlsxLayout(ZipArchive& zip) {
    XlsxLayout layout;
    const std::string workbookPart = workbookPartOf(zip);
    if (workbookPart.empty())
        throw WorkbookError("El archivo no es una planilla de Excel válida: falta la parte del libro.");

    const std::string xml = zip.readEntry(workbookPart);
    std::vector<std::string> sheetIds;
    XmlPartReader r(xml, workbookPart);
    // Sheet ids are kept in the order the workbook lists them, so the first listed sheet that is a
    // worksheet is chosen.
    while (r.nextStart()) {
        if (r.isNamed("workbookPr")) {
            const std::string v = r.attribute("date1904");
            layout.date1904 = v == "1" || v == "true";
        } else if (r.isNamed("sheet")) {
            sheetIds.push_back(r.attribute("id"));
        }
    }
    const auto rels = readRelationships(zip, workbookPart);
    for (const auto& id : sheetIds) {
        const auto it = rels.find(id);
        if (it == rels.end() || !endsWith(it->second.type, "/worksheet"))
            continue;  // chart sheets do not count
        layout.sheetPart = it->second.target;
        break;
    }
    if (layout.sheetPart.empty() || !zip.contains(layout.sheetPart))
        throw WorkbookError("La planilla no tiene ninguna hoja de cálculo para leer.");
    // Both parts are optional. When several fit, the last one in Id order is kept.
    for (const auto& [id, rel] : rels) {
        if (endsWith(rel.type, "/sharedStrings") && zip.contains(rel.target))
            layout.sharedStringsPart = rel.target;
        if (endsWith(rel.type, "/styles") && zip.contains(rel.target)) layout.stylesPart = rel.target;
    }
    return layout;
}

// Each xf inside cellXfs adds one flag, so a cell's style index picks its flag. A custom numFmt
// overrides the built-in id it reuses, and a missing or non-numeric id reads as 0.
std::vector<bool> readDateStyles(std::string_view stylesXml) {
    std::map<int, bool> customIsDate;
    std::vector<bool> dateStyles;
    XmlPartReader r(stylesXml, "styles.xml");
    bool inCellXfs = false;
    for (;;) {
        const auto token = r.nextToken();
        if (token == QXmlStreamReader::EndDocument) break;
        // This is checked before start elements are filtered, so xf elements after cellXfs closes
        // do not count.
        if (token == QXmlStreamReader::EndElement && r.isNamed("cellXfs")) inCellXfs = false;
        if (token != QXmlStreamReader::StartElement) continue;
        if (r.isNamed("numFmt")) {
            customIsDate[std::atoi(r.attribute("numFmtId").c_str())] =
                isDateFormatCode(r.attribute("formatCode"));
        } else if (r.isNamed("cellXfs")) {
            inCellXfs = true;
        } else if (inCellXfs && r.isNamed("xf")) {
            const int id = std::atoi(r.attribute("numFmtId").c_str());
            const auto custom = customIsDate.find(id);
            dateStyles.push_back(custom != customIsDate.end() ? custom->second : isBuiltInDateFormat(id));
        }
    }
    return dateStyles;
}

}  // namespace kalma
