// The document view: load, layout, scrolling, hit-testing and selection.
#include "htmlview/docview.h"

#include <algorithm>
#include <climits>
#include <new>
#include <unordered_map>

#include "base/ascii.h"
#include "htmlview/charset.h"
#include "htmlview/layout_engine.h"
#include "htmlview/plaintext.h"

namespace {

// Windows virtual-key codes the view answers.
constexpr int kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
              kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkA = 0x41, kVkC = 0x43;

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

// Copying: the text between two words is what a browser's innerText puts
// there. The document is read in order as tokens: a block's edges ask for
// at least one line break (a paragraph's for two, making an empty line), a
// <br> is a line break of its own, a cell that has another after it in its
// row ends with a tab and a row that has another after it in its table with
// a line break. Runs of edges make as many breaks as the most any of them
// asks for; breaks, tabs and edges around no text are not copied, nor is a
// <br> that ends a block.
struct THtCopyToken {
    enum Kind : unsigned char {
        ctText,     // a text node
        ctBreaks,   // a block's edge: Count line breaks at least
        ctNewline,  // <br>, or the end of a row another follows
        ctTab,      // the end of a cell another follows in its row
        ctPicture,  // a picture in the line
    } Type = ctText;
    int Count = 0;
    const THtNode* Node = nullptr;
};

bool HasDisplay(const THtNode& n, const THtStyledDocument& st, THtDisplay d) {
    return n.Type == THtNode::nkElement && n.StyleIndex >= 0 &&
           static_cast<size_t>(n.StyleIndex) < st.Styles.size() &&
           st.Styles[static_cast<size_t>(n.StyleIndex)].Display == d;
}

// The last row of a table, directly in it or in a row group of it.
const THtNode* LastRow(const THtNode& table, const THtStyledDocument& st) {
    const THtNode* last = nullptr;
    for (const auto& c : table.Children) {
        if (HasDisplay(*c, st, dsRow)) last = c.get();
        else if (HasDisplay(*c, st, dsRowGroup))
            for (const auto& r : c->Children)
                if (HasDisplay(*r, st, dsRow)) last = r.get();
    }
    return last;
}

// lastRow: the last row of the table n is or is in.
void AddCopyTokens(const THtNode& n, const THtStyledDocument& st, std::vector<THtCopyToken>& out,
                   const THtNode* lastRow) {
    const THtNode* lastCell = nullptr;
    for (const auto& child : n.Children)
        if (HasDisplay(*child, st, dsCell)) lastCell = child.get();
    for (const auto& child : n.Children) {
        const THtNode& c = *child;
        if (c.Type == THtNode::nkText) {
            if (!c.Text.empty()) out.push_back({THtCopyToken::ctText, 0, &c});
            continue;
        }
        if (c.StyleIndex < 0 || static_cast<size_t>(c.StyleIndex) >= st.Styles.size()) continue;
        THtDisplay d = st.Styles[static_cast<size_t>(c.StyleIndex)].Display;
        if (d == dsNone) continue;
        if (c.Is("br")) {
            out.push_back({THtCopyToken::ctNewline, 0, &c});
            continue;
        }
        if (c.Is("img")) {
            // A picture in the line keeps the spaces on both sides of it;
            // a floating one stands aside and keeps none.
            const std::string* align = c.Attr("align");
            if (!align || (!SameTextAscii(*align, "left") && !SameTextAscii(*align, "right")))
                out.push_back({THtCopyToken::ctPicture, 0, &c});
            continue;
        }
        bool block = d == dsBlock || d == dsListItem || d == dsTable || d == dsCaption;
        int breaks = c.Is("p") ? 2 : block ? 1 : 0;
        if (breaks) out.push_back({THtCopyToken::ctBreaks, breaks, &c});
        AddCopyTokens(c, st, out, d == dsTable ? LastRow(c, st) : d == dsRowGroup ? lastRow : nullptr);
        if (breaks) out.push_back({THtCopyToken::ctBreaks, breaks, &c});
        if (d == dsCell && &c != lastCell) out.push_back({THtCopyToken::ctTab, 0, &c});
        if (d == dsRow && &c != lastRow) out.push_back({THtCopyToken::ctNewline, 0, &c});
    }
}

std::vector<THtCopyToken> CopyTokens(const THtNode& body, const THtStyledDocument& styles) {
    std::vector<THtCopyToken> out;
    AddCopyTokens(body, styles, out, nullptr);
    return out;
}

// What is copied between the text of token from and the text item next (of
// token to): the breaks and tabs of the tokens between, else the spaces
// around pictures between, else the item's own space or line break. A line
// break when either is -1 or the two are out of order.
std::string CopySeparator(const std::vector<THtCopyToken>& tokens, int from, int to, const THtItem& next,
                          const THtStyledDocument& styles) {
    if (from < 0 || to < 0 || to < from) return "\r\n";  // out of the document's order: a line of its own
    std::string sep;
    int breaks = 0;
    for (int k = from + 1; k < to; ++k) {
        const THtCopyToken& t = tokens[static_cast<size_t>(k)];
        if (t.Type == THtCopyToken::ctBreaks) {
            breaks = std::max(breaks, t.Count);
            continue;
        }
        if (t.Type == THtCopyToken::ctText || t.Type == THtCopyToken::ctPicture) continue;
        if (t.Type == THtCopyToken::ctNewline && t.Node->Is("br")) {
            // A <br> that ends a block ends its line and makes no empty one
            // (as on the screen, and in a browser's copy).
            int n = k + 1;
            while (n < to && tokens[static_cast<size_t>(n)].Type == THtCopyToken::ctText) ++n;
            if (n < to && tokens[static_cast<size_t>(n)].Type == THtCopyToken::ctBreaks) continue;
        }
        for (; breaks > 0; --breaks) sep += "\r\n";
        sep += t.Type == THtCopyToken::ctTab ? "\t" : "\r\n";
    }
    for (; breaks > 0; --breaks) sep += "\r\n";
    if (!sep.empty()) return sep;
    const THtNode* parent = next.Node ? next.Node->Parent : nullptr;
    bool pre = false;
    if (parent && parent->StyleIndex >= 0 && static_cast<size_t>(parent->StyleIndex) < styles.Styles.size()) {
        THtWhiteSpace ws = styles.Styles[static_cast<size_t>(parent->StyleIndex)].WhiteSpace;
        pre = ws == wsPre || ws == wsPreWrap;
    }
    if (!pre) {
        // Pictures between: a space each side of each one where the text
        // has one. Blank text between two pictures is such a space.
        auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; };
        bool pictures = false, space = false;
        std::string spaces;
        const THtNode* last = tokens[static_cast<size_t>(from)].Node;
        space = !last->Text.empty() && blank(last->Text.back());
        for (int k = from + 1; k < to; ++k) {
            const THtCopyToken& t = tokens[static_cast<size_t>(k)];
            if (t.Type == THtCopyToken::ctText) {
                space = true;  // only blank text lies between two text items
            } else if (t.Type == THtCopyToken::ctPicture) {
                pictures = true;
                if (space) spaces += ' ';
                space = false;
            }
        }
        if (pictures) {
            if (space || (!next.Node->Text.empty() && blank(next.Node->Text.front()))) spaces += ' ';
            return spaces;
        }
    }
    if (next.SpaceBefore) return std::string(std::max<size_t>(next.Spaces, 1), ' ');
    if (!next.LineStart) return "";
    // A new line with nothing between: a wrapped line goes on after a
    // space; in preformatted text the text's own line ends stay.
    if (!pre) return " ";
    std::string lines;
    for (int k = 0; k <= static_cast<int>(next.BlankLines); ++k) lines += "\r\n";
    return lines;
}

}  // namespace

