// pack_commands: argument handling, the four commands and their messages.
//
// Every file the tool writes goes to "<target>.partial" first and is
// renamed over the target only when it is complete and on the disk, so a
// failure leaves nothing half-written (partial_file.h).
#include "tools/duoleaf-pack/pack_commands.h"

#include "base/ascii.h"
#include "base/files.h"
#include "duoleaf/archive/backup.h"
#include "tools/booksign/booksign.h"
#include "tools/duoleaf-pack/archive_index.h"
#include "tools/duoleaf-pack/archive_writer.h"
#include "tools/duoleaf-pack/book_files.h"
#include "tools/duoleaf-pack/partial_file.h"
#include "tools/duoleaf-pack/reader_check.h"
#include "tools/duoleaf-pack/stub_branding.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

// Printed for the help commands; after a usage error the user is just pointed to it. The limits it
// states (level 0-9, 255 characters or bytes, the options that exclude each other) are enforced in
// Build, so change both together.
const char* const DuoleafPackUsage =
    "usage: duoleaf-pack <command> ...\n"
    "\n"
    "Makes and inspects duoleaf books: one executable that carries its pages,\n"
    "text files and pictures in an archive appended to the duoleaf reader.\n"
    "\n"
    "  duoleaf-pack build <folder or page list> -o <Book>.exe\n"
    "               [--reader <duoleaf.exe> | --archive-only] [--order names|links]\n"
    "               [--title <text>] [--level 0-9] [--lzrw]\n"
    "               [--icon <book.ico>] [--author <text>] [--publisher <text>]\n"
    "               [--edition <text>]\n"
    "               [--sign <cert.p12> [--password-file <file>] [--timestamp <url>]]\n"
    "      Packs a book: every file of the folder and its subfolders, each\n"
    "      stored under its path in the folder (C:\\Book\\images/up.png), so the\n"
    "      pages' relative links and pictures find their files. The reading\n"
    "      order: a page-list file names the pages, one per line, relative to\n"
    "      its own folder (blank lines and lines starting with # are skipped);\n"
    "      a folder's pages are its .htm, .html and .txt files in natural order\n"
    "      of their paths (page2 before page10), or with --order links as\n"
    "      index.html links to them. bookbegin.htm and bookend.htm mark the\n"
    "      book's start and end. Hidden files and folders, the book being\n"
    "      written and *.partial files (the tool's temporary files) are left\n"
    "      out. The page list <Book>.rea is written into the archive.\n"
    "        --reader <file>  the duoleaf reader the book is appended to; by\n"
    "                         default duoleaf.exe beside duoleaf-pack or in\n"
    "                         the build tree\n"
    "        --archive-only   write the archive alone, without a reader\n"
    "        --order <how>    names (default) or links\n"
    "        --title <text>   the title in the archive's header (default\n"
    "                         duoleaf), printable ASCII, up to 255 characters\n"
    "        --level <n>      zlib level, 0 (store) to 9 (smallest); default 6\n"
    "        --lzrw           pack members with LZRW1-KH instead of zlib\n"
    "        --icon <file>    the book's program icon (an .ico file)\n"
    "        --author, --publisher, --edition <text>\n"
    "                         the book's file properties, with its title (--title,\n"
    "                         else the book's file name) as its description; any\n"
    "                         of --icon and these three adds them to the reader copy\n"
    "        --sign <file>    sign the finished book (a PKCS#12 certificate) with\n"
    "                         osslsigncode, found beside duoleaf-pack or on PATH\n"
    "        --password-file <file>\n"
    "                         the certificate's password, read by osslsigncode\n"
    "        --timestamp <url>\n"
    "                         a timestamp server (http:// or https://)\n"
    "\n"
    "  duoleaf-pack list <Book>.exe\n"
    "      Lists the title and the members: kind, packed size, date and stored\n"
    "      name (bytes other than printable ASCII as \\xNN, a \\ before x as \\x5C).\n"
    "\n"
    "  duoleaf-pack extract <Book>.exe <name> [-o <file>]\n"
    "      Restores one file, found as the reader finds it: by the part of the\n"
    "      name after its last \\ or :, with A-Z matching a-z. Writes it to that\n"
    "      name's last part in the current folder, or to <file> (- for standard\n"
    "      output).\n"
    "\n"
    "  duoleaf-pack verify <Book>.exe [--trust <certs.pem>]\n"
    "      Restores every member and checks the archive against its header and\n"
    "      its page list; says whether the book is signed and whether its\n"
    "      signature checks (--trust: certificates to trust besides the\n"
    "      system's, e.g. a test certificate).\n"
    "\n"
    "  duoleaf-pack --help\n"
    "\n"
    "Files are written as <file>.partial and renamed over <file> when they\n"
    "are complete; a failure or an interrupt removes the temporary file and\n"
    "keeps the older <file>.\n"
    "\n"
    "Exit status: 0 success; 1 extract found no file of that name; 2 bad\n"
    "arguments or input, a damaged or unreadable archive, or a failed write.\n";

