// tessaro --check-config: what a start in the working directory would make of config.json and the
// certificate files, found without starting, binding or writing anything.
#pragma once
#include <cstdio>

namespace tessaro::admin {

// Reads config.json, cert.pem and key.pem of the working directory as a start would. Writes one
// line per finding: what is wrong to `problems`, the rest (how the service would serve) to `out`.
// 0 when a start would serve as configured; 1 when anything is wrong (config.json missing, not
// readable or not valid, a setting a start would refuse, certificate files that a start would
// pass over for plain HTTP, an expired certificate).
int check_config(std::FILE* out, std::FILE* problems);

}  // namespace tessaro::admin
