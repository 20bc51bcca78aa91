// Fuzz target: arbitrary bytes as a page, through the whole engine and the
// control (include comments answered with part of the input, pictures given
// the input's bytes), laid out at two widths, painted, selected, copied and
// paginated with the test host; the selection moved with keys and the
// view scrolled sideways.
#include <cstddef>
#include <cstdint>
#include <string>

#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "htmlview/testhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    THtTestHost host(64, 48);
    THTMLViewer v;
    v.SetClientSize(64, 48);
    v.SetHost(&host);
    TMemoryStream picture;
    picture.WriteBuffer(data, static_cast<int32_t>(size));
    std::string include = text.substr(0, std::min<size_t>(size, 64));
    v.OnInclude = [&](TObject*, const std::string&, std::unique_ptr<TStringList>,
                      const char*& buffer, int& n) {
        buffer = include.data();
        n = static_cast<int>(include.size());
    };
    v.OnImageRequest = [&](TObject*, const std::string&, TMemoryStream*& s) { s = &picture; };
    v.LoadFromString(text);
    v.Paint();
    v.MouseDown(5, 5, false);
    v.MouseMove(60, 40);
    v.MouseUp(60, 40);
    (void)v.SelText();
    v.KeyDown(0x23, false, false);
    v.Paint();
    // Keyboard selection, driven by the first bytes; then sideways.
    static const int kKeys[] = {0x25, 0x26, 0x27, 0x28, 0x24, 0x23};
    for (size_t k = 0; k < std::min<size_t>(size, 16); ++k)
        v.KeyDown(kKeys[data[k] % 6], false, true);
    (void)v.SelText();
    v.SetHPosition(1 << 20);
    v.Paint();
    v.SetClientSize(400, 48);
    v.Paint();
    THtDisplayList print = v.View().LayoutFor(host, 300);
    (void)THtDocumentView::PageBreaks(print, 100);
    v.Clear();
    return 0;
}
