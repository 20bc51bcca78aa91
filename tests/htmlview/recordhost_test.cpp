// The recording host over the test host: a recorded paint gives the pixels
// of a paint drawn straight through, draws nothing again onto a target that
// still shows it, and draws only the part that changed, clipped, or
// everything when the target cannot clip or no longer shows what it drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "htmlview/docview.h"
#include "htmlview/recordhost.h"
#include "htmlview/testhost.h"

namespace {

constexpr int kW = 300, kH = 200;

// A page of every kind of call: fills, text in several fonts, words in
// runs, a link, bullets (ellipses), a picture and a tiled background.
const char kPage[] =
    "<body bgcolor=#FFFFF0><h2>Heading</h2><p>Plain, <b>bold</b> and <a href=x>a link with "
    "words</a> <u>under</u>, again and again to wrap the line.<ul><li>one<li>two<ul><li>in"
    "</ul></ul><img src=p.bmp> <table border=1 cellpadding=3 background=p.bmp><tr><td "
    "bgcolor=#C0FFC0>cell<td>other</table><tt>code</tt>";

std::vector<uint32_t> Pixels(const THtTestHost& h) {
    std::vector<uint32_t> out;
    for (int y = 0; y < h.Height(); ++y)
        for (int x = 0; x < h.Width(); ++x)
            out.push_back(h.Pixel(x, y));
    return out;
}

int Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// A target that cannot clip.
struct TUnclippedHost : THtTestHost {
    using THtTestHost::THtTestHost;
    bool BeginClip(const THtRect&) override { return false; }
};

struct Recorded {
    THtTestHost& Target;
    THtRecordingHost Host{Target};
    THtDocumentView View;
    std::vector<uint8_t> Bmp = MakeTestBmp(6, 4, 0x0080FF);
    explicit Recorded(THtTestHost& target) : Target(target) {
        View.OnPicture = [this](const std::string&, std::vector<uint8_t>& bytes) {
            bytes = Bmp;
            return true;
        };
        View.SetHost(&Host);
        View.Resize(kW, kH);
        View.Load(kPage, THtViewSettings());
    }
    void Paint(const THtPaintState& st) {
        PaintDisplayList(Host, View.List(), st, {0, 0, kW, kH}, 0, 0);
    }
    // The pixels of st painted straight through, the target wiped first.
    std::vector<uint32_t> Direct(const THtPaintState& st) {
        Target.FillRect({0, 0, kW, kH}, 0x123456);
        Paint(st);
        return Pixels(Target);
    }
    THtPaintState Hover() const {
        THtPaintState st = View.PaintState();
        st.HoverLink = 0;
        st.OverLink = 0x0000FF;
        return st;
    }
};

TEST(HtmlRecordingHost, RecordedPaintsGiveThePixelsOfDirectOnes) {
    THtTestHost target(kW, kH);
    Recorded r(target);
    THtPaintState st = r.View.PaintState();
    std::vector<uint32_t> want = r.Direct(st);
    EXPECT_GT(target.Ellipses.size(), 2u); // the bullets are there to be drawn
    target.FillRect({0, 0, kW, kH}, 0x123456);
    std::vector<uint32_t> wiped = Pixels(target);
    r.Host.BeginRecording();
    r.Paint(st);
    EXPECT_EQ(Differ(Pixels(target), wiped), 0); // kept, not drawn
    EXPECT_TRUE(r.Host.EndRecording(true));
    EXPECT_EQ(Differ(Pixels(target), want), 0);
    EXPECT_GT(r.Host.LastDrawn(), 20u);
    // The same calls again onto a target that shows them: nothing drawn.
    r.Host.BeginRecording();
    r.Paint(st);
    EXPECT_FALSE(r.Host.EndRecording(false));
    EXPECT_EQ(r.Host.LastDrawn(), 0u);
    EXPECT_EQ(Differ(Pixels(target), want), 0);
}

// The link under the mouse: only the part around it is drawn again, and
// the target then shows the whole page painted so; a target that cannot
// clip gets everything again, with the same pixels.
TEST(HtmlRecordingHost, AChangeIsDrawnOnlyWhereItIs) {
    THtTestHost clipping(kW, kH);
    TUnclippedHost unclipped(kW, kH);
    for (THtTestHost* target : {&clipping, static_cast<THtTestHost*>(&unclipped)}) {
        bool clips = target == &clipping;
        SCOPED_TRACE(clips ? "clipping" : "unclipped");
        Recorded r(*target);
        THtPaintState st = r.View.PaintState();
        r.Host.BeginRecording();
        r.Paint(st);
        r.Host.EndRecording(true);
        size_t all = r.Host.LastDrawn();
        r.Host.BeginRecording();
        r.Paint(r.Hover());
        EXPECT_TRUE(r.Host.EndRecording(false));
        if (clips) {
            EXPECT_GT(r.Host.LastDrawn(), 1u);
            EXPECT_LT(r.Host.LastDrawn(), all / 2);
        } else {
            EXPECT_EQ(r.Host.LastDrawn(), all);
        }
        std::vector<uint32_t> got = Pixels(*target);
        int blue = 0;
        for (uint32_t p : got)
            blue += p == 0x0000FF;
        EXPECT_GT(blue, 20); // the hovered link's colour
        EXPECT_EQ(Differ(got, r.Direct(r.Hover())), 0);
    }
}

// Whatever makes the target's pixels unknown has everything drawn again: a
// fresh target, a call drawn straight through, the pictures freed (their
// ids may stand for others now), the target remade.
TEST(HtmlRecordingHost, ATargetThatMayShowOtherPixelsGetsEverything) {
    THtTestHost target(kW, kH);
    Recorded r(target);
    THtPaintState st = r.View.PaintState();
    r.Host.BeginRecording();
    r.Paint(st);
    r.Host.EndRecording(true);
    size_t all = r.Host.LastDrawn();
    auto again = [&](bool fresh) {
        r.Host.BeginRecording();
        r.Paint(st);
        return r.Host.EndRecording(fresh);
    };
    EXPECT_FALSE(again(false));
    EXPECT_TRUE(again(true));
    EXPECT_EQ(r.Host.LastDrawn(), all);
    r.Host.FillRect({0, 0, 5, 5}, 0);
    EXPECT_TRUE(again(false));
    EXPECT_EQ(r.Host.LastDrawn(), all);
    r.Host.FreePictures();
    EXPECT_TRUE(again(false));
    EXPECT_EQ(r.Host.LastDrawn(), all);
    target.Resize(kW, kH);
    EXPECT_TRUE(again(false));
    EXPECT_EQ(r.Host.LastDrawn(), all);
    EXPECT_FALSE(again(false));
    // A recording cut short draws nothing and leaves the target as it was.
    std::vector<uint32_t> before = Pixels(target);
    r.Host.BeginRecording();
    r.Host.FillRect({0, 0, kW, kH}, 0);
    r.Host.AbandonRecording();
    EXPECT_EQ(Differ(Pixels(target), before), 0);
    EXPECT_FALSE(again(false));
}

} // namespace
