// Display list helpers.
#include "htmlview/display.h"

// Shifts a display list or joins another onto its end, carrying the anchors along with the items
// and leaving Width and Height as they were.
void THtDisplayList::Translate(int dx, int dy) {
    for (auto& it : Items) {
        it.Box.Left += dx;
        it.Box.Right += dx;
        it.Box.Top += dy;
        it.Box.Bottom += dy;
        it.Baseline += dy;
    }
    for (auto& [name, y] : Anchors)
        y += dy;
}

void THtDisplayList::Append(THtDisplayList&& other) {
    // An empty list takes other's storage whole, moving no item singly.
    if (Items.empty())
        Items = std::move(other.Items);
    else
        Items.insert(Items.end(), std::make_move_iterator(other.Items.begin()),
                     std::make_move_iterator(other.Items.end()));
    for (auto& [name, y] : other.Anchors)
        Anchors.emplace(name, y);
}
