/*
 * Fills a table of OpenGL ES function pointers by passing each listed name to the caller's loader,
 * and stops with false at the first name for which the loader returns null.
 */
#include "gles/EsFunctions.h"

namespace gles {

bool LoadEsFunctions(EsLoader load, EsFunctions& out, const char** missing) {
    out = EsFunctions{};
// #name becomes a string literal, so the pointer stored in *missing stays valid after the return.
#define MIRELUNE_ES_LOAD(ret, name, params)                                            \
    out.name = reinterpret_cast<ret(GLAPIENTRY*) params>(load("gl" #name));            \
    if (!out.name) {                                                                   \
        if (missing) *missing = "gl" #name;                                            \
        return false;                                                                  \
    }
    MIRELUNE_ES_FUNCTIONS(MIRELUNE_ES_LOAD)
#undef MIRELUNE_ES_LOAD
    return true;
}

}  // namespace gles
