// The document view: load, layout, scrolling, hit-testing, the mouse
// selection and pagination. What a selection copies (copytext.h) and how
// the keys move it (selection.h) are modules of their own.
#include "htmlview/docview.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "base/ascii.h"
#include "htmlview/charset.h"
#include "htmlview/copytext.h"
#include "htmlview/layout_engine.h"
#include "htmlview/plaintext.h"

namespace {

// Windows virtual-key codes the view answers.
constexpr int kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
              kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkA = 0x41,
              kVkC = 0x43;

int LoopOf(const THtNode& n) {
    const std::string* v = n.Attr("loop");
    if (!v) return 1;
    if (SameTextAscii(*v, "infinite")) return -1;
    return AttrInt(n, "loop", 1);
}

const THtNode* FindFirst(const THtNode& n, const char* tag, int depth = 0) {
    if (n.Is(tag)) return &n;
    if (depth > htMaxDepth + 4) return nullptr;
    for (const auto& c : n.Children)
        if (const THtNode* f = FindFirst(*c, tag, depth + 1)) return f;
    return nullptr;
}

} // namespace

void THtDocumentView::SetHost(THtHost* host) {
    if (host_ == host) return;
    host_ = host;
    pictures_.clear();
    background_ = {};
    Relayout();
}

bool THtSourceLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(LowerAscii(x)) <
               static_cast<unsigned char>(LowerAscii(y));
    });
}

THtPictureInfo THtDocumentView::Picture(const std::string& src) {
    auto it = pictures_.find(src);
    if (it != pictures_.end()) return it->second;
    THtPictureInfo info;
    std::vector<uint8_t> bytes;
    if (settings_.ViewImages && host_ && OnPicture && OnPicture(src, bytes) && !bytes.empty()) {
        int w = 0, h = 0;
        int id = -1;
        try {
            id = host_->DecodePicture(bytes.data(), bytes.size(), w, h);
        } catch (const std::bad_alloc&) {
            id = -1; // a picture too large for the memory left shows as missing; the page goes on
        }
        if (id >= 0 && w > 0 && h > 0) info = {id, w, h};
    }
    pictures_.emplace(src, info);
    return info;
}

namespace {
// Moves used's storage, emptied, to spare for the next document (the larger
// of the two), or drops both. Up to a bound: a very long page's storage is
// better given back.
template <typename T> void KeepSpare(std::vector<T>& used, std::vector<T>& spare, bool keep) {
    constexpr size_t kMaxSpareBytes = 16u << 20;
    std::vector<T> v = std::move(used);
    used = std::vector<T>();
    v.clear();
    if (!keep)
        spare = std::vector<T>();
    else if (v.capacity() > spare.capacity() && v.capacity() <= kMaxSpareBytes / sizeof(T))
        spare = std::move(v);
}
} // namespace

void THtDocumentView::Drop(bool keepSpare) {
    maps_.Clear();
    doc_ = THtDocument();
    KeepSpare(styles_.Styles, spareStyles_, keepSpare);
    styles_ = THtStyledDocument();
    KeepSpare(list_.Items, spareItems_, keepSpare);
    list_ = THtDisplayList();
    pictures_.clear();
    sheets_.clear();
    background_ = {};
    if (host_) host_->FreePictures();
    pos_ = xpos_ = 0;
    hover_ = -1;
    pressed_ = {};
    selStart_ = selEnd_ = anchor_ = {};
    dragging_ = dragged_ = false;
}

void THtDocumentView::Unload() {
    if (hadSound_ && OnSound) {
        hadSound_ = false;
        OnSound("", 0, true);
    }
    hadSound_ = false;
    bool had = doc_.Root || !list_.Items.empty();
    Drop(true);
    // The scroll bars wait for the next document's layout: a page of the
    // same length then leaves them as they are.
    if (had && host_) host_->Invalidate();
}

void THtDocumentView::Failed() {
    Drop();
    if (hadSound_ && OnSound) {
        hadSound_ = false;
        try {
            OnSound("", 0, true); // the sound the page started
        } catch (...) {
            // The failure that brought us here is the one to report.
        }
    }
    Changed();
}

void THtDocumentView::Load(std::string text, const THtViewSettings& settings) {
    // The old document goes first: the new one may need its memory.
    Unload();
    settings_ = settings;
    try {
        Build(std::move(text));
    } catch (...) {
        Failed();
        throw;
    }
}

