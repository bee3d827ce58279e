/*
 * Compiles effect text into a list of passes, each a list of device state assignments, and applies
 * them to a device. The text is cut into tokens, and a recursive-descent parser reads the first
 * top-level technique, translating state and value names through the tables here. Parsing stops at
 * the first error, which is reported with its name and line. At run time Begin saves the states
 * that the passes touch, BeginPass sets those of one pass, and End puts the saved values back.
 * Shader code isn't supported, and texture assignments are read but ignored.
 */
#include "platform/gfx/effect.h"

#include <cctype>
#include <charconv>

#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace gfx {

namespace {

// Text keeps the source's case, so messages quote what was written; comparisons lower it first.
// For strings it leaves out the quotes, and for End it is empty.
struct Token {
  enum Kind : uint8_t { End, Ident, Number, String, Punct };
  Kind Type = End;
  std::string Text;
  int Line = 0;
};

// Splits the text into tokens and ends the list with one End token. The parser depends on that: it
// reads the current token without checking the position.
std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  int line = 1;
  // True until something other than white space appears on the line, so an indented # still starts
  // a preprocessor line.
  bool lineStart = true;
  while (i < n) {
    char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Stops at the newline without taking it, so the next turn of the loop counts the line. Line
    // comments below do the same.
    if (c == '#' && lineStart) { // preprocessor lines carry nothing the passes need
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      i += 2;
      while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == '/')) {
        if (s[i] == '\n') ++line;
        ++i;
      }
      i = i < n ? i + 2 : n;
      continue;
    }
    Token t;
    t.Line = line;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      t.Type = Token::Ident;
      t.Text = s.substr(b, i - b);
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // Takes letters and dots too, so 0x1F and 1.5f each stay one token. Whether it is a usable
      // number is decided later by ParseNumber. A minus sign is a token of its own.
      size_t b = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      t.Type = Token::Number;
      t.Text = s.substr(b, i - b);
    } else if (c == '"') {
      // A string also ends at a line break, which limits a missing quote to one line and leaves
      // the newline to be counted. Backslashes have no special meaning.
      size_t b = ++i;
      while (i < n && s[i] != '"' && s[i] != '\n') ++i;
      t.Type = Token::String;
      t.Text = s.substr(b, i - b);
      if (i < n && s[i] == '"') ++i;
    } else {
      t.Type = Token::Punct;
      t.Text = std::string(1, c);
      ++i;
    }
    out.push_back(std::move(t));
  }
  Token end;
  // Carries the last line's number, so an error about text that ends too soon points there.
  end.Line = line;
  out.push_back(end);
  return out;
}

struct NamedValue {
  const char* Name;
  uint32_t Value;
};

// Tells which names a state accepts as its value. Number and Bool have no table of names; plain
// numbers, true and false are accepted for any form.
enum class Values : uint8_t {
  Number,
  Bool,
  Blend,
  BlendOp,
  Cmp,
  Fill,
  Cull,
  Shade,
  Mcs,
  Top,
  Arg,
  Filter,
  Address,
  TexCoord,
  TexTransform
};

// In this and the following tables the names are lower case, because Lookup compares them with
// lowered text. The numbers are stored in the state as they stand, so they must match what the
// device expects.
constexpr NamedValue kBlend[] = {{"zero", 1},
                                 {"one", 2},
                                 {"srccolor", 3},
                                 {"invsrccolor", 4},
                                 {"srcalpha", 5},
                                 {"invsrcalpha", 6},
                                 {"destalpha", 7},
                                 {"invdestalpha", 8},
                                 {"destcolor", 9},
                                 {"invdestcolor", 10},
                                 {"srcalphasat", 11},
                                 {"bothsrcalpha", 12},
                                 {"bothinvsrcalpha", 13},
                                 {"blendfactor", 14}};
constexpr NamedValue kBlendOp[] = {
    {"add", 1}, {"subtract", 2}, {"revsubtract", 3}, {"min", 4}, {"max", 5}};
constexpr NamedValue kCmp[] = {{"never", 1},        {"less", 2},    {"equal", 3},
                               {"lessequal", 4},    {"greater", 5}, {"notequal", 6},
                               {"greaterequal", 7}, {"always", 8}};
