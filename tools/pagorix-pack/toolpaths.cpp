/*
 * Keeps one folder path for the whole process, empty until it is set.
 */
#include "tools/pagorix-pack/toolpaths.h"

namespace {
std::string& Folder() {
    static std::string F;
    return F;
}
} // namespace

void SetToolFolder(const std::string& F) {
    Folder() = F;
}

const std::string& ToolFolder() {
    return Folder();
}
