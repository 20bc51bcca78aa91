// Web and mail links that the readers may hand to the system shell.
//
// The shell's "open" starts whatever it is given: a program, a document,
// a share. A book is outside input, so only a well-formed web address
// (http or https, with a host) or a mail address goes to the shell; a
// local path, a share, a device name, any other scheme or anything that a
// shell could read as a path is refused. The check is on the text alone.
#pragma once

#include <string_view>

// True when the link names the web or mail (its scheme is "http:",
// "https:" or "mailto:", in any case), whether or not it is well formed.
bool IsWebOrMailLink(std::string_view link);

// True when the link is a well-formed http or https address with a host,
// or a mailto address, and is safe to hand to the shell's "open":
//   http://host[:port][/path][?query][#fragment], host a DNS name or
//   IPv4 address (letters, digits, '-', '_', '.'), or [IPv6] in brackets;
//   mailto:local@domain[,local@domain...][?headers]
// Refused: anything else, a user name or password before the host,
// backslashes, spaces, control bytes, quotes, the characters < > ` | ^ { },
// and links longer than MaxWebLinkLength.
bool IsSafeWebLink(std::string_view link);

inline constexpr size_t MaxWebLinkLength = 2048;
