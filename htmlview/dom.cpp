// Tree builder: a stack of open elements over the token stream. Each tag
// name is looked up once (tags.h) and the rules switch on its id; nodes
// are carved from slabs of their document (nodeslabs.h).
#include "htmlview/dom.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "base/ascii.h"
#include "htmlview/nodeslabs.h"

namespace {

constexpr THtTagSet kClosesParagraph = {
    tgP,  tgDiv,  tgH1,         tgH2,      tgH3,  tgH4,        tgH5,       tgH6,      tgUl, tgOl,
    tgDl, tgPre,  tgBlockquote, tgTable,   tgHr,  tgCenter,    tgAddress,  tgForm,    tgLi, tgDt,
    tgDd, tgMenu, tgDir,        tgListing, tgXmp, tgPlaintext, tgFieldset, tgNoframes};
constexpr THtTagSet kTablePart = {tgTable, tgTbody, tgThead,   tgTfoot, tgTr,
                                  tgTd,    tgTh,    tgCaption, tgCol,   tgColgroup};
// Links count: text after a block that cut an open link still links, as in browsers.
constexpr THtTagSet kFormatting = {tgA,    tgB, tgBig,   tgCode,   tgEm,     tgFont, tgI,
                                   tgNobr, tgS, tgSmall, tgStrike, tgStrong, tgTt,   tgU};
constexpr THtTagSet kHeading = {tgH1, tgH2, tgH3, tgH4, tgH5, tgH6};
constexpr THtTagSet kVoid = {tgBr,       tgImg,     tgHr,     tgMeta,    tgLink,   tgInput, tgBase,
                             tgArea,     tgCol,     tgParam,  tgBgsound, tgWbr,    tgFrame, tgEmbed,
                             tgBasefont, tgIsindex, tgSpacer, tgKeygen,  tgSource, tgTrack};
constexpr THtTagSet kRawText = {tgScript, tgStyle, tgTitle, tgTextarea, tgXmp};
// Where text that is not in a cell is moved out of a table (white space dropped).
constexpr THtTagSet kTableText = {tgTable, tgTbody, tgThead, tgTfoot, tgTr, tgColgroup};
// Where other content is moved out of a table, and formatting not reopened.
constexpr THtTagSet kTableRows = {tgTable, tgTbody, tgThead, tgTfoot, tgTr};
// Scope boundaries of p and a.
constexpr THtTagSet kScope = {tgTd, tgTh, tgTable, tgButton, tgCaption};

bool IsSpaceOnly(const std::string& s) {
    return std::all_of(s.begin(), s.end(), IsHtmlSpace);
}

// Whether n is the element named name (whose id is id).
bool SameTag(const THtNode* n, THtTagId id, const std::string& name) {
    return id != tgUnknown ? n->TagId == id : n->TagId == tgUnknown && n->Tag == name;
}

class Builder {
  public:
    Builder(THtDocument& doc, const THtIncludeFn& include) : doc_(doc), include_(include) {
        doc_.Root = Element(tgHtml, "html");
        doc_.Head = doc_.Root->Append(Element(tgHead, "head"));
        doc_.Body = doc_.Root->Append(Element(tgBody, "body"));
        stack_.push_back(doc_.Body);
    }

    void Run(THtTokenizer& tok) {
        for (;;) {
            THtToken t = tok.Next();
            switch (t.Type) {
            case THtToken::End:
                return;
            case THtToken::Text:
                AddText(std::move(t.Data));
                break;
            case THtToken::StartTag:
                Start(t);
                break;
            case THtToken::EndTag:
                EndTag(t);
                break;
            case THtToken::Doctype:
                // Only a doctype before the page's content counts.
                if (!content_) doc_.Mode = ModeOfDoctype(t.Data);
                content_ = true;
                break;
            case THtToken::Comment:
                Comment(tok, t.Data);
                break;
            }
        }
    }

  private:
    std::unique_ptr<THtNode> Node() { return std::unique_ptr<THtNode>(new (slabs_) THtNode); }

    std::unique_ptr<THtNode> Element(THtTagId id, std::string tag) {
        auto n = Node();
        n->TagId = id;
        n->Tag = std::move(tag);
        return n;
    }

    THtNode* Current() { return stack_.back(); }

