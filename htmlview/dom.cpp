// Tree builder: a stack of open elements over the token stream. Each tag
// name is looked up once, in a hash table made at compile time, and the
// rules switch on its id; nodes are carved from slabs of their document.
#include "htmlview/dom.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_ASAN 1
#endif
#endif
#ifdef HT_ASAN
// Unused and freed node slots are poisoned, so that the sanitizer still
// sees a node used after it is freed.
#include <sanitizer/asan_interface.h>
#define HT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HT_POISON(p, n) ((void)(p), (void)(n))
#define HT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::string_view kTagNames[] = {
    "",
#define HT_TAG_NAME(id, name) #name,
    HT_TAG_LIST(HT_TAG_NAME)
#undef HT_TAG_NAME
};
static_assert(std::size(kTagNames) == tgCount && tgCount <= 128);

constexpr bool NamesSorted() {
    for (size_t i = 2; i < std::size(kTagNames); ++i)
        if (!(kTagNames[i - 1] < kTagNames[i])) return false;
    return true;
}
static_assert(NamesSorted(), "HT_TAG_LIST must stay sorted by name");

constexpr size_t kLongestTagName = 10;  // blockquote, plaintext
constexpr bool NamesFit() {
    for (std::string_view n : kTagNames)
        if (n.size() > kLongestTagName) return false;
    return true;
}
static_assert(NamesFit());

constexpr unsigned TagHash(std::string_view s) {
    unsigned h = static_cast<unsigned>(s.size());
    for (char c : s) h = h * 33 + static_cast<unsigned char>(c);
    return h;
}

// Open addressing over the names' hashes, filled at compile time.
struct TagIndex {
    static constexpr unsigned kSize = 256;
    unsigned char Slot[kSize] = {};
    constexpr TagIndex() {
        for (unsigned id = 1; id < tgCount; ++id) {
            unsigned h = TagHash(kTagNames[id]) % kSize;
            while (Slot[h]) h = (h + 1) % kSize;
            Slot[h] = static_cast<unsigned char>(id);
        }
    }
};
constexpr TagIndex kTagIndex;
static_assert(tgCount < TagIndex::kSize / 2, "keep the index sparse");

// A set of tag ids, tested with one shift.
struct TagSet {
    uint64_t bits[2] = {0, 0};
    constexpr TagSet(std::initializer_list<THtTagId> ids) {
        for (THtTagId t : ids) bits[t >> 6] |= uint64_t{1} << (t & 63);
    }
    constexpr bool Has(THtTagId t) const { return (bits[t >> 6] >> (t & 63)) & 1; }
};

constexpr TagSet kClosesParagraph = {tgP, tgDiv, tgH1, tgH2, tgH3, tgH4, tgH5, tgH6, tgUl, tgOl, tgDl,
                                     tgPre, tgBlockquote, tgTable, tgHr, tgCenter, tgAddress, tgForm,
                                     tgLi, tgDt, tgDd, tgMenu, tgDir, tgListing, tgXmp, tgPlaintext,
                                     tgFieldset, tgNoframes};
constexpr TagSet kTablePart = {tgTable, tgTbody, tgThead, tgTfoot, tgTr, tgTd, tgTh, tgCaption, tgCol, tgColgroup};
// Links count: text after a block that cut an open link still links, as in browsers.
constexpr TagSet kFormatting = {tgA, tgB,      tgBig,   tgCode,  tgEm,     tgFont,   tgI, tgNobr,
                                tgS,      tgSmall, tgStrike, tgStrong, tgTt,    tgU};
constexpr TagSet kHeading = {tgH1, tgH2, tgH3, tgH4, tgH5, tgH6};
constexpr TagSet kVoid = {tgBr,     tgImg,    tgHr,   tgMeta,    tgLink,   tgInput,  tgBase,
                          tgArea,   tgCol,    tgParam, tgBgsound, tgWbr,   tgFrame,  tgEmbed,
                          tgBasefont, tgIsindex, tgSpacer, tgKeygen, tgSource, tgTrack};
