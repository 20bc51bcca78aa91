// bookrefs: which archive member a reference in a book page names.
//
// duoleaf-pack stores a file of a subfolder under a name whose file-name
// part (the text after the last backslash or colon, which the archive
// compares) is its path in the book with forward slashes, for example
// "C:\Book\images/up.png". A reference written "images/up.png" on a page of
// the book's top folder then finds it under the archive's own name rules.
// A page of a subfolder ("sub/page.html") writes its references relative
// to its own folder ("../images/up.png"), as a browser reads them, so a
// reference is resolved against the page's name first.
//
// The rule, for a page found under pageName and a reference without its
// "#" part:
// - A reference with a backslash or a colon (a Windows path, a drive, a
//   scheme) stays as it is written: the archive takes its file-name part,
//   as it always did.
// - Any other is a relative address: what follows a "?" is cut, "%XX"
//   escapes are decoded, and the path is joined to the page's folder (the
//   page name up to its last "/"), or taken from the book's top when it
//   starts with "/". Then "." segments and a ".." with the segment before
//   it are removed; a ".." at the top is dropped, as browsers drop it.
// The names to try are the resolved one and then, when it differs, the
// reference as written. A page of the top folder that refers to a name
// without "/", ".", "?" or "%" resolves to exactly what it wrote, so books
// packed flat, as duoleaf-pack packed every book before, read as before;
// a resolved name that is not in the book falls back to the written one.
#pragma once

#include <string>
#include <vector>

// The resolved name of reference on the page pageName (see above).
std::string ResolveBookReference(const std::string& pageName, const std::string& reference);

// The names to look the reference up by, in order: the resolved one, then
// the reference as written when that differs.
std::vector<std::string> BookReferenceNames(const std::string& pageName,
                                            const std::string& reference);