void THtDocumentView::Build(std::string text) {
    text = ToWindows1252(std::move(text));
    if (settings_.PlainTextGuess && LooksLikePlainText(text)) text = PlainTextToHtml(text);
    doc_ = BuildDocument(std::move(text), OnInclude);
    Restyle();
    maps_.Build(*doc_.Root);
    if (const THtNode* snd = FindFirst(*doc_.Root, "bgsound")) {
        const std::string* src = snd->Attr("src");
        if (src && !src->empty() && OnSound) {
            hadSound_ = true;
            OnSound(*src, LoopOf(*snd), false);
        }
    }
    Relayout();
}

bool THtDocumentView::SheetText(const std::string& url, std::string& text) {
    auto it = sheets_.find(url);
    if (it == sheets_.end()) {
        std::string bytes;
        if (sheets_.size() >= htMaxSheets || !OnStyleSheet || !OnStyleSheet(url, bytes))
            bytes.clear();
        if (bytes.size() > htMaxSheetBytes) bytes.resize(htMaxSheetBytes);
        it = sheets_.emplace(url, ToWindows1252(std::move(bytes))).first;
    }
    text = it->second;
    return !text.empty();
}

void THtDocumentView::Restyle() {
    THtStyleDefaults defaults = settings_.Style;
    defaults.IsVisited = [this](const std::string& href) { return visited_.count(href) != 0; };
    defaults.SheetText = [this](const std::string& url, std::string& text) {
        return SheetText(url, text);
    };
    styledFor_ = {width_, height_};
    defaults.Window = styledFor_;
    std::vector<THtStyle> spare = std::move(spareStyles_);
    spareStyles_ = std::vector<THtStyle>();
    styles_ = ComputeStyles(doc_, defaults, std::move(spare));
}

void THtDocumentView::Clear(const THtViewSettings& settings) {
    hadSound_ = false;
    Drop();
    settings_ = settings;
    Changed();
    if (OnSound) OnSound("", 0, true);
}

void THtDocumentView::Resize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // A new height alone lays nothing out again, unless media queries test it.
    bool relayout = width != width_ || (styles_.SizeDependent && height != height_);
    width_ = width;
    height_ = height;
    if (relayout)
        Relayout();
    else
        SetPosition(pos_);
}

void THtDocumentView::Relayout() {
    if (!doc_.Root || !host_) {
        list_ = THtDisplayList();
        Changed();
        return;
    }
    // Keep the text at the top of the window in view across a width change.
    int keep = -1;
    if (pos_ > 0) {
        THtTextPos p = TextPosAt(0, pos_);
        keep = p.Item;
    }
    std::string topText = keep >= 0 ? list_.Items[static_cast<size_t>(keep)].Text : std::string();
    int oldPos = pos_;
    try {
        // Rules of media queries for other window sizes may hold now.
        if (styles_.SizeDependent && (styledFor_.Width != width_ || styledFor_.Height != height_))
            Restyle();
        list_ = LayoutDocument(
            doc_, styles_, *host_, [this](const std::string& s) { return Picture(s); }, width_,
            std::move(spareItems_));
        spareItems_ = std::vector<THtItem>();
        if (!styles_.BodyPicture.empty()) background_ = Picture(styles_.BodyPicture);
    } catch (...) {
        // Pictures may have been decoded for the new host or the list half
        // made: nothing of it is kept.
        Failed();
        throw;
    }
    selStart_ = selEnd_ = anchor_ = {};
    pos_ = oldPos;
    if (oldPos > 0 && keep >= 0 && oldPos < MaxPosition() + height_) {
        // Same item index after relayout of the same document text.
        if (static_cast<size_t>(keep) < list_.Items.size() &&
            list_.Items[static_cast<size_t>(keep)].Text == topText)
            pos_ = list_.Items[static_cast<size_t>(keep)].Box.Top;
    }
    SetPosition(pos_);
}

int THtDocumentView::MaxPosition() const {
    return std::max(0, list_.Height - height_);
}
int THtDocumentView::MaxHPosition() const {
    return std::max(0, list_.Width - width_);
}

void THtDocumentView::SetPosition(int y) {
    pos_ = std::clamp(y, 0, MaxPosition());
    xpos_ = std::clamp(xpos_, 0, MaxHPosition());
    Changed();
}

void THtDocumentView::SetHPosition(int x) {
    xpos_ = std::clamp(x, 0, MaxHPosition());
    Changed();
}

void THtDocumentView::Changed() {
    if (!host_) return;
    host_->ScrollBarChanged(pos_, list_.Height, height_);
    host_->HScrollBarChanged(xpos_, list_.Width, width_);
    host_->Invalidate();
}

