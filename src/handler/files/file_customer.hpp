#pragma once
#include <string_view>
#include <vector>

#include "error.hpp"
#include "handler/files/file_listing.hpp"

namespace tessaro::handler {

// POST /files/customer: the documents of a customer (Kennung KUN); the body is the customer number.
// 400 "Ungültige Kundennummer <body>" when the body is not a number.
[[nodiscard]] Result<std::vector<FileCustomerResponse>> file_customer(std::string_view body);

}  // namespace tessaro::handler
