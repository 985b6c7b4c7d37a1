/*
 * Counts runs of non-whitespace characters in one pass, adding one at each change from space to
 * token, so empty text gives 0.
 */
#include "paths/PathFixtures.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/Platform.h"

namespace pathfix {

int CountTokens(const std::string& text) {
    int count = 0;
    bool inToken = false;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!space && !inToken) ++count;
        inToken = !space;
    }
    return count;
}

}  // namespace pathfix
