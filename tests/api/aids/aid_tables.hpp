// The tables the aid routes write, read back past the service: for "nothing of the request
// stayed" (the whole content before and after compared) and for single rows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../sandbox_routes.hpp"

namespace tessaro::test {

using Rows = std::vector<std::vector<std::string>>;

// Every row of every table an aid route writes, each table behind a marker row.
inline Rows aid_tables(const std::filesystem::path& database) {
    Rows all;
    for (const char* table : {"Rehamittel", "REHABEWEGUNGEN", "BelegPositionRM", "Nummernkreise", "Fallversorgung",
                              "FallVersorgungsPosition"}) {
        all.push_back({table});
        auto rows = query_rows(database, std::string("SELECT * FROM ") + table);
        std::ranges::sort(rows);
        for (auto& row : rows) all.push_back(std::move(row));
    }
    return all;
}

// The start of a failure answer whose message starts with `text`.
inline std::string failure_start(std::string_view text) {
    return R"({"success":false,"message":")" + std::string(text);
}

// A time stamp as the service writes it (UTC, "%Y-%m-%d %H:%M:%S").
inline bool is_time_stamp(const std::string& text) {
    static const std::regex form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    return std::regex_match(text, form);
}

}  // namespace tessaro::test
