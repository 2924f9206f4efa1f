// Translation of the business database's Transact-SQL forms into SQLite statements.
//
// What is translated:
// - `TOP n` after SELECT (also in a subquery) becomes `LIMIT n` at the end of that SELECT;
// - the outer-join operators of the comma-FROM/WHERE form, `a.x =* b.y` (every row of b
//   survives) and `a.x *= b.y` (every row of a survives), become LEFT JOINs of the inner table,
//   in an order in which each join follows the tables its conditions name;
// - "double-quoted" texts are string literals (quoted_identifier off), as 'single-quoted' ones;
// - table-qualified assignment targets of UPDATE (SET t.c = ...) lose their qualifier;
// - isnull(a, b) becomes ifnull(a, b), len(x) becomes length(x);
// - parameters `?` are numbered (`?1`, `?2`, ...) so that moving conditions keeps their values;
// - BEGIN TRANSACTION, COMMIT, ROLLBACK and LOCK TABLE ... IN ... MODE are recognised as
//   commands of their own that the session carries out (transaction.hpp).
// Bracketed identifiers and case-insensitive names need nothing: SQLite accepts both.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::sandbox {

// The column a parameter is compared with or assigned to, for the conversion check.
struct ParameterTarget {
    int parameter = -1;               // 0-based index within the whole text
    std::vector<std::string> tables;  // the qualifier's table, or every table the statement names
    std::string column;
};

struct TranslatedStatement {
    enum class Kind { empty, sql, begin, commit, rollback, lock_table };
    Kind kind = Kind::empty;
    std::string sql;          // Kind::sql: the SQLite text; Kind::lock_table: the table name as written
    int first_parameter = 0;  // 0-based index of this statement's first `?` within the whole text
    int parameter_count = 0;
    std::vector<ParameterTarget> targets;
};

struct DialectError {
    std::string sqlstate;
    std::string message;
};

struct Translation {
    std::vector<TranslatedStatement> statements;  // split at semicolons outside brackets
    int parameter_count = 0;
    std::optional<DialectError> error;  // a form the sandbox cannot run
};

// Translates a statement text (UTF-8).
Translation translate(std::string_view text);

}  // namespace tessaro::sandbox
