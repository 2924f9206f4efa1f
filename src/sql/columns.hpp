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
//
// Where pairs columns with their values in the same way for the conditions of a WHERE clause,
// joined by AND:
//
//   sql::Where where("=");
//   where.number("AuftragNr", 30001).condition("IntArtikelNr IS NOT NULL");
//   where.statement("SELECT AUPosition FROM Auftragsposition WHERE ", " ORDER BY AUPosition ASC");
//   // SELECT AUPosition FROM Auftragsposition WHERE AuftragNr=30001 AND IntArtikelNr IS NOT NULL ORDER BY ...
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/sql.hpp"

namespace tessaro::sql {

// A whole number the service parsed or computed, in decimal: the one form of numbers in statement
// text (the builders below write it; a text literal that ends in a number uses it too).
std::string decimal(std::uint64_t value);
// A text the service formed itself (a time stamp, a fixed code), as a literal: 'text'.
std::string quoted(std::string_view text);
// A number for statement text: decimal, or the keyword NULL when absent.
std::string number_or_null(const std::optional<std::uint32_t>& value);

class Where;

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
    // A whole number the service computed (a running number, a count): written in decimal.
    Columns& count(std::string_view column, std::uint64_t value);
    // A value the service formed itself (a price in its number form, a fixed code), written as given.
    Columns& written(std::string_view column, std::string value);
    // A text the service formed itself (a time stamp, a fixed text), written as a literal: 'text'.
    Columns& quoted(std::string_view column, std::string_view value);
    // A bound parameter whatever it holds (NULL included).
    Columns& bound(std::string_view column, Param value);
    // A yes or no the service decided: 1 or 0.
    Columns& flag(std::string_view column, bool value);
    // The next column is joined to the one before by `separator` instead of ", " (a SET list of the
    // business system's own spelling: "c1=0, c2=0,c3=0").
    Columns& joined_by(std::string_view separator);

    bool empty() const { return columns_.empty(); }

    // "UPDATE <table> SET c1 = v1, c2 = v2 WHERE <condition>"
    [[nodiscard]] Statement update(std::string_view table, std::string_view condition) &&;
    // The same with the conditions of `where` (their parameters after those of the SET list).
    [[nodiscard]] Statement update(std::string_view table, const Where& where) &&;
    // "INSERT INTO <table> (c1, c2) VALUES (v1, v2)"; `names_from` stands between the names from
    // the second on (a list of the business system's own spelling: "c1, c2,c3,c4").
    [[nodiscard]] Statement insert(std::string_view table, std::string_view names_from = ", ") &&;

private:
    Columns& add(std::string_view column, std::string value);
    Columns& add_absent(std::string_view column);

    struct Column {
        std::string name;
        std::string value;   // its text
        std::string before;  // what joins it to the column before in a SET list
    };

    Absent absent_;
    std::string equals_;
    std::string next_before_ = ", ";
    std::vector<Column> columns_;
    std::vector<Param> params_;
};

// Conditions joined by " AND " (or " OR "), each a column paired with its value as in Columns, or a condition
// written as given.
class Where {
public:
    // `equals` stands between column and value (" = " or "="), `joined_by` between conditions.
    explicit Where(std::string_view equals = " = ", std::string_view joined_by = " AND ")
        : equals_(equals), joined_by_(joined_by) {}

    // column = 4711: a number the service parsed or computed, in decimal.
    Where& number(std::string_view column, std::uint64_t value);
    // column = ?: bound.
    Where& bound(std::string_view column, Param value);
    // column<comparison>?, bound: `comparison` with its spaces (" LIKE ", " >= ").
    Where& bound(std::string_view column, std::string_view comparison, Param value);
    // column = 'AU': a text the service formed itself, as a literal.
    Where& quoted(std::string_view column, std::string_view value);
    // column IN (0, 2, 3)
    Where& in(std::string_view column, std::span<const std::uint32_t> values);
    // A condition as given: "IntArtikelNr IS NOT NULL".
    Where& condition(std::string_view text);

    bool empty() const { return text_.empty(); }
    // "c1 = v1 AND c2 = v2"
    const std::string& text() const { return text_; }

    // "<head><conditions><tail>": head ends in its own WHERE ("... WHERE ", "...\nWhere\n   ").
    [[nodiscard]] Statement statement(std::string_view head, std::string_view tail = {}) const;
    // "<head> WHERE <conditions>", or the head alone without conditions.
    [[nodiscard]] Statement statement_if_any(std::string_view head) const;

private:
    friend class Columns;
    Where& add(std::string_view column, std::string_view value);
    Where& add(std::string_view column, std::string_view comparison, std::string_view value);

    std::string equals_;
    std::string joined_by_;
    std::string text_;
    std::vector<Param> params_;
};

}  // namespace tessaro::sql
