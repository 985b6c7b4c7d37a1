// The ARB fragment program translator checked against the desktop GL's own
// ARB programs: bad texts are refused where the GL refuses them, and good
// ones draw the same bytes as the GL's program when run as GLSL ES shaders.
#include "gles/FragmentProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GL.h"
#include "platform/Platform.h"
#include "scenes/EchoPass.h"
#include "support/GLTestContext.h"

namespace {

// ---- GL entry points --------------------------------------------------------

template <typename Proc>
bool Load(Proc& entry, const char* name) {
    // The address takes its type from the field passed in, so the compiler cannot tell when a name
    // is paired with the wrong field. Keep the two in step when adding an entry.
    entry = reinterpret_cast<Proc>(platform::GetProcAddress(name));
    return entry != nullptr;
}

// What the tests call beyond GL 1.1, fetched once the context exists.
struct Entries {
    // The pointers stay null until LoadArb or LoadShaders fills them, so a test has to see the
    // matching loader return true before it calls through them.
    PFNGLGENPROGRAMSARBPROC GenProgramsARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC DeleteProgramsARB = nullptr;
    PFNGLBINDPROGRAMARBPROC BindProgramARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC ProgramStringARB = nullptr;
    PFNGLGETPROGRAMIVARBPROC GetProgramivARB = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;

