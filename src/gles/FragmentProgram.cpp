// The ARB fragment program translator: the text is cut into tokens, read by
// a recursive-descent parser that follows the assembly's grammar, and every
// instruction becomes one GLSL statement on vec4 registers.
#include "gles/FragmentProgram.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

namespace gles {
namespace {

// Must be the very first bytes of the text; Parse accepts no blank or comment before it and starts
// cutting tokens right behind it.
constexpr std::string_view kHeader = "!!ARBfp1.0";

// ---- tokens -----------------------------------------------------------------

enum class TokenKind { Identifier, Integer, Real, Punct, EndOfText };

// One piece of the program text. The text member is a view into the caller's string, so tokens are
// usable only while that string lives. The offsets count from the start of the whole text, header
// included, which lets an error position be taken straight from a token.
struct Token {
    TokenKind kind = TokenKind::EndOfText;
    std::string_view text;
    size_t begin = 0;
    size_t end = 0;         // one past the token's last byte
    // Set for integers as well as reals, so a literal such as 2 can serve as a float operand
    // without a conversion by the parser.
    float value = 0.0f;     // numbers
    // Exact value used for indices such as texture[1]; it stays 0 for a real.
    long long integer = 0;  // integers

    // The kind is tested first because the EndOfText token has an empty text, where text[0] would
    // be out of bounds.
    bool IsPunct(char c) const { return kind == TokenKind::Punct && text[0] == c; }
    bool IsWord(std::string_view word) const {
        return kind == TokenKind::Identifier && text == word;
    }
    bool IsNumber() const { return kind == TokenKind::Integer || kind == TokenKind::Real; }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
// Digits may continue a name but not start one, which is why 1D, 2D and 3D need their own case in
// Tokenize.
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// The nearest float, as the GL's own parser reads literals: out of range
// goes to infinity or towards zero instead of failing.
float ParseFloat(std::string_view s) {
    // from_chars leaves f untouched on an error, so the range error has to be told apart before f
    // is returned.
    float f = 0.0f;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), f);
    if (r.ec != std::errc::result_out_of_range) return f;
    // A second reading as double settles values just outside float: 1e39 fits a double and narrows
    // to infinity, while 1e-46 narrows to 0.
    double d = 0.0;
    if (std::from_chars(s.data(), s.data() + s.size(), d).ec == std::errc())
        return static_cast<float>(d);
    // Reached when double cannot hold the value either. A negative exponent, as in 1e-400, gives
    // 0, and 1e400 gives infinity.
    const bool tiny = s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
    return tiny ? 0.0f : std::numeric_limits<float>::infinity();
}

// Reads a run of digits. A number too large for long long becomes the largest long long, so the
// range checks on unit numbers still refuse it instead of seeing a wrapped or zero value.
long long ParseInteger(std::string_view s) {
    long long n = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), n).ec != std::errc())
        n = std::numeric_limits<long long>::max();
    return n;
}

// Cuts text[start..] into tokens; blanks and # comments separate them. Any
// other character is a one-byte punctuation token, refused by the parser
// where it appears. The list ends with an EndOfText token at the text's end.
std::vector<Token> Tokenize(std::string_view text, size_t start) {
    std::vector<Token> tokens;
    size_t i = start;
    const size_t n = text.size();
    // Reads past the end yield '\0', which is neither a digit nor a name character, so the
    // lookahead below needs no bounds checks of its own.
    auto at = [&](size_t k) { return k < n ? text[k] : '\0'; };
    while (true) {
        while (i < n) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else if (c == '#') {
                while (i < n && text[i] != '\n') ++i;
            } else {
                break;
            }
        }
        Token t;
        t.begin = i;
        if (i >= n) {
            // The end token is empty and sits at offset n, so an error about a missing END or
            // semicolon points at the length of the text.
            t.end = n;
            tokens.push_back(t);
            return tokens;
        }
        const char c = text[i];
        size_t j = i;
        // The character after the D must not continue a name: 2D is one word, but 2Dx is cut into
        // the integer 2 and the name Dx.
        if (c >= '1' && c <= '3' && at(i + 1) == 'D' && !IsNameChar(at(i + 2))) {
            // 1D, 2D, 3D: texture targets, words that start with a digit.
            t.kind = TokenKind::Identifier;
            j = i + 2;
        } else if (IsNameStart(c)) {
            t.kind = TokenKind::Identifier;
            while (j < n && IsNameChar(text[j])) ++j;
        } else if (IsDigit(c) || (c == '.' && IsDigit(at(i + 1)))) {
            bool real = false;
            while (j < n && IsDigit(text[j])) ++j;
            if (at(j) == '.') {
                // A dot followed by a digit belongs to the number, as in 2.5. The scan then goes
                // on over the fraction, which also covers a literal such as .5 that starts with
                // the dot.
                if (IsDigit(at(j + 1))) {
                    ++j;
                    while (j < n && IsDigit(text[j])) ++j;
                    real = true;
                } else if (at(j + 1) != '.') {
                    ++j;  // "2." is a number; "2.." is not
                    real = true;
                }
            }
            if (at(j) == 'e' || at(j) == 'E') {
                // k looks ahead while j stays put, so the exponent is taken only if a digit
                // follows: 1e3 is one real, whereas 2e becomes the integer 2 and the name e.
                size_t k = j + 1;
                if (at(k) == '+' || at(k) == '-') ++k;
                if (IsDigit(at(k))) {
                    while (k < n && IsDigit(text[k])) ++k;
                    j = k;
                    real = true;
                }
            }
            // A dot or an exponent makes the literal a real even when its value is whole, so 1.0
            // and 1e0 are refused where Integer wants an index.
            t.kind = real ? TokenKind::Real : TokenKind::Integer;
            const std::string_view digits = text.substr(i, j - i);
            t.value = ParseFloat(digits);
            if (!real) t.integer = ParseInteger(digits);
        } else {
            t.kind = TokenKind::Punct;
            // Punctuation is one byte long, so the loop moves forward on every pass whatever the
            // input holds.
            j = i + 1;
        }
        t.end = j;
        t.text = text.substr(i, j - i);
        tokens.push_back(t);
        i = j;
    }
}

