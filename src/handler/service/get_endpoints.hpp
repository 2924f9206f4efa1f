#pragma once
#include <map>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// One route's request record, described for building input forms. Each parameter is a leaf
// {name, type_name, desc} or a group {name, desc, params} (a member that is itself a record).
struct EndpointDescription {
    std::string name;
    std::vector<json::Raw> params;
};
TESSARO_RECORD_DOC(
    EndpointDescription, "One route's request record described for input forms.",
    (name, "German title of the operation."),
    (params,
     "The request record's members in order: each a leaf `{name, type_name, desc}` (`type_name` one of "
     "`string`, `u32`, `bool`, `string?`, `u32?`; `desc` the German label) or, for a member that is itself a "
     "record, a group `{name, desc, params}`."))

// GET /endpoints: the descriptions of the documented write routes, keyed by path.
[[nodiscard]] Result<std::map<std::string, EndpointDescription>> get_endpoints();

}  // namespace tessaro::handler
