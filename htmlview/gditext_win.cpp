// The GDI host's fonts and text (see gdihost_win.h): the face picked from
// a font description's families, one GDI font per description, metrics
// with the line gap shared out above and below, text measured by the
// advances of the font's design and each word drawn with the device's own
// (hinted) advances fitted to its measured width.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "htmlview/gdihost_win.h"

namespace {

int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Advances are read at this em size, where hinting no longer rounds them,
// and scaled: text then takes the width its font was designed for at any
// size and on any device, as browsers lay it out.
constexpr int kDesignEm = 2048;

bool IsSpace(char c) {
    return c == ' ';
}

// The font's kerning pairs (the font selected in dc) by character, as
// browsers kern text. Pairs with a space are left out: words and the
// spaces between them are measured apart.
void ReadKerning(HDC dc, std::vector<std::vector<int16_t>>& kerns) {
    kerns.assign(256, {});
    DWORD n = GetKerningPairsA(dc, 0, nullptr);
    if (n == 0 || n > (1u << 20)) return;
    std::vector<KERNINGPAIR> pairs(n);
    n = GetKerningPairsA(dc, n, pairs.data());
    for (DWORD i = 0; i < n && i < pairs.size(); ++i) {
        const KERNINGPAIR& p = pairs[i];
        if (p.wFirst > 255 || p.wSecond > 255 || p.iKernAmount == 0 || p.wFirst == ' ' ||
            p.wSecond == ' ')
            continue;
        std::vector<int16_t>& row = kerns[p.wFirst];
        if (row.empty()) row.assign(256, 0);
        // A pair listed twice: its first entry counts.
        if (row[p.wSecond] == 0)
            row[p.wSecond] = static_cast<int16_t>(std::clamp(p.iKernAmount, -32768, 32767));
    }
}

} // namespace

bool THtGdiHost::Installed(const std::string& face) {
    auto it = installed_.find(face);
    if (it != installed_.end()) return it->second;
    bool found = false;
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, face.c_str());
    TWindowDC screen(nullptr);
    EnumFontFamiliesExA(screen.Get(), &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    installed_.emplace(face, found);
    return found;
}

std::string THtGdiHost::PickFace(const std::string& faces) {
    std::vector<std::string> list;
    size_t i = 0;
    while (i <= faces.size()) {
        size_t comma = faces.find(',', i);
        if (comma == std::string::npos) comma = faces.size();
        std::string face = faces.substr(i, comma - i);
        i = comma + 1;
        if (face.empty() || face.size() >= LF_FACESIZE) continue;
        if (Installed(face)) return face;
        list.push_back(face);
    }
    // None installed: a metric twin of one of them where there is one (as
    // on systems that carry the Liberation fonts), else the system
    // substitutes for the first.
    static const std::pair<const char*, const char*> kTwins[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"}};
    for (const std::string& face : list)
        for (const auto& [name, twin] : kTwins)
            if (SameTextAscii(face, name) && Installed(twin)) return twin;
    return list.empty() ? std::string() : list.front();
}

int THtGdiHost::Font(const THtFontSpec& spec) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].Spec == spec) return static_cast<int>(i);
    // A page that asks for ever more fonts gets the nearest size of those it
    // has: the process's drawing objects are finite.
    if (fonts_.size() >= kMaxFonts) {
        size_t best = 0;
        for (size_t i = 1; i < fonts_.size(); ++i)
            if (std::abs(fonts_[i].Spec.SizePx - spec.SizePx) <
                std::abs(fonts_[best].Spec.SizePx - spec.SizePx))
                best = i;
        return static_cast<int>(best);
    }
    std::string face = PickFace(spec.Face);
    HFONT h = CreateFontA(-std::max(1, spec.SizePx), 0, 0, 0, spec.Bold ? FW_BOLD : FW_NORMAL,
                          spec.Italic, spec.Underline, spec.StrikeOut, static_cast<BYTE>(charSet_),
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    TScopedFont owned(h);
    if (!h) h = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts_.push_back({spec, std::move(owned), h, {}, false, {}, {}, {}, face, 1.0});
    return static_cast<int>(fonts_.size() - 1);
}

void THtGdiHost::Select(int font) {
    if (font == selected_ || font < 0 || static_cast<size_t>(font) >= fonts_.size() || !dc_) return;
    HGDIOBJ old = SelectObject(dc_, fonts_[static_cast<size_t>(font)].Handle);
    if (!originalFont_) originalFont_ = old;
    selected_ = font;
}

