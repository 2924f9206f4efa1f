// Parameter descriptions derived from described records and their labels.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "json/params.hpp"

namespace tessaro::json {
namespace {

using namespace std::string_view_literals;

struct Inner {
    std::optional<std::uint32_t> nr;
    std::optional<std::string> text;
};
TESSARO_RECORD(Inner, (nr, text))

struct Outer {
    std::string sector;
    std::uint32_t count;
    bool delete_;
    Inner filter;
    std::optional<bool> maybe;
};
TESSARO_RECORD(Outer, (sector, count, delete_, filter, maybe))

}  // namespace

template <>
struct Labels<Inner> {
    static constexpr std::array desc = {"Nummer"sv, "Text"sv};
};
template <>
struct Labels<Outer> {
    static constexpr std::array desc = {"Bereich"sv, "Anzahl"sv, "Löschen?"sv, "Filter"sv, "Vielleicht"sv};
};

namespace {

TEST(Params, LeavesAndGroupsInDeclaredOrderWithTheirTypeSpellings) {
    EXPECT_EQ(encode(params_of<Outer>()),
              R"([{"name":"sector","type_name":"string","desc":"Bereich"},)"
              R"({"name":"count","type_name":"u32","desc":"Anzahl"},)"
              R"({"name":"delete","type_name":"bool","desc":"Löschen?"},)"
              R"({"name":"filter","desc":"Filter","params":[{"name":"nr","type_name":"u32?","desc":"Nummer"},)"
              R"({"name":"text","type_name":"string?","desc":"Text"}]},)"
              R"({"name":"maybe","type_name":"bool?","desc":"Vielleicht"}])");
}

}  // namespace
}  // namespace tessaro::json
