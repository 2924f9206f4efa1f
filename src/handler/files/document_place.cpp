#include "handler/files/document_place.hpp"

#include <algorithm>
#include <charconv>

#include "platform/platform.hpp"

namespace tessaro::handler::files {

namespace fs = std::filesystem;

bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
           platform::usable_file_name(name);
}

std::string_view name_extension(std::string_view name) {
    const auto point = name.rfind('.');
    return point == std::string_view::npos ? name : name.substr(point + 1);
}

std::string save_name(std::uint32_t number, std::string_view file_name) {
    return std::to_string(number) + "." + std::string(name_extension(file_name));
}

std::string short_name(std::uint32_t number, std::string_view file_name) {
    const std::string digits = std::to_string(number);
    const std::size_t keep = std::min<std::size_t>(digits.size(), 8);
    return digits.substr(digits.size() - keep) + "." + std::string(name_extension(file_name));
}

fs::path group_directory(const fs::path& storage, std::uint32_t number) {
    const std::string digits = std::to_string(number);
    fs::path group = storage / "stammdat";
    if (digits.size() > 3) group /= digits.substr(0, digits.size() - 3);
    return group;
}

fs::path name_directory(const fs::path& storage, std::uint32_t number) {
    return group_directory(storage, number) / std::to_string(number % 1000);
}

fs::path stored_file_path(const fs::path& storage, std::uint32_t number, std::string_view file_name, Naming naming) {
    if (naming == Naming::short_names)
        return group_directory(storage, number) / platform::path_of(short_name(number, file_name));
    return name_directory(storage, number) / platform::path_of(file_name);
}

std::vector<fs::path> stored_file_candidates(const fs::path& storage, std::uint32_t number,
                                             const std::optional<std::string>& first_name,
                                             const std::optional<std::string>& second_name) {
    std::vector<fs::path> candidates;
    const auto add = [&](const fs::path& directory, const std::optional<std::string>& name) {
        if (!name || !is_plain_name(*name)) return;
        fs::path place = directory / platform::path_of(*name);
        if (std::ranges::find(candidates, place) == candidates.end()) candidates.push_back(std::move(place));
    };
    const fs::path names = name_directory(storage, number);
    const fs::path group = group_directory(storage, number);
    add(names, first_name);
    add(names, second_name);
    add(group, first_name);
    add(group, second_name);
    // A file stored under a short name took its extension from its own name; the save name carries
    // the same extension after the number and its point.
    std::optional<std::string> extension_source;
    if (first_name && is_plain_name(*first_name)) {
        extension_source = first_name;
    } else if (second_name && is_plain_name(*second_name)) {
        const std::string prefix = std::to_string(number) + ".";
        if (second_name->starts_with(prefix)) extension_source = "." + second_name->substr(prefix.size());
    }
    if (extension_source) add(group, short_name(number, *extension_source));
    return candidates;
}

std::optional<std::uint32_t> parse_document_number(std::string_view text) {
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::string numbered_name(std::string_view name, std::uint64_t i) {
    // Stem and extension as the platform's path splits them: a leading point starts no extension.
    const fs::path path = platform::path_of(name);
    return platform::text_of(path.stem()) + "_" + std::to_string(i) + platform::text_of(path.extension());
}

}  // namespace tessaro::handler::files
