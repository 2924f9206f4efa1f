// The OpenAPI 3.1 document of the interface, derived from the route table, the handlers' records
// with their descriptions and the route descriptions with their examples; `tessaro --openapi`
// prints it, docs/openapi.json is its copy, and the admin address serves it with the addresses of
// the running service.
#pragma once
#include <string>

#include "error.hpp"

namespace tessaro::api {

// The defaults of the servers' variables: where "Try it out" sends its requests.
struct DocumentAddresses {
    std::string scheme = "http";  // of the API address: "https" when the service serves TLS
    std::string host = "127.0.0.1";
    std::string port = "8080";
    std::string admin_host = "127.0.0.1";
    std::string admin_port = "8081";
};

// The whole document as two-space indented JSON, ending with a line break; fails when an example
// of a route does not fit its records.
[[nodiscard]] Result<std::string> openapi_document(const DocumentAddresses& addresses = {});

}  // namespace tessaro::api