namespace {

const char* const kPrefix = "duoleaf-pack: ";

// A mistake in the arguments, as opposed to EPackError for bad input. It is no std::exception, so
// it needs its own handler in RunDuoleafPack, which adds the hint to --help.
struct TUsageError {
    std::string message;
};

// Draws one line that is rewritten in place. The destructor ends that line, so when an exception
// unwinds a command, the error message starts on a fresh line.
class TProgressBar {
  public:
    // Nothing is drawn for less than 1 MiB (1 << 20 bytes) or when the stream is no terminal; the
    // calls then just count.
    TProgressBar(std::ostream& err, bool terminal, int64_t total, std::string label)
        : err_(err), on_(terminal && total >= (1 << 20)), total_(total), label_(std::move(label)) {}
    ~TProgressBar() { Done(); }
    void Add(int64_t n) { Set(done_ + n); }
    void Set(int64_t done) {
        done_ = done;
        if (!on_) return;
        // Capped at 100, since a file that grows while it is read can push done_ past the total.
        // Multiplying before dividing keeps the fraction: 1,500,000 of 3,000,000 gives 50.
        const int percent =
            total_ > 0 ? static_cast<int>(std::min<int64_t>(done_ * 100 / total_, 100)) : 100;
        // Progress is reported far more often than the percentage changes; this keeps the terminal
        // output to about a hundred updates.
        if (percent == shown_) return;
        shown_ = percent;
        // 50 percent fills 50 * 30 / 100 = 15 of the 30 places. The carriage return puts the next
        // drawing over this one.
        const int width = 30, filled = percent * width / 100;
        err_ << '\r' << label_ << " [" << std::string(filled, '#')
             << std::string(width - filled, ' ') << "] " << std::setw(3) << percent << '%'
             << std::flush;
    }
    void Done() {
        // The line is ended only if a bar was drawn. Clearing on_ makes a second call, such as the
        // destructor's, do nothing.
        if (on_ && shown_ >= 0) err_ << '\n' << std::flush;
        on_ = false;
    }

  private:
    std::ostream& err_;
    bool on_;
    int64_t total_, done_ = 0;
    // No percentage equals -1, so the first Set draws even at 0.
    int shown_ = -1;
    std::string label_;
};

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// For failures where the system gives no reason, such as a read that merely came up short.
std::string ReasonOr(const std::string& reason, const char* otherwise) {
    return reason.empty() ? otherwise : reason;
}

// Opens a book and seeks to its archive.
struct TOpenBook {
    // On return the stream stands at the archive's first byte, where IndexArchive and the restore
    // begin; offset is kept for callers that must return there. A folder gets the same message as
    // a missing file, and the error_code form keeps the test from throwing.
    explicit TOpenBook(const std::string& path) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) throw EPackError(Quoted(path) + ": no such file");
        exe = OpenToRead(path);
        offset = ReadArchiveOffset(*exe);
        exe->SetPosition(offset);
    }
    std::unique_ptr<TFileStream> exe;
    uint32_t offset = 0;
};

std::string FormatDosTime(uint32_t t) {
    // Splits the packed DOS form: the upper half is the date, with the year counted from 1980, the
    // lower half the time. A lower half of 6DA0h is hour 13 and minute 45. Seconds are dropped,
    // and nothing is range-checked, so a zero date prints month 00 and day 00.
    const unsigned date = t >> 16, time = t & 0xFFFF;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                  date & 31, time >> 11, (time >> 5) & 63);
    return buf;
}

