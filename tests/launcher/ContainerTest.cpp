/*
 * Puts the pack container through its steps one at a time (name checking, number parsing,
 * unscrambling, settings, extraction, tree deletion) and then through whole runs that call
 * UnscrambleContainer, ExtractContainer, EnterUnpackFolder and DeleteUnpackedFiles in that order.
 * The archives are built in memory, and the results are judged mostly by what is left on disk. The
 * whole-run calls share state that belongs to the process: the unpack folder, the working
 * directory and variables such as TMPDIR. A test that changes one of these has to put it back for
 * the tests after it.
 */
#include "launcher/Container.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive/RarCipher.h"
#include "archive/RarTestUtil.h"
#include "archive/RarWriter.h"

namespace fs = std::filesystem;
using rartest::Bytes;
using rartest::FileSpec;
using rartest::FromString;

namespace {

// A file that cannot be opened reads as an empty string, so a match with non-empty text also
// proves that the file exists.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bare name such as keep.txt has an empty parent path and so no directory to create. The
// temporary stream closes at the end of its statement, so the text is written out before the
// function returns.
void WriteText(const fs::path& path, const std::string& text) {
    if (!path.parent_path().empty()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Cwd() { return fs::current_path().string(); }

// Runs a test body in a scratch directory and restores the working
// directory afterwards.
class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override { origin_ = fs::current_path(); }
    // Runs before the fixture's members are destroyed, so the process has already left scratch_
    // when that object goes away.
    void TearDown() override { fs::current_path(origin_); }
    rartest::TempDir scratch_;
    fs::path origin_;
};

// An empty result means the name is refused. Both kinds of slash separate parts, and "." and empty
// parts drop out. Only a part that is exactly ".." counts as climbing, so "..." and "..hidden"
// pass, while "base\.." is refused although it would not leave the destination.
TEST(SafeEntryPath, RefusesAbsoluteAndClimbingNames) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"base\\picts\\a.jpg", "base/picts/a.jpg"},
        {"base/./meshes//b.3ds", "base/meshes/b.3ds"},
        {"...", "..."},
        {"base\\..hidden", "base/..hidden"},
        {"/etc/passwd", ""},
        {"\\windows\\x", ""},
        {"..\\escape.txt", ""},
        {"base/../../escape.txt", ""},
        {"base\\..", ""},
        {"", ""},
        {".", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeEntryPath(c.name), c.path) << c.name;
}

// The value has to fit a byte: 256 and -1 are refused instead of wrapping to 0 and 255. Blanks
// around the number are accepted, but trailing letters as in "12x" are not.
TEST(ParseScrambleConstant, DecimalAndHex) {
    uint8_t v = 0;
    EXPECT_TRUE(ParseScrambleConstant("77", v));
    EXPECT_EQ(v, 77);
    EXPECT_TRUE(ParseScrambleConstant(" 0xB3 ", v));
    EXPECT_EQ(v, 0xB3);
    for (const char* bad : {"", "256", "-1", "12x", "abc"}) EXPECT_FALSE(ParseScrambleConstant(bad, v)) << bad;
}

TEST_F(ContainerTest, UnscrambleSubtractsTheConstantModulo256) {
    Bytes scrambled = {0x05, 0x00, 0xFF, 0x57};
    std::string source = scratch_.Write("in.mrv", scrambled);
    std::string dest = scratch_.Path() + "/out.tmp";
    ASSERT_TRUE(UnscrambleFile(source, dest, 5));
    // With the constant 5, 0x05 gives 0x00 and 0x00 wraps to 0xFB. The explicit length is needed
    // because the first expected byte is zero, which would otherwise end the literal at once.
    EXPECT_EQ(ReadText(dest), std::string("\x00\xFB\xFA\x52", 4));
    EXPECT_FALSE(UnscrambleFile(scratch_.Path() + "/missing", dest, 5));
}

