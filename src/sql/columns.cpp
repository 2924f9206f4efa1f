#include "sql/columns.hpp"

namespace tessaro::sql {

Columns& Columns::add(std::string_view column, std::string value) {
    columns_.emplace_back(std::string(column), std::move(value));
    return *this;
}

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
    return add(column, std::to_string(*value));
}

Columns& Columns::written(std::string_view column, std::string value) { return add(column, std::move(value)); }

Columns& Columns::bound(std::string_view column, Param value) {
    params_.push_back(std::move(value));
    return add(column, "?");
}

Statement Columns::update(std::string_view table, std::string_view condition) && {
    Statement statement{"UPDATE " + std::string(table) + " SET ", std::move(params_)};
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) statement.text += ", ";
        statement.text += columns_[i].first;
        statement.text += equals_;
        statement.text += columns_[i].second;
    }
    statement.text += " WHERE ";
    statement.text += condition;
    return statement;
}

Statement Columns::insert(std::string_view table) && {
    std::string names, values;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) {
            names += ", ";
            values += ", ";
        }
        names += columns_[i].first;
        values += columns_[i].second;
    }
    return {"INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + values + ")", std::move(params_)};
}

}  // namespace tessaro::sql