bool THtDocumentView::ScrollToAnchor(const std::string& name) {
    auto it = list_.Anchors.find(name);
    if (it == list_.Anchors.end())
        for (auto a = list_.Anchors.begin(); a != list_.Anchors.end(); ++a)
            if (SameTextAscii(a->first, name)) {
                it = a;
                break;
            }
    if (it == list_.Anchors.end()) return false;
    SetPosition(it->second);
    return true;
}

THtPaintState THtDocumentView::PaintState() const {
    THtPaintState st;
    st.Background = styles_.HasBodyBackground ? styles_.BodyBackground : settings_.Background;
    st.BackgroundPicture = background_.Id;
    st.PictureWidth = background_.Width;
    st.PictureHeight = background_.Height;
    st.HoverLink = settings_.OverLinksActive ? hover_ : -1;
    st.OverLink = settings_.OverLink;
    st.OverLinksActive = settings_.OverLinksActive;
    st.NoLinkUnderline = settings_.NoLinkUnderline;
    st.SelStart = std::min(selStart_, selEnd_);
    st.SelEnd = std::max(selStart_, selEnd_);
    return st;
}

void THtDocumentView::Paint() {
    if (!host_) return;
    THtRect clip{xpos_, pos_, xpos_ + width_, pos_ + height_};
    PaintDisplayList(*host_, list_, PaintState(), clip, -xpos_, -pos_);
}

THtDocumentView::THtHotSpot THtDocumentView::HotSpotAt(int x, int y) const {
    int dx = x + xpos_, dy = y + pos_;
    for (auto it = list_.Items.rbegin(); it != list_.Items.rend(); ++it) {
        if (!it->Box.Contains(dx, dy)) continue;
        if (it->Type == THtItem::ikPicture && it->Node && maps_.Count() > 0)
            if (const std::string* use = it->Node->Attr("usemap"))
                if (const THtImageMap* map = maps_.Find(*use)) {
                    // Areas are in the picture's own pixels: a picture drawn
                    // larger or smaller maps the point back.
                    double sx = 1, sy = 1;
                    const std::string* src = it->Node->Attr("src");
                    auto pic = src ? pictures_.find(*src) : pictures_.end();
                    if (pic != pictures_.end() && pic->second.Width > 0 && pic->second.Height > 0) {
                        sx = static_cast<double>(pic->second.Width) / it->Box.Width();
                        sy = static_cast<double>(pic->second.Height) / it->Box.Height();
                    }
                    if (const THtMapArea* area =
                            map->AreaAt((dx - it->Box.Left) * sx, (dy - it->Box.Top) * sy))
                        return {-1, area};
                }
        if (it->Link >= 0) return {it->Link, nullptr};
    }
    // A link is one area over its whole run, as in browsers: the spaces
    // between its words (and between its words and pictures) take the
    // point too, within the height both sides of a space share.
    const THtItem* before = nullptr;
    for (const THtItem& it : list_.Items) {
        if (it.Type != THtItem::ikText && it.Type != THtItem::ikPicture) continue;
        const THtItem* prev = std::exchange(before, &it);
        if (!prev || it.Link < 0 || prev->Link != it.Link || it.LineStart) continue;
        if (dx >= prev->Box.Right && dx < it.Box.Left &&
            dy >= std::max(prev->Box.Top, it.Box.Top) &&
            dy < std::min(prev->Box.Bottom, it.Box.Bottom))
            return {it.Link, nullptr};
    }
    return {};
}

std::string THtDocumentView::HotSpotHref(const THtHotSpot& spot) const {
    if (spot.Area) return spot.Area->Href ? *spot.Area->Href : std::string();
    if (spot.Link >= 0 && static_cast<size_t>(spot.Link) < styles_.Links.size())
        return LinkHref(spot.Link);
    return {};
}

THtTextPos THtDocumentView::TextPosAt(int x, int y) const {
    return ::TextPosAt(list_, host_, x, y);
}

std::string THtDocumentView::SelText() const {
    THtTextPos a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
    if (a == b || a.Item < 0 || !doc_.Body) return "";
    return CopyText(*doc_.Body, styles_, list_, a, b);
}

void THtDocumentView::SelectAll() {
    int first = -1, last = -1;
    for (size_t i = 0; i < list_.Items.size(); ++i)
        if (list_.Items[i].Type == THtItem::ikText) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
    if (first < 0) return;
    selStart_ = {first, 0};
    selEnd_ = {last, static_cast<int>(list_.Items[static_cast<size_t>(last)].Text.size())};
    Changed();
}