constexpr TagSet kRawText = {tgScript, tgStyle, tgTitle, tgTextarea, tgXmp};
// Where text that is not in a cell is moved out of a table (white space dropped).
constexpr TagSet kTableText = {tgTable, tgTbody, tgThead, tgTfoot, tgTr, tgColgroup};
// Where other content is moved out of a table, and formatting not reopened.
constexpr TagSet kTableRows = {tgTable, tgTbody, tgThead, tgTfoot, tgTr};
// Scope boundaries of p and a.
constexpr TagSet kScope = {tgTd, tgTh, tgTable, tgButton, tgCaption};

bool IsSpaceOnly(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    return true;
}

// Whether n is the element named name (whose id is id).
bool SameTag(const THtNode* n, THtTagId id, const std::string& name) {
    return id != tgUnknown ? n->TagId == id : n->TagId == tgUnknown && n->Tag == name;
}

// Node slabs. Each node is preceded by a pointer to its slab; a slab counts
// the nodes in it that are still alive, plus one while it is the slab new
// nodes come from, and is freed when the count drops to zero.
struct NodeSlab {
    std::atomic<int> Live{1};
    size_t Used = 0;   // bytes handed out past the header
    size_t Space = 0;  // bytes past the header
};
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t Rounded(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
constexpr size_t kSlabHeader = Rounded(sizeof(NodeSlab));
constexpr size_t kSlotHeader = Rounded(sizeof(NodeSlab*));
constexpr size_t kSlotBytes = kSlotHeader + Rounded(sizeof(THtNode));
// Slabs double from the smallest to the largest, so that a small document
// takes little and a large one few allocations.
constexpr size_t kFirstSlabBytes = 2 << 10, kLastSlabBytes = 32 << 10;
static_assert(kSlotBytes * 8 < kFirstSlabBytes - kSlabHeader);

unsigned char* SlabSpace(NodeSlab* slab) { return reinterpret_cast<unsigned char*>(slab) + kSlabHeader; }

void ReleaseSlab(NodeSlab* slab) {
    if (slab->Live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    HT_UNPOISON(SlabSpace(slab), slab->Space);
    slab->~NodeSlab();
    ::operator delete(slab);
}

}  // namespace

struct THtNodeSlabs {
    NodeSlab* Slab = nullptr;
    size_t NextBytes = kFirstSlabBytes;

    THtNodeSlabs() = default;
    THtNodeSlabs(const THtNodeSlabs&) = delete;
    THtNodeSlabs& operator=(const THtNodeSlabs&) = delete;
    ~THtNodeSlabs() {
        if (Slab) ReleaseSlab(Slab);
    }

    void* Take() {
        if (!Slab || Slab->Used + kSlotBytes > Slab->Space) {
            NodeSlab* fresh = new (::operator new(NextBytes)) NodeSlab;
            fresh->Space = NextBytes - kSlabHeader;
            NextBytes = std::min(NextBytes * 2, kLastSlabBytes);
            HT_POISON(SlabSpace(fresh), fresh->Space);
            if (Slab) ReleaseSlab(Slab);
            Slab = fresh;
        }
        unsigned char* slot = SlabSpace(Slab) + Slab->Used;
        Slab->Used += kSlotBytes;
        Slab->Live.fetch_add(1, std::memory_order_relaxed);
        HT_UNPOISON(slot, kSlotBytes);
        *reinterpret_cast<NodeSlab**>(slot) = Slab;
        return slot + kSlotHeader;
    }
};

namespace {
// For nodes made outside the builder; given up when the thread ends.
thread_local THtNodeSlabs tSlabs;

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
                case THtToken::End: return;
                case THtToken::Text: AddText(std::move(t.Data)); break;
                case THtToken::StartTag: Start(t); break;
                case THtToken::EndTag: EndTag(t); break;
                case THtToken::Doctype: break;
                case THtToken::Comment: Comment(tok, t.Data); break;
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
        if (kTableText.Has(cur->TagId)) {
            THtNode* table = cur;
            while (table && table->TagId != tgTable) table = table->Parent;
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
        if (kTableText.Has(cur->TagId) && spaceOnly) return;
        if (!spaceOnly && cur->TagId != tgStyle && cur->TagId != tgTitle && cur->TagId != tgScript) Reopen();
        cur = Current();
        THtNode* before = nullptr;
        THtNode* parent = TextParent(before);
        if (cur->TagId == tgStyle) doc_.StyleSheets.push_back(text);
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
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == before; });
        return kids.insert(it, std::move(n))->get();
    }

    // Index in the stack of the nearest open tag, stopping at any of the
    // boundary tags; -1 when none.
    int FindOpen(TagSet tags, TagSet stops) {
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
            if (!into->Attr(a.Name) && into->Attrs.size() < htMaxAttrCount) into->Attrs.push_back(a);
    }

    void Start(THtToken& t) {
        THtTagId id = TagIdOf(t.Name);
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
        if (kHeading.Has(id) && kHeading.Has(Current()->TagId)) PopTo(static_cast<int>(stack_.size()) - 1);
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
            int a = FindOpen({tgA}, kScope);  // links do not nest
            if (a > 0) PopTo(a);
        } else if (tablePart && id != tgTable) {
            if (!TableStart(id)) return;
        }
        // Formatting does not carry into table cells.
        if (tablePart) reopen_.clear();
        else if (!closesParagraph && id != tgLi && id != tgDt && id != tgDd) Reopen();
        THtNode* parent = Current();
        THtNode* before = nullptr;
        // Non-table content inside a table outside a cell goes in front of it.
        if (!tablePart && kTableRows.Has(parent->TagId)) parent = TextParent(before);
        auto n = Element(id, std::move(t.Name));
        n->Attrs = std::move(t.Attrs);
        THtNode* node = Insert(parent, before, std::move(n));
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
        if (table < 0) return false;  // table parts outside any table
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
        } else {  // tbody, thead, tfoot, caption, colgroup, col
            PopTo(table + 1, false);
        }
        return true;
    }

    void EndTag(const THtToken& end) {
        const std::string& tag = end.Name;
        THtTagId id = TagIdOf(tag);
        if (id == tgHtml || id == tgBody || id == tgHead) return;
        if (id == tgBr) {  // </br> reads as <br>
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
            THtToken t;  // </p> with no open p makes an empty paragraph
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
        constexpr TagSet kRowParts = {tgTd, tgTh, tgTr, tgTbody, tgThead, tgTfoot, tgCaption};
        constexpr TagSet kCellEdge = {tgTd, tgTh, tgTable, tgCaption};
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

    THtNodeSlabs slabs_;  // the document's
    THtDocument& doc_;
    const THtIncludeFn& include_;
    std::vector<THtNode*> stack_;
    std::vector<THtNode*> reopen_;  // formatting elements to open again
    size_t included_ = 0;
    int includes_ = 0;
};

}  // namespace

