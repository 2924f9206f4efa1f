#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

#include "driver.hpp"
#include "sql/cp1252.hpp"

namespace tessaro::sandbox {
namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// ---- how a column's values are written as text ----------------------------------------------

enum class NumberKind { none, integer, decimal };

NumberKind number_kind(std::string_view declared) {
    const std::string d = upper(declared);
    if (contains(d, "INT") || d == "BIT") return NumberKind::integer;
    if (contains(d, "REAL") || contains(d, "FLOA") || contains(d, "DOUB") || contains(d, "MONEY") ||
        contains(d, "DEC") || contains(d, "NUMERIC") || contains(d, "NUMBER"))
        return NumberKind::decimal;
    return NumberKind::none;
}

struct NumberStyle {
    int fixed_scale = -1;  // DECIMAL(p,s) / NUMERIC(p,s): exactly s digits after the point
    int min_decimals = 0;  // at least this many digits after the point
};

NumberStyle number_style(std::string_view declared) {
    const std::string d = upper(declared);
    NumberStyle style;
    if ((contains(d, "DEC") || contains(d, "NUMERIC")) && contains(d, ",")) {
        const std::size_t comma = d.find(',');
        int scale = 0;
        std::size_t i = comma + 1;
        while (i < d.size() && d[i] == ' ') ++i;
        std::from_chars(d.data() + i, d.data() + d.size(), scale);
        style.fixed_scale = std::clamp(scale, 0, 30);
    } else if (contains(d, "MONEY")) {
        style.min_decimals = 2;
    } else if (contains(d, "REAL") || contains(d, "FLOA") || contains(d, "DOUB")) {
        style.min_decimals = 1;
    }
    return style;
}

std::string format_double(double v, const NumberStyle& style) {
    char buffer[400];
    std::to_chars_result r;
    if (style.fixed_scale >= 0) {
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, style.fixed_scale);
    } else {
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    }
    std::string text(buffer, r.ptr);
    if (style.fixed_scale >= 0) return text;
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
        text += '.';
        point = text.size() - 1;
    }
    const int decimals = static_cast<int>(text.size() - point - 1);
    text.append(static_cast<std::size_t>(std::max({0, std::max(style.min_decimals, 1) - decimals})), '0');
    return text;
}

std::optional<std::string> column_text(sqlite3_stmt* stmt, int i, const ColumnInfo& column) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER: {
            const NumberStyle style = number_style(column.decltype_);
            std::string text = std::to_string(sqlite3_column_int64(stmt, i));
            const int decimals = style.fixed_scale >= 0 ? style.fixed_scale : style.min_decimals;
            if (decimals > 0) text += '.' + std::string(static_cast<std::size_t>(decimals), '0');
            return text;
        }
        case SQLITE_FLOAT:
            return format_double(sqlite3_column_double(stmt, i), number_style(column.decltype_));
        case SQLITE_BLOB: {
            static constexpr char digits[] = "0123456789ABCDEF";
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
            const int n = sqlite3_column_bytes(stmt, i);
            std::string text;
            text.reserve(static_cast<std::size_t>(n) * 2);
            for (int k = 0; k < n; ++k) {
                text.push_back(digits[p[k] >> 4]);
                text.push_back(digits[p[k] & 0xF]);
            }
            return text;
        }
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return sql::to_cp1252(
                std::string_view(p != nullptr ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
        }
    }
}

// ---- parameters ------------------------------------------------------------------------------

struct ParameterValue {
    enum class Kind { null, text, integer, real } kind = Kind::null;
    std::string text;
    sqlite3_int64 integer = 0;
    double real = 0;
};

