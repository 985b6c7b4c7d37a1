// ARB fragment programs ("!!ARBfp1.0" texts) for the GL 1.x layer: the
// layer has no assembly-level fragment stage on OpenGL ES 3, so it turns
// each program into a GLSL ES 3.00 fragment shader with the same results.
#pragma once

#include <string>
#include <string_view>

namespace gles {

// What a program text became. The shader reads the layer's fixed interface:
//   in vec4 vColor;               fragment.color (primary)
//   in vec4 vTexCoord0;           fragment.texcoord[0] (and fragment.texcoord)
//   in vec4 vTexCoord1;           fragment.texcoord[1]
//   uniform sampler2D uTexture0;  texture[0] (and texture), 2D targets only
//   uniform sampler2D uTexture1;  texture[1]
//   out vec4 oColor;              result.color
struct TranslatedProgram {
    bool ok = false;
    // Byte offset into the text where it went wrong, for
    // GL_PROGRAM_ERROR_POSITION_ARB: just past the token the translator
    // stopped at (0 for a bad header, the text's length when END is
    // missing); -1 when ok.
    int errorPosition = -1;
    std::string message;  // one line naming what went wrong (empty when ok)
    std::string glsl;     // the GLSL ES 3.00 fragment shader when ok
};

// Translates a whole program text. The subset: OPTION (the precision hints;
// fog options are refused, the layer does no fog with programs), TEMP,
// PARAM with literal values, ATTRIB (fragment.color, fragment.texcoord[n]),
// OUTPUT (result.color), ALIAS, and the instructions ABS ADD CMP DP3 DP4 EX2
// FLR FRC KIL LG2 LRP MAD MAX MIN MOV MUL POW RCP RSQ SGE SLT SUB TEX TXP
// (with _SAT but on KIL) on texture units 0 and 1, 2D targets. Anything else
// is refused with its position.
TranslatedProgram TranslateFragmentProgram(std::string_view text);

}  // namespace gles
