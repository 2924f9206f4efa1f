// Columns paired with their values, in the order added, for the SET list of an UPDATE or the column
// and value lists of an INSERT; the statement texts exactly as written by hand before. A value is
// a bound parameter (`?`: whatever comes from a request, or NULL) or a number the service parsed
// or computed, written into the text (in decimal, or a price in its number form).
//
//   sql::Columns set;                                   // absent members are left out
//   set.text("NAME2", request.name2).number("KKNR", request.kknr);
//   if (!set.empty()) RETURN_IF_ERROR(sql::run(std::move(set).update("Kunden", "KundenNr = 10001")));
//   // UPDATE Kunden SET NAME2 = ?, KKNR = 2 WHERE KundenNr = 10001
//
//   sql::Columns values(sql::Absent::null_written);       // for an INSERT
//   values.number("RehaNr", 4702).number("STKTage", std::nullopt).text("Vorschlag", request.proposal_at);
//   sql::run(std::move(values).insert("RehaSTK"));
//   // INSERT INTO RehaSTK (RehaNr, STKTage, Vorschlag) VALUES (4702, NULL, ?)
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/sql.hpp"

namespace tessaro::sql {

// What an absent value (std::nullopt) becomes.
enum class Absent {
    left_out,      // the column is not named (SET lists of the members a request sends)
    null_written,  // NULL in the text
    null_bound,    // a bound NULL
};

class Columns {
public:
    // `equals` stands between column and value in a SET list (" = " or "=").
    explicit Columns(Absent absent = Absent::left_out, std::string_view equals = " = ")
        : absent_(absent), equals_(equals) {}

    // A text from the request: always bound.
    Columns& text(std::string_view column, const std::optional<std::string>& value);
    // A whole number the service parsed: written in decimal (bound only as a NULL with null_bound).
    Columns& number(std::string_view column, const std::optional<std::uint32_t>& value);
    // A value the service formed itself (a price in its number form), written as given.
    Columns& written(std::string_view column, std::string value);
    // A bound parameter whatever it holds (NULL included).
    Columns& bound(std::string_view column, Param value);

    bool empty() const { return columns_.empty(); }

    // "UPDATE <table> SET c1 = v1, c2 = v2 WHERE <condition>"
    [[nodiscard]] Statement update(std::string_view table, std::string_view condition) &&;
    // "INSERT INTO <table> (c1, c2) VALUES (v1, v2)"
    [[nodiscard]] Statement insert(std::string_view table) &&;

private:
    Columns& add(std::string_view column, std::string value);
    Columns& add_absent(std::string_view column);

    Absent absent_;
    std::string equals_;
    std::vector<std::pair<std::string, std::string>> columns_;  // name, value text
    std::vector<Param> params_;
};

}  // namespace tessaro::sql
