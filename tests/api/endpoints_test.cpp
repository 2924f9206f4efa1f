// /endpoints, whole: the seven descriptions derived from the request records with their labels.
#include <gtest/gtest.h>

#include "support.hpp"

namespace tessaro::test {
namespace {

TEST(Endpoints, AnswersTheSevenDescriptionsExactly) {
    Service service(Service::Options{.sandbox = false});
    auto reply = get(service, "/endpoints");
    EXPECT_EQ(reply.status, 200);
    // Members, types and order come from the records; a record that gains, loses or reorders a
    // member changes this text.
    EXPECT_EQ(reply.body, read_file(TESSARO_SOURCE_DIR "/tests/api/endpoints.json"));
}

}  // namespace
}  // namespace tessaro::test
