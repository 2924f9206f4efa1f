#pragma once
#include <string_view>
#include <vector>

#include "error.hpp"
#include "handler/files/file_listing.hpp"

namespace tessaro::handler {

// POST /files/process: the documents of every process of a customer (Kennung VOR), each with the
// customer number of its process; the body is the customer number.
// 400 "Ungültige Kundennummer <body>" when the body is not a number.
[[nodiscard]] Result<std::vector<FileProcessResponse>> file_process(std::string_view body);

}  // namespace tessaro::handler
