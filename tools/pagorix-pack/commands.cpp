// Command-line handling and the four commands.
#include "tools/pagorix-pack/commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "base/ascii.h"
#include "base/files.h"
#include "base/strtoint.h"
#include "base/weblink.h"
#include "reader/app/ReaderClass.h"
#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/pixels/imageclass.h"
#include "tools/booksign/booksign.h"
#include "tools/pagorix-pack/bookfile.h"
#include "tools/pagorix-pack/bookout.h"
#include "tools/pagorix-pack/hyphenate.h"
#include "tools/pagorix-pack/render.h"
#include "tools/pagorix-pack/terminal.h"
#include "tools/pagorix-pack/toolpaths.h"
#include "tools/pagorix-pack/typeset.h"
#include "tools/peimage/branding.h"
#include "tools/peimage/peimage.h"

namespace fs = std::filesystem;

namespace {

// Runs the tool's command line: RunPagorixPack picks the command from the first argument,
// ParseOptions sorts the rest, and Build, Render, Info or Verify does the work. Build reads the
// chapters that ChapterFiles lists, typesets them into a book resource and, for an .exe target,
// joins that to a reader program and signs it on request. Info and Verify go the other way: they
// load a finished book through LoadReaderBook and then read the reader's shared Styles, Images and
// Anchors, so the load has to come first. Errors travel up as exceptions, and RunPagorixPack turns
// them into messages and an exit status.
const char* Usage =
    "usage:\n"
    "  pagorix-pack build <book.md | folder | list> -o <Book>.exe [--reader reader.exe]\n"
    "               [--icon book.ico] [--text glyphs|system] [--first-fit] [--jobs N]\n"
    "               [--sign cert.p12 [--password-file F] [--timestamp URL]]\n"
    "               [--<setting> value]...\n"
    "  pagorix-pack build <input> -o book.bin ...      the book resource alone\n"
    "  pagorix-pack render <Book.exe | book.bin> --page N -o page.png\n"
    "  pagorix-pack info <Book.exe | book.bin>\n"
    "  pagorix-pack verify <Book.exe | book.bin> [--trust certs.pem]\n"
    "  pagorix-pack --help\n";

// Natural order: runs of digits compare by value.
bool NaturalLess(const std::string& A, const std::string& B) {
    size_t I = 0, J = 0;
    while (I < A.size() && J < B.size()) {
        if (IsAsciiDigit(A[I]) && IsAsciiDigit(B[J])) {
            size_t E = I, F = J;
            while (E < A.size() && IsAsciiDigit(A[E]))
                ++E;
            while (F < B.size() && IsAsciiDigit(B[F]))
                ++F;
            std::string X = A.substr(I, E - I), Y = B.substr(J, F - J);
            // Leading zeros go, so that length can stand for size. A run of zeros alone finds no
            // other digit, and the min with size() then erases it whole, leaving "" as the
            // smallest number.
            X.erase(0, std::min(X.find_first_not_of('0'), X.size()));
            Y.erase(0, std::min(Y.find_first_not_of('0'), Y.size()));
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text. "ch2" against "ch10" compares lengths 1 and 2, so "ch2" comes first.
            // Nothing is converted to an integer, so a long run cannot overflow.
            if (X.size() != Y.size()) return X.size() < Y.size();
            if (X != Y) return X < Y;
            I = E;
            J = F;
            continue;
        }
        const char C = LowerAscii(A[I]), D = LowerAscii(B[J]);
        if (C != D) return C < D;
        ++I;
        ++J;
    }
    // One name has run out here, so the one with nothing left sorts first. Names that differ just
    // in letter case or leading zeros give false both ways and count as equal, which std::sort
    // accepts.
    return A.size() - I < B.size() - J;
}

bool IsMarkdown(const fs::path& P) {
    const std::string E = LowerCaseAscii(P.extension().string());
    return E == ".md" || E == ".markdown";
}

// A one-line progress bar that redraws itself with "\r" and wipes itself when it goes out of
// scope. It keeps a reference to the stream, which must outlive it.
class TProgress {
  public:
    TProgress(std::ostream& Err, bool On) : Err(Err), On(On) {}
    void Show(const std::string& What, size_t Done, size_t Total) {
        // The Total test also guards the divisions below against zero.
        if (!On || Total == 0) return;
        // Done must not exceed Total, or Width - Filled would wrap around as an unsigned number. 3
        // of 4 gives 3 * 30 / 4 = 22 marks, 8 blanks and 75%.
        const size_t Width = 30, Filled = Done * Width / Total;
        Err << "\r" << What << " [" << std::string(Filled, '#') << std::string(Width - Filled, ' ')
            << "] " << Done * 100 / Total << "%" << std::flush;
        Shown = true;
    }
    ~TProgress() {
        // Sixty blanks cover the longest bar drawn here: "reading [", 30 cells, "] " and "100%"
        // make 45 characters. When Build throws, this runs during unwinding, so the line is
        // cleared before RunPagorixPack prints the message. A bar that was never shown writes
        // nothing.
        if (Shown) Err << "\r" << std::string(60, ' ') << "\r" << std::flush;
    }

