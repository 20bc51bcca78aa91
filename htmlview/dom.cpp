// Tree builder: a stack of open elements over the token stream.
#include "htmlview/dom.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Lengths are compared first: most tags differ there.
bool In(std::string_view s, std::initializer_list<std::string_view> set) {
    for (std::string_view x : set)
        if (s.size() == x.size() && s == x) return true;
    return false;
}

bool ClosesParagraph(const std::string& t) {
    return In(t, {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "pre",
                  "blockquote", "table", "hr", "center", "address", "form", "li", "dt", "dd",
                  "menu", "dir", "listing", "xmp", "plaintext", "fieldset", "noframes"});
}

bool IsTablePart(const std::string& t) {
    return In(t, {"table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption", "col",
                  "colgroup"});
}

bool IsSpaceOnly(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    return true;
}

class Builder {
public:
    Builder(THtDocument& doc, const THtIncludeFn& include) : doc_(doc), include_(include) {
        doc_.Root = std::make_unique<THtNode>();
        doc_.Root->Tag = "html";
        doc_.Head = doc_.Root->Append(Element("head"));
        doc_.Body = doc_.Root->Append(Element("body"));
        stack_.push_back(doc_.Body);
    }

    void Run(THtTokenizer& tok) {
        for (;;) {
            THtToken t = tok.Next();
            switch (t.Type) {
                case THtToken::End: return;
                case THtToken::Text: AddText(std::move(t.Data)); break;
                case THtToken::StartTag: Start(t); break;
                case THtToken::EndTag: EndTag(t.Name); break;
                case THtToken::Doctype: break;
                case THtToken::Comment: Comment(tok, t.Data); break;
            }
        }
    }

private:
    static std::unique_ptr<THtNode> Element(const std::string& tag) {
        auto n = std::make_unique<THtNode>();
        n->Tag = tag;
        return n;
    }

    THtNode* Current() { return stack_.back(); }

