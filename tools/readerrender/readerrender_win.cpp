// reader-render BOOK PAGE OUT.ppm: opens BOOK (a book resource file) in the
// reader's main window, hidden, goes to PAGE and writes what the window
// would show (its composed image, no control highlighted) as a binary PPM.
// Exit code 0 on success, 1 on a bad book or file, 2 on wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "reader/app/ReaderClass_win.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/imaging/embed.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: reader-render BOOK PAGE OUT.ppm\n");
        return 2;
    }
    try {
        if (Styles.empty()) InitStyles();
        EmbedStartup();
        auto Source = TDiskFile::OpenReadOnly(argv[1]);
        if (!Source) throw std::runtime_error(std::string("cannot open ") + argv[1]);
        auto Book = std::make_unique<TBook>();
        LoadBook(*Book, std::move(Source));
        auto W = pagorix::NewWin<pagorix::TPagorix>(std::move(Book));
        W->Book->GoToPage(std::atoi(argv[2]));
        W->RestoreComposite();
        TXif& C = *W->Composite;
        FILE* Out = std::fopen(argv[3], "wb");
        if (!Out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
        std::fprintf(Out, "P6\n%u %u\n255\n", C.Width, C.Height);
        for (uint32_t y = 0; y < C.Height; ++y)
            for (uint32_t x = 0; x < C.Width; ++x) {
                const TCell V = C.CellAt(int32_t(x), int32_t(y));
                const unsigned char Px[3] = {uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
                std::fwrite(Px, 1, 3, Out);
            }
        std::fclose(Out);
        std::printf("%u %u\n", C.Width, C.Height);
        W->Terminate();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "reader-render: %s\n", E.what());
        return 1;
    }
    return 0;
}
