#include "api/openapi.hpp"

#include <string_view>

#include "api/route.hpp"
#include "json/json.hpp"

namespace tessaro::api {
namespace {

std::string json_quoted(std::string_view text) { return json::encode(text); }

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

// A JSON object's text with further members.
std::string with(std::string_view object, std::string_view members) {
    std::string out(object.substr(0, object.size() - 1));
    if (out.size() > 1) out += ',';
    return out + std::string(members) + "}";
}

constexpr std::string_view failure_envelope = R"({"$ref":"#/components/schemas/FailureEnvelope"})";
constexpr std::string_view wrong_token = R"({"success":false,"message":"Kein gültiger API-Key","data":null})";

std::string success_envelope(const std::string& data, const std::string& data_example) {
    return R"({"type":"object","description":"The envelope of a success answer: `success` true, `message` null, )"
           R"(`data` the route's answer.","properties":{"success":{"const":true,"description":"Always true here."},)"
           R"("message":{"type":"null","description":"Always null in a success answer.","examples":[null]},"data":)" +
           with(data, R"("description":"The route's answer.","examples":[)" + data_example + "]") +
           R"(},"required":["success","message","data"],"additionalProperties":false})";
}

std::string content(std::string_view media, std::string_view schema, std::string_view example = {}) {
    std::string text = "{" + json_quoted(media) + R"(:{"schema":)" + std::string(schema);
    if (!example.empty()) text += R"(,"example":)" + std::string(example);
    return text + "}}";
}

std::string response(std::string_view description, std::string_view content_text = {}) {
    std::string text = R"({"description":)" + json_quoted(description);
    if (!content_text.empty()) text += R"(,"content":)" + std::string(content_text);
    return text + "}";
}

std::string responses(const Route& route, const RouteDoc& doc, const Operation& operation, const std::string& answer) {
    const bool post = route.method == Method::post;
    std::string out = "{";
    const auto add = [&](std::string_view status, const std::string& text) {
        out += (out.size() > 1 ? "," : "") + json_quoted(status) + ":" + text;
    };
    std::string ok = success_envelope(operation.data, answer);
    if (doc.answers.refusal) ok = R"({"oneOf":[)" + ok + "," + std::string(failure_envelope) + "]}";
    add("200", response(doc.answers.refusal ? "Success, or a refusal with a German message (success false)" : "Success",
                        content("application/json", ok, R"({"success":true,"message":null,"data":)" + answer + "}")));
    const bool envelope_400 = operation.body == Operation::Body::json || doc.answers.bad_request;
    std::string bad = R"({"text/plain":{"schema":{"type":"string"},"example":"`Authorization` header is missing"}})";
    if (envelope_400) bad = with(bad, R"("application/json":{"schema":)" + std::string(failure_envelope) + "}");
    add("400", response(envelope_400 ? "Authorization header or body unusable (plain text), or the request is "
                                       "invalid (envelope with the reader's or the route's text)"
                                     : "Authorization header or body unusable (plain text)",
                        bad));
    add("401", response(doc.answers.unauthorized
                            ? "Wrong API token (\"Kein gültiger API-Key\"), or the route's own refusal; sent "
                              "without a Content-Type header"
                            : "Wrong API token: \"Kein gültiger API-Key\"; sent without a Content-Type header",
                        content("application/json", failure_envelope, wrong_token)));
    if (doc.answers.not_found) add("404", response("Not found", content("application/json", failure_envelope)));
    add("405", R"({"$ref":"#/components/responses/MethodNotAllowed"})");
    add("408", R"({"$ref":"#/components/responses/Timeout"})");
    if (post) add("413", R"({"$ref":"#/components/responses/TooLarge"})");
    add("500", R"({"$ref":"#/components/responses/Failure"})");
    return out + "}";
}

std::string text_schema(const RouteDoc& doc) {
    if (doc.text == Text::number)
        return R"({"type":"string","pattern":"^\\+?[0-9]+$","description":"A number in decimal digits (an )"
               R"(optional leading +), nothing else: no blanks, no line break, no quotes."})";
    return R"({"type":"string","description":"The text as it is: no quotes around it, nothing trimmed."})";
}

std::string request_body(const RouteDoc& doc, const Operation& operation) {
    if (operation.body == Operation::Body::json)
        return R"({"required":true,"description":"The request record as a JSON object; unknown members are )"
               R"(ignored.","content":)" +
               content("application/json", operation.request, doc.request) + "}";
    return R"({"required":true,"description":"Plain text, sent as it is: not a JSON string (a client that )"
           R"(serialises the body as JSON must be told to send the text unchanged).","content":)" +
           content("text/plain", text_schema(doc), json_quoted(doc.request)) + "}";
}

std::string operation_id(std::string_view path) {
    std::string id;
    for (char c : path.substr(1)) id += c == '/' ? '_' : c;
    return id;
}

std::string tags(Area area) {
    return R"("tags":[)" + json_quoted(area_docs()[static_cast<std::size_t>(area)].name) + "]";
}

// The admin address's paths: plain HTTP on admin_address, GET and HEAD, no token.
std::string admin_paths(const DocumentAddresses& addresses) {
    const std::string server =
        R"({"servers":[{"url":"http://{host}:{port}","description":"The admin address (admin_address of )"
        R"(config.json): plain HTTP, no token, for loopback or a private network","variables":{"host":{"default":)" +
        json_quoted(addresses.admin_host) + R"(,"description":"Its IP address"},"port":{"default":)" +
        json_quoted(addresses.admin_port) + R"(,"description":"Its port"}}}],)";
    struct Path {
        std::string_view path, id, summary, description;
        std::string answers;
    };
    const std::string not_ready = response(
        "The database did not answer \"SELECT 1\": its error text, or \"The database did not answer within "
        "2000 ms\", and a line feed",
        content("text/plain", R"({"type":"string"})", R"("The database did not answer within 2000 ms\n")"));
    const std::string text_ok = R"({"description":"The process serves","content":{"text/plain":{"schema":)"
                                R"({"const":"live\n"},"example":"live\n"}}})";
    const std::string ready = R"({"description":"\"SELECT 1\" succeeded on the business database within 2 s",)"
                              R"("content":{"text/plain":{"schema":{"const":"ready\n"},"example":"ready\n"}}})";
    const std::string metrics =
        R"x({"description":"The counters in the Prometheus text format (version 0.0.4)","content":{"text/plain":)x"
        R"({"schema":{"type":"string"},"example":"# TYPE tessaro_sql_statements_total counter\n)"
        R"(tessaro_sql_statements_total 12\n"}}})";
    const std::string document =
        R"({"description":"This document, with the addresses of the running service as )"
        R"(the servers' defaults","content":{"application/json":{"schema":{"type":"object"}}}})";
    const std::string page = R"({"description":"An interactive page on this document (Swagger UI, served from the )"
                             R"(service's own files); its requests go to the API address","content":{"text/html":)"
                             R"({"schema":{"type":"string"}}}})";
    const Path paths[] = {
        {"/live", "admin_live", "Prozess lebt", "200 \"live\" while the process serves. Reads nothing.",
         R"("200":)" + text_ok},
        {"/ready", "admin_ready", "Datenbank erreichbar",
         "Runs \"SELECT 1\" on the business database (connected for it, as every statement is) and answers 200 "
         "\"ready\" when it succeeds within 2 s, else 503 with the database's error text. One probe runs at a time: "
         "callers that ask meanwhile share its answer.",
         R"("200":)" + ready + R"(,"503":)" + not_ready},
        {"/metrics", "admin_metrics", "Kennzahlen im Prometheus-Format",
         "The request counters by route, method and status, request and statement durations, statement counts and "
         "failures, open connections by protocol, memory against its limit and the start time.",
         R"("200":)" + metrics},
        {"/openapi.json", "admin_openapi", "Beschreibung der Schnittstelle",
         "This document; its servers name the API address and the admin address of the running service.",
         R"("200":)" + document},
        {"/docs", "admin_docs", "Schnittstelle im Browser ausprobieren",
         "A page to read this document and to try the routes: authorise with the API token, then \"Try it out\" "
         "sends the request to the API address. The browser lets the page call the API only when the admin "
         "address's origin is listed in `cors_origins` of config.json.",
         R"("200":)" + page},
    };
    std::string out;
    for (const auto& p : paths) {
        out += "," + json_quoted(p.path) + ":" + server + R"("get":{)" + tags(Area::service) + R"(,"operationId":)" +
               json_quoted(p.id) + R"(,"summary":)" + json_quoted(p.summary) + R"(,"description":)" +
               json_quoted(p.description) + R"(,"security":[],"responses":{)" + p.answers +
               R"(,"405":{"$ref":"#/components/responses/MethodNotAllowed"}}}})";
    }
    return out;
}