    // The && chain stops at the first entry point that cannot be found and leaves the later ones
    // as they were. A false result therefore means that no entry of this group may be relied on.
    // This group is apart from LoadShaders because the refused-text test needs nothing more than
    // these five.
    bool LoadArb() {
        return Load(GenProgramsARB, "glGenProgramsARB") &&
               Load(DeleteProgramsARB, "glDeleteProgramsARB") &&
               Load(BindProgramARB, "glBindProgramARB") &&
               Load(ProgramStringARB, "glProgramStringARB") &&
               Load(GetProgramivARB, "glGetProgramivARB");
    }
    // Works like LoadArb for the calls that the drawing tests add. SavedState uses entries from
    // both groups, so both must have loaded before one is constructed.
    bool LoadShaders() {
        return Load(CreateShader, "glCreateShader") && Load(ShaderSource, "glShaderSource") &&
               Load(CompileShader, "glCompileShader") && Load(GetShaderiv, "glGetShaderiv") &&
               Load(GetShaderInfoLog, "glGetShaderInfoLog") &&
               Load(DeleteShader, "glDeleteShader") && Load(CreateProgram, "glCreateProgram") &&
               Load(AttachShader, "glAttachShader") && Load(LinkProgram, "glLinkProgram") &&
               Load(GetProgramiv, "glGetProgramiv") &&
               Load(GetProgramInfoLog, "glGetProgramInfoLog") &&
               Load(DeleteProgram, "glDeleteProgram") && Load(UseProgram, "glUseProgram") &&
               Load(GetUniformLocation, "glGetUniformLocation") &&
               Load(Uniform1i, "glUniform1i") &&
               Load(VertexAttribPointer, "glVertexAttribPointer") &&
               Load(EnableVertexAttribArray, "glEnableVertexAttribArray") &&
               Load(DisableVertexAttribArray, "glDisableVertexAttribArray") &&
               Load(ActiveTexture, "glActiveTexture") &&
               Load(ClientActiveTexture, "glClientActiveTexture") &&
               Load(BindBuffer, "glBindBuffer") && Load(GenFramebuffers, "glGenFramebuffers") &&
               Load(DeleteFramebuffers, "glDeleteFramebuffers") &&
               Load(BindFramebuffer, "glBindFramebuffer") &&
               Load(FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               Load(CheckFramebufferStatus, "glCheckFramebufferStatus") &&
               Load(GenRenderbuffers, "glGenRenderbuffers") &&
               Load(DeleteRenderbuffers, "glDeleteRenderbuffers") &&
               Load(BindRenderbuffer, "glBindRenderbuffer") &&
               Load(RenderbufferStorage, "glRenderbufferStorage");
    }
};

// One table shared by all the tests, built on the first call. Loading again just writes the
// pointers again.
Entries& GL() {
    static Entries entries;
    return entries;
}

// Looks for a whole word in the space-separated extension list. A plain substring search for
// GL_ARB_fragment_program would also be satisfied by GL_ARB_fragment_program_shadow; there
// p[length] is '_', so that hit is passed over and the search goes on. The name must not be empty,
// since the search advances by its length.
bool HasExtension(const char* name) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString returns null when it fails, for instance with no current context; that counts as
    // the extension being absent.
    if (!list) return false;
    const size_t length = std::strlen(name);
    // Testing p == list first keeps p[-1] from being read before the start of the string.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

// Whether the desktop context runs ARB fragment programs (their entry
// points then loaded).
bool ArbProgramsAvailable() {
    // The order matters: the extension list and the entry points can be asked for once a context
    // is current, and && keeps the later steps from running without one.
    return EnsureGLTestContext() && HasExtension("GL_ARB_fragment_program") && GL().LoadArb();
}

void ClearGLErrors() {
    // glGetError hands back one recorded error per call, and several may be waiting, so it is
    // called until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Loads `text` as the GL's own fragment program into `program` (bound) and
// returns GL_PROGRAM_ERROR_POSITION_ARB.
GLint LoadArbProgram(GLuint program, const std::string& text) {
    // The program stays bound on return, and callers rely on that: the drawing goes on to use it,
    // and both callers change the binding back themselves.
    GL().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    // The length is passed explicitly, so the GL does not look for a terminator.
    GL().ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                          static_cast<GLsizei>(text.size()), text.data());
    // Starts at 0 rather than -1, because -1 is what the GL reports for a program that loaded; a
    // query that wrote nothing must not look like success.
    GLint position = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    // A refused text also raises a GL error. It is dropped here because the position already tells
    // the outcome, and a leftover error would be blamed on a later check. The GL's error string
    // survives this, and DrawWithArbProgram prints it.
    ClearGLErrors();
    return position;
}

// ---- refused programs -------------------------------------------------------

// How Mesa's own parser takes a text the translator refuses.
enum class Mesa {
    // In this case the test converts the translator's byte offset with MesaPosition and requires
    // the same number from Mesa.
    SamePlace,  // refuses it at the same token
    Elsewhere,  // refuses it, but counts a position no byte offset maps onto
    Accepts,    // loads it: the layer refuses what it cannot draw
};

struct RefusedCase {
    const char* what;
    const char* text;   // '@' marks where the translator must stop; it is not part of the text
    const char* named;  // what the message must mention
    Mesa mesa;
};

// A new entry needs exactly one '@', since the test removes just the first. It goes right after
// the offending token, before the first token when the header is wrong, and at the very end when
// END is missing. In the first entry it sits at byte 22: 11 bytes of header line, 8 of the TEMP
// line and 3 of FOO.
const RefusedCase kRefused[] = {
    {"unknown instruction", "!!ARBfp1.0\nTEMP a;\nFOO@ a, a;\nEND\n", "FOO", Mesa::SamePlace},
    // Mesa counts any first token as one byte, so a bad header is always at 1.
    {"missing header", "@TEMP a;\nMOV result.color, a;\nEND\n", "!!ARBfp1.0", Mesa::Elsewhere},
    {"vertex program header", "@!!ARBvp1.0\nMOV result.color, vertex.color;\nEND\n",
     "!!ARBfp1.0", Mesa::Elsewhere},
    // Mesa appends a newline of its own and stops past it.
    {"missing END", "!!ARBfp1.0\nTEMP a;\nMOV result.color, a; # and then nothing\n@", "END",
     Mesa::Elsewhere},
    {"undeclared operand", "!!ARBfp1.0\nTEMP a;\nMOV result.color, b@;\nEND\n", "'b'",
     Mesa::SamePlace},
    {"reading the result", "!!ARBfp1.0\nTEMP a;\nMOV a, result@.color;\nEND\n", "result",
     Mesa::SamePlace},
    {"five-component swizzle", "!!ARBfp1.0\nMOV result.color, fragment.color.xyzwx@;\nEND\n",
     ".xyzwx", Mesa::SamePlace},
    {"scalar operand without a component",
     "!!ARBfp1.0\nTEMP a;\nRCP a, fragment.color;@\nMOV result.color, a;\nEND\n", "component",
     Mesa::SamePlace},
    {"write mask out of order", "!!ARBfp1.0\nTEMP a;\nMOV a.zx@, fragment.color;\nEND\n", ".zx",
     Mesa::SamePlace},
    {"unknown attribute binding",
     "!!ARBfp1.0\nATTRIB n = fragment.normal@;\nMOV result.color, n;\nEND\n", "normal",
     Mesa::SamePlace},
    {"texture coordinate set out of range",
     "!!ARBfp1.0\nMOV result.color, fragment.texcoord[9@];\nEND\n", "9", Mesa::SamePlace},
    {"fog option", "!!ARBfp1.0\nOPTION ARB_fog_linear@;\nMOV result.color, fragment.color;\nEND\n",
     "ARB_fog_linear", Mesa::Accepts},
    {"unknown option", "!!ARBfp1.0\nOPTION ARB_sparkle@;\nMOV result.color, fragment.color;\nEND\n",
     "ARB_sparkle", Mesa::SamePlace},
    {"KIL with _SAT", "!!ARBfp1.0\nTEMP a;\nKIL_SAT@ fragment.color;\nEND\n", "KIL",
     Mesa::SamePlace},
    {"redeclared name", "!!ARBfp1.0\nTEMP a, b,\n  a@;\nEND\n", "'a'", Mesa::SamePlace},
    {"writing an ATTRIB", "!!ARBfp1.0\nATTRIB c = fragment.color;\nMOV c@, c;\nEND\n", "ATTRIB",
     Mesa::SamePlace},
    {"missing semicolon", "!!ARBfp1.0\nMOV result.color, fragment.color\nEND@\n", "';'",
     Mesa::SamePlace},
    {"five-component constant", "!!ARBfp1.0\nMOV result.color, {1, 2, 3, 4,@ 5};\nEND\n", "four",
     Mesa::SamePlace},
    {"text after END", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n# done\nnonsense@\n",
     "nonsense", Mesa::SamePlace},
    {"unsupported instruction", "!!ARBfp1.0\nTEMP a;\nSIN@ a, fragment.color.x;\nEND\n", "SIN",
     Mesa::Accepts},
    {"3D texture target",
     "!!ARBfp1.0\nTEMP a;\nTEX a, fragment.texcoord[0], texture[0], 3D@;\nEND\n", "3D",
     Mesa::Accepts},
    {"texture unit the layer lacks",
     "!!ARBfp1.0\nTEMP a;\nTEX a, fragment.texcoord[0], texture[2@], 2D;\nEND\n", "2",
     Mesa::Accepts},
    {"GL state binding", "!!ARBfp1.0\nPARAM fogColor = state@.fog.color;\nEND\n", "state",
     Mesa::Accepts},
};

// Mesa's lexer counts the header as one byte and every newline as two, and
// reports the count just past the token it stopped at: this is the number it
// gives for a stop just past byte `offset` of a text it refuses at the same
// token.
int MesaPosition(std::string_view text, int offset) {
    // Newlines after the stop must not count, so the range ends at the offset, which has to lie
    // within the text.
    const auto newlines = std::count(text.begin(), text.begin() + offset, '\n');
    // For the unknown instruction the stop is at 22 with two newlines before it: 22 - 10 + 1 + 2 =
    // 15. Counted Mesa's way that is 1 for the header, 2 for a newline, 7 for the TEMP statement,
    // 2 for a newline and 3 for FOO.
    return offset - static_cast<int>(std::string_view("!!ARBfp1.0").size()) + 1 +
           static_cast<int>(newlines);
}

TEST(FragmentProgramErrors, RefusedTextsStopAtTheOffendingToken) {
    // The translator needs no GL, so its own checks run on machines without ARB programs too; just
    // the comparison with Mesa is left out there.
    const bool compareWithMesa = ArbProgramsAvailable();
    GLint boundBefore = 0;
    GLuint program = 0;
    if (compareWithMesa) {
        // The context is shared with other tests, so the program bound now is remembered and bound
        // again at the end.
        GL().GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &boundBefore);
        GL().GenProgramsARB(1, &program);
    }
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        const size_t marker = text.find('@');
        ASSERT_NE(marker, std::string::npos);
        // With the marker gone, its old index equals the number of bytes before the stop, which is
        // the offset the translator has to report.
        text.erase(marker, 1);
        const int stop = static_cast<int>(marker);

