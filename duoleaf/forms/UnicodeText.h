// UTF-8 and UTF-16 text, one into the other. A byte or a code unit that
// starts no valid character becomes U+FFFD (UTF-16) or its UTF-8 form, so
// damaged text converts without loss of the rest.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view w);
