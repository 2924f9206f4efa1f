#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// An aid order's header with its first position (running number 1).
struct GetRmAuftragResponse {
    std::optional<std::uint32_t> order_nr;
    std::optional<std::string> date;
    std::optional<std::string> subject;
    std::optional<std::string> kd_name1;
    std::optional<std::string> kd_name2;
    std::optional<std::uint32_t> item_position;
    std::optional<std::uint32_t> item_performance_indicator;
    std::optional<std::uint32_t> customer_number;
    std::optional<std::uint32_t> item_reha_nr;
    std::optional<std::uint32_t> item_fall_v_nr;
    std::optional<std::uint32_t> item_fall_v_type_nr;
    std::optional<std::uint32_t> item_rm_lock;
    std::optional<std::uint32_t> kt_type;
    std::optional<std::uint32_t> kt_nr;
    std::optional<std::string> item_supply_time_from;
    std::optional<std::string> item_supply_time_to;
    std::optional<std::uint32_t> item_int_article_nr;
    std::optional<std::string> item_price_net;  // the column text
    std::optional<std::uint32_t> branch_number;
};
TESSARO_RECORD(GetRmAuftragResponse,
               (order_nr, date, subject, kd_name1, kd_name2, item_position, item_performance_indicator, customer_number,
                item_reha_nr, item_fall_v_nr, item_fall_v_type_nr, item_rm_lock, kt_type, kt_nr, item_supply_time_from,
                item_supply_time_to, item_int_article_nr, item_price_net, branch_number))

// POST /get_rmauftrag: the order whose number is the body text (decimal, unsigned 32-bit) with its
// first position. 400 "Ungültige Auftragsnummer" for any other body; 404 "Kein Auftrag gefunden"
// when there is no such order or it has no position number 1.
[[nodiscard]] Result<GetRmAuftragResponse> get_rmauftrag(std::string_view body);

}  // namespace tessaro::handler