        const gles::TranslatedProgram t = gles::TranslateFragmentProgram(text);
        // These are EXPECTs, so one case that fails does not keep the rest of the table from being
        // checked.
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.errorPosition, stop) << t.message;
        EXPECT_NE(t.message.find(c.named), std::string::npos) << t.message;
        // The message has to fit on one line, whatever piece of the text it quotes.
        EXPECT_EQ(t.message.find('\n'), std::string::npos) << t.message;
        // A refusal must not leave half a shader behind that a caller could go on to compile.
        EXPECT_TRUE(t.glsl.empty());

        if (!compareWithMesa) continue;
        const GLint mesa = LoadArbProgram(program, text);
        switch (c.mesa) {
            case Mesa::SamePlace:
                EXPECT_EQ(mesa, MesaPosition(text, t.errorPosition));
                break;
            case Mesa::Elsewhere:
                // Mesa has to refuse the text, but where it stops is not compared.
                EXPECT_NE(mesa, -1);
                break;
            case Mesa::Accepts:
                // -1 means that Mesa loaded the program, so the refusal is the translator's own
                // limit and not an error in the text. If this fails, the entry belongs under
                // another Mesa value.
                EXPECT_EQ(mesa, -1);
                break;
        }
    }
    if (compareWithMesa) {
        // The earlier program goes back first, so the one deleted next is no longer bound.
        GL().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(boundBefore));
        GL().DeleteProgramsARB(1, &program);
        ClearGLErrors();
    }
}

// ---- drawing ----------------------------------------------------------------

constexpr int kSize = 64;  // the drawing's width and height in pixels

// Interleaved layout of 16 floats, 64 bytes in all. Both drawing paths pass sizeof(Vertex) as the
// stride and take the address of each field in the first corner, so they read the same numbers.
struct Vertex {
    GLfloat position[4];
    GLfloat color[4];
    GLfloat texCoord0[4];
    GLfloat texCoord1[4];
};

