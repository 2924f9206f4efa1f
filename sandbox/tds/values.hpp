// Result columns as the business database describes and encodes them: the TDS data type of a
// column follows its declared type in the sandbox schema (an expression without one: the kind
// of values it yields), and each value, read from the sandbox engine as its windows-1252 text,
// is sent in that type's binary form.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire.hpp"

namespace tessaro::tds {

// TDS 5.0 data types the stand-in sends.
enum class DataType : std::uint8_t {
    intn = 0x26,     // 1, 2, 4 or 8 bytes, 0 for NULL
    varchar = 0x27,  // at most 255 bytes
    bitn = 0x68,
    numericn = 0x6c,    // sign byte and big-endian magnitude
    floatn = 0x6d,      // 4-byte (REAL) or 8-byte (FLOAT) IEEE
    moneyn = 0x6e,      // value times 10000: high 32 bits, then low 32 bits
    datetimen = 0x6f,   // days since 1900-01-01, then 1/300 seconds since midnight
    daten = 0x7b,       // days since 1900-01-01
    fixed_char = 0x2f,  // blank-padded to its declared length
    longchar = 0xaf,    // 4-byte length
};

// What a column holds; the declared type gives the first guess, the values may demote it (an
// INTEGER column holding 2.5 in SQLite is sent as a float, a date column holding other text as
// text), so that every value is carried without loss.
enum class Kind { integer, bit, floating, money, numeric, datetime, date, fixed_text, text };

// SQLite's storage class of a value (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB,
// SQLITE_NULL), recorded for columns without a declared type.
struct Value {
    std::optional<std::string> text;  // windows-1252, as the engine writes it
    int storage = 0;
};

struct ColumnFormat {
    std::string name = {};  // windows-1252
    Kind kind = Kind::text;
    DataType type = DataType::longchar;
    std::uint32_t length = 0;  // bytes: the fixed size, or the longest for text
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
};

// The format of a column named `name` with the declared type `declared` (upper case, "" for an
// expression) that holds `values` (one per row).
ColumnFormat column_format(std::string name, std::string_view declared, const std::vector<const Value*>& values);

// The column's description inside TDS_ROWFMT.
void write_format(Writer& out, const ColumnFormat& format);
// One value of the column inside TDS_ROW (the format was chosen so that every value fits).
void write_value(Writer& out, const ColumnFormat& format, const std::optional<std::string>& text);

}  // namespace tessaro::tds
