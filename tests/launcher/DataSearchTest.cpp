/*
 * Checks how the data set is located. DataSetFolders turns the working directory, the program's
 * folder and the XDG values into a list whose order is the precedence, FindDataSet returns the
 * first folder in such a list that holds the container, and NoDataSetMessage words the failure
 * from the same kind of list. Only the search needs real folders; the other two are given made-up
 * paths.
 */
#include "launcher/DataSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "meshes/MeshFixtures.h"

namespace {

using Folders = std::vector<std::string>;

TEST(DataSearch, TheWorkingDirectoryThenTheProgramThenItsShareThenXdg) {
    const struct {
        const char* what;
        // A null pointer stands for an unset variable, which is how getenv reports one.
        const char *dataHome, *dataDirs, *home;
        Folders after;  // what follows the working directory and the program's three
    } cases[] = {
        {"nothing set: the XDG defaults", nullptr, nullptr, "/home/me",
         {"/home/me/.local/share/mirelune", "/usr/local/share/mirelune", "/usr/share/mirelune"}},
        {"empty counts as unset", "", "", "/home/me",
         {"/home/me/.local/share/mirelune", "/usr/local/share/mirelune", "/usr/share/mirelune"}},
        {"both set, relative entries left out", "/d/home", "/a:rel/b:/c/", "/home/me",
         {"/d/home/mirelune", "/a/mirelune", "/c/mirelune"}},
        {"a relative XDG_DATA_HOME is left out, not replaced", "rel", "/a", "/home/me", {"/a/mirelune"}},
        {"no home at all", nullptr, "/a", nullptr, {"/a/mirelune"}},
    };
    for (const auto& c : cases) {
        // The last of these comes from the program's prefix: /opt/mr/bin without its final part is
        // /opt/mr, which leads to /opt/mr/share/mirelune.
        Folders want = {"/work/here", "/opt/mr/bin", "/opt/mr/bin/data", "/opt/mr/share/mirelune"};
        want.insert(want.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(DataSetFolders("/work/here", "/opt/mr/bin", c.dataHome, c.dataDirs, c.home), want) << c.what;
    }
    // Installed in /usr/bin: /usr/share/mirelune is looked in once, where the
    // program's prefix puts it.
    EXPECT_EQ(DataSetFolders("/", "/usr/bin", nullptr, nullptr, nullptr),
              (Folders{"/", "/usr/bin", "/usr/bin/data", "/usr/share/mirelune", "/usr/local/share/mirelune"}));
}

TEST(DataSearch, TheFirstFolderWithTheContainerWins) {
    meshfix::WorkDir dir{"datasearch"};
    namespace fs = std::filesystem;
    const fs::path root = fs::current_path();
    for (const char* f : {"empty", "named-dir/mirel.mrv", "second", "third"}) fs::create_directories(root / f);
    // Two folders hold a container, so only their order in the list can decide between them. When
    // no folder qualifies, the answer is an empty string.
    std::ofstream(root / "second" / "mirel.mrv") << "x";
    std::ofstream(root / "third" / "mirel.mrv") << "x";
    const auto in = [&](const char* f) { return (root / f).string(); };
    // A folder named mirel.mrv is no container; a missing folder is passed over.
    EXPECT_EQ(FindDataSet({in("empty"), in("named-dir"), in("missing"), in("second"), in("third")}), in("second"));
    EXPECT_EQ(FindDataSet({in("empty"), in("missing")}), "");
    EXPECT_EQ(FindDataSet({}), "");
}

// The last two places are joined by "and" without a comma, and a single place stands alone.
TEST(DataSearch, TheMessageNamesEveryPlaceInOneLine) {
    EXPECT_EQ(NoDataSetMessage({"/a", "/b", "/c"}),
              "no data set found: looked for mirel.mrv in /a, /b and /c (or give --data DIR)");
    EXPECT_EQ(NoDataSetMessage({"/a"}), "no data set found: looked for mirel.mrv in /a (or give --data DIR)");
}

}  // namespace
