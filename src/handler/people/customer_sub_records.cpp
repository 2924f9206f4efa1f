#include "handler/people/customer_sub_records.hpp"

#include <string>
#include <utility>

#include "sql/columns.hpp"

namespace tessaro::handler {

// The statement with every {customer_nr} replaced by the number.
sql::Statement for_customer(std::string_view statement, std::uint32_t customer_nr) {
    constexpr std::string_view placeholder = "{customer_nr}";
    const std::string number = sql::decimal(customer_nr);
    std::string text;
    for (std::size_t from = 0;;) {
        const std::size_t at = statement.find(placeholder, from);
        text += statement.substr(from, at - from);
        if (at == std::string_view::npos) break;
        text += number;
        from = at + placeholder.size();
    }
    return {std::move(text)};
}

}  // namespace tessaro::handler
