// embedgen: draws the reader's nine built-in interface pictures and writes
// them as a C++ source of bzip2 streams (three bytes a pixel, top row
// first, no header: sizes and byte orders are fixed by the reader).
//
//   embedgen OUT.cpp          the generated source for reader/imaging
//   embedgen --ppm DIR        the nine pictures as PPM files, to look at
//   embedgen --icons DIR      the program icon (.ico) and hand cursor (.cur)
//
// All artwork is drawn here from rectangles, lines and a tiny pixel font,
// so the pictures are ours and the output is the same on every run.
#include <bzlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t R, G, B;
};
constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Face{192, 196, 200};  // button face
constexpr Rgb Light{232, 234, 236}; // bevel highlight
constexpr Rgb Dark{64, 68, 72};     // outline
constexpr Rgb Mid{128, 132, 136};   // bevel shadow
constexpr Rgb Ink{40, 44, 52};      // symbols
constexpr Rgb Accent{196, 72, 40};  // logo red
constexpr Rgb LinkBlue{0, 0, 238};
constexpr Rgb BoxFrame{208, 212, 216};
constexpr Rgb Rule{144, 148, 152};

class Picture {
  public:
    Picture(int W, int H, Rgb Fill) : W(W), H(H), Px(size_t(W) * H, Fill) {}
    void Set(int X, int Y, Rgb C) {
        if (X >= 0 && Y >= 0 && X < W && Y < H) Px[size_t(Y) * W + X] = C;
    }
    Rgb At(int X, int Y) const { return Px[size_t(Y) * W + X]; }
    void Fill(int X1, int Y1, int X2, int Y2, Rgb C) {
        for (int y = Y1; y <= Y2; ++y)
            for (int x = X1; x <= X2; ++x)
                Set(x, y, C);
    }
    void Frame(int X1, int Y1, int X2, int Y2, Rgb C) {
        for (int x = X1; x <= X2; ++x)
            Set(x, Y1, C), Set(x, Y2, C);
        for (int y = Y1; y <= Y2; ++y)
            Set(X1, y, C), Set(X2, y, C);
    }
    // A line of the given thickness (square pen).
    void Line(double X1, double Y1, double X2, double Y2, int Pen, Rgb C) {
        int Steps = int(std::max(std::fabs(X2 - X1), std::fabs(Y2 - Y1))) + 1;
        for (int i = 0; i <= Steps; ++i) {
            double t = double(i) / Steps;
            int x = int(std::lround(X1 + (X2 - X1) * t)), y = int(std::lround(Y1 + (Y2 - Y1) * t));
            Fill(x - Pen / 2, y - Pen / 2, x - Pen / 2 + Pen - 1, y - Pen / 2 + Pen - 1, C);
        }
    }
    // A raised button: face, one-pixel dark outline, light top-left and
    // shaded bottom-right bevel.
    void Button(int X1, int Y1, int X2, int Y2) {
        Fill(X1, Y1, X2, Y2, Face);
        Frame(X1, Y1, X2, Y2, Dark);
        for (int x = X1 + 1; x < X2; ++x)
            Set(x, Y1 + 1, Light), Set(x, Y2 - 1, Mid);
        for (int y = Y1 + 1; y < Y2; ++y)
            Set(X1 + 1, y, Light), Set(X2 - 1, y, Mid);
    }
    Picture Mirrored() const {
        Picture M(W, H, Black);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                M.Set(W - 1 - x, y, At(x, y));
        return M;
    }
    int W, H;
    std::vector<Rgb> Px;
};

