// Parameter descriptions derived from described records and their labels.
#include <gtest/gtest.h>

#include "json/params.hpp"

namespace tessaro::json {
namespace {

struct Inner {
    std::optional<std::uint32_t> nr;
    std::optional<std::string> text;
};
TESSARO_RECORD_DOC(Inner, "A group.", (nr, "Nummer", "A number."), (text, "Text", "A text."))

struct Outer {
    std::string sector;
    std::uint32_t count;
    bool delete_;
    Inner filter;
    std::optional<bool> maybe;
};
TESSARO_RECORD_DOC(Outer, "A form.", (sector, "Bereich", "Area."), (count, "Anzahl", "Count."),
                   (delete_, "Löschen?", "Flag."), (filter, "Filter", "The group."), (maybe, "Vielleicht", "Maybe."))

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
