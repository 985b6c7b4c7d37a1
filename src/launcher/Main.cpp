// mirelune: entry point.
#include <cstdio>

#include "launcher/CommandLine.h"
#include "launcher/RunSequence.h"

// Parses the command line, then either reports the error and returns ExitBadCommandLine, prints
// the help or version text and returns ExitOk, or passes the options to DemoMain, whose result
// becomes the exit code.
int main(int argc, char** argv) {
    RunOptions options;
    std::string error;
    switch (ParseCommandLine(argc, argv, options, error)) {
        case ParseStatus::Error:
            std::fprintf(stderr, "mirelune: %s\n", error.c_str());
            return ExitBadCommandLine;
        case ParseStatus::Exit:
            if (options.help) std::fputs(UsageText(), stdout);
            else std::printf("mirelune %s\n", MIRELUNE_VERSION);
            return ExitOk;
        case ParseStatus::Run:
            break;
    }
    return DemoMain(options);
}