    void Comment(THtTokenizer& tok, const std::string& text) {
        std::string kw;
        std::vector<std::pair<std::string, std::string>> params;
        if (!include_ || includes_ >= htMaxIncludes || !ParseIncludeComment(text, kw, params))
            return;
        ++includes_;
        std::string add = include_(kw, params);
        if (add.size() > htMaxIncludeBytes - std::min(included_, htMaxIncludeBytes)) return;
        included_ += add.size();
        tok.InsertHere(add);
    }

    // Text inside a table but outside a cell goes in front of the table.
    THtNode* TextParent(THtNode*& before) {
        before = nullptr;
        THtNode* cur = Current();
        if (kTableText.Has(cur->TagId)) {
            THtNode* table = cur;
            while (table && table->TagId != tgTable)
                table = table->Parent;
            if (table && table->Parent) {
                before = table;
                return table->Parent;
            }
        }
        return cur;
    }

    void AddText(std::string text) {
        if (text.empty()) return;
        THtNode* cur = Current();
        bool spaceOnly = IsSpaceOnly(text);
        content_ = content_ || !spaceOnly;
        if (kTableText.Has(cur->TagId) && spaceOnly) return;
        if (!spaceOnly && cur->TagId != tgStyle && cur->TagId != tgTitle && cur->TagId != tgScript)
            Reopen();
        cur = Current();
        THtNode* before = nullptr;
        THtNode* parent = TextParent(before);
        if (cur->TagId == tgStyle && IsCss(*cur))
            doc_.StyleSheets.push_back({text, "", cur->Attr("media") ? *cur->Attr("media") : ""});
        if (cur->TagId == tgTitle && doc_.Title.empty()) doc_.Title = text;
        auto n = Node();
        n->Type = THtNode::nkText;
        n->Text = std::move(text);
        Insert(parent, before, std::move(n));
    }