THtFontMetrics THtGdiHost::Metrics(int font) {
    if (font < 0 || static_cast<size_t>(font) >= fonts_.size()) return {};
    FontEntry& f = fonts_[static_cast<size_t>(font)];
    if (!f.HaveMetrics) {
        Select(font);
        TEXTMETRICA tm{};
        // The font's line gap is shared out above and below, as browsers
        // space their lines.
        if (dc_ && GetTextMetricsA(dc_, &tm))
            f.Metrics = {tm.tmAscent + tm.tmExternalLeading / 2,
                         tm.tmDescent + tm.tmExternalLeading - tm.tmExternalLeading / 2};
        else
            f.Metrics = {f.Spec.SizePx * 4 / 5, f.Spec.SizePx / 5};
        f.HaveMetrics = true;
    }
    return f.Metrics;
}

const std::vector<int>& THtGdiHost::Advances(int font) {
    FontEntry& f = fonts_[static_cast<size_t>(font)];
    if (f.Advances.empty()) {
        f.Advances.assign(256, 0);
        const THtFontSpec& sp = f.Spec;
        TScopedFont big(CreateFontA(-kDesignEm, 0, 0, 0, sp.Bold ? FW_BOLD : FW_NORMAL, sp.Italic,
                                    FALSE, FALSE, static_cast<BYTE>(charSet_), OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, f.Face.c_str()));
        TScopedMemDC mem(CreateCompatibleDC(nullptr));
        if (big && mem) {
            TSelectObject selected(mem.Get(), big.Get());
            if (!GetCharWidth32A(mem.Get(), 0, 255, f.Advances.data())) f.Advances.assign(256, 0);
            if (sp.Kerning) ReadKerning(mem.Get(), f.Kerns);
        }
        if (f.Kerns.empty()) f.Kerns.assign(256, {});
        f.Scale = sp.Size > 0 ? sp.Size : std::max(1, sp.SizePx);
    }
    return f.Advances;
}

const std::vector<int>& THtGdiHost::DeviceAdvances(int font) {
    FontEntry& f = fonts_[static_cast<size_t>(font)];
    if (f.Device.empty()) {
        f.Device.assign(256, 0);
        // The device's own advances of the font as drawn; a host without a
        // device yet reads the screen's.
        TScopedMemDC screen(dc_ ? nullptr : CreateCompatibleDC(nullptr));
        HDC dc = dc_ ? dc_ : screen.Get();
        if (dc) {
            TSelectObject selected(dc, f.Handle);
            if (!GetCharWidth32A(dc, 0, 255, f.Device.data())) f.Device.assign(256, 0);
            if (dc == dc_) selected_ = -1; // the font selected before is back
        }
    }
    return f.Device;
}

long long THtGdiHost::DesignWidth(int font, std::string_view text) {
    const std::vector<int>& adv = Advances(font);
    const std::vector<std::vector<int16_t>>& kerns = fonts_[static_cast<size_t>(font)].Kerns;
    long long total = 0;
    const std::vector<int16_t>* row = nullptr; // the pairs the character before begins
    for (unsigned char c : text) {
        total += adv[c];
        if (row && !row->empty()) total += (*row)[c];
        row = &kerns[c];
    }
    return total;
}

int THtGdiHost::TextWidth(int font, std::string_view text) {
    if (text.empty() || font < 0 || static_cast<size_t>(font) >= fonts_.size()) return 0;
    long long total = DesignWidth(font, text);
    double size = fonts_[static_cast<size_t>(font)].Scale;
    return static_cast<int>(
        std::min<double>(std::lround(static_cast<double>(total) * size / kDesignEm), 1 << 30));
}

long long THtGdiHost::TextWidth64(int font, std::string_view text) {
    if (text.empty() || font < 0 || static_cast<size_t>(font) >= fonts_.size()) return 0;
    long long total = DesignWidth(font, text);
    double size = fonts_[static_cast<size_t>(font)].Scale;
    return std::llround(
        std::min<double>(static_cast<double>(total) * size * 64 / kDesignEm, 64.0 * (1 << 30)));
}

void THtGdiHost::Fit(int font, std::string_view text, size_t from, size_t to, int span) {
    const std::vector<int>& dev = DeviceAdvances(font);
    long long total = 0;
    for (size_t i = from; i < to; ++i)
        total += dev[static_cast<unsigned char>(text[i])];
    long long sum = 0;
    int prev = 0;
    size_t count = to - from;
    for (size_t i = from; i < to; ++i) {
        sum += dev[static_cast<unsigned char>(text[i])];
        // Glyph i's end: its share of the span; glyphs without an advance
        // share it out equally.
        int pos = total > 0
                      ? static_cast<int>(std::llround(static_cast<double>(sum) * span / total))
                      : static_cast<int>(static_cast<long long>(span) *
                                         static_cast<long long>(i - from + 1) /
                                         static_cast<long long>(count));
        dx_[i] = pos - prev;
        prev = pos;
    }
}

