// The block work is OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock. EVP_DecodeBlock alone is lenient
// (it skips surrounding blanks, keeps the zero bytes that padding stands for and ignores the
// unused bits of the last symbol), so the text is checked here first; it is then decoded in
// pieces whose lengths fit the int those functions take.
#include "handler/files/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace tessaro::handler::files {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each symbol of the alphabet; 0xff for every other byte.
constexpr auto symbol_values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(0xff);
    for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = i;
    return values;
}();

// Pieces of 3 MiB of content, 4 MiB of text for encoding; 256 KiB of text for decoding.
constexpr std::size_t content_piece = 3 << 20;
constexpr std::size_t text_piece = 256 << 10;

std::string symbol_error(std::string_view kind, std::string_view text, std::size_t offset) {
    return std::string(kind) + " " + std::to_string(static_cast<unsigned char>(text[offset])) + ", offset " +
           std::to_string(offset) + ".";
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');  // EVP_EncodeBlock ends with a NUL
    std::size_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += content_piece) {
        const std::size_t n = std::min(content_piece, bytes.size() - at);
        written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + written),
                                                            reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                                            static_cast<int>(n)));
    }
    text.resize(written);
    return text;
}

void base64_encode_in_place(std::string& bytes) {
    const std::size_t size = bytes.size();
    bytes.resize((size + 2) / 3 * 4);
    // Piece by piece from the last to the first through a scratch buffer: the text of a piece
    // (from 4/3 of its start on) never reaches the content of the pieces before it.
    constexpr std::size_t piece = 192 << 10;  // content bytes, a multiple of 3
    std::vector<unsigned char> scratch(piece / 3 * 4 + 1);
    for (std::size_t end = size; end > 0;) {
        const std::size_t start = end % piece == 0 ? end - piece : end - end % piece;
        const int n = EVP_EncodeBlock(scratch.data(), reinterpret_cast<const unsigned char*>(bytes.data() + start),
                                      static_cast<int>(end - start));
        std::memcpy(bytes.data() + start / 3 * 4, scratch.data(), static_cast<std::size_t>(n));
        end = start;
    }
}

namespace {

// The reason a text is not canonical base64, or nothing.
std::optional<std::string> base64_fault(std::string_view text) {
    // Padding: at most two '=', only at the end.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::size_t symbols = text.size() - padding;
    for (std::size_t i = 0; i < symbols; ++i) {
        if (symbol_values[static_cast<unsigned char>(text[i])] == 0xff) {
            if (text[i] == '=') return "Invalid padding";
            return symbol_error("Invalid symbol", text, i);
        }
    }
    if (text.size() % 4 != 0) return "Invalid input length";
    // Canonical: the bits of the last symbol that lie beyond the content are zero.
    if (padding > 0) {
        const std::uint8_t last = symbol_values[static_cast<unsigned char>(text[symbols - 1])];
        const std::uint8_t unused = padding == 2 ? 0x0f : 0x03;
        if ((last & unused) != 0) return symbol_error("Invalid last symbol", text, symbols - 1);
    }
    return std::nullopt;
}

std::size_t padding_of(std::string_view text) { return text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0; }

}  // namespace

Result<std::string> base64_decode(std::string_view text) {
    std::string bytes(text);
    RETURN_IF_ERROR(base64_decode_in_place(bytes));
    return bytes;
}

Result<void> base64_decode_in_place(std::string& text) {
    if (auto fault = base64_fault(text)) return internal(std::move(*fault));
    // Piece by piece through a scratch buffer into the front of the text: the bytes of a piece
    // never reach past the text that has been read.
    std::vector<unsigned char> scratch(text_piece / 4 * 3);
    std::size_t written = 0;
    const std::size_t padding = padding_of(text);
    for (std::size_t at = 0; at < text.size(); at += text_piece) {
        const std::size_t n = std::min(text_piece, text.size() - at);
        const int decoded = EVP_DecodeBlock(scratch.data(), reinterpret_cast<const unsigned char*>(text.data() + at),
                                            static_cast<int>(n));
        if (decoded < 0) return internal("Invalid base64 text");
        std::memcpy(text.data() + written, scratch.data(), static_cast<std::size_t>(decoded));
        written += static_cast<std::size_t>(decoded);
    }
    text.resize(written - padding);  // EVP_DecodeBlock writes a zero byte for each '='
    return {};
}

Result<Base64Text> checked_base64(std::string_view text) {
    if (auto fault = base64_fault(text)) return internal(std::move(*fault));
    return Base64Text(text);
}

Result<void> base64_decode(const Base64Text& checked, const std::function<Result<void>(std::string_view)>& sink) {
    const std::string_view text = checked.text();
    std::vector<unsigned char> scratch(text_piece / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += text_piece) {
        const std::size_t n = std::min(text_piece, text.size() - at);
        const int decoded = EVP_DecodeBlock(scratch.data(), reinterpret_cast<const unsigned char*>(text.data() + at),
                                            static_cast<int>(n));
        if (decoded < 0) return internal("Invalid base64 text");
        // EVP_DecodeBlock writes a zero byte for each '=' (which ends the last piece only).
        const std::size_t padding = at + n == text.size() ? padding_of(text) : 0;
        RETURN_IF_ERROR(sink(std::string_view(reinterpret_cast<const char*>(scratch.data()),
                                              static_cast<std::size_t>(decoded) - padding)));
    }
    return {};
}

}  // namespace tessaro::handler::files