// The settings come from a .cfg file beside the container with the same stem. Each environment
// variable overrides only its own setting, which is why the mixed case takes the password from one
// source and the constant from the other.
TEST_F(ContainerTest, SettingsFromFileAndEnvironment) {
    unsetenv("MIRELUNE_CONTAINER_PASSWORD");
    unsetenv("MIRELUNE_CONTAINER_SCRAMBLE");
    std::string container = scratch_.Path() + "/mirel.mrv";
    ContainerSettings none = LoadContainerSettings(container);
    EXPECT_EQ(none.password, "");
    EXPECT_EQ(none.scramble, 0);

    // The line is split at its first equals sign only, so the password keeps its own "=" and its
    // blank. The carriage returns must not end up in the values.
    WriteText(scratch_.Path() + "/mirel.cfg", "# pack settings\r\npassword=a=b c\r\nscramble=0x2A\r\n");
    ContainerSettings file = LoadContainerSettings(container);
    EXPECT_EQ(file.password, "a=b c");
    EXPECT_EQ(file.scramble, 42);

    setenv("MIRELUNE_CONTAINER_PASSWORD", "fromenv", 1);
    ContainerSettings mixed = LoadContainerSettings(container);
    EXPECT_EQ(mixed.password, "fromenv");
    EXPECT_EQ(mixed.scramble, 42);
    setenv("MIRELUNE_CONTAINER_SCRAMBLE", "7", 1);
    EXPECT_EQ(LoadContainerSettings(container).scramble, 7);
    unsetenv("MIRELUNE_CONTAINER_PASSWORD");
    unsetenv("MIRELUNE_CONTAINER_SCRAMBLE");
}