// The operations of a route's path item: POST, or GET and its HEAD. `head` starts an operation
// up to its id, `item` is the whole operation.
std::string operations(const Route& route, const RouteDoc& doc, const std::string& head, const std::string& item) {
    if (route.method != Method::get) return R"("post":)" + item;
    return R"("get":)" + item + R"(,"head":)" + head + json_quoted("head_" + operation_id(route.path)) +
           R"(,"summary":)" + json_quoted(doc.summary) +
           R"(,"description":"As GET: the same status and headers, without a body.")"
           R"(,"responses":{"200":{"description":"As GET, without a body"},)"
           R"("400":{"description":"Authorization header unusable"},"401":{"description":"Wrong API token"}}})";
}

}  // namespace

Result<std::string> openapi_document(const DocumentAddresses& addresses) {
    json::SchemaSet schemas;
    // The examples first: the members' examples in the schemas come from them.
    std::vector<std::string> answers;
    for (const auto& doc : route_docs()) {
        const Route* route = find_route(doc.path);
        auto answer = route->binding.examples(schemas, doc.request, doc.answer);
        if (!answer) return fail("The example of " + std::string(doc.path) + " does not fit: " + answer.error());
        answers.push_back(std::move(*answer));
    }
    std::string paths;
    for (const auto& route : routes()) {
        std::size_t index = 0;
        while (route_docs()[index].path != route.path) ++index;
        const RouteDoc& doc = route_docs()[index];
        const Operation operation = route.binding.describe(schemas);
        const std::string head = "{" + tags(doc.area) + R"(,"operationId":)";
        std::string item = head + json_quoted(operation_id(route.path)) + R"(,"summary":)" + json_quoted(doc.summary) +
                           R"(,"description":)" + json_quoted(doc.description);
        if (route.method == Method::post && operation.body != Operation::Body::none)
            item += R"(,"requestBody":)" + request_body(doc, operation);
        item += R"(,"responses":)" + responses(route, doc, operation, answers[index]) + "}";
        paths += (paths.empty() ? "" : ",") + json_quoted(route.path) + ":{" + operations(route, doc, head, item) + "}";
    }
    paths += admin_paths(addresses);

    std::string components;
    for (const auto& [name, schema] : schemas.components())
        components += (components.empty() ? "" : ",") + json_quoted(name) + ":" + schema;
    components += std::string(components.empty() ? "" : ",") +
                  R"("FailureEnvelope":{"type":"object","description":"The envelope of a failure answer: `success` )"
                  R"(false, `message` the text for the user (German) or the error's text, `data` null.",)"
                  R"("properties":{"success":{"const":false,"description":"Always false here."},)"
                  R"("message":{"type":"string","description":"What went wrong.","examples":["Kein gültiger )"
                  R"(API-Key"]},"data":{"type":"null","description":"Always null in a failure answer.",)"
                  R"("examples":[null]}},"required":["success","message","data"],"additionalProperties":false})";

    std::string tag_list;
    for (const auto& area : area_docs())
        tag_list += std::string(tag_list.empty() ? "" : ",") + R"({"name":)" + json_quoted(area.name) +
                    R"(,"description":)" + json_quoted(area.description) + "}";

    const std::string document =
        R"({"openapi":"3.1.0","info":{"title":"tessaro","version":)" + json_quoted(TESSARO_VERSION) +
        R"(,"description":"JSON over HTTP(S) in front of the business database of a medical-supply store. Every )"
        R"(route needs the one API token as a bearer token (`Authorization: Bearer ...`). Handler answers are the )"
        R"(envelope `{success, message, data}`; messages for users are German. Request bodies are a JSON record, )"
        R"(or plain text (a number or a search text) sent as it is, not as a JSON string. Dates are texts as the )"
        R"(database writes them (`YYYY-MM-DD`, `YYYY-MM-DD HH:MM:SS`); amounts are euros, computed in single )"
        R"(precision. The examples run on the sample data of the sandbox database that `make run` serves. A page )"
        R"(of a browser app on another origin may call the service only when its origin is listed in )"
        R"(`cors_origins` of config.json."},)"
        R"("servers":[{"url":"{scheme}://{host}:{port}","description":"The API address (rest_ip and rest_port of )"
        R"x(config.json; make run serves the sandbox database on http://127.0.0.1:8080)","variables":{"scheme":)x"
        R"({"default":)" +
        json_quoted(addresses.scheme) +
        R"(,"enum":["http","https"],"description":"https when the service has a certificate"},"host":{"default":)" +
        json_quoted(addresses.host) + R"(,"description":"Its IP address or host name"},"port":{"default":)" +
        json_quoted(addresses.port) + R"(,"description":"Its port"}}}],)" + R"("security":[{"bearer":[]}],"tags":[)" +
        tag_list + R"(],"paths":{)" + paths +
        R"(},"components":{"securitySchemes":{"bearer":{"type":"http","scheme":"bearer","description":"The API )"
        R"(token of config.json (`token`), the same for every client"}},"schemas":{)" +
        components + R"(},"responses":{"MethodNotAllowed":)" +
        R"({"description":"Another method (empty body); the Allow header names the route's methods",)"
        R"("headers":{"Allow":{"description":"The route's methods","schema":{"type":"string"}}}},"Timeout":)" +
        response("Not answered within 1200 seconds (empty body)") + R"(,"TooLarge":)" +
        response("Body longer than 52428800 bytes",
                 R"({"text/plain":{"schema":{"const":"Failed to buffer the request body: length limit exceeded"}}})") +
        R"(,"Failure":)" +
        response("Failure with its text (database diagnostics begin with \"State: \")",
                 content("application/json", failure_envelope)) +
        "}}}";
    return indented(document);
}

}  // namespace tessaro::api
