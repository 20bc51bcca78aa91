// regstuff: the reader's per-user settings, text values in the registry
// under HKEY_CURRENT_USER\SOFTWARE\Pagorix. Key paths and value names are
// cleaned by SanitiseKeyName first, so any book title makes a usable key;
// a backslash is kept and so names a deeper key level.
#pragma once

#include <string>

// Every character outside the kept set (backslash, ~!@#$%^&*()_+|/, full
// stop, a-z, A-Z, 0-9) becomes a space, runs of spaces shrink to one, and
// an empty result is "Default". Works on single-byte ANSI text.
std::string SanitiseKeyName(const std::string& Text);

// The text stored as Name under Path; the empty string when the key or the
// value is missing, cannot be read or is 16384 bytes or longer.
std::string ReadSetting(const std::string& Path, const std::string& Name);

// Stores Value as the text value Name under Path, creating the key as
// needed. Failures are ignored (the value then reads as missing).
void WriteSetting(const std::string& Path, const std::string& Name, const std::string& Value);