// A screen-filling quad with a colour and two coordinate sets per corner;
// set 1 has a w other than 1 at three corners, and its x/w, y/w span 0..1.
const Vertex kQuad[4] = {
    {{-1, -1, 0, 1}, {0.9f, 0.15f, 0.4f, 1.0f}, {0, 0, 0.2f, 1}, {0, 0, 0.5f, 1}},
    {{1, -1, 0, 1}, {0.1f, 0.8f, 0.3f, 0.6f}, {1, 0, 0.4f, 1}, {2, 0, 0.25f, 2}},
    {{-1, 1, 0, 1}, {0.5f, 0.55f, 0.95f, 0.2f}, {0, 1, 0.6f, 1}, {0, 1.5f, 0.75f, 1.5f}},
    {{1, 1, 0, 1}, {0.3f, 0.05f, 0.7f, 0.9f}, {1, 1, 0.8f, 1}, {1.25f, 1.25f, 1, 1.25f}},
};

// Two 4x4 RGBA textures of hand-picked texels, from black and white to
// channels one step off the ends.
const GLubyte kTexels0[16][4] = {
    {0, 0, 0, 255},      {255, 255, 255, 255}, {255, 0, 0, 128},    {0, 255, 0, 64},
    {0, 0, 255, 0},      {12, 200, 99, 230},   {128, 128, 128, 128}, {250, 10, 180, 40},
    {33, 66, 99, 132},   {200, 150, 100, 50},  {77, 1, 254, 90},    {140, 141, 142, 143},
    {64, 192, 32, 255},  {5, 250, 125, 10},    {190, 60, 220, 170}, {101, 202, 51, 153},
};
// Differs from kTexels0 at all sixteen positions, so a shader that samples the wrong unit does not
// get the right texel by chance.
const GLubyte kTexels1[16][4] = {
    {255, 128, 0, 255},  {17, 34, 51, 68},     {240, 230, 220, 210}, {1, 2, 3, 4},
    {90, 180, 45, 135},  {255, 255, 0, 0},     {60, 70, 80, 90},     {123, 231, 132, 213},
    {0, 0, 0, 0},        {254, 253, 252, 251}, {150, 50, 250, 100},  {7, 77, 177, 217},
    {222, 111, 66, 33},  {39, 93, 139, 193},   {128, 64, 32, 16},    {99, 199, 249, 9},
};

// Passes everything through untouched, which matches fixed-function vertices under the identity
// matrices that SavedState loads. The colours in kQuad stay within 0..1, so the clamping of
// fixed-function vertex colours changes nothing either. The locations 0 to 3 follow the order of
// the fields array in DrawWithShader, and the three outputs are matched by name with the inputs of
// the translated shader, so neither can be changed alone.
const char kVertexShader[] =
    "#version 300 es\n"
    "layout(location = 0) in vec4 aPosition;\n"
    "layout(location = 1) in vec4 aColor;\n"
    "layout(location = 2) in vec4 aTexCoord0;\n"
    "layout(location = 3) in vec4 aTexCoord1;\n"
    "out vec4 vColor;\n"
    "out vec4 vTexCoord0;\n"
    "out vec4 vTexCoord1;\n"
    "void main() {\n"
    "    vColor = aColor;\n"
    "    vTexCoord0 = aTexCoord0;\n"
    "    vTexCoord1 = aTexCoord1;\n"
    "    gl_Position = aPosition;\n"
    "}\n";

// What the clear leaves: a pixel still this colour was never drawn.
constexpr GLfloat kClear[4] = {0.2f, 0.4f, 0.6f, 0.8f};

using Image = std::vector<GLubyte>;

// The echo the show runs: `copies` scaled looks at texture 0, each rounded
// to a level and summed (the engine's own program text).
std::string EchoProgram(int copies) { return EchoProgramText(0, copies - 1, 0.1f, 0.9f, 0.027f); }

struct DrawCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    // An owned string, because the echo texts are built at run time while the others are literals.
    std::string text;
};