// ---- what the parser builds -------------------------------------------------

// GLSL spelling of a float that reads back as the same float: nine
// significant digits, and always a decimal point or an exponent.
std::string FloatLiteral(float v) {
    // GLSL ES has no literal for infinity, so it is built from its bit pattern. The negative form
    // is already in parentheses, which is why Scalar adds none to it.
    if (std::isinf(v))
        return v > 0 ? "uintBitsToFloat(0x7F800000u)" : "(-uintBitsToFloat(0x7F800000u))";
    char buf[48];
    // Nine significant digits are enough to tell any two floats apart: 0.1f is written as
    // 0.100000001 and reads back as the same float.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
    std::string s(buf, r.ptr);
    // GLSL ES does not convert int to float implicitly, so a bare 1 has to become 1.0. A form like
    // 1e+10 is already a float and stays as it is.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Uses the one-argument constructor when all four components are the same, so {2, 2, 2, 2} becomes
// vec4(2.0). The signs are compared too because 0.0 == -0.0 holds: without that test a vector
// mixing the two zeros would collapse and lose a sign.
std::string Vec4Literal(const std::array<float, 4>& v) {
    if (v[0] == v[1] && v[1] == v[2] && v[2] == v[3] &&
        std::signbit(v[0]) == std::signbit(v[1]) && std::signbit(v[1]) == std::signbit(v[2]) &&
        std::signbit(v[2]) == std::signbit(v[3]))
        return "vec4(" + FloatLiteral(v[0]) + ")";
    return "vec4(" + FloatLiteral(v[0]) + ", " + FloatLiteral(v[1]) + ", " + FloatLiteral(v[2]) +
           ", " + FloatLiteral(v[3]) + ")";
}

// Maps component indices 0 to 3 to letters. Both the xyzw and the rgba spellings of a program
// become indices in Components, so the GLSL written out always uses these letters.
constexpr char kComponents[] = "xyzw";

// What a declared name stands for. The kind decides how the name may be used: Destination refuses
// Param and Attrib, and Operand refuses Output. Only the glsl text reaches the shader.
struct Symbol {
    enum class Kind { Temp, Param, Attrib, Output } kind;
    std::string glsl;
};

// A source operand: a vec4 register or literal, swizzled, maybe negated.
struct Source {
    // Left empty when the operand is a literal; constant then holds the value.
    std::string base;                          // the register's GLSL name
    // A literal is kept unswizzled and unsigned, and swizzle and negate are applied when the
    // expression is written.
    std::optional<std::array<float, 4>> constant;
    // Entry i names the component read into position i, so .wzyx is {3, 2, 1, 0} and .y is {1, 1,
    // 1, 1}.
    std::array<int, 4> swizzle{0, 1, 2, 3};
    bool negate = false;

    // The operand as a vec4 expression that takes a postfix swizzle.
    std::string Vector() const {
        // For a literal, swizzle and sign are folded into the numbers. -{1, 2, 3}.wzyx is stored
        // as (1, 2, 3, 1) and comes out as vec4(-1.0, -3.0, -2.0, -1.0), a constructor call that
        // takes a postfix directly.
        if (constant) {
            std::array<float, 4> v;
            for (int i = 0; i < 4; ++i) v[i] = negate ? -(*constant)[swizzle[i]] : (*constant)[swizzle[i]];
            return Vec4Literal(v);
        }
        std::string e = base;
        // The identity swizzle is left out, so a plain operand stays as the bare register name.
        if (swizzle != std::array<int, 4>{0, 1, 2, 3}) {
            e += '.';
            for (int s : swizzle) e += kComponents[s];
        }
        // The parentheses make the negated operand one unit, so a caller can append .xyz to it, as
        // DP3 does.
        return negate ? "(-" + e + ")" : e;
    }
    // The operand's one selected component as a float expression.
    std::string Scalar() const {
        // Reads only swizzle[0]; Operand fills all four entries with the same index when it reads
        // a scalar operand.
        if (constant) {
            const float v = negate ? -(*constant)[swizzle[0]] : (*constant)[swizzle[0]];
            const std::string s = FloatLiteral(v);
            // Parentheses keep a negative number apart from the operator in front of it, as in 1.0
            // / (-2.0) for RCP.
            return s[0] == '-' ? "(" + s + ")" : s;
        }
        const std::string e = base + '.' + kComponents[swizzle[0]];
        return negate ? "(-" + e + ")" : e;
    }
};

// Where an instruction writes. The mask .xw gives 1 | 8 = 9, and 0xF means the whole register,
// which needs no component suffix in the GLSL.
struct Dest {
    std::string name;
    unsigned mask = 0xF;  // bit i: component i written
};

// ---- instructions -----------------------------------------------------------

enum class Form {
    Vector,     // OP dst, vector
    Scalar,     // OP dst, scalar
    BinScalar,  // OP dst, scalar, scalar
    Binary,     // OP dst, vector, vector
    Ternary,    // OP dst, vector, vector, vector
    Sample,     // OP dst, vector, texture[n], target
    Kill,       // KIL vector
};

// One row of the instruction table: the mnemonic without _SAT, and the operand layout that picks
// the switch case in InstructionStatement.
struct Instruction {
    std::string_view name;
    Form form;
};

// Adding a row here is not enough. Most cases in InstructionStatement end in an else that serves
// one particular instruction, so a new Vector row without its own branch would be translated as
// MOV, a Scalar one as RSQ, a Binary one as SLT and a Ternary one as LRP. The BinScalar case does
// not look at the name and always writes pow.
constexpr Instruction kInstructions[] = {
    {"ABS", Form::Vector},  {"ADD", Form::Binary},    {"CMP", Form::Ternary}, {"DP3", Form::Binary},
    {"DP4", Form::Binary},  {"EX2", Form::Scalar},    {"FLR", Form::Vector},  {"FRC", Form::Vector},
    {"KIL", Form::Kill},    {"LG2", Form::Scalar},    {"LRP", Form::Ternary}, {"MAD", Form::Ternary},
    {"MAX", Form::Binary},  {"MIN", Form::Binary},    {"MOV", Form::Vector},  {"MUL", Form::Binary},
    {"POW", Form::BinScalar}, {"RCP", Form::Scalar},  {"RSQ", Form::Scalar},  {"SGE", Form::Binary},
    {"SLT", Form::Binary},  {"SUB", Form::Binary},    {"TEX", Form::Sample},  {"TXP", Form::Sample},
};

// The assembly's other instructions: known, refused as unsupported.
constexpr std::string_view kUnsupportedInstructions[] = {"COS", "DPH", "DST", "LIT", "SCS",
                                                         "SIN", "SWZ", "TXB", "XPD"};

// The match is exact and case-sensitive, and the table has no _SAT forms, so callers strip that
// suffix first. The pointer refers to the constant table and stays valid; null means the name is
// not in it.
const Instruction* FindInstruction(std::string_view name) {
    for (const Instruction& i : kInstructions)
        if (i.name == name) return &i;
    return nullptr;
}

// Lets the parser tell a known but unsupported instruction from a misspelt one, and keeps these
// names reserved too.
bool IsUnsupportedInstruction(std::string_view name) {
    for (std::string_view n : kUnsupportedInstructions)
        if (n == name) return true;
    return false;
}

// Words that cannot name a variable: the statement keywords, the binding
// roots, the texture targets and every instruction with or without _SAT
// (KIL has no _SAT form, so KIL_SAT is an ordinary name).
bool IsReserved(std::string_view word) {
    // The targets 1D, 2D and 3D have to be listed because Tokenize delivers them as identifiers,
    // which Declare would otherwise accept as names.
    for (std::string_view k : {"ALIAS", "ATTRIB", "END", "OPTION", "OUTPUT", "PARAM", "TEMP",
                               "fragment", "program", "result", "state", "texture", "1D", "2D",
                               "3D", "CUBE", "RECT"})
        if (word == k) return true;
    std::string_view base = word;
    // The size test is strict, so the bare word _SAT is not reduced to an empty mnemonic and
    // remains usable as a name.
    const bool sat = base.size() > 4 && base.substr(base.size() - 4) == "_SAT";
    if (sat) base.remove_suffix(4);
    if (sat && base == "KIL") return false;
    return FindInstruction(base) != nullptr || IsUnsupportedInstruction(base);
}

// ---- the parser -------------------------------------------------------------

class Translator {
public:
    // Keeps only a view, and every token points into the same text, so the caller's string has to
    // outlive the translator. One object handles one program: Run never resets the state it fills.
    explicit Translator(std::string_view text) : text_(text) {}

    // The GLSL is assembled only after the whole text has parsed. After a failure the statements
    // gathered so far stay unused, and the result carries the position and the message instead.
    TranslatedProgram Run() {
        TranslatedProgram out;
        if (Parse()) {
            out.ok = true;
            out.glsl = Shader();
        } else {
            out.errorPosition = static_cast<int>(errorPosition_);
            out.message = errorMessage_;
        }
        return out;
    }

private:
    std::string_view text_;
    std::vector<Token> tokens_;
    // Index of the next unread token. It never passes the final EndOfText token.
    size_t next_ = 0;

    // Byte offset into the whole text, meaningful only after a failure.
    size_t errorPosition_ = 0;
    std::string errorMessage_;

    // The transparent comparator std::less<> lets find take a token's string_view without building
    // a std::string. All kinds of names share this one map, so a TEMP and a PARAM cannot have the
    // same name.
    std::map<std::string, Symbol, std::less<>> symbols_;
    // The size of this list numbers the next register: t0, t1 and so on. Generated names avoid
    // clashes with GLSL keywords and built-in functions that a program may use as variable names.
    std::vector<std::string> temps_;   // declarations at the top of main
    // Numbered like temps_, but as p0, p1 and so on. Shader writes these outside main.
    std::vector<std::string> params_;  // global constants
    // One finished GLSL statement for each instruction, in program order.
    std::vector<std::string> body_;
    bool hintFastest_ = false, hintNicest_ = false;

    // -- token access --

    const Token& Peek(size_t ahead = 0) const {
        // Looking ahead past the end returns the EndOfText token, so the parser can peek two
        // tokens ahead anywhere. References stay valid through the parse because tokens_ is not
        // changed after Parse fills it.
        return tokens_[std::min(next_ + ahead, tokens_.size() - 1)];
    }
    // Stays on EndOfText once it gets there and returns it again on every further call, so a
    // truncated program ends in an ordinary "but found the end of the text" error.
    const Token& Next() {
        const Token& t = tokens_[next_];
        if (next_ + 1 < tokens_.size()) ++next_;
        return t;
    }

    static std::string Describe(const Token& t) {
        if (t.kind == TokenKind::EndOfText) return "the end of the text";
        return "'" + std::string(t.text) + "'";
    }

    // Returns false so that callers can record the error and leave in one return statement. Each
    // caller passes the false on at once, so the first error is the one reported.
    bool Fail(size_t position, std::string message) {
        errorPosition_ = position;
        errorMessage_ = std::move(message);
        return false;
    }
    // The reported position is one past the offending token: a bad word at bytes 11 to 13 gives
    // 14.
    bool FailAt(const Token& t, std::string message) { return Fail(t.end, std::move(message)); }

    // Consumes the token even when it does not match, which does no harm because the parse stops
    // there.
    bool ExpectPunct(char c) {
        const Token& t = Next();
        if (t.IsPunct(c)) return true;
        return FailAt(t, std::string("expected '") + c + "' but found " + Describe(t));
    }

    // -- program structure --

    bool Parse() {
        // substr shortens itself to the text's length, so a text shorter than the header, or an
        // empty one, simply compares unequal.
        if (text_.substr(0, kHeader.size()) != kHeader)
            return Fail(0, "the program does not start with !!ARBfp1.0");
        // Cutting starts behind the header but on the full text, which keeps every token offset
        // relative to its first byte.
        tokens_ = Tokenize(text_, kHeader.size());
        // Options are read here, before anything else; an OPTION met in the statement loop below
        // is an error. Option consumes its own semicolon.
        while (Peek().IsWord("OPTION")) {
            Next();
            if (!Option()) return false;
        }
        while (true) {
            const Token& t = Next();
            if (t.kind == TokenKind::EndOfText) return FailAt(t, "the program has no END");
            if (t.kind != TokenKind::Identifier)
                return FailAt(t, "expected an instruction or a declaration but found " + Describe(t));
            // END takes no semicolon, so the loop is left before the check at its bottom.
            if (t.text == "END") break;
            bool ok;
            if (t.text == "TEMP") {
                ok = TempStatement();
            } else if (t.text == "PARAM") {
                ok = ParamStatement();
            } else if (t.text == "ATTRIB") {
                ok = AttribStatement();
            } else if (t.text == "OUTPUT") {
                ok = OutputStatement();
            } else if (t.text == "ALIAS") {
                ok = AliasStatement();
            } else if (t.text == "OPTION") {
                return FailAt(t, "OPTION must come before every instruction and declaration");
            } else {
                ok = InstructionStatement(t);
            }
            if (!ok) return false;
            // The statement methods stop in front of their semicolon, and it is demanded here once
            // for all of them.
            if (!ExpectPunct(';')) return false;
        }
        // Tokenize has already dropped blanks and comments, so these may follow END, but any real
        // token is refused.
        const Token& after = Next();
        if (after.kind != TokenKind::EndOfText)
            return FailAt(after, "text after END: " + Describe(after));
        return true;
    }

    bool Option() {
        const Token& name = Next();
        if (name.kind != TokenKind::Identifier)
            return FailAt(name, "expected an option name but found " + Describe(name));
        if (name.text == "ARB_precision_hint_fastest" || name.text == "ARB_precision_hint_nicest") {
            // Hints only, and GLSL ES has none to give: both at once is the
            // one mistake to refuse.
            bool& mine = name.text == "ARB_precision_hint_fastest" ? hintFastest_ : hintNicest_;
            // Looks at the opposite flag, so repeating the same hint is accepted and only the pair
            // of different hints fails.
            const bool other = name.text == "ARB_precision_hint_fastest" ? hintNicest_ : hintFastest_;
            if (other) return FailAt(name, "both precision hints given");
            mine = true;
        } else if (name.text == "ARB_fog_exp" || name.text == "ARB_fog_exp2" ||
                   name.text == "ARB_fog_linear") {
            return FailAt(name, "option " + std::string(name.text) +
                                    " is not supported: the layer draws programs without fog");
        } else {
            return FailAt(name, "unknown or unsupported option " + Describe(name));
        }
        return ExpectPunct(';');
    }

    // -- declarations --

    bool Declare(const Token& name, Symbol symbol) {
        // The single way into symbols_: a name gets in only if it is an identifier, not reserved
        // and not used before. Callers append their GLSL declaration after this succeeds, so a
        // refused name leaves none behind.
        if (name.kind != TokenKind::Identifier)
            return FailAt(name, "expected a name but found " + Describe(name));
        if (IsReserved(name.text)) return FailAt(name, Describe(name) + " is a reserved word");
        if (symbols_.find(name.text) != symbols_.end())
            return FailAt(name, Describe(name) + " is already declared");
        symbols_.emplace(std::string(name.text), std::move(symbol));
        return true;
    }

    // Keeps the program's own name readable in a trailing GLSL comment. '$' is not in GLSL's
    // character set and is replaced. Names that passed Declare hold only letters, digits, '_' and
    // '$', so none can end the comment line early.
    static std::string CommentName(std::string_view name) {
        std::string s(name);
        for (char& c : s)
            if (c == '$') c = '_';
        return s;
    }

    bool TempStatement() {
        while (true) {
            const Token& name = Next();
            // Taken before the push, so TEMP a, b; gives a the register t0 and b the register t1.
            const std::string glsl = "t" + std::to_string(temps_.size());
            if (!Declare(name, {Symbol::Kind::Temp, glsl})) return false;
            // The initialiser gives a defined value to a register that is read before it is
            // written, or written only in part by a mask.
            temps_.push_back("vec4 " + glsl + " = vec4(0.0);  // " + CommentName(name.text));
            if (!Peek().IsPunct(',')) return true;
            Next();
        }
    }

    // Reads a literal value and only then declares the name, so when both are wrong the error in
    // the value is the one reported.
    bool ParamStatement() {
        const Token& name = Next();
        if (Peek().IsPunct('[')) return FailAt(Peek(), "PARAM arrays are not supported");
        if (!ExpectPunct('=')) return false;
        std::array<float, 4> value{};
        const Token& first = Peek();
        if (first.IsPunct('{')) {
            Next();
            if (!VectorConstant(value)) return false;
        } else if (first.IsPunct('-') || first.IsPunct('+') || first.IsNumber()) {
            float v;
            if (!SignedNumber(v)) return false;
            // A bare number fills all four components, unlike a braced one: PARAM a = 2 is (2, 2,
            // 2, 2), while PARAM a = {2} is (2, 0, 0, 1).
            value = {v, v, v, v};
        } else if (first.IsWord("state") || first.IsWord("program")) {
            return FailAt(first, "PARAM bindings to " + std::string(first.text) +
                                     " are not supported, only literal values");
        } else {
            return FailAt(first, "expected a PARAM value but found " + Describe(first));
        }
        const std::string glsl = "p" + std::to_string(params_.size());
        if (!Declare(name, {Symbol::Kind::Param, glsl})) return false;
        params_.push_back("const vec4 " + glsl + " = " + Vec4Literal(value) + ";  // " +
                          CommentName(name.text));
        return true;
    }

    // Produces no GLSL of its own. The name simply maps to the shader input, so reading it later
    // writes vColor or a vTexCoord name directly.
    bool AttribStatement() {
        const Token& name = Next();
        if (!ExpectPunct('=')) return false;
        std::string glsl;
        if (!FragmentBinding(Next(), glsl)) return false;
        return Declare(name, {Symbol::Kind::Attrib, glsl});
    }

    bool OutputStatement() {
        const Token& name = Next();
        if (!ExpectPunct('=')) return false;
        if (!ResultBinding(Next())) return false;
        // Every OUTPUT name maps to the same variable, so two of them refer to one register.
        return Declare(name, {Symbol::Kind::Output, "oColor"});
    }

    bool AliasStatement() {
        const Token& name = Next();
        if (!ExpectPunct('=')) return false;
        const Token& target = Next();
        // The target has to be declared already, so an alias can refer neither to itself nor to a
        // later name.
        const auto found = target.kind == TokenKind::Identifier ? symbols_.find(target.text)
                                                                 : symbols_.end();
        if (found == symbols_.end())
            return FailAt(target, "ALIAS needs a declared name but found " + Describe(target));
        // Copies the symbol with its kind, so an alias of a PARAM is as read-only as the PARAM
        // itself.
        return Declare(name, found->second);
    }

    // -- values and bindings --

    bool SignedNumber(float& value) {
        bool negate = false;
        // Takes at most one sign. A second one is met by the number check below and refused.
        if (Peek().IsPunct('-') || Peek().IsPunct('+')) negate = Next().IsPunct('-');
        const Token& t = Next();
        if (!t.IsNumber()) return FailAt(t, "expected a number but found " + Describe(t));
        value = negate ? -t.value : t.value;
        return true;
    }

    // After '{': one to four numbers; missing y and z are 0, a missing w is 1.
    bool VectorConstant(std::array<float, 4>& value) {
        // The defaults are set first and overwritten from the left, so {1, 2} becomes (1, 2, 0,
        // 1). Empty braces fail because a number has to follow the opening one.
        value = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0;; ++i) {
            if (!SignedNumber(value[i])) return false;
            const Token& t = Next();
            if (t.IsPunct('}')) return true;
            if (!t.IsPunct(',')) return FailAt(t, "expected ',' or '}' but found " + Describe(t));
            // A comma after the fourth number is refused here, before the loop could write
            // value[4].
            if (i == 3) return FailAt(t, "a vector constant has at most four components");
        }
    }

    // A minus sign is a separate token, so the result is never negative and callers need only
    // check the upper bound.
    bool Integer(long long& n) {
        const Token& t = Next();
        if (t.kind != TokenKind::Integer)
            return FailAt(t, "expected an integer but found " + Describe(t));
        n = t.integer;
        return true;
    }

    // fragment.color[.primary], fragment.texcoord[[n]]: `first` is the
    // token that should be "fragment".
    bool FragmentBinding(const Token& first, std::string& glsl) {
        if (!first.IsWord("fragment"))
            return FailAt(first, "expected a fragment attribute but found " + Describe(first));
        if (!ExpectPunct('.')) return false;
        const Token& member = Next();
        if (member.IsWord("color")) {
            glsl = "vColor";
            // Looks two tokens ahead and consumes the dot only for primary or secondary. In
            // fragment.color.xxxx the dot is left for Operand, which reads the swizzle.
            if (Peek().IsPunct('.') && (Peek(1).IsWord("primary") || Peek(1).IsWord("secondary"))) {
                Next();
                const Token& which = Next();
                if (which.IsWord("secondary"))
                    return FailAt(which, "fragment.color.secondary is not supported");
            }
            return true;
        }
        if (member.IsWord("texcoord")) {
            long long unit = 0;
            if (Peek().IsPunct('[')) {
                Next();
                if (!Integer(unit)) return false;
                // Integer has just consumed this token, so it is the one before next_; it is kept
                // for the error position and the number as written.
                const Token& number = tokens_[next_ - 1];
                // Two bounds give two messages: 8 and above is called invalid, while 2 to 7 is
                // called unsupported.
                if (unit >= 8) return FailAt(number, "invalid texture coordinate set " + std::string(number.text));
                if (unit >= 2)
                    return FailAt(number, "texture coordinate set " + std::string(number.text) +
                                              " is not supported, only 0 and 1");
                if (!ExpectPunct(']')) return false;
            }
            glsl = unit == 0 ? "vTexCoord0" : "vTexCoord1";
            return true;
        }
        if (member.IsWord("fogcoord") || member.IsWord("position"))
            return FailAt(member, "fragment." + std::string(member.text) + " is not supported");
        return FailAt(member, "unknown fragment attribute " + Describe(member));
    }

    // result.color: `first` is the token that should be "result".
    bool ResultBinding(const Token& first) {
        // Only checks the binding and returns no name, since result.color is the one result
        // accepted and its callers use oColor.
        if (!first.IsWord("result"))
            return FailAt(first, "expected result.color but found " + Describe(first));
        if (!ExpectPunct('.')) return false;
        const Token& member = Next();
        if (member.IsWord("color")) {
            if (Peek().IsPunct('['))
                return FailAt(Peek(), "result.color[n] is not supported, only result.color");
            if (Peek().IsPunct('.')) {
                // The dot is not consumed yet. For a suffix other than these four words it stays,
                // and Destination reads it as a write mask, as in result.color.xyz.
                const Token& which = Peek(1);
                if (which.IsWord("front") || which.IsWord("back") || which.IsWord("primary") ||
                    which.IsWord("secondary")) {
                    Next();
                    Next();
                    return FailAt(which, "invalid program result result.color." + std::string(which.text));
                }
            }
            return true;
        }
        if (member.IsWord("depth")) return FailAt(member, "result.depth is not supported");
        return FailAt(member, "unknown program result " + Describe(member));
    }

    // A '.' and the word right behind it (no blank between), or null.
    const Token* Suffix(const char* what) {
        // On failure the error is already recorded, so a caller that gets null only has to return
        // false.
        const Token& dot = Next();
        const Token& word = Peek();
        if (word.kind != TokenKind::Identifier || word.begin != dot.end) {
            FailAt(dot, std::string("expected ") + what + " after '.'");
            return nullptr;
        }
        return &Next();
    }

    // Component letters of one family (xyzw or rgba) as indices; false on
    // a letter outside the family of the first.
    static bool Components(std::string_view letters, std::vector<int>& out) {
        // The first letter picks the family: ra gives 0 and 3, while rx fails because x is not in
        // rgba. The letters must not be empty, which holds for the text of an identifier token.
        // Indices are appended, so callers pass an empty vector.
        const std::string_view family =
            std::string_view("rgba").find(letters[0]) != std::string_view::npos ? "rgba" : "xyzw";
        for (char c : letters) {
            const size_t i = family.find(c);
            if (i == std::string_view::npos) return false;
            out.push_back(static_cast<int>(i));
        }
        return true;
    }

    // Reads a writable register and an optional write mask. An undeclared name is an error, so
    // every register has a declaration in the finished shader.
    bool Destination(Dest& dest) {
        const Token& t = Next();
        if (t.IsWord("result")) {
            if (!ResultBinding(t)) return false;
            dest.name = "oColor";
        } else if (t.kind == TokenKind::Identifier) {
            const auto found = symbols_.find(t.text);
            if (found == symbols_.end()) return FailAt(t, Describe(t) + " is not declared");
            const Symbol& s = found->second;
            if (s.kind == Symbol::Kind::Param || s.kind == Symbol::Kind::Attrib)
                return FailAt(t, Describe(t) + " cannot be written: it is " +
                                     (s.kind == Symbol::Kind::Param ? "a PARAM" : "an ATTRIB"));
            dest.name = s.glsl;
        } else {
            return FailAt(t, "expected a destination register but found " + Describe(t));
        }
        dest.mask = 0xF;
        if (!Peek().IsPunct('.')) return true;
        const Token* mask = Suffix("a write mask");
        if (!mask) return false;
        std::vector<int> components;
        bool valid = mask->text.size() <= 4 && Components(mask->text, components);
        // Each index must exceed the one before it, which refuses repeated letters such as .xx and
        // a changed order such as .yx with one comparison.
        for (size_t i = 1; valid && i < components.size(); ++i)
            valid = components[i] > components[i - 1];
        if (!valid) return FailAt(*mask, "invalid write mask ." + std::string(mask->text));
        dest.mask = 0;
        // .yz sets bits 1 and 2, giving 2 | 4 = 6.
        for (int c : components) dest.mask |= 1u << c;
        return true;
    }

    // A source operand; a scalar one must select exactly one component.
    bool Operand(Source& src, bool scalar) {
        // Starts from defaults, so an operand without sign or swizzle is read as it stands.
        src = Source{};
        // The sign is only remembered here. Source applies it after the swizzle, to registers and
        // literals alike.
        if (Peek().IsPunct('-') || Peek().IsPunct('+')) src.negate = Next().IsPunct('-');
        const Token& t = Next();
        if (t.IsWord("fragment")) {
            if (!FragmentBinding(t, src.base)) return false;
        } else if (t.IsWord("result")) {
            return FailAt(t, "result registers cannot be read");
        } else if (t.IsWord("state") || t.IsWord("program")) {
            return FailAt(t, std::string(t.text) + " bindings are not supported, only literal values");
        } else if (t.kind == TokenKind::Identifier) {
            const auto found = symbols_.find(t.text);
            if (found == symbols_.end()) return FailAt(t, Describe(t) + " is not declared");
            if (found->second.kind == Symbol::Kind::Output)
                return FailAt(t, Describe(t) + " is an OUTPUT and cannot be read");
            src.base = found->second.glsl;
        } else if (t.IsPunct('{')) {
            std::array<float, 4> v;
            if (!VectorConstant(v)) return false;
            src.constant = v;
        } else if (t.IsNumber()) {
            src.constant = std::array<float, 4>{t.value, t.value, t.value, t.value};
        } else {
            return FailAt(t, "expected a source operand but found " + Describe(t));
        }
        if (!Peek().IsPunct('.')) {
            // The error points at the token that stands where the dot was expected.
            if (scalar)
                return FailAt(Peek(), "a scalar operand needs one component selected, like .x");
            return true;
        }
        const Token* swizzle = Suffix("a swizzle");
        if (!swizzle) return false;
        std::vector<int> components;
        const size_t n = swizzle->text.size();
        // A vector operand takes one or four letters, so .xy is refused; a scalar operand takes
        // exactly one.
        const bool valid = (n == 1 || (!scalar && n == 4)) && Components(swizzle->text, components);
        if (!valid)
            return FailAt(*swizzle, std::string(scalar ? "a scalar operand takes one component, not ."
                                                       : "invalid swizzle .") +
                                        std::string(swizzle->text));
        // A single letter is spread over all four positions, so .w becomes {3, 3, 3, 3}.
        for (int i = 0; i < 4; ++i) src.swizzle[i] = components[n == 1 ? 0 : i];
        return true;
    }

    bool Comma() { return ExpectPunct(','); }

    // texture[n], 2D: the sampler's GLSL name.
    bool TextureOperand(std::string& sampler) {
        const Token& t = Next();
        if (!t.IsWord("texture")) return FailAt(t, "expected texture[n] but found " + Describe(t));
        // A plain texture without an index means unit 0.
        long long unit = 0;
        if (Peek().IsPunct('[')) {
            Next();
            if (!Integer(unit)) return false;
            const Token& number = tokens_[next_ - 1];
            if (unit >= 2)
                return FailAt(number, "texture unit " + std::string(number.text) +
                                          " is not supported, only 0 and 1");
            if (!ExpectPunct(']')) return false;
        }
        // The range check above leaves only 0 and 1, matching the two samplers that Shader
        // declares.
        sampler = unit == 0 ? "uTexture0" : "uTexture1";
        if (!Comma()) return false;
        const Token& target = Next();
        if (target.IsWord("2D")) return true;
        // These targets fail like any other word; the list only gives them a more precise message.
        for (std::string_view other : {"1D", "3D", "CUBE", "RECT", "SHADOW1D", "SHADOW2D",
                                       "SHADOWRECT", "ARRAY1D", "ARRAY2D", "ARRAYSHADOW1D",
                                       "ARRAYSHADOW2D"})
            if (target.IsWord(other))
                return FailAt(target, "texture target " + std::string(other) +
                                          " is not supported, only 2D");
        return FailAt(target, "expected a texture target but found " + Describe(target));
    }

    // -- instructions --

    bool InstructionStatement(const Token& mnemonic) {
        // Splits the mnemonic into base name and _SAT flag, reads the operands its form asks for,
        // and builds one vec4 expression in value. The saturation and the write mask are then
        // applied in one place for all forms.
        std::string_view name = mnemonic.text;
        const bool sat = name.size() > 4 && name.substr(name.size() - 4) == "_SAT";
        if (sat) name.remove_suffix(4);
        const Instruction* inst = FindInstruction(name);
        if (!inst) {
            if (IsUnsupportedInstruction(name))
                return FailAt(mnemonic, "instruction " + std::string(name) + " is not supported");
            return FailAt(mnemonic, "unknown instruction " + Describe(mnemonic));
        }
        // KIL is handled first because it has no destination to read.
        if (inst->form == Form::Kill) {
            if (sat) return FailAt(mnemonic, "KIL has no _SAT form");
            Source a;
            if (!Operand(a, false)) return false;
            // The fragment is dropped if any of the four components is below zero. With a
            // one-letter swizzle such as .w all four are the same, so that component alone
            // decides.
            body_.push_back("if (any(lessThan(" + a.Vector() + ", vec4(0.0)))) discard;");
            return true;
        }

        Dest dst;
        // Every remaining form starts with a destination and a comma, so both are read once here.
        if (!Destination(dst) || !Comma()) return false;
        Source s[3];
        std::string value;
        const std::string op(name);
        switch (inst->form) {
            case Form::Vector: {
                if (!Operand(s[0], false)) return false;
                const std::string a = s[0].Vector();
                if (op == "ABS") value = "abs(" + a + ")";
                else if (op == "FLR") value = "floor(" + a + ")";
                else if (op == "FRC") value = "fract(" + a + ")";
                else value = a;  // MOV
                break;
            }
            case Form::Scalar: {
                if (!Operand(s[0], true)) return false;
                const std::string a = s[0].Scalar();
                // The result is replicated; RSQ works on |x|, LG2 on x itself.
                if (op == "EX2") value = "vec4(exp2(" + a + "))";
                else if (op == "LG2") value = "vec4(log2(" + a + "))";
                else if (op == "RCP") value = "vec4(1.0 / " + a + ")";
                else value = "vec4(inversesqrt(abs(" + a + ")))";  // RSQ
                break;
            }
            case Form::BinScalar: {
                // The || chain reads operand, comma, operand strictly from left to right and stops
                // at the first failure, whose message is already recorded.
                if (!Operand(s[0], true) || !Comma() || !Operand(s[1], true)) return false;
                value = "vec4(pow(" + s[0].Scalar() + ", " + s[1].Scalar() + "))";  // POW
                break;
            }
            case Form::Binary: {
                if (!Operand(s[0], false) || !Comma() || !Operand(s[1], false)) return false;
                // The outer parentheses in the arithmetic forms let the mask suffix added below
                // apply to the whole result and not just to the last operand.
                const std::string a = s[0].Vector(), b = s[1].Vector();
                if (op == "ADD") value = "(" + a + " + " + b + ")";
                else if (op == "SUB") value = "(" + a + " - " + b + ")";
                else if (op == "MUL") value = "(" + a + " * " + b + ")";
                else if (op == "MIN") value = "min(" + a + ", " + b + ")";
                else if (op == "MAX") value = "max(" + a + ", " + b + ")";
                else if (op == "DP3") value = "vec4(dot(" + a + ".xyz, " + b + ".xyz))";
                else if (op == "DP4") value = "vec4(dot(" + a + ", " + b + "))";
                else if (op == "SGE") value = "vec4(greaterThanEqual(" + a + ", " + b + "))";
                else value = "vec4(lessThan(" + a + ", " + b + "))";  // SLT
                break;
            }
            case Form::Ternary: {
                if (!Operand(s[0], false) || !Comma() || !Operand(s[1], false) || !Comma() ||
                    !Operand(s[2], false))
                    return false;
                // In the two mix calls c comes before b, because mix returns its first argument
                // for a weight of 0 or false. With a = 0.25, b = 4 and c = 8, LRP gives 0.25 * 4 +
                // 0.75 * 8 = 7.
                const std::string a = s[0].Vector(), b = s[1].Vector(), c = s[2].Vector();
                // MAD stays a multiply and an add (no fused rounding), CMP
                // picks b where a < 0, LRP is a * b + (1 - a) * c.
                if (op == "MAD") value = "(" + a + " * " + b + " + " + c + ")";
                else if (op == "CMP") value = "mix(" + c + ", " + b + ", lessThan(" + a + ", vec4(0.0)))";
                else value = "mix(" + c + ", " + b + ", " + a + ")";  // LRP
                break;
            }
            case Form::Sample: {
                std::string sampler;
                if (!Operand(s[0], false) || !Comma() || !TextureOperand(sampler)) return false;
                const std::string a = s[0].Vector();
                // TXP divides the coordinate by its w first.
                if (op == "TXP") value = "textureProj(" + sampler + ", " + a + ")";
                else value = "texture(" + sampler + ", " + a + ".xy)";
                break;
            }
            // KIL has already returned above; this case only keeps the switch complete.
            case Form::Kill:
                break;
        }
        // The clamp wraps the full vector before the mask is applied, so MUL_SAT r.xy, a, b
        // becomes a line like t0.xy = clamp((t1 * t2), 0.0, 1.0).xy;
        if (sat) value = "clamp(" + value + ", 0.0, 1.0)";
        if (dst.mask == 0xF) {
            body_.push_back(dst.name + " = " + value + ";");
        } else {
            std::string letters;
            for (int i = 0; i < 4; ++i)
                if (dst.mask & (1u << i)) letters += kComponents[i];
            // The same letters go on both sides, so each component lands in its own place and the
            // types match. GLSL evaluates the right side before it stores, so MOV a.xy, a.yxzw
            // swaps x and y correctly.
            body_.push_back(dst.name + "." + letters + " = " + value + "." + letters + ";");
        }
        return true;
    }

    // -- output --

    std::string Shader() const {
        // Samplers default to lowp in ES fragment shaders, and a driver may
        // then hand texels back at half precision: ARB programs get floats.
        std::string s =
            "#version 300 es\n"
            "precision highp float;\n"
            "precision highp sampler2D;\n"
            "in vec4 vColor;\n"
            "in vec4 vTexCoord0;\n"
            "in vec4 vTexCoord1;\n"
            "uniform sampler2D uTexture0;\n"
            "uniform sampler2D uTexture1;\n"
            "out vec4 oColor;\n";
        // The constants come before main, and the registers open its body, so every name is
        // declared before the first instruction that uses it.
        for (const std::string& p : params_) s += p + "\n";
        s += "void main() {\n";
        for (const std::string& t : temps_) s += "    " + t + "\n";
        // result.color components the program leaves alone read as 0.
        s += "    oColor = vec4(0.0);\n";
        // The order of the statements is the program's own; later ones may read registers that
        // earlier ones wrote.
        for (const std::string& line : body_) s += "    " + line + "\n";
        s += "}\n";
        return s;
    }
};

}  // namespace

// The translator is a temporary that lives until Run has returned, so the text has to stay alive
// only for the duration of this call.
TranslatedProgram TranslateFragmentProgram(std::string_view text) {
    return Translator(text).Run();
}

}  // namespace gles