std::vector<uint8_t> ReadWhole(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EPackError(Quoted(path) + ": cannot read " + what);
    // The extra parentheses around the first argument make this a variable; without them the
    // statement would declare a function.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) throw EPackError(Quoted(path) + ": cannot read " + what);
    return bytes;
}

// A file property: UTF-8 without control characters, up to 255 bytes.
const std::string& PropertyText(const std::string& option, const std::string& v) {
    // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there
    // and count as control characters.
    const bool plain = std::none_of(v.begin(), v.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    // The limit counts bytes, so a text of two-byte letters can have 127 of them.
    if (v.empty() || v.size() > 255 || !plain)
        throw TUsageError{option + " takes 1 to 255 bytes of text without control characters"};
    return v;
}

// Works in stages: read the options, check how they combine, load what the book needs, then write
// reader, archive and trailer to the temporary file, sign it and rename it. Whatever can be
// checked early is checked before target.Open(), and an exception at any stage ends the build
// without touching an older book.
int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal,
          const fs::path& toolFolder) {
    std::string input, output, reader, title = "duoleaf", iconPath;
    // titleGiven tells a title the user typed from the default, which the file properties must not
    // show. brand is set by any option that changes the reader copy.
    bool titleGiven = false, brand = false;
    TBookBranding branding;
    TSignOptions signing;
    int level = 6;
    bool lzrw = false, archiveOnly = false, orderGiven = false;
    TReadingOrder order = roNames;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on, so the loop does not see the value as an argument of its own. The next
        // argument is taken as it stands, even if it starts with a dash.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw TUsageError{a + " needs a value"};
            return args[++i];
        };
        if (a == "-o") {
            output = value();
        } else if (a == "--reader") {
            reader = value();
        } else if (a == "--level") {
            const std::string& v = value();
            // Exactly one digit: "10" and an empty value are both refused.
            if (v.size() != 1 || v[0] < '0' || v[0] > '9')
                throw TUsageError{"--level takes 0 to 9, not " + Quoted(v)};
            level = v[0] - '0';
        } else if (a == "--lzrw") {
            lzrw = true;
        } else if (a == "--archive-only") {
            archiveOnly = true;
        } else if (a == "--order") {
            const std::string& v = value();
            if (v != "names" && v != "links")
                throw TUsageError{"--order takes names or links, not " + Quoted(v)};
            order = v == "links" ? roLinks : roNames;
            // roNames is also the default, so order alone cannot show that the option was used.
            orderGiven = true;
        } else if (a == "--title") {
            title = value();
            // all_of is true for an empty title, so emptiness needs its own test below.
            const bool printable = std::all_of(title.begin(), title.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x20 &&
                       static_cast<unsigned char>(c) < 0x7F;
            });
            if (title.empty() || title.size() > 255 || !printable)
                throw TUsageError{"--title takes 1 to 255 printable ASCII characters"};
            titleGiven = true;
        } else if (a == "--icon") {
            iconPath = value();
            brand = true;
        } else if (a == "--author") {
            // a refers to the argument itself and not to the index, so it still names the option
            // after value() has moved i.
            branding.Author = PropertyText(a, value());
            brand = true;
        } else if (a == "--publisher") {
            branding.Publisher = PropertyText(a, value());
            brand = true;
        } else if (a == "--edition") {
            branding.Edition = PropertyText(a, value());
            brand = true;
        } else if (a == "--sign") {
            signing.Certificate = value();
        } else if (a == "--password-file") {
            signing.PasswordFile = value();
        } else if (a == "--timestamp") {
            signing.TimestampUrl = value();
        } else if (!a.empty() && a[0] == '-') {
            throw TUsageError{"unknown option " + Quoted(a)};
        } else if (input.empty()) {
            // An empty argument lands here too; input then stays empty and the check after the
            // loop reports it.
            input = a;
        } else {
            throw TUsageError{"build takes one folder or page list, not also " + Quoted(a)};
        }
    }
    // Options may come in any order, so what depends on several of them is checked here, after the
    // loop.
    if (input.empty()) throw TUsageError{"build needs a folder or page list"};
    if (output.empty()) throw TUsageError{"build needs -o <Book>.exe"};
    if (archiveOnly && !reader.empty())
        throw TUsageError{"--reader and --archive-only exclude each other"};
    if (signing.Certificate.empty() &&
        (!signing.PasswordFile.empty() || !signing.TimestampUrl.empty()))
        throw TUsageError{"--password-file and --timestamp go with --sign"};
    const bool sign = !signing.Certificate.empty();
    if (archiveOnly && (brand || sign))
        throw TUsageError{"--icon, --author, --publisher, --edition and --sign change the "
                          "program, so they need a reader, not --archive-only"};
    std::error_code ec;
    // An input that does not exist passes this test, so that CollectBook reports it as missing and
    // not as a misuse of --order.
    if (orderGiven && fs::exists(input, ec) && !fs::is_directory(input, ec))
        throw TUsageError{"--order is for a folder; a page list gives its own order"};

    const fs::path outPath(output);
    // out/Tales.exe gets the page list Tales.rea. Verify derives the name from the book's file
    // name in the same way, so the two must stay alike.
    const std::string listName = outPath.stem().string() + ".rea";
    const std::string why = CheckMemberName(listName);
    // An output such as "books/" has an empty stem and would give the list name ".rea", so the
    // stem is tested by itself.
    if (!why.empty() || outPath.stem().empty())
        throw EPackError(Quoted(output) +
                         ": not usable as a book name: " + (why.empty() ? "empty name" : why));

    if (brand) {
        // Without --title the properties show the book's file name, while the archive's header
        // keeps the default title.
        branding.Title = titleGiven ? title : outPath.stem().string();
        if (!iconPath.empty()) {
            // Read now, so that a missing icon stops the build before any output is opened.
            branding.Icon = ReadWhole(iconPath, "the icon");
            branding.IconPath = iconPath;
        }
    }
    // The program is determined up front; the signing itself waits for Commit.
    if (sign) signing.Signer = SignerProgram(toolFolder);

    // Made before the book is collected because its temporary name goes on the skip list. With the
    // output inside the input folder, neither an older book nor the file being written gets packed
    // into the new one.
    TPartialFile target(outPath);
    const TBookFiles book = CollectBook(input, listName, {outPath, target.Partial()}, order);

    std::unique_ptr<TFileStream> readerStream;
    bool foundReader = false;
    if (!archiveOnly) {
        if (reader.empty()) {
            std::string looked;
            // The first place that has a reader wins, but the loop goes on, because looked must
            // list every place for the error message.
            for (const fs::path& place : DefaultReaderPlaces(toolFolder)) {
                looked += (looked.empty() ? "" : ", ") + place.string();
                if (reader.empty() && fs::is_regular_file(place, ec)) reader = place.string();
            }
            if (reader.empty())
                throw EPackError("no duoleaf reader given, and no duoleaf.exe " +
                                 (looked.empty() ? std::string("known") : "in " + looked) +
                                 "; give --reader <duoleaf.exe> (or --archive-only for a file "
                                 "that holds the archive alone, which is no program)");
            // Makes the closing line name the reader, which the user did not choose.
            foundReader = true;
        }
        if (!fs::is_regular_file(reader, ec)) throw EPackError(Quoted(reader) + ": no such file");
        readerStream = OpenToRead(reader);
        const std::string why = CheckReader(*readerStream);
        if (!why.empty()) throw EPackError(Quoted(reader) + ": " + why);
        // The check may have moved the position; what follows needs the reader from its first
        // byte.
        readerStream->SetPosition(0);
    }

    std::vector<uint8_t> branded;
    if (readerStream && brand) {
        std::vector<uint8_t> stub(static_cast<size_t>(readerStream->Size()));
        // Size and Read are separate steps, so the file can shrink between them. The count is then
        // short without a system error, which is what the fallback text describes.
        if (readerStream->Read(stub.data(), static_cast<int32_t>(stub.size())) !=
            static_cast<int64_t>(stub.size()))
            throw EPackError(Quoted(reader) + ": cannot read: " +
                             ReasonOr(readerStream->LastError(), "it changed while it was read"));
        // Done in memory before the output is opened, so a failure here leaves no temporary file
        // to clear away.
        branded = BrandReader(stub, reader, branding, outPath.filename().string());
    }

    TStream& f = target.Open();
    // branded is empty unless a branding option was given; otherwise the reader is copied as it
    // is. With --archive-only neither branch runs and the archive starts at offset 0.
    if (!branded.empty()) {
        f.WriteBuffer(branded.data(), static_cast<int32_t>(branded.size()));
    } else if (readerStream) {
        // A short read throws EStreamError; a failed write throws EPackError.
        try {
            f.CopyFrom(*readerStream, 0);
        } catch (const EStreamError&) {
            throw EPackError(Quoted(reader) + ": cannot read: " +
                             ReasonOr(readerStream->LastError(), "it changed while it was copied"));
        }
    }
    const int64_t offset = f.Position();
    // The trailer takes the offset as 32 bits. The largest value accepted is 4294967294, so the
    // cast at WriteArchiveTrailer loses nothing.
    if (offset > int64_t(UINT32_MAX) - 1)
        throw EPackError(Quoted(reader) + ": too large to carry a book");

    TProgressBar bar(err, terminal, book.TotalSize, "packing");
    // The byte total and the member count are handed over before the first member, as CollectBook
    // found them. Both casts rely on its refusal of books over 2 GB.
    TArchiveWriter writer(f, static_cast<int32_t>(book.TotalSize),
                          static_cast<int32_t>(book.Files.size()), title);
    const TMemberKind kind = lzrw ? mkLzrw : mkZlib;
    for (const TBookFile& file : book.Files) {
        auto progress = [&](int64_t n) { bar.Add(n); };
        // An empty path marks the page list, which exists only as text in PageListText and not on
        // the disk.
        if (file.Path.empty()) {
            TMemoryStream list;
            list.WriteBuffer(book.PageListText.data(),
                             static_cast<int32_t>(book.PageListText.size()));
            // Writing left the position at the end; the list must be packed from its start.
            list.SetPosition(0);
            writer.Add(file.StoredName, file.FileTime, list, kind, level, progress);
        } else {
            // Each source is opened for its own turn and closed at the end of the block, so a
            // large book does not use up the file handles.
            const std::unique_ptr<TFileStream> src = OpenToRead(file.Path);
            writer.Add(file.StoredName, file.FileTime, *src, kind, level, progress);
            // Asked once the member is packed, so that a read that failed midway is reported with
            // the system's reason.
            if (!src->LastError().empty())
                throw EPackError(Quoted(file.Path.string()) + ": " + src->LastError());
        }
    }
    try {
        // Files that changed after CollectBook measured them no longer fit the totals given to the
        // writer. That shows up here as a logic_error, which is turned into advice the user can
        // follow.
        writer.Finish();
    } catch (const std::logic_error&) {
        throw EPackError("files of the book changed while they were packed; try again");
    }
    if (sign) {
        // The signing tool pads the file to a multiple of 8 before its
        // table; padding here keeps the offset right before the table.
        const std::string zeros(static_cast<size_t>(SigningPadding(f.Position())), '\0');
        f.WriteBuffer(zeros.data(), static_cast<int32_t>(zeros.size()));
    }
    // Written after everything else in the unsigned file. The other commands get this offset back
    // through ReadArchiveOffset.
    WriteArchiveTrailer(f, static_cast<uint32_t>(offset));
    // Counts the archive with its trailer and any padding, but not the reader in front nor the
    // signature, which is added later.
    const int64_t packed = f.Position() - offset;
    bar.Done();
    // Signing is the last step, on the temporary file: a failed signing
    // leaves no book and keeps an older one.
    std::function<void(const fs::path&)> signStep;
    if (sign)
        signStep = [&](const fs::path& partial) {
            // The signed copy goes to a second temporary file beside the book, for example
            // Tales.exe.signed.partial. Its ending keeps it out of any book should it be left
            // behind.
            fs::path signedFile = outPath;
            signedFile += ".signed.partial";
            try {
                SignFile(partial.string(), signedFile.string(), signing);
            } catch (const ESignError& e) {
                throw EPackError("cannot sign " + Quoted(output) + ": " + e.what());
            }
            // Puts the signed copy in the place of the unsigned temporary file, so that Commit's
            // own rename delivers the signed one. An empty result means success.
            const std::string why = RenameOver(signedFile.string(), partial.string());
            if (!why.empty()) {
                std::error_code ec;
                // The error_code form does not throw, so the message gives the reason of the
                // failed rename and not that of the removal.
                fs::remove(signedFile, ec);
                throw EPackError("cannot write " + Quoted(output) + ": " + why);
            }
        };
    // signStep is empty when nothing is to be signed. The summary below is reached only if signing
    // and renaming both succeeded.
    target.Commit(signStep);

    // readerStream is null for --archive-only, which selects the note that the file is no program.
    out << output << ": " << book.Files.size() << " files, " << book.PageCount << " pages, "
        << book.TotalSize << " bytes packed into " << packed << " (" << (lzrw ? "LZRW1-KH" : "zlib")
        << ")"
        << (readerStream ? (foundReader ? " onto " + reader : std::string())
                         : "; the file holds the archive alone, it is no program")
        << (brand ? (branding.Icon.empty() ? ", with its properties"
                                           : ", with its icon and properties")
                  : "")
        << (sign ? ", signed" : "") << "\n";
    return 0;
}

