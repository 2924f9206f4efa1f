#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"

namespace tessaro::handler {

// A payer (Kostentraeger); a payer row without number answers kt_nr 0.
struct Payer {
    std::uint32_t kt_nr;
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<std::string> name3;
    std::optional<std::string> name4;
};
TESSARO_RECORD_DOC(Payer, "A payer (Kostenträger: a health insurer or other cost bearer).",
                   (kt_nr, "Payer number: `Kostentraeger.KTNr` (0 when NULL)."),
                   (name1, "First name line: `Kostentraeger.NAME1`."),
                   (name2, "Second name line: `Kostentraeger.NAME2`."),
                   (name3, "Third name line: `Kostentraeger.NAME3`."),
                   (name4, "Fourth name line: `Kostentraeger.NAME4`."))

// POST /get_payer: the payers whose IK number is the body text (compared as text, unchecked).
[[nodiscard]] Result<std::vector<Payer>> get_payer(std::string_view body);

}  // namespace tessaro::handler