// googletest finds this through the type's namespace and prints the short name for a parameter
// instead of a dump of its bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// googletest calls this while registering the tests, before a fixture is set up, so it must not
// touch the GL. The inputs are picked to land on both sides of each edge. In Saturation, 3a - 1
// gives -0.4 for a channel of 0.2 and 1.4 for one of 0.8, so both clamps are used. In Kill, b is
// the coordinate minus 0.8, so KIL -b drops pixels whose coordinate is above 0.8, and these keep
// the clear colour in both drawings.
std::vector<DrawCase> DrawCases() {
    return {
        {"Echo3", EchoProgram(3)},
        {"Echo30", EchoProgram(30)},
        {"SwizzlesNegationMasks",
         "!!ARBfp1.0\n"
         "TEMP a, b;\n"
         "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
         "MOV b, -a.wzyx;\n"
         "ADD b.xz, b, {1, 0.25, 1, 0};\n"
         "MOV b.y, fragment.color.r;\n"
         "ADD b.w, -b, fragment.texcoord[1].g;\n"
         "MOV result.color.rgb, b.xwyz;\n"
         "MOV result.color.a, b.z;\n"
         "END\n"},
        {"Saturation",
         "!!ARBfp1.0\n"
         "TEMP a, b;\n"
         "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
         "MAD_SAT b, a, 3, -1;\n"
         "SUB_SAT a, fragment.color, a;\n"
         "MAD result.color, b, 0.5, a;\n"
         "END\n"},
        {"FloorAndFraction",
         "!!ARBfp1.0\n"
         "TEMP a, b, c;\n"
         "MUL a, fragment.texcoord[0], {7.3, 5.1, 3.7, 2.9};\n"
         "FLR b.xy, a;\n"
         "FLR b.zw, -a;\n"
         "FRC c, -a;\n"
         "MAD result.color, b, {0.12, 0.15, -0.2, -0.25}, c;\n"
         "END\n"},
        {"CompareAndInterpolate",
         "!!ARBfp1.0\n"
         "TEMP a, b, c;\n"
         "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
         "TEX b, fragment.texcoord[0], texture[1], 2D;\n"
         "SUB c, a, 0.5;\n"
         "CMP c, c, b, fragment.color;\n"
         "LRP c.xy, fragment.texcoord[0].x, c, a;\n"
         "LRP result.color, fragment.color, c, b.wzyx;\n"
         "END\n"},
        {"Kill",
         "!!ARBfp1.0\n"
         "TEMP a, b;\n"
         "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
         "SUB b, a, {0.1, 0.05, 0.02, 0.2};\n"
         "KIL b;\n"
         "SUB b, fragment.texcoord[0].xyxy, 0.8;\n"
         "KIL -b;\n"
         "MOV result.color, a;\n"
         "END\n"},
        {"ProjectedTexture",
         "!!ARBfp1.0\n"
         "TEMP a, b;\n"
         "TXP a, fragment.texcoord[1], texture[0], 2D;\n"
         "MUL b, fragment.texcoord[1], {1, 1, 1, 2};\n"
         "TXP b, b, texture[1], 2D;\n"
         "MAD result.color, b, {0.4, 0.3, 0.7, 0.2}, a;\n"
         "END\n"},
        {"ScalarInstructions",
         "!!ARBfp1.0\n"
         "TEMP a, b;\n"
         "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
         "ADD a, a, 0.25;\n"
         "RCP b.x, a.x;\n"
         "MUL b.x, b.x, 0.25;\n"
         "EX2 b.y, -a.g;\n"
         "POW b.z, a.z, fragment.color.a;\n"
         "RSQ b.w, -a.w;\n"
         "MUL b.w, b.w, 0.5;\n"
         "LG2 a, fragment.color.b;\n"
         "MAD result.color.xy, a, -0.3, b;\n"
         "MOV result.color.zw, b;\n"
         "END\n"},
        {"OtherArithmetic",
         "!!ARBfp1.0\n"
         "TEMP a, b, c, d;\n"
         "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
         "TEX b, fragment.texcoord[0], texture[1], 2D;\n"
         "DP3 c.x, a, b;\n"
         "DP4 c.y, a, {0.1, 0.2, 0.3, 0.4};\n"
         "MIN c.z, a.x, b.y;\n"
         "MAX c.w, a.z, fragment.color.g;\n"
         "SGE d, a, b;\n"
         "MIN d, d, 1e39;                   # past the float range: infinity\n"
         "SLT b, fragment.color, {0.5, 0.4, 0.3, 0.2};\n"
         "ABS a, {-0.3, 0.2, -0.1, 0.05};\n"
         "MAD c, d, 0.125, c;\n"
         "MAD c, b, 0.0625, c;\n"
         "ADD result.color, a, c;\n"
         "END\n"},
        // 1 + 2^-23 minus 1, scaled by 2^21, is a quarter only if the
        // literal reached the shader with all its bits.
        {"LiteralsKeepEveryBit",
         "!!ARBfp1.0\n"
         "PARAM big = 1.00000012;\n"
         "TEMP a;\n"
         "SUB a, big, 1;\n"
         "MUL a, a, 2097152;\n"
         "MAD result.color, fragment.color, 0.5, a;\n"
         "END\n"},
        {"Declarations",
         "!!ARBfp1.0\n"
         "OPTION ARB_precision_hint_nicest;\n"
         "# named bindings, short vector constants, an alias; comments anywhere\n"
         "ATTRIB tint = fragment.color.primary;\n"
         "ATTRIB uv = fragment.texcoord;      # set 0\n"
         "ATTRIB uv1 = fragment.texcoord[1];\n"
         "PARAM half = {0.5, 0.25};           # z 0, w 1\n"
         "PARAM low = {0.1, 0.2, 0.3};\n"
         "PARAM grey = 0.35;\n"
         "OUTPUT out = result.color;\n"
         "TEMP t; ALIAS u = t;\n"
         "TEX t, uv, texture, 2D;\n"
         "MAD u, t, half, low;\n"
         "MAD u, uv1, {0.2}, u;               # {0.2} is (0.2, 0, 0, 1)\n"
         "MAD out, tint, grey, u;\n"
         "END\n"},
    };
}

