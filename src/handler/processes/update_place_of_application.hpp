#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

struct UpdatePlaceOfApplicationEntry {
    std::uint32_t order_position;
    std::optional<std::string> identifier;  // absent or null clears the place
};
TESSARO_RECORD(UpdatePlaceOfApplicationEntry, (order_position, identifier))

struct UpdatePlaceOfApplicationRequest {
    std::uint32_t order_nr;
    std::vector<UpdatePlaceOfApplicationEntry> updates;
};
TESSARO_RECORD(UpdatePlaceOfApplicationRequest, (order_nr, updates))

// POST /update_place_of_application: sets (or clears) the place of application of positions, all
// in one transaction.
[[nodiscard]] Result<bool> update_place_of_application(const UpdatePlaceOfApplicationRequest& request);

}  // namespace tessaro::handler
