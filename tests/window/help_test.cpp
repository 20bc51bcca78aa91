// The boxes' own logic, without a window: button layout, the button under
// a point or chosen by a key, and the box drawn into a canvas.
#include "reader/window/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/imaging/surfaces.h"

using namespace pagorix;

TEST(HelpLayout, ButtonsRightToLeftAndTheLastIndexInRange) {
    struct TCase {
        int32_t LastIndex;
        std::vector<std::string> Captions;
        int32_t InRange;
    } Cases[] = {
        {2, {"Yes", "No", "Cancel"}, 2},
        {5, {"Yes", "No"}, 1}, // more than there are captions
        {-4, {"Ok"}, -1},
        {-1, {}, -1},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(BoxLastIndex(C.LastIndex, C.Captions.size()), C.InRange) << C.LastIndex;
        const std::vector<TBoxButton> B = LayoutBoxButtons(C.LastIndex, C.Captions);
        ASSERT_EQ(B.size(), size_t(C.InRange + 1)) << C.LastIndex;
        for (size_t I = 0; I < B.size(); ++I) {
            EXPECT_EQ(B[I].ButtonRight, 378 - 86 * int32_t(I));
            EXPECT_EQ(B[I].ButtonLeft, B[I].ButtonRight - 80);
            EXPECT_EQ(B[I].ButtonTop, 124);
            EXPECT_EQ(B[I].ButtonBottom, 146);
            EXPECT_EQ(B[I].ButtonCaption, C.Captions[I]);
        }
    }
}

TEST(HelpLayout, PointsAndKeysChooseButtons) {
    const std::vector<TBoxButton> B = LayoutBoxButtons(1, {"Yes", "No"});
    struct TPoint {
        int32_t X, Y, Button;
    } Points[] = {{300, 130, 0},  {378, 146, 0},  {298, 124, 0}, // both corners included
                  {292, 124, 1},  {295, 130, -1},                // the gap
                  {300, 147, -1}, {300, 123, -1}};
    for (const TPoint& P : Points)
        EXPECT_EQ(BoxButtonAt(B, P.X, P.Y), P.Button) << P.X << "," << P.Y;

    struct TKey {
        std::vector<std::string> Captions;
        int32_t Key, Button;
    } Keys[] = {
        {{"Ok"}, 13, 0},        {{"Ok"}, 27, -1},        {{"Ok"}, 'O', -1},
        {{"Okay"}, 13, -1},     {{"Yes", "No"}, 'Y', 0}, {{"Yes", "No"}, 'N', 1},
        {{"Yes", "No"}, 27, 1}, {{"yes", "no"}, 'N', 1}, // captions compared in capitals
        {{"Yes", "Ok"}, 13, 1},                          // the last match wins
        {{}, 13, -1},
    };
    for (const TKey& K : Keys) {
        const std::vector<TBoxButton> Buttons =
            LayoutBoxButtons(int32_t(K.Captions.size()) - 1, K.Captions);
        EXPECT_EQ(BoxButtonForKey(Buttons, K.Key), K.Button) << K.Key;
    }
    EXPECT_STREQ(BoxKeyKeywords('Y'), "YES:");
    EXPECT_STREQ(BoxKeyKeywords('A'), "");
}

TEST(HelpLayout, DrawBoxFillsPanelButtonsAndHover) {
    TSurface Canvas(390, 158);
    const TCell Frame = 0x00123456;
    Canvas.Clear(Frame);
    const std::vector<TBoxButton> B = LayoutBoxButtons(1, {"Yes", "No"});
    DrawBox(Canvas, "", B, 1);
    EXPECT_EQ(Canvas.CellAt(20, 65), BoxPanelColour);
    EXPECT_EQ(Canvas.CellAt(10, 143), BoxPanelColour);
    EXPECT_EQ(Canvas.CellAt(10, 145), Frame);
    EXPECT_EQ(Canvas.CellAt(299, 125), Frame);          // button 0 in the frame's colour
    EXPECT_EQ(Canvas.CellAt(213, 125), BoxHoverColour); // button 1 under the mouse
    EXPECT_EQ(Canvas.CellAt(295, 130), BoxPanelColour); // the gap between them
    EXPECT_EQ(Canvas.CellAt(19, 64), Frame);            // outside the panel
}