// Saves what the drawing changes and puts it back: other tests share the
// context.
class SavedState {
public:
    // Needs the entries of LoadArb and LoadShaders. The single values are read before anything is
    // changed, since the loop below moves the active unit and the matrix mode. Framebuffer
    // bindings and the current shader program are not on the GL's attribute stack, so they are
    // kept in members.
    SavedState() {
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &shaderProgram_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActiveTexture_);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
        GL().GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &arbProgram_);
        arbEnabled_ = glIsEnabled(GL_FRAGMENT_PROGRAM_ARB);
        for (int unit = 0; unit < 2; ++unit) {
            // The 2D binding and the texture matrix stack belong to the active unit, so the unit
            // has to be selected before either is saved.
            GL().ActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[unit]);
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
            // A texture matrix would transform the fixed-function coordinates, while the shader
            // path reads them as they are; the identity keeps the two alike.
            glLoadIdentity();
        }
        // Goes back to the original unit before the push, so the attribute stack records that one
        // and not unit 1.
        GL().ActiveTexture(static_cast<GLenum>(activeTexture_));
        // Covers the enables, colour mask, clear colour, polygon mode and shade model that SetUp
        // and Clear change. The matrix mode it records is GL_TEXTURE, left by the loop above,
        // which is why the destructor sets matrixMode_ again after the pop.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // Covers the vertex array state and the unpack alignment.
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        // With projection and modelview both the identity, the corners of kQuad are clip
        // coordinates, as they are in the vertex shader.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    // Pops what the constructor pushed and then sets the single values again. These come after
    // glPopAttrib, which would otherwise overwrite some of them, such as the active unit and the
    // matrix mode.
    ~SavedState() {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
        for (int unit = 0; unit < 2; ++unit) {
            GL().ActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textures_[unit]));
            glMatrixMode(GL_TEXTURE);
            // Pops the stack of the unit selected above, so the constructor's push is undone once
            // per unit.
            glPopMatrix();
        }
        GL().ActiveTexture(static_cast<GLenum>(activeTexture_));
        GL().ClientActiveTexture(static_cast<GLenum>(clientActiveTexture_));
        // Has to follow the loop, which leaves the mode at GL_TEXTURE.
        glMatrixMode(static_cast<GLenum>(matrixMode_));
        GL().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(arbProgram_));
        if (arbEnabled_) glEnable(GL_FRAGMENT_PROGRAM_ARB);
        else glDisable(GL_FRAGMENT_PROGRAM_ARB);
        GL().UseProgram(static_cast<GLuint>(shaderProgram_));
        GL().BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
        // The draw and read framebuffers may differ, so they are bound one by one; binding
        // GL_FRAMEBUFFER would set both to the same.
        GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
        GL().BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    }

private:
    GLint viewport_[4] = {};
    GLint drawFramebuffer_ = 0, readFramebuffer_ = 0;
    GLint shaderProgram_ = 0, arrayBuffer_ = 0;
    GLint activeTexture_ = GL_TEXTURE0, clientActiveTexture_ = GL_TEXTURE0;
    GLint matrixMode_ = GL_MODELVIEW;
    GLint arbProgram_ = 0;
    GLboolean arbEnabled_ = GL_FALSE;
    // Indexed by texture unit; the tests change the bindings of units 0 and 1.
    GLint textures_[2] = {};
};

class FragmentProgramDraw : public ::testing::TestWithParam<DrawCase> {
protected:
    void SetUp() override {
        // A missing extension skips the test, but an extension that is present without its entry
        // points fails at the ASSERT below. Either way saved_ stays null, which tells TearDown
        // that there is nothing to undo.
        if (!ArbProgramsAvailable()) GTEST_SKIP() << "no GL_ARB_fragment_program";
        if (!HasExtension("GL_ARB_ES3_compatibility"))
            GTEST_SKIP() << "the desktop GL compiles no #version 300 es shaders";
        ASSERT_TRUE(GL().LoadShaders());
        // Made before the first state change, and after the loaders because its constructor calls
        // through their pointers. If a later ASSERT fails, TearDown still restores the state.
        saved_ = std::make_unique<SavedState>();

        glGenTextures(2, textures_);
        for (int unit = 0; unit < 2; ++unit) {
            GL().ActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures_[unit]);
            // The default minification filter wants mipmaps, and just level 0 is loaded. With
            // nearest filtering a lookup returns one texel as it is, so no blending of texels
            // enters the comparison.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // Coordinates outside 0..1 then read the edge texel instead of wrapping round to the
            // opposite side.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         unit == 0 ? &kTexels0[0][0] : &kTexels1[0][0]);
        }
        GL().ActiveTexture(GL_TEXTURE0);

