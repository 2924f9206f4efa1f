/*
 * Builds SQL statement text together with the parameters for its placeholders. Columns collects
 * names and values for an UPDATE or INSERT, and Where collects conditions. Both add a "?" to the
 * text in the same step as they store its parameter, which keeps the two in the same order. The
 * finishing methods of Columns move its parameters out, so one object serves for one statement;
 * those of Where copy, so it can be used again.
 */
#include "sql/columns.hpp"

#include <utility>

namespace tessaro::sql {

std::string decimal(std::uint64_t value) { return std::to_string(value); }

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string number_or_null(const std::optional<std::uint32_t>& value) { return value ? decimal(*value) : "NULL"; }

Columns& Columns::add(std::string_view column, std::string value) {
    // The pending separator is used up by this column and falls back to ", ", so joined_by affects
    // one column only.
    columns_.push_back({std::string(column), std::move(value), std::exchange(next_before_, ", ")});
    return *this;
}

Columns& Columns::joined_by(std::string_view separator) {
    next_before_ = separator;
    return *this;
}

// absent_ decides what a missing value becomes: no column at all, the word NULL, or a "?" with a
// null parameter. A column left out does not use up a separator set by joined_by; the next column
// written gets it.
Columns& Columns::add_absent(std::string_view column) {
    switch (absent_) {
        case Absent::left_out:
            return *this;
        case Absent::null_written:
            return add(column, "NULL");
        case Absent::null_bound:
            return bound(column, nullptr);
    }
    return *this;
}

Columns& Columns::text(std::string_view column, const std::optional<std::string>& value) {
    if (!value) return add_absent(column);
    return bound(column, *value);
}

Columns& Columns::number(std::string_view column, const std::optional<std::uint32_t>& value) {
    if (!value) return add_absent(column);
    return add(column, decimal(*value));
}

Columns& Columns::count(std::string_view column, std::uint64_t value) { return add(column, decimal(value)); }

// The sql:: prefix is needed because the member of the same name hides the free function.
Columns& Columns::quoted(std::string_view column, std::string_view value) { return add(column, sql::quoted(value)); }

Columns& Columns::written(std::string_view column, std::string value) { return add(column, std::move(value)); }

Columns& Columns::flag(std::string_view column, bool value) { return add(column, value ? "1" : "0"); }

Columns& Columns::bound(std::string_view column, Param value) {
    params_.push_back(std::move(value));
    return add(column, "?");
}

Statement Columns::update(std::string_view table, std::string_view condition) && {
    Statement statement{"UPDATE " + std::string(table) + " SET ", std::move(params_)};
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // The separator stored with the first column is not written, as nothing precedes it.
        if (i > 0) statement.text += columns_[i].before;
        statement.text += columns_[i].name;
        statement.text += equals_;
        statement.text += columns_[i].value;
    }
    statement.text += " WHERE ";
    statement.text += condition;
    return statement;
}

Statement Columns::update(std::string_view table, const Where& where) && {
    Statement statement = std::move(*this).update(table, where.text_);
    // The SET placeholders precede those of WHERE in the text, so the condition's parameters must
    // follow the columns' own.
    statement.params.insert(statement.params.end(), where.params_.begin(), where.params_.end());
    return statement;
}

Statement Columns::insert(std::string_view table, std::string_view names_from) && {
    std::string names, values;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) {
            // names_from separates the names from the third on, while the values keep ", ". With "
            // , " the names a, b and c become "a, b , c".
            names += i == 1 ? ", " : names_from;
            values += ", ";
        }
        names += columns_[i].name;
        values += columns_[i].value;
    }
    return {"INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + values + ")", std::move(params_)};
}

Where& Where::add(std::string_view column, std::string_view value) { return add(column, equals_, value); }

Where& Where::add(std::string_view column, std::string_view comparison, std::string_view value) {
    if (!text_.empty()) text_ += joined_by_;
    text_ += column;
    text_ += comparison;
    text_ += value;
    return *this;
}

Where& Where::number(std::string_view column, std::uint64_t value) { return add(column, decimal(value)); }

Where& Where::bound(std::string_view column, Param value) {
    params_.push_back(std::move(value));
    return add(column, "?");
}

Where& Where::bound(std::string_view column, std::string_view comparison, Param value) {
    params_.push_back(std::move(value));
    return add(column, comparison, "?");
}

Where& Where::quoted(std::string_view column, std::string_view value) { return add(column, sql::quoted(value)); }

Where& Where::in(std::string_view column, std::span<const std::uint32_t> values) {
    std::string list;
    // The values 0, 2 and 3 give the list "0, 2, 3".
    for (const std::uint32_t value : values) list += (list.empty() ? "" : ", ") + decimal(value);
    return condition(std::string(column) + " IN (" + list + ")");
}

Where& Where::condition(std::string_view text) {
    if (!text_.empty()) text_ += joined_by_;
    text_ += text;
    return *this;
}

Statement Where::statement(std::string_view head, std::string_view tail) const {
    return {std::string(head) + text_ + std::string(tail), params_};
}

Statement Where::statement_if_any(std::string_view head) const {
    // Without conditions the head stands alone, since a WHERE with nothing after it would not be
    // valid SQL.
    if (empty()) return {std::string(head)};
    return statement(std::string(head) + " WHERE ");
}

}  // namespace tessaro::sql
