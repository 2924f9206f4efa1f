#include "sql/query_text.hpp"

namespace tessaro::query {

std::vector<std::string_view> split_statements(std::string_view text) {
    std::vector<std::string_view> statements;
    for (;;) {
        auto end = text.find(';');
        auto piece = text.substr(0, end);
        if (!piece.empty()) statements.push_back(piece);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return statements;
}

std::string value_text(std::string value) {
    if (value.size() >= 2 && value[0] == '.' && value[1] >= '0' && value[1] <= '9') value.insert(0, 1, '0');
    return value;
}

void apply_value_text(sql::Rows& rows) {
    for (auto& row : rows)
        for (auto& value : row)
            if (value) *value = value_text(std::move(*value));
}

std::string output_base(std::string_view output) {
    auto dot = output.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(output.substr(0, dot));
}

std::string result_file_name(std::string_view base, std::size_t index) {
    return std::string(base) + "_" + std::to_string(index) + ".txt";
}

std::string result_file_content(const sql::Rows& rows) {
    if (rows.empty()) return "OK";
    std::string content;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) content += " | ";
            content += row[i] ? value_text(*row[i]) : std::string("NULL");
        }
        content += '\n';
    }
    return content;
}

std::string error_file_content(const Error& error) { return "Fehler bei query: " + error.text; }

}  // namespace tessaro::query
