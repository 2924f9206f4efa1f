// The examples of the document of the interface run: every route's request example, sent in the
// order of the route table to one service on a fresh sandbox database with the sample documents
// in its store (as a fresh `make run` serves it), is answered 200 with exactly the documented
// answer. Those answers are recorded like every other and validated against the document by
// scripts/check-openapi. The certificate routes reach outside (an ACME authority, a TLS host) and
// are not sent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/route.hpp"
#include "json/schema.hpp"
#include "support.hpp"

namespace tessaro::test {
namespace {

TEST(RouteExamples, EveryExampleIsAnsweredAsDocumented) {
    Service service;
    // The sample documents, written where the sandbox database's storage directory ("documents")
    // points, by the script that `make run` uses.
    TempDir scratch;
    const std::string command = "'" TESSARO_SOURCE_DIR "/scripts/sandbox-db' '" + (scratch.path / "x.db").string() +
                                "' --documents '" + (service.dir() / "documents").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    int sent = 0;
    json::SchemaSet schemas;
    for (const auto& route : api::routes()) {
        const api::RouteDoc* doc = nullptr;
        for (const auto& d : api::route_docs())
            if (d.path == route.path) doc = &d;
        ASSERT_NE(doc, nullptr) << route.path;
        if (doc->area == api::Area::certificates) continue;
        SCOPED_TRACE(std::string(route.path));
        auto answer = route.binding.examples(schemas, doc->request, doc->answer);
        ASSERT_TRUE(answer) << answer.error();
        auto reply = route.method == api::Method::get ? get(service, route.path)
                                                      : post(service, route.path, std::string(doc->request));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, R"({"success":true,"message":null,"data":)" + *answer + "}");
        ++sent;
    }
    EXPECT_EQ(sent, 67);
}

}  // namespace
}  // namespace tessaro::test
