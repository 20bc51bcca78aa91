// peimage: a PE32 image laid out by hand (headers, two sections, a
// resource tree written byte by byte), read back and rewritten; icon
// groups and the version resource; and the linker's own checksum of the
// real reader.exe, which our checksum must reproduce.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "base/littleendian.h"
#include "tools/peimage/branding.h"
#include "tools/peimage/peimage.h"

namespace {

void Put16(std::vector<uint8_t>& B, size_t At, uint16_t V) {
    PutLE16(B.data() + At, V);
}
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    PutLE32(B.data() + At, V);
}

// A 0x800-byte image: headers at 0, ".text" (0x200 bytes at 0x200, RVA
// 0x1000), ".rsrc" (0x200 at 0x400, RVA 0x2000) holding one RCDATA
// resource named "ABC", language 0x409, data "hello", and ".reloc" (0x200
// at 0x600, RVA 0x3000), as a linker leaves them; then Tail bytes after
// the sections (where a symbol table would be).
std::vector<uint8_t> HandImage(size_t Tail = 0, bool Signed = false) {
    std::vector<uint8_t> B(0x800 + Tail, 0);
    B[0] = 'M';
    B[1] = 'Z';
    Put32(B, 0x3C, 0x40);
    Put32(B, 0x40, 0x00004550);
    const size_t Coff = 0x44;
    Put16(B, Coff, 0x14C);
    Put16(B, Coff + 2, 3);
    Put32(B, Coff + 8, Tail ? 0x800 : 0); // PointerToSymbolTable
    Put16(B, Coff + 16, 224);
    Put16(B, Coff + 18, 0x0102);
    const size_t Opt = Coff + 20;
    Put16(B, Opt, 0x10B);
    Put32(B, Opt + 28, 0x400000); // ImageBase
    Put32(B, Opt + 32, 0x1000);   // SectionAlignment
    Put32(B, Opt + 36, 0x200);    // FileAlignment
    Put32(B, Opt + 56, 0x4000);   // SizeOfImage
    Put32(B, Opt + 60, 0x200);    // SizeOfHeaders
    Put16(B, Opt + 68, 2);        // GUI
    Put32(B, Opt + 92, 16);
    Put32(B, Opt + 96 + 8 * size_t(2), 0x2000); // resource directory
    Put32(B, Opt + 96 + 8 * size_t(2) + 4, 0x60);
    if (Signed) {
        Put32(B, Opt + 96 + 8 * size_t(4), 0x800); // security: a file offset
        Put32(B, Opt + 96 + 8 * size_t(4) + 4, uint32_t(Tail));
    }
    const size_t Sec = Opt + 224;
    auto Section = [&](size_t At, const char* Name, uint32_t Rva, uint32_t Raw, uint32_t Flags) {
        std::copy(Name, Name + std::strlen(Name), B.begin() + ptrdiff_t(At));
        Put32(B, At + 8, 0x200);
        Put32(B, At + 12, Rva);
        Put32(B, At + 16, 0x200);
        Put32(B, At + 20, Raw);
        Put32(B, At + 36, Flags);
    };
    Section(Sec, ".text", 0x1000, 0x200, 0x60000020);
    Section(Sec + 40, ".rsrc", 0x2000, 0x400, 0x40000040);
    Section(Sec + 80, ".reloc", 0x3000, 0x600, 0x42000040);
    // The resource tree at 0x400: root (1 numbered entry: type 10) ->
    // names (1 named entry "ABC") -> languages (0x409) -> data entry.
    const size_t R = 0x400;
    Put16(B, R + 14, 1);
    Put32(B, R + 16, 10);
    Put32(B, R + 20, 0x80000018);
    Put16(B, R + 0x18 + 12, 1);
    Put32(B, R + 0x18 + 16, 0x80000050); // name string at 0x50
    Put32(B, R + 0x18 + 20, 0x80000030);
    Put16(B, R + 0x30 + 14, 1);
    Put32(B, R + 0x30 + 16, 0x409);
    Put32(B, R + 0x30 + 20, 0x48); // data entry at 0x48
    Put32(B, R + 0x48, 0x2058);    // data at RVA 0x2058
    Put32(B, R + 0x4C, 5);
    Put16(B, R + 0x50, 3);
    Put16(B, R + 0x52, 'A');
    Put16(B, R + 0x54, 'B');
    Put16(B, R + 0x56, 'C');
    std::copy_n("hello", 5, B.begin() + ptrdiff_t(R + 0x58));
    for (size_t I = 0; I < Tail; ++I)
        B[0x800 + I] = uint8_t(0xA0 + I);
    return B;
}

