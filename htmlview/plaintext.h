// Plain text among pages: duoleaf hands text files over as HTML, and a
// text file may well mention a tag ("start each paragraph with <p>") or
// hold a '<' in prose ("a < b"). A text is read as HTML when it starts
// with markup, holds a comment or declaration, names a document part
// (html, head, body, title, frameset), or has known tags on at least every
// other line; anything else is shown as written.
#pragma once

#include <string>

// True when the text holds no markup a browser would take for HTML, so that
// it is shown as plain text.
bool LooksLikePlainText(const std::string& text);
// Wraps plain text into a document that shows it as written, lines kept.
std::string PlainTextToHtml(const std::string& text);