void THtDocumentView::MouseMove(int x, int y) {
    THtHotSpot spot = HotSpotAt(x, y);
    int link = spot.Link;
    if (link != hover_) {
        hover_ = link;
        if (settings_.OverLinksActive) Changed();
    }
    if (host_) {
        // A hand over links, a text cursor over text that can be selected.
        bool overText = false;
        if (!spot.IsLink() && !settings_.NoSelect)
            for (const auto& it : list_.Items)
                if (it.Type == THtItem::ikText && it.Box.Contains(x + xpos_, y + pos_)) {
                    overText = true;
                    break;
                }
        host_->SetCursor(spot.IsLink() ? hcHand : overText ? hcIBeam : hcArrow);
    }
    if (dragging_ && !settings_.NoSelect) {
        // Dragging past the top or bottom edge scrolls the text along.
        if (y < 0)
            SetPosition(pos_ - LineStep());
        else if (y >= height_)
            SetPosition(pos_ + LineStep());
        if (x < 0)
            SetHPosition(xpos_ - LineStep());
        else if (x >= width_)
            SetHPosition(xpos_ + LineStep());
        THtTextPos p = TextPosAt(x + xpos_, y + pos_);
        if (!(p == selEnd_)) {
            selStart_ = anchor_;
            selEnd_ = p;
            dragged_ = dragged_ || !(selStart_ == selEnd_);
            Changed();
        }
    }
}

void THtDocumentView::MouseDown(int x, int y, bool shift) {
    pressed_ = HotSpotAt(x, y);
    dragging_ = true;
    dragged_ = false;
    if (settings_.NoSelect) return;
    THtTextPos p = TextPosAt(x + xpos_, y + pos_);
    if (shift && selStart_.Item >= 0) {
        selEnd_ = p;
        anchor_ = selStart_;
        dragged_ = true;
    } else {
        bool had = HasSelection();
        anchor_ = selStart_ = selEnd_ = p;
        if (had) Changed();
    }
}

void THtDocumentView::MouseUp(int x, int y) {
    bool wasDragged = dragged_;
    dragging_ = false;
    THtHotSpot spot = HotSpotAt(x, y);
    THtHotSpot pressed = pressed_;
    pressed_ = {};
    if (!pressed.IsLink() || !(spot == pressed) || wasDragged) return;
    // Copied: the handler may load another document.
    std::string href = HotSpotHref(spot);
    if (visited_.size() < 10000) visited_.insert(href);
    if (OnLink) OnLink(href);
}

void THtDocumentView::DoubleClick(int x, int y) {
    dragging_ = false;
    pressed_ = {};
    if (settings_.NoSelect) return;
    THtTextPos p = TextPosAt(x + xpos_, y + pos_);
    if (p.Item < 0 || !list_.Items[static_cast<size_t>(p.Item)].Box.Contains(x + xpos_, y + pos_))
        return;
    const THtItem& it = list_.Items[static_cast<size_t>(p.Item)];
    // Text items are words; punctuation stuck to a word stays out.
    size_t from = 0, to = it.Text.size();
    auto isWord = [](char c) {
        return IsAsciiLetter(c) || IsAsciiDigit(c) || static_cast<unsigned char>(c) >= 0xC0 ||
               c == '\'' || c == '-';
    };
    while (from < to && !isWord(it.Text[from]))
        ++from;
    while (to > from && !isWord(it.Text[to - 1]))
        --to;
    if (from == to) from = 0, to = it.Text.size();
    selStart_ = anchor_ = {p.Item, static_cast<int>(from)};
    selEnd_ = {p.Item, static_cast<int>(to)};
    Changed();
}

void THtDocumentView::MouseLeave() {
    if (hover_ >= 0) {
        hover_ = -1;
        if (settings_.OverLinksActive) Changed();
    }
}

void THtDocumentView::Wheel(int delta, bool horizontal) {
    if (horizontal)
        SetHPosition(xpos_ - delta * 3 * LineStep() / 120);
    else
        SetPosition(pos_ - delta * 3 * LineStep() / 120);
}

void THtDocumentView::ExtendSelection(THtSelectMove move) {
    THtSelection sel{selStart_, selEnd_, anchor_};
    THtSelectView view;
    view.X = xpos_;
    view.Y = pos_;
    view.Width = width_;
    view.Height = height_;
    view.MaxY = MaxPosition();
    view.Page = std::max(LineStep(), height_ - LineStep());
    if (!MoveSelectionEnd(list_, host_, move, sel, view)) return;
    selStart_ = sel.Start;
    selEnd_ = sel.End;
    anchor_ = sel.Anchor;
    xpos_ = view.X;
    SetPosition(view.Y);
}