std::vector<uint8_t> Bytes(const char* S) {
    return std::vector<uint8_t>(S, S + std::strlen(S));
}

} // namespace

TEST(PeImage, ReadsAHandLaidResourceTree) {
    const TPeImage Image(HandImage());
    ASSERT_EQ(Image.Sections().size(), 3u);
    EXPECT_EQ(Image.Sections()[1].Name, ".rsrc");
    ASSERT_EQ(Image.Resources().Items.size(), 1u);
    const TResource& R = Image.Resources().Items[0];
    EXPECT_EQ(R.Type, TResId::Of(rtRcData));
    EXPECT_EQ(R.Name, TResId::Of("ABC"));
    EXPECT_EQ(R.Language, 0x409);
    EXPECT_EQ(R.Data, Bytes("hello"));
    EXPECT_FALSE(Image.IsSigned());
}

TEST(PeImage, RewriteAppendsASectionKeepsResourcesAndFixesSizes) {
    TPeImage Image(HandImage(7));
    Image.Resources().Set(TResId::Of(rtRcData), TResId::Of("PAGORIX"), Bytes("the book"));
    const std::vector<uint8_t> Out = Image.Write();
    const TPeImage Again(Out);
    ASSERT_EQ(Again.Sections().size(), 4u);
    const TPeSection& New = Again.Sections()[3];
    EXPECT_EQ(New.Name, ".rsrc");
    EXPECT_EQ(New.VirtualAddress, 0x4000u);
    EXPECT_EQ(New.PointerToRawData, 0x800u);
    EXPECT_EQ(Again.Directory(ddResource).VirtualAddress, 0x4000u);
    // SizeOfImage: the new section's end, aligned.
    EXPECT_EQ(GetLE32(Out.data() + 0x58 + 56), 0x4000u + ((New.VirtualSize + 0xFFF) & ~0xFFFu));
    const TResource* Old = Again.Resources().Find(TResId::Of(rtRcData), TResId::Of("ABC"));
    const TResource* Book = Again.Resources().Find(TResId::Of(rtRcData), TResId::Of("PAGORIX"));
    ASSERT_NE(Old, nullptr);
    ASSERT_NE(Book, nullptr);
    EXPECT_EQ(Old->Data, Bytes("hello"));
    EXPECT_EQ(Old->Language, 0x409);
    EXPECT_EQ(Book->Data, Bytes("the book"));
    EXPECT_EQ(Again.StoredChecksum(), Again.ComputeChecksum());
    // The bytes after the sections moved behind the new one, and the
    // header's pointer to them with them.
    const uint32_t Tail = GetLE32(Out.data() + 0x44 + 8);
    EXPECT_EQ(Tail, New.PointerToRawData + New.SizeOfRawData);
    EXPECT_EQ(Out.size(), size_t(Tail) + 7);
    for (size_t I = 0; I < 7; ++I)
        EXPECT_EQ(Out[Tail + I], 0xA0 + I);
    // The sections before are byte for byte as they were.
    const std::vector<uint8_t> In = HandImage(7);
    EXPECT_TRUE(std::equal(In.begin() + 0x200, In.begin() + 0x800, Out.begin() + 0x200));
}

TEST(PeImage, RewritingItsOwnOutputReplacesTheLastSection) {
    TPeImage First(HandImage());
    First.Resources().Set(TResId::Of(rtRcData), TResId::Of("PAGORIX"),
                          std::vector<uint8_t>(5000, 1));
    const std::vector<uint8_t> A = First.Write();
    TPeImage Second(A);
    Second.Resources().Set(TResId::Of(rtRcData), TResId::Of("PAGORIX"),
                           std::vector<uint8_t>(100, 2));
    const std::vector<uint8_t> B = Second.Write();
    const TPeImage Read(B);
    EXPECT_EQ(TPeImage(A).Sections().size(), 4u);
    EXPECT_EQ(Read.Sections().size(), 4u);
    EXPECT_LT(B.size(), A.size());
    EXPECT_EQ(Read.Resources().Find(TResId::Of(rtRcData), TResId::Of("PAGORIX"))->Data,
              std::vector<uint8_t>(100, 2));
    EXPECT_EQ(Read.StoredChecksum(), Read.ComputeChecksum());
}

