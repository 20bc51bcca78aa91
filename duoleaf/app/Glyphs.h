// The tool buttons' pictures, drawn as character rows (see Buttons_win.h for
// the colour letters): a printer, arrows to the first, previous, next and
// last page, and a page with a pointer for "go to page".
#pragma once

#include <string>
#include <vector>

namespace glyphs {

inline const std::vector<std::string> Print = {
    "...#########....", "...#wwwwwww#....", "...#w#####w#....", "...#wwwwwww#....",
    "...#w####ww#....", ".###############", "#sssssssssssss#.", "#sssssssssGGss#.",
    "#sssssssssssss#.", "###############.", ".#ggggggggggg#..", ".#############..",
};

inline const std::vector<std::string> First = {
    "##........b", "##.......bb", "##......bbb", "##.....bbbb", "##....bbbbb", "##...bbbbbb",
    "##....bbbbb", "##.....bbbb", "##......bbb", "##.......bb", "##........b",
};

inline const std::vector<std::string> Previous = {
    ".....b", "....bb", "...bbb", "..bbbb", ".bbbbb", "bbbbbb",
    ".bbbbb", "..bbbb", "...bbb", "....bb", ".....b",
};

inline const std::vector<std::string> Next = {
    "b.....", "bb....", "bbb...", "bbbb..", "bbbbb.", "bbbbbb",
    "bbbbb.", "bbbb..", "bbb...", "bb....", "b.....",
};

inline const std::vector<std::string> Last = {
    "b........##", "bb.......##", "bbb......##", "bbbb.....##", "bbbbb....##", "bbbbbb...##",
    "bbbbb....##", "bbbb.....##", "bbb......##", "bb.......##", "b........##",
};

inline const std::vector<std::string> GotoPage = {
    "#########...", "#wwwwwww##..", "#wwwwwww#w#.", "#www#wwwwww#", "#www##wwwww#", "#www###wwww#",
    "#www####www#", "#www###wwww#", "#www##wwwww#", "#www#wwwwww#", "#wwwwwwwwww#", "############",
};

} // namespace glyphs
