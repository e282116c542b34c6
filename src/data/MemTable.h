/*
 * Declares the in-memory table used for query results. FieldIndex looks a column up by name; cells
 * are optional texts, with std::nullopt standing for SQL NULL.
 */
#pragma once
// An in-memory table: field definitions and rows of nullable texts.
#include <optional>
#include <string>
#include <vector>

namespace kalma {

// The values are fixed explicitly; the numbering skips from 16 to 25.
enum TFieldType {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftLargeint = 25
};

// A column's name, type and size; a default-made one is named "" with ftUnknown and size 0.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
};

using Row = std::vector<std::optional<std::string>>;

struct MemTable {
    std::vector<TFieldDef> FieldDefs;
    std::vector<Row> Rows;
    bool Active = false;

    int FieldIndex(const std::string& name) const;  // case-insensitive; -1 when missing
};

}  // namespace kalma
