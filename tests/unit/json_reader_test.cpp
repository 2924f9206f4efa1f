#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace {

using namespace tessaro;

struct LoginRequest {
    std::string username;
    std::string password;
    uint32_t branch;
};
TESSARO_RECORD(LoginRequest, (username, password, branch))

struct Position {
    uint32_t nr;
    float price;
    std::optional<float> discount;
    bool active;
    bool operator==(const Position&) const = default;
};
TESSARO_RECORD(Position, (nr, price, discount, active))

struct Order {
    std::optional<std::string> note;
    std::vector<Position> positions;
    std::optional<uint32_t> customer;
    std::optional<bool> urgent;
    std::string delete_;
    json::Raw payload;
    std::optional<json::Raw> extra;
    std::vector<std::string> tags;
    bool operator==(const Order&) const = default;
};
TESSARO_RECORD(Order, (note, positions, customer, urgent, delete_, payload, extra, tags))

struct Node {
    std::vector<Node> c;
};
TESSARO_RECORD(Node, (c))

struct Single {
    uint32_t a;
};
TESSARO_RECORD(Single, (a))

template <class T>
std::string error_of(std::string_view body) {
    auto result = json::decode<T>(body);
    return result ? std::string("<decoded>") : result.error();
}

std::string nested(int depth, std::string_view inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"c\":[";
    s += inner;
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

// ---- diagnostics -------------------------------------------------------------------------

struct Case {
    std::string body;
    std::string message;
};

TEST(JsonReader, DiagnosticsMatchTheStandardReader) {
    const std::string p = R"({"username":"a","password":"b","branch":)";  // 40 bytes
    const Case cases[] = {
        // the examples clients rely on
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "missing field `username` at line 1 column 2"},
        {p + R"("3"})", R"(invalid type: string "3", expected u32 at line 1 column 43)"},
        {p + "-1}", "invalid value: integer `-1`, expected u32 at line 1 column 42"},
        {p + "1.5}", "invalid type: floating point `1.5`, expected u32 at line 1 column 43"},
        {p + "1} x", "trailing characters at line 1 column 44"},
        {"x", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct LoginRequest at line 1 column 4"},
        {R"({"username":1,)", "invalid type: integer `1`, expected a string at line 1 column 13"},
        // data errors
        {R"({"username":"a","password":"b"})", "missing field `branch` at line 1 column 31"},
        {R"({"username":"a","username":"b"})", "duplicate field `username` at line 1 column 26"},
        {p + R"(1,"branch" :2})", "duplicate field `branch` at line 1 column 51"},
        {p + "4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 50"},
        {p + "-0}", "invalid type: floating point `-0.0`, expected u32 at line 1 column 42"},
        {p + "1e20}", "invalid type: floating point `1e20`, expected u32 at line 1 column 44"},
        {p + "18446744073709551616}",
         "invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 60"},
        {p + "1e-400}", "invalid type: floating point `0.0`, expected u32 at line 1 column 46"},
        {p + "100.0}", "invalid type: floating point `100.0`, expected u32 at line 1 column 45"},
        {p + "true}", "invalid type: boolean `true`, expected u32 at line 1 column 44"},
        {p + "null}", "invalid type: null, expected u32 at line 1 column 44"},
        {p + "[1]}", "invalid type: sequence, expected u32 at line 1 column 40"},
        {p + "{}}", "invalid type: map, expected u32 at line 1 column 40"},
        {p + R"("a\"\\\n\u0001é"})", R"(invalid type: string "a\"\\\n\u{1}é", expected u32 at line 1 column 57)"},
        {"{\n  \"username\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 15"},
        {"[\"a\",\"b\"]", "invalid length 2, expected struct LoginRequest with 3 elements at line 1 column 9"},
        {"\"a\"", R"(invalid type: string "a", expected struct LoginRequest at line 1 column 3)"},
        // syntax errors
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"username)", "EOF while parsing a string at line 1 column 10"},
        {R"({"username":)", "EOF while parsing a value at line 1 column 12"},
        {R"({"username" "a"})", "expected `:` at line 1 column 13"},
        {R"({"username":"a" "password")", "expected `,` or `}` at line 1 column 17"},
        {R"(["a" "b"])", "expected `,` or `]` at line 1 column 6"},
        {R"({"username":"a",})", "trailing comma at line 1 column 17"},
        {R"(["a","b",1,])", "trailing comma at line 1 column 12"},
        {R"(["a","b",1,2])", "trailing characters at line 1 column 12"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {p + "01}", "invalid number at line 1 column 42"},
        {p + "1.}", "invalid number at line 1 column 43"},
        {p + "-x}", "invalid number at line 1 column 42"},
        {p + "1e400}", "number out of range at line 1 column 45"},
        {p + "tru}", "expected ident at line 1 column 44"},
        {p + "1}}", "trailing characters at line 1 column 43"},
        {R"({"username":"a\q"})", "invalid escape at line 1 column 16"},
        {R"({"username":"\u00"})", "invalid escape at line 1 column 18"},
        {R"({"username":"\u00)", "EOF while parsing a string at line 1 column 17"},
        {R"({"username":"\ud800"})", "unexpected end of hex escape at line 1 column 20"},
        {R"({"username":"\ud800\n"})", "unexpected end of hex escape at line 1 column 21"},
        {R"({"username":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 19"},
        {R"({"username":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 25"},
        {"{\"username\":\"a\x01\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
        {"{\"username\":\"\xff\"}", "invalid unicode code point at line 1 column 15"},
        // unknown members are skipped but checked
        {R"({"x":[1,],"username":"a"})", "expected value at line 1 column 9"},
        {R"({"x":{"a",1}})", "expected `:` at line 1 column 10"},
        {R"({"x":{"a":1,}})", "key must be a string at line 1 column 13"},
        {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {R"({"x":"a)", "EOF while parsing a string at line 1 column 7"},
        {"{\"x\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
        {R"({"x":1.})", "invalid number at line 1 column 8"},
        {R"({"x":-})", "invalid number at line 1 column 7"},
        {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
        {R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<LoginRequest>(c.body), c.message) << c.body;
}

TEST(JsonReader, DiagnosticsOfOtherMemberTypes) {
    const Case cases[] = {
        {R"({"a":"1"})", R"(invalid type: string "1", expected u32 at line 1 column 8)"},
        {R"({"a":1e400})", "number out of range at line 1 column 10"},
        {"[]", "invalid length 0, expected struct Single with 1 element at line 1 column 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<Single>(c.body), c.message) << c.body;

    const std::string order = R"({"delete":"","payload":0,"tags":[],"positions":)";  // 47 bytes
    const Case order_cases[] = {
        {order + "[{}]}", "missing field `nr` at line 1 column 50"},
        {order + R"([{"nr":1,"price":"x"}]})", R"(invalid type: string "x", expected f32 at line 1 column 67)"},
        {order + R"([{"nr":1,"price":1,"active":1}]})",
         "invalid type: integer `1`, expected a boolean at line 1 column 76"},
        {order + R"([{"nr":1,"price":1,"active":true},]})", "trailing comma at line 1 column 82"},
        {order + "{}}", "invalid type: map, expected a sequence at line 1 column 47"},
        {R"({"delete":"","payload":0,"positions":[],"tags":[1]})",
         "invalid type: integer `1`, expected a string at line 1 column 49"},
        {order + R"([],"customer":"5"})", R"(invalid type: string "5", expected u32 at line 1 column 64)"},
        {R"({"delete":"","positions":[],"payload":[1,})", "expected value at line 1 column 42"},
        {order + R"([],"tags":[]})", "duplicate field `tags` at line 1 column 56"},
        {R"({"delete":"","payload":0,"tags":[]})", "missing field `positions` at line 1 column 35"},
    };
    for (const auto& c : order_cases) EXPECT_EQ(error_of<Order>(c.body), c.message) << c.body;
}

TEST(JsonReader, RecursionLimit) {
    // 126 levels of brackets are fine, the 128th open bracket is refused.
    EXPECT_TRUE(json::decode<Node>(nested(63, "")));
    EXPECT_TRUE(json::decode<std::vector<Node>>("[" + nested(63, "") + "]"));
    const std::string deep = nested(64, "");
    EXPECT_EQ(error_of<Node>(deep), "recursion limit exceeded at line 1 column " + std::to_string(64 * 6));
    // Skipped values have no depth limit.
    EXPECT_TRUE(json::decode<Single>(R"({"x":)" + std::string(1000, '[') + std::string(1000, ']') + R"(,"a":1})"));
}

// ---- decoding ----------------------------------------------------------------------------

TEST(JsonReader, DecodesMembersInAnyOrderSkippingUnknownOnes) {
    auto r = json::decode<LoginRequest>(
        " \n{ \"branch\" : 7 ,\"x\":{\"y\":[null,true,false,-1.5e3,\"\\u0041\"]}, "
        "\"password\":\"p\",\"username\":\"u\"}\t\r\n");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->username, "u");
    EXPECT_EQ(r->password, "p");
    EXPECT_EQ(r->branch, 7u);

    auto max = json::decode<LoginRequest>(R"({"username":"","password":"","branch":4294967295})");
    ASSERT_TRUE(max) << max.error();
    EXPECT_EQ(max->branch, 4294967295u);

    auto array_form = json::decode<LoginRequest>(R"(["a","b",1])");
    ASSERT_TRUE(array_form) << array_form.error();
    EXPECT_EQ(array_form->password, "b");
}

TEST(JsonReader, OptionalMembersMayBeAbsentOrNull) {
    auto r = json::decode<Order>(R"({"note":null,"delete":"d","payload":{"a": [1, 2]},"tags":["t"],"positions":[]})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->note);
    EXPECT_FALSE(r->customer);
    EXPECT_FALSE(r->urgent);
    EXPECT_FALSE(r->extra);
    EXPECT_EQ(r->delete_, "d");
    EXPECT_EQ(r->payload.text, R"({"a": [1, 2]})");
    EXPECT_EQ(r->tags, std::vector<std::string>{"t"});

    auto s = json::decode<Order>(
        R"({"note":"n","customer":3,"urgent":false,"extra":null,"delete":"","payload":  "x" ,"tags":[],"positions":[{"nr":1,"price":2.5,"discount":null,"active":true}]})");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->note, "n");
    EXPECT_EQ(s->customer, 3u);
    EXPECT_EQ(s->urgent, false);
    EXPECT_FALSE(s->extra);
    EXPECT_EQ(s->payload.text, "\"x\"");
    ASSERT_EQ(s->positions.size(), 1u);
    EXPECT_EQ(s->positions[0], (Position{1, 2.5f, std::nullopt, true}));
}

TEST(JsonReader, FloatMembersAcceptAnyNumber) {
    struct Case {
        const char* body;
        float value;
    };
    const Case cases[] = {
        {R"({"nr":0,"price":3,"active":true})", 3.0f},
        {R"({"nr":0,"price":-3,"active":true})", -3.0f},
        {R"({"nr":0,"price":0.1,"active":true})", 0.1f},
        {R"({"nr":0,"price":1E2,"active":true})", 100.0f},
        {R"({"nr":0,"price":12.5e-1,"active":true})", 1.25f},
        {R"({"nr":0,"price":18446744073709551616,"active":true})", 18446744073709551616.0f},
        {R"({"nr":0,"price":1e-400,"active":true})", 0.0f},
    };
    for (const auto& c : cases) {
        auto r = json::decode<Position>(c.body);
        ASSERT_TRUE(r) << c.body << ": " << r.error();
        EXPECT_EQ(r->price, c.value) << c.body;
    }
    // Beyond the single-precision range the value becomes infinite (and is written as null).
    auto big = json::decode<Position>(R"({"nr":0,"price":1e39,"active":true})");
    ASSERT_TRUE(big);
    EXPECT_TRUE(std::isinf(big->price));
}

struct Case_text {
    std::string_view json;
    std::string text;
    bool borrowed;
};

TEST(JsonReader, StringEscapes) {
    struct Case {
        const char* json;
        std::string text;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00!")", "\xF0\x9F\x98\x80!"},
        {R"("\u0000")", std::string(1, '\0')},
        {"\"gr\xC3\xBC\xC3\x9F\"", "gr\xC3\xBC\xC3\x9F"},
    };
    for (const auto& c : cases) {
        auto r = json::decode<std::vector<std::string>>(std::string("[") + c.json + "]");
        ASSERT_TRUE(r) << c.json << ": " << r.error();
        ASSERT_EQ(r->size(), 1u);
        EXPECT_EQ((*r)[0], c.text) << c.json;
    }
}

// A Text member refers to the request's text where the string has no escapes; with escapes it
// holds the unescaped string. Either reads as the same value a std::string member would.
TEST(JsonReader, TextMembersReferToTheTextUnlessEscaped) {
    const Case_text cases[] = {
        {R"(["plain"])", "plain", true},
        {R"([""])", "", false},
        {R"(["a\/b"])", "a/b", false},
        {R"(["\u00e9t\u00e9"])", "\xC3\xA9t\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        auto r = json::decode<std::vector<json::Text>>(c.json);
        ASSERT_TRUE(r) << c.json << ": " << r.error();
        ASSERT_EQ(r->size(), 1u);
        const std::string_view value = (*r)[0];
        EXPECT_EQ(value, c.text) << c.json;
        const bool in_text = value.data() >= c.json.data() && value.data() < c.json.data() + c.json.size();
        EXPECT_EQ(in_text, c.borrowed) << c.json;
    }
    auto failed = json::decode<std::vector<json::Text>>("[7]");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "invalid type: integer `7`, expected a string at line 1 column 2");
}

// ---- encoding ----------------------------------------------------------------------------

TEST(JsonWriter, CompactInDeclaredOrderWithNulls) {
    Order o;
    o.delete_ = "x";
    o.payload = json::Raw{R"({"k":[1,2]})"};
    o.positions = {{1, 2.5f, std::nullopt, true}, {2, 0.1f, 1.0f, false}};
    EXPECT_EQ(json::encode(o), R"({"note":null,"positions":[{"nr":1,"price":2.5,"discount":null,"active":true},)"
                               R"({"nr":2,"price":0.1,"discount":1.0,"active":false}],"customer":null,"urgent":null,)"
                               R"("delete":"x","payload":{"k":[1,2]},"extra":null,"tags":[]})");

    std::string out = "prefix:";
    json::encode(out, std::vector<uint32_t>{1, 2});
    EXPECT_EQ(out, "prefix:[1,2]");

    std::map<std::string, std::optional<int>> map{{"a", -1}, {"b", std::nullopt}};
    EXPECT_EQ(json::encode(map), R"({"a":-1,"b":null})");
    EXPECT_EQ(json::encode(nullptr), "null");
    EXPECT_EQ(json::encode("t\"x"), R"("t\"x")");
    EXPECT_EQ(json::encode(static_cast<const char*>(nullptr)), "null");
    EXPECT_EQ(json::encode(std::string_view("sv")), R"("sv")");
    EXPECT_EQ(json::encode(true), "true");
    EXPECT_EQ(json::encode(uint64_t{18446744073709551615u}), "18446744073709551615");
    EXPECT_EQ(json::encode(int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
}

TEST(JsonWriter, StringEscaping) {
    const char raw[] = "a\"b\\c/\n\r\t\b\f\x01\x1f\x7f \xC3\xA9\0z";
    EXPECT_EQ(json::encode(std::string(raw, sizeof raw - 1)),
              "\"a\\\"b\\\\c/\\n\\r\\t\\b\\f\\u0001\\u001f\x7f \xC3\xA9\\u0000z\"");
}

TEST(JsonWriter, FloatsInShortestForm) {
    struct Case {
        float value;
        const char* text;
    };
    const Case floats[] = {
        {1.0f, "1.0"},
        {0.1f, "0.1"},
        {1e20f, "1e20"},
        {-0.0f, "-0.0"},
        {0.0f, "0.0"},
        {2.5f, "2.5"},
        {0.3f, "0.3"},
        {123456.79f, "123456.79"},
        {16777216.0f, "16777216.0"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {1.5e13f, "1.5e13"},
        {1e-6f, "0.000001"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {3.4028235e38f, "3.4028235e38"},
        {1e-45f, "1e-45"},
        {-12.25f, "-12.25"},
        {19.99f, "19.99"},
    };
    for (const auto& c : floats) EXPECT_EQ(json::encode(c.value), c.text) << c.text;

    struct DCase {
        double value;
        const char* text;
    };
    const DCase doubles[] = {
        {1.0, "1.0"},
        {0.1, "0.1"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1e-5, "0.00001"},
        {1e-6, "1e-6"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
    };
    for (const auto& c : doubles) EXPECT_EQ(json::encode(c.value), c.text) << c.text;

    EXPECT_EQ(json::encode(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(json::encode(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, IndentedForm) {
    Order o;
    o.note = "n";
    o.payload = json::Raw{"5"};
    o.positions = {{1, 2.5f, std::nullopt, true}};
    EXPECT_EQ(json::encode_indented(o),
              "{\n"
              "  \"note\": \"n\",\n"
              "  \"positions\": [\n"
              "    {\n"
              "      \"nr\": 1,\n"
              "      \"price\": 2.5,\n"
              "      \"discount\": null,\n"
              "      \"active\": true\n"
              "    }\n"
              "  ],\n"
              "  \"customer\": null,\n"
              "  \"urgent\": null,\n"
              "  \"delete\": \"\",\n"
              "  \"payload\": 5,\n"
              "  \"extra\": null,\n"
              "  \"tags\": []\n"
              "}");
    EXPECT_EQ(json::encode_indented(std::map<std::string, int>{}), "{}");
    EXPECT_EQ(json::encode_indented(std::vector<Node>{{}, {}}),
              "[\n  {\n    \"c\": []\n  },\n  {\n    \"c\": []\n  }\n]");
}

// ---- round trips -------------------------------------------------------------------------

TEST(JsonRoundTrip, EveryMemberType) {
    Order o;
    o.note = std::string("line\nbreak \"quoted\" \xE2\x82\xAC \x01");
    o.customer = 4294967295u;
    o.urgent = true;
    o.delete_ = "del";
    o.payload = json::Raw{R"([{"a":null},"\u0041",-1.5e-3,true])"};
    o.extra = json::Raw{"{}"};
    o.tags = {"", "\\", "\xF0\x9F\x98\x80"};
    o.positions = {{0, 0.1f, 19.99f, false}, {7, 3.4028235e38f, 1e-45f, true}, {9, -0.0f, std::nullopt, true}};
    const std::string text = json::encode(o);
    auto back = json::decode<Order>(text);
    ASSERT_TRUE(back) << back.error() << "\n" << text;
    EXPECT_EQ(*back, o);
    EXPECT_EQ(json::encode(*back), text);

    auto indented = json::decode<Order>(json::encode_indented(o));
    ASSERT_TRUE(indented) << indented.error();
    EXPECT_EQ(*indented, o);

    auto list = json::decode<std::vector<Position>>(json::encode(o.positions));
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(*list, o.positions);
}

}  // namespace
