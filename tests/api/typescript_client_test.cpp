// The TypeScript snippet of the README ("Calling it"), as a client developer uses it: the types
// generated from docs/openapi.json by openapi-typescript, the snippet compiled with tsc --strict
// against them and openapi-fetch, then run with Node.js against a service on the sample data: a
// JSON route and a plain-text route answer as the sample data says.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support.hpp"

namespace tessaro::test {
namespace {
namespace fs = std::filesystem;

Run shell(const fs::path& dir, const std::string& command) {
    Run run{-1, {}};
    FILE* pipe = ::popen(("cd '" + dir.string() + "' && " + command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    run.status = ::pclose(pipe);
    return run;
}

// The first ```ts block after the heading "### Calling it".
std::string readme_snippet() {
    const std::string readme = read_file(TESSARO_SOURCE_DIR "/README.md");
    const auto section = readme.find("### Calling it");
    const auto start = readme.find("```ts\n", section);
    const auto end = readme.find("```\n", start + 6);
    if (section == std::string::npos || start == std::string::npos || end == std::string::npos) return {};
    return readme.substr(start + 6, end - start - 6);
}

TEST(TypeScriptClient, TheReadmeSnippetCompilesStrictAndCallsAJsonAndAPlainTextRoute) {
    const std::string snippet = readme_snippet();
    ASSERT_FALSE(snippet.empty());
    TempDir work;
    write_file(work.path / "main.mts", snippet);
    write_file(work.path / "run.mjs",
               "import { example } from \"./main.mjs\";\n"
               "console.log(JSON.stringify(await example(process.argv[2], process.argv[3])));\n");
    fs::create_directory_symlink(TESSARO_SOURCE_DIR "/tools/openapi/node_modules", work.path / "node_modules");

    auto types = shell(
        work.path, "node_modules/.bin/openapi-typescript '" TESSARO_SOURCE_DIR "/docs/openapi.json' -o tessaro.d.ts");
    ASSERT_EQ(types.status, 0) << types.output;
    auto compiled = shell(work.path,
                          "node_modules/.bin/tsc --strict --module nodenext --moduleResolution nodenext "
                          "--target es2022 --lib es2022,dom main.mts");
    ASSERT_EQ(compiled.status, 0) << compiled.output;

    Service service;
    auto ran = shell(work.path, "node run.mjs '" + service.url("") + "' '" + service.token() + "'");
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(ran.output, "{\"employee\":\"1\",\"problem\":\"Versorgung Rollstuhl zur Miete\"}\n");
}

}  // namespace
}  // namespace tessaro::test