void* THtNode::operator new(size_t size) {
    if (size != sizeof(THtNode)) throw std::bad_alloc();  // the class is final
    return tSlabs.Take();
}

void* THtNode::operator new(size_t size, THtNodeSlabs& from) {
    if (size != sizeof(THtNode)) throw std::bad_alloc();
    return from.Take();
}

void THtNode::operator delete(void* p) noexcept {
    if (!p) return;
    unsigned char* slot = static_cast<unsigned char*>(p) - kSlotHeader;
    NodeSlab* slab = *reinterpret_cast<NodeSlab**>(slot);
    HT_POISON(slot, kSlotBytes);
    ReleaseSlab(slab);
}

void THtNode::operator delete(void* p, THtNodeSlabs&) noexcept { THtNode::operator delete(p); }

const std::string* THtNode::Attr(std::string_view name) const {
    for (const auto& a : Attrs)
        if (a.Name == name) return &a.Value;
    return nullptr;
}

THtNode* THtNode::Append(std::unique_ptr<THtNode> child) {
    child->Parent = this;
    // Room for a few children at once: most elements have one to four.
    if (Children.capacity() == 0) Children.reserve(4);
    Children.push_back(std::move(child));
    return Children.back().get();
}

bool IsVoidElement(const std::string& t) { return kVoid.Has(TagIdOf(t)); }

THtTagId TagIdOf(std::string_view name) {
    if (name.empty() || name.size() > kLongestTagName) return tgUnknown;
    for (unsigned h = TagHash(name) % TagIndex::kSize; kTagIndex.Slot[h]; h = (h + 1) % TagIndex::kSize)
        if (kTagNames[kTagIndex.Slot[h]] == name) return static_cast<THtTagId>(kTagIndex.Slot[h]);
    return tgUnknown;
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
