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
TESSARO_RECORD(EndpointDescription, (name, params))

// GET /endpoints: the descriptions of the documented write routes, keyed by path.
[[nodiscard]] Result<std::map<std::string, EndpointDescription>> get_endpoints();

}  // namespace tessaro::handler