SQLRETURN read_parameter(Statement& s, SQLUSMALLINT number, const ParameterBinding& b, ParameterValue& out) {
    const SQLLEN indicator = b.length_or_indicator != nullptr ? *b.length_or_indicator : SQL_NTS;
    if (indicator == SQL_NULL_DATA) {
        out.kind = ParameterValue::Kind::null;
        return SQL_SUCCESS;
    }
    if (indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)
        return post(s.diag, SQL_ERROR, "HYC00", "Parameters supplied at execution are not supported");
    if (b.value == nullptr)
        return post(s.diag, SQL_ERROR, "HY009", "Parameter " + std::to_string(number) + " has no value buffer");
    SQLSMALLINT c_type = b.c_type;
    if (c_type == SQL_C_DEFAULT) c_type = SQL_C_CHAR;
    switch (c_type) {
        case SQL_C_CHAR: {
            const auto* p = static_cast<const char*>(b.value);
            const std::size_t n = indicator == SQL_NTS ? std::strlen(p) : static_cast<std::size_t>(indicator);
            out.kind = ParameterValue::Kind::text;
            out.text = sql::from_cp1252(std::string_view(p, n));
            return SQL_SUCCESS;
        }
        case SQL_C_LONG:
        case SQL_C_SLONG:
            out.integer = *static_cast<const SQLINTEGER*>(b.value);
            break;
        case SQL_C_ULONG:
            out.integer = *static_cast<const SQLUINTEGER*>(b.value);
            break;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
            out.integer = *static_cast<const SQLSMALLINT*>(b.value);
            break;
        case SQL_C_USHORT:
            out.integer = *static_cast<const SQLUSMALLINT*>(b.value);
            break;
        case SQL_C_SBIGINT:
            out.integer = *static_cast<const SQLBIGINT*>(b.value);
            break;
        case SQL_C_DOUBLE:
            out.kind = ParameterValue::Kind::real;
            out.real = *static_cast<const SQLDOUBLE*>(b.value);
            return SQL_SUCCESS;
        case SQL_C_FLOAT:
            out.kind = ParameterValue::Kind::real;
            out.real = *static_cast<const SQLREAL*>(b.value);
            return SQL_SUCCESS;
        default:
            return post(s.diag, SQL_ERROR, "HYC00",
                        "Parameter " + std::to_string(number) + ": this C type is not supported");
    }
    out.kind = ParameterValue::Kind::integer;
    return SQL_SUCCESS;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The business database converts a text parameter to the type of the numeric column it meets
// and refuses the statement when the text does not spell a number. SQLite would compare the
// text as it stands (and find nothing), so the driver checks the texts bound for numeric columns.
SQLRETURN convert_for_column(Statement& s, const ParameterTarget& target, ParameterValue& value) {
    if (value.kind != ParameterValue::Kind::text) return SQL_SUCCESS;
    NumberKind kind = NumberKind::none;
    int found = 0;
    for (const std::string& table : target.tables) {
        const char* declared = nullptr;
        if (sqlite3_table_column_metadata(s.conn->db, nullptr, table.c_str(), target.column.c_str(), &declared, nullptr,
                                          nullptr, nullptr, nullptr) == SQLITE_OK) {
            ++found;
            kind = number_kind(declared != nullptr ? declared : "");
        }
    }
    if (found != 1 || kind == NumberKind::none) return SQL_SUCCESS;
    const std::string_view text = trim(value.text);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    if (kind == NumberKind::integer) {
        sqlite3_int64 n = 0;
        const auto [end, err] = std::from_chars(first, last, n);
        if (first != last && end == last && err == std::errc{}) {
            value.kind = ParameterValue::Kind::integer;
            value.integer = n;
            return SQL_SUCCESS;
        }
        if (err == std::errc::result_out_of_range && end == last)
            return post(
                s.diag, SQL_ERROR, "22003",
                "Arithmetic overflow during implicit conversion of VARCHAR value '" + value.text + "' to a INT field",
                247);
        return post(s.diag, SQL_ERROR, "22018",
                    "Implicit conversion from datatype 'VARCHAR' to 'INT' is not allowed.  Use the CONVERT function to "
                    "run this query.",
                    257);
    }
    double d = 0;
    const auto [end, err] = std::from_chars(first, last, d);
    if (first != last && end == last && err == std::errc{} && std::isdigit(static_cast<unsigned char>(text.back()))) {
        value.kind = ParameterValue::Kind::real;
        value.real = d;
        return SQL_SUCCESS;
    }
    return post(s.diag, SQL_ERROR, "22018",
                "Implicit conversion from datatype 'VARCHAR' to 'NUMERIC' is not allowed.  Use the CONVERT function to "
                "run this query.",
                257);
}

// ---- execution -------------------------------------------------------------------------------

void reset_result(Statement& s) {
    sqlite3_finalize(s.stmt);
    s.stmt = nullptr;
    s.columns.clear();
    s.cells.clear();
    s.first_row_pending = false;
    s.on_row = false;
    s.finished = false;
    s.row_count = -1;
}

// Posts a failed transaction step: SQLite's error, or the business database's own refusal.
SQLRETURN post_step(Statement& s, const TransactionError& e) {
    if (e.sqlstate.empty()) return post_sqlite(s.diag, s.conn->db, e.code);
    return post(s.diag, SQL_ERROR, e.sqlstate, e.message, e.native);
}

SQLRETURN carry_out(Statement& s, const Step& step) { return step ? post_step(s, *step) : SQL_SUCCESS; }

SQLRETURN run_sql(Statement& s, const TranslatedStatement& t) {
    sqlite3* db = s.conn->db;
    for (int i = 0; i < t.parameter_count; ++i) {
        const auto number = static_cast<SQLUSMALLINT>(t.first_parameter + i + 1);
        if (!s.parameters.contains(number))
            return post(s.diag, SQL_ERROR, "07002",
                        "COUNT field incorrect: parameter " + std::to_string(number) + " is not bound");
    }
    const BeforeStatement before = before_statement(s.conn->transaction, db);
    if (before.failure) return post_step(s, *before.failure);
    const auto failed = [&](int code) { return post_step(s, statement_failure(db, code, before)); };

    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, t.sql.c_str(), static_cast<int>(t.sql.size() + 1), &s.stmt, &tail);
    if (rc != SQLITE_OK) return post_sqlite(s.diag, db, rc);
    if (s.stmt == nullptr) return SQL_SUCCESS;  // nothing but blanks and comments
    for (; tail != nullptr && *tail != '\0'; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)))
            return post(s.diag, SQL_ERROR, "42000", "Only one statement can be run at a time here");
    }

    for (int i = 0; i < t.parameter_count; ++i) {
        const auto number = static_cast<SQLUSMALLINT>(t.first_parameter + i + 1);
        ParameterValue value;
        if (const SQLRETURN r = read_parameter(s, number, s.parameters.at(number), value); r != SQL_SUCCESS) return r;
        for (const ParameterTarget& target : t.targets) {
            if (target.parameter != t.first_parameter + i) continue;
            if (const SQLRETURN r = convert_for_column(s, target, value); r != SQL_SUCCESS) return r;
            break;
        }
        switch (value.kind) {
            case ParameterValue::Kind::null:
                rc = sqlite3_bind_null(s.stmt, i + 1);
                break;
            case ParameterValue::Kind::text:
                rc = sqlite3_bind_text64(s.stmt, i + 1, value.text.data(), value.text.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            case ParameterValue::Kind::integer:
                rc = sqlite3_bind_int64(s.stmt, i + 1, value.integer);
                break;
            case ParameterValue::Kind::real:
                rc = sqlite3_bind_double(s.stmt, i + 1, value.real);
                break;
        }
        if (rc != SQLITE_OK) return post_sqlite(s.diag, db, rc);
    }

    const int count = sqlite3_column_count(s.stmt);
    rc = sqlite3_step(s.stmt);
    if (count > 0) {
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(s.stmt, i);
            const char* declared = sqlite3_column_decltype(s.stmt, i);
            s.columns.push_back(ColumnInfo{name != nullptr ? name : "", upper(declared != nullptr ? declared : "")});
        }
        s.cells.assign(static_cast<std::size_t>(count), Cell{});
        if (rc == SQLITE_ROW) {
            s.first_row_pending = true;
            return SQL_SUCCESS;
        }
        if (rc == SQLITE_DONE) {
            s.finished = true;
            sqlite3_reset(s.stmt);
            return SQL_SUCCESS;
        }
        const SQLRETURN r = failed(rc);
        reset_result(s);
        return r;
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_DONE) {
        const SQLRETURN r = failed(rc);
        reset_result(s);
        return r;
    }
    s.row_count = static_cast<SQLLEN>(sqlite3_changes64(db));
    sqlite3_finalize(s.stmt);
    s.stmt = nullptr;
    return SQL_SUCCESS;
}

