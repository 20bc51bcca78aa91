// URLs of a page's own files: references that linked style sheets make
// (@import, url(...)) are written from the sheet's place, and the viewer
// hands them on from the page's place, as a browser resolves them.
#pragma once

#include <string>
#include <string_view>

// url read from where base lies: a relative url joined to base's folder
// (the part up to its last '/' or '\'), with "." and ".." steps taken; a
// ".." above base's first folder stays in front ("../x.css" from "a.css").
// A url with a scheme ("http:", a drive "C:"), one from the root ("/x",
// "\x"), one that is only an anchor ("#x") and any url from an empty base
// come back as written.
std::string ResolveUrl(std::string_view base, std::string_view url);

// The address in a CSS url(...) or a quoted string at the start of text
// (spaces around it, quotes and escapes of quotes dropped); false when
// text starts with neither.
bool ReadCssUrl(std::string_view text, std::string& url, size_t* end = nullptr);