  private:
    std::ostream& Err;
    bool On;
    bool Shown = false;
};

// Turns UTF-8 into one Windows-1252 byte per character for the book's header fields, decoding by
// hand and passing each code to AnsiCode. A character that has no such code becomes "?".
std::string AnsiHeader(const std::string& Utf8) {
    std::string Out;
    for (size_t I = 0; I < Utf8.size();) {
        const unsigned char C = Utf8[I];
        char32_t Code = C;
        size_t N = 1;
        // The lead byte gives the sequence length, and the size test keeps the reads inside the
        // string. "é" is C3 A9: 3 << 6 | 0x29 = 0xE9.
        if (C >= 0xC0 && C < 0xE0 && I + 1 < Utf8.size()) {
            Code = (C & 0x1F) << 6 | (Utf8[I + 1] & 0x3F);
            N = 2;
        } else if (C >= 0xE0 && C < 0xF0 && I + 2 < Utf8.size()) {
            Code = (C & 0x0F) << 12 | (Utf8[I + 1] & 0x3F) << 6 | (Utf8[I + 2] & 0x3F);
            N = 3;
        } else if (C >= 0xF0) {
            Code = '?';
            N = 4;
        }
        I += N;
        const uint8_t A = AnsiCode(Code);
        Out.push_back(char(A ? A : '?'));
    }
    return Out;
}

// The sorted command line. A repeated entry in Values keeps its last value, while Settings keeps
// repeats and their order, because Build applies them one after another.
struct TOptions {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;
    std::vector<std::pair<std::string, std::string>> Settings;
    std::set<std::string> Flags;
};

TOptions ParseOptions(const std::vector<std::string>& Args, size_t From) {
    // Names with a value that the commands read themselves. Another name is not refused here but
    // lands in Settings, where Build hands it to ApplySetting. A new option of the tool's own must
    // be added here, or it would be taken for a book setting.
    static const std::set<std::string> Own = {"o",    "reader",        "icon",      "page", "jobs",
                                              "sign", "password-file", "timestamp", "trust"};
    static const std::set<std::string> FlagNames = {"first-fit"};
    TOptions O;
    for (size_t I = From; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        // A lone "-" is too short to be an option and counts as positional.
        if (A.size() > 1 && A[0] == '-') {
            // rfind looks back from index 1, so it returns 1 for "--page" and 0 for "-o", and two
            // or one characters are cut. "-page" and "--page" therefore mean the same.
            const std::string Name = A.substr(A.rfind('-', 1) == 1 ? 2 : 1);
            if (FlagNames.count(Name)) {
                O.Flags.insert(Name);
                continue;
            }
            if (I + 1 >= Args.size()) throw ETypesetError("option " + A + " needs a value");
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with "-".
            const std::string& V = Args[++I];
            if (Own.count(Name))
                O.Values[Name] = V;
            else
                O.Settings.emplace_back(Name, V);
        } else {
            O.Positional.push_back(A);
        }
    }
    return O;
}

// Order matters throughout: settings are complete before fonts and hyphenation are chosen from
// them, and the target is written last, so an error in reading or typesetting leaves an existing
// book untouched.
int Build(const TOptions& O, std::ostream& Out, std::ostream& Err) {
    if (O.Positional.size() != 1 || !O.Values.count("o"))
        throw ETypesetError(std::string("build needs one input and -o <file>\n") + Usage);
    const auto Started = std::chrono::steady_clock::now();
    const std::string Target = O.Values.at("o");
    // The extension alone decides between a whole program and the bare book resource.
    const bool Executable = LowerCaseAscii(fs::path(Target).extension().string()) == ".exe";
    TSignOptions Signing;
    if (O.Values.count("sign")) {
        // Signing options are checked before any chapter is read, so a wrong combination fails at
        // once rather than after the typesetting.
        if (!Executable) throw ETypesetError("--sign signs a book executable (-o <Book>.exe)");
        Signing.Certificate = O.Values.at("sign");
        if (O.Values.count("password-file")) Signing.PasswordFile = O.Values.at("password-file");
        if (O.Values.count("timestamp")) Signing.TimestampUrl = O.Values.at("timestamp");
        Signing.Signer = SignerProgram(ToolFolder());
    } else if (O.Values.count("password-file") || O.Values.count("timestamp")) {
        throw ETypesetError("--password-file and --timestamp go with --sign");
    }
    TTypesetInput In;
    // S refers to the settings inside In, so each change made through it reaches Typeset.
    TBookSettings& S = In.Settings;
    const std::vector<std::string> Files = ChapterFiles(O.Positional[0]);
    TProgress Bar(Err, ErrorIsTerminal());
    size_t InputBytes = 0;
    for (size_t I = 0; I < Files.size(); ++I) {
        const std::vector<uint8_t> Bytes = ReadWholeFile(Files[I]);
        InputBytes += Bytes.size();
        TChapter Ch = ParseMarkdown(std::string(Bytes.begin(), Bytes.end()), Files[I]);
        // The chapter's own folder is kept with it, since a list file can bring together chapters
        // from several folders.
        Ch.Folder = fs::path(Files[I]).parent_path().string();
        if (I == 0) {
            for (const auto& [Key, V] : Ch.Settings) {
                std::string Value = V.first;
                // These two name files and are taken relative to the chapter that states them. An
                // absolute path stays as it is, because operator/ drops the left side then. The
                // same settings given as options are passed on unchanged.
                if (Key == "cover" || Key == "background")
                    Value = (fs::path(Ch.Folder) / Value).string();
                // V holds the value and its line number, so an error can point to "file:line".
                ApplySetting(S, Key, Value, Files[I] + ":" + std::to_string(V.second));
            }
            S.Origin = Files[I];
        } else if (!Ch.Settings.empty()) {
            Err << "pagorix-pack: " << Files[I]
                << ": front matter outside the first chapter is ignored\n";
        }
        In.Chapters.push_back(std::move(Ch));
        Bar.Show("reading", I + 1, Files.size());
    }
    // Options come after the front matter, so that the command line has the last word.
    for (const auto& [Key, V] : O.Settings)
        ApplySetting(S, Key, V, "option --" + Key);
    if (S.Origin.empty()) S.Origin = O.Positional[0];

    TFontLibrary Fonts;
    // The first chapter's folder is added to the font search, so a book can bring its own font
    // files.
    if (!Files.empty()) Fonts.AddFolder(fs::path(Files[0]).parent_path().string());
    TLibraryFonts Provider(Fonts);
    // Check every font up front, so that an unknown one names its setting.
    for (const auto& [What, F] : std::vector<std::pair<const char*, TFontSpec>>{
             {"body-font", S.Body}, {"heading-font", S.Heading}, {"code-font", S.Code}})
        if (Fonts.FindFile(F.Family, false, false).empty())
            throw ETypesetError(S.Origin + ": " + What + ": unknown font \"" + F.Family + "\"");
    THyphenator Hyphens(S.Language);
    In.Fonts = &Provider;
    In.Hyphens = &Hyphens;
    In.FirstFit = O.Flags.count("first-fit") != 0;
    // The paper colour is read through S when a picture is loaded, so it is the final setting.
    // Path and settings are captured by reference, which holds because In, S and the call to
    // Typeset share this scope.
    In.Pictures = [&](const std::string& Path) { return LoadPicture(Path, S.Paper); };
    TSetBook Set = Typeset(In);
    for (const std::string& W : Set.Warnings)
        Err << "pagorix-pack: warning: " << W << "\n";
    TBookSettings& Header = Set.Settings;
    // Id takes the names from S as they were typed, for BookExecutable, while the header in Set
    // gets them as single-byte text. Building Id from Header would lose characters that became
    // "?".
    const TBookIdentity Id{S.Title, S.Author, S.Publisher, S.Edition};
    Header.Title = AnsiHeader(S.Title);
    Header.Author = AnsiHeader(S.Author);
    Header.Publisher = AnsiHeader(S.Publisher);
    Header.Edition = AnsiHeader(S.Edition);
    Bar.Show("writing", 1, 2);
    TBookStats Stats;
    // Zero stays when --jobs is absent and means one thread per core to WriteBook.
    unsigned Jobs = 0;
    if (O.Values.count("jobs")) {
        const auto N = ParseInt32Trimmed(O.Values.at("jobs"));
        if (!N || *N < 1 || *N > 256) throw ETypesetError("--jobs needs a number from 1 to 256");
        Jobs = unsigned(*N);
    }
    const std::vector<uint8_t> Book = WriteBook(Set, Fonts, &Stats, Jobs).Build();
    // Book is kept beside File, because the closing message gives the size of both.
    std::vector<uint8_t> File = Book;
    if (Executable) {
        std::string Reader = O.Values.count("reader") ? O.Values.at("reader") : "";
        if (Reader.empty()) {
            const fs::path Beside = fs::path(ToolFolder()) / "reader.exe";
            // The error_code form makes an unreadable path count as no file instead of throwing.
            std::error_code E;
            if (ToolFolder().empty() || !fs::is_regular_file(Beside, E))
                throw ETypesetError("no reader.exe beside the tool; give one with --reader");
            Reader = Beside.string();
        }
        std::vector<uint8_t> Icon;
        if (O.Values.count("icon")) Icon = ReadWholeFile(O.Values.at("icon"));
        try {
            File = BookExecutable(ReadWholeFile(Reader), Book, Id, Icon,
                                  fs::path(Target).filename().string());
        } catch (const ETypesetError& E) {
            // The error is thrown again with the reader's path in front, since the message alone
            // would not say which file it concerns.
            throw ETypesetError("\"" + Reader + "\": " + E.what());
        }
    }
    // Signing is the last step, on the partial file: a failed signing
    // leaves no book and keeps an older one.
    std::function<void(const std::string&)> Sign;
    if (!Signing.Certificate.empty())
        Sign = [&](const std::string& Partial) {
            // The signer writes to a second file, which then replaces the partial one.
            // WriteFileDurably goes on with the partial name, so the signed bytes must end up
            // there.
            const std::string Signed = Partial + ".signed";
            try {
                SignFile(Partial, Signed, Signing);
            } catch (const ESignError& E) {
                throw ETypesetError("cannot sign \"" + Target + "\": " + E.what());
            }
            // RenameOver answers with an error text, empty on success. On failure the signed copy
            // is removed so that it does not stay behind.
            const std::string Moved = RenameOver(Signed, Partial);
            if (!Moved.empty()) {
                std::remove(Signed.c_str());
                throw ETypesetError("cannot write \"" + Target + "\": " + Moved);
            }
        };
    // Without --sign the function object is empty, and the same test on Sign adds ", signed" to
    // the message below.
    WriteFileDurably(Target, File, Sign);
    Bar.Show("writing", 2, 2);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    Out << Target << ": " << Set.Pages.size() << " pages, " << Stats.GlyphPictures
        << " glyph pictures, " << Set.Anchors.size() << " anchors, " << File.size()
        << " bytes (book " << Book.size() << ", text " << InputBytes << ") in "
        << int(Seconds * 1000) << " ms" << (Sign ? ", signed" : "") << "\n";
    return 0;
}

// Loads a book resource with the reader's loader.
std::unique_ptr<TBook> LoadReaderBook(const std::vector<uint8_t>& Resource) {
    // Styles is shared by the whole program, so the built-in ones are set up once, when the table
    // is still empty.
    if (Styles.empty()) InitStyles();
    auto Source = std::make_unique<TMemFile>();
    // The stream counts in int32_t, so the size is clamped before the cast; a larger value would
    // turn negative or wrap.
    Source->Write(Resource.data(), int32_t(std::min<size_t>(Resource.size(), INT32_MAX)));
    // Writing leaves the position at the end, and the loader has to start at the first byte.
    Source->Seek(0);
    auto Book = std::make_unique<TBook>();
    try {
        LoadBook(*Book, std::move(Source));
    } catch (const std::exception& E) {
        // The loader's exceptions become ETypesetError, which RunPagorixPack catches and reports
        // with status 2.
        throw ETypesetError(std::string("the book does not load: ") + E.what());
    }
    return Book;
}

int Info(const TOptions& O, std::ostream& Out) {
    if (O.Positional.size() != 1) throw ETypesetError(std::string("info needs one book\n") + Usage);
    const std::vector<uint8_t> File = ReadWholeFile(O.Positional[0]);
    const std::vector<uint8_t> Resource = BookResource(File);
    auto Book = LoadReaderBook(Resource);
    size_t Glyphs = 0, Chars = 0;
    for (int32_t I = 0; I < Book->PageCount(); ++I)
        LoadPageLines(*Book->Pages[size_t(I)], *Book->Source);
    (void)Glyphs;
    (void)Chars;
    Out << "title:      " << Book->Title << "\n"
        << "author:     " << Book->Author << "\n"
        << "publisher:  " << Book->Publisher << "\n"
        << "edition:    " << Book->Edition << "\n"
        << "key:        HKCU\\Software\\Pagorix\\" << pagorix::BookKey(*Book) << "\n"
        << "pages:      " << Book->PageCount()
        << (Book->IsTwoPage()
                ? " (facing pages from page " + std::to_string(Book->FirstSpreadPage) + ")"
                : " (one page at a time)")
        << "\n"
        << "page size:  " << (Book->IsTwoPage() ? Book->BookWidth / 2 : Book->BookWidth) << " x "
        << Book->BookHeight << " pixels, column " << Book->ColumnWidth() << "\n"
        << "styles:     " << Styles.size() << "\n"
        << "pictures:   " << Images.size() << "\n"
        << "anchors:    " << Anchors.size() << "\n"
        << "size:       " << File.size() << " bytes (book " << Resource.size() << ")\n";
    // A program file starts with "MZ", so the first byte tells it from a bare resource, which has
    // no signature or version strings to show.
    if (File.size() > 1 && File[0] == 'M') {
        const TPeImage Image(File);
        Out << "signed:     " << (Image.IsSigned() ? "yes" : "no") << "\n";
        if (const TResource* V = Image.Resources().Find(TResId::Of(rtVersion), TResId::Of(1)))
            for (const auto& [K, Val] : VersionStrings(V->Data))
                Out << "version:    " << Utf8(K) << " = " << Utf8(Val) << "\n";
    }
    return 0;
}

// Gathers faults in a list and goes on, so that one run reports as many as it can. A file that
// cannot be read or a book that does not load at all still throws, which ends in status 2 instead
// of 1.
int Verify(const TOptions& O, std::ostream& Out, std::ostream& Err) {
    if (O.Positional.size() != 1)
        throw ETypesetError(std::string("verify needs one book\n") + Usage);
    const std::vector<uint8_t> File = ReadWholeFile(O.Positional[0]);
    std::vector<std::string> Faults;
    if (File.size() > 1 && File[0] == 'M') {
        try {
            const TPeImage Image(File);
            if (Image.StoredChecksum() != Image.ComputeChecksum())
                Faults.push_back("the executable's checksum is wrong");
        } catch (const EPeError& E) {
            Faults.push_back(E.what());
        }
    }
    auto Book = LoadReaderBook(BookResource(File));
    size_t Lines = 0, Items = 0, Links = 0;
    for (int32_t I = 0; I < Book->PageCount(); ++I) {
        TPage& P = *Book->Pages[size_t(I)];
        try {
            LoadPageLines(P, *Book->Source);
        } catch (const std::exception& E) {
            // A page that fails to load is noted and skipped, and the pages after it are still
            // checked.
            Faults.push_back("page " + std::to_string(I) + ": " + E.what());
            continue;
        }
        for (const auto& L : P.Lines) {
            ++Lines;
            for (const auto& It : L->Items) {
                ++Items;
                const TStyle* St = StyleAt(It.Style);
                // St is dereferenced below, so an item with an unknown style ends its checks here.
                if (!St) {
                    Faults.push_back("page " + std::to_string(I) + ": an item names style " +
                                     std::to_string(It.Style) + ", which the book lacks");
                    continue;
                }
                // What Code means depends on the style: for kinds 2 and 4 it names a picture, and
                // for styles 3 and 4 an index into Anchors. With 10 anchors, 9 is the last good
                // one.
                if ((St->Kind == 2 || St->Kind == 4) && !ImageAt(It.Code))
                    Faults.push_back("page " + std::to_string(I) + ": an item names picture " +
                                     std::to_string(It.Code) + ", which the book lacks");
                if ((It.Style == 3 || It.Style == 4) && It.Code >= Anchors.size())
                    Faults.push_back("page " + std::to_string(I) + ": an item names anchor " +
                                     std::to_string(It.Code) + ", which the book lacks");
            }
        }
        // The lines are dropped once checked, so memory holds about one page's lines rather than
        // the whole book's.
        P.Lines.clear();
    }
    for (size_t I = 0; I < Anchors.size(); ++I)
        if (Anchors[I].Page < 0 || Anchors[I].Page >= Book->PageCount())
            Faults.push_back("anchor \"" + Anchors[I].Name + "\" is on page " +
                             std::to_string(Anchors[I].Page) + ", which the book lacks");
    for (size_t I = 5; I < Styles.size(); ++I) {
        const std::string& L = Styles[I]->LinkText;
        if (L.empty()) continue;
        // Links are counted before they are checked, so the total includes faulty ones.
        ++Links;
        // "#name" leads to an anchor inside the book and must match its name exactly; other text
        // has to pass as a web address.
        if (L[0] == '#') {
            const std::string Name = L.substr(1);
            if (std::none_of(Anchors.begin(), Anchors.end(),
                             [&](const TAnchor& A) { return A.Name == Name; }))
                Faults.push_back("a link leads to \"" + L + "\", which names no anchor");
        } else if (!IsSafeWebLink(L)) {
            Faults.push_back("the link \"" + L + "\" is no safe web address");
        }
    }
    if (File.size() > 1 && File[0] == 'M') {
        TSignatureCheck C;
        try {
            C = CheckSignature(O.Positional[0], O.Values.count("trust") ? O.Values.at("trust") : "",
                               SignerProgram(ToolFolder()));
        } catch (const ESignError& E) {
            throw ETypesetError(E.what());
        }
        // The order of the tests sets the outcome. An unsigned book and a signature that could not
        // be checked are just reported and leave the status at 0; one that was checked and failed
        // is a fault.
        if (!C.Signed)
            Out << O.Positional[0] << ": not signed\n";
        else if (C.Valid)
            Out << O.Positional[0] << ": signed, the signature checks\n";
        else if (!C.Checked)
            Out << O.Positional[0] << ": signed; " << C.Reason << "\n";
        else
            Faults.push_back("signed, but the signature does not check: " + C.Reason);
    }
    for (const std::string& F : Faults)
        Err << "pagorix-pack: " << O.Positional[0] << ": " << F << "\n";
    Out << O.Positional[0] << ": " << Book->PageCount() << " pages, " << Lines << " lines, "
        << Items << " items, " << Anchors.size() << " anchors, " << Links
        << " links: " << (Faults.empty() ? "ok" : std::to_string(Faults.size()) + " faults")
        << "\n";
    return Faults.empty() ? 0 : 1;
}

int Render(const TOptions& O, std::ostream& Out) {
    if (O.Positional.size() != 1 || !O.Values.count("o") || !O.Values.count("page"))
        throw ETypesetError(std::string("render needs one book, --page N and -o page.png\n") +
                            Usage);
    const auto Page = ParseInt32Trimmed(O.Values.at("page"));
    // This refuses text that is no number; the page itself is looked up by RenderPage.
    if (!Page) throw ETypesetError("--page needs a page number");
    TFontLibrary Fonts;
    const TRenderedPage R = RenderPage(BookResource(ReadWholeFile(O.Positional[0])), *Page, Fonts);
    // The page is rendered in full before the output is opened, so a failed render does not touch
    // an existing picture.
    WriteFileDurably(O.Values.at("o"), EncodePng(R.Picture));
    Out << O.Values.at("o") << ": page " << R.Shown
        << (R.Picture.Width > R.Picture.Height ? " and its facing page" : "") << ", "
        << R.Picture.Width << " x " << R.Picture.Height << "\n";
    return 0;
}

} // namespace