// Reads the index and restores no member. Title and names pass through PrintableName, so control
// bytes stored in a book do not reach the terminal.
int List(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 1) throw TUsageError{"list takes one book"};
    TOpenBook book(args[0]);
    const TArchiveIndex index = IndexArchive(*book.exe);
    out << args[0] << ": " << index.Entries.size() << " files, " << index.TotalSize
        << " bytes, archive at offset " << book.offset << ", title \"" << PrintableName(index.Title)
        << "\"\n";
    // left and right stay in force until changed, while setw covers one item; hence the switch
    // back before the size.
    for (const TArchiveEntry& e : index.Entries)
        out << "  " << std::left << std::setw(4) << e.Kind << std::right << std::setw(10)
            << e.PackedSize << "  " << FormatDosTime(e.FileTime) << "  "
            << PrintableName(e.StoredName) << "\n";
    return 0;
}

// Returns 0 when the file was restored, 1 when the book has no such name and 2 when the archive is
// damaged. Other failures leave as exceptions, which RunDuoleafPack also turns into 2.
int Extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> plain;
    std::string output;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) throw TUsageError{"-o needs a value"};
            output = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw TUsageError{"unknown option " + Quoted(args[i])};
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != 2) throw TUsageError{"extract takes a book and a file name"};
    const std::string& name = plain[1];
    // The name's last part, also after a forward slash, so that the file
    // lands in the current folder.
    if (output.empty()) output = fs::path(BackupFileNamePart(name)).filename().string();
    // For C:\Book\images/up.png the two steps give images/up.png and then up.png. A name that ends
    // in a separator leaves nothing to write to.
    if (output.empty()) throw TUsageError{Quoted(name) + " has no file name; give -o <file>"};

    TOpenBook book(plain[0]);
    TBackupFile backup;
    std::string error;
    // Keeps the text for the end of the function, where ErrorCode decides whether it is needed.
    backup.OnError = [&](TObject*, int, const std::string& text) { error = text; };

    // The restore raises the stream's read error when the archive ends
    // between members, before its end marker.
    auto restore = [&](TStream& to) {
        try {
            return backup.RestoreFileToStream(*book.exe, to, name);
        } catch (const EStreamError&) {
            throw EPackError(plain[0] + ": damaged archive: it ends before its end marker");
        }
    };
    bool ok;
    if (output == "-") {
        // The member is restored in memory first, so a damaged one sends no partial output down a
        // pipe.
        TMemoryStream m;
        ok = restore(m);
        if (ok) {
            out.write(reinterpret_cast<const char*>(m.Memory()),
                      static_cast<std::streamsize>(m.Size()));
            // Output may sit in the stream's buffer; flushing now lets the test below see a write
            // that fails.
            out.flush();
        }
        if (ok && !out) throw EPackError("cannot write to standard output");
    } else {
        TPartialFile target(output);
        TStream& to = target.Open();
        ok = restore(to);
        // The archive component reads a failed write as a damaged member.
        target.CheckWrites();
        // Without Commit the temporary file is dropped and an older file of that name stays as it
        // was.
        if (ok) target.Commit();
    }
    if (ok) return 0;
    // The restore returns false for a missing name and for damage alike; an error code of 0 means
    // the archive was searched without trouble and the name is not there.
    if (backup.ErrorCode() == 0) {
        err << kPrefix << plain[0] << ": no file named " << Quoted(BackupFileNamePart(name))
            << "\n";
        return 1;
    }
    err << kPrefix << plain[0] << ": " << error << "\n";
    return 2;
}

