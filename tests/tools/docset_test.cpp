// A real documentation set, as Debian installs it, packed as a publisher
// packs it (subfolders kept): every link, picture and stylesheet of every
// page is found through the reader's reference rule (bookrefs.h) and the
// archive, and restores the very file the page means.
#include "duoleaf/archive/backup.h"
#include "duoleaf/archive/bookrefs.h"
#include "tools/duoleaf-pack/link_order.h"
#include "tools/duoleaf-pack/pack_commands.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The sets the test packs: HTML manuals of packages the machine has.
const char* const kDocSets[] = {"/usr/share/doc/valgrind/html", "/usr/share/doc/libxslt1-dev/html"};

void ExpectEveryReferenceFound(const fs::path& set) {
    TTempFolder dir("duoleaf-docset");
    const std::string exe = (dir / "Manual.exe").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunDuoleafPack({"build", set.string(), "-o", exe, "--archive-only"}, out, err), 0)
        << err.str();
    TFileStream book(exe, fmOpenRead);
    const uint32_t offset = ReadArchiveOffset(book);
    TBackupFile backup;
    backup.UseMemberIndex = true;
    int pages = 0, found = 0, missing = 0;
    for (const auto& entry : fs::recursive_directory_iterator(set)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".html" && ext != ".htm")) continue;
        ++pages;
        const std::string pageName = entry.path().lexically_relative(set).generic_string();
        for (const TPageReference& ref : PageReferences(ReadAll(entry.path()))) {
            std::string target = ref.Target.substr(0, ref.Target.find('#'));
            // Web and mail addresses, and anchors in the page itself.
            if (target.empty() || target.find(':') != std::string::npos) continue;
            // The file a browser opens for it; one the set lacks (the
            // packages leave out some files their pages name) a browser
            // would not find either.
            const fs::path meant = (entry.path().parent_path() / target.substr(0, target.find('?')))
                                       .lexically_normal();
            if (!fs::is_regular_file(meant)) {
                ++missing;
                continue;
            }
            bool restored = false;
            for (const std::string& name : BookReferenceNames(pageName, target)) {
                TMemoryStream m;
                book.SetPosition(offset);
                if (!backup.RestoreFileToStream(book, m, name)) continue;
                EXPECT_TRUE(std::string(reinterpret_cast<char*>(m.Memory()), size_t(m.Size())) ==
                            ReadAll(meant))
                    << pageName << ": " << ref.Target << " restores another file";
                restored = true;
                break;
            }
            EXPECT_TRUE(restored) << pageName << ": " << ref.Target << " not found";
            found += restored;
        }
    }
    EXPECT_GT(pages, 20) << set;
    EXPECT_GT(found, 100) << set;
    std::cout << set << ": " << pages << " pages, " << found << " references found, " << missing
              << " to files the set lacks\n";
}

TEST(DocSet, EveryLinkPictureAndStylesheetIsFound) {
    int sets = 0;
    for (const char* set : kDocSets) {
        if (!fs::is_directory(set)) continue;
        ++sets;
        // Both names listed: a system that ignores case (wine) finds either
        // name for one file and lists one of them only.
        int faqs = 0;
        for (const auto& e : fs::directory_iterator(set)) {
            std::string name = e.path().filename().string();
            for (char& c : name)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            faqs += name == "faq.html";
        }
        if (faqs < 2) {
            ExpectEveryReferenceFound(set);
            continue;
        }
        // The Valgrind manual holds FAQ.html and faq.html, which the reader
        // cannot tell apart: refused, as any such pair is. Without the
        // first it packs. The copy leaves it out file by file: on a file
        // system that ignores case (Windows) the two cannot be copied side
        // by side.
        TTempFolder dir("duoleaf-docset");
        std::ostringstream out, err;
        EXPECT_EQ(RunDuoleafPack({"build", set, "-o", (dir / "M.exe").string(), "--archive-only"},
                                 out, err),
                  2);
        EXPECT_NE(err.str().find("\"FAQ.html\" and \"faq.html\" have the same name"),
                  std::string::npos)
            << err.str();
        fs::create_directories(dir / "manual");
        for (const auto& e : fs::recursive_directory_iterator(set)) {
            const fs::path to = dir / "manual" / e.path().lexically_relative(set);
            if (e.is_directory())
                fs::create_directories(to);
            else if (e.path().filename() != "FAQ.html")
                fs::copy_file(e.path(), to);
        }
        ExpectEveryReferenceFound(dir / "manual");
    }
    if (sets == 0)
        GTEST_SKIP() << "no documentation set installed (Debian's valgrind or libxslt1-dev)";
}

} // namespace
