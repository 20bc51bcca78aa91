// stub_branding: icon, version resource and signature state of the reader
// copy (see stub_branding.h).
#include "tools/duoleaf-pack/stub_branding.h"

#include "tools/duoleaf-pack/book_files.h"
#include "tools/peimage/branding.h"
#include "tools/peimage/peimage.h"

#include <optional>

// Parses the whole image to find out; a parse error counts as unsigned, so callers get an answer
// for arbitrary bytes.
bool IsSignedProgram(const std::vector<uint8_t>& program) {
    try {
        return TPeImage(program).IsSigned();
    } catch (const EPeError&) {
        return false;
    }
}

std::vector<uint8_t> BrandReader(const std::vector<uint8_t>& reader, const std::string& readerName,
                                 const TBookBranding& branding, const std::string& fileName) {
    const std::string who = "\"" + readerName + "\": ";
    // Optional so that construction can sit inside the try block while the image stays usable
    // after it.
    std::optional<TPeImage> image;
    try {
        image.emplace(reader);
    } catch (const EPeError& e) {
        throw EPackError(who + "cannot take the book's icon and properties: " + e.what());
    }
    if (image->IsSigned())
        throw EPackError(who + "is signed: adding the book would break its signature (use an "
                               "unsigned duoleaf.exe and sign the finished book with --sign)");
    // A reference into image, so the edits below are what Write puts out; the caller's reader
    // bytes stay unchanged.
    TResourceTree& tree = image->Resources();
    TVersionText v;
    v.Description = Utf16(branding.Title);
    v.Company = Utf16(branding.Publisher);
    v.Comments = Utf16(branding.Author);
    v.Version = Utf16(branding.Edition);
    v.FileName = Utf16(fileName);
    tree.Set(TResId::Of(rtVersion), TResId::Of(1), BuildVersionInfo(v));
    // Without an icon the reader's existing icon resources are left as they are.
    if (!branding.Icon.empty()) {
        try {
            SetIconGroup(tree, branding.Icon, "MAINICON");
        } catch (const EPeError& e) {
            throw EPackError("\"" + branding.IconPath + "\": not usable as the icon: " + e.what());
        }
    }
    try {
        return image->Write();
    } catch (const EPeError& e) {
        throw EPackError(who + "cannot take the book's icon and properties: " + e.what());
    }
}

// The + 4 counts the offset that follows the padding, and the outer % 8 turns a full 8 into 0. An
// end at 1000 gives 1004 % 8 = 4, so 4 bytes are added and the file ends at 1008; an end at 1004
// needs none.
int32_t SigningPadding(int64_t endMarkerEnd) {
    return static_cast<int32_t>((8 - (endMarkerEnd + 4) % 8) % 8);
}