// Collects what is wrong in problems and prints it at the end, so one run shows as much as
// possible. It compares the header's count, restores the members, checks the page list and then
// the signature; any problem makes the status 2.
int Verify(const std::vector<std::string>& options, std::ostream& out, std::ostream& err,
           bool terminal, const fs::path& toolFolder) {
    std::vector<std::string> args;
    std::string trust;
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--trust") {
            if (i + 1 >= options.size()) throw TUsageError{"--trust needs a value"};
            trust = options[++i];
        } else if (options[i].size() > 1 && options[i][0] == '-') {
            throw TUsageError{"unknown option " + Quoted(options[i])};
        } else {
            args.push_back(options[i]);
        }
    }
    if (args.size() != 1) throw TUsageError{"verify takes one book"};
    TOpenBook book(args[0]);
    const TArchiveIndex index = IndexArchive(*book.exe);

    std::vector<std::string> problems;
    // FileCount is what the header claims, Entries what the walk through the archive found.
    if (index.FileCount != static_cast<int32_t>(index.Entries.size()))
        problems.push_back("the header counts " + std::to_string(index.FileCount) +
                           " files, the archive holds " + std::to_string(index.Entries.size()));

    TBackupFile backup;
    // Every member is restored: the index keeps that one walk long.
    backup.UseMemberIndex = true;
    std::string error;
    backup.OnError = [&](TObject*, int, const std::string& text) { error = text; };
    std::set<std::string> names;
    int64_t total = 0;
    TProgressBar bar(err, terminal, index.TotalSize, "verifying");
    for (const TArchiveEntry& e : index.Entries) {
        const std::string name = BackupFileNamePart(e.StoredName);
        if (!names.insert(LowerCaseAscii(name)).second) {
            problems.push_back(Quoted(PrintableName(e.StoredName)) +
                               " cannot be reached: an earlier member has the same name");
            continue;
        }
        TMemoryStream restored;
        // Otherwise the text of an earlier failure could be blamed on this member.
        error.clear();
        // Every restore searches from the archive's start, wherever the one before it stopped.
        book.exe->SetPosition(book.offset);
        if (!backup.RestoreFileToStream(*book.exe, restored, name)) {
            problems.push_back(Quoted(PrintableName(e.StoredName)) + ": " +
                               (error.empty() ? "not found" : error));
            if (!error.empty()) break; // the walk cannot get past the damage
            continue;
        }
        total += restored.Size();
        bar.Add(restored.Size());
    }
    bar.Done();
    // Compared only when all went well so far: a skipped or damaged member makes the sum differ
    // anyway, and the message would add nothing.
    if (problems.empty() && total != index.TotalSize)
        problems.push_back("the header gives " + std::to_string(index.TotalSize) +
                           " bytes, the files hold " + std::to_string(total));

    // The page list as the reader reads it: named after the executable.
    const std::string listName = fs::path(args[0]).stem().string() + ".rea";
    TMemoryStream listStream;
    book.exe->SetPosition(book.offset);
    if (!backup.RestoreFileToStream(*book.exe, listStream, listName)) {
        problems.push_back("no page list " + Quoted(listName) + ": the reader would stop with \"" +
                           listName + " not found\"");
    } else {
        listStream.SetPosition(0);
        TStringList lines;
        lines.LoadFromStream(listStream);
        // The pages are the lines first to last, both included. Without markers that is the whole
        // list; an empty list gives last = -1 and fails the page test below.
        int first = 0, last = lines.Count() - 1;
        bool begin = false, end = false;
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string n = BackupFileNamePart(lines[i]);
            // The flags make the first line of each marker count; a repeated one does not move the
            // bounds.
            if (!begin && n == "bookbegin.htm") {
                first = i + 1;
                begin = true;
            }
            if (!end && n == "bookend.htm") {
                last = i - 1;
                end = true;
            }
            // The markers are exempt because they may stand in the list without a file behind
            // them. Other lines are compared in lower case, as names was filled.
            if (n != "bookbegin.htm" && n != "bookend.htm" && !names.count(LowerCaseAscii(n)))
                problems.push_back("the page list names " + Quoted(PrintableName(lines[i])) +
                                   ", which is not in the archive");
        }
        // For bookbegin.htm, two pages and bookend.htm, first is 1 and last is 2, which passes.
        // With one page both are 1.
        if (first >= last)
            problems.push_back("fewer than two pages: the reader would say \"book is empty\"");
    }

    // The signature, judged by the signing tool; the pages read the same
    // whatever it says.
    book.exe->SetPosition(0);
    char mz[2] = {};
    // A Windows program starts with MZ. A file that holds the archive alone does not, or is too
    // short, and is passed over without a word about signatures.
    if (book.exe->Read(mz, 2) == 2 && mz[0] == 'M' && mz[1] == 'Z') {
        TSignatureCheck c;
        try {
            c = CheckSignature(args[0], trust, SignerProgram(toolFolder));
        } catch (const ESignError& e) {
            throw EPackError(e.what());
        }
        if (!c.Signed)
            out << args[0] << ": not signed\n";
        else if (c.Valid)
            out << args[0] << ": signed, the signature checks\n";
        else if (!c.Checked)
            out << args[0] << ": signed; " << c.Reason << "\n";
        else
            problems.push_back("signed, but the signature does not check: " + c.Reason);
    }

    for (const std::string& p : problems)
        err << kPrefix << args[0] << ": " << p << "\n";
    // The closing success line is printed only when nothing was found, so its absence also tells
    // the result.
    if (!problems.empty()) {
        err << kPrefix << args[0] << ": " << problems.size() << " problem"
            << (problems.size() == 1 ? "" : "s") << "\n";
        return 2;
    }
    out << args[0] << ": " << index.Entries.size() << " files, " << total
        << " bytes: all restored\n";
    return 0;
}

} // namespace

