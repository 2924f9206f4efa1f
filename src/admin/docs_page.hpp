// The page at /docs of the admin address: Swagger UI (the npm package swagger-ui-dist, pinned in
// tools/swagger-ui/package-lock.json) built into the program, on the document at /openapi.json.
// Nothing is loaded from elsewhere: the page's own files all come from the admin address, and its
// "Try it out" requests go to the API address that the document's servers name.
#pragma once
#include <optional>
#include <string_view>

namespace tessaro::admin {

struct PageFile {
    std::string_view body;
    std::string_view content_type;
};

// The file of the page at `path` ("/docs" is the page itself, "/docs/<name>" its files), or none.
std::optional<PageFile> docs_page_file(std::string_view path);

}  // namespace tessaro::admin
