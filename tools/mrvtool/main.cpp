// mrvtool: look inside, unpack and repack the show's data container, or any
// RAR archive of the 1.x and 2.x generations.
//
//   mrvtool list FILE
//   mrvtool extract FILE DIR
//   mrvtool pack DIR FILE
//
// Options: --password P, --scramble N (0..255), --scrambled, --plain,
// --write-settings (pack: also write mirel.cfg next to FILE).
// A scrambled container is recognised by its shifted RAR marker; the
// password and constant otherwise come from the environment or mirel.cfg,
// as for the program itself.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "archive/RarArchive.h"
#include "archive/RarWriter.h"
#include "launcher/Container.h"

namespace fs = std::filesystem;

namespace {

// The bytes a plain archive starts with. A scrambled container has the same ones, each raised by
// the scramble constant.
constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

// Password and scramble are optional values so that "not given" stays distinct from an empty
// password or a constant of 0.
struct Options {
    std::string command;
    std::vector<std::string> args;
    std::optional<std::string> password;
    std::optional<uint8_t> scramble;
    enum class Mode { Auto, Scrambled, Plain } mode = Mode::Auto;
    bool writeSettings = false;
};

// The returned 2 serves as the exit status for wrong usage, apart from the 1 that Fail returns for
// an operation that went wrong.
int Usage() {
    std::fprintf(stderr,
                 "usage: mrvtool list FILE\n"
                 "       mrvtool extract FILE DIR\n"
                 "       mrvtool pack DIR FILE\n"
                 "options: --password P   entry password\n"
                 "         --scramble N   scramble constant (0..255)\n"
                 "         --scrambled    the file is (pack: make it) scrambled\n"
                 "         --plain        the file is (pack: make it) a plain archive\n"
                 "         --write-settings  pack: write mirel.cfg next to FILE\n");
    return 2;
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "mrvtool: %s\n", reason.c_str());
    return 1;
}

// An empty file is a success with no bytes. If the file cannot be opened, the vector keeps what it
// held.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool StartsWithMarker(const std::vector<uint8_t>& bytes, uint8_t shift) {
    if (bytes.size() < sizeof(kMarker)) return false;
    // The cast makes the subtraction wrap at 256. With shift 200, the marker byte 114 is stored as
    // 58, and 58 - 200 = -142 comes back as 114.
    for (size_t i = 0; i < sizeof(kMarker); ++i)
        if (static_cast<uint8_t>(bytes[i] - shift) != kMarker[i]) return false;
    return true;
}

// Opens FILE as plain or scrambled archive according to the options.
bool OpenArchive(const Options& o, const std::string& path, archive::RarArchive& rar, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        why = "cannot read " + path;
        return false;
    }
    uint8_t shift = 0;
    // --plain wins over --scramble: the shift stays 0 and the bytes are taken as they are.
    if (o.mode != Options::Mode::Plain) {
        if (o.scramble) {
            shift = *o.scramble;
        } else if (o.mode == Options::Mode::Scrambled || !StartsWithMarker(bytes, 0)) {
            // The marker gives the constant away: its first byte is 'R' shifted.
            shift = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0] - kMarker[0]);
            // Any first byte yields some shift, so all seven bytes have to confirm it. If they do
            // not, the constant from the settings is tried.
            if (!StartsWithMarker(bytes, shift)) shift = LoadContainerSettings(path).scramble;
        }
    }
    if (shift != 0) archive::UnscrambleBytes(bytes, shift);
    if (!rar.OpenBytes(std::move(bytes))) {
        why = path + " is not a RAR archive" + (shift ? " (after unscrambling)" : "");
        return false;
    }
    return true;
}

// An empty --password still counts as given and keeps the settings from being read.
std::string PasswordFor(const Options& o, const std::string& path) {
    return o.password ? *o.password : LoadContainerSettings(path).password;
}

// The tens digit is the major version: 29 gives "2.9" and 20 gives "2.0".
std::string Version(uint8_t v) { return std::to_string(v / 10) + "." + std::to_string(v % 10); }

