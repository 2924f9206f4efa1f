// Bytes on a TDS 5.0 connection: packets of up to the negotiated size, each with an 8-byte
// header (type, status, length in network order, channel, number, window), carrying a message
// that may span several packets; inside a message, tokens in the client's byte order (the
// stand-in serves little-endian clients, as FreeTDS on every platform it is built for here).
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro::tds {

// Packet types.
inline constexpr std::uint8_t packet_language = 0x01;  // TDS 4.2 language text
inline constexpr std::uint8_t packet_login = 0x02;
inline constexpr std::uint8_t packet_rpc = 0x03;
inline constexpr std::uint8_t packet_reply = 0x04;
inline constexpr std::uint8_t packet_attention = 0x06;
inline constexpr std::uint8_t packet_normal = 0x0f;  // TDS 5.0 token stream
inline constexpr std::uint8_t packet_prelogin = 0x12;

// A message as it is built: tokens appended in order.
class Writer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void bytes(std::string_view b) { bytes_.append(b); }
    // A text after a one-byte length (at most 255 bytes are kept).
    void text8(std::string_view t) {
        if (t.size() > 255) t = t.substr(0, 255);
        u8(static_cast<std::uint8_t>(t.size()));
        bytes(t);
    }
    std::size_t size() const { return bytes_.size(); }
    // Writes a 16-bit length at `at` that covers everything after it.
    void patch_length16(std::size_t at) {
        const auto length = static_cast<std::uint16_t>(bytes_.size() - at - 2);
        bytes_[at] = static_cast<char>(length & 0xff);
        bytes_[at + 1] = static_cast<char>(length >> 8);
    }
    const std::string& data() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::string bytes_;
};

// Reading a received message; every read past the end fails the whole reader.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool at_end() const { return at_ >= bytes_.size(); }
    std::size_t position() const { return at_; }
    std::uint8_t u8() {
        if (!need(1)) return 0;
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint16_t u16() {
        const std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    std::string_view bytes(std::size_t n) {
        if (!need(n)) return {};
        auto out = bytes_.substr(at_, n);
        at_ += n;
        return out;
    }
    void skip(std::size_t n) { bytes(n); }

private:
    bool need(std::size_t n) {
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace tessaro::tds