constexpr NamedValue kFill[] = {{"point", 1}, {"wireframe", 2}, {"solid", 3}};
constexpr NamedValue kCull[] = {{"none", 1}, {"cw", 2}, {"ccw", 3}};
constexpr NamedValue kShade[] = {{"flat", 1}, {"gouraud", 2}, {"phong", 3}};
constexpr NamedValue kMcs[] = {{"material", 0}, {"color1", 1}, {"color2", 2}};
constexpr NamedValue kTop[] = {{"disable", 1},
                               {"selectarg1", 2},
                               {"selectarg2", 3},
                               {"modulate", 4},
                               {"modulate2x", 5},
                               {"modulate4x", 6},
                               {"add", 7},
                               {"addsigned", 8},
                               {"addsigned2x", 9},
                               {"subtract", 10},
                               {"addsmooth", 11},
                               {"blenddiffusealpha", 12},
                               {"blendtexturealpha", 13},
                               {"blendfactoralpha", 14},
                               {"blendtexturealphapm", 15},
                               {"blendcurrentalpha", 16},
                               {"premodulate", 17},
                               {"modulatealpha_addcolor", 18},
                               {"modulatecolor_addalpha", 19},
                               {"modulateinvalpha_addcolor", 20},
                               {"modulateinvcolor_addalpha", 21},
                               {"bumpenvmap", 22},
                               {"bumpenvmapluminance", 23},
                               {"dotproduct3", 24},
                               {"multiplyadd", 25},
                               {"lerp", 26}};
// The last two are flags to be joined to an argument with "|": "Texture | Complement" gives 2 |
// 0x10 = 0x12.
constexpr NamedValue kArg[] = {{"diffuse", 0},  {"current", 1},       {"texture", 2},
                               {"tfactor", 3},  {"specular", 4},      {"temp", 5},
                               {"constant", 6}, {"complement", 0x10}, {"alphareplicate", 0x20}};
constexpr NamedValue kFilter[] = {{"none", 0}, {"point", 1}, {"linear", 2}, {"anisotropic", 3}};
constexpr NamedValue kAddress[] = {
    {"wrap", 1}, {"mirror", 2}, {"clamp", 3}, {"border", 4}, {"mirroronce", 5}};
constexpr NamedValue kTexCoord[] = {
    {"passthru", tci::PassThru},
    {"cameraspacenormal", tci::CameraSpaceNormal},
    {"cameraspaceposition", tci::CameraSpacePosition},
    {"cameraspacereflectionvector", tci::CameraSpaceReflectionVector},
    {"spheremap", tci::SphereMap}};
// projected is a separate bit, so "Count2 | Projected" gives 2 | 256 = 258.
constexpr NamedValue kTexTransform[] = {{"disable", 0}, {"count1", 1}, {"count2", 2},
                                        {"count3", 3},  {"count4", 4}, {"projected", 256}};

// One state that effect text may name: State is a number in the enum chosen by Type, and Form
// picks the table for its values.
struct StateName {
  const char* Name;
  StateAssignment::Kind Type;
  uint8_t State;
  Values Form;
};

