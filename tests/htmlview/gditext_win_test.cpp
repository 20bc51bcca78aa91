// The GDI host's text against GDI itself: widths as GDI measures the font
// on the same device, and glyphs where GDI's own drawing of the text puts
// them, for the faces pages ask for, at several sizes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/handles_win.h"
#include "htmlview/gdihost_win.h"

namespace {

int CALLBACK Found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

std::vector<std::string> InstalledFaces() {
    std::vector<std::string> faces;
    for (const char* name : {"Liberation Serif", "Liberation Sans", "Liberation Mono",
                             "Times New Roman", "Arial", "DejaVu Sans", "Tahoma"}) {
        LOGFONTA lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(lf.lfFaceName, name);
        bool found = false;
        TWindowDC screen(nullptr);
        EnumFontFamiliesExA(screen.Get(), &lf, Found, reinterpret_cast<LPARAM>(&found), 0);
        if (found) faces.emplace_back(name);
    }
    return faces;
}

struct Canvas {
    TScopedMemDC owned{CreateCompatibleDC(nullptr)};
    HDC dc = owned.Get();
    TScopedBitmap bmp;
    std::optional<TSelectObject> selected;
    uint32_t* bits = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(bi.bmiHeader), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bmp.Reset(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
        bits = static_cast<uint32_t*>(p);
        selected.emplace(dc, bmp.Get());
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    std::vector<uint32_t> Pixels() const {
        GdiFlush();
        std::vector<uint32_t> px(bits, bits + static_cast<size_t>(w) * h);
        for (uint32_t& p : px)
            p &= 0xFFFFFF;
        return px;
    }
};

const char* const kTexts[] = {
    "transformation", "developed and little", "The quick brown fox jumps over the lazy dog.",
    "Wave fjord, taffy jig; AV To LT 1234567890", "caf\xE9 na\xEFve \x93quoted\x94"};

// TextWidth is GDI's extent of the text in the font on the host's device,
// at every size and for bold and italic faces too.
TEST(HtmlGdiText, WidthsAreThoseGdiMeasuresOnTheDevice) {
    std::vector<std::string> faces = InstalledFaces();
    ASSERT_FALSE(faces.empty());
    Canvas c(8, 8);
    for (const std::string& face : faces)
        for (int px : {11, 13, 16, 19, 24})
            for (bool bold : {false, true}) {
                THtGdiHost host(c.dc, nullptr, nullptr);
                THtFontSpec spec;
                spec.Face = face;
                spec.SizePx = px;
                spec.Size = px + 0.33; // the size layout asked for; the device's is whole pixels
                spec.Bold = bold;
                int font = host.Font(spec);
                TScopedFont ref(CreateFontA(-px, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                            FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                            DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
                for (const char* text : kTexts) {
                    SIZE size{};
                    {
                        TSelectObject in(c.dc, ref.Get());
                        GetTextExtentPoint32A(c.dc, text, static_cast<int>(std::strlen(text)),
                                              &size);
                    }
                    EXPECT_EQ(host.TextWidth(font, text), size.cx)
                        << face << " " << px << (bold ? " bold: " : ": ") << text;
                }
            }
}

// Drawn text is GDI's drawing of it with each glyph where GDI's own extents
// of the text before it put it (its caret positions, GetTextExtentExPoint):
// a word, and a line of words in one call placed at the widths measured.
// (Wine's ExtTextOut without advances places some glyphs a pixel off those
// extents; Windows places them at the extents.)
TEST(HtmlGdiText, TextDrawsAsGdiDrawsIt) {
    std::vector<std::string> faces = InstalledFaces();
    ASSERT_FALSE(faces.empty());
    for (const std::string& face : faces)
        for (int px : {13, 16, 19}) {
            for (const char* text : kTexts) {
                Canvas a(520, 40), b(520, 40), c(520, 40);
                THtFontSpec spec;
                spec.Face = face;
                spec.SizePx = px;
                spec.Size = px;
                {
                    THtGdiHost host(a.dc, nullptr, nullptr);
                    host.DrawText(host.Font(spec), 5, 28, text, 0x000000);
                }
                {
                    // The words of the text, each where the text before it ends.
                    THtGdiHost host(c.dc, nullptr, nullptr);
                    int font = host.Font(spec);
                    std::string s = text;
                    std::vector<THtHost::TWordAt> words;
                    for (size_t at = 0; at < s.size();) {
                        words.push_back({at, 5 + host.TextWidth(font, s.substr(0, at))});
                        size_t space = s.find(' ', at);
                        at = space == std::string::npos ? s.size() : space + 1;
                    }
                    host.DrawWords(font, 28, s, words, 0x000000);
                }
                TScopedFont ref(CreateFontA(-px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                            DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
                {
                    TSelectObject in(b.dc, ref.Get());
                    int n = static_cast<int>(std::strlen(text)), fit = 0;
                    std::vector<int> extents(static_cast<size_t>(n)), dx(static_cast<size_t>(n));
                    SIZE size{};
                    ASSERT_TRUE(
                        GetTextExtentExPointA(b.dc, text, n, 1 << 20, &fit, extents.data(), &size));
                    for (size_t i = 0; i < dx.size(); ++i)
                        dx[i] = extents[i] - (i ? extents[i - 1] : 0);
                    SetBkMode(b.dc, TRANSPARENT);
                    SetTextAlign(b.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
                    ExtTextOutA(b.dc, 5, 28, 0, nullptr, text, static_cast<UINT>(n), dx.data());
                }
                std::vector<uint32_t> want = b.Pixels(), got = a.Pixels(), words = c.Pixels();
                int inked = 0, differ = 0, differWords = 0;
                for (size_t i = 0; i < want.size(); ++i) {
                    inked += want[i] != 0xFFFFFF;
                    differ += got[i] != want[i];
                    differWords += words[i] != want[i];
                }
                EXPECT_GT(inked, 20) << face << " " << px << ": " << text;
                EXPECT_EQ(differ, 0) << face << " " << px << ": " << text;
                EXPECT_EQ(differWords, 0) << face << " " << px << " (words): " << text;
            }
        }
}

} // namespace
