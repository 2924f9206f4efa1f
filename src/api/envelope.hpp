// The envelope of every handler answer: {"success":…,"message":…,"data":…}, compact, always all three.
#pragma once
#include <string>
#include <string_view>

#include "error.hpp"
#include "http/message.hpp"
#include "json/json.hpp"

namespace tessaro::api {

// Data answer (also the done answer when the payload is a bool): 200, success true, message null.
template <class T>
http::Response data_answer(const T& payload) {
    http::Response response;
    response.body.reserve(128);
    response.body = R"({"success":true,"message":null,"data":)";
    json::encode(response.body, payload);
    response.body += '}';
    return response;
}

// Failure answer: success false, the message, data null, with the given status.
http::Response failure_answer(std::string_view message, unsigned status);

// An error value answered with its status (500 for internal failures) and its text.
inline http::Response error_answer(const Error& error) { return failure_answer(error.text, error.status); }

// Request-record failure: 400 with the JSON reader's description.
inline http::Response record_failure(std::string_view description) { return failure_answer(description, 400); }

// Token failure: 401 "Kein gültiger API-Key".
http::Response token_failure();

}  // namespace tessaro::api
