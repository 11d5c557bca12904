#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/program_folders.h"

namespace pyrelume {

// `pyrelume-cli compose FILE... [options]`: for each file, what a person does
// in the window (load, fit the limb, insert the disk, colour, save), writing
// the same files into `processed` beside it. Files are composed in parallel;
// a bad file is reported with its reason and the others go on. Returns the
// exit status: 0 when every file succeeded, 1 when one failed, 2 for a
// command line it cannot read.
int composeCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                   bool terminal, std::ostream& out, std::ostream& err);

extern const char* const kComposeHelp;

}  // namespace pyrelume
