// Base64 with the standard alphabet of RFC 4648 ('+' and '/'), '=' padding, no line breaks.
// Decoding is strict: the length is a multiple of four, padding is present and only at the end,
// and the bits that the last symbol carries beyond the data are zero (one text per content).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tessaro::handler::files {

std::string base64_encode(std::string_view bytes);

// The same in the content's own buffer: `bytes` becomes its base64 text (no second buffer of the
// text's size is needed when its capacity already holds the text).
void base64_encode_in_place(std::string& bytes);

// The bytes, or the reason the text is not canonical base64 (status 500), e.g.
// "Invalid symbol 32, offset 4." or "Invalid input length".
[[nodiscard]] Result<std::string> base64_decode(std::string_view text);

// The same in the text's own buffer: on success `text` holds the bytes (no second buffer of the
// content's size is needed); on failure it is unchanged.
[[nodiscard]] Result<void> base64_decode_in_place(std::string& text);

// A text found canonical base64, to be decoded piece by piece.
class Base64Text {
public:
    std::string_view text() const { return text_; }

private:
    friend Result<Base64Text> checked_base64(std::string_view text);
    explicit Base64Text(std::string_view text) : text_(text) {}
    std::string_view text_;
};

// The text (a view of it), or the reason it is not canonical base64 (as base64_decode).
[[nodiscard]] Result<Base64Text> checked_base64(std::string_view text);

// Hands the bytes to `sink` in pieces (of 192 KiB at most), in order: the content is never whole
// in memory. The first failure of `sink` ends it and is answered.
[[nodiscard]] Result<void> base64_decode(const Base64Text& text,
                                         const std::function<Result<void>(std::string_view bytes)>& sink);

}  // namespace tessaro::handler::files
