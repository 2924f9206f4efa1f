#include "session.hpp"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "driver.hpp"
#include "sql/cp1252.hpp"
#include "tokens.hpp"
#include "wire.hpp"

namespace tessaro::tds {
namespace {

using boost::asio::ip::tcp;

constexpr std::uint8_t token_language = 0x21;
constexpr std::uint8_t token_logout = 0x71;
constexpr std::uint8_t token_capability = 0xe2;
constexpr std::uint8_t token_paramfmt = 0xec;
constexpr std::uint8_t token_params = 0xd7;
constexpr std::uint8_t token_dbrpc = 0xe6;
constexpr std::uint8_t token_dynamic = 0xe7;
constexpr std::uint8_t token_optioncmd = 0xa6;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A field of the login record: `size` bytes at `at`, of which the byte at `length_at` says how
// many are used.
std::string login_field(std::string_view record, std::size_t at, std::size_t size, std::size_t length_at) {
    if (record.size() <= length_at) return {};
    const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(record[length_at]), size);
    return std::string(record.substr(at, n));
}

// The business database's message number for an engine diagnostic: its own where the engine
// names one (e.g. 257 for a refused conversion), else the number the server uses for that kind.
std::uint32_t message_number(const sandbox::DiagRecord& r) {
    if (r.native >= 200) return static_cast<std::uint32_t>(r.native);
    if (r.sqlstate == "42S02") return 208;    // object not found
    if (r.sqlstate == "42S22") return 207;    // invalid column name
    if (r.sqlstate == "42S01") return 2714;   // object already exists
    if (r.sqlstate == "23000") return 2601;   // duplicate key
    if (r.sqlstate == "HYT00") return 12205;  // lock wait exceeded
    if (r.sqlstate == "22001") return 8152;   // string data truncated
    if (r.sqlstate == "0A000") return 156;
    if (r.sqlstate.starts_with("42")) return 102;  // syntax
    return 99999;
}

// FreeTDS sends a statement with bound parameters as one text, each value written into it as a
// quoted literal ('O''Brien'); the server gets no parameters. The engine gives a text that meets
// a numeric column the business database's conversion check only when it comes as a parameter,
// so the quoted texts of a data statement go back to being parameters: `?` in the text, the
// values bound as character data, as the in-process driver receives them.
struct Unquoted {
    std::string text;
    std::vector<std::string> values;  // windows-1252, quotes undoubled
};

Unquoted literals_as_parameters(std::string_view text) {
    Unquoted out;
    const std::string head = lower(trim(text).substr(0, 6));
    if (head != "select" && head != "insert" && head != "update" && head != "delete") {
        out.text = std::string(text);
        return out;
    }
    out.text.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto copy_until = [&](std::string_view end) {
            const std::size_t stop = text.find(end, i + 1);
            const std::size_t next = stop == std::string_view::npos ? text.size() : stop + end.size();
            out.text.append(text.substr(i, next - i));
            i = next;
        };
        if (c == '[') {
            copy_until("]");
        } else if (c == '"') {
            copy_until("\"");
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            copy_until("\n");
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            copy_until("*/");
        } else if (c == '\'') {
            std::string value;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                if (text[j] != '\'') {
                    value.push_back(text[j]);
                } else if (j + 1 < text.size() && text[j + 1] == '\'') {
                    value.push_back('\'');
                    ++j;
                } else {
                    break;
                }
            }
            if (j >= text.size()) {  // not closed: left to the engine to refuse
                out.text.append(text.substr(i));
                break;
            }
            out.text.push_back('?');
            out.values.push_back(std::move(value));
            i = j + 1;
        } else {
            out.text.push_back(c);
            ++i;
        }
    }
    return out;
}

class Session {
public:
    Session(tcp::socket& socket, Shared& shared) : socket_(socket), shared_(shared), options_(shared.options) {}
    ~Session() {
        if (engine_.db != nullptr) sandbox::disconnect(engine_);
    }