void THtDocumentView::SetHost(THtHost* host) {
    if (host_ == host) return;
    host_ = host;
    pictures_.clear();
    background_ = {};
    Relayout();
}

bool THtSourceLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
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
            id = -1;  // a picture too large for the memory left shows as missing; the page goes on
        }
        if (id >= 0 && w > 0 && h > 0) info = {id, w, h};
    }
    pictures_.emplace(src, info);
    return info;
}

void THtDocumentView::Drop() {
    maps_.Clear();
    doc_ = THtDocument();
    styles_ = THtStyledDocument();
    list_ = THtDisplayList();
    pictures_.clear();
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
    Drop();
    // The scroll bars wait for the next document's layout: a page of the
    // same length then leaves them as they are.
    if (had && host_) host_->Invalidate();
}

void THtDocumentView::Failed() {
    Drop();
    if (hadSound_ && OnSound) {
        hadSound_ = false;
        try {
            OnSound("", 0, true);  // the sound the page started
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
    if (LooksLikePlainText(text)) text = PlainTextToHtml(text);
    doc_ = BuildDocument(std::move(text), OnInclude);
    THtStyleDefaults defaults = settings_.Style;
    defaults.IsVisited = [this](const std::string& href) { return visited_.count(href) != 0; };
    styles_ = ComputeStyles(doc_, defaults);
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
    bool relayout = width != width_;
    width_ = width;
    height_ = height;
    if (relayout) Relayout();
    else SetPosition(pos_);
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
        list_ = LayoutDocument(doc_, styles_, *host_, [this](const std::string& s) { return Picture(s); }, width_);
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
        if (static_cast<size_t>(keep) < list_.Items.size() && list_.Items[static_cast<size_t>(keep)].Text == topText)
            pos_ = list_.Items[static_cast<size_t>(keep)].Box.Top;
    }
    SetPosition(pos_);
}

int THtDocumentView::MaxPosition() const { return std::max(0, list_.Height - height_); }
int THtDocumentView::MaxHPosition() const { return std::max(0, list_.Width - width_); }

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
                    if (const THtMapArea* area = map->AreaAt((dx - it->Box.Left) * sx, (dy - it->Box.Top) * sy))
                        return {-1, area};
                }
        if (it->Link >= 0) return {it->Link, nullptr};
    }
    return {};
}