void THtGdiHost::DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) {
    if (text.empty() || font < 0 || static_cast<size_t>(font) >= fonts_.size()) return;
    if (!dc_) return;
    size_t n = std::min<size_t>(text.size(), 32767);
    text = text.substr(0, n);
    dx_.resize(n);
    // Word by word, each fitted to its measured width from where TextWidth
    // of the text before it puts it, the spaces after it reaching to the next.
    Advances(font); // reads the scale too
    double size = fonts_[static_cast<size_t>(font)].Scale;
    auto scaled = [&](long long design) {
        return static_cast<int>(std::llround(static_cast<double>(design) * size / kDesignEm));
    };
    long long before = 0; // design advances of the text before i
    for (size_t i = 0; i < n;) {
        size_t end = i;
        while (end < n && !IsSpace(text[end]))
            ++end;
        size_t next = end;
        while (next < n && IsSpace(text[next]))
            ++next;
        long long word = DesignWidth(font, text.substr(i, end - i));
        long long spaces = DesignWidth(font, text.substr(end, next - end));
        int start = scaled(before), width = scaled(word);
        Fit(font, text, i, end, width);
        if (next > end) Fit(font, text, end, next, scaled(before + word + spaces) - start - width);
        before += word + spaces;
        i = next;
    }
    Select(font);
    SetTextColor(dc_, colour);
    SetBkMode(dc_, TRANSPARENT);
    UINT align = SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    const FontEntry& f = fonts_[static_cast<size_t>(font)];
    Emit(x, baselineY, text, !f.Spec.Underline && !f.Spec.StrikeOut);
    SetTextAlign(dc_, align);
}

void THtGdiHost::DrawWords(int font, int baselineY, std::string_view text,
                           const std::vector<TWordAt>& words, THtColor colour) {
    if (text.empty() || words.empty() || font < 0 || static_cast<size_t>(font) >= fonts_.size())
        return;
    if (!dc_) return;
    const FontEntry& f = fonts_[static_cast<size_t>(font)];
    if (text.size() > 32767) {
        THtHost::DrawWords(font, baselineY, text, words, colour);
        return;
    }
    // An underline or strike-out runs on through the spaces between the
    // words, as in one call of the whole text: those keep their spaces.
    bool lined = f.Spec.Underline || f.Spec.StrikeOut;
    size_t n = text.size();
    dx_.resize(n);
    // Each word fitted to its measured width from where it is put, and the
    // spaces after it reaching to the next word (justified lines put that
    // further).
    int x0 = words[0].X;
    for (size_t w = 0; w < words.size(); ++w) {
        size_t from = w == 0 ? 0 : std::min(words[w].Offset, n);
        size_t to = w + 1 < words.size() ? std::min(words[w + 1].Offset, n) : n;
        if (to <= from) continue;
        size_t end = to;
        while (end > from && IsSpace(text[end - 1]))
            --end;
        int width = TextWidth(font, text.substr(from, end - from));
        Fit(font, text, from, end, width);
        if (end < to) {
            int rest = w + 1 < words.size() ? words[w + 1].X - words[w].X - width
                                            : TextWidth(font, text.substr(end, to - end));
            Fit(font, text, end, to, rest);
        }
    }
    Select(font);
    SetTextColor(dc_, colour);
    SetBkMode(dc_, TRANSPARENT);
    UINT align = SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    Emit(x0, baselineY, text, !lined);
    SetTextAlign(dc_, align);
}

void THtGdiHost::Emit(int x, int baselineY, std::string_view text, bool dropSpaces) {
    // A space puts no pixel down but costs a text call as much as a letter
    // does (under wine about half a microsecond each): its advance goes to
    // the glyph before it, or moves the start, and every glyph stays where
    // it was. Not where the font draws a line under or through the spaces.
    size_t n = text.size(), k = 0;
    if (dropSpaces) {
        chars_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (text[i] == ' ') {
                if (k > 0)
                    dx_[k - 1] += dx_[i];
                else
                    x += dx_[i];
                continue;
            }
            chars_[k] = text[i];
            dx_[k] = dx_[i];
            ++k;
        }
        text = std::string_view(chars_.data(), k);
    }
    if (!text.empty())
        ExtTextOutA(dc_, x, baselineY, 0, nullptr, text.data(), static_cast<UINT>(text.size()),
                    dx_.data());
}
