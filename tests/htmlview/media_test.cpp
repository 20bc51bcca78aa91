// Media queries against the viewer's window.
#include <gtest/gtest.h>

#include "htmlview/media.h"

namespace {

// Runs a table of media query lists through MediaMatches for one fixed 640 by 480 window and
// checks two results for each: whether the list holds, and whether the window's size was
// consulted.
TEST(HtmlMedia, QueriesHoldAsForAScreenWindow) {
    const THtMediaWindow window{640, 480};
    struct Case {
        const char* List;
        // Sized is expected true even where a size test fails, as with min-width 641px against
        // 640, while a query on the colour scheme leaves it false.
        bool Holds, Sized;
    } cases[] = {
        {"", true, false},
        {"all", true, false},
        {"screen", true, false},
        {"SCREEN, print", true, false},
        {"print", false, false},
        {"projection", false, false},
        {"not print", true, false},
        {"not screen", false, false},
        {"only screen", true, false},
        {"screen and (min-width: 600px)", true, true},
        {"screen and (min-width: 641px)", false, true},
        {"(max-width: 640px)", true, true},
        {"(max-width: 39em)", false, true}, // 624px
        {"(max-width: 40em)", true, true},  // 640px
        {"(width >= 600px)", true, true},
        {"(500px < width)", true, true},
        {"(width < 600px)", false, true},
        {"(min-height: 500px)", false, true},
        {"not screen, (max-height: 1000px)", true, true},
        {"only screen and (min-width: 601px) and (max-width: 1024px)", true, true},
        {"(orientation: landscape)", true, true},
        {"(prefers-color-scheme: dark)", false, false},
        {"(prefers-color-scheme: light)", true, false},
        {"(min-resolution: 2dppx)", false, false},
        {"(-webkit-min-device-pixel-ratio: 1)", true, false},
        {"(unknown-feature: 3)", false, false},
        {"screen or print", false, false},
        {"(min-width: 600px", false, false},
        {"print, (min-width: 100px)", true, true},
    };
    for (const Case& c : cases) {
        // Starts false for each case, so a true left by an earlier list cannot pass for this one's
        // answer.
        bool sized = false;
        // The bar marks where the list ends in a failure message, which makes the empty list
        // visible.
        EXPECT_EQ(MediaMatches(c.List, window, &sized), c.Holds) << c.List << "|";
        EXPECT_EQ(sized, c.Sized) << c.List;
    }
}

} // namespace
