// Where the tool finds what ships beside it (fonts, hyphenation patterns,
// the prebuilt reader): the folder of its own executable, set by main.
#pragma once

#include <string>

void SetToolFolder(const std::string& Folder);
const std::string& ToolFolder();