        GL().GenRenderbuffers(1, &renderbuffer_);
        GL().BindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        // An own target makes the result independent of the window's size and pixel format, and it
        // has the eight alpha bits that the comparison also covers.
        GL().RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        GL().GenFramebuffers(1, &framebuffer_);
        // Binds for drawing and reading at once, so ReadBack reads the image just drawn.
        GL().BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        GL().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     renderbuffer_);
        ASSERT_EQ(GL().CheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSize, kSize);

        // Nothing after the fragment stage may touch the colours.
        for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_SCISSOR_TEST,
                           GL_STENCIL_TEST, GL_LIGHTING, GL_FOG, GL_DITHER, GL_COLOR_LOGIC_OP})
            glDisable(cap);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Flat shading would give the fixed-function colour one value per triangle, while the
        // shader's varying would still be interpolated.
        glShadeModel(GL_SMOOTH);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // With a buffer bound, the array pointers would be taken as offsets into it and not as
        // addresses within kQuad.
        GL().BindBuffer(GL_ARRAY_BUFFER, 0);
        // Both drawing functions end by expecting no GL error, so errors from the setup must not
        // reach them.
        ClearGLErrors();
    }

    void TearDown() override {
        // SetUp skipped or failed before it changed anything, so there are no objects to delete
        // and no state to restore.
        if (!saved_) return;
        GL().BindFramebuffer(GL_FRAMEBUFFER, 0);
        // Comes before the deletes, so the textures and the framebuffer are no longer in use when
        // they go.
        saved_.reset();
        glDeleteTextures(2, textures_);
        GL().DeleteFramebuffers(1, &framebuffer_);
        GL().DeleteRenderbuffers(1, &renderbuffer_);
        ClearGLErrors();
    }

    // Returns 64 * 64 * 4 = 16384 bytes, the bottom row first. A row is 256 bytes, a multiple of
    // the default pack alignment of 4, so there is no padding between rows.
    Image ReadBack() {
        Image pixels(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Both paths start from the same colour, which is stored as 51, 102, 153, 204. Pixels dropped
    // by KIL therefore compare equal when both programs drop them.
    void Clear() {
        glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The quad through fixed-function vertices and the GL's own program.
    Image DrawWithArbProgram(const std::string& text) {
        GLuint program = 0;
        GL().GenProgramsARB(1, &program);
        const GLint error = LoadArbProgram(program, text);
        // An EXPECT, because googletest's ASSERT macros cannot be used in a function that returns
        // a value. The drawing goes on after a failure, and the cleanup below still runs.
        EXPECT_EQ(error, -1) << glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        Clear();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(4, GL_FLOAT, sizeof(Vertex), kQuad[0].position);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, sizeof(Vertex), kQuad[0].color);
        for (int unit = 0; unit < 2; ++unit) {
            // Coordinate arrays follow the client's active unit, which is separate from the one
            // that ActiveTexture selects for texture bindings.
            GL().ClientActiveTexture(GL_TEXTURE0 + unit);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(4, GL_FLOAT, sizeof(Vertex),
                              unit == 0 ? kQuad[0].texCoord0 : kQuad[0].texCoord1);
        }
        // The corners come in the order bottom left, bottom right, top left, top right, so the
        // strip forms two triangles that cover the target. DrawWithShader uses the same call and
        // order, which gives both paths the same triangles to interpolate over.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (int unit = 0; unit < 2; ++unit) {
            GL().ClientActiveTexture(GL_TEXTURE0 + unit);
            // Arrays left enabled here would still be on when the shader path draws.
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        GL().ClientActiveTexture(GL_TEXTURE0);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        // Switched off before DrawWithShader runs, and unbound before the delete.
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        GL().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
        GL().DeleteProgramsARB(1, &program);
        // LoadArbProgram cleared the errors of loading, so this one reports trouble from the
        // drawing itself.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return ReadBack();
    }

    // Returns the shader even when it does not compile, after recording a failure with the log and
    // the source. The caller can then go on to its own cleanup and delete it like any other.
    GLuint Compile(GLenum stage, const std::string& source) {
        const GLuint shader = GL().CreateShader(stage);
        const char* text = source.c_str();
        // A null length array makes the GL read the string up to its terminator, which c_str
        // provides.
        GL().ShaderSource(shader, 1, &text, nullptr);
        GL().CompileShader(shader);
        GLint ok = GL_FALSE;
        GL().GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[4096] = {};
            GL().GetShaderInfoLog(shader, sizeof log, nullptr, log);
            ADD_FAILURE() << "shader refused: " << log << "\n" << source;
        }
        return shader;
    }

    // The quad through the tiny vertex shader and the translated shader.
    Image DrawWithShader(const std::string& fragmentShader) {
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentShader);
        const GLuint program = GL().CreateProgram();
        GL().AttachShader(program, vs);
        GL().AttachShader(program, fs);
        GL().LinkProgram(program);
        GLint linked = GL_FALSE;
        GL().GetProgramiv(program, GL_LINK_STATUS, &linked);
        // Recorded and not returned from, so the objects created above are still deleted at the
        // end.
        if (!linked) {
            char log[4096] = {};
            GL().GetProgramInfoLog(program, sizeof log, nullptr, log);
            ADD_FAILURE() << "program not linked: " << log;
        }
        GL().UseProgram(program);
        // The sampler values are the units SetUp filled. A shader that does not use a texture has
        // no such uniform; the location is then -1, which glUniform1i ignores without raising an
        // error, so cases with one texture need no special handling.
        GL().Uniform1i(GL().GetUniformLocation(program, "uTexture0"), 0);
        GL().Uniform1i(GL().GetUniformLocation(program, "uTexture1"), 1);
        Clear();
        // The index in this array is the attribute location in kVertexShader.
        const GLfloat* fields[4] = {kQuad[0].position, kQuad[0].color, kQuad[0].texCoord0,
                                    kQuad[0].texCoord1};
        for (GLuint i = 0; i < 4; ++i) {
            GL().VertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), fields[i]);
            GL().EnableVertexAttribArray(i);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (GLuint i = 0; i < 4; ++i) GL().DisableVertexAttribArray(i);
        // A program in use is not deleted until it is replaced, so it is released first. Deleting
        // it also detaches both shaders, and the two deletes below can then take effect at once.
        GL().UseProgram(0);
        GL().DeleteProgram(program);
        GL().DeleteShader(vs);
        GL().DeleteShader(fs);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return ReadBack();
    }

    // Set as soon as SetUp starts to change the GL's state; TearDown uses it to decide whether
    // there is anything to undo.
    std::unique_ptr<SavedState> saved_;
    GLuint textures_[2] = {};
    GLuint framebuffer_ = 0, renderbuffer_ = 0;
};