// Picks the command and turns every outcome into an exit status. Exceptions end here, after
// unwinding has closed the files, dropped the temporary one and finished the progress line, so
// messages come last.
int RunDuoleafPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool terminal, const fs::path& toolFolder) {
    // The archive component reports errors through OnError here; nothing
    // pumps window messages.
    SetBackupHooks(TBackupHooks{});
    try {
        if (args.empty()) throw TUsageError{"no command given"};
        const std::string& command = args[0];
        // The commands get their arguments without the command's own name; args is known to be
        // non-empty here.
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (command == "--help" || command == "-h" || command == "help") {
            out << DuoleafPackUsage;
            return 0;
        }
        if (command == "build") return Build(rest, out, err, terminal, toolFolder);
        if (command == "list") return List(rest, out);
        if (command == "extract") return Extract(rest, out, err);
        if (command == "verify") return Verify(rest, out, err, terminal, toolFolder);
        throw TUsageError{"unknown command " + Quoted(command)};
    } catch (const EInterrupted&) {
        // Status 2 is returned here as well, but on Windows main then calls EndIfInterrupted,
        // which ends the process with the Ctrl+C status.
        err << kPrefix << "interrupted; nothing was written\n";
    } catch (const TUsageError& e) {
        err << kPrefix << e.message << "\n"
            << "Try \"duoleaf-pack --help\".\n";
    } catch (const EPackError& e) {
        err << kPrefix << e.what() << "\n";
    } catch (const EBackupError& e) {
        const std::string book = args.size() > 1 ? args[1] + ": " : "";
        err << kPrefix << book << e.what() << "\n";
    } catch (const std::exception& e) {
        // This handler must stay last: EPackError is a std::exception too, and the first handler
        // that matches is taken.
        err << kPrefix << e.what() << "\n";
    }
    return 2;
}