TEST(PeImage, RefusesASignedImage) {
    TPeImage Image(HandImage(16, true));
    EXPECT_TRUE(Image.IsSigned());
    try {
        Image.Write();
        FAIL() << "a signed image was rewritten";
    } catch (const EPeError& E) {
        EXPECT_NE(std::string(E.what()).find("signature"), std::string::npos) << E.what();
    }
}

TEST(PeImage, DamagedImagesAreRefusedWithAReason) {
    struct TCase {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
        const char* Message;
    };
    const TCase Cases[] = {
        {"no MZ", [](std::vector<uint8_t>& B) { B[0] = 'X'; }, "no MZ header"},
        {"no PE", [](std::vector<uint8_t>& B) { B[0x41] = 'X'; }, "no PE header"},
        {"PE header past the end", [](std::vector<uint8_t>& B) { Put32(B, 0x3C, 0x7FFFFFF0); },
         "ends inside"},
        {"64-bit", [](std::vector<uint8_t>& B) { Put16(B, 0x44, 0x8664); }, "32-bit"},
        {"section outside",
         [](std::vector<uint8_t>& B) { Put32(B, 0x58 + 224 + 80 + 20, 0x10000); },
         "outside the file"},
        // No raw data, and an offset that wraps around 32 bits when the
        // directory's place in the section is added.
        {"raw offset wraps",
         [](std::vector<uint8_t>& B) {
             Put32(B, 0x58 + 224 + 40 + 16, 0);
             Put32(B, 0x58 + 224 + 40 + 20, 0xFFFFFF00);
             Put32(B, 0x58 + 96 + 8 * size_t(2), 0x2100);
         },
         "outside its section's data"},
        {"resource loop", [](std::vector<uint8_t>& B) { Put32(B, 0x400 + 0x18 + 20, 0x80000000); },
         "loops"},
        {"data outside", [](std::vector<uint8_t>& B) { Put32(B, 0x400 + 0x4C, 0x10000); },
         "outside its section"},
    };
    for (const TCase& C : Cases) {
        std::vector<uint8_t> B = HandImage();
        C.Damage(B);
        try {
            TPeImage Image(B);
            FAIL() << C.Name << ": accepted";
        } catch (const EPeError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos)
                << C.Name << ": " << E.what();
        }
    }
}