    void run() {
        std::uint8_t type = 0;
        std::string message;
        if (!read_message(type, message) || type != packet_login || !login(message)) return;
        while (!shared_.stopping && read_message(type, message)) {
            if (type == packet_attention) {
                Writer out;
                write_done(out, done_attention, tran_state(), 0);
                if (!send(out)) return;
                continue;
            }
            if (type == packet_language) {
                if (!language(message)) return;
                continue;
            }
            if (type != packet_normal) {
                if (!refuse_request("this kind of request is not served here")) return;
                continue;
            }
            if (!tokens(message)) return;
        }
    }

private:
    // ---- packets ------------------------------------------------------------------------------

    bool read_message(std::uint8_t& type, std::string& message) {
        message.clear();
        for (bool first = true;; first = false) {
            unsigned char header[8];
            boost::system::error_code ec;
            boost::asio::read(socket_, boost::asio::buffer(header), ec);
            if (ec) return false;
            const std::size_t length = (std::size_t{header[2]} << 8) | header[3];
            if (length < 8) return false;
            if (first) type = header[0];
            const std::size_t at = message.size();
            message.resize(at + length - 8);
            boost::asio::read(socket_, boost::asio::buffer(message.data() + at, length - 8), ec);
            if (ec) return false;
            if ((header[1] & 0x01) != 0) return true;
        }
    }

    bool send(const Writer& out) {
        const std::string& data = out.data();
        const std::size_t room = packet_size_ - 8;
        std::size_t at = 0;
        std::string packets;
        do {
            const std::size_t n = std::min(room, data.size() - at);
            const bool last = at + n == data.size();
            const auto length = static_cast<std::uint16_t>(n + 8);
            const char header[8] = {static_cast<char>(packet_reply),
                                    static_cast<char>(last ? 1 : 0),
                                    static_cast<char>(length >> 8),
                                    static_cast<char>(length & 0xff),
                                    0,
                                    0,
                                    static_cast<char>(packet_number_++),
                                    0};
            packets.append(header, 8);
            packets.append(data, at, n);
            at += n;
        } while (at < data.size());
        boost::system::error_code ec;
        boost::asio::write(socket_, boost::asio::buffer(packets), ec);
        return !ec;
    }

    // ---- login --------------------------------------------------------------------------------

    bool login(std::string_view record) {
        const std::string user = login_field(record, 31, 30, 61);
        const std::string charset = login_field(record, 525, 30, 555);
        const std::string block = login_field(record, 557, 6, 563);
        int size = 0;
        std::from_chars(block.data(), block.data() + block.size(), size);
        if (size >= 512 && size <= 65535) packet_size_ = static_cast<std::size_t>(size);

        // The login record is followed by the client's capabilities; the server answers with the
        // same (it serves every request a client may send and every response it may take).
        std::string capability;
        for (std::size_t at = 563; at + 3 <= record.size(); ++at) {
            if (static_cast<unsigned char>(record[at]) != token_capability) continue;
            const std::size_t length = (std::size_t{static_cast<unsigned char>(record[at + 1])} << 8) |
                                       static_cast<unsigned char>(record[at + 2]);
            if (at + 3 + length == record.size()) {
                capability = std::string(record.substr(at));
                break;
            }
        }

        Writer out;
        if (!options_.refuse_user.empty() && user == options_.refuse_user) {
            write_eed(out,
                      Message{.number = 4002, .state = 1, .severity = 14, .sqlstate = "28000", .text = "Login failed."},
                      tran_none, options_.server_name);
            write_loginack(out, false, options_.server_name);
            write_done(out, done_error, tran_none, 0);
            send(out);
            return false;
        }
        engine_.env = &environment_;
        const std::string connection =
            "Database=" + options_.database + ";LockWait=" + std::to_string(options_.lock_wait_seconds) + ";";
        if (!SQL_SUCCEEDED(sandbox::connect(engine_, connection))) {
            const sandbox::DiagRecord& r = engine_.diag.records.front();
            write_eed(out, Message{.number = 4002, .state = 1, .severity = 14, .sqlstate = "08001", .text = r.message},
                      tran_none, options_.server_name);
            write_loginack(out, false, options_.server_name);
            write_done(out, done_error, tran_none, 0);
            send(out);
            return false;
        }
        statement_ = new sandbox::Statement;
        statement_->conn = &engine_;
        engine_.statements.insert(statement_);
        spid_ = shared_.next_spid++;

        write_loginack(out, true, options_.server_name);
        write_envchange(out, env_database, database_, "");
        write_eed(out,
                  Message{.number = 5701,
                          .severity = 10,
                          .sqlstate = "ZZZZZ",
                          .text = "Changed database context to '" + database_ + "'."},
                  tran_none, options_.server_name);
        write_envchange(out, env_language, "us_english", "");
        write_envchange(out, env_charset, charset.empty() ? "iso_1" : charset, "");
        write_envchange(out, env_packet_size, std::to_string(packet_size_), std::to_string(packet_size_));
        out.bytes(capability);
        write_done(out, done_final, tran_none, 0);
        return send(out);
    }

