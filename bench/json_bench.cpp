// The JSON facility on the sizes of real traffic: one request record in, a list response out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace {

using namespace tessaro;

struct CustomerUpdateRequest {
    uint32_t customer_nr;
    uint32_t employee_number;
    std::string name;
    std::string first_name;
    std::optional<std::string> street;
    std::optional<std::string> zip;
    std::optional<std::string> city;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> birthday;
    std::optional<uint32_t> payer_nr;
    bool active;
};
TESSARO_RECORD(CustomerUpdateRequest, (customer_nr, employee_number, name, first_name, street, zip, city, phone, email,
                                       birthday, payer_nr, active))

struct PositionRow {
    uint32_t position_nr;
    uint32_t article_nr;
    std::string text;
    float quantity;
    float price;
    std::optional<float> discount;
    std::optional<std::string> serial_number;
    std::string created;
    bool delivered;
};
TESSARO_RECORD(PositionRow,
               (position_nr, article_nr, text, quantity, price, discount, serial_number, created, delivered))

struct PositionsResponse {
    bool success;
    std::optional<std::string> message;
    std::vector<PositionRow> data;
};
TESSARO_RECORD(PositionsResponse, (success, message, data))

const char* const request_body =
    R"({"customer_nr":104233,"employee_number":17,"name":"Müller-Lüdenscheidt","first_name":"Anna",)"
    R"("street":"Hauptstraße 12","zip":"44135","city":"Dortmund","phone":"0231 123456",)"
    R"("email":"anna.mueller@example.org","birthday":"1961-04-23","payer_nr":null,"active":true,"client":"app 2.4"})";

void decode_request(benchmark::State& state) {
    const std::string body = request_body;
    for (auto _ : state) {
        auto request = json::decode<CustomerUpdateRequest>(body);
        benchmark::DoNotOptimize(request);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(decode_request);

void decode_request_with_error(benchmark::State& state) {
    const std::string body = R"({"customer_nr":104233,"employee_number":"17","name":"x"})";
    for (auto _ : state) {
        auto request = json::decode<CustomerUpdateRequest>(body);
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(decode_request_with_error);

PositionsResponse response(std::size_t rows) {
    PositionsResponse r{true, std::nullopt, {}};
    r.data.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        r.data.push_back({static_cast<uint32_t>(i + 1), static_cast<uint32_t>(40000 + i * 7),
                          "Rollator \"Gemino 30\", Größe M", 1.0f + static_cast<float>(i % 3),
                          129.9f + static_cast<float>(i) * 0.25f,
                          i % 4 == 0 ? std::optional<float>(0.1f) : std::nullopt,
                          i % 2 == 0 ? std::optional<std::string>("SN-" + std::to_string(100000 + i)) : std::nullopt,
                          "2024-03-18 09:41:07", i % 5 != 0});
    }
    return r;
}

void encode_response(benchmark::State& state) {
    const PositionsResponse r = response(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        out.reserve(128);
        json::encode(out, r);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(encode_response)->Arg(1000);

void decode_response(benchmark::State& state) {
    const std::string text = json::encode(response(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto r = json::decode<PositionsResponse>(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(decode_response)->Arg(1000);

}  // namespace
