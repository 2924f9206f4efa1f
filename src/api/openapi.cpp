#include "api/openapi.hpp"

#include <string_view>

#include "api/route.hpp"
#include "json/json.hpp"

namespace tessaro::api {
namespace {

std::string quoted(std::string_view text) { return json::encode(text); }

// The compact JSON text indented by two spaces per level, one member or element per line.
std::string indented(std::string_view compact) {
    std::string out;
    int depth = 0;
    const auto line_break = [&] { out += '\n' + std::string(2 * depth, ' '); };
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (c == '"') {
            const std::size_t start = i;
            for (++i; compact[i] != '"'; ++i)
                if (compact[i] == '\\') ++i;
            out += compact.substr(start, i - start + 1);
        } else if ((c == '{' || c == '[') && i + 1 < compact.size() && compact[i + 1] == (c == '{' ? '}' : ']')) {
            out += compact.substr(i++, 2);
        } else if (c == '{' || c == '[') {
            out += c;
            ++depth;
            line_break();
        } else if (c == '}' || c == ']') {
            --depth;
            line_break();
            out += c;
        } else if (c == ',') {
            out += c;
            line_break();
        } else if (c == ':') {
            out += ": ";
        } else {
            out += c;
        }
    }
    return out + '\n';
}

constexpr std::string_view failure_envelope = R"({"$ref":"#/components/schemas/FailureEnvelope"})";

std::string success_envelope(const std::string& data) {
    return R"({"type":"object","properties":{"success":{"const":true},"message":{"type":"null"},"data":)" + data +
           R"(},"required":["success","message","data"],"additionalProperties":false})";
}

std::string json_content(std::string_view schema) {
    return R"({"application/json":{"schema":)" + std::string(schema) + "}}";
}

std::string response(std::string_view description, std::string_view content = {}) {
    std::string text = R"({"description":)" + quoted(description);
    if (!content.empty()) text += R"(,"content":)" + std::string(content);
    return text + "}";
}

std::string responses(const Route& route, const RouteDoc& doc, const Operation& operation) {
    const bool post = route.method == Method::post;
    std::string out = "{";
    const auto add = [&](std::string_view status, const std::string& text) {
        out += (out.size() > 1 ? "," : "") + quoted(status) + ":" + text;
    };
    std::string ok = success_envelope(operation.data);
    if (doc.answers.refusal) ok = R"({"oneOf":[)" + ok + "," + std::string(failure_envelope) + "]}";
    add("200", response(doc.answers.refusal ? "Success, or a refusal with a German message (success false)" : "Success",
                        json_content(ok)));
    const bool envelope_400 = operation.body == Operation::Body::json || doc.answers.bad_request;
    std::string bad = R"({"text/plain":{"schema":{"type":"string"}})";
    if (envelope_400) bad += R"(,"application/json":{"schema":)" + std::string(failure_envelope) + "}";
    bad += "}";
    add("400", response(envelope_400 ? "Authorization header or body unusable (plain text), or the request is "
                                       "invalid (envelope with the reader's or the route's text)"
                                     : "Authorization header or body unusable (plain text)",
                        bad));
    add("401", response(doc.answers.unauthorized
                            ? "Wrong API token (\"Kein gültiger API-Key\"), or the route's own refusal; sent "
                              "without a Content-Type header"
                            : "Wrong API token: \"Kein gültiger API-Key\"; sent without a Content-Type header",
                        json_content(failure_envelope)));
    if (doc.answers.not_found) add("404", response("Not found", json_content(failure_envelope)));
    add("405", R"({"$ref":"#/components/responses/MethodNotAllowed"})");
    add("408", R"({"$ref":"#/components/responses/Timeout"})");
    if (post) add("413", R"({"$ref":"#/components/responses/TooLarge"})");
    add("500", R"({"$ref":"#/components/responses/Failure"})");
    return out + "}";
}

std::string request_body(const RouteDoc& doc, const Operation& operation) {
    if (operation.body == Operation::Body::json)
        return R"({"required":true,"content":)" + json_content(operation.request) + "}";
    std::string schema = R"({"type":"string")";
    if (doc.text == RouteDoc::Text::number) schema += R"(,"pattern":"^\\+?[0-9]+$")";
    schema += "}";
    return R"({"required":true,"content":{"text/plain":{"schema":)" + schema + "}}}";
}

std::string operation_id(std::string_view path) {
    std::string id;
    for (char c : path.substr(1)) id += c == '/' ? '_' : c;
    return id;
}

}  // namespace

std::string openapi_document() {
    json::SchemaSet schemas;
    std::string paths;
    for (const auto& route : routes()) {
        const RouteDoc* doc = nullptr;
        for (const auto& d : route_docs())
            if (d.path == route.path) doc = &d;
        const Operation operation = route.binding.describe(schemas);
        std::string item =
            R"({"operationId":)" + quoted(operation_id(route.path)) + R"(,"summary":)" + quoted(doc->summary);
        if (route.method == Method::post && operation.body != Operation::Body::none)
            item += R"(,"requestBody":)" + request_body(*doc, operation);
        item += R"(,"responses":)" + responses(route, *doc, operation) + "}";
        std::string methods =
            route.method == Method::get
                ? R"("get":)" + item + R"(,"head":{"operationId":)" + quoted("head_" + operation_id(route.path)) +
                      R"(,"summary":)" + quoted(doc->summary) +
                      R"(,"responses":{"200":{"description":"As GET, without a body"},"400":{"description":"Authorization header unusable"},"401":{"description":"Wrong API token"}}})"
                : R"("post":)" + item;
        paths += (paths.empty() ? "" : ",") + quoted(route.path) + ":{" + methods + "}";
    }
    std::string components;
    for (const auto& [name, schema] : schemas.components())
        components += (components.empty() ? "" : ",") + quoted(name) + ":" + schema;
    components += std::string(components.empty() ? "" : ",") +
                  R"("FailureEnvelope":{"type":"object","properties":{"success":{"const":false},)"
                  R"("message":{"type":"string"},"data":{"type":"null"}},"required":["success","message","data"],)"
                  R"("additionalProperties":false})";

    const std::string document =
        R"({"openapi":"3.1.0","info":{"title":"tessaro","version":)" + quoted(TESSARO_VERSION) +
        R"(,"description":"JSON over HTTP(S) in front of the business database of a medical-supply store. Every )"
        R"(route needs the one API token as a bearer token. Handler answers are the envelope )"
        R"({success, message, data}; messages for users are German."},)"
        R"("servers":[{"url":"http://127.0.0.1:8080","description":"make run on the sandbox database"}],)"
        R"("security":[{"bearer":[]}],"paths":{)" +
        paths + R"(},"components":{"securitySchemes":{"bearer":{"type":"http","scheme":"bearer"}},"schemas":{)" +
        components + R"(},"responses":{"MethodNotAllowed":)" +
        R"({"description":"Another method (empty body); the Allow header names the route's methods",)"
        R"("headers":{"Allow":{"schema":{"type":"string"}}}},"Timeout":)" +
        response("Not answered within 1200 seconds (empty body)") + R"(,"TooLarge":)" +
        response("Body longer than 52428800 bytes",
                 R"({"text/plain":{"schema":{"const":"Failed to buffer the request body: length limit exceeded"}}})") +
        R"(,"Failure":)" +
        response("Failure with its text (database diagnostics begin with \"State: \")",
                 json_content(failure_envelope)) +
        "}}}";
    return indented(document);
}

}  // namespace tessaro::api
