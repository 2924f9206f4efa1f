// The envelope of every handler answer: {"success":…,"message":…,"data":…}, compact, always all three.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>

#include "error.hpp"
#include "http/message.hpp"
#include "json/json.hpp"

namespace tessaro::api {

// Data answer (also the done answer when the payload is a bool): 200, success true, message null.
template <class T>
http::Response data_answer(const T& payload) {
    http::Response response;
    // A long text (a file as base64) is written in one piece: room for it, its quotes and the end.
    std::size_t room = 128;
    if constexpr (std::is_convertible_v<const T&, std::string_view>)
        room += std::string_view(payload).size();
    else if constexpr (std::is_same_v<T, json::Raw>)
        room += payload.text.size();
    response.body.reserve(room);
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