SQLRETURN run_current(Statement& s) {
    reset_result(s);
    const TranslatedStatement& t = s.batch[s.current];
    Connection& c = *s.conn;
    switch (t.kind) {
        case TranslatedStatement::Kind::empty:
            return SQL_SUCCESS;
        case TranslatedStatement::Kind::sql:
            return run_sql(s, t);
        case TranslatedStatement::Kind::lock_table:
            return carry_out(s, lock_table(c.transaction, c.db, t.sql));
        case TranslatedStatement::Kind::begin:
            begin_transaction(c.transaction);
            return SQL_SUCCESS;
        case TranslatedStatement::Kind::commit:
            return carry_out(s, commit_transaction(c.transaction, c.db));
        case TranslatedStatement::Kind::rollback:
            return carry_out(s, rollback_transaction(c.transaction, c.db));
    }
    return SQL_SUCCESS;
}

}  // namespace

void close_cursor(Statement& s) {
    reset_result(s);
    s.batch.clear();
    s.current = 0;
}

SQLRETURN exec_direct(Statement& s, std::string_view text) {
    close_cursor(s);
    if (s.conn == nullptr || s.conn->db == nullptr) return post(s.diag, SQL_ERROR, "08003", "Connection not open");
    Translation translation = translate(sql::from_cp1252(text));
    if (translation.error) return post(s.diag, SQL_ERROR, translation.error->sqlstate, translation.error->message);
    s.batch = std::move(translation.statements);
    s.current = 0;
    return run_current(s);
}

