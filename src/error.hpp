// Failures are values: every fallible function returns std::expected<T, Error>.
//
//   Result<Order> load(std::uint32_t nr) {
//       ASSIGN_OR_RETURN(auto rows, sql::run({"SELECT ... WHERE AuftragNr = ?", {nr}}));
//       if (rows.empty()) return not_found("Auftrag nicht gefunden");
//       RETURN_IF_ERROR(check(rows));
//       return sql::row_to<Order>(rows.front());
//   }
#pragma once
#include <expected>
#include <string>
#include <utility>

namespace tessaro {

// A failure with its display text and the HTTP status a handler answers it with.
// The SQL facility's own failures and driver diagnostics are 500 (internal failure).
struct Error {
    std::string text;
    unsigned status = 500;
};

template <class T>
using Result = std::expected<T, Error>;

// The error value with one text of the service's own (an internal failure unless a status is given).
[[nodiscard]] inline std::unexpected<Error> fail(std::string text, unsigned status = 500) {
    return std::unexpected(Error{std::move(text), status});
}

// The failure answers by kind: a refusal is answered with status 200 and success false (the
// business outcome "not possible", e.g. "Benutzer nicht gefunden"); the others carry their status.
[[nodiscard]] inline std::unexpected<Error> refusal(std::string text) { return fail(std::move(text), 200); }
[[nodiscard]] inline std::unexpected<Error> bad_request(std::string text) { return fail(std::move(text), 400); }
[[nodiscard]] inline std::unexpected<Error> unauthorized(std::string text) { return fail(std::move(text), 401); }
[[nodiscard]] inline std::unexpected<Error> not_found(std::string text) { return fail(std::move(text), 404); }
[[nodiscard]] inline std::unexpected<Error> internal(std::string text) { return fail(std::move(text), 500); }

}  // namespace tessaro

#define TESSARO_CONCAT_INNER(a, b) a##b
#define TESSARO_CONCAT(a, b) TESSARO_CONCAT_INNER(a, b)

// The arguments of these macros are a declaration (`lhs`) and whole expressions (`expr`, already
// in parentheses where it is used): none may be put in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)

// Evaluates a Result expression; on failure returns its error from the enclosing function.
#define RETURN_IF_ERROR(expr)                                           \
    do {                                                                \
        if (auto tessaro_result_ = (expr); !tessaro_result_)            \
            return std::unexpected(std::move(tessaro_result_).error()); \
    } while (false)

// Evaluates a Result expression; on failure returns its error, else moves its value into `lhs`
// (a declaration such as `auto rows` or an existing variable).
#define ASSIGN_OR_RETURN(lhs, expr) TESSARO_ASSIGN_OR_RETURN_IMPL(TESSARO_CONCAT(tessaro_result_, __LINE__), lhs, expr)
#define TESSARO_ASSIGN_OR_RETURN_IMPL(result, lhs, expr)            \
    auto result = (expr);                                           \
    if (!result) return std::unexpected(std::move(result).error()); \
    lhs = std::move(result).value()

// NOLINTEND(bugprone-macro-parentheses)
