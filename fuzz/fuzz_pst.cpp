// The particle-system definition reader on any bytes.
#include <cstdlib>

#include "FuzzSupport.h"
#include "particles/PstFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("p.pst", {reinterpret_cast<const char*>(data), size});
    PstDefinition definition;
    const PstReadResult result = ReadPstFile("p.pst", definition);
    // A broken file must come with a reason; for other statuses the text is not looked at.
    if (result.status == PstReadResult::kBroken && result.problem.empty()) std::abort();
    // Checked whatever the status, so a refused file may not leave a larger capacity behind
    // either.
    if (definition.capacity > PstDefinition::kMaxCapacity) std::abort();
    return 0;
}
