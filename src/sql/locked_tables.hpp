// The tables the service locks with LOCK TABLE ... IN EXCLUSIVE MODE, and the one order in which
// it locks them: the order of this list. Every route that reads rows and writes them (or what
// follows from them) back locks the tables concerned, in this order, before its first read; so no
// two writers of this or another process, or of the business system itself, interleave, and no
// two of them wait for each other's tables.
//
//   sql::with_table_locks({sql::LockedTable::vorgang, sql::LockedTable::vorgang_klass_prot}, work);
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessaro::sql {

enum class LockedTable : std::uint8_t {
    nummernkreise,             // number ranges: customers, processes, aids
    filial_nummernkreise,      // number ranges of processes per branch
    vorgang,                   // a process's classification and additional text
    vorgang_klass_prot,        // classification protocol numbers
    auftrag_status_protokoll,  // an order's status transaction numbers
    auftragsposition,          // an order's positions, and from them the sums of its header
    auftrag_pos_ww,            // material list entries: running numbers and booked state
    artikel_filiale,           // stock levels of an article in a branch
    beleg_position_rm,         // an order position's record of the aid handed out on it
    fallversorgung,            // supply case numbers
    fallversorgungs_position,  // supply case position numbers
    reha_stk_historie,         // safety check history numbers
    wv_zusatz,                 // follow-up numbers
    stammdaten_dateien,        // filed document numbers
};

// The names as the statements write them, in the order above.
// clang-format off
inline constexpr std::array<std::string_view, 14> locked_table_names = {
    "Nummernkreise",
    "FilialNummernkreise",
    "Vorgang",
    "VorgangKlassProt",
    "AuftragStatusProtokoll",
    "Auftragsposition",
    "AuftragPosWW",
    "ArtikelFiliale",
    "BelegPositionRM",
    "Fallversorgung",
    "FallVersorgungsPosition",
    "RehaSTKHistorie",
    "WVZusatz",
    "StammdatenDateien",
};
// clang-format on

static_assert(locked_table_names.size() == static_cast<std::size_t>(LockedTable::stammdaten_dateien) + 1);

constexpr std::string_view table_name(LockedTable table) { return locked_table_names[static_cast<std::size_t>(table)]; }

}  // namespace tessaro::sql
