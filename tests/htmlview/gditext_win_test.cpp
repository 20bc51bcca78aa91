// The GDI host's text against GDI itself: widths of the fonts' design as
// GDI measures them, and each word drawn with GDI's own spacing of its
// glyphs on the device, for the faces pages ask for, at several sizes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// GDI's extent of text in a face at a pixel size (negative: an em size).
int Extent(HDC dc, const std::string& face, int px, bool bold, const std::string& text) {
    TScopedFont f(CreateFontA(px, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
    TSelectObject in(dc, f.Get());
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The kerning GDI gives the text's neighbouring letters (pairs with a space
// left out) in a face at a pixel size (negative: an em size).
int Kerning(HDC dc, const std::string& face, int px, bool bold, const std::string& text) {
    TScopedFont f(CreateFontA(px, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
    TSelectObject in(dc, f.Get());
    std::vector<KERNINGPAIR> pairs(GetKerningPairsA(dc, 0, nullptr));
    pairs.resize(GetKerningPairsA(dc, static_cast<DWORD>(pairs.size()), pairs.data()));
    int sum = 0;
    for (size_t i = 1; i < text.size(); ++i)
        for (const KERNINGPAIR& p : pairs)
            if (p.wFirst == static_cast<unsigned char>(text[i - 1]) &&
                p.wSecond == static_cast<unsigned char>(text[i]) && text[i - 1] != ' ' &&
                text[i] != ' ') {
                sum += p.iKernAmount; // the first entry of a pair counts
                break;
            }
    return sum;
}

// TextWidth is the width the font's design gives the text at the size
// asked for (GDI's extent at a 2048px em, kerned as browsers kern it, and
// scaled), not the device's hinted one, at every size and for bold faces
// too.
TEST(HtmlGdiText, WidthsAreThoseOfTheFontsDesign) {
    std::vector<std::string> faces = InstalledFaces();
    ASSERT_FALSE(faces.empty());
    Canvas c(8, 8);
    int hintedDiffer = 0;
    for (const std::string& face : faces)
        for (int px : {11, 13, 16, 19, 24})
            for (bool bold : {false, true}) {
                THtGdiHost host(c.dc, nullptr, nullptr);
                THtFontSpec spec;
                spec.Face = face;
                spec.SizePx = px;
                spec.Size = px + 0.33; // the size layout asked for
                spec.Bold = bold;
                int font = host.Font(spec);
                for (const char* text : kTexts) {
                    long design = Extent(c.dc, face, -2048, bold, text) +
                                  Kerning(c.dc, face, -2048, bold, text);
                    EXPECT_EQ(host.TextWidth(font, text), std::lround(design * spec.Size / 2048))
                        << face << " " << px << (bold ? " bold: " : ": ") << text;
                    hintedDiffer +=
                        host.TextWidth(font, text) != Extent(c.dc, face, -px, bold, text);
                }
            }
    // Hinting changes some widths: the check above tells the two apart.
    EXPECT_GT(hintedDiffer, 0);
}

// Kerned pairs come closer than their letters measured apart, and a space
// between them keeps them apart as if unkerned.
TEST(HtmlGdiText, LettersOfAKerningPairComeCloser) {
    std::vector<std::string> faces = InstalledFaces();
    if (std::find(faces.begin(), faces.end(), "Liberation Serif") == faces.end())
        GTEST_SKIP() << "Liberation Serif is not installed";
    Canvas c(8, 8);
    THtGdiHost host(c.dc, nullptr, nullptr);
    THtFontSpec spec;
    spec.Face = "Liberation Serif";
    spec.SizePx = 100;
    spec.Size = 100;
    int font = host.Font(spec);
    for (const char* pair : {"AV", "To", "LT"}) {
        std::string a(1, pair[0]), b(1, pair[1]);
        EXPECT_LT(host.TextWidth(font, pair), host.TextWidth(font, a) + host.TextWidth(font, b))
            << pair;
        const std::string apart = a + " " + b;
        EXPECT_EQ(host.TextWidth(font, apart),
                  std::lround(Extent(c.dc, spec.Face, -2048, false, apart) * 100 / 2048.0))
            << pair;
    }
    // font-kerning: none measures the letters as they are.
    spec.Kerning = false;
    int plain = host.Font(spec);
    EXPECT_NE(plain, font);
    for (const char* pair : {"AV", "To", "LT"})
        EXPECT_EQ(host.TextWidth(plain, pair),
                  std::lround(Extent(c.dc, spec.Face, -2048, false, pair) * 100 / 2048.0))
            << pair;
}

// Drawn text is GDI's drawing of each word with its glyphs spaced as GDI
// spaces them on the device (its caret positions, GetTextExtentExPoint),
// fitted evenly to the word's design width, and each word where the
// design widths of the text before it put it: text drawn in one call, and
// a line of words placed at the widths measured, alike.
TEST(HtmlGdiText, WordsAreDrawnWithTheDevicesSpacingAtTheirMeasuredPlaces) {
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
                std::string s = text;
                {
                    THtGdiHost host(a.dc, nullptr, nullptr);
                    host.DrawText(host.Font(spec), 5, 28, text, 0x000000);
                }
                {
                    // The words of the text, each where the text before it ends.
                    THtGdiHost host(c.dc, nullptr, nullptr);
                    int font = host.Font(spec);
                    std::vector<THtHost::TWordAt> words;
                    for (size_t at = 0; at < s.size();) {
                        words.push_back({at, 5 + host.TextWidth(font, s.substr(0, at))});
                        size_t space = s.find(' ', at);
                        at = space == std::string::npos ? s.size() : space + 1;
                    }
                    host.DrawWords(font, 28, s, words, 0x000000);
                }
                // The reference: GDI's own caret positions in each word,
                // scaled to the word's design width.
                auto design = [&](const std::string& t) {
                    return static_cast<int>(std::lround((Extent(b.dc, face, -2048, false, t) +
                                                         Kerning(b.dc, face, -2048, false, t)) *
                                                        static_cast<double>(px) / 2048));
                };
                TScopedFont ref(CreateFontA(-px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                            DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
                {
                    TSelectObject in(b.dc, ref.Get());
                    std::vector<int> dx(s.size(), 0);
                    int pen = 0;
                    for (size_t at = 0; at < s.size();) {
                        size_t end = s.find(' ', at);
                        if (end == std::string::npos) end = s.size();
                        std::string word = s.substr(at, end - at);
                        int n = static_cast<int>(word.size()), fit = 0, width = design(word);
                        std::vector<int> carets(word.size());
                        SIZE size{};
                        ASSERT_TRUE(GetTextExtentExPointA(b.dc, word.c_str(), n, 1 << 20, &fit,
                                                          carets.data(), &size));
                        int start = design(s.substr(0, at)), prev = 0;
                        dx[at ? at - 1 : 0] += at ? start - pen : 0; // the space before it
                        pen = start;
                        for (size_t i = 0; i < word.size(); ++i) {
                            int pos = static_cast<int>(std::llround(static_cast<double>(carets[i]) *
                                                                    width / carets.back()));
                            dx[at + i] = pos - prev;
                            prev = pos;
                        }
                        pen += width;
                        at = end + 1;
                    }
                    SetBkMode(b.dc, TRANSPARENT);
                    SetTextAlign(b.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
                    ExtTextOutA(b.dc, 5, 28, 0, nullptr, s.c_str(), static_cast<UINT>(s.size()),
                                dx.data());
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