// The states an assignment can set; any other name is an error, apart from the shader, texture and
// sampler names handled in Assignment. Numbers of different enums can coincide, so Type must go
// with State wherever states are compared.
constexpr StateName kStates[] = {
    {"zenable", StateAssignment::Render, uint8_t(RS::ZEnable), Values::Bool},
    {"zwriteenable", StateAssignment::Render, uint8_t(RS::ZWriteEnable), Values::Bool},
    {"zfunc", StateAssignment::Render, uint8_t(RS::ZFunc), Values::Cmp},
    {"alphablendenable", StateAssignment::Render, uint8_t(RS::AlphaBlendEnable), Values::Bool},
    {"srcblend", StateAssignment::Render, uint8_t(RS::SrcBlend), Values::Blend},
    {"destblend", StateAssignment::Render, uint8_t(RS::DestBlend), Values::Blend},
    {"blendop", StateAssignment::Render, uint8_t(RS::BlendOp), Values::BlendOp},
    {"alphatestenable", StateAssignment::Render, uint8_t(RS::AlphaTestEnable), Values::Bool},
    {"alphafunc", StateAssignment::Render, uint8_t(RS::AlphaFunc), Values::Cmp},
    {"alpharef", StateAssignment::Render, uint8_t(RS::AlphaRef), Values::Number},
    {"fillmode", StateAssignment::Render, uint8_t(RS::FillMode), Values::Fill},
    {"cullmode", StateAssignment::Render, uint8_t(RS::CullMode), Values::Cull},
    {"lighting", StateAssignment::Render, uint8_t(RS::Lighting), Values::Bool},
    {"ambient", StateAssignment::Render, uint8_t(RS::Ambient), Values::Number},
    {"colorvertex", StateAssignment::Render, uint8_t(RS::ColorVertex), Values::Bool},
    {"normalizenormals", StateAssignment::Render, uint8_t(RS::NormalizeNormals), Values::Bool},
    {"texturefactor", StateAssignment::Render, uint8_t(RS::TextureFactor), Values::Number},
    {"specularenable", StateAssignment::Render, uint8_t(RS::SpecularEnable), Values::Bool},
    {"fogenable", StateAssignment::Render, uint8_t(RS::FogEnable), Values::Bool},
    {"diffusematerialsource", StateAssignment::Render, uint8_t(RS::DiffuseMaterialSource),
     Values::Mcs},
    {"ambientmaterialsource", StateAssignment::Render, uint8_t(RS::AmbientMaterialSource),
     Values::Mcs},
    {"shademode", StateAssignment::Render, uint8_t(RS::ShadeMode), Values::Shade},
    {"ditherenable", StateAssignment::Render, uint8_t(RS::Dither), Values::Bool},
    {"lastpixel", StateAssignment::Render, uint8_t(RS::LastPixel), Values::Bool},
    {"colorop", StateAssignment::Stage, uint8_t(TSS::ColorOp), Values::Top},
    {"colorarg0", StateAssignment::Stage, uint8_t(TSS::ColorArg0), Values::Arg},
    {"colorarg1", StateAssignment::Stage, uint8_t(TSS::ColorArg1), Values::Arg},
    {"colorarg2", StateAssignment::Stage, uint8_t(TSS::ColorArg2), Values::Arg},
    {"alphaop", StateAssignment::Stage, uint8_t(TSS::AlphaOp), Values::Top},
    {"alphaarg0", StateAssignment::Stage, uint8_t(TSS::AlphaArg0), Values::Arg},
    {"alphaarg1", StateAssignment::Stage, uint8_t(TSS::AlphaArg1), Values::Arg},
    {"alphaarg2", StateAssignment::Stage, uint8_t(TSS::AlphaArg2), Values::Arg},
    {"resultarg", StateAssignment::Stage, uint8_t(TSS::ResultArg), Values::Arg},
    {"texcoordindex", StateAssignment::Stage, uint8_t(TSS::TexCoordIndex), Values::TexCoord},
    {"texturetransformflags", StateAssignment::Stage, uint8_t(TSS::TextureTransformFlags),
     Values::TexTransform},
    {"addressu", StateAssignment::Sampler, uint8_t(SS::AddressU), Values::Address},
    {"addressv", StateAssignment::Sampler, uint8_t(SS::AddressV), Values::Address},
    {"addressw", StateAssignment::Sampler, uint8_t(SS::AddressW), Values::Address},
    {"magfilter", StateAssignment::Sampler, uint8_t(SS::MagFilter), Values::Filter},
    {"minfilter", StateAssignment::Sampler, uint8_t(SS::MinFilter), Values::Filter},
    {"mipfilter", StateAssignment::Sampler, uint8_t(SS::MipFilter), Values::Filter},
};

// The table's length is deduced from the array, so tables can grow freely. v is left alone when
// the name isn't found.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& lower, uint32_t& v) {
  for (const NamedValue& e : table)
    if (lower == e.Name) {
      v = e.Value;
      return true;
    }
  return false;
}

// Number and Bool reach the default and give false, so an identifier other than true or false is a
// bad value for them.
bool NamedFor(Values form, const std::string& lower, uint32_t& v) {
  switch (form) {
  case Values::Blend:
    return Lookup(kBlend, lower, v);
  case Values::BlendOp:
    return Lookup(kBlendOp, lower, v);
  case Values::Cmp:
    return Lookup(kCmp, lower, v);
  case Values::Fill:
    return Lookup(kFill, lower, v);
  case Values::Cull:
    return Lookup(kCull, lower, v);
  case Values::Shade:
    return Lookup(kShade, lower, v);
  case Values::Mcs:
    return Lookup(kMcs, lower, v);
  case Values::Top:
    return Lookup(kTop, lower, v);
  case Values::Arg:
    return Lookup(kArg, lower, v);
  case Values::Filter:
    return Lookup(kFilter, lower, v);
  case Values::Address:
    return Lookup(kAddress, lower, v);
  case Values::TexCoord:
    return Lookup(kTexCoord, lower, v);
  case Values::TexTransform:
    return Lookup(kTexTransform, lower, v);
  default:
    return false;
  }
}