TEST_F(ContainerTest, ExtractArchiveEdgeCases) {
    Bytes secret = FromString("encrypted asset");
    Bytes cipher = secret;
    // The cipher works on blocks of 16 bytes and the text has 15, so one zero byte is added. The
    // entry's plain text keeps its 15 bytes, and the unpacked file must come out without the
    // padding.
    cipher.resize(16, 0);
    archive::Rar20Cipher("Secret12").Encrypt(cipher.data(), cipher.size());
    Bytes wrongCipher = secret;
    wrongCipher.resize(16, 0);
    archive::Rar20Cipher("other").Encrypt(wrongCipher.data(), wrongCipher.size());

    Bytes bytes = rartest::NewArchive()
        .File({.name = "base", .flags = 0x80E0, .attributes = 0x10})
        // A directory whose attributes carry more than the directory bit:
        // tried as a file, which fails, so nothing is made for it...
        .File({.name = "base\\odd", .flags = 0x80E0, .attributes = 0x30})
        // ...and the file inside it still gets its directory.
        .File({.name = "base\\odd\\inner.txt", .packed = FromString("inner")})
        .File({.name = "base\\deep\\er\\file.txt", .packed = FromString("deep")})
        .File({.name = "..\\escape.txt", .packed = FromString("no")})
        .File({.name = "base\\..\\..\\escape2.txt", .packed = FromString("no")})
        .File({.name = "/abs.txt", .packed = FromString("no")})
        .File({.name = "base\\enc.bin", .flags = 0x8004, .plain = secret, .packed = cipher})
        .File({.name = "base\\wrong.bin", .flags = 0x8004, .plain = secret, .packed = wrongCipher})
        .File({.name = "base\\crc.bin", .crc = 1, .autoCrc = false, .packed = FromString("bad")})
        .Build();
    std::string archivePath = scratch_.Write("mirel.tmp", bytes);
    // Lies two levels below the scratch directory, so an entry that climbs one level out of it
    // would still land inside the scratch directory.
    fs::path dest = fs::path(scratch_.Path()) / "out" / "inner";
    fs::create_directories(dest);

    // The result counts unpacked files, not directories: inner.txt, file.txt and enc.bin make 3.
    // Refused names and entries that fail their check are passed over without ending the run,
    // whereas an archive that cannot be opened gives -1.
    EXPECT_EQ(ExtractArchive(archivePath, "Secret12", dest.string()), 3);
    EXPECT_TRUE(fs::is_directory(dest / "base"));
    EXPECT_TRUE(fs::is_directory(dest / "base/odd"));
    EXPECT_EQ(ReadText(dest / "base/odd/inner.txt"), "inner");
    EXPECT_EQ(ReadText(dest / "base/deep/er/file.txt"), "deep");
    EXPECT_EQ(ReadText(dest / "base/enc.bin"), "encrypted asset");
    EXPECT_FALSE(fs::exists(dest / "base/wrong.bin"));
    EXPECT_FALSE(fs::exists(dest / "base/crc.bin"));
    EXPECT_FALSE(fs::exists(dest.parent_path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(fs::path(scratch_.Path()) / "escape2.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    // Only what the archive holds was written.
    int count = 0;
    for (auto it = fs::recursive_directory_iterator(dest); it != fs::recursive_directory_iterator(); ++it) ++count;
    EXPECT_EQ(count, 7);  // base, odd, inner.txt, deep, er, file.txt, enc.bin

    EXPECT_EQ(ExtractArchive(scratch_.Path() + "/missing.tmp", "", dest.string()), -1);
}

// Builds base/l1/l2/.../l6 with files at every level, a hidden file and a
// hidden directory.
void MakeTree(const fs::path& root) {
    fs::path p = root;
    for (int level = 1; level <= 6; ++level) {
        // The file is written before the step down, so file1.bin lies directly in root, file6.bin
        // in l5, and last.txt goes into l6.
        WriteText(p / ("file" + std::to_string(level) + ".bin"), "data");
        p /= "l" + std::to_string(level);
    }
    WriteText(p / "last.txt", "x");
    WriteText(root / ".hidden", "h");
    WriteText(root / ".cache/inside.txt", "c");
    // Directories without files need their own case, since a walk that only followed files would
    // leave them behind.
    fs::create_directories(root / "empty/empty2");
}

// The tree is named by a relative path, so a deletion that moved the working directory and did not
// return would break the checks that follow as well as the caller.
TEST_F(ContainerTest, DeleteTreeRemovesNestedTreeAndKeepsTheWorkingDirectory) {
    fs::current_path(scratch_.Path());
    MakeTree("base");
    WriteText("keep.txt", "stays");
    std::string before = Cwd();
    DeleteTree("base");
    EXPECT_EQ(Cwd(), before);
    EXPECT_FALSE(fs::exists("base"));
    EXPECT_EQ(ReadText("keep.txt"), "stays");
    DeleteTree("base");  // already gone: nothing happens
    DeleteTree("keep.txt");  // not a directory: left alone
    EXPECT_TRUE(fs::exists("keep.txt"));
    EXPECT_EQ(Cwd(), before);
}

TEST_F(ContainerTest, DeleteTreeDoesNotFollowLinks) {
    fs::current_path(scratch_.Path());
    WriteText("outside/precious.txt", "mine");
    fs::create_directories("base");
    // A relative link target is resolved from the directory that holds the link, so plain
    // "outside" would mean base/outside. The absolute path makes the link really lead to the file
    // that must survive.
    fs::create_directory_symlink(fs::absolute("outside"), "base/link");
    DeleteTree("base");
    EXPECT_FALSE(fs::exists("base"));
    EXPECT_EQ(ReadText("outside/precious.txt"), "mine");
}

// Makes a file undeletable: immutable where the file system allows it
// (works as root), otherwise a write-protected directory (works as a user).
class Pinned {
public:
    explicit Pinned(const fs::path& file) : file_(file) {
        int fd = open(file.c_str(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // The present flags are read first and only one bit is added, because the second call
            // replaces the whole set. If the system refuses it, immutable_ stays false and the
            // directory is tried instead.
            int pinned = flags | FS_IMMUTABLE_FL;
            immutable_ = ioctl(fd, FS_IOC_SETFLAGS, &pinned) == 0;
        }
        if (fd >= 0) close(fd);
        // Removing a file needs write permission on its directory, which 0500 takes away. Root is
        // not held back by permission bits, so for root this would pin nothing and is not tried.
        if (!immutable_ && geteuid() != 0) readOnlyDir_ = chmod(file.parent_path().c_str(), 0500) == 0;
    }
    // Undoes whichever method worked, since the scratch directory could not be removed otherwise.
    // The object is local to the test body, so this runs before the fixture is torn down.
    ~Pinned() {
        if (immutable_) {
            int fd = open(file_.c_str(), O_RDONLY);
            int flags = 0;
            if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) close(fd);
        }
        if (readOnlyDir_) chmod(file_.parent_path().c_str(), 0700);
    }
    bool Works() const { return immutable_ || readOnlyDir_; }

private:
    fs::path file_;
    // At most one of these two is true. If both stay false the file can still be deleted, and
    // Works() tells the test to skip.
    bool immutable_ = false;
    bool readOnlyDir_ = false;
};

TEST_F(ContainerTest, UndeletableFileKeepsItsDirectories) {
    fs::current_path(scratch_.Path());
    MakeTree("base");
    WriteText("base/l1/l2/stuck/pinned.bin", "pinned");
    // No check is made on sub later: with a read-only stuck directory sub itself cannot be
    // removed, while with an immutable file it can.
    WriteText("base/l1/l2/stuck/sub/other.bin", "goes");
    Pinned pin(fs::path(scratch_.Path()) / "base/l1/l2/stuck/pinned.bin");
    if (!pin.Works()) GTEST_SKIP() << "this file system cannot make a file undeletable for root";
    std::string before = Cwd();
    DeleteTree("base");
    EXPECT_EQ(Cwd(), before);
    EXPECT_EQ(ReadText("base/l1/l2/stuck/pinned.bin"), "pinned");
    // The directories above it stay; everything else went.
    EXPECT_TRUE(fs::is_directory("base/l1/l2/stuck"));
    EXPECT_FALSE(fs::exists("base/file1.bin"));
    // l3 lies beside stuck inside l2, so its absence shows that one failed removal does not keep
    // its neighbours.
    EXPECT_FALSE(fs::exists("base/l1/l2/l3"));
    EXPECT_FALSE(fs::exists("base/.cache"));
    EXPECT_FALSE(fs::exists("base/empty"));
}

TEST_F(ContainerTest, WholeRunUnpacksIntoAPrivateFolderAndCleansUp) {
    fs::path program = fs::path(scratch_.Path()) / "program";
    fs::path tmp = fs::path(scratch_.Path()) / "tmp";
    fs::create_directories(program);
    fs::create_directories(tmp);
    // The private unpack folder is created under TMPDIR, so pointing it at an empty directory lets
    // the test see exactly what a run leaves there.
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("MIRELUNE_CONTAINER_PASSWORD");
    unsetenv("MIRELUNE_CONTAINER_SCRAMBLE");

    archive::RarWriter writer("Pack1234");
    writer.AddFile("base/picts/screen.jpg", FromString("vignette"));
    writer.AddFile("base/foret/foret.map", FromString("map"));
    Bytes bytes = writer.Build();
    // 0x9C is 156, the number given in mirel.cfg below. The two must agree, or subtracting the
    // constant would not bring the archive back.
    archive::ScrambleBytes(bytes, 0x9C);
    std::ofstream(program / "mirel.mrv", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    WriteText(program / "mirel.cfg", "password=Pack1234\nscramble=156\n");

    fs::current_path(program);
    UnscrambleContainer("mirel.mrv", "mirel.tmp");
    ExtractContainer("mirel.tmp");
    // Kept as a copy because DeleteUnpackedFiles clears the stored name, and the path is still
    // needed to check that the folder is gone.
    const std::string folder = UnpackFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::path(folder).parent_path(), tmp);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Nothing is unpacked next to the program.
    EXPECT_FALSE(fs::exists(program / "base"));
    EXPECT_FALSE(fs::exists(program / "mirel.tmp"));

    ASSERT_TRUE(EnterUnpackFolder());
    // The working directory is reported with links resolved, so the folder is made canonical
    // before the two are compared.
    EXPECT_EQ(Cwd(), fs::canonical(folder).string());
    EXPECT_EQ(ReadText("base/picts/screen.jpg"), "vignette");
    EXPECT_EQ(ReadText("base/foret/foret.map"), "map");
    // The relative name given to UnscrambleContainer ends up inside the private folder, which is
    // why the same name was absent beside the program.
    EXPECT_TRUE(fs::exists("mirel.tmp"));

    DeleteUnpackedFiles();
    EXPECT_EQ(Cwd(), fs::canonical(program).string());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(UnpackFolder().empty());
    EXPECT_TRUE(fs::exists("mirel.mrv"));
    EXPECT_TRUE(fs::is_empty(tmp));
    unsetenv("TMPDIR");
}

// Without a container the later steps must still be callable in their usual order: entering
// reports false, and the cleanup leaves the working directory where it was.
TEST_F(ContainerTest, MissingContainerUnpacksNothing) {
    fs::path tmp = fs::path(scratch_.Path()) / "tmp";
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    fs::current_path(scratch_.Path());
    UnscrambleContainer("mirel.mrv", "mirel.tmp");
    ExtractContainer("mirel.tmp");
    EXPECT_TRUE(UnpackFolder().empty());
    EXPECT_FALSE(EnterUnpackFolder());
    EXPECT_FALSE(fs::exists("base"));
    DeleteUnpackedFiles();
    EXPECT_EQ(Cwd(), fs::canonical(scratch_.Path()).string());
    EXPECT_TRUE(fs::is_empty(tmp));
    unsetenv("TMPDIR");
}

TEST_F(ContainerTest, UnpackedFilesGoWhenTheRunEndsEarly) {
    fs::path tmp = fs::path(scratch_.Path()) / "tmp";
    fs::create_directories(tmp);
    archive::RarWriter writer;
    writer.AddFile("base/a.txt", FromString("a"));
    std::string container = scratch_.Write("mirel.mrv", writer.Build());

    // The child's unpack folder name lives in its own memory, so it is sent back through a pipe.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A run that ends the process while loading, as a missing terrain
        // map does.
        setenv("TMPDIR", tmp.c_str(), 1);
        UnscrambleContainer(container.c_str(), "mirel.tmp");
        ExtractContainer("mirel.tmp");
        bool unpacked = fs::exists(UnpackFolder() + "/base/a.txt");
        // One flag character followed by the folder's path, which the parent takes apart again at
        // index 1.
        std::string report = (unpacked ? "1" : "0") + UnpackFolder();
        if (write(pipeFds[1], report.data(), report.size()) < 0) _exit(3);
        // std::exit runs the registered exit handlers and static destructors, which is where the
        // cleanup has to happen. It does not destroy local objects or the fixture, so the child
        // leaves the parent's scratch directory alone.
        std::exit(0);
    }
    // With this end left open in the parent, the read below would wait forever if the child died
    // without writing.
    close(pipeFds[1]);
    char buffer[4096] = {};
    ssize_t got = read(pipeFds[0], buffer, sizeof(buffer) - 1);
    close(pipeFds[0]);
    int status = 0;
    // The child reports before it cleans up, so the folder may only be checked after the child has
    // ended.
    waitpid(child, &status, 0);
    ASSERT_GT(got, 1);
    EXPECT_EQ(buffer[0], '1');
    std::string folder(buffer + 1);
    EXPECT_EQ(fs::path(folder).parent_path(), tmp);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
