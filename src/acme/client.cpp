#include "acme/client.hpp"

#include <curl/curl.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <cstdlib>
#include <thread>

#include "json/json.hpp"

namespace tessaro::acme {
namespace {

constexpr const char* bad_nonce = "urn:ietf:params:acme:error:badNonce";

// libcurl, loaded when the first client opens rather than at the start of the process: with the
// libraries it brings (GnuTLS, Kerberos, LDAP, SSH, ...) it is about 3 MB of resident memory, for
// a certificate issued a few times a year.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

#ifdef _WIN32
// The library, linked into the program (Windows has no system libcurl), initialised once.
Result<const Curl*> curl_library() {
    static const Result<const Curl*> loaded = []() -> Result<const Curl*> {
        static const Curl curl{curl_global_init,  curl_easy_init,     curl_easy_cleanup, curl_easy_reset,
                               curl_easy_setopt,  curl_easy_perform,  curl_easy_getinfo, curl_easy_strerror,
                               curl_slist_append, curl_slist_free_all};
        if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return internal("Cannot initialise libcurl");
        return &curl;
    }();
    return loaded;
}
#else
// The library, loaded and initialised once (it stays loaded); an error when it cannot be loaded.
Result<const Curl*> curl_library() {
    static const Result<const Curl*> loaded = []() -> Result<const Curl*> {
        constexpr const char* name = "libcurl.so.4";
        void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!library) return internal(std::string("Cannot load ") + name + ": " + dlerror());
        bool complete = true;
        auto symbol = [&]<class F>(F& function, const char* symbol_name) {
            function = reinterpret_cast<F>(dlsym(library, symbol_name));
            complete = complete && function;
        };
        static Curl curl{};
        symbol(curl.global_init, "curl_global_init");
        symbol(curl.easy_init, "curl_easy_init");
        symbol(curl.easy_cleanup, "curl_easy_cleanup");
        symbol(curl.easy_reset, "curl_easy_reset");
        symbol(curl.easy_setopt, "curl_easy_setopt");
        symbol(curl.easy_perform, "curl_easy_perform");
        symbol(curl.easy_getinfo, "curl_easy_getinfo");
        symbol(curl.easy_strerror, "curl_easy_strerror");
        symbol(curl.slist_append, "curl_slist_append");
        symbol(curl.slist_free_all, "curl_slist_free_all");
        if (!complete) return internal(std::string(name) + " lacks a function of libcurl's interface");
        if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return internal("Cannot initialise libcurl");
        return &curl;
    }();
    return loaded;
}
#endif

// Field names are case-insensitive: HTTP/2 sends them in lower case, HTTP/1.1 servers mostly as
// "Replay-Nonce". ASCII only, whatever the locale.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && boost::beast::iequals(text.substr(0, prefix.size()), prefix);
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t collect_header(char* data, size_t size, size_t count, void* user) {
    take_header_line(*static_cast<Client::Reply*>(user), std::string_view(data, size * count));
    return size * count;
}

template <class T>
Result<T> decode(const Client::Reply& reply, std::string_view what) {
    auto decoded = json::decode<T>(reply.body);
    if (!decoded) return internal("Unusable " + std::string(what) + " from the ACME server: " + decoded.error());
    return std::move(*decoded);
}

// The error of an answer with status 400 or above: the problem document's text when there is one.
Error answer_error(const Client::Reply& reply, const std::string& url) {
    auto problem = json::decode<Problem>(reply.body);
    if (problem && (problem->type || problem->detail)) return Error{problem_text(*problem)};
    return Error{"ACME server answered " + std::to_string(reply.status) + " to " + url};
}

}  // namespace

void take_header_line(Client::Reply& reply, std::string_view line) {
    if (line.starts_with("HTTP/")) reply = Client::Reply{};  // a new response
    auto value = [&](std::string_view name) { return trimmed(line.substr(name.size())); };
    if (starts_with_ignoring_case(line, "replay-nonce:"))
        reply.nonce = value("replay-nonce:");
    else if (starts_with_ignoring_case(line, "location:"))
        reply.location = value("location:");
    else if (starts_with_ignoring_case(line, "retry-after:"))
        reply.retry_after = value("retry-after:");
}

