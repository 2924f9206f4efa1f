#include "tokens.hpp"

namespace tessaro::tds {
namespace {

constexpr std::uint8_t token_loginack = 0xad;
constexpr std::uint8_t token_envchange = 0xe3;
constexpr std::uint8_t token_eed = 0xe5;
constexpr std::uint8_t token_done = 0xfd;
constexpr std::uint8_t token_rowfmt = 0xee;
constexpr std::uint8_t token_row = 0xd1;

}  // namespace

void write_loginack(Writer& out, bool succeeded, std::string_view server_name) {
    out.u8(token_loginack);
    const std::size_t length = out.size();
    out.u16(0);
    out.u8(succeeded ? 5 : 6);                           // TDS_LOG_SUCCEED, TDS_LOG_FAIL
    out.bytes(std::string_view("\x05\x00\x00\x00", 4));  // TDS 5.0
    out.text8(server_name);
    out.bytes(std::string_view("\x0f\x07\x00\x00", 4));  // program version 15.7
    out.patch_length16(length);
}

void write_envchange(Writer& out, std::uint8_t type, std::string_view new_value, std::string_view old_value) {
    out.u8(token_envchange);
    const std::size_t length = out.size();
    out.u16(0);
    out.u8(type);
    out.text8(new_value);
    out.text8(old_value);
    out.patch_length16(length);
}

void write_eed(Writer& out, const Message& m, std::uint16_t transaction_state, std::string_view server_name) {
    out.u8(token_eed);
    const std::size_t length = out.size();
    out.u16(0);
    out.u32(m.number);
    out.u8(m.state);
    out.u8(m.severity);
    out.text8(m.sqlstate);
    out.u8(0);  // no parameters follow
    out.u16(transaction_state);
    const std::string_view text = std::string_view(m.text).substr(0, 4000);
    out.u16(static_cast<std::uint16_t>(text.size()));
    out.bytes(text);
    out.text8(server_name);
    out.text8("");  // no procedure
    out.u16(1);     // line
    out.patch_length16(length);
}

void write_done(Writer& out, std::uint16_t status, std::uint16_t transaction_state, std::uint32_t count) {
    out.u8(token_done);
    out.u16(status);
    out.u16(transaction_state);
    out.u32(count);
}

void write_rowfmt(Writer& out, const std::vector<ColumnFormat>& columns) {
    out.u8(token_rowfmt);
    const std::size_t length = out.size();
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(columns.size()));
    for (const ColumnFormat& c : columns) write_format(out, c);
    out.patch_length16(length);
}

void write_row(Writer& out, const std::vector<ColumnFormat>& columns, const std::vector<Value>& row) {
    out.u8(token_row);
    for (std::size_t i = 0; i < columns.size(); ++i) write_value(out, columns[i], row[i].text);
}

}  // namespace tessaro::tds
