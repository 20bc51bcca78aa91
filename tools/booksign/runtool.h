// Running another program with an argument list (no shell, so nothing in
// an argument can change what runs), its output captured, its input empty.
#pragma once

#include <string>
#include <vector>

struct TToolRun {
    bool Started = false; // false: the program was not found or would not start
    int ExitCode = -1;
    std::string Output; // standard output and error, interleaved
};

// Runs Program (a path, or a name looked up on PATH) with Args.
TToolRun RunTool(const std::string& Program, const std::vector<std::string>& Args);
