// One row of a table of requests and the exact answers the front steps and the router give.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tessaro::test {

struct FrontCase {
    const char* name;
    std::string method;
    std::string path;
    std::vector<std::string> headers;  // "Name: value"
    std::optional<std::string> body;
    long status;
    std::string expected_body;
    std::string content_type;  // expected Content-Type; empty: none
    std::string allow = {};    // expected Allow; empty: none
};

}  // namespace tessaro::test