    THtNode* Insert(THtNode* parent, THtNode* before, std::unique_ptr<THtNode> n) {
        if (!before) return parent->Append(std::move(n));
        n->Parent = parent;
        auto& kids = parent->Children;
        auto it =
            std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == before; });
        return kids.insert(it, std::move(n))->get();
    }

    // Index in the stack of the nearest open tag, stopping at any of the
    // boundary tags; -1 when none.
    int FindOpen(THtTagSet tags, THtTagSet stops) {
        for (int i = static_cast<int>(stack_.size()) - 1; i > 0; --i) {
            THtTagId t = stack_[i]->TagId;
            if (tags.Has(t)) return i;
            if (stops.Has(t)) return -1;
        }
        return -1;
    }

    // Pops stack_[index] and everything above it. Formatting elements above
    // the one closed are remembered and opened again, as copies, where the
    // next text or inline element goes: "<p><font>a<p>b" keeps b in the font.
    void PopTo(int index, bool reopen = true) {
        if (index <= 0) return;
        if (reopen) {
            std::vector<THtNode*> add;
            for (size_t i = static_cast<size_t>(index) + 1; i < stack_.size(); ++i)
                if (kFormatting.Has(stack_[i]->TagId)) add.push_back(stack_[i]);
            reopen_.insert(reopen_.begin(), add.begin(), add.end());
            if (reopen_.size() > 16) reopen_.resize(16);
        }
        stack_.resize(static_cast<size_t>(index));
    }

    void Reopen() {
        if (reopen_.empty()) return;
        if (kTableRows.Has(Current()->TagId)) return;
        std::vector<THtNode*> list;
        list.swap(reopen_);
        for (THtNode* old : list) {
            if (static_cast<int>(stack_.size()) >= htMaxDepth) break;
            auto n = Element(old->TagId, old->Tag);
            n->Attrs = old->Attrs;
            stack_.push_back(Current()->Append(std::move(n)));
        }
    }

    void MergeAttrs(THtNode* into, const std::vector<THtAttr>& attrs) {
        for (const auto& a : attrs)
            if (!into->Attr(a.Name) && into->Attrs.size() < htMaxAttrCount)
                into->Attrs.push_back(a);
    }

    // A <style> or <link> of CSS: no type, or text/css.
    static bool IsCss(const THtNode& n) {
        std::string type = n.LowerAttr("type");
        return type.empty() || type.compare(0, 8, "text/css") == 0;
    }

    // <link rel="stylesheet" href>: its sheet, to be asked for, in its place
    // among the page's sheets. Alternate sheets are not applied.
    void Link(const THtNode& link) {
        const std::string* href = link.Attr("href");
        std::string rel = link.LowerAttr("rel");
        if (!href || href->empty() || !IsCss(link)) return;
        bool sheet = false, alternate = false;
        size_t i = 0;
        while (i < rel.size()) {
            while (i < rel.size() && IsHtmlSpace(rel[i]))
                ++i;
            size_t st = i;
            while (i < rel.size() && !IsHtmlSpace(rel[i]))
                ++i;
            std::string_view word(rel.data() + st, i - st);
            sheet = sheet || word == "stylesheet";
            alternate = alternate || word == "alternate";
        }
        if (!sheet || alternate) return;
        const std::string* media = link.Attr("media");
        doc_.StyleSheets.push_back({"", *href, media ? *media : ""});
    }

    void Start(THtToken& t) {
        THtTagId id = TagIdOf(t.Name);
        content_ = true;
        if (id == tgHtml || id == tgHead) {
            MergeAttrs(id == tgHtml ? doc_.Root.get() : doc_.Head, t.Attrs);
            return;
        }
        if (id == tgBody) {
            MergeAttrs(doc_.Body, t.Attrs);
            return;
        }
        bool closesParagraph = kClosesParagraph.Has(id), tablePart = kTablePart.Has(id);
        if (closesParagraph) {
            int p = FindOpen({tgP}, kScope);
            if (p > 0) PopTo(p);
        }
        // A heading left open ends where the next one starts.
        if (kHeading.Has(id) && kHeading.Has(Current()->TagId))
            PopTo(static_cast<int>(stack_.size()) - 1);
        if (id == tgLi) {
            int li = FindOpen({tgLi}, {tgUl, tgOl, tgMenu, tgDir, tgTd, tgTh, tgTable});
            if (li > 0) PopTo(li);
        } else if (id == tgDt || id == tgDd) {
            int d = FindOpen({tgDt, tgDd}, {tgDl, tgTd, tgTh, tgTable});
            if (d > 0) PopTo(d);
        } else if (id == tgOption) {
            int o = FindOpen({tgOption}, {tgSelect});
            if (o > 0) PopTo(o);
        } else if (id == tgA) {
            int a = FindOpen({tgA}, kScope); // links do not nest
            if (a > 0) PopTo(a);
        } else if (tablePart && id != tgTable) {
            if (!TableStart(id)) return;
        }
        // Formatting does not carry into table cells.
        if (tablePart)
            reopen_.clear();
        else if (!closesParagraph && id != tgLi && id != tgDt && id != tgDd)
            Reopen();
        THtNode* parent = Current();
        THtNode* before = nullptr;
        // Non-table content inside a table outside a cell goes in front of it.
        if (!tablePart && kTableRows.Has(parent->TagId)) parent = TextParent(before);
        auto n = Element(id, std::move(t.Name));
        n->Attrs = std::move(t.Attrs);
        THtNode* node = Insert(parent, before, std::move(n));
        if (id == tgLink) Link(*node);
        // "<div/>" opens a div, as browsers read it: a closing slash only
        // counts on elements that have no content anyway. Scripts and the
        // like written so are left empty rather than taking in the rest of
        // the page, as a browser would: what follows them stays in sight.
        if (!kVoid.Has(id) && !(kRawText.Has(id) && t.SelfClosing)) {
            if (static_cast<int>(stack_.size()) < htMaxDepth) stack_.push_back(node);
        }
    }

    // Closes what a table part closes and adds implied rows. False when
    // the part is out of place and is dropped.
    bool TableStart(THtTagId id) {
        int table = FindOpen({tgTable}, {});
        if (table < 0) return false; // table parts outside any table
        if (id == tgTd || id == tgTh) {
            int cell = FindOpen({tgTd, tgTh}, {tgTable});
            if (cell > 0) PopTo(cell, false);
            int tr = FindOpen({tgTr}, {tgTable});
            if (tr < 0) {
                PopTo(table + 1, false);
                stack_.push_back(Current()->Append(Element(tgTr, "tr")));
            } else {
                PopTo(tr + 1, false);
            }
        } else if (id == tgTr) {
            int sec = FindOpen({tgTbody, tgThead, tgTfoot}, {tgTable});
            PopTo(sec > 0 ? sec + 1 : table + 1, false);
        } else { // tbody, thead, tfoot, caption, colgroup, col
            PopTo(table + 1, false);
        }
        return true;
    }

    void EndTag(const THtToken& end) {
        const std::string& tag = end.Name;
        THtTagId id = TagIdOf(tag);
        if (id == tgHtml || id == tgBody || id == tgHead) return;
        if (id == tgBr) { // </br> reads as <br>
            THtToken t;
            t.Name = "br";
            Start(t);
            return;
        }
        // Any heading's end tag ends the open heading ("<h2>Title</h3>").
        if (kHeading.Has(id)) {
            int open = FindOpen(kHeading, kScope);
            if (open > 0) PopTo(open);
            return;
        }
        if (id == tgP && FindOpen({tgP}, kScope) < 0) {
            THtToken t; // </p> with no open p makes an empty paragraph
            t.Name = "p";
            Start(t);
        }
        // Cells and rows do not close across their table; other elements do
        // not close across a cell.
        for (size_t k = reopen_.size(); k-- > 0;)
            if (SameTag(reopen_[k], id, tag)) {
                reopen_.erase(reopen_.begin() + static_cast<long>(k));
                return;
            }
        constexpr THtTagSet kRowParts = {tgTd, tgTh, tgTr, tgTbody, tgThead, tgTfoot, tgCaption};
        constexpr THtTagSet kCellEdge = {tgTd, tgTh, tgTable, tgCaption};
        bool tablePart = kRowParts.Has(id);
        for (int i = static_cast<int>(stack_.size()) - 1; i > 0; --i) {
            const THtNode* open = stack_[i];
            if (SameTag(open, id, tag)) {
                PopTo(i, !tablePart && id != tgTable);
                if (tablePart || id == tgTable) reopen_.clear();
                return;
            }
            if (id == tgTable) continue;
            if (tablePart ? open->TagId == tgTable : kCellEdge.Has(open->TagId)) return;
        }
    }

    THtNodeSlabs slabs_; // the document's
    THtDocument& doc_;
    const THtIncludeFn& include_;
    std::vector<THtNode*> stack_;
    std::vector<THtNode*> reopen_; // formatting elements to open again
    size_t included_ = 0;
    int includes_ = 0;
    bool content_ = false; // an element or text has been read: a doctype comes too late
};

} // namespace

