#include "admin/docs_page.hpp"

#include <array>

// Each file built in as read-only data between two symbols (the assembler includes it whole). A
// symbol's name cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#ifdef _WIN32
// (PE/COFF: the read-only data section is .rdata, and a symbol has no visibility.)
#define TESSARO_BUILT_IN(symbol, file)                                                               \
    __asm__(".section .rdata,\"dr\"\n.balign 16\n.global " #symbol "\n" #symbol ":\n.incbin \"" file \
            "\"\n.global " #symbol "_end\n" #symbol "_end:\n.text\n");                               \
    extern "C" const char symbol[];                                                                  \
    extern "C" const char symbol##_end[];
#else
#define TESSARO_BUILT_IN(symbol, file)                                                             \
    __asm__(".pushsection .rodata\n.balign 16\n.global " #symbol "\n.hidden " #symbol "\n" #symbol \
            ":\n.incbin \"" file "\"\n.global " #symbol "_end\n.hidden " #symbol "_end\n" #symbol  \
            "_end:\n.popsection\n");                                                               \
    extern "C" const char symbol[];                                                                \
    extern "C" const char symbol##_end[];
#endif
// NOLINTEND(bugprone-macro-parentheses)

#if TESSARO_DOCS_PAGE_BUILT_IN
// Swagger UI's files from TESSARO_SWAGGER_UI_DIR, the page and its initializer from
// TESSARO_DOCS_PAGE_DIR. Their digest stands in the compiled text, so that a compiler cache does not
// take an object built from other files.
[[maybe_unused]] static constexpr const char* docs_page_digest = TESSARO_DOCS_PAGE_DIGEST;
TESSARO_BUILT_IN(tessaro_docs_index_html, TESSARO_DOCS_PAGE_DIR "/index.html")
TESSARO_BUILT_IN(tessaro_docs_docs_js, TESSARO_DOCS_PAGE_DIR "/docs.js")
TESSARO_BUILT_IN(tessaro_docs_bundle_js, TESSARO_SWAGGER_UI_DIR "/swagger-ui-bundle.js")
TESSARO_BUILT_IN(tessaro_docs_css, TESSARO_SWAGGER_UI_DIR "/swagger-ui.css")
TESSARO_BUILT_IN(tessaro_docs_favicon, TESSARO_SWAGGER_UI_DIR "/favicon-32x32.png")

namespace tessaro::admin {
namespace {

struct Entry {
    std::string_view path;
    const char* begin;
    const char* end;
    std::string_view content_type;
};

const std::array<Entry, 5>& entries() {
    static const std::array<Entry, 5> files = {{
        {"/docs", tessaro_docs_index_html, tessaro_docs_index_html_end, "text/html; charset=utf-8"},
        {"/docs/docs.js", tessaro_docs_docs_js, tessaro_docs_docs_js_end, "text/javascript; charset=utf-8"},
        {"/docs/swagger-ui-bundle.js", tessaro_docs_bundle_js, tessaro_docs_bundle_js_end,
         "text/javascript; charset=utf-8"},
        {"/docs/swagger-ui.css", tessaro_docs_css, tessaro_docs_css_end, "text/css; charset=utf-8"},
        {"/docs/favicon-32x32.png", tessaro_docs_favicon, tessaro_docs_favicon_end, "image/png"},
    }};
    return files;
}

}  // namespace

std::optional<PageFile> docs_page_file(std::string_view path) {
    for (const auto& entry : entries())
        if (entry.path == path)
            return PageFile{{entry.begin, static_cast<std::size_t>(entry.end - entry.begin)}, entry.content_type};
    return std::nullopt;
}

}  // namespace tessaro::admin

#else
// Built without Swagger UI: no page.
namespace tessaro::admin {
std::optional<PageFile> docs_page_file(std::string_view) { return std::nullopt; }
}  // namespace tessaro::admin
#endif
