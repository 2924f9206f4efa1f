// The Date header of every answer.
#pragma once
#include <string_view>

namespace tessaro::http {

// The current time as an HTTP date ("Tue, 15 Dec 2026 04:45:21 GMT"), cached per second.
std::string_view http_date();

}  // namespace tessaro::http