bool THtDocumentView::KeyDown(int vk, bool ctrl, bool shift) {
    int page = std::max(LineStep(), height_ - LineStep());
    if (shift && !settings_.NoSelect &&
        (vk == kVkLeft || vk == kVkRight || vk == kVkUp || vk == kVkDown || vk == kVkHome ||
         vk == kVkEnd || vk == kVkPrior || vk == kVkNext)) {
        THtSelectMove move = vk == kVkLeft    ? smLeft
                             : vk == kVkRight ? smRight
                             : vk == kVkUp    ? smUp
                             : vk == kVkDown  ? smDown
                             : vk == kVkPrior ? smPageUp
                             : vk == kVkNext  ? smPageDown
                             : vk == kVkHome  ? (ctrl ? smDocumentStart : smLineStart)
                                              : (ctrl ? smDocumentEnd : smLineEnd);
        ExtendSelection(move);
        return true;
    }
    switch (vk) {
    case kVkUp:
        SetPosition(pos_ - LineStep());
        return true;
    case kVkDown:
        SetPosition(pos_ + LineStep());
        return true;
    case kVkLeft:
        SetHPosition(xpos_ - LineStep());
        return true;
    case kVkRight:
        SetHPosition(xpos_ + LineStep());
        return true;
    case kVkPrior:
        SetPosition(pos_ - page);
        return true;
    case kVkNext:
        SetPosition(pos_ + page);
        return true;
    case kVkSpace:
        SetPosition(pos_ + (shift ? -page : page));
        return true;
    case kVkHome:
        SetPosition(0);
        return true;
    case kVkEnd:
        SetPosition(MaxPosition());
        return true;
    case kVkA:
        if (ctrl && !settings_.NoSelect) {
            SelectAll();
            return true;
        }
        return false;
    case kVkC:
        if (ctrl && host_ && HasSelection()) {
            host_->SetClipboardText(SelText());
            return true;
        }
        return false;
    default:
        return false;
    }
}

THtDisplayList THtDocumentView::LayoutFor(THtHost& host, int width) {
    if (!doc_.Root) return {};
    // Pictures keep the ids they were decoded with: the print host shares them.
    return LayoutDocument(
        doc_, styles_, host,
        [this](const std::string& s) {
            auto it = pictures_.find(s);
            return it == pictures_.end() ? THtPictureInfo() : it->second;
        },
        width);
}

std::vector<int> THtDocumentView::PageBreaks(const THtDisplayList& list, int pageHeight) {
    std::vector<int> tops;
    if (pageHeight <= 0) return tops;
    // A page ends at the lowest place at or above a page's length from its
    // top that no line or picture of at most a page's height starting below
    // the top reaches across; a place less than half a page down is none,
    // and the page is cut at its full length. With those spans by their
    // tops, each page reads only the spans that start on it.
    struct TSpan {
        int Top, Bottom;
    };
    std::vector<TSpan> spans;
    for (const auto& it : list.Items) {
        if (it.Type == THtItem::ikFill || it.Type == THtItem::ikBox || it.Tiled) continue;
        if (it.Box.Bottom <= it.Box.Top || it.Box.Height() > pageHeight) continue;
        spans.push_back({it.Box.Top, it.Box.Bottom});
    }
    std::sort(spans.begin(), spans.end(),
              [](const TSpan& a, const TSpan& b) { return a.Top < b.Top; });
    int top = 0;
    size_t first = 0; // the first span that starts below top
    while (top < list.Height && tops.size() < 100000) {
        tops.push_back(top);
        int bottom = static_cast<int>(
            std::min<long long>(static_cast<long long>(top) + pageHeight, INT_MAX));
        while (first < spans.size() && spans[first].Top <= top)
            ++first;
        // A place is free when no span that starts above it ends below it:
        // the furthest end of those read so far tells.
        int cut = bottom, reach = INT_MIN;
        size_t k = first;
        while (k < spans.size() && spans[k].Top < bottom) {
            int at = spans[k].Top;
            if (reach <= at) cut = at;
            for (; k < spans.size() && spans[k].Top == at; ++k)
                reach = std::max(reach, spans[k].Bottom);
        }
        if (reach <= bottom) cut = bottom;
        if (cut < static_cast<long long>(top) + pageHeight / 2) cut = bottom;
        top = cut;
    }
    return tops;
}