// Accepts whole decimal or hexadecimal numbers up to 0xFFFFFFFF. A leading zero doesn't mean
// octal: 010 is 10.
bool ParseNumber(const std::string& text, bool negative, uint32_t& v) {
  const char* b = text.data();
  const char* e = b + text.size();
  int base = 10;
  // from_chars doesn't accept a 0x prefix, so it is skipped by hand. A bare "0x" stays decimal,
  // stops at the x and is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    b += 2;
    base = 16;
  }
  uint64_t u = 0;
  auto r = std::from_chars(b, e, u, base);
  // The number must use up the token, which rejects 1.5 and 10abc. Reading into 64 bits lets a
  // value just over 32 bits be seen as too large and not cut short.
  if (r.ec != std::errc() || r.ptr != e || u > 0xFFFFFFFFull) return false;
  // A negative number is stored as its 32-bit two's complement: -1 becomes 0xFFFFFFFF.
  v = negative ? uint32_t(0u - uint32_t(u)) : uint32_t(u);
  return true;
}

// Reads the tokens once, front to back. It holds the token list by reference, so the list must
// outlive it. Methods returning bool give false after recording an error, and callers pass that
// straight up.
class Parser {
public:
  Parser(const std::vector<Token>& tokens, const std::string& name) : t_(tokens), name_(name) {}

  // Skips everything outside the technique: declarations, functions and structs are passed over by
  // tracking braces alone. Reading ends after the first technique, so later ones are neither used
  // nor checked.
  bool Run(std::string& technique, std::vector<EffectPass>& passes, std::string& messages) {
    int depth = 0;
    while (Peek().Type != Token::End) {
      const Token& tok = Next();
      if (tok.Type == Token::Punct) {
        if (tok.Text == "{")
          ++depth;
        else if (tok.Text == "}" && depth > 0)
          --depth;
        continue;
      }
      // The depth test keeps the word technique from being recognised inside a braced body.
      if (depth == 0 && tok.Type == Token::Ident && rtl::LowerCase(tok.Text) == "technique") {
        if (!Technique(technique, passes)) break;
        messages.clear();
        return true;
      }
    }
    // With no error recorded the loop ran to the end of the text without meeting a technique.
    if (error_.empty()) Fail(Peek().Line, "no technique found");
    messages = error_;
    return false;
  }

private:
  const Token& Peek() const { return t_[pos_]; }
  // Doesn't move past the End token, so reading on at the end keeps returning it. Loops must
  // therefore test for End or fail on it, or they would not finish.
  const Token& Next() {
    const Token& tok = t_[pos_];
    if (pos_ + 1 < t_.size()) ++pos_;
    return tok;
  }
  bool Is(const char* punct) const { return Peek().Type == Token::Punct && Peek().Text == punct; }
  // Keeps the first error, so a later failure can't hide its cause. It returns false so that
  // callers can report and give up in one statement.
  bool Fail(int line, const std::string& text) {
    if (error_.empty()) error_ = name_ + "(" + std::to_string(line) + "): " + text;
    return false;
  }
  // Takes the token when it matches; otherwise leaves it in place and reports the line where it
  // stands.
  bool Expect(const char* punct) {
    if (Is(punct)) {
      Next();
      return true;
    }
    return Fail(Peek().Line, std::string("'") + punct + "' expected");
  }
  // Drops an optional "< ... >" block unread, up to the first ">". If the text ends inside it, the
  // caller's next Expect reports the error.
  void SkipAnnotations() {
    if (!Is("<")) return;
    while (Peek().Type != Token::End && !Is(">")) Next();
    if (Is(">")) Next();
  }