std::string THtDocumentView::HotSpotHref(const THtHotSpot& spot) const {
    if (spot.Area) return spot.Area->Href ? *spot.Area->Href : std::string();
    if (spot.Link >= 0 && static_cast<size_t>(spot.Link) < styles_.Links.size()) return LinkHref(spot.Link);
    return {};
}

THtTextPos THtDocumentView::TextPosAt(int x, int y) const {
    THtTextPos best;
    long long bestDy = LLONG_MAX, bestDx = LLONG_MAX;
    for (size_t i = 0; i < list_.Items.size(); ++i) {
        const THtItem& it = list_.Items[i];
        if (it.Type != THtItem::ikText) continue;
        long long dy = y < it.Box.Top ? it.Box.Top - y : y >= it.Box.Bottom ? y - it.Box.Bottom + 1 : 0;
        long long dx = x < it.Box.Left ? it.Box.Left - x : x >= it.Box.Right ? x - it.Box.Right + 1 : 0;
        if (dy < bestDy || (dy == bestDy && dx < bestDx)) {
            bestDy = dy;
            bestDx = dx;
            best.Item = static_cast<int>(i);
        }
    }
    if (best.Item < 0) return best;
    const THtItem& it = list_.Items[static_cast<size_t>(best.Item)];
    // Text below the item's line counts as after it, above as before it.
    if (y >= it.Box.Bottom || x >= it.Box.Right) {
        best.Char = static_cast<int>(it.Text.size());
        return best;
    }
    if (y < it.Box.Top || x <= it.Box.Left || !host_) return best;
    // The first character whose middle is right of x. Widths of longer
    // starts are never less, so the search halves the text (a long word
    // would take a measure of every start of it otherwise).
    std::string_view text(it.Text);
    auto width = [&](size_t k) { return k == 0 ? 0 : host_->TextWidth(it.Font, text.substr(0, k)); };
    size_t lo = 1, hi = text.size() + 1;  // the answer k, with Char k - 1; size + 1: none
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (it.Box.Left + (width(mid - 1) + width(mid)) / 2 > x) hi = mid;
        else lo = mid + 1;
    }
    best.Char = static_cast<int>(lo - 1);
    return best;
}

std::string THtDocumentView::SelText() const {
    THtTextPos a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
    if (a == b || a.Item < 0 || !doc_.Body) return "";
    std::vector<THtCopyToken> tokens = CopyTokens(*doc_.Body, styles_);
    std::unordered_map<const THtNode*, int> where;
    for (size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].Type == THtCopyToken::ctText) where.emplace(tokens[k].Node, static_cast<int>(k));
    std::string out;
    int prev = -1;  // token of the last text copied
    bool any = false;
    for (int i = a.Item; i <= b.Item && i < static_cast<int>(list_.Items.size()); ++i) {
        const THtItem& it = list_.Items[static_cast<size_t>(i)];
        // Markers and alt text are no text of the document.
        if (it.Type != THtItem::ikText || !it.Node) continue;
        auto found = where.find(it.Node);
        int at = found == where.end() ? -1 : found->second;
        if (any) out += CopySeparator(tokens, prev, at, it, styles_);
        size_t from = i == a.Item ? static_cast<size_t>(a.Char) : 0;
        size_t to = i == b.Item ? static_cast<size_t>(b.Char) : it.Text.size();
        from = std::min(from, it.Text.size());
        to = std::min(to, it.Text.size());
        if (to > from) out.append(it.Text, from, to - from);
        prev = at;
        any = true;
    }
    // Non-breaking spaces copy as spaces.
    std::replace(out.begin(), out.end(), '\xA0', ' ');
    return out;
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
        if (y < 0) SetPosition(pos_ - LineStep());
        else if (y >= height_) SetPosition(pos_ + LineStep());
        if (x < 0) SetHPosition(xpos_ - LineStep());
        else if (x >= width_) SetHPosition(xpos_ + LineStep());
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
    if (p.Item < 0 || !list_.Items[static_cast<size_t>(p.Item)].Box.Contains(x + xpos_, y + pos_)) return;
    const THtItem& it = list_.Items[static_cast<size_t>(p.Item)];
    // Text items are words; punctuation stuck to a word stays out.
    size_t from = 0, to = it.Text.size();
    auto isWord = [](char c) {
        return IsAsciiLetter(c) || IsAsciiDigit(c) || static_cast<unsigned char>(c) >= 0xC0 || c == '\'' || c == '-';
    };
    while (from < to && !isWord(it.Text[from])) ++from;
    while (to > from && !isWord(it.Text[to - 1])) --to;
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
    if (horizontal) SetHPosition(xpos_ - delta * 3 * LineStep() / 120);
    else SetPosition(pos_ - delta * 3 * LineStep() / 120);
}

