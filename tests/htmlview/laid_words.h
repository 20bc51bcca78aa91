// A page laid out with the test host (16px text advances 8px a byte, lines
// 16px high), and its words looked up by their text: for tests that check
// where words go.
#pragma once

#include <string>

#include "htmlview/dom.h"
#include "htmlview/layout.h"
#include "htmlview/testhost.h"

inline THtDisplayList Lay(const std::string& html, int width = 400, const THtPictureFn& pics = {}) {
    THtTestHost host;
    THtDocument doc = BuildDocument(html, {});
    THtStyledDocument styles = ComputeStyles(doc, THtStyleDefaults());
    THtPictureFn none = [](const std::string&) { return THtPictureInfo(); };
    return LayoutDocument(doc, styles, host, pics ? pics : none, width);
}

// The first text item that is the word, or null.
inline const THtItem* Word(const THtDisplayList& list, const std::string& text) {
    for (const auto& it : list.Items)
        if (it.Type == THtItem::ikText && it.Text == text) return &it;
    return nullptr;
}
