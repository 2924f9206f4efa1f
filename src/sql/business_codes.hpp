// The codes of the business database that the statements write or look for, by name: each is a
// value of a column the business system defines, written into statement text as a number or a
// literal.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace tessaro::sql::codes {

// Auftragsposition.Leistungskennziffer: the kind of an order position.
namespace leistungskennziffer {
inline constexpr std::uint32_t rental = 12;  // a rental ("IntFall") position
// The positions that carry the aid-catalogue number (himi_nr).
inline constexpr std::array<std::uint32_t, 5> with_aid_catalogue_number = {0, 2, 3, 8, 9};
}  // namespace leistungskennziffer

// REHABEWEGUNGEN.vorgangsart: the kind of an aid's movement.
namespace vorgangsart {
inline constexpr std::uint32_t hand_out = 2;
inline constexpr std::uint32_t return_or_exchange = 4;
inline constexpr std::uint32_t storage_entry = 15;
inline constexpr std::uint32_t relocation = 19;
}  // namespace vorgangsart

// Rehamittel.STATUS: where an aid is.
namespace aid_status {
inline constexpr std::uint32_t in_store = 2;
inline constexpr std::uint32_t handed_out = 5;
inline constexpr std::uint32_t returned = 6;
}  // namespace aid_status

// FallVArtNr of supply cases, their positions and order positions.
namespace fall_v_art {
inline constexpr std::uint32_t new_case = 3;  // a supply case as the service creates it
inline constexpr std::uint32_t rental = 4;    // a rental, and every further position of a case
}  // namespace fall_v_art

// AuftragStatusProtokoll.aktionkz: what a protocol row records.
namespace aktion_kz {
inline constexpr std::uint32_t setting = 0;
inline constexpr std::uint32_t removal = 1;
}  // namespace aktion_kz

// Filiale.Lagerkorrektur: whether and where a branch books stock (Artikel.Lagerkorrektur 1 allows
// an article's booking).
namespace lagerkorrektur {
inline constexpr std::uint32_t none = 0;          // no booking
inline constexpr std::uint32_t blocked = 2;       // no booking
inline constexpr std::uint32_t stock_branch = 3;  // booked on the branch that keeps the stock
}  // namespace lagerkorrektur

// Receipt kinds (BelegArt, Belegart, BereichArt, Kennung): an order.
inline constexpr std::string_view order_receipt = "AU";
inline constexpr std::string_view order_document = "AUF";  // of a supply case position, of filed documents

// StammdatenDateien.Kennung: whose a filed document is (an order's: order_document).
namespace documents {
inline constexpr std::string_view customer = "KUN";
inline constexpr std::string_view process = "VOR";
inline constexpr std::string_view aid = "RMV";
}  // namespace documents

// Rows of the number ranges (Nummernkreise.LfdNr, FilialNummernkreise.LfdNr, Nummernkreise.Bez).
namespace number_range {
inline constexpr std::uint32_t processes = 1;
inline constexpr std::uint32_t customers = 13;
inline constexpr std::string_view aids = "REHAMITTEL";
}  // namespace number_range

}  // namespace tessaro::sql::codes
