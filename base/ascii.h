// ASCII case for the single-byte text of books, archives and pages.
//
// Only A-Z and a-z change; every other byte (Windows-1252 letters
// included) stays as it is, so the result never depends on a locale.
#pragma once

#include <string>
#include <string_view>

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
constexpr bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string LowerCaseAscii(std::string_view s);
std::string UpperCaseAscii(std::string_view s);
void LowerCaseAsciiInPlace(std::string& s);

// Equal when A-Z and a-z are taken as the same.
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view s, std::string_view prefix);