    // ---- requests -----------------------------------------------------------------------------

    // A TDS 5.0 token stream of the client.
    bool tokens(std::string_view message) {
        Reader in(message);
        const std::uint8_t token = in.u8();
        switch (token) {
            case token_language: {
                const std::uint32_t length = in.u32();
                const std::uint8_t status = in.u8();
                const std::string_view text = in.bytes(length >= 1 ? length - 1 : 0);
                if (!in.ok()) return refuse_request("malformed language request");
                if ((status & 0x01) != 0)
                    return refuse_request("language requests with parameters are not served here");
                return language(text);
            }
            case token_logout: {
                Writer out;
                write_done(out, done_final, tran_none, 0);
                send(out);
                return false;
            }
            case token_dbrpc:
            case token_dynamic:
            case token_paramfmt:
            case token_params:
            case token_optioncmd:
            default:
                return refuse_request("request token 0x" + hex(token) + " is not served here");
        }
    }

    static std::string hex(std::uint8_t v) {
        static constexpr char digits[] = "0123456789abcdef";
        return {digits[v >> 4], digits[v & 0xf]};
    }

    bool refuse_request(const std::string& why) {
        Writer out;
        write_eed(out, Message{.number = 102, .severity = 15, .sqlstate = "42000", .text = why}, tran_state(),
                  options_.server_name);
        write_done(out, done_error, tran_state(), 0);
        return send(out);
    }

    std::uint16_t tran_state() const { return engine_.trancount > 0 ? tran_in_progress : tran_succeeded; }
    std::uint16_t in_transaction() const { return engine_.trancount > 0 ? done_in_transaction : 0; }