TEST(PeImage, IconGroupReplacesThePicturesOfTheGroup) {
    TResourceTree Tree;
    // An old group "MAINICON" of icons 1 and 2, and another group using 2.
    auto Group = [](const std::vector<uint16_t>& Ids) {
        std::vector<uint8_t> D(6, 0);
        D[2] = 1;
        D[4] = uint8_t(Ids.size());
        for (uint16_t Id : Ids) {
            std::vector<uint8_t> E(14, 0);
            E[0] = 16;
            E[1] = 16;
            E[12] = uint8_t(Id);
            D.insert(D.end(), E.begin(), E.end());
        }
        return D;
    };
    Tree.Set(TResId::Of(rtIcon), TResId::Of(1), {1});
    Tree.Set(TResId::Of(rtIcon), TResId::Of(2), {2});
    Tree.Set(TResId::Of(rtGroupIcon), TResId::Of("MAINICON"), Group({1, 2}));
    Tree.Set(TResId::Of(rtGroupIcon), TResId::Of("OTHER"), Group({2}));
    // An .ico with one 32 x 32 picture of 4 bytes.
    std::vector<uint8_t> Ico = {0, 0, 1, 0, 1, 0,  32, 32, 0, 0, 1, 0, 32,
                                0, 4, 0, 0, 0, 22, 0,  0,  0, 9, 8, 7, 6};
    SetIconGroup(Tree, Ico, "MAINICON");
    EXPECT_EQ(Tree.Find(TResId::Of(rtIcon), TResId::Of(1)), nullptr);
    ASSERT_NE(Tree.Find(TResId::Of(rtIcon), TResId::Of(2)), nullptr); // still used by OTHER
    const TResource* New = Tree.Find(TResId::Of(rtIcon), TResId::Of(3));
    ASSERT_NE(New, nullptr);
    EXPECT_EQ(New->Data, (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(IconGroupSizes(Tree, "MAINICON"),
              (std::vector<std::pair<uint16_t, uint16_t>>{{32, 32}}));
    Ico[4] = 0;
    EXPECT_THROW(SetIconGroup(Tree, Ico), EPeError);
    Ico[4] = 1;
    Ico[18] = 200; // picture offset outside the file
    EXPECT_THROW(SetIconGroup(Tree, Ico), EPeError);
}

TEST(PeImage, VersionResourceCarriesTheBooksTexts) {
    TVersionText T;
    T.Description = u"Lanterns \u00e9t\u00e9";
    T.Company = u"Quay Press";
    T.Comments = u"A. Writer";
    T.Version = u"Second edition 2.1";
    T.FileName = u"Book.exe";
    const std::vector<uint8_t> V = BuildVersionInfo(T);
    EXPECT_EQ(GetLE16(V.data()), V.size());
    // VS_FIXEDFILEINFO after the key "VS_VERSION_INFO" (6 + 32 bytes, then
    // padding to 40): signature, then file version 2.1.0.0.
    EXPECT_EQ(GetLE32(V.data() + 40), 0xFEEF04BDu);
    EXPECT_EQ(GetLE32(V.data() + 48), 0x00020001u);
    const auto Strings = VersionStrings(V);
    std::map<std::u16string, std::u16string> M(Strings.begin(), Strings.end());
    EXPECT_EQ(M[u"FileDescription"], T.Description);
    EXPECT_EQ(M[u"ProductName"], T.Description);
    EXPECT_EQ(M[u"CompanyName"], T.Company);
    EXPECT_EQ(M[u"Comments"], T.Comments);
    EXPECT_EQ(M[u"FileVersion"], T.Version);
    EXPECT_EQ(M[u"OriginalFilename"], T.FileName);
}

// The linker writes a checksum into the executables it makes: ours must
// give the same for the real reader.exe, and a rewrite of it must keep
// every resource it had.
TEST(PeImage, TheRealReaderKeepsItsResourcesAndChecksum) {
    std::string Path;
    for (const char* Dir : {EBOOK_BINARY_DIR, EBOOK_SOURCE_DIR "/build/win32"}) {
        const std::string P = std::string(Dir) + "/reader/app/reader.exe";
        std::error_code E;
        if (std::filesystem::is_regular_file(P, E)) Path = P;
    }
    if (Path.empty()) GTEST_SKIP() << "no win32 build of reader.exe to read";
    std::ifstream In(Path, std::ios::binary);
    std::vector<uint8_t> File((std::istreambuf_iterator<char>(In)),
                              std::istreambuf_iterator<char>());
    TPeImage Image(File);
    EXPECT_EQ(Image.ComputeChecksum(), Image.StoredChecksum());
    const auto Before = Image.Resources().Items;
    ASSERT_NE(Image.Resources().Find(TResId::Of(rtGroupIcon), TResId::Of("MAINICON")), nullptr);
    ASSERT_NE(Image.Resources().Find(TResId::Of(rtGroupCursor), TResId::Of("HANDPOINT")), nullptr);
    Image.Resources().Set(TResId::Of(rtRcData), TResId::Of("PAGORIX"), Bytes("book"));
    const TPeImage Out(Image.Write());
    EXPECT_EQ(Out.ComputeChecksum(), Out.StoredChecksum());
    for (const TResource& R : Before) {
        const TResource* Kept = Out.Resources().Find(R.Type, R.Name);
        ASSERT_NE(Kept, nullptr) << R.Type.Text() << "/" << R.Name.Text();
        EXPECT_EQ(Kept->Data, R.Data);
    }
}
