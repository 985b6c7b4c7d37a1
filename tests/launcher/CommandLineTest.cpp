#include <gtest/gtest.h>

#include <vector>

#include "launcher/CommandLine.h"

namespace {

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
    EXPECT_FALSE(o.fullscreen.has_value());
    EXPECT_FALSE(o.width.has_value());
    EXPECT_FALSE(o.colorBits.has_value());
    EXPECT_FALSE(o.design.has_value());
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
    EXPECT_FALSE(*o.design);
    EXPECT_EQ(o.fixedFps, 30);
    EXPECT_EQ(o.scene, 7);
    EXPECT_TRUE(*o.fullscreen);
    EXPECT_TRUE(o.skipLauncher);
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].scene, 1);
    EXPECT_FLOAT_EQ(o.screenshots[0].time, 2.5f);
    EXPECT_EQ(o.screenshots[0].path, "/tmp/a:b.png");
    EXPECT_EQ(o.screenshots[1].scene, 0);
}

TEST(CommandLine, HeadlessImpliesSkipLauncherAndWindowed) {
    RunOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--headless"}, o, error), ParseStatus::Run);
    EXPECT_TRUE(o.skipLauncher);
    EXPECT_FALSE(*o.fullscreen);
}

TEST(CommandLine, HelpAndVersionExit) {
    RunOptions a, b;
    std::string error;
    EXPECT_EQ(Parse({"--help"}, a, error), ParseStatus::Exit);
    EXPECT_TRUE(a.help);
    EXPECT_EQ(Parse({"--version"}, b, error), ParseStatus::Exit);
    EXPECT_TRUE(b.version);
}

TEST(CommandLine, BadValuesAreRefusedWithOneLineReason) {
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

}  // namespace
