// /login and /get_user on the sample employees and branches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox_routes.hpp"

namespace tessaro::test {
namespace {

using Login = SandboxRoutes;

std::string login_body(const std::string& username, const std::string& password, const std::string& branch) {
    return R"({"username":")" + username + R"(","password":")" + password + R"(","branch":)" + branch + "}";
}

struct Case {
    const char* name;
    std::string body;
    long status;
    std::string expected;
};

TEST_F(Login, AnswersEachCaseExactly) {
    const std::string unknown = failure_body("Benutzer nicht gefunden");
    const std::string wrong_branch = failure_body("Filiale ist nicht korrekt");
    const std::vector<Case> cases = {
        {"employee and branch", login_body("mmueller", "Sommer2024", "2"), 200,
         success_body(R"({"employee_number":"1","name":"NORD","first_name":"Sanitätshaus Lindenberg",)"
                      R"("last_name":"Filiale Nord"})")},
        {"the same employee at another branch", login_body("mmueller", "Sommer2024", "1"), 200,
         success_body(R"({"employee_number":"1","name":"ZENTRALE","first_name":"Sanitätshaus Lindenberg",)"
                      R"("last_name":"Zentrale Musterstadt"})")},
        {"name with a quote is matched literally", login_body("d'amico", "Espresso4", "2"), 200,
         success_body(R"({"employee_number":"4","name":"NORD","first_name":"Sanitätshaus Lindenberg",)"
                      R"("last_name":"Filiale Nord"})")},
        {"password and branch with umlauts", login_body("jbaecker", "Brötchen5", "3"), 200,
         success_body(R"({"employee_number":"5","name":"SÜD","first_name":"Sanitätshaus Lindenberg",)"
                      R"("last_name":"Filiale Süd"})")},
        {"branch name NULL gives null", login_body("sbraun", "Außendienst8", "4"), 200,
         success_body(R"({"employee_number":"8","name":"MOBIL","first_name":"Außendienst Lindenberg",)"
                      R"("last_name":null})")},
        {"shared name: the first row signs in", login_body("azubi", "Lehrjahr1", "1"), 200,
         success_body(R"({"employee_number":"6","name":"ZENTRALE","first_name":"Sanitätshaus Lindenberg",)"
                      R"("last_name":"Zentrale Musterstadt"})")},
        {"shared name: the second row is never compared", login_body("azubi", "Lehrjahr2", "2"), 401, unknown},
        {"unknown name", login_body("nobody", "Sommer2024", "1"), 401, unknown},
        {"wrong password", login_body("mmueller", "sommer2024", "1"), 401, unknown},
        {"password with a trailing blank", login_body("mmueller", "Sommer2024 ", "1"), 401, unknown},
        {"NULL password never matches", login_body("fwagner", "", "1"), 401, unknown},
        {"NULL employee number", login_body("altkonto", "Altkonto0", "1"), 401, unknown},
        {"quote in the name cannot widen the match", login_body("x' OR '1'='1", "Sommer2024", "1"), 401, unknown},
        {"branch not assigned", login_body("mmueller", "Sommer2024", "3"), 401, wrong_branch},
        {"branch that does not exist", login_body("mmueller", "Sommer2024", "99"), 401, wrong_branch},
        {"largest branch number", login_body("mmueller", "Sommer2024", "4294967295"), 401, wrong_branch},
        {"branch as a string", login_body("mmueller", "Sommer2024", "\"2\""), 400,
         failure_body(R"(invalid type: string \"2\", expected u32 at line 1 column 59)")},
        {"negative branch", login_body("mmueller", "Sommer2024", "-2"), 400,
         failure_body("invalid value: integer `-2`, expected u32 at line 1 column 58")},
        {"branch too large", login_body("mmueller", "Sommer2024", "4294967296"), 400,
         failure_body("invalid value: integer `4294967296`, expected u32 at line 1 column 66")},
        {"branch missing", R"({"username":"mmueller","password":"Sommer2024"})", 400,
         failure_body("missing field `branch` at line 1 column 47")},
        {"empty body", "", 400, failure_body("EOF while parsing a value at line 1 column 0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/login", c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.expected);
    }
}

using GetUser = SandboxRoutes;

TEST_F(GetUser, AnswersEachCaseExactly) {
    // Not found is a 200 answer here, unlike /login.
    const std::string unknown = failure_body("Benutzer nicht gefunden");
    const std::vector<Case> cases = {
        {"known", "5", 200, success_body(R"({"first_name":"Jürgen","last_name":"Bäcker"})")},
        {"name with a quote", "4", 200, success_body(R"({"first_name":"Lucia","last_name":"D'Amico"})")},
        {"leading plus", "+1", 200, success_body(R"({"first_name":"Maria","last_name":"Müller"})")},
        {"unknown number", "99", 200, unknown},
        {"zero", "0", 200, unknown},
        {"letters", "abc", 200, unknown},
        {"empty", "", 200, unknown},
        {"blank around the number", " 5", 200, unknown},
        {"negative", "-5", 200, unknown},
        {"too large", "4294967296", 200, unknown},
        {"JSON string", "\"5\"", 200, unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = call("/get_user", c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.expected);
    }
}

}  // namespace
}  // namespace tessaro::test