std::string problem_text(const Problem& problem) {
    return problem.type.value_or("urn:ietf:params:acme:error") + ": " + problem.detail.value_or("(no detail)");
}

std::chrono::milliseconds poll_delay(const std::optional<std::string>& retry_after, int attempt) {
    using std::chrono::seconds;
    seconds delay = seconds(std::min(attempt + 1, 5));
    if (retry_after && !retry_after->empty() && retry_after->size() <= 6 &&
        std::ranges::all_of(*retry_after, [](char c) { return c >= '0' && c <= '9'; }))
        delay = seconds(std::stoi(*retry_after));
    return std::clamp<std::chrono::milliseconds>(delay, seconds(1), seconds(30));
}

// One libcurl handle for all requests of a client (connections are kept between them).
struct Client::Http {
    explicit Http(const Curl& library) : lib(library), curl(lib.easy_init()) {}
    ~Http() { lib.easy_cleanup(curl); }
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    Result<Reply> request(const std::string& url, const std::string* jws, bool head, bool pem) {
        Reply reply;
        lib.easy_reset(curl);
        curl_slist* headers = nullptr;
        if (jws) headers = lib.slist_append(headers, "Content-Type: application/jose+json");
        headers = lib.slist_append(headers, pem ? "Accept: application/pem-certificate-chain" : "Accept: */*");
        lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
        lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        lib.easy_setopt(curl, CURLOPT_USERAGENT, "tessaro/" TESSARO_VERSION);
        lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
        lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        lib.easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
        // The platform's trust store, or the one the environment names.
        if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) lib.easy_setopt(curl, CURLOPT_CAINFO, file);
        if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) lib.easy_setopt(curl, CURLOPT_CAPATH, dir);
#ifdef _WIN32
        // Windows' certificate store (OpenSSL there has no trust store of its own).
        else if (const char* file = std::getenv("SSL_CERT_FILE"); !file || !*file)
            lib.easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
        if (head) {
            lib.easy_setopt(curl, CURLOPT_NOBODY, 1L);
        } else if (jws) {
            lib.easy_setopt(curl, CURLOPT_POSTFIELDS, jws->data());
            lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(jws->size()));
        }
        lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
        lib.easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
        lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
        lib.easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
        char error[CURL_ERROR_SIZE] = "";
        lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        // The body collected before a new response began (after a redirect or 100) is dropped by
        // collect_header together with the headers; the body of the last response stays.
        const CURLcode code = lib.easy_perform(curl);
        lib.slist_free_all(headers);
        if (code != CURLE_OK)
            return internal("ACME request to " + url + " failed: " + (*error ? error : lib.easy_strerror(code)));
        lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        return reply;
    }

    const Curl& lib;
    CURL* curl;
};

