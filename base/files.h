// Writing files so that a failure loses nothing: the new contents go to a
// file beside the old one, are flushed to the disk, and replace the old
// file in one step. Whatever fails before that step leaves the old file
// whole.
#pragma once

#include <cstdio>
#include <string>

// Flushes the stream's buffer and the system's cache of the file to the
// disk. Returns "" on success, else the system's reason.
std::string SyncFileToDisk(std::FILE* file);

// Renames from over to in one step, replacing a file that is there.
// Returns "" on success, else the system's reason (to is then unchanged).
std::string RenameOver(const std::string& from, const std::string& to);

// The system's text for the last failure of a C library call (errno).
std::string ErrnoText();