    void Comment(THtTokenizer& tok, const std::string& text) {
        std::string kw;
        std::vector<std::pair<std::string, std::string>> params;
        if (!include_ || includes_ >= htMaxIncludes || !ParseIncludeComment(text, kw, params)) return;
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
        if (In(cur->Tag, {"table", "tbody", "thead", "tfoot", "tr", "colgroup"})) {
            THtNode* table = cur;
            while (table && !table->Is("table")) table = table->Parent;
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
        if (In(cur->Tag, {"table", "tbody", "thead", "tfoot", "tr", "colgroup"}) && IsSpaceOnly(text))
            return;
        if (!IsSpaceOnly(text) && !cur->Is("style") && !cur->Is("title") && !cur->Is("script")) Reopen();
        cur = Current();
        THtNode* before = nullptr;
        THtNode* parent = TextParent(before);
        if (cur->Is("style")) doc_.StyleSheets.push_back(text);
        if (cur->Is("title") && doc_.Title.empty()) doc_.Title = text;
        auto n = std::make_unique<THtNode>();
        n->Type = THtNode::nkText;
        n->Text = std::move(text);
        Insert(parent, before, std::move(n));
    }

    THtNode* Insert(THtNode* parent, THtNode* before, std::unique_ptr<THtNode> n) {
        if (!before) return parent->Append(std::move(n));
        n->Parent = parent;
        auto& kids = parent->Children;
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == before; });
        return kids.insert(it, std::move(n))->get();
    }

    // Index in the stack of the nearest open tag, stopping at any of the
    // boundary tags; -1 when none.
    int FindOpen(std::initializer_list<std::string_view> tags, std::initializer_list<std::string_view> stops) {
        for (int i = static_cast<int>(stack_.size()) - 1; i > 0; --i) {
            const std::string& t = stack_[i]->Tag;
            if (In(t, tags)) return i;
            if (In(t, stops)) return -1;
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
                if (IsFormatting(stack_[i]->Tag)) add.push_back(stack_[i]);
            reopen_.insert(reopen_.begin(), add.begin(), add.end());
            if (reopen_.size() > 16) reopen_.resize(16);
        }
        stack_.resize(static_cast<size_t>(index));
    }

    static bool IsFormatting(const std::string& t) {
        return In(t, {"b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
    }

    void Reopen() {
        if (reopen_.empty()) return;
        if (In(Current()->Tag, {"table", "tbody", "thead", "tfoot", "tr"})) return;
        std::vector<THtNode*> list;
        list.swap(reopen_);
        for (THtNode* old : list) {
            if (static_cast<int>(stack_.size()) >= htMaxDepth) break;
            auto n = Element(old->Tag);
            n->Attrs = old->Attrs;
            stack_.push_back(Current()->Append(std::move(n)));
        }
    }

    void MergeAttrs(THtNode* into, const std::vector<THtAttr>& attrs) {
        for (const auto& a : attrs)
            if (!into->Attr(a.Name) && into->Attrs.size() < htMaxAttrCount) into->Attrs.push_back(a);
    }

    void Start(THtToken& t) {
        const std::string& tag = t.Name;
        if (tag == "html" || tag == "head") {
            MergeAttrs(tag == "html" ? doc_.Root.get() : doc_.Head, t.Attrs);
            return;
        }
        if (tag == "body") {
            MergeAttrs(doc_.Body, t.Attrs);
            return;
        }
        static const std::initializer_list<std::string_view> kScope = {"td", "th", "table", "button",
                                                                        "caption"};
        if (ClosesParagraph(tag)) {
            int p = FindOpen({"p"}, kScope);
            if (p > 0) PopTo(p);
        }
        if (tag == "li") {
            int li = FindOpen({"li"}, {"ul", "ol", "menu", "dir", "td", "th", "table"});
            if (li > 0) PopTo(li);
        } else if (tag == "dt" || tag == "dd") {
            int d = FindOpen({"dt", "dd"}, {"dl", "td", "th", "table"});
            if (d > 0) PopTo(d);
        } else if (tag == "option") {
            int o = FindOpen({"option"}, {"select"});
            if (o > 0) PopTo(o);
        } else if (tag == "a") {
            int a = FindOpen({"a"}, kScope);  // links do not nest
            if (a > 0) PopTo(a);
        } else if (IsTablePart(tag) && tag != "table") {
            if (!TableStart(tag)) return;
        }
        // Formatting does not carry into table cells.
        if (IsTablePart(tag)) reopen_.clear();
        else if (!ClosesParagraph(tag) && tag != "li" && tag != "dt" && tag != "dd") Reopen();
        THtNode* parent = Current();
        THtNode* before = nullptr;
        // Non-table content inside a table outside a cell goes in front of it.
        if (!IsTablePart(tag) && In(parent->Tag, {"table", "tbody", "thead", "tfoot", "tr"}))
            parent = TextParent(before);
        auto n = Element(tag);
        n->Attrs = std::move(t.Attrs);
        THtNode* node = Insert(parent, before, std::move(n));
        // "<div/>" opens a div, as browsers read it: a closing slash only
        // counts on elements that have no content anyway. Scripts and the
        // like written so are left empty rather than taking in the rest of
        // the page, as a browser would: what follows them stays in sight.
        bool rawText = In(tag, {"script", "style", "title", "textarea", "xmp"});
        if (!IsVoidElement(tag) && !(rawText && t.SelfClosing)) {
            if (static_cast<int>(stack_.size()) < htMaxDepth) stack_.push_back(node);
        }
    }

    // Closes what a table part closes and adds implied rows. False when
    // the part is out of place and is dropped.
    bool TableStart(const std::string& tag) {
        int table = FindOpen({"table"}, {});
        if (table < 0) return false;  // table parts outside any table
        if (tag == "td" || tag == "th") {
            int cell = FindOpen({"td", "th"}, {"table"});
            if (cell > 0) PopTo(cell, false);
            int tr = FindOpen({"tr"}, {"table"});
            if (tr < 0) {
                PopTo(table + 1, false);
                stack_.push_back(Current()->Append(Element("tr")));
            } else {
                PopTo(tr + 1, false);
            }
        } else if (tag == "tr") {
            int sec = FindOpen({"tbody", "thead", "tfoot"}, {"table"});
            PopTo(sec > 0 ? sec + 1 : table + 1, false);
        } else {  // tbody, thead, tfoot, caption, colgroup, col
            PopTo(table + 1, false);
        }
        return true;
    }

    void EndTag(const std::string& tag) {
        if (tag == "html" || tag == "body" || tag == "head") return;
        if (tag == "br") {  // </br> reads as <br>
            THtToken t;
            t.Name = "br";
            Start(t);
            return;
        }
        if (tag == "p" && FindOpen({"p"}, {"td", "th", "table", "button", "caption"}) < 0) {
            THtToken t;  // </p> with no open p makes an empty paragraph
            t.Name = "p";
            Start(t);
        }
        // Cells and rows do not close across their table; other elements do
        // not close across a cell.
        for (size_t k = reopen_.size(); k-- > 0;)
            if (reopen_[k]->Tag == tag) {
                reopen_.erase(reopen_.begin() + static_cast<long>(k));
                return;
            }
        bool tablePart = tag == "td" || tag == "th" || tag == "tr" || tag == "tbody" ||
                         tag == "thead" || tag == "tfoot" || tag == "caption";
        for (int i = static_cast<int>(stack_.size()) - 1; i > 0; --i) {
            const std::string& t = stack_[i]->Tag;
            if (t == tag) {
                PopTo(i, !tablePart && tag != "table");
                if (tablePart || tag == "table") reopen_.clear();
                return;
            }
            if (tag == "table") continue;
            if (tablePart ? t == "table" : In(t, {"td", "th", "table", "caption"})) return;
        }
    }

    THtDocument& doc_;
    const THtIncludeFn& include_;
    std::vector<THtNode*> stack_;
    std::vector<THtNode*> reopen_;  // formatting elements to open again
    size_t included_ = 0;
    int includes_ = 0;
};

}  // namespace

