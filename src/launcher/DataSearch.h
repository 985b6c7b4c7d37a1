// Where a run without --data finds its data set: the folder that holds the
// container "mirel.mrv" (with "mirel.cfg", the music and the launcher's
// "res" beside it). The working directory comes first, as it always did.
#pragma once

#include <string>
#include <vector>

// The folders looked in, in order:
//   1. the working directory;
//   2. the program's folder, then its "data" folder (a build folder);
//   3. "../share/mirelune" from the program's folder (an installed prefix,
//      wherever it was moved);
//   4. $XDG_DATA_HOME/mirelune ($HOME/.local/share/mirelune when unset);
//   5. each of $XDG_DATA_DIRS, then "mirelune" (/usr/local/share:/usr/share
//      when unset).
// Relative entries in the XDG variables are left out, as the XDG base
// directory rules ask; a null or empty variable counts as unset.
std::vector<std::string> DataSetFolders(const std::string& workingDir, const std::string& exeDir,
                                        const char* xdgDataHome, const char* xdgDataDirs,
                                        const char* home);

// The first folder that holds the container; empty when none does.
std::string FindDataSet(const std::vector<std::string>& folders);

// The one-line message of a run that found no data set, naming every folder
// it looked in.
std::string NoDataSetMessage(const std::vector<std::string>& folders);