// The result is never empty: a folder or list without chapters throws. Build relies on the order,
// as the first file supplies the front matter.
std::vector<std::string> ChapterFiles(const std::string& Input) {
    std::error_code E;
    if (fs::is_directory(Input, E)) {
        std::vector<std::string> Names;
        for (const auto& D : fs::directory_iterator(Input, E))
            if (D.is_regular_file(E) && IsMarkdown(D.path()) &&
                D.path().filename().string()[0] != '.')
                Names.push_back(D.path().filename().string());
        // A directory is read in no particular order, so sorting is what fixes the chapter order.
        std::sort(Names.begin(), Names.end(), NaturalLess);
        if (Names.empty()) throw ETypesetError("\"" + Input + "\" holds no Markdown files");
        std::vector<std::string> Out;
        Out.reserve(Names.size());
        for (const std::string& N : Names)
            Out.push_back((fs::path(Input) / N).string());
        return Out;
    }
    if (!fs::is_regular_file(Input, E)) throw ETypesetError("cannot read \"" + Input + "\"");
    // A file with another extension is read as a list, and the files it names may have any
    // extension.
    if (IsMarkdown(Input)) return {Input};
    // A list file.
    const std::vector<uint8_t> Bytes = ReadWholeFile(Input);
    std::istringstream In(std::string(Bytes.begin(), Bytes.end()));
    std::vector<std::string> Out;
    std::string Line;
    int N = 0;
    while (std::getline(In, Line)) {
        // Skipped lines count too, so the number in the message matches the line seen in an
        // editor.
        ++N;
        // getline leaves the "\r" of a Windows line ending in place, and it would become part of
        // the file name.
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        if (Line.empty() || Line[0] == '#') continue;
        const fs::path P = fs::path(Input).parent_path() / Line;
        if (!fs::is_regular_file(P, E)) {
            std::string Message = Input;
            Message += ":" + std::to_string(N) + ": cannot read \"";
            Message += Line;
            Message += '"';
            throw ETypesetError(Message);
        }
        Out.push_back(P.string());
    }
    if (Out.empty()) throw ETypesetError(Input + ": the list names no chapter");
    return Out;
}