SQLRETURN more_results(Statement& s) {
    if (s.batch.empty() || s.current + 1 >= s.batch.size()) {
        close_cursor(s);
        return SQL_NO_DATA;
    }
    ++s.current;
    return run_current(s);
}

SQLRETURN fetch(Statement& s) {
    if (s.columns.empty()) return post(s.diag, SQL_ERROR, "24000", "Invalid cursor state: no result set");
    s.cells.assign(s.columns.size(), Cell{});
    if (s.first_row_pending) {
        s.first_row_pending = false;
        s.on_row = true;
        return SQL_SUCCESS;
    }
    s.on_row = false;
    if (s.finished || s.stmt == nullptr) return SQL_NO_DATA;
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
        s.on_row = true;
        return SQL_SUCCESS;
    }
    s.finished = true;
    sqlite3_reset(s.stmt);
    if (rc == SQLITE_DONE) return SQL_NO_DATA;
    return post_sqlite(s.diag, s.conn->db, rc);
}

SQLRETURN get_data(Statement& s, SQLUSMALLINT column, SQLSMALLINT target_type, SQLPOINTER target, SQLLEN buffer_length,
                   SQLLEN* length_or_indicator) {
    if (!s.on_row) return post(s.diag, SQL_ERROR, "24000", "Invalid cursor state: no current row");
    if (column < 1 || column > s.columns.size()) return post(s.diag, SQL_ERROR, "07009", "Invalid descriptor index");
    Cell& cell = s.cells[column - 1];
    if (!cell.loaded) {
        cell.text = column_text(s.stmt, column - 1, s.columns[column - 1]);
        cell.loaded = true;
    }
    if (cell.finished) return SQL_NO_DATA;
    if (!cell.text) {
        if (length_or_indicator == nullptr)
            return post(s.diag, SQL_ERROR, "22002", "Indicator variable required but not supplied");
        *length_or_indicator = SQL_NULL_DATA;
        cell.finished = true;
        return SQL_SUCCESS;
    }
    const std::string& text = *cell.text;
    switch (target_type) {
        case SQL_C_CHAR:
        case SQL_C_DEFAULT: {
            const std::size_t remaining = text.size() - cell.offset;
            if (length_or_indicator != nullptr) *length_or_indicator = static_cast<SQLLEN>(remaining);
            if (target == nullptr || buffer_length <= 0) {
                if (remaining == 0) cell.finished = true;
                return remaining == 0 ? SQL_SUCCESS
                                      : post(s.diag, SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated");
            }
            const std::size_t n = std::min(remaining, static_cast<std::size_t>(buffer_length - 1));
            std::memcpy(target, text.data() + cell.offset, n);
            static_cast<char*>(target)[n] = '\0';
            cell.offset += n;
            if (n < remaining) return post(s.diag, SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated");
            cell.finished = true;
            return SQL_SUCCESS;
        }
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_SBIGINT:
        case SQL_C_DOUBLE: {
            double d = 0;
            const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), d);
            if (err != std::errc{} || end != text.data() + text.size())
                return post(s.diag, SQL_ERROR, "22018", "Invalid character value for cast specification");
            cell.finished = true;
            if (target_type == SQL_C_DOUBLE) {
                *static_cast<SQLDOUBLE*>(target) = d;
                if (length_or_indicator != nullptr) *length_or_indicator = sizeof(SQLDOUBLE);
            } else if (target_type == SQL_C_SBIGINT) {
                *static_cast<SQLBIGINT*>(target) = static_cast<SQLBIGINT>(d);
                if (length_or_indicator != nullptr) *length_or_indicator = sizeof(SQLBIGINT);
            } else {
                *static_cast<SQLINTEGER*>(target) = static_cast<SQLINTEGER>(d);
                if (length_or_indicator != nullptr) *length_or_indicator = sizeof(SQLINTEGER);
            }
            return SQL_SUCCESS;
        }
        default:
            return post(s.diag, SQL_ERROR, "HYC00", "This target type is not supported; read the column as SQL_C_CHAR");
    }
}

