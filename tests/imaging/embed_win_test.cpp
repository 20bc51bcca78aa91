// The built-in pictures under Windows: the message boxes' canvas is a
// surface GDI can draw into.
#include "reader/imaging/embed.h"

#include <gtest/gtest.h>

TEST(EmbedPictures, TheCanvasIsADibSection) {
    EmbedStartup();
    EXPECT_TRUE(MessageSurface->IsDib());
}
