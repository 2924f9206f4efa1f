// Writes the pieces of a text one after another into room made for them beforehand: one size
// check for the whole text instead of the buffer's check (and growth) per piece. The room is the
// caller's: the test build checks every piece against it.
#pragma once
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessaro {

class InPlaceText {
public:
    // The most a number takes.
    static constexpr std::size_t number_room = 20;

    // Room for `room` bytes from `begin`.
    InPlaceText(char* begin, std::size_t room) : at_(begin), end_(begin + room) {}

    void text(std::string_view piece) {
        assert(piece.size() <= room_left());
        std::memcpy(at_, piece.data(), piece.size());
        at_ += piece.size();
    }
    void put(char c) {
        assert(room_left() > 0);
        *at_++ = c;
    }
    // A number in decimal, with leading zeros to at least `digits` digits.
    void number(std::uint64_t value, int digits = 1) {
        char buffer[number_room];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        for (auto written = end - buffer; written < digits; ++written) put('0');
        text(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    // Where the next piece would go: the end of what was written.
    char* at() const { return at_; }

private:
    std::size_t room_left() const { return static_cast<std::size_t>(end_ - at_); }

    char* at_;
    char* end_;
};

}  // namespace tessaro