int THtDocumentView::NextText(int item, int step) const {
    for (int i = item + step; i >= 0 && i < static_cast<int>(list_.Items.size()); i += step) {
        const THtItem& it = list_.Items[static_cast<size_t>(i)];
        if (it.Type == THtItem::ikText && !it.Marker) return i;
    }
    return -1;
}

void THtDocumentView::ExtendSelection(int vk, bool ctrl) {
    if (selEnd_.Item < 0 || static_cast<size_t>(selEnd_.Item) >= list_.Items.size()) {
        // No selection yet: it starts at the first text in the window.
        THtTextPos p = TextPosAt(xpos_, pos_);
        if (p.Item < 0) return;
        p.Char = 0;
        if (list_.Items[static_cast<size_t>(p.Item)].Marker) p.Item = NextText(p.Item, 1);
        if (p.Item < 0) return;
        selStart_ = selEnd_ = anchor_ = p;
    }
    THtTextPos e = selEnd_;
    const THtItem* it = &list_.Items[static_cast<size_t>(e.Item)];
    int len = static_cast<int>(it->Text.size());
    // First (step -1) or last (+1) text of item's line: the texts of a line
    // share its top, and a line start begins another.
    auto lineOf = [&](int item, int step) {
        for (int k = item;;) {
            const THtItem& at = list_.Items[static_cast<size_t>(k)];
            if (step < 0 && at.LineStart) return k;
            int n = NextText(k, step);
            if (n < 0) return k;
            const THtItem& next = list_.Items[static_cast<size_t>(n)];
            if (next.Box.Top != at.Box.Top || (step > 0 && next.LineStart)) return k;
            k = n;
        }
    };
    switch (vk) {
        case kVkRight:
            if (e.Char < len) ++e.Char;
            else if (int n = NextText(e.Item, 1); n >= 0) e = {n, 0};
            break;
        case kVkLeft:
            if (e.Char > 0) --e.Char;
            else if (int n = NextText(e.Item, -1); n >= 0) e = {n, static_cast<int>(list_.Items[static_cast<size_t>(n)].Text.size())};
            break;
        case kVkUp:
        case kVkDown: {
            // The same place on the line above or below.
            int x = it->Box.Left + (host_ ? host_->TextWidth(it->Font, std::string_view(it->Text).substr(0, static_cast<size_t>(e.Char))) : 0);
            // The nearest line of text above or below (past any margin).
            int y = -1;
            for (const auto& o : list_.Items) {
                if (o.Type != THtItem::ikText || o.Marker) continue;
                if (vk == kVkUp && o.Box.Bottom <= it->Box.Top) y = std::max(y, o.Box.Bottom - 1);
                if (vk == kVkDown && o.Box.Top >= it->Box.Bottom && (y < 0 || o.Box.Top < y)) y = o.Box.Top;
            }
            if (y >= 0) {
                THtTextPos p = TextPosAt(x, y);
                if (p.Item >= 0 && list_.Items[static_cast<size_t>(p.Item)].Marker) p = {NextText(p.Item, 1), 0};
                if (p.Item >= 0) e = p;
            }
            break;
        }
        case kVkPrior:
        case kVkNext: {
            // A page up or down at the same x; the window goes along with it.
            int page = std::max(LineStep(), height_ - LineStep());
            int x = it->Box.Left + (host_ ? host_->TextWidth(it->Font, std::string_view(it->Text).substr(0, static_cast<size_t>(e.Char))) : 0);
            int y = vk == kVkNext ? it->Box.Top + page : it->Box.Top - page;
            int first = NextText(-1, 1), last = NextText(static_cast<int>(list_.Items.size()), -1);
            if (first < 0 || last < 0) break;
            THtTextPos p;
            if (vk == kVkNext && y >= list_.Items[static_cast<size_t>(last)].Box.Bottom) {
                p = {last, static_cast<int>(list_.Items[static_cast<size_t>(last)].Text.size())};  // past the end
            } else if (vk == kVkPrior && y < list_.Items[static_cast<size_t>(first)].Box.Top) {
                p = {first, 0};
            } else {
                // The line nearest that height, at x on it.
                p = TextPosAt(x, y);
                if (p.Item >= 0) p = TextPosAt(x, list_.Items[static_cast<size_t>(p.Item)].Box.Top);
                if (p.Item >= 0 && list_.Items[static_cast<size_t>(p.Item)].Marker) p = {NextText(p.Item, 1), 0};
            }
            if (p.Item < 0) break;
            pos_ += list_.Items[static_cast<size_t>(p.Item)].Box.Top - it->Box.Top;
            e = p;
            break;
        }
        case kVkHome:
            if (ctrl) {
                // The start of the document's text, and the window to the top.
                if (int first = NextText(-1, 1); first >= 0) e = {first, 0};
                pos_ = 0;
            } else {
                e = {lineOf(e.Item, -1), 0};
            }
            break;
        case kVkEnd: {
            int last = ctrl ? NextText(static_cast<int>(list_.Items.size()), -1) : lineOf(e.Item, 1);
            if (last >= 0) e = {last, static_cast<int>(list_.Items[static_cast<size_t>(last)].Text.size())};
            if (ctrl) pos_ = MaxPosition();
            break;
        }
        default: return;
    }
    selEnd_ = e;
    // Keep the moving end in the window.
    const THtRect& box = list_.Items[static_cast<size_t>(e.Item)].Box;
    if (box.Top < pos_) pos_ = box.Top;
    else if (box.Bottom > pos_ + height_) pos_ = box.Bottom - height_;
    if (box.Left < xpos_) xpos_ = box.Left;
    else if (box.Right > xpos_ + width_) xpos_ = box.Right - width_;
    SetPosition(pos_);
}