const std::string* THtNode::Attr(std::string_view name) const {
    for (const auto& a : Attrs)
        if (a.Name == name) return &a.Value;
    return nullptr;
}

THtNode* THtNode::Append(std::unique_ptr<THtNode> child) {
    child->Parent = this;
    Children.push_back(std::move(child));
    return Children.back().get();
}

bool IsVoidElement(const std::string& t) {
    return In(t, {"br", "img", "hr", "meta", "link", "input", "base", "area", "col", "param",
                  "bgsound", "wbr", "frame", "embed", "basefont", "isindex", "spacer", "keygen",
                  "source", "track"});
}

bool ParseIncludeComment(const std::string& c, std::string& keyword,
                         std::vector<std::pair<std::string, std::string>>& params) {
    keyword.clear();
    params.clear();
    if (c.size() < 2 || c[0] != '#') return false;
    size_t i = 1;
    while (i < c.size() && ((c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z'))) ++i;
    if (i == 1) return false;
    if (i < c.size() && c[i] != ' ' && c[i] != '\t' && c[i] != '\r' && c[i] != '\n') return false;
    keyword = c.substr(1, i - 1);
    auto space = [&](size_t k) { return c[k] == ' ' || c[k] == '\t' || c[k] == '\r' || c[k] == '\n'; };
    while (i < c.size() && params.size() < htMaxAttrCount) {
        while (i < c.size() && space(i)) ++i;
        size_t ns = i;
        while (i < c.size() && !space(i) && c[i] != '=') ++i;
        if (i == ns) break;
        std::string name = c.substr(ns, i - ns);
        while (i < c.size() && space(i)) ++i;
        if (i >= c.size() || c[i] != '=') break;
        ++i;
        while (i < c.size() && space(i)) ++i;
        if (i >= c.size() || c[i] != '"') break;
        size_t end = c.find('"', i + 1);
        if (end == std::string::npos) break;
        params.emplace_back(name, c.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return true;
}

bool LooksLikePlainText(const std::string& text) {
    // duoleaf hands text files over as HTML, and a text file may well
    // mention a tag ("start each paragraph with <p>"). A text is HTML when
    // it starts with markup, holds a comment or declaration, names a
    // document part (html, head, body, title, frameset), or has known tags
    // on at least every other line; a stray '<' in prose ("a < b", "if
    // a<b then") is no tag at all.
    static const char* const kTags[] = {
        "a", "abbr", "acronym", "address", "applet", "area", "b", "base", "basefont", "bdo", "bgsound",
        "big", "blink", "blockquote", "body", "br", "button", "caption", "center", "cite", "code", "col",
        "colgroup", "dd", "del", "dfn", "dir", "div", "dl", "dt", "em", "embed", "fieldset", "font", "form",
        "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "html", "i", "iframe", "img",
        "input", "ins", "kbd", "label", "li", "link", "map", "marquee", "menu", "meta", "nobr", "noscript",
        "object", "ol", "option", "p", "param", "pre", "q", "s", "samp", "script", "select", "small", "span",
        "strike", "strong", "style", "sub", "sup", "table", "tbody", "td", "textarea", "tfoot", "th", "thead",
        "title", "tr", "tt", "u", "ul", "var", "wbr", "xmp"};
    static const char* const kDocumentParts[] = {"html", "head", "body", "title", "frameset"};
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t tags = 0;
    for (size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
        size_t close = text.find('>', i + 1);
        if (close == std::string::npos) break;
        size_t next = text.find('<', i + 1);
        if (next < close) continue;  // "<" ... "<x>": only the later one can be a tag
        size_t j = i + 1;
        if (j < text.size() && text[j] == '!') return false;
        if (j < text.size() && text[j] == '/') ++j;
        size_t st = j;
        while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j]))) ++j;
        if (j == st || j - st > 10) continue;
        char after = text[j];
        if (after != '>' && after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '/') continue;
        std::string name = text.substr(st, j - st);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool known = false;
        for (const char* t : kTags) known = known || name == t;
        if (!known) continue;
        if (i == first) return false;
        for (const char* t : kDocumentParts)
            if (name == t) return false;
        ++tags;
    }
    if (tags == 0) return true;
    size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return tags * 2 < lines;
}

std::string PlainTextToHtml(const std::string& text) {
    // Lines kept, long ones wrapped.
    std::string out = "<html><body><pre style=\"white-space:pre-wrap\">";
    out.reserve(text.size() + 64);
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += c;
        }
    }
    out += "</pre></body></html>";
    return out;
}

THtDocument BuildDocument(std::string html, const THtIncludeFn& include) {
    THtDocument doc;
    THtTokenizer tok(std::move(html));
    Builder b(doc, include);
    b.Run(tok);
    return doc;
}
