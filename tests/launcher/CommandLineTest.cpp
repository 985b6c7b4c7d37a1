/*
 * Hands argument lists to ParseCommandLine and checks the three things that come back: the status,
 * the filled RunOptions and the reason given for a refusal. Every case goes through Parse, which
 * puts a program name in front, and every parse gets a fresh RunOptions, so no option carries over
 * from one case to the next. Accepted lists are checked by the fields they set, refused ones by
 * ParseStatus::Error and, in most tests, by a reason that stays on one line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "launcher/CommandLine.h"

namespace {

// `args` is a copy, so adding the program name leaves the callers' tables as they are. Unlike the
// argv of main, the array has no null pointer at its end: the parser must stop at the count.
ParseStatus Parse(std::vector<const char*> args, RunOptions& options, std::string& error) {
    args.insert(args.begin(), "mirelune");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, NoArgumentsLeavesEverythingToTheLauncher) {
    RunOptions o;
    std::string error;
    EXPECT_EQ(Parse({}, o, error), ParseStatus::Run);
    EXPECT_FALSE(o.skipLauncher);
    EXPECT_FALSE(o.headless);
    // An optional without a value means that the command line said nothing, which is different
    // from a choice of false or zero.
    EXPECT_FALSE(o.fullscreen.has_value());
    EXPECT_FALSE(o.width.has_value());
    EXPECT_FALSE(o.colorBits.has_value());
    EXPECT_FALSE(o.design.has_value());
    // Zero stands for "not given" in these two. It cannot be mistaken for a choice, since
    // --fixed-fps 0 and --scene 0 are both refused.
    EXPECT_EQ(o.fixedFps, 0);
    EXPECT_EQ(o.scene, 0);
}

TEST(CommandLine, ValuesAreRead) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--size", "320x240", "--bits", "32", "--design", "off", "--fixed-fps", "30",
                     "--scene", "7", "--screenshot", "1:2.5:/tmp/a:b.png", "--screenshot",
                     "0:0:/tmp/c.png", "--fullscreen", "--skip-launcher"},
                    o, error),
              ParseStatus::Run)
        << error;
    EXPECT_EQ(*o.width, 320);
    EXPECT_EQ(*o.height, 240);
    EXPECT_EQ(*o.colorBits, 32);
    // "off" must give a value that is false. It is not the same as leaving the option unset, as
    // the test above does.
    EXPECT_FALSE(*o.design);
    EXPECT_EQ(o.fixedFps, 30);
    EXPECT_EQ(o.scene, 7);
    EXPECT_TRUE(*o.fullscreen);
    EXPECT_TRUE(o.skipLauncher);
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].scene, 1);
    EXPECT_FLOAT_EQ(o.screenshots[0].time, 2.5f);
    // Only the first two colons separate: "1:2.5:/tmp/a:b.png" is scene 1, time 2.5, and the rest
    // is the path, with its own colon.
    EXPECT_EQ(o.screenshots[0].path, "/tmp/a:b.png");
    // A screenshot may name scene 0, though --scene may not.
    EXPECT_EQ(o.screenshots[1].scene, 0);
}

TEST(CommandLine, HeadlessImpliesSkipLauncherAndWindowed) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--headless"}, o, error), ParseStatus::Run);
    EXPECT_TRUE(o.skipLauncher);
    // Set to false, not left unset; dereferencing it here relies on that.
    EXPECT_FALSE(*o.fullscreen);
}

TEST(CommandLine, DesktopAndStretchChooseHowThePictureFitsTheScreen) {
    struct Case {
        std::vector<const char*> args;
        bool fullscreen, desktop, stretch;
    };
    const Case cases[] = {
        {{"--desktop"}, true, true, false},
        {{"--desktop", "--fullscreen"}, true, false, false},  // the last word counts
        {{"--fullscreen", "--desktop"}, true, true, false},
        {{"--desktop", "--windowed"}, false, false, false},
        {{"--stretch"}, false, false, true},
        {{"--headless", "--stretch"}, false, false, true},
    };
    for (const Case& c : cases) {
        RunOptions o;
        std::string error;
        ASSERT_EQ(Parse(c.args, o, error), ParseStatus::Run) << c.args[0] << ": " << error;
        // --stretch alone says nothing about the window, so an unset fullscreen counts as false
        // here.
        EXPECT_EQ(o.fullscreen.value_or(false), c.fullscreen) << c.args[0];
        EXPECT_EQ(o.desktop, c.desktop) << c.args[0];
        EXPECT_EQ(o.stretch, c.stretch) << c.args[0];
    }
    RunOptions o;
    std::string error;
    // Headless means windowed, so a request for the desktop contradicts it. The message has to
    // name the option at fault.
    EXPECT_EQ(Parse({"--headless", "--desktop"}, o, error), ParseStatus::Error);
    EXPECT_NE(error.find("--desktop"), std::string::npos) << error;
}

TEST(CommandLine, HelpAndVersionExit) {
    RunOptions a, b;
    std::string error;
    // Exit is neither Run nor Error: the line was understood, but no show is to be started.
    EXPECT_EQ(Parse({"--help"}, a, error), ParseStatus::Exit);
    EXPECT_TRUE(a.help);
    EXPECT_EQ(Parse({"--version"}, b, error), ParseStatus::Exit);
    EXPECT_TRUE(b.version);
}

TEST(CommandLine, BadValuesAreRefusedWithOneLineReason) {
    // "0x600" is a width of zero, not a hexadecimal number. The --data row relies on that
    // directory not existing.
    const std::vector<std::vector<const char*>> bad = {
        {"--size", "800"},       {"--size", "0x600"},       {"--size", "800x"},
        {"--size", "axb"},       {"--bits", "24"},          {"--bits"},
        {"--design", "maybe"},   {"--fixed-fps", "0"},      {"--fixed-fps", "x"},
        {"--scene", "12"},       {"--scene", "0"},          {"--screenshot", "1:2"},
        {"--screenshot", "12:1:f.png"}, {"--screenshot", "1:-1:f.png"},
        {"--screenshot", "1:1:"}, {"--data", "/nonexistent/mirelune"},
        {"--frobnicate"},        {"--headless", "--fullscreen"},
    };
    for (const auto& args : bad) {
        RunOptions o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), ParseStatus::Error) << args[0];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, RecordTakesAnMp4OrMkvFileAndAFixedFrameRate) {
    RunOptions a, b;
    std::string error;
    ASSERT_EQ(Parse({"--record", "show.MP4", "--record-loading"}, a, error), ParseStatus::Run)
        << error;
    // A relative path is made absolute against the current directory. The suffix is recognised in
    // capitals too, and the name keeps its spelling.
    EXPECT_EQ(a.recordPath, (std::filesystem::current_path() / "show.MP4").string());
    EXPECT_TRUE(a.recordLoading);
    EXPECT_EQ(a.fixedFps, 30) << "a recording runs at 30 frames per second unless told";
    ASSERT_EQ(Parse({"--fixed-fps", "60", "--record", "/tmp/show.mkv"}, b, error),
              ParseStatus::Run)
        << error;
    EXPECT_EQ(b.recordPath, "/tmp/show.mkv");
    // The rate was given before --record, so the default of 30 must not overwrite it.
    EXPECT_EQ(b.fixedFps, 60);

    // The suffix must belong to the file's own name: "mp4" has no dot, and in "dir.mp4/show" it is
    // the directory that has one. --record-loading means nothing without a recording.
    const std::vector<std::vector<const char*>> bad = {
        {"--record", "show.avi"}, {"--record", "show"}, {"--record", "mp4"},
        {"--record", "dir.mp4/show"}, {"--record"},  {"--record-loading"},
    };
    for (const auto& args : bad) {
        RunOptions o;
        EXPECT_EQ(Parse(args, o, error), ParseStatus::Error) << args.back();
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, CrfAndPresetGoWithARecording) {
    RunOptions plain, tuned;
    std::string error;
    ASSERT_EQ(Parse({"--record", "show.mp4"}, plain, error), ParseStatus::Run) << error;
    // Unset is kept apart from 0, because 0 is a valid choice (lossless). An empty optional does
    // not compare equal to 0, so the check on `tuned` below also proves that a value is there.
    EXPECT_FALSE(plain.crf);
    EXPECT_TRUE(plain.preset.empty());
    ASSERT_EQ(Parse({"--record", "show.mp4", "--crf", "0", "--preset", "veryslow"}, tuned, error),
              ParseStatus::Run)
        << error;
    EXPECT_EQ(tuned.crf, 0);
    EXPECT_EQ(tuned.preset, "veryslow");
    RunOptions edge;
    // The upper end of the range, with both options ahead of --record: whether a recording was
    // asked for can only be judged once the whole line has been read.
    ASSERT_EQ(Parse({"--crf", "51", "--preset", "ultrafast", "--record", "a.mkv"}, edge, error),
              ParseStatus::Run)
        << error;
    EXPECT_EQ(edge.crf, 51);

    const struct {
        std::vector<const char*> args;
        // A part of the message that must appear, not the whole of it. Preset names are matched
        // with their case, so "Medium" is refused.
        const char* says;
    } refused[] = {
        {{"--record", "a.mp4", "--crf", "52"}, "--crf takes a whole number from 0 (lossless) to 51, not '52'"},
        {{"--record", "a.mp4", "--crf", "-1"}, "not '-1'"},
        {{"--record", "a.mp4", "--crf", "20.5"}, "not '20.5'"},
        {{"--record", "a.mp4", "--crf", ""}, "not ''"},
        {{"--record", "a.mp4", "--crf"}, "--crf"},
        {{"--record", "a.mp4", "--preset", "turbo"}, "--preset takes one of ultrafast, superfast, veryfast"},
        {{"--record", "a.mp4", "--preset", "Medium"}, "not 'Medium'"},
        {{"--crf", "18"}, "--crf needs --record FILE"},
        {{"--preset", "slow"}, "--preset needs --record FILE"},
    };
    for (const auto& c : refused) {
        RunOptions o;
        std::string why;
        EXPECT_EQ(Parse(c.args, o, why), ParseStatus::Error) << c.says;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, SupersampleTakesTwoToFour) {
    RunOptions plain, sharp;
    std::string error;
    ASSERT_EQ(Parse({"--headless"}, plain, error), ParseStatus::Run) << error;
    // 1 is what the field holds when nothing is asked for, yet "1" is refused below as a value.
    EXPECT_EQ(plain.supersample, 1);
    ASSERT_EQ(Parse({"--supersample", "4", "--screenshot", "1:2:a.png"}, sharp, error), ParseStatus::Run)
        << error;
    EXPECT_EQ(sharp.supersample, 4);
    for (const char* bad : {"1", "5", "0", "2.5", "two", ""}) {
        RunOptions o;
        std::string why;
        EXPECT_EQ(Parse({"--supersample", bad}, o, why), ParseStatus::Error) << bad;
        // The whole message is compared, and it quotes the value as typed, even an empty one. A
        // value missing altogether gets a different message, checked at the end.
        EXPECT_EQ(why, std::string("--supersample takes 2, 3 or 4, not '") + bad + "'");
    }
    RunOptions o;
    EXPECT_EQ(Parse({"--supersample"}, o, error), ParseStatus::Error);
    EXPECT_EQ(error, "--supersample needs a value");
}

TEST(CommandLine, BenchPlaysTheShowOnTheWallClock) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--bench", "--scene", "3"}, o, error), ParseStatus::Run) << error;
    EXPECT_TRUE(o.bench);
    EXPECT_TRUE(o.skipLauncher);
    EXPECT_TRUE(o.benchJson.empty());
    RunOptions j;
    // --bench-json turns the benchmark on by itself, without --bench, and its path is made
    // absolute.
    ASSERT_EQ(Parse({"--bench-json", "figures.json"}, j, error), ParseStatus::Run) << error;
    EXPECT_TRUE(j.bench);
    EXPECT_TRUE(std::filesystem::path(j.benchJson).is_absolute());
    EXPECT_EQ(std::filesystem::path(j.benchJson).filename(), "figures.json");

    // A benchmark runs on the wall clock, so a fixed frame rate is refused with it, and so is a
    // recording, which always has one.
    const std::vector<std::vector<const char*>> refused = {
        {"--bench", "--fixed-fps", "30"},
        {"--bench", "--record", "show.mp4"},
        {"--bench-json"},
    };
    for (const auto& args : refused) {
        RunOptions r;
        std::string why;
        EXPECT_EQ(Parse(args, r, why), ParseStatus::Error) << args[0] << " " << args.size();
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
}

}  // namespace
