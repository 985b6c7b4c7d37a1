/*
 * Unpacks the show's data container into a private temporary folder and removes it again. The
 * steps share one UnpackRun and build on each other: UnscrambleContainer makes the folder, loads
 * the settings and writes the plain archive there, ExtractContainer unpacks that with the stored
 * password, EnterUnpackFolder moves the process into the folder, and DeleteUnpackedFiles goes back
 * and clears the state. Without a folder the last three do nothing. The steps that return void
 * report no failure; it shows later as missing assets.
 */
#include "launcher/Container.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "archive/RarArchive.h"

namespace {

constexpr const char* kPasswordVariable = "MIRELUNE_CONTAINER_PASSWORD";
constexpr const char* kScrambleVariable = "MIRELUNE_CONTAINER_SCRAMBLE";
constexpr const char* kSettingsFile = "mirel.cfg";
constexpr uint32_t kDirectoryAttributes = 0x10;
// DeleteTreeAt keeps two descriptors open per level while it works on the levels below, so this
// limits descriptors as well as recursion.
constexpr int kMaxTreeDepth = 256;

// This run's unpack folder and the directory EnterUnpackFolder left.
struct UnpackRun {
    // Empty means that no unpack folder exists; the later steps test this first.
    std::string folder;
    // Open only between EnterUnpackFolder and DeleteUnpackedFiles, which closes it; -1 otherwise.
    int originFd = -1;
    ContainerSettings settings;  // of the container unscrambled last
};

// Built on the first call. EnsureFolder calls it before registering CleanUpAtExit, and exit
// handlers run in reverse order, so the clean-up still finds this object alive.
UnpackRun& Run() {
    static UnpackRun run;
    return run;
}

// If the run ends before DeleteUnpackedFiles (a loader may end the process),
// the unpacked data still goes.
void CleanUpAtExit() { DeleteUnpackedFiles(); }

// Makes the folder once and reuses it until DeleteUnpackedFiles clears the name. `registered`
// outlives that, so a second folder in the same process does not add a second exit handler.
bool EnsureFolder() {
    UnpackRun& run = Run();
    if (run.folder.empty()) {
        run.folder = MakePrivateFolder("mirelune-");
        static bool registered = false;
        if (!run.folder.empty() && !registered) registered = std::atexit(CleanUpAtExit) == 0;
    }
    return !run.folder.empty();
}

std::string InFolder(const char* name) { return Run().folder + "/" + name; }

std::string Trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

// "data/mirel.mrv" gives "data", "/mirel.mrv" gives "/", and a bare name gives ".", so a file name
// can be appended in each case.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates every directory of a relative path below `root` (mode 0700).
bool MakeDirectories(const std::string& root, const std::string& relative) {
    std::string path = root;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            path += "/" + part;
            if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
            // EEXIST says only that the name is taken. lstat does not follow links, so a link or a
            // plain file in that place makes the whole call fail.
            struct stat info {};
            if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& data) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than it was given, so the loop goes on from what was taken.
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

void DeleteTreeAt(int parentFd, const char* name, int depth) {
    if (depth > kMaxTreeDepth) return;
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // closedir also closes the descriptor the stream was made from. The copy goes to the stream
    // and `fd` stays usable for the calls relative to this directory.
    int listFd = dup(fd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) close(listFd);
        close(fd);
        unlinkat(parentFd, name, AT_REMOVEDIR);
        return;
    }
    // Every entry is first tried as a file; a directory (or anything that
    // could not go) means a second pass into the subdirectories. Names that
    // begin with '.' get the same treatment, so hidden entries do not keep
    // the tree alive.
    bool somethingLeft = false;
    while (dirent* entry = readdir(dir)) {
        std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        if (unlinkat(fd, entryName.c_str(), 0) != 0) somethingLeft = true;
    }
    if (somethingLeft) {
        rewinddir(dir);
        // The names are collected before any subdirectory is entered, so nothing is deleted while
        // the stream is being read. Links to directories are not followed.
        std::vector<std::string> subdirectories;
        while (dirent* entry = readdir(dir)) {
            std::string entryName = entry->d_name;
            if (entryName == "." || entryName == "..") continue;
            struct stat info {};
            if (fstatat(fd, entryName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
                subdirectories.push_back(entryName);
        }
        for (const std::string& sub : subdirectories) DeleteTreeAt(fd, sub.c_str(), depth + 1);
    }
    closedir(dir);
    close(fd);
    unlinkat(parentFd, name, AT_REMOVEDIR);  // fails, harmlessly, when something stayed
}

}  // namespace

// Base 0 lets strtol read the prefix: "31", "0x1F" and "037" all give 31. Text after the number or
// a result outside 0..255 is refused, and `value` then stays as it was.
bool ParseScrambleConstant(const std::string& text, uint8_t& value) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(t.c_str(), &end, 0);
    if (errno != 0 || end == t.c_str() || *end != '\0' || parsed < 0 || parsed > 255) return false;
    value = static_cast<uint8_t>(parsed);
    return true;
}

