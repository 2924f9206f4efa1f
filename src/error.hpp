// Failures are values: every fallible function returns std::expected<T, Error>.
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
inline std::unexpected<Error> fail(std::string text, unsigned status = 500) {
    return std::unexpected(Error{std::move(text), status});
}

}  // namespace tessaro
