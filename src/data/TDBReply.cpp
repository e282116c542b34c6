// Reading the remote data service's replies: the "Error" element and the result set of an ACTIVE request.
#include <charconv>

#include "data/TDBRequest.h"
#include "services/Utilidades.h"
#include "services/XmlLector.h"

namespace kalma {
namespace {

// Converts one FieldValue element to text by its declared type: floats in the shortest round-trip
// form (32 characters cover any double), dates and times as zero-padded fields, and everything
// else as its text.
std::string valueOf(const XmlNode* value, TFieldType type) {
    switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
            return std::to_string(xml_entero(value, "FieldValue"));
        case ftFloat:
        case ftCurrency: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, xml_real(value, "FieldValue"));
            return std::string(buf, r.ptr);
        }
        case ftDate:
            return FormatDateTime("yyyy-MM-dd", xml_fecha(value, "FieldValue", ""));
        case ftTime:
            return FormatDateTime("HH:nn:ss", xml_fecha(value, "FieldValue", ""));
        case ftDateTime:
            return FormatDateTime("yyyy-MM-dd HH:nn:ss", xml_fecha(value, "FieldValue", ""));
        default:
            return xml_texto(value, "FieldValue");
    }
}

// Names not in the table, the empty name included, become ftString; ftSmallint and ftWord both
// become ftInteger.
TFieldType typeOf(const std::string& name) {
    static const struct {
        const char* name;
        TFieldType type;
    } types[] = {{"ftString", ftString}, {"ftSmallint", ftInteger}, {"ftInteger", ftInteger},
                 {"ftWord", ftInteger},  {"ftFloat", ftFloat},      {"ftCurrency", ftCurrency},
                 {"ftDate", ftDate},     {"ftTime", ftTime},        {"ftDateTime", ftDateTime}};
    for (const auto& t : types)
        if (name == t.name) return t.type;
    return ftString;
}

}  // namespace

// Looks for a direct Error child first, then through xml_busco_hijo. Answers 0 when the element is
// absent, is not text or does not start with a number, so 0 means no error. A value of " 12 " is
// trimmed to 12, and "12abc" also gives 12, because from_chars stops at the first non-digit.
int replyError(const XmlNode* root) {
    const XmlNode* e = root ? root->hijo("Error") : nullptr;
    if (!e) e = xml_busco_hijo(root, "Error");
    if (!e || !e->esTexto()) return 0;
    const std::string t = recorto(e->text);
    int v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() ? v : 0;
}

// A missing SqlState becomes HY000, and a SQLSTATE of class 28 (authorization) marks the failure
// as a wrong login.
DatabaseError replyFailure(const XmlNode* root, int error) {
    DiagRecord r;
    r.sqlState = xml_texto(root, "SqlState");
    if (r.sqlState.empty()) r.sqlState = "HY000";
    r.nativeCode = xml_entero(root, "NativeError");
    r.message = xml_texto(root, "Message");
    std::string what = "El servicio de datos informó el error " + std::to_string(error);
    if (!r.message.empty()) what += ": " + r.message;
    const DbFailure failure = r.sqlState.rfind("28", 0) == 0 ? DbFailure::WrongLogin : DbFailure::Other;
    return DatabaseError(what, {r}, failure);
}

// Values are matched to fields by FieldName, so their order within a row does not matter; unknown
// names are skipped, and a field with no value stays as Row(n) built it.
void loadResultSet(const XmlNode* root, std::vector<TFieldDef>& defs, std::vector<Row>& rows) {
    defs.clear();
    rows.clear();
    MemTable table;
    if (const XmlNode* fields = xml_busco_hijo(root, "Fields"))
        for (const auto& f : fields->children)
            table.FieldDefs.push_back({xml_texto(f.get(), "FieldName"),
                                       typeOf(xml_texto(f.get(), "FieldType")),
                                       xml_entero(f.get(), "FieldSize")});
    if (const XmlNode* data = xml_busco_hijo(root, "Data")) {
        for (const auto& row : data->children) {
            Row r(table.FieldDefs.size());
            for (const auto& value : row->children) {
                const int i = table.FieldIndex(xml_texto(value.get(), "FieldName"));
                if (i < 0) continue;
                r[static_cast<size_t>(i)] =
                    valueOf(value.get(), table.FieldDefs[static_cast<size_t>(i)].DataType);
            }
            rows.push_back(std::move(r));
        }
    }
    defs = std::move(table.FieldDefs);
}

}  // namespace kalma