// Each setting is looked up separately: the environment comes first, then the first usable line in
// the settings file beside the container. A scramble value that does not parse does not count, so
// a later source can still supply it.
ContainerSettings LoadContainerSettings(const std::string& containerPath) {
    ContainerSettings settings;
    bool havePassword = false;
    bool haveScramble = false;
    if (const char* password = std::getenv(kPasswordVariable)) {
        settings.password = password;
        havePassword = true;
    }
    if (const char* scramble = std::getenv(kScrambleVariable))
        haveScramble = ParseScrambleConstant(scramble, settings.scramble);
    if (havePassword && haveScramble) return settings;

    std::ifstream file(DirectoryOf(containerPath) + "/" + kSettingsFile);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = Trim(line.substr(0, equals));
        // Not trimmed, unlike the key: spaces in a password count, and so does any '=' after the
        // first.
        std::string value = line.substr(equals + 1);
        if (key == "password" && !havePassword) {
            settings.password = value;
            havePassword = true;
        } else if (key == "scramble" && !haveScramble) {
            haveScramble = ParseScrambleConstant(value, settings.scramble);
        }
    }
    return settings;
}

std::string MakePrivateFolder(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string root = (base && *base) ? base : "/tmp";
    // A relative TMPDIR is made absolute, since the folder must still be found by its path after
    // EnterUnpackFolder has changed the directory.
    if (root[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd))) return {};
        root = std::string(cwd) + "/" + root;
    }
    std::string pattern = root + "/" + prefix + "XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};  // mkdtemp makes it with mode 0700
    return std::string(buffer.data());
}

bool UnscrambleFile(const std::string& source, const std::string& dest, uint8_t constant) {
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) return false;
    int outFd = open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* out = outFd >= 0 ? fdopen(outFd, "wb") : nullptr;
    if (!out) {
        if (outFd >= 0) close(outFd);
        std::fclose(in);
        return false;
    }
    std::vector<unsigned char> buffer(1 << 16);
    bool ok = true;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        // The subtraction wraps within a byte: with a constant of 5, the byte 3 becomes 254.
        for (size_t i = 0; i < got; ++i) buffer[i] = static_cast<unsigned char>(buffer[i] - constant);
        if (std::fwrite(buffer.data(), 1, got, out) != got) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

// Turns an archive name into a clean relative path, or an empty string when it is refused.
// "base\tex\.\a.tga" becomes "base/tex/a.tga"; a ".." part is refused wherever it stands, even if
// the path would stay inside.
std::string SafeEntryPath(const std::string& entryName) {
    std::string name = entryName;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name[0] == '/') return {};
    std::string result;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return {};
        if (!part.empty() && part != ".") {
            if (!result.empty()) result += '/';
            result += part;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return result;
}

// Returns the number of files written, without directories, or -1 when the archive does not open.
// An entry that fails is left out and the rest still go on.
int ExtractArchive(const std::string& archivePath, const std::string& password,
                   const std::string& destDir) {
    archive::RarArchive rar;
    if (!rar.Open(archivePath)) return -1;
    int written = 0;
    for (const archive::RarEntry& entry : rar.Entries()) {
        std::string relative = SafeEntryPath(entry.name);
        if (relative.empty()) continue;  // absolute or climbing out: refused
        // The directory test is an equality: 0x10 alone. An entry such as
        // 0x30 goes through the unpacker like a file.
        if (entry.attributes == kDirectoryAttributes) {
            MakeDirectories(destDir, relative);
            continue;
        }
        auto data = rar.Extract(entry, password);
        if (!data) continue;  // skipped silently; the loader reports the missing asset
        // The parent folders are made here as well, so a file does not depend on a directory entry
        // coming before it.
        size_t slash = relative.rfind('/');
        if (slash != std::string::npos && !MakeDirectories(destDir, relative.substr(0, slash))) continue;
        if (WriteNewFile(destDir + "/" + relative, *data)) ++written;
    }
    return written;
}

void UnscrambleContainer(const char* container, const char* archive) {
    if (access(container, R_OK) != 0) return;  // nothing to unpack; every asset will be missing
    if (!EnsureFolder()) return;
    Run().settings = LoadContainerSettings(container);
    UnscrambleFile(container, InFolder(archive), Run().settings.scramble);
}

void ExtractContainer(const char* archive) {
    if (Run().folder.empty()) return;
    ExtractArchive(InFolder(archive), Run().settings.password, Run().folder);
}

bool EnterUnpackFolder() {
    UnpackRun& run = Run();
    if (run.folder.empty()) return false;
    // Opened before chdir, after which "." would be the unpack folder.
    int origin = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (origin < 0) return false;
    if (chdir(run.folder.c_str()) != 0) {
        close(origin);
        return false;
    }
    if (run.originFd >= 0) close(run.originFd);
    run.originFd = origin;
    return true;
}

void DeleteUnpackedFiles() {
    UnpackRun& run = Run();
    if (run.folder.empty()) return;
    int folderFd = open(run.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd >= 0) {
        unlinkat(folderFd, "mirel.tmp", 0);
        DeleteTreeAt(folderFd, "base", 0);
        close(folderFd);
    }
    if (run.originFd >= 0) {
        if (fchdir(run.originFd) != 0) {
            // Nowhere better to be; the folder is removed below regardless.
        }
        close(run.originFd);
        run.originFd = -1;
    }
    rmdir(run.folder.c_str());
    // Clearing the name makes a further call, such as the one at exit, return at once.
    run.folder.clear();
    run.settings = ContainerSettings{};
}

// A relative name is taken from the current directory.
void DeleteTree(const char* name) { DeleteTreeAt(AT_FDCWD, name, 0); }

const std::string& UnpackFolder() { return Run().folder; }
