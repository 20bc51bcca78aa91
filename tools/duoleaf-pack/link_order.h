// link_order: the links, pictures and stylesheets of an HTML page, in the
// order they stand, for the reading order by links (book_files.h).
//
// The scan knows just enough HTML for that: tags, their attributes (in
// double or single quotes or bare), comments, and the raw text of script
// and style elements, which holds no links. Character references in the
// address are decoded (&amp; and numeric ones), as a browser decodes them.
#pragma once

#include <string>
#include <vector>

enum TReferenceKind { rkLink, rkPicture, rkStylesheet };

struct TPageReference {
    TReferenceKind Kind;
    std::string Target; // as written, character references decoded
};

// What html refers to, in document order: the href of a and area elements
// (links), the src of img elements (pictures) and the href of link
// elements whose rel names a stylesheet.
std::vector<TPageReference> PageReferences(const std::string& html);

// The href values of the a and area elements of html, in document order.
std::vector<std::string> PageLinks(const std::string& html);