int RunPagorixPack(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    try {
        if (Args.empty()) {
            Err << Usage;
            return 2;
        }
        const std::string& C = Args[0];
        if (C == "--help" || C == "-h" || C == "help") {
            Out << "pagorix-pack: typesets Markdown into a reader book.\n\n"
                << Usage
                << "\nsettings (front matter \"key: value\" of the first chapter, or --key "
                   "value):\n"
                << SettingsHelp();
            return 0;
        }
        // Args[0] is the command, so options start at 1. They are parsed before the command is
        // looked up, so an option without its value is reported first.
        const TOptions O = ParseOptions(Args, 1);
        if (C == "build") return Build(O, Out, Err);
        if (C == "render") return Render(O, Out);
        if (C == "info") return Info(O, Out);
        if (C == "verify") return Verify(O, Out, Err);
        Err << "pagorix-pack: unknown command \"" << C << "\"\n" << Usage;
        return 2;
    } catch (const ETypesetError& E) {
        Err << "pagorix-pack: " << E.what() << "\n";
    } catch (const EBookWriteError& E) {
        Err << "pagorix-pack: " << E.what() << "\n";
    } catch (const EPeError& E) {
        Err << "pagorix-pack: " << E.what() << "\n";
    } catch (const ESignError& E) {
        Err << "pagorix-pack: " << E.what() << "\n";
    } catch (const std::bad_alloc&) {
        Err << "pagorix-pack: not enough memory\n";
    }
    // Each handler above only prints, and control falls through to this one status for failures.
    return 2;
}