Client::Client(std::unique_ptr<Http> http, Directory directory, Key key, std::string jwk)
    : http_(std::move(http)),
      directory_(std::move(directory)),
      key_(std::move(key)),
      jwk_(std::move(jwk)),
      thumbprint_(thumbprint(jwk_)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Result<Client> Client::open(const std::string& directory_url) {
    ASSIGN_OR_RETURN(const Curl* library, curl_library());
    auto http = std::make_unique<Http>(*library);
    if (!http->curl) return internal("Cannot start an HTTP client");
    ASSIGN_OR_RETURN(auto reply, http->request(directory_url, nullptr, false, false));
    if (reply.status >= 400) return std::unexpected(answer_error(reply, directory_url));
    ASSIGN_OR_RETURN(auto directory, decode<Directory>(reply, "directory"));
    ASSIGN_OR_RETURN(auto key, new_p256_key());
    ASSIGN_OR_RETURN(auto jwk, jwk_of(key.get()));
    return Client(std::move(http), std::move(directory), std::move(key), std::move(jwk));
}

Result<std::string> Client::nonce() {
    if (!nonce_.empty()) return std::exchange(nonce_, {});
    ASSIGN_OR_RETURN(auto reply, http_->request(directory_.newNonce, nullptr, true, false));
    if (reply.nonce.empty()) return internal("The ACME server gave no nonce at " + directory_.newNonce);
    return std::move(reply.nonce);
}

Result<Client::Reply> Client::post(const std::string& url, const std::string& payload, bool pem) {
    for (int attempt = 0;; ++attempt) {
        ASSIGN_OR_RETURN(auto nonce_text, nonce());
        ASSIGN_OR_RETURN(auto jws, sign(key_.get(), jwk_, kid_, nonce_text, url, payload));
        ASSIGN_OR_RETURN(auto reply, http_->request(url, &jws, false, pem));
        nonce_ = reply.nonce;
        if (reply.status < 400) return reply;
        auto error = answer_error(reply, url);
        // A rejected nonce is retried once with the fresh nonce of the rejection (RFC 8555 6.5).
        if (attempt == 0 && error.text.starts_with(std::string(bad_nonce) + ":")) continue;
        return std::unexpected(std::move(error));
    }
}

Result<void> Client::register_account() {
    ASSIGN_OR_RETURN(auto reply, post(directory_.newAccount, R"({"termsOfServiceAgreed":true})"));
    if (reply.location.empty()) return internal("The ACME server gave no account URL");
    kid_ = reply.location;
    return {};
}

Result<Order> Client::new_order(const std::string& domain) {
    std::string payload = R"({"identifiers":[{"type":"dns","value":)";
    json::encode(payload, domain);
    payload += "}]}";
    ASSIGN_OR_RETURN(auto reply, post(directory_.newOrder, payload));
    if (reply.location.empty()) return internal("The ACME server gave no order URL");
    order_url_ = reply.location;
    return decode<Order>(reply, "order");
}

Result<Authorization> Client::authorization(const std::string& url) {
    ASSIGN_OR_RETURN(auto reply, post(url, ""));
    return decode<Authorization>(reply, "authorization");
}

std::string Client::key_authorization(const std::string& token) const {
    return acme::key_authorization(token, thumbprint_);
}

Result<void> Client::validate(const std::string& authorization_url, const Challenge& challenge) {
    ASSIGN_OR_RETURN(auto ready, post(challenge.url, "{}"));
    auto retry_after = ready.retry_after;
    const auto deadline = std::chrono::steady_clock::now() + poll_limit;
    for (int attempt = 0;; ++attempt) {
        std::this_thread::sleep_for(poll_delay(retry_after, attempt));
        ASSIGN_OR_RETURN(auto reply, post(authorization_url, ""));
        ASSIGN_OR_RETURN(auto authorization, decode<Authorization>(reply, "authorization"));
        if (authorization.status == "valid") return {};
        if (authorization.status != "pending") {
            for (const auto& c : authorization.challenges)
                if (c.error) return internal(problem_text(*c.error));
            return internal("The ACME authorization for the challenge is " + authorization.status);
        }
        if (std::chrono::steady_clock::now() > deadline)
            return internal("The ACME authorization is still pending after " + std::to_string(poll_limit.count()) +
                            " s");
        retry_after = reply.retry_after;
    }
}

Result<Order> Client::wait_for_order(const std::string& status) {
    const auto deadline = std::chrono::steady_clock::now() + poll_limit;
    std::optional<std::string> retry_after;
    for (int attempt = 0;; ++attempt) {
        ASSIGN_OR_RETURN(auto reply, post(order_url_, ""));
        ASSIGN_OR_RETURN(auto order, decode<Order>(reply, "order"));
        if (order.status == status) return order;
        if (order.status == "invalid")
            return internal(order.error ? problem_text(*order.error) : "The ACME order is invalid");
        if (std::chrono::steady_clock::now() > deadline)
            return internal("The ACME order is still " + order.status + " after " + std::to_string(poll_limit.count()) +
                            " s");
        std::this_thread::sleep_for(poll_delay(reply.retry_after, attempt));
    }
}

Result<Order> Client::finalize(const Order& order, const std::string& csr_der) {
    ASSIGN_OR_RETURN(auto reply, post(order.finalize, R"({"csr":")" + base64url(csr_der) + R"("})"));
    ASSIGN_OR_RETURN(auto finalized, decode<Order>(reply, "order"));
    if (finalized.status == "valid") return finalized;
    return wait_for_order("valid");
}

Result<std::string> Client::download(const Order& order) {
    if (!order.certificate) return internal("The ACME order names no certificate");
    ASSIGN_OR_RETURN(auto reply, post(*order.certificate, "", true));
    if (reply.body.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return internal("The ACME server sent no PEM certificate chain");
    return std::move(reply.body);
}

}  // namespace tessaro::acme
