// The copy text (see copytext.h).
#include "htmlview/copytext.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"

namespace {

// The document read in order, as the tokens that say what goes between
// two texts.
struct THtCopyToken {
    enum Kind : unsigned char {
        ctText,    // a text node
        ctBreaks,  // a block's edge: Count line breaks at least
        ctNewline, // <br>, or the end of a row another follows
        ctTab,     // the end of a cell another follows in its row
        ctPicture, // a picture in the line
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
        if (HasDisplay(*c, st, dsRow))
            last = c.get();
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
        AddCopyTokens(c, st, out,
                      d == dsTable      ? LastRow(c, st)
                      : d == dsRowGroup ? lastRow
                                        : nullptr);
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
std::string CopySeparator(const std::vector<THtCopyToken>& tokens, int from, int to,
                          const THtItem& next, const THtStyledDocument& styles) {
    if (from < 0 || to < 0 || to < from)
        return "\r\n"; // out of the document's order: a line of its own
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
            while (n < to && tokens[static_cast<size_t>(n)].Type == THtCopyToken::ctText)
                ++n;
            if (n < to && tokens[static_cast<size_t>(n)].Type == THtCopyToken::ctBreaks) continue;
        }
        for (; breaks > 0; --breaks)
            sep += "\r\n";
        sep += t.Type == THtCopyToken::ctTab ? "\t" : "\r\n";
    }
    for (; breaks > 0; --breaks)
        sep += "\r\n";
    if (!sep.empty()) return sep;
    const THtNode* parent = next.Node ? next.Node->Parent : nullptr;
    bool pre = false;
    if (parent && parent->StyleIndex >= 0 &&
        static_cast<size_t>(parent->StyleIndex) < styles.Styles.size()) {
        THtWhiteSpace ws = styles.Styles[static_cast<size_t>(parent->StyleIndex)].WhiteSpace;
        pre = ws == wsPre || ws == wsPreWrap;
    }
    if (!pre) {
        // Pictures between: a space each side of each one where the text
        // has one. Blank text between two pictures is such a space.
        bool pictures = false, space = false;
        std::string spaces;
        const THtNode* last = tokens[static_cast<size_t>(from)].Node;
        space = !last->Text.empty() && IsHtmlSpace(last->Text.back());
        for (int k = from + 1; k < to; ++k) {
            const THtCopyToken& t = tokens[static_cast<size_t>(k)];
            if (t.Type == THtCopyToken::ctText) {
                space = true; // only blank text lies between two text items
            } else if (t.Type == THtCopyToken::ctPicture) {
                pictures = true;
                if (space) spaces += ' ';
                space = false;
            }
        }
        if (pictures) {
            if (space || (!next.Node->Text.empty() && IsHtmlSpace(next.Node->Text.front())))
                spaces += ' ';
            return spaces;
        }
    }
    if (next.SpaceBefore) return std::string(std::max<size_t>(next.Spaces, 1), ' ');
    if (!next.LineStart) return "";
    // A new line with nothing between: a wrapped line goes on after a
    // space; in preformatted text the text's own line ends stay.
    if (!pre) return " ";
    std::string lines;
    for (int k = 0; k <= static_cast<int>(next.BlankLines); ++k)
        lines += "\r\n";
    return lines;
}

} // namespace

std::string CopyText(const THtNode& body, const THtStyledDocument& styles,
                     const THtDisplayList& list, THtTextPos a, THtTextPos b) {
    std::vector<THtCopyToken> tokens = CopyTokens(body, styles);
    std::unordered_map<const THtNode*, int> where;
    for (size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].Type == THtCopyToken::ctText)
            where.emplace(tokens[k].Node, static_cast<int>(k));
    std::string out;
    int prev = -1; // token of the last text copied
    bool any = false;
    for (int i = a.Item; i <= b.Item && i < static_cast<int>(list.Items.size()); ++i) {
        const THtItem& it = list.Items[static_cast<size_t>(i)];
        // Markers and alt text are no text of the document.
        if (it.Type != THtItem::ikText || !it.Node) continue;
        auto found = where.find(it.Node);
        int at = found == where.end() ? -1 : found->second;
        if (any) out += CopySeparator(tokens, prev, at, it, styles);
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