SQLRETURN describe_column(Statement& s, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT buffer_length,
                          SQLSMALLINT* name_length, SQLSMALLINT* data_type, SQLULEN* column_size,
                          SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable) {
    if (s.columns.empty()) return post(s.diag, SQL_ERROR, "07005", "Prepared statement not a cursor-specification");
    if (column < 1 || column > s.columns.size()) return post(s.diag, SQL_ERROR, "07009", "Invalid descriptor index");
    const ColumnInfo& info = s.columns[column - 1];
    const NumberKind kind = number_kind(info.decltype_);
    const NumberStyle style = number_style(info.decltype_);
    if (data_type != nullptr) {
        *data_type = kind == NumberKind::integer   ? SQL_INTEGER
                     : kind == NumberKind::decimal ? (style.fixed_scale >= 0 ? SQL_DECIMAL : SQL_DOUBLE)
                                                   : SQL_VARCHAR;
    }
    if (column_size != nullptr)
        *column_size = kind == NumberKind::integer ? 10 : kind == NumberKind::decimal ? 15 : 255;
    if (decimal_digits != nullptr) *decimal_digits = static_cast<SQLSMALLINT>(std::max(0, style.fixed_scale));
    if (nullable != nullptr) *nullable = SQL_NULLABLE_UNKNOWN;
    return copy_text(s.diag, sql::to_cp1252(info.name), name, buffer_length, name_length);
}

}  // namespace tessaro::sandbox
