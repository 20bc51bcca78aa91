// reader_check: the program a book is appended to. It must be duoleaf
// (which carries DuoleafReaderMark, backup.h), unsigned (a book added to a
// signed program breaks its signature) and not a book already;
// without --reader, duoleaf.exe is looked for beside the tool and where
// the build tree puts it.
#pragma once

#include "base/Classes.h"

#include <filesystem>
#include <string>
#include <vector>

// Where duoleaf.exe is looked for, in order: beside the tool, in the
// tool's own build tree, and in the win32 build beside a native build.
std::vector<std::filesystem::path> DefaultReaderPlaces(const std::filesystem::path& toolFolder);

// Empty when program (read from its start) is a duoleaf reader to append a
// book to; otherwise why not.
std::string CheckReader(TStream& program);