// Tests the archive as well as listing it: each file entry is unpacked in memory and the data
// dropped, so the status column shows whether the password and the data are good.
int List(const Options& o) {
    if (o.args.size() != 1) return Usage();
    const std::string& path = o.args[0];
    archive::RarArchive rar;
    std::string why;
    if (!OpenArchive(o, path, rar, why)) return Fail(why);
    std::string password = PasswordFor(o, path);

    std::printf("%10s %10s  %-7s %-4s %-6s %-8s  %-8s %s\n", "Size", "Packed", "Method", "Ver", "Host",
                "CRC", "Status", "Name");
    int bad = 0;
    int unsupported = 0;
    for (const archive::RarEntry& e : rar.Entries()) {
        std::string status;
        if (e.directory) {
            status = "dir";
        } else {
            // The status is chosen by how this text begins, so rewording the reasons in RarArchive
            // would change what is shown and counted here.
            std::string reason;
            if (rar.Extract(e, password, &reason)) {
                status = "ok";
            } else if (reason.rfind("unsupported", 0) == 0) {
                // Packed by a later RAR (or a method it never had): not
                // something a password or a repair would change.
                status = "unsupp.";
                ++unsupported;
            } else {
                status = reason.rfind("CRC", 0) == 0 ? "bad-crc" : "failed";
                ++bad;
            }
        }
        std::printf("%10llu %10llu  %-7s %-4s %-6s %08x  %-8s %s%s\n",
                    static_cast<unsigned long long>(e.unpackedSize),
                    static_cast<unsigned long long>(e.packedSize), archive::RarMethodName(e.method),
                    Version(e.unpackVersion).c_str(), archive::RarHostName(e.hostOs), e.crc,
                    status.c_str(), e.name.c_str(), e.encrypted ? " *" : "");
    }
    // Reported after the table, so that the entries which could be read are still shown. Damage
    // goes before failed entries, and those before unsupported ones, since only one reason is
    // printed.
    if (!rar.Damage().empty()) return Fail("damaged archive: " + rar.Damage());
    auto entries = [](int n) { return std::to_string(n) + " entr" + (n == 1 ? "y" : "ies"); };
    if (bad > 0) return Fail(entries(bad) + " failed (wrong password or damaged data)");
    if (unsupported > 0)
        return Fail(entries(unsupported) + " packed by a later RAR version or method than 2.0");
    return 0;
}

// One bad entry does not stop the rest: it is reported and counted, and the exit status is 1 at
// the end if there were any.
int Extract(const Options& o) {
    if (o.args.size() != 2) return Usage();
    const std::string& path = o.args[0];
    const std::string& dir = o.args[1];
    archive::RarArchive rar;
    std::string why;
    if (!OpenArchive(o, path, rar, why)) return Fail(why);
    std::string password = PasswordFor(o, path);

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Fail("cannot create " + dir);
    int bad = 0;
    for (const archive::RarEntry& e : rar.Entries()) {
        // An empty result means that the name is refused. Only the returned relative path, not the
        // stored name, is joined to the target folder.
        std::string relative = SafeEntryPath(e.name);
        if (relative.empty()) {
            std::fprintf(stderr, "mrvtool: refused unsafe name %s\n", e.name.c_str());
            ++bad;
            continue;
        }
        fs::path target = fs::path(dir) / relative;
        if (e.directory) {
            fs::create_directories(target, ec);
            std::printf("%s/\n", relative.c_str());
            continue;
        }
        std::string reason;
        auto data = rar.Extract(e, password, &reason);
        if (!data) {
            std::fprintf(stderr, "mrvtool: %s: %s\n", e.name.c_str(), reason.c_str());
            ++bad;
            continue;
        }
        // An archive may hold a file without an entry for its folder. An error here is not
        // checked, because opening the file then fails and is reported below.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        if (!out) {
            std::fprintf(stderr, "mrvtool: cannot write %s\n", target.c_str());
            ++bad;
            continue;
        }
        std::printf("%s\n", relative.c_str());
    }
    if (!rar.Damage().empty()) return Fail("damaged archive: " + rar.Damage());
    if (bad > 0)
        return Fail(std::to_string(bad) + " entr" + (bad == 1 ? "y" : "ies") + " not extracted");
    return 0;
}

