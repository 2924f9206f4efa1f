// The server's tokens of TDS 5.0, each appended to the message being built.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "values.hpp"
#include "wire.hpp"

namespace tessaro::tds {

// TDS_DONE status bits and transaction states.
inline constexpr std::uint16_t done_final = 0x0000;
inline constexpr std::uint16_t done_more = 0x0001;
inline constexpr std::uint16_t done_error = 0x0002;
inline constexpr std::uint16_t done_in_transaction = 0x0004;
inline constexpr std::uint16_t done_count = 0x0010;
inline constexpr std::uint16_t done_attention = 0x0020;

inline constexpr std::uint16_t tran_none = 0;
inline constexpr std::uint16_t tran_succeeded = 1;
inline constexpr std::uint16_t tran_in_progress = 2;
inline constexpr std::uint16_t tran_statement_aborted = 3;

// TDS_ENVCHANGE types.
inline constexpr std::uint8_t env_database = 1;
inline constexpr std::uint8_t env_language = 2;
inline constexpr std::uint8_t env_charset = 3;
inline constexpr std::uint8_t env_packet_size = 4;

void write_loginack(Writer& out, bool succeeded, std::string_view server_name);
void write_envchange(Writer& out, std::uint8_t type, std::string_view new_value, std::string_view old_value);
// TDS_EED: a message of the database with its number, severity (above 10 an error), SQLSTATE.
struct Message {
    std::uint32_t number = 0;
    std::uint8_t state = 1;
    std::uint8_t severity = 16;
    std::string sqlstate;  // five characters
    std::string text;      // windows-1252
};
void write_eed(Writer& out, const Message& message, std::uint16_t transaction_state, std::string_view server_name);
void write_done(Writer& out, std::uint16_t status, std::uint16_t transaction_state, std::uint32_t count);
void write_rowfmt(Writer& out, const std::vector<ColumnFormat>& columns);
void write_row(Writer& out, const std::vector<ColumnFormat>& columns, const std::vector<Value>& row);

}  // namespace tessaro::tds
