// pack_commands: the commands of duoleaf-pack (build, list, extract,
// verify) behind one entry point, so tests run them as the program does.
//
// tools/duoleaf-pack writes books with a writer of its own and reads them
// with duoleaf/archive; it uses that and base/ only.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The usage text printed by --help.
extern const char* const DuoleafPackUsage;

// Runs the command in args (without the program name). Normal output goes
// to out (extract with "-o -" writes the file there), messages to err; a
// progress bar is drawn on err only when terminal is true. Returns the exit
// status: 0 success, 1 extract found no such file, 2 any other failure
// (bad arguments or input, a damaged or unreadable archive, a failed
// write). On failure no output file is left behind or half-written.
int RunDuoleafPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool terminal = false);