// A 5 x 7 pixel font for the few characters our pictures spell.
const std::map<char, std::vector<const char*>>& Font() {
    static const std::map<char, std::vector<const char*>> F = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
        {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
        {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
        {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
        {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
        {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
        {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
        {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
        {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
        {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
        {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
        {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    };
    return F;
}

// Writes Text at (X, Y), each font pixel Scale x Scale; returns the width.
int Text(Picture& P, int X, int Y, const std::string& Text, int Scale, Rgb C) {
    int x = X;
    for (char Ch : Text) {
        const auto& G = Font().at(Ch);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (G[r][c] == '#')
                    P.Fill(x + c * Scale, Y + r * Scale, x + c * Scale + Scale - 1,
                           Y + r * Scale + Scale - 1, C);
        x += 6 * Scale;
    }
    return x - X - Scale;
}

int TextWidth(const std::string& T, int Scale) {
    return int(T.size()) * 6 * Scale - Scale;
}

// Our mark: a small open book, two pages and a red bookmark, in a
// Size x Size square at (X, Y).
void Logo(Picture& P, int X, int Y, int Size) {
    int Mid_ = X + Size / 2;
    for (int i = 0; i < Size / 2 - 1; ++i) {
        int Sag = (i * i) / (Size * 2); // pages curve down towards the spine
        P.Line(Mid_ - 1 - i, Y + 3 + Sag, Mid_ - 1 - i, Y + Size - 4 + Sag, 1, White);
        P.Line(Mid_ + 1 + i, Y + 3 + Sag, Mid_ + 1 + i, Y + Size - 4 + Sag, 1, White);
    }
    for (int i = 0; i < Size / 2; ++i) {
        int Sag = (i * i) / (Size * 2);
        P.Set(Mid_ - i, Y + 2 + Sag, Dark), P.Set(Mid_ + i, Y + 2 + Sag, Dark);
        P.Set(Mid_ - i, Y + Size - 3 + Sag, Dark), P.Set(Mid_ + i, Y + Size - 3 + Sag, Dark);
    }
    P.Line(X, Y + 2, X, Y + Size - 3, 1, Dark);
    P.Line(X + Size - 1, Y + 2, X + Size - 1, Y + Size - 3, 1, Dark);
    P.Line(Mid_, Y + 2, Mid_, Y + Size - 2, 1, Dark);
    for (int i = 0; i < 3; ++i)
        P.Line(X + 3, Y + 6 + 3 * i, Mid_ - 3, Y + 6 + 3 * i, 1, Mid);
    P.Fill(Mid_ + 4, Y, Mid_ + 6, Y + Size / 2, Accent);
    P.Set(Mid_ + 5, Y + Size / 2, White);
}

// The page corner turned up at the bottom left: the folded flap shows the
// page's back, the corner under it shows a shadow; the rest is black (the
// key that lets the page show through).
Picture PrevCorner() {
    const int N = 47, K = 40;
    Picture P(N, N, Black);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            int u = x, v = N - 1 - y; // distance from the left and the bottom edge
            if (u + v < K && u < K && v < K) {
                P.Set(x, y,
                      u + v < K - 3 ? Rgb{72, 72, 76} : Rgb{112, 112, 116}); // uncovered corner
            } else if (u < K && v < K && u + v >= K) {
                // The flap: the corner reflected over the fold line u + v = K.
                int Shade = 250 - (u + v - K) * 2;
                if (Shade < 200) Shade = 200;
                P.Set(x, y, Rgb{uint8_t(Shade), uint8_t(Shade), uint8_t(Shade - 6)});
            }
        }
    P.Line(0, N - 1 - K, K, N - 1, 1, Mid);     // the fold
    P.Line(0, N - 1 - K, K, N - 1 - K, 1, Mid); // flap top
    P.Line(K, N - 1 - K, K, N - 1, 1, Mid);     // flap side
    return P;
}

Picture SquareButton(bool Cross) {
    Picture P(54, 54, Black);
    P.Button(0, 0, 53, 53);
    if (Cross) {
        P.Line(16, 16, 37, 37, 5, Ink);
        P.Line(37, 16, 16, 37, 5, Ink);
    } else {
        P.Fill(15, 34, 38, 38, Ink);
    }
    return P;
}

Picture InfoPanel() {
    Picture P(104, 53, Black);
    P.Button(0, 0, 103, 52);
    Logo(P, 7, 10, 28);
    Text(P, 41, 15, "PAGO", 2, Ink);
    Text(P, 41, 33, "RIX", 2, Accent);
    return P;
}

Picture SmallButton(int Kind) {
    Picture P(23, 23, Black);
    P.Button(0, 0, 22, 22);
    switch (Kind) {
    case 0: // printer: paper, body, paper out
        P.Fill(7, 4, 15, 9, White), P.Frame(7, 4, 15, 9, Ink);
        P.Fill(4, 9, 18, 15, Mid), P.Frame(4, 9, 18, 15, Ink);
        P.Set(16, 11, Accent);
        P.Fill(7, 14, 15, 19, White), P.Frame(7, 14, 15, 19, Ink);
        break;
    case 1: // four arrows round a square
        P.Frame(8, 8, 14, 14, Ink);
        P.Line(11, 3, 11, 6, 1, Ink), P.Line(9, 5, 11, 3, 1, Ink), P.Line(13, 5, 11, 3, 1, Ink);
        P.Line(11, 16, 11, 19, 1, Ink), P.Line(9, 17, 11, 19, 1, Ink),
            P.Line(13, 17, 11, 19, 1, Ink);
        P.Line(3, 11, 6, 11, 1, Ink), P.Line(5, 9, 3, 11, 1, Ink), P.Line(5, 13, 3, 11, 1, Ink);
        P.Line(16, 11, 19, 11, 1, Ink), P.Line(17, 9, 19, 11, 1, Ink),
            P.Line(17, 13, 19, 11, 1, Ink);
        break;
    default: // back: an arrow to the left
        P.Fill(8, 10, 17, 12, Ink);
        for (int i = 0; i < 6; ++i)
            P.Line(4 + i, 11 - i, 4 + i, 11 + i, 1, Ink);
        break;
    }
    return P;
}

Picture MessageBackground() {
    Picture P(390, 158, BoxFrame);
    P.Frame(0, 0, 389, 157, Dark);
    P.Frame(1, 1, 388, 156, Light);
    P.Fill(10, 58, 378, 150, White);
    P.Fill(10, 54, 378, 55, Rule);   // rule near the top
    P.Fill(10, 152, 378, 153, Rule); // rule near the bottom
    Logo(P, 16, 14, 32);
    Text(P, 56, 24, "PAGORIX", 2, Ink);
    const std::string Address = "www.pagorix.example";
    int W = TextWidth(Address, 1);
    Text(P, 378 - W, 30, Address, 1, LinkBlue);
    P.Fill(378 - W, 38, 378, 38, LinkBlue); // underlined, as a link
    return P;
}

enum Order { BGR, RGB };

std::vector<uint8_t> Stored(const Picture& P, Order O) {
    std::vector<uint8_t> Out;
    Out.reserve(P.Px.size() * 3);
    for (const Rgb& C : P.Px) {
        if (O == BGR)
            Out.insert(Out.end(), {C.B, C.G, C.R});
        else
            Out.insert(Out.end(), {C.R, C.G, C.B});
    }
    return Out;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& In) {
    unsigned int Size = unsigned(In.size() + In.size() / 100 + 600);
    std::vector<uint8_t> Out(Size);
    int R = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(Out.data()), &Size,
                                     const_cast<char*>(reinterpret_cast<const char*>(In.data())),
                                     unsigned(In.size()), 9, 0, 0);
    if (R != BZ_OK) {
        std::cerr << "embedgen: bzip2 compression failed (" << R << ")\n";
        std::exit(1);
    }
    Out.resize(Size);
    return Out;
}

struct Entry {
    const char* Name;
    Picture Pic;
    Order O;
};

std::vector<Entry> AllPictures() {
    Picture Prev = PrevCorner();
    return {
        {"PrevCorner", Prev, BGR},
        {"NextCorner", Prev.Mirrored(), BGR},
        {"Close", SquareButton(true), BGR},
        {"Minimise", SquareButton(false), BGR},
        {"Info", InfoPanel(), BGR},
        {"Print", SmallButton(0), BGR},
        {"Rotate", SmallButton(1), BGR},
        {"Back", SmallButton(2), BGR},
        {"MessageSurface", MessageBackground(), RGB},
    };
}

int WriteSource(const char* Path) {
    std::ofstream Out(Path, std::ios::binary);
    if (!Out) {
        std::cerr << "embedgen: cannot write " << Path << "\n";
        return 1;
    }
    Out << "// Generated by embedgen (tools/embedgen/embedgen.cpp) at build time; do not edit.\n"
           "// The reader's interface pictures as bzip2 streams of three bytes a pixel.\n"
           "#include \"reader/imaging/embed.h\"\n\n";
    std::vector<Entry> All = AllPictures();
    for (const Entry& E : All) {
        std::vector<uint8_t> Z = Compress(Stored(E.Pic, E.O));
        Out << "static const unsigned char " << E.Name << "Data[" << Z.size() << "] = {";
        for (size_t i = 0; i < Z.size(); ++i) {
            if (i % 16 == 0) Out << "\n ";
            Out << " " << unsigned(Z[i]) << ",";
        }
        Out << "\n};\n";
    }
    Out << "\nconst TEmbeddedPicture EmbeddedPictures[EmbeddedPictureCount] = {\n";
    for (const Entry& E : All)
        Out << "    {" << E.Name << "Data, int32_t(sizeof " << E.Name << "Data), " << E.Pic.W
            << ", " << E.Pic.H << ", " << (E.O == BGR ? "boBlueGreenRed" : "boRedGreenBlue")
            << "},\n";
    Out << "};\n";
    return Out.good() ? 0 : 1;
}

int WritePpm(const std::string& Dir) {
    for (const Entry& E : AllPictures()) {
        std::ofstream Out(Dir + "/" + E.Name + ".ppm", std::ios::binary);
        Out << "P6\n" << E.Pic.W << " " << E.Pic.H << "\n255\n";
        for (const Rgb& C : E.Pic.Px)
            Out.put(char(C.R)).put(char(C.G)).put(char(C.B));
        if (!Out) return 1;
    }
    return 0;
}

void Put16(std::vector<uint8_t>& B, unsigned V) {
    B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, unsigned V) {
    Put16(B, V & 0xFFFF), Put16(B, V >> 16);
}

// A one-image .ico (Type 1) or .cur (Type 2, with the hot spot) of a 32 x
// 32 picture with 32-bit pixels; Alpha 0 marks transparent pixels.
std::vector<uint8_t> IconFile(const std::vector<uint32_t>& Argb, int Type, int HotX, int HotY) {
    const int N = 32;
    std::vector<uint8_t> Image;
    Put32(Image, 40), Put32(Image, N), Put32(Image, 2 * N), Put16(Image, 1), Put16(Image, 32);
    for (int i = 0; i < 6; ++i)
        Put32(Image, 0);
    for (int y = N - 1; y >= 0; --y)
        for (int x = 0; x < N; ++x)
            Put32(Image, Argb[size_t(y) * N + x]);
    for (int y = N - 1; y >= 0; --y) // AND mask, rows of 4 bytes
        for (int b = 0; b < 4; ++b) {
            uint8_t M = 0;
            for (int i = 0; i < 8; ++i)
                if ((Argb[size_t(y) * N + size_t(b) * 8 + size_t(i)] >> 24) == 0)
                    M |= uint8_t(0x80 >> i);
            Image.push_back(M);
        }
    std::vector<uint8_t> F;
    Put16(F, 0), Put16(F, unsigned(Type)), Put16(F, 1);
    F.push_back(N), F.push_back(N), F.push_back(0), F.push_back(0);
    Put16(F, Type == 1 ? 1 : unsigned(HotX)), Put16(F, Type == 1 ? 32 : unsigned(HotY));
    Put32(F, unsigned(Image.size())), Put32(F, 22);
    F.insert(F.end(), Image.begin(), Image.end());
    return F;
}

uint32_t Argb(Rgb C) {
    return 0xFF000000u | (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B;
}

int WriteIcons(const std::string& Dir) {
    // The icon: our logo on a rounded blue tile.
    Picture Tile(32, 32, Black);
    std::vector<uint32_t> Icon(size_t{32} * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool Corner = (x < 2 || x > 29) && (y < 2 || y > 29);
            if (!Corner) Tile.Set(x, y, Rgb{40, 80, 150});
        }
    Logo(Tile, 3, 4, 26);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool Corner = (x < 2 || x > 29) && (y < 2 || y > 29);
            if (!Corner) Icon[size_t(y) * 32 + x] = Argb(Tile.At(x, y));
        }
    // The hand: a pointing finger, outlined, hot spot at the finger tip.
    static const char* Hand[] = {
        "....##..........", "...#..#.........", "...#..#.........", "...#..#.........",
        "...#..###.......", "...#..#..###....", "...#..#..#..##..", ".###..#..#..#.#.",
        "#..#........#..#", "#..#...........#", ".#.............#", ".#.............#",
        "..#............#", "..#...........#.", "...#..........#.", "...#.........#..",
        "....#........#..", "....##########..",
    };
    std::vector<uint32_t> Cur(size_t{32} * 32, 0);
    const int Rows = int(sizeof Hand / sizeof Hand[0]);
    for (int y = 0; y < Rows; ++y) {
        int First = -1, Last = -1;
        for (int x = 0; x < 16; ++x)
            if (Hand[y][x] == '#') Last = x, First = First < 0 ? x : First;
        for (int x = 0; x < 16; ++x) {
            if (Hand[y][x] == '#')
                Cur[size_t(y) * 32 + x] = Argb(Black);
            else if (First >= 0 && x > First && x < Last)
                Cur[size_t(y) * 32 + x] = Argb(White);
        }
    }
    std::vector<uint8_t> Ico = IconFile(Icon, 1, 0, 0), Curs = IconFile(Cur, 2, 5, 0);
    std::ofstream A(Dir + "/pagorix.ico", std::ios::binary),
        B(Dir + "/handpoint.cur", std::ios::binary);
    A.write(reinterpret_cast<const char*>(Ico.data()), std::streamsize(Ico.size()));
    B.write(reinterpret_cast<const char*>(Curs.data()), std::streamsize(Curs.size()));
    return A.good() && B.good() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1][0] != '-') return WriteSource(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--ppm") == 0) return WritePpm(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return WriteIcons(argv[2]);
    std::cerr << "usage: embedgen OUT.cpp | --ppm DIR | --icons DIR\n";
    return 2;
}
