// Pieces shared by the material list routes: the service's own locks of an order's running
// numbers, of an entry and of a stock row, and the answers they share.
//
// Lock order: an entry before a stock row; a request holds at most one of each.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro::handler::material_list {

// Refused changes of a booked entry and bookings in the state the entry already has.
inline constexpr std::string_view already_booked = "Der Artikel ist bereits gebucht";

// The running numbers (LfdNr) of one order's material list.
std::string order_lock(std::uint32_t order_nr);
// One entry (AuftragPosWW.Id) while it is booked, changed or deleted.
std::string entry_lock(std::uint32_t id);
// One stock row (ArtikelFiliale) from reading its levels to writing them back.
std::string stock_lock(std::uint32_t branch_nr, std::uint32_t int_article_nr);

// A purchase price as statement text; a price without digits (beyond the single-precision range)
// is refused with 400 before any statement.
[[nodiscard]] Result<std::string> price_text(float price);

}  // namespace tessaro::handler::material_list
