#pragma once
#include <string_view>
#include <vector>

#include "error.hpp"
#include "handler/files/file_listing.hpp"

namespace tessaro::handler {

// POST /files/order: the documents of every order of a customer (Kennung AUF); the body is the
// customer number. 400 "Ungültige Kundennummer <body>" when the body is not a number.
[[nodiscard]] Result<std::vector<FileOrderResponse>> file_order(std::string_view body);

}  // namespace tessaro::handler
