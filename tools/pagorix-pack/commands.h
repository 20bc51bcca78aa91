// The pagorix-pack commands: build, render, info, verify, --help.
// Exit status: 0 success; 1 verify found a fault; 2 bad arguments or
// input, or a failed write (the message names file and line where there
// is one).
#pragma once

#include <ostream>
#include <string>
#include <vector>

int RunPagorixPack(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The chapter files of an input: a Markdown file itself; a folder's
// Markdown files in natural order ("2" before "10"); a list file's lines
// (relative to its folder; blank lines and "#" lines skipped).
std::vector<std::string> ChapterFiles(const std::string& Input);
