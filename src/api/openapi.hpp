// The OpenAPI 3.1 document of the interface, derived from the route table, the handlers' records
// and the route descriptions; `tessaro --openapi` prints it and docs/openapi.json is its copy.
#pragma once
#include <string>

namespace tessaro::api {

// The whole document as two-space indented JSON, ending with a line break.
std::string openapi_document();

}  // namespace tessaro::api
