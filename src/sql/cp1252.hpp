// windows-1252 as the WHATWG Encoding Standard defines it (label "iso-8859-1"): the database's
// character set on the ODBC interface.
#pragma once
#include <string>
#include <string_view>

namespace tessaro::sql {

// UTF-8 to windows-1252. A character that windows-1252 cannot represent becomes its decimal
// numeric character reference ("&#8364;" style); malformed UTF-8 counts as U+FFFD.
std::string to_cp1252(std::string_view utf8);

// windows-1252 to UTF-8. Every byte decodes (0x81, 0x8D, 0x8F, 0x90, 0x9D to the C1 controls).
std::string from_cp1252(std::string_view bytes);

}  // namespace tessaro::sql