TEST_P(FragmentProgramDraw, SameBytesAsTheGLsOwnProgram) {
    const DrawCase& c = GetParam();
    const gles::TranslatedProgram t = gles::TranslateFragmentProgram(c.text);
    // Stops the test here, because without a translation there is no shader to compare.
    ASSERT_TRUE(t.ok) << t.message << " at byte " << t.errorPosition;

    // The order of the two drawings does not matter: each clears the target, draws and reads back
    // before the other starts.
    const Image expected = DrawWithArbProgram(c.text);
    const Image actual = DrawWithShader(t.glsl);

    // A drawing of one flat colour would prove little.
    std::set<GLuint> colours;
    for (size_t i = 0; i < expected.size(); i += 4) {
        GLuint rgba;
        // Packs the four bytes into one integer to serve as a key. Byte order does not matter,
        // since the keys are just told apart and never taken to pieces.
        std::memcpy(&rgba, &expected[i], 4);
        colours.insert(rgba);
    }
    // A target where nothing was drawn holds one colour, the clear colour, so two programs that
    // both drew nothing cannot pass as equal.
    EXPECT_GE(colours.size(), 4u) << "the GL's program drew almost nothing";

    int differing = 0;
    // The size serves as the value for no difference found yet, since no pixel starts there.
    size_t first = expected.size();
    for (size_t i = 0; i < expected.size(); i += 4)
        if (std::memcmp(&expected[i], &actual[i], 4) != 0) {
            if (first == expected.size()) first = i;
            // A pixel counts once however many of its channels differ. The comparison is exact and
            // has no tolerance.
            ++differing;
        }
    // Reports one failure for the whole image, with the first differing pixel and the shader text,
    // where a check per pixel could give up to 4096.
    if (differing) {
        // Turns the byte index into a pixel index. With first at 520 the pixel is 130, which is
        // column 2 of row 2, counted from the bottom.
        const size_t pixel = first / 4;
        ADD_FAILURE() << differing << " of " << kSize * kSize << " pixels differ; first at ("
                      << pixel % kSize << ", " << pixel / kSize << "): GL "
                      << int(expected[first]) << " " << int(expected[first + 1]) << " "
                      << int(expected[first + 2]) << " " << int(expected[first + 3])
                      << ", shader " << int(actual[first]) << " " << int(actual[first + 1])
                      << " " << int(actual[first + 2]) << " " << int(actual[first + 3]) << "\n"
                      << t.glsl;
    }
}

INSTANTIATE_TEST_SUITE_P(FragmentProgram, FragmentProgramDraw, ::testing::ValuesIn(DrawCases()),
                         [](const ::testing::TestParamInfo<DrawCase>& info) {
                             // Names each test after its case, so that one can be picked by a
                             // filter without knowing its place in the list.
                             return std::string(info.param.name);
                         });

}  // namespace
