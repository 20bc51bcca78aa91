// regstuff, the portable part: cleaning of key and value names.
#include "reader/app/regstuff.h"

#include <cstring>

namespace {

// The characters a key name may keep ('#' and '_' appear twice, harmlessly).
constexpr const char* KeptCharacters =
    "\\~!@#$%^&*()_+|/._#qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890";

bool Kept(char C) {
    return C != '\0' && std::strchr(KeptCharacters, C) != nullptr;
}

} // namespace

std::string SanitiseKeyName(const std::string& Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (char C : Text) {
        char Next = Kept(C) ? C : ' ';
        // Dropping the first of two spaces, repeated, leaves one of each run.
        if (Next == ' ' && !Out.empty() && Out.back() == ' ') continue;
        Out.push_back(Next);
    }
    if (Out.empty()) return "Default";
    return Out;
}