const std::string* THtNode::Attr(std::string_view name) const {
    for (const auto& a : Attrs)
        if (a.Name == name) return &a.Value;
    return nullptr;
}

std::string THtNode::LowerAttr(std::string_view name) const {
    const std::string* v = Attr(name);
    return v ? LowerCaseAscii(*v) : std::string();
}

THtNode* THtNode::Append(std::unique_ptr<THtNode> child) {
    child->Parent = this;
    // Room for a few children at once: most elements have one to four.
    if (Children.capacity() == 0) Children.reserve(4);
    Children.push_back(std::move(child));
    return Children.back().get();
}

bool IsVoidElement(const std::string& t) {
    return kVoid.Has(TagIdOf(t));
}

bool ParseIncludeComment(const std::string& c, std::string& keyword,
                         std::vector<std::pair<std::string, std::string>>& params) {
    keyword.clear();
    params.clear();
    if (c.size() < 2 || c[0] != '#') return false;
    size_t i = 1;
    while (i < c.size() && IsAsciiLetter(c[i]))
        ++i;
    if (i == 1) return false;
    if (i < c.size() && c[i] != ' ' && c[i] != '\t' && c[i] != '\r' && c[i] != '\n') return false;
    keyword = c.substr(1, i - 1);
    auto space = [&](size_t k) {
        return c[k] == ' ' || c[k] == '\t' || c[k] == '\r' || c[k] == '\n';
    };
    while (i < c.size() && params.size() < htMaxAttrCount) {
        while (i < c.size() && space(i))
            ++i;
        size_t ns = i;
        while (i < c.size() && !space(i) && c[i] != '=')
            ++i;
        if (i == ns) break;
        std::string name = c.substr(ns, i - ns);
        while (i < c.size() && space(i))
            ++i;
        if (i >= c.size() || c[i] != '=') break;
        ++i;
        while (i < c.size() && space(i))
            ++i;
        if (i >= c.size() || c[i] != '"') break;
        size_t end = c.find('"', i + 1);
        if (end == std::string::npos) break;
        params.emplace_back(name, c.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return true;
}

THtDocument BuildDocument(std::string html, const THtIncludeFn& include) {
    THtDocument doc;
    THtTokenizer tok(std::move(html));
    Builder b(doc, include);
    b.Run(tok);
    return doc;
}
