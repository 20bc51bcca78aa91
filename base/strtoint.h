// Whole numbers from text, the one conversion both readers use (page
// numbers typed by the user, INI values, registry values).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Optional leading blanks (space, tab), an optional sign, then decimal
// digits, or hexadecimal ones after "$" or "0x"/"0X"; nothing else may
// follow. Decimal values must lie within int32; hexadecimal ones up to
// $FFFFFFFF, taken as 32 bits ($FFFFFFFF is -1, -$80000000 is the least
// int32). Anything else gives no value.
std::optional<int32_t> ParseInt32(std::string_view s);

// The same after dropping trailing blanks as well.
std::optional<int32_t> ParseInt32Trimmed(std::string_view s);
