#include "api/envelope.hpp"

namespace tessaro::api {

http::Response failure_answer(std::string_view message, unsigned status) {
    http::Response response;
    response.status = status;
    response.body.reserve(128);
    response.body = R"({"success":false,"message":)";
    json::encode(response.body, message);
    response.body += R"(,"data":null})";
    return response;
}

http::Response token_failure() { return failure_answer("Kein gültiger API-Key", 401); }

}  // namespace tessaro::api