  // Called with the word technique already taken. The name is optional, as is a pass's. Passes are
  // appended as they are completed, so after a failure the list may hold some of them, and Compile
  // then throws the whole effect away.
  bool Technique(std::string& technique, std::vector<EffectPass>& passes) {
    if (Peek().Type == Token::Ident) technique = Next().Text;
    SkipAnnotations();
    if (!Expect("{")) return false;
    // At the end of the text Is("}") stays false, but Next then returns End, which isn't a pass,
    // so the loop fails here instead of spinning.
    while (!Is("}")) {
      const Token& tok = Next();
      if (tok.Type != Token::Ident || rtl::LowerCase(tok.Text) != "pass")
        return Fail(tok.Line, tok.Type == Token::End ? "unexpected end of file"
                                                     : "'pass' expected, found '" + tok.Text + "'");
      EffectPass pass;
      if (Peek().Type == Token::Ident) pass.Name = Next().Text;
      SkipAnnotations();
      if (!Expect("{")) return false;
      while (!Is("}")) {
        if (!Assignment(pass)) return false;
      }
      // Takes the pass's closing brace; the Next after the outer loop takes the technique's.
      Next();
      passes.push_back(std::move(pass));
    }
    Next();
    return true;
  }

  // Collects the value tokens up to the ";" of an assignment.
  bool ValueTokens(std::vector<Token>& value) {
    int depth = 0;
    while (true) {
      const Token& tok = Peek();
      if (tok.Type == Token::End) return Fail(tok.Line, "unexpected end of file");
      if (tok.Type == Token::Punct) {
        // A semicolon inside braces or parentheses belongs to the value, so an embedded block with
        // its own semicolons is collected whole. The closing semicolon is taken but not stored.
        if (depth == 0 && tok.Text == ";") {
          Next();
          return true;
        }
        if (tok.Text == "{" || tok.Text == "(") ++depth;
        // A closer with nothing open, such as the pass's own "}", shows that the semicolon was
        // left out. The depth is lowered only when the token is a closer, because && skips the
        // right side otherwise.
        if ((tok.Text == "}" || tok.Text == ")") && --depth < 0)
          return Fail(tok.Line, "';' expected");
      }
      value.push_back(Next());
    }
  }

  // Reads one "Name[index] = value;" and adds at most one state to the pass. "ColorOp[1] =
  // Modulate;" becomes stage state ColorOp, index 1, value 4.
  bool Assignment(EffectPass& pass) {
    const Token name = Next();
    if (name.Type != Token::Ident)
      return Fail(name.Line, name.Type == Token::End
                                 ? "unexpected end of file"
                                 : "state name expected, found '" + name.Text + "'");
    std::string lower = rtl::LowerCase(name.Text);
    int index = -1;
    if (Is("[")) {
      Next();
      uint32_t v = 0;
      // Indices run from 0 to 7. The order of the tests matters: the token is taken only after it
      // is known to be a number.
      if (Peek().Type != Token::Number || !ParseNumber(Next().Text, false, v) || v >= 8)
        return Fail(name.Line, "bad index of state '" + name.Text + "'");
      index = int(v);
      if (!Expect("]")) return false;
    }
    if (!Expect("=")) return false;
    std::vector<Token> value;
    // The value is collected before the name is judged, so ignored assignments are also read
    // through to their semicolon.
    if (!ValueTokens(value)) return false;

    // null or 0 selects no shader and adds no state to the pass. Any other value is an error, so
    // an effect that needs a shader fails to compile and isn't drawn wrongly.
    if (lower == "vertexshader" || lower == "pixelshader") {
      if (value.size() == 1 && (rtl::LowerCase(value[0].Text) == "null" || value[0].Text == "0"))
        return true; // the fixed-function pipeline, which is all there is
      return Fail(name.Line, "shader code in effect files is not supported (" + name.Text + ")");
    }
    if (lower == "texture" || lower == "sampler") return true; // the system sets no parameter

    const StateName* state = nullptr;
    for (const StateName& s : kStates)
      if (lower == s.Name) state = &s;
    if (!state) return Fail(name.Line, "unknown or unsupported state '" + name.Text + "'");
    // Render states belong to the whole device, so an index on one is an error, even [0]. Stage
    // and sampler states may leave it out.
    if (state->Type == StateAssignment::Render && index >= 0)
      return Fail(name.Line, "state '" + name.Text + "' takes no index");

    uint32_t result = 0;
    // The value is a list of parts joined by "|" and combined with OR. any is true right after a
    // part, when only "|" may follow, and false where a part is due; negative is true after a
    // minus sign, until its number is read.
    bool negative = false, any = false;
    for (size_t i = 0; i < value.size(); ++i) {
      const Token& v = value[i];
      if (any && v.Type == Token::Punct && v.Text == "|") {
        any = false;
        continue;
      }
      // One minus is allowed before a part, and a number must follow: a second minus, or a name
      // after it, ends up as a bad value below.
      if (!any && v.Type == Token::Punct && v.Text == "-" && !negative) {
        negative = true;
        continue;
      }
      // Two parts without "|" between them, as in "One Zero".
      if (any) return Fail(v.Line, "bad value of state '" + name.Text + "'");
      uint32_t part = 0;
      std::string lv = rtl::LowerCase(v.Text);
      bool ok = false;
      if (v.Type == Token::Number)
        ok = ParseNumber(v.Text, negative, part);
      else if (v.Type == Token::Ident && !negative) {
        if (lv == "true" || lv == "false") {
          part = lv == "true" ? 1 : 0;
          ok = true;
        } else {
          ok = NamedFor(state->Form, lv, part);
        }
      }
      if (!ok) return Fail(v.Line, "bad value '" + v.Text + "' of state '" + name.Text + "'");
      result |= part;
      negative = false;
      any = true;
    }
    // Reached with an empty value, a lone minus, or a "|" with nothing after it.
    if (!any) return Fail(name.Line, "missing value of state '" + name.Text + "'");

    StateAssignment a;
    a.Type = state->Type;
    a.State = state->State;
    // A stage or sampler state written without an index applies to stage 0.
    a.Index = index < 0 ? 0 : index;
    a.Value = result;
    pass.States.push_back(a);
    return true;
  }

