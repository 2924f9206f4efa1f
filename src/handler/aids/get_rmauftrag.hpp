/*
 * Declares the lookup of an aid order and the flat record it answers with. Members starting with
 * item_ come from the order's first position, the others from the order header. Both parts come
 * from one joined row, so a record exists only when header and position do, and an empty member
 * then means a NULL column.
 */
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
    // Equals the number asked for, since the statement selects on this column.
    std::optional<std::uint32_t> order_nr;
    std::optional<std::string> date;
    std::optional<std::string> subject;
    // Both name lines are read from the order itself, not looked up through customer_number.
    std::optional<std::string> kd_name1;
    std::optional<std::string> kd_name2;
    // The position is chosen by its running number LfdNr, which is a different column, so this
    // value need not be 1.
    std::optional<std::uint32_t> item_position;
    std::optional<std::uint32_t> item_performance_indicator;
    std::optional<std::uint32_t> customer_number;
    // Empty when the position names no aid; the order is still returned, because no aid table is
    // joined.
    std::optional<std::uint32_t> item_reha_nr;
    std::optional<std::uint32_t> item_fall_v_nr;
    std::optional<std::uint32_t> item_fall_v_type_nr;
    // Passed on as the stored number and not turned into a boolean, so callers compare it
    // themselves.
    std::optional<std::uint32_t> item_rm_lock;
    std::optional<std::uint32_t> kt_type;
    std::optional<std::uint32_t> kt_nr;
    // Belongs to the position, as does the end of the period; the order's own date is in date.
    std::optional<std::string> item_supply_time_from;
    std::optional<std::string> item_supply_time_to;
    std::optional<std::uint32_t> item_int_article_nr;
    // Text, unlike the numeric members around it, so the decimals reach the caller without
    // rounding through a binary fraction.
    std::optional<std::string> item_price_net;  // the column text
    std::optional<std::uint32_t> branch_number;
};
// Each entry pairs a member with its description, so a member added above needs its entry here
// too.
TESSARO_RECORD_DOC(
    GetRmAuftragResponse,
    "An aid order (a sales order `auftrag`) with its first position (`AuftragsPosition` with running number 1); "
    "texts are the columns' texts, null for NULL.",
    (order_nr, "Order number: `auftrag.AuftragNr`."),
    (date, "Order date: `auftrag.Datum`, text `YYYY-MM-DD HH:MM:SS`."),
    (subject, "Subject of the order: `auftrag.Betreff`."),
    (kd_name1, "Customer's surname on the order: `auftrag.KDNAME1`."),
    (kd_name2, "Customer's first name on the order: `auftrag.KDNAME2`."),
    (item_position, "Position number of the first position: `AuftragsPosition.AUPosition`."),
    (item_performance_indicator,
     "Performance indicator of the position (`AuftragsPosition.Leistungskennziffer`; "
     "12 a rental)."),
    (customer_number, "Customer: `auftrag.KundenNr`."),
    (item_reha_nr, "Aid bound to the position: `AuftragsPosition.RehaNr`."),
    (item_fall_v_nr, "Supply case of the position: `AuftragsPosition.FallVNr`."),
    (item_fall_v_type_nr, "Case type of the position: `AuftragsPosition.FallVArtNr`."),
    (item_rm_lock, "Aid lock of the position, 1 locked: `AuftragsPosition.RMSperre`."),
    (kt_type, "Payer type of the order: `auftrag.KTTyp`."), (kt_nr, "Payer of the order: `auftrag.KTNr`."),
    (item_supply_time_from,
     "Start of the supply period: `AuftragsPosition.VersorgungsZeitraumVon`, text "
     "`YYYY-MM-DD HH:MM:SS`."),
    (item_supply_time_to,
     "End of the supply period: `AuftragsPosition.VersorgungsZeitraumBis`, text `YYYY-MM-DD "
     "HH:MM:SS`."),
    (item_int_article_nr, "Internal article number of the position: `AuftragsPosition.IntArtikelNr`."),
    (item_price_net,
     "Net total of the position in euros, the column's text (for example `89.9`): "
     "`AuftragsPosition.GPreisNetto`."),
    (branch_number, "Branch of the order: `auftrag.filialenr`."))

// POST /get_rmauftrag: the order whose number is the body text (decimal, unsigned 32-bit) with its
// first position. 400 "Ungültige Auftragsnummer" for any other body; 404 "Kein Auftrag gefunden"
// when there is no such order or it has no position number 1.
[[nodiscard]] Result<GetRmAuftragResponse> get_rmauftrag(std::string_view body);

}  // namespace tessaro::handler