// Gathers the whole folder and builds the archive in memory before the output is opened, so an
// unreadable input file leaves an existing FILE as it was.
int Pack(const Options& o) {
    if (o.args.size() != 2) return Usage();
    const fs::path root = o.args[0];
    const std::string& path = o.args[1];
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return Fail(root.string() + " is not a directory");

    // Looked up by the output path, and used where the options give no password or constant.
    ContainerSettings fallback = LoadContainerSettings(path);
    std::string password = o.password ? *o.password : fallback.password;
    uint8_t scramble = 0;
    if (o.mode != Options::Mode::Plain) {
        if (o.scramble) {
            scramble = *o.scramble;
        } else if (std::getenv("MIRELUNE_CONTAINER_SCRAMBLE") || fallback.scramble != 0) {
            // With the environment variable set, even a constant of 0 is accepted; the scrambling
            // step is then left out.
            scramble = fallback.scramble;
        } else if (o.mode == Options::Mode::Scrambled) {
            // Reached only with --scrambled. In Auto mode a missing constant just means a plain
            // archive.
            return Fail("no scramble constant: give --scramble N");
        }
    }

    archive::RarWriter writer(password);
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        // Names are stored relative to the root with forward slashes: "data/base/a.map" packed
        // from "data" becomes "base/a.map".
        std::string relative = fs::relative(entry.path(), root, ec).generic_string();
        // Has to come before the other two tests, which follow links and would take a link for its
        // target.
        if (entry.is_symlink(ec)) {
            std::fprintf(stderr, "mrvtool: skipping link %s\n", relative.c_str());
            continue;
        }
        if (entry.is_directory(ec)) {
            writer.AddDirectory(relative);
        } else if (entry.is_regular_file(ec)) {
            std::vector<uint8_t> data;
            if (!ReadWholeFile(entry.path().string(), data)) return Fail("cannot read " + relative);
            writer.AddFile(relative, std::move(data));
        }
    }
    // The loop stops in the same way after the last entry and on a failed step; the code set by
    // increment tells the two apart.
    if (ec) return Fail("cannot walk " + root.string());

    std::vector<uint8_t> bytes = writer.Build();
    // Comes after Build, so that the marker is shifted along with everything else. That is what
    // lets OpenArchive work out the constant.
    if (scramble != 0) archive::ScrambleBytes(bytes, scramble);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return Fail("cannot write " + path);
    out.close();

    if (o.writeSettings) {
        // A bare file name has an empty parent, which puts mirel.cfg in the current directory.
        fs::path settings = fs::path(path).parent_path() / "mirel.cfg";
        std::ofstream cfg(settings, std::ios::trunc);
        // Writes the values really used, including a scramble of 0. Without the conversion to int,
        // the constant would be printed as a character.
        cfg << "password=" << password << "\nscramble=" << int{scramble} << "\n";
        if (!cfg) return Fail("cannot write " + settings.string());
        chmod(settings.c_str(), 0600);
    }
    std::printf("%s: %zu bytes, %s, %s\n", path.c_str(), bytes.size(),
                password.empty() ? "not encrypted" : "encrypted", scramble ? "scrambled" : "plain");
    return 0;
}

}  // namespace

// Options may stand anywhere among the words. The first word that is not an option is the command,
// the rest are its arguments, and the later of --plain and --scrambled wins.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Without a value after it, the option falls through to the unknown-option branch.
        if (arg == "--password" && i + 1 < argc) {
            o.password = argv[++i];
        } else if (arg == "--scramble" && i + 1 < argc) {
            uint8_t value = 0;
            if (!ParseScrambleConstant(argv[++i], value)) return Fail("--scramble takes 0..255");
            o.scramble = value;
        } else if (arg == "--scrambled") {
            o.mode = Options::Mode::Scrambled;
        } else if (arg == "--plain") {
            o.mode = Options::Mode::Plain;
        } else if (arg == "--write-settings") {
            o.writeSettings = true;
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            // Help that was asked for is a success, so the 2 from Usage is dropped.
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here; it is taken as an ordinary word.
            return Fail("unknown option " + arg);
        } else if (o.command.empty()) {
            o.command = arg;
        } else {
            o.args.push_back(arg);
        }
    }
    // Each command checks its own number of arguments. An unknown or missing command ends in the
    // usage text.
    if (o.command == "list") return List(o);
    if (o.command == "extract") return Extract(o);
    if (o.command == "pack") return Pack(o);
    return Usage();
}
