/*
 * Turns a few plain strings into an ordered list of candidate folders, picks the first one that
 * holds the container, and words the message for a run where none does. DataSetFolders makes the
 * list, and giving that same list to FindDataSet and NoDataSetMessage keeps the message true to
 * what was searched. The environment is not read here: its values come in as arguments, and no
 * state is kept between calls.
 */
#include "launcher/DataSearch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kContainer = "mirel.mrv";

bool Set(const char* value) { return value && *value; }

void AddAbsolute(std::vector<std::string>& folders, const std::string& base) {
    // Empty text is dropped along with relative paths, which also covers the empty pieces of a
    // list such as "/a::/b" or one ending in a colon.
    if (base.empty() || base.front() != '/') return;
    // Normalising works on the text alone, without touching the disk. It gives equal folders equal
    // spelling, which the string comparison that removes duplicates depends on.
    folders.push_back((fs::path(base) / "mirelune").lexically_normal().string());
}

}  // namespace

std::vector<std::string> DataSetFolders(const std::string& workingDir, const std::string& exeDir,
                                        const char* xdgDataHome, const char* xdgDataDirs,
                                        const char* home) {
    std::vector<std::string> folders;
    if (!workingDir.empty()) folders.push_back(workingDir);
    if (!exeDir.empty()) {
        const fs::path exe(exeDir);
        folders.push_back(exe.lexically_normal().string());
        folders.push_back((exe / "data").lexically_normal().string());
        // "/usr/bin" gives "/usr/share/mirelune". The ".." is resolved as text, so a symbolic link
        // in the program's path is not followed.
        folders.push_back((exe / ".." / "share" / "mirelune").lexically_normal().string());
    }
    if (Set(xdgDataHome)) {
        AddAbsolute(folders, xdgDataHome);
    } else if (Set(home)) {
        AddAbsolute(folders, (fs::path(home) / ".local" / "share").string());
    }
    const std::string dirs = Set(xdgDataDirs) ? xdgDataDirs : "/usr/local/share/:/usr/share/";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t colon = dirs.find(':', from);
        const size_t end = colon == std::string::npos ? dirs.size() : colon;
        AddAbsolute(folders, dirs.substr(from, end - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    // A folder named twice (the program installed in /usr/bin finds
    // /usr/share/mirelune both ways) is looked in once.
    std::vector<std::string> once;
    for (const std::string& f : folders)
        if (std::find(once.begin(), once.end(), f) == once.end()) once.push_back(f);
    return once;
}

std::string FindDataSet(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::error_code ec;
        // With the error_code overload, a folder that is absent or cannot be read counts as not
        // holding the container instead of throwing.
        if (fs::is_regular_file(fs::path(folder) / kContainer, ec)) return folder;
    }
    return {};
}

std::string NoDataSetMessage(const std::vector<std::string>& folders) {
    std::string message = "no data set found: looked for mirel.mrv in ";
    for (size_t i = 0; i < folders.size(); ++i) {
        // Three folders read as "a, b and c", two as "a and b".
        if (i > 0) message += i + 1 == folders.size() ? " and " : ", ";
        message += folders[i];
    }
    return message + " (or give --data DIR)";
}