  const std::vector<Token>& t_;
  std::string name_;
  size_t pos_ = 0;
  std::string error_;
};

} // namespace

// Returns null on failure with one message in the form "name(line): text", and clears messages on
// success. name is used for messages alone; nothing is read from disk.
std::unique_ptr<Effect> Effect::Compile(const std::string& source, const std::string& name,
                                        std::string& messages) {
  // A named local and not a temporary, because the parser keeps a reference to it.
  std::vector<Token> tokens = Tokenize(source);
  Parser parser(tokens, name);
  auto effect = std::unique_ptr<Effect>(new Effect());
  if (!parser.Run(effect->technique_, effect->passes_, messages)) return nullptr;
  return effect;
}

// Messages use the path as the caller gave it, not the resolved one. A path that can't be resolved
// and a file that can't be read give the same message, without a line number.
std::unique_ptr<Effect> Effect::CompileFile(const std::string& path, std::string& messages) {
  std::string real = rtl::ResolvePath(path), text;
  constexpr size_t kMaxEffectFileBytes = size_t(1) << 20;
  if (real.empty() || !rtl::ReadFile(real, text, kMaxEffectFileBytes)) {
    messages = path + ": cannot read the file";
    return nullptr;
  }
  return Compile(text, path, messages);
}

// Records the current value of each state that any pass sets, before a pass changes it, and
// returns the number of passes. The device is kept by pointer and must stay alive until End.
int Effect::Begin(Device& device) {
  // Beginning twice first ends the earlier use, so its saved values go back to its device and
  // aren't lost when the list is cleared.
  if (device_) End();
  device_ = &device;
  saved_.clear();
  for (const EffectPass& p : passes_)
    for (const StateAssignment& a : p.States) {
      bool seen = false;
      // A state set by several passes is saved once. Type, State and Index must all match, since
      // ColorOp of stage 0 and of stage 1 are separate states.
      for (const StateAssignment& s : saved_)
        if (s.Type == a.Type && s.State == a.State && s.Index == a.Index) seen = true;
      if (seen) continue;
      // Copies the assignment for its address and replaces its value with the device's present
      // one, so End can play the list back like a pass.
      StateAssignment s = a;
      s.Value = GetState(device, a);
      saved_.push_back(s);
    }
  return PassCount();
}

// Needs a Begin before it; without one, or with a pass out of range, it returns false and sets
// nothing.
bool Effect::BeginPass(int pass) {
  if (!device_ || pass < 0 || pass >= PassCount()) return false;
  // States of an earlier pass aren't undone between passes: if pass 0 turns blending on and pass 1
  // doesn't mention it, it stays on until End.
  for (const StateAssignment& a : passes_[size_t(pass)].States) SetState(*device_, a, a.Value);
  return true;
}

// Does nothing without an open Begin, so calling it again is harmless. A null device_ marks the
// effect as not in use.
void Effect::End() {
  if (!device_) return;
  // Restores the values Begin read, so changes made to these same states by other code since then
  // are overwritten. States that no pass sets are left as they are.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetState(*device_, *it, it->Value);
  saved_.clear();
  device_ = nullptr;
}

} // namespace gfx
