// The control when memory runs out: every allocation of a load fails in
// turn, through the program's own operator new.
//
// Natively each test area is a program of its own, so this one may replace
// the program's allocator; the Windows suite is one program of all areas,
// whose allocator is not this area's to replace (there the starved host of
// viewer_test.cpp makes the layout's memory run out instead).
#ifndef _WIN32

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "htmlview/testhost.h"

namespace {
// Allocations counted while armed, and the one of them that fails (-1: none).
std::atomic<long> gAllocations{0};
std::atomic<long> gFailAt{-1};
std::atomic<bool> gArmed{false};

void* Allocate(std::size_t size) {
    if (gArmed.load(std::memory_order_relaxed) && gAllocations.fetch_add(1) == gFailAt.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

// Unarmed these are plain malloc and free. Every form is replaced, so that
// no memory goes out through one allocator and back through another.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return operator new(size, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

// Fails allocation at (counted from 0) within its scope; -1 only counts.
struct TStarved {
    explicit TStarved(long at) {
        gAllocations = 0;
        gFailAt = at;
        gArmed = true;
    }
    ~TStarved() { gArmed = false; }
    long Count() const { return gAllocations; }
};

// Every allocation of a load of a page with styles, a table, a list, a
// picture, an include and a sound fails in turn: the load either throws
// std::bad_alloc and leaves the control cleared, or (where a handler's
// failure is the page's loss, such as an include that inserts nothing)
// shows the page; either way the control then paints and scrolls, and the
// next load shows the page as a control that had the memory does.
TEST(HtmlViewerMemory, EveryAllocationOfALoadMayFail) {
    std::string page =
        "<html><head><title>Chapter</title><style>p{margin:4px} .n{color:red} div "
        "p{color:blue}</style>"
        "</head><body background=tile.bmp><bgsound src=a.mid><!--#owner--> "
        "<a href=#end>go</a> <img src=pic.bmp align=right> <b>bold</b>"
        "<font face='Arial, Verdana'>f</font>"
        "<table border=1><tr><td>cell<td class=n><img src=pic.bmp width=9></table><ol><li>item</ol>"
        "<div><p>in div</div><pre>pre  text</pre><map name=m><area href=x coords=0,0,3,3></map>";
    for (int i = 0; i < 8; ++i)
        page += "<p>filler " + std::to_string(i);
    page += "<a name=end>end</a></body></html>";
    std::vector<uint8_t> bmp = MakeTestBmp(4, 4, 0x00FF00);
    TMemoryStream stream;
    std::string sounds, owner = "Ann";
    THtTestHost host(300, 200);
    THTMLViewer v;
    v.SetClientSize(300, 200);
    v.SetHost(&host);
    v.OnImageRequest = [&](TObject*, const std::string&, TMemoryStream*& s) {
        stream.SetPosition(0);
        stream.WriteBuffer(bmp.data(), static_cast<int32_t>(bmp.size()));
        s = &stream;
    };
    v.OnSoundRequest = [&](TObject*, const std::string& src, int, bool terminate) {
        sounds += terminate ? "stop " : src + " ";
    };
    v.OnInclude = [&](TObject*, const std::string&, std::unique_ptr<TStringList>,
                      const char*& buffer, int& size) {
        buffer = owner.c_str();
        size = static_cast<int>(owner.size());
    };

    v.LoadFromString(page);
    v.SelectAll();
    const std::string text = v.SelText();
    const int height = v.DocumentHeight();
    long allocations = 0;
    {
        TStarved count(-1);
        v.LoadFromString(page);
        allocations = count.Count();
    }
    ASSERT_GT(allocations, 100);
    long step = std::max(1L, allocations / 1500);
    int failures = 0;
    for (long at = 0; at < allocations; at += step) {
        SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(allocations));
        v.LoadFromString("<p>the page before");
        sounds.clear();
        bool threw = false;
        try {
            TStarved starved(at);
            v.LoadFromString(page);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        if (threw) {
            ++failures;
            EXPECT_EQ(v.DocumentHeight(), 0);
            EXPECT_TRUE(v.View().List().Items.empty());
            EXPECT_EQ(v.DocumentTitle(), "");
            // A sound the page started is stopped with it.
            if (!sounds.empty()) {
                EXPECT_EQ(sounds, "a.mid stop ");
            }
        }
        v.SetPosition(400);
        v.MouseMove(30, 12);
        v.MouseDown(30, 12, false);
        v.MouseUp(30, 12);
        v.KeyDown(0x22, false, false);
        v.Paint();
        if (threw) {
            EXPECT_EQ(host.Pixel(150, 100), v.DefBackground);
        }
        v.LoadFromString(page);
        v.SelectAll();
        EXPECT_EQ(v.SelText(), text);
        EXPECT_EQ(v.DocumentHeight(), height);
    }
    EXPECT_GT(failures, 0);
}

} // namespace

#endif // _WIN32