    // Commands the server answers itself: `use db`, `set ...`, `select @@spid` and the like. Each
    // is one line-free clause; a batch of nothing else is answered here.
    struct Command {
        enum class Kind { use, set, spid } kind;
        std::string argument;
    };
    static std::optional<std::vector<Command>> server_commands(std::string_view text) {
        std::vector<std::string> words;
        std::string word;
        for (char c : text) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!word.empty()) words.push_back(std::move(word));
                word.clear();
            } else {
                word.push_back(c);
            }
        }
        if (!word.empty()) words.push_back(std::move(word));
        std::vector<Command> commands;
        for (std::size_t i = 0; i < words.size();) {
            const std::string w = lower(words[i]);
            if (w == "use" && i + 1 < words.size()) {
                std::string name = words[i + 1];
                std::erase_if(name, [](char c) { return c == '[' || c == ']' || c == '"' || c == ';'; });
                commands.push_back({Command::Kind::use, name});
                i += 2;
            } else if (w == "select" && i + 1 < words.size() && lower(words[i + 1]) == "@@spid") {
                commands.push_back({Command::Kind::spid, {}});
                i += 2;
            } else if (w == "set" && commands.empty()) {
                commands.push_back({Command::Kind::set, {}});
                return commands;  // a SET takes the rest of the line
            } else {
                return std::nullopt;
            }
        }
        if (commands.empty()) return std::nullopt;
        return commands;
    }

    bool answer_commands(const std::vector<Command>& commands) {
        Writer out;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const std::uint16_t more = i + 1 < commands.size() ? done_more : 0;
            const Command& c = commands[i];
            switch (c.kind) {
                case Command::Kind::use:
                    write_envchange(out, env_database, c.argument, database_);
                    write_eed(out,
                              Message{.number = 5701,
                                      .severity = 10,
                                      .sqlstate = "ZZZZZ",
                                      .text = "Changed database context to '" + c.argument + "'."},
                              tran_state(), options_.server_name);
                    database_ = c.argument;
                    write_done(out, more | in_transaction(), tran_state(), 0);
                    break;
                case Command::Kind::set:
                    write_done(out, more | in_transaction(), tran_state(), 0);
                    break;
                case Command::Kind::spid: {
                    const std::vector<ColumnFormat> columns = {
                        ColumnFormat{.kind = Kind::integer, .type = DataType::intn, .length = 4}};
                    write_rowfmt(out, columns);
                    write_row(out, columns, {Value{std::to_string(spid_)}});
                    write_done(out, more | done_count | in_transaction(), tran_state(), 1);
                    break;
                }
            }
        }
        return send(out);
    }

    bool language(std::string_view text) {
        if (auto commands = server_commands(trim(text))) return answer_commands(*commands);

        const bool delay = !options_.delay_on.empty() && text.find(options_.delay_on) != std::string_view::npos &&
                           !shared_.delay_used.exchange(true);
        if (delay) {
            const auto until = std::chrono::steady_clock::now() + options_.delay;
            while (!shared_.stopping && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const bool drop = !options_.drop_on.empty() && text.find(options_.drop_on) != std::string_view::npos &&
                          !shared_.drop_used.exchange(true);

        // A statement without a result is cut off before it runs (a COMMIT never reaches the
        // database); a query after its first row.
        if (drop && !lower(trim(text)).starts_with("select")) return false;

        sandbox::Statement& s = *statement_;
        s.diag.clear();
        unquoted_ = literals_as_parameters(text);
        s.parameters.clear();
        indicators_.assign(unquoted_.values.size(), 0);
        for (std::size_t i = 0; i < unquoted_.values.size(); ++i) {
            indicators_[i] = static_cast<SQLLEN>(unquoted_.values[i].size());
            s.parameters[static_cast<SQLUSMALLINT>(i + 1)] =
                sandbox::ParameterBinding{SQL_C_CHAR, SQL_VARCHAR, unquoted_.values[i].data(),
                                          static_cast<SQLLEN>(unquoted_.values[i].size()), &indicators_[i]};
        }
        Writer out;
        SQLRETURN rc = sandbox::exec_direct(s, unquoted_.text);
        for (;;) {
            if (!SQL_SUCCEEDED(rc)) {
                write_error(out);
                write_done(out, done_error | in_transaction(), tran_state(), 0);
                break;
            }
            if (!s.columns.empty()) {
                std::vector<std::vector<Value>> rows;
                SQLRETURN f;
                while ((f = sandbox::fetch(s)) == SQL_SUCCESS) {
                    auto& row = rows.emplace_back();
                    for (std::size_t i = 0; i < s.columns.size(); ++i) row.push_back(read_value(s, i));
                }
                if (f != SQL_NO_DATA) {
                    write_error(out);
                    write_done(out, done_error | in_transaction(), tran_state(), 0);
                    break;
                }
                write_result(out, s, rows);
                if (drop) {
                    // The connection ends in the middle of the result: the format and one row.
                    Writer partial;
                    write_rowfmt(partial, formats_);
                    if (!rows.empty()) write_row(partial, formats_, rows.front());
                    send(partial);
                    return false;
                }
                rc = sandbox::more_results(s);
                const bool last = rc == SQL_NO_DATA;
                write_done(out, done_count | (last ? 0 : done_more) | in_transaction(), tran_state(),
                           static_cast<std::uint32_t>(rows.size()));
                if (last) break;
            } else {
                const SQLLEN count = s.row_count;
                rc = sandbox::more_results(s);
                const bool last = rc == SQL_NO_DATA;
                write_done(out, (count >= 0 ? done_count : 0) | (last ? 0 : done_more) | in_transaction(), tran_state(),
                           count >= 0 ? static_cast<std::uint32_t>(count) : 0);
                if (last) break;
            }
        }
        return send(out);
    }

    // The current row's value of column `i` as the engine writes it.
    static Value read_value(sandbox::Statement& s, std::size_t i) {
        Value v;
        v.storage = s.stmt != nullptr ? sqlite3_column_type(s.stmt, static_cast<int>(i)) : SQLITE_NULL;
        std::string text;
        char buffer[4096];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                sandbox::get_data(s, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) break;
            if (indicator == SQL_NULL_DATA) return v;
            const auto n = std::min<std::size_t>(static_cast<std::size_t>(indicator), sizeof buffer - 1);
            text.append(buffer, n);
            if (rc == SQL_SUCCESS) break;
        }
        s.diag.clear();
        v.text = std::move(text);
        return v;
    }

    void write_result(Writer& out, const sandbox::Statement& s, const std::vector<std::vector<Value>>& rows) {
        formats_.clear();
        for (std::size_t i = 0; i < s.columns.size(); ++i) {
            std::vector<const Value*> values;
            values.reserve(rows.size());
            for (const auto& row : rows) values.push_back(&row[i]);
            formats_.push_back(column_format(sql::to_cp1252(s.columns[i].name), s.columns[i].decltype_, values));
        }
        write_rowfmt(out, formats_);
        for (const auto& row : rows) write_row(out, formats_, row);
    }

    void write_error(Writer& out) {
        const sandbox::Statement& s = *statement_;
        if (s.diag.records.empty()) {
            write_eed(out, Message{.number = 99999, .sqlstate = "HY000", .text = "statement failed"}, tran_state(),
                      options_.server_name);
            return;
        }
        for (const sandbox::DiagRecord& r : s.diag.records) {
            if (r.sqlstate.starts_with("01")) continue;
            write_eed(
                out,
                Message{.number = message_number(r),
                        .severity = static_cast<std::uint8_t>(r.sqlstate == "42S02" || r.sqlstate == "42S22" ? 11 : 16),
                        .sqlstate = r.sqlstate,
                        .text = r.message},
                tran_state(), options_.server_name);
        }
    }

    tcp::socket& socket_;
    Shared& shared_;
    const Options& options_;
    std::size_t packet_size_ = 512;
    std::uint8_t packet_number_ = 0;
    std::uint16_t spid_ = 0;
    std::string database_ = "master";
    sandbox::Environment environment_;
    sandbox::Connection engine_;
    sandbox::Statement* statement_ = nullptr;  // freed with the engine connection
    std::vector<ColumnFormat> formats_;
    Unquoted unquoted_;  // the parameters of the current request and their lengths
    std::vector<SQLLEN> indicators_;
};

}  // namespace

void serve(boost::asio::ip::tcp::socket& socket, Shared& shared) {
    try {
        Session session(socket, shared);
        session.run();
    } catch (const std::exception& e) {
        std::cerr << "tessaro-tds-sandbox: connection ended: " << e.what() << '\n';
    }
    // The client sees the end at once; the socket itself is closed by its owner.
    boost::system::error_code ignored;
    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace tessaro::tds
