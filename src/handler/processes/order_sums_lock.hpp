// The service's own lock over one order's sums: every route that reads an order's positions and
// writes the sums of its header back holds it from the read to the COMMIT, so two writers of the
// same order's sums never interleave.
//
//   sql::with_counter_lock(order_sums_key(order_nr), [&] { ... });
#pragma once
#include <cstdint>
#include <string>

namespace tessaro::handler {

// The counter-lock key of the sums of order `order_nr` ("auftrag/sums/30001").
inline std::string order_sums_key(std::uint32_t order_nr) { return "auftrag/sums/" + std::to_string(order_nr); }

}  // namespace tessaro::handler
