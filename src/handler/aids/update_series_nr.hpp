#pragma once
#include <cstdint>
#include <string>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A corrected serial number of an aid.
struct UpdateRmSeriesNrRequest {
    std::uint32_t rm_nr;
    std::string series_nr;
};
TESSARO_RECORD_DOC(UpdateRmSeriesNrRequest, "A corrected serial number of an aid; both required.",
                   (rm_nr, "The aid: `Rehamittel.REHANR`."),
                   (series_nr, "The new serial number: `Rehamittel.SERIENNR`."))

// POST /update_series_nr: sets the aid's serial number; an aid number that matches no aid changes
// nothing and is still a success. Answers true.
[[nodiscard]] Result<bool> update_series_nr(const UpdateRmSeriesNrRequest& request);

}  // namespace tessaro::handler
