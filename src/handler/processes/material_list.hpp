// Pieces shared by the material list routes: the tables they lock and the answers they share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "error.hpp"
#include "sql/columns.hpp"
#include "sql/locked_tables.hpp"

namespace tessaro::handler::material_list {

// Refused changes of a booked entry and bookings in the state the entry already has.
inline constexpr std::string_view already_booked = "Der Artikel ist bereits gebucht";

// The entries (AuftragPosWW): their running numbers per order, and each entry's booked state with
// what a booking depends on (article, branch, quantity), from the check to the write.
inline constexpr sql::LockedTable entries_table = sql::LockedTable::auftrag_pos_ww;
// The stock rows (ArtikelFiliale), from reading their levels to writing them back.
inline constexpr sql::LockedTable stock_table = sql::LockedTable::artikel_filiale;

// The condition of one entry: "Id=<id>".
inline sql::Where of_entry(std::uint32_t id) { return sql::Where("=").number("Id", id); }

// A purchase price as statement text; a price without digits (beyond the single-precision range)
// is refused with 400 before any statement.
[[nodiscard]] Result<std::string> price_text(float price);

}  // namespace tessaro::handler::material_list