bool THtDocumentView::KeyDown(int vk, bool ctrl, bool shift) {
    int page = std::max(LineStep(), height_ - LineStep());
    if (shift && !settings_.NoSelect &&
        (vk == kVkLeft || vk == kVkRight || vk == kVkUp || vk == kVkDown || vk == kVkHome || vk == kVkEnd ||
         vk == kVkPrior || vk == kVkNext)) {
        ExtendSelection(vk, ctrl);
        return true;
    }
    switch (vk) {
        case kVkUp: SetPosition(pos_ - LineStep()); return true;
        case kVkDown: SetPosition(pos_ + LineStep()); return true;
        case kVkLeft: SetHPosition(xpos_ - LineStep()); return true;
        case kVkRight: SetHPosition(xpos_ + LineStep()); return true;
        case kVkPrior: SetPosition(pos_ - page); return true;
        case kVkNext: SetPosition(pos_ + page); return true;
        case kVkSpace: SetPosition(pos_ + (shift ? -page : page)); return true;
        case kVkHome: SetPosition(0); return true;
        case kVkEnd: SetPosition(MaxPosition()); return true;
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
        default: return false;
    }
}

THtDisplayList THtDocumentView::LayoutFor(THtHost& host, int width) {
    if (!doc_.Root) return {};
    // Pictures keep the ids they were decoded with: the print host shares them.
    return LayoutDocument(doc_, styles_, host, [this](const std::string& s) {
        auto it = pictures_.find(s);
        return it == pictures_.end() ? THtPictureInfo() : it->second;
    }, width);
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
    std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.Top < b.Top; });
    int top = 0;
    size_t first = 0;  // the first span that starts below top
    while (top < list.Height && tops.size() < 100000) {
        tops.push_back(top);
        int bottom = static_cast<int>(std::min<long long>(static_cast<long long>(top) + pageHeight, INT_MAX));
        while (first < spans.size() && spans[first].Top <= top) ++first;
        // A place is free when no span that starts above it ends below it:
        // the furthest end of those read so far tells.
        int cut = bottom, reach = INT_MIN;
        size_t k = first;
        while (k < spans.size() && spans[k].Top < bottom) {
            int at = spans[k].Top;
            if (reach <= at) cut = at;
            for (; k < spans.size() && spans[k].Top == at; ++k) reach = std::max(reach, spans[k].Bottom);
        }
        if (reach <= bottom) cut = bottom;
        if (cut < static_cast<long long>(top) + pageHeight / 2) cut = bottom;
        top = cut;
    }
    return tops;
}
