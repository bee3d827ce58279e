/*
 * Turns a ShaderKey, a snapshot of fixed-function state, into GLSL text and then a linked GL
 * program. The vertex source yields a position, a colour and one texture coordinate per stage; the
 * fragment source runs the stages in order through the variables current and temp, then applies
 * the alpha test. Both loop over the same StageCount, so the vTex outputs of one match the inputs
 * of the other. Values that change without changing the key, such as matrices, light colours and
 * the alpha reference, are uniforms. Generating text needs no GL; building a program does, and
 * adds its errors to the caller's log.
 */
#include "platform/gfx/gl_shaders.h"

#include <epoxy/gl.h>

#include <vector>

namespace gfx {
namespace {

// Only these two operations take a third operand: Op multiplies by it in MultiplyAdd and uses it
// as the mix weight in Lerp.
bool UsesArg0(uint8_t op) {
  return op == top::MultiplyAdd || op == top::Lerp;
}
// The operations excluded here are ones whose text in Op leaves argument 1 out, so a change to Op
// has to be matched here and in UsesArg2.
bool UsesArg1(uint8_t op) {
  return op != top::Disable && op != top::SelectArg2 && op != top::BumpEnvMap &&
         op != top::BumpEnvMapLuminance;
}
// The four mixed modulate operations count as using argument 2 even for alpha, where Op returns
// argument 1 alone; the answer leans towards true.
bool UsesArg2(uint8_t op) {
  return op != top::Disable && op != top::SelectArg1 && op != top::PreModulate &&
         op != top::BumpEnvMap && op != top::BumpEnvMapLuminance;
}
bool OpReadsTexture(uint8_t op, const uint8_t* args) {
  if (op == top::Disable) return false;
  // These two take the texture's alpha as a blend weight whatever their arguments are, so they are
  // settled before the arguments are looked at.
  if (op == top::BlendTextureAlpha || op == top::BlendTextureAlphaPM) return true;
  if (UsesArg0(op) && (args[0] & ta::SelectMask) == ta::Texture) return true;
  if (UsesArg1(op) && (args[1] & ta::SelectMask) == ta::Texture) return true;
  if (UsesArg2(op) && (args[2] & ta::SelectMask) == ta::Texture) return true;
  return false;
}

// GLSL of one argument as a vec4.
std::string Arg(uint8_t a, int s) {
  std::string v;
  switch (a & ta::SelectMask) {
  case ta::Diffuse:
    v = "diffuse";
    break;
  case ta::Current:
    v = "current";
    break;
  case ta::Texture:
    v = "tex" + std::to_string(s);
    break;
  case ta::TFactor:
    v = "uTFactor";
    break;
  case ta::Temp:
    v = "temp";
    break;
  default: // specular (off) and per-stage constants
    v = "vec4(0.0)";
    break;
  }
  // Modifiers wrap the text built so far: stage 0's texture with both flags becomes (vec4(1.0) -
  // (tex0).aaaa).
  if (a & ta::AlphaReplicate) v = "(" + v + ").aaaa";
  if (a & ta::Complement) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// One operation; c is ".rgb" or ".a", t the matching GLSL type.
std::string Op(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
               int s, bool alpha) {
  std::string c = alpha ? ".a" : ".rgb";
  std::string t = alpha ? "float" : "vec3";
  // The brackets make the swizzle apply to the whole argument, which may itself be an expression.
  // Results are returned without outer brackets, so a caller has to assign them whole or add its
  // own.
  std::string x0 = "(" + a0 + ")" + c, x1 = "(" + a1 + ")" + c, x2 = "(" + a2 + ")" + c;
  std::string tex = "tex" + std::to_string(s);
  switch (op) {
  case top::SelectArg1:
    return x1;
  case top::SelectArg2:
    return x2;
  case top::Modulate:
    return x1 + " * " + x2;
  case top::Modulate2x:
    return x1 + " * " + x2 + " * 2.0";
  case top::Modulate4x:
    return x1 + " * " + x2 + " * 4.0";
  case top::Add:
    return x1 + " + " + x2;
  case top::AddSigned:
    // Results may leave 0 to 1 here, as 0.25 + 0.125 - 0.5 gives -0.125; the clamp at the end of
    // the stage brings them back.
    return x1 + " + " + x2 + " - 0.5";
  case top::AddSigned2x:
    return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
  case top::Subtract:
    return x1 + " - " + x2;
  case top::AddSmooth:
    return x1 + " + " + x2 + " - " + x1 + " * " + x2;
  case top::BlendDiffuseAlpha:
    // GLSL's mix returns its first operand at weight 0, so argument 2 goes first: alpha 1 gives
    // argument 1, alpha 0 gives argument 2.
    return "mix(" + x2 + ", " + x1 + ", diffuse.a)";
  case top::BlendTextureAlpha:
    return "mix(" + x2 + ", " + x1 + ", " + tex + ".a)";
  case top::BlendFactorAlpha:
    return "mix(" + x2 + ", " + x1 + ", uTFactor.a)";
  case top::BlendCurrentAlpha:
    return "mix(" + x2 + ", " + x1 + ", current.a)";
  case top::BlendTextureAlphaPM:
    // Argument 1 is taken as already multiplied by the texture's alpha and is added whole; only
    // argument 2 is scaled.
    return x1 + " + " + x2 + " * (1.0 - " + tex + ".a)";
  case top::PreModulate: // modulated with the next stage's texture, when it has one
    return x1;
  case top::ModulateAlphaAddColor:
    // The colour form needs both the rgb and the alpha of argument 1, so it starts from the raw a1
    // rather than x1, which already has its swizzle.
    return alpha ? x1 : "(" + a1 + ").rgb + (" + a1 + ").a * (" + a2 + ").rgb";
  case top::ModulateColorAddAlpha:
    return alpha ? x1 : "(" + a1 + ").rgb * (" + a2 + ").rgb + vec3((" + a1 + ").a)";
  case top::ModulateInvAlphaAddColor:
    return alpha ? x1 : "(1.0 - (" + a1 + ").a) * (" + a2 + ").rgb + (" + a1 + ").rgb";
  case top::ModulateInvColorAddAlpha:
    return alpha ? x1 : "(vec3(1.0) - (" + a1 + ").rgb) * (" + a2 + ").rgb + vec3((" + a1 + ").a)";
  case top::BumpEnvMap:
  case top::BumpEnvMapLuminance: // a zero bump matrix: the colour passes on
    return "current" + c;
  case top::DotProduct3:
    // Each channel is spread from 0..1 to -1..1 before the dot product. Two arguments of (0.5,
    // 0.5, 1.0) both become (0, 0, 1), and the result is 1 in every channel.
    return t + "(clamp(dot((" + a1 + ").rgb * 2.0 - 1.0, (" + a2 + ").rgb * 2.0 - 1.0), 0.0, 1.0))";
  case top::MultiplyAdd:
    return x1 + " + " + x2 + " * " + x0;
  case top::Lerp:
    return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
  default: // disabled alpha while the colour runs: alpha passes on
    return "current" + c;
  }
}

// Indexed by AlphaFunc. Only the entries strictly between Never and Always are looked up, since
// Never becomes a plain discard and Always emits no test.
const char* kCompare[] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};

} // namespace

// A dot product fills alpha itself, so its alpha operation is never emitted and is not asked
// about. The bump operations count as reading the texture although Op only passes current on.
bool StageReadsTexture(const StageKey& st) {
  return OpReadsTexture(st.ColorOp, st.ColorArg) ||
         (st.ColorOp != top::DotProduct3 && OpReadsTexture(st.AlphaOp, st.AlphaArg)) ||
         st.ColorOp == top::BumpEnvMap || st.ColorOp == top::BumpEnvMapLuminance;
}

// Every field that shapes either source has to appear here, or two different programs would share
// one cache entry. Lights without lighting and stages past StageCount are left out because the
// generators ignore them, so unequal keys may share an Id.
std::string ShaderKey::Id() const {
  std::string id;
  id.reserve(16 + StageCount * 12);
  id += char('0' + int(Layout));
  id += Lighting ? 'L' : 'l';
  id += ColorVertex ? 'C' : 'c';
  id += char('0' + DiffuseSource);
  id += char('0' + AmbientSource);
  id += NormalizeNormals ? 'N' : 'n';
  id += char('0' + AlphaFunc);
  id += ClipZeroToOne ? 'Z' : 'z';
  if (Lighting) {
    id += char('0' + LightCount);
    for (int i = 0; i < LightCount; ++i) {
      id += char('a' + LightAtten[size_t(i)]);
      id += LightRange[size_t(i)] ? 'R' : 'r';
    }
  }
  for (int s = 0; s < StageCount; ++s) {
    const StageKey& st = Stages[size_t(s)];
    id += '|';
    for (uint8_t v :
         {st.ColorOp, st.ColorArg[0], st.ColorArg[1], st.ColorArg[2], st.AlphaOp, st.AlphaArg[0],
          st.AlphaArg[1], st.AlphaArg[2], st.CoordSet, st.CoordSource}) {
      // Each byte becomes two letters from A to P, high half first, so 0x12 is written BC. The
      // fixed width keeps neighbouring fields from running together.
      id += char('A' + (v >> 4));
      id += char('A' + (v & 15));
    }
    id += st.ResultTemp ? 'T' : 't';
    id += st.HasTexture ? 'X' : 'x';
    id += st.NextHasTexture ? 'P' : 'p';
  }
  return id;
}

std::string VertexShaderSource(const ShaderKey& k) {
  bool screen = k.Layout == VertexLayout::Screen;
  std::string s = "#version 330 core\n";
  // Fixed attribute locations let one vertex array setup serve every program generated here.
  s += "layout(location = 0) in vec4 aPos;\n"
       "layout(location = 1) in vec3 aNormal;\n"
       "layout(location = 2) in vec4 aColor;\n"
       "layout(location = 3) in vec2 aUV0;\n"
       "layout(location = 4) in vec2 aUV1;\n"
       "uniform mat4 uWorldView, uProj;\n"
       "uniform mat3 uNormalMat;\n"
       "uniform vec2 uTarget;\n"
       "uniform float uYSign;\n"
       "out vec4 vColor;\n";
  for (int i = 0; i < k.StageCount; ++i) s += "out vec2 vTex" + std::to_string(i) + ";\n";
  if (k.Lighting)
    s += "uniform vec3 uLightPos[8];\n"
         "uniform vec4 uLightDiffuse[8], uLightAmbient[8];\n"
         "uniform float uLightRange[8];\n"
         "uniform vec3 uLightAtt[8];\n"
         "uniform vec4 uMatDiffuse, uMatAmbient, uMatEmissive, uAmbient;\n"
         // The same terms where the material, not the vertex, gives the colour.
         "uniform vec3 uLitBase, uLightAmbientM[8], uLightDiffuseM[8];\n";
  s += "void main() {\n";
  // aPos.w holds 1/w. Multiplying by w undoes GL's later divide, so the position stays put while
  // the texture coordinates interpolate in perspective. On a target 640 wide, x = 0 maps to 0.5 /
  // 640 * 2 - 1 = -0.9984, the centre of the first column. P and N are zero, so coordinates
  // generated from them carry no position or normal.
  if (screen) {
    // Pre-transformed: pixel centres lie on whole coordinates, GL's on halves.
    s += "  float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
         "  vec2 ndc = (aPos.xy + 0.5) / uTarget * 2.0 - 1.0;\n"
         "  ndc.y *= -uYSign;\n";
    s += k.ClipZeroToOne ? "  float z = aPos.z;\n" : "  float z = aPos.z * 2.0 - 1.0;\n";
    s += "  gl_Position = vec4(ndc * w, z * w, w);\n"
         "  vec3 P = vec3(0.0), N = vec3(0.0);\n";
  } else {
    s += "  vec4 view = uWorldView * vec4(aPos.xyz, 1.0);\n"
         "  vec4 clip = uProj * view;\n";
    // Spreads depth from 0..w to GL's -w..w before the divide: z = 1 with w = 4 becomes -2, which
    // is -0.5 after it.
    if (!k.ClipZeroToOne) s += "  clip.z = clip.z * 2.0 - clip.w;\n";
    // Textures and an offscreen back buffer store rows top first (uYSign -1), a window bottom
    // up (1).
    s += "  clip.y *= uYSign;\n"
         "  gl_Position = clip;\n"
         "  vec3 P = view.xyz;\n"
         "  vec3 N = uNormalMat * aNormal;\n";
    // A zero normal is left alone, because normalize would divide by its zero length.
    if (k.NormalizeNormals) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
  }
  if (k.Lighting) {
    // Products of the material's colours with the scene's and the lights' are the same for
    // every vertex: made once per draw when the material gives them.
    const bool vertexDiffuse = k.ColorVertex && k.DiffuseSource == mcs::Color1;
    const bool vertexAmbient = k.ColorVertex && k.AmbientSource == mcs::Color1;
    // md supplies only the output alpha; the light blocks take their diffuse colour from aColor or
    // the ready-made uLightDiffuseM.
    s += std::string("  vec4 md = ") + (vertexDiffuse ? "aColor" : "uMatDiffuse") + ";\n";
    s += vertexAmbient ? "  vec3 c = uMatEmissive.rgb + uAmbient.rgb * aColor.rgb;\n"
                       : "  vec3 c = uLitBase;\n";
    // One block per enabled light, with only the terms its state needs.
    for (int i = 0; i < k.LightCount; ++i) {
      // The braces around each block let L, d and att be declared again for the next light.
      // LightCount must not exceed 8, the size of the uniform arrays, and light positions have to
      // be in view space like P.
      std::string n = "[" + std::to_string(i) + "]";
      s += "  {\n"
           "    vec3 L = uLightPos" +
           n +
           " - P;\n"
           "    float d = length(L);\n";
      // A denominator of zero, as the linear form has at distance 0, falls back to full strength.
      // With a linear factor of 0.5 and d = 4, den is 2 and att is 0.5.
      switch (k.LightAtten[size_t(i)]) {
      case kAttenNone:
        s += "    float att = 1.0;\n";
        break;
      case kAttenLinear:
        s += "    float den = uLightAtt" + n +
             ".y * d;\n"
             "    float att = den > 0.0 ? 1.0 / den : 1.0;\n";
        break;
      default:
        s += "    float den = uLightAtt" + n + ".x + uLightAtt" + n + ".y * d + uLightAtt" + n +
             ".z * d * d;\n"
             "    float att = den > 0.0 ? 1.0 / den : 1.0;\n";
        break;
      }
      // Out of range the light adds nothing: a select rather than a branch, which costs a
      // vertex shader run over several vertices at once both ways.
      if (k.LightRange[size_t(i)]) s += "    att = d > uLightRange" + n + " ? 0.0 : att;\n";
      const std::string amb =
          vertexAmbient ? "aColor.rgb * uLightAmbient" + n + ".rgb" : "uLightAmbientM" + n;
      const std::string dif =
          vertexDiffuse ? "aColor.rgb * uLightDiffuse" + n + ".rgb" : "uLightDiffuseM" + n;
      // A light exactly at the vertex has no direction, so it adds only its ambient part; max
      // drops light from behind the surface.
      s += "    float nl = d > 0.0 ? max(dot(N, L / d), 0.0) : 0.0;\n"
           "    c += att * (" +
           amb + " + " + dif + " * nl);\n";
      s += "  }\n";
    }
    s += "  vColor = clamp(vec4(c, md.a), 0.0, 1.0);\n";
  } else {
    s += "  vColor = aColor;\n";
  }
  for (int i = 0; i < k.StageCount; ++i) {
    const StageKey& st = k.Stages[size_t(i)];
    std::string out = "  vTex" + std::to_string(i) + " = ";
    switch (st.CoordSource) {
    case 1:
      s += out + "N.xy;\n";
      break;
    case 2:
      s += out + "P.xy;\n";
      break;
    case 3:
    case 4:
      // E points from the eye to the vertex, with a fixed direction for a vertex at the eye
      // itself, where normalize has nothing to work on.
      s += "  {\n    vec3 E = dot(P, P) > 0.0 ? normalize(P) : vec3(0.0, 0.0, 1.0);\n"
           "    vec3 R = reflect(E, N);\n";
      if (st.CoordSource == 3) {
        s += "  " + out + "R.xy;\n";
      } else {
        // Sphere mapping: R = (0, 0, 1) gives m = 4 and the centre (0.5, 0.5). m is zero only for
        // R = (0, 0, -1), which is sent to the centre too.
        s += "    float m = 2.0 * sqrt(R.x * R.x + R.y * R.y + (R.z + 1.0) * (R.z + 1.0));\n"
             "  " +
             out + "m > 0.0 ? R.xy / m + 0.5 : vec2(0.5);\n";
      }
      s += "  }\n";
      break;
    default: {
      // A second set is read only from the Lightmap layout; any other request beyond set 0 yields
      // (0, 0).
      bool set1 = st.CoordSet == 1 && k.Layout == VertexLayout::Lightmap;
      s += out + (st.CoordSet == 0 ? "aUV0" : set1 ? "aUV1" : "vec2(0.0)") + ";\n";
      break;
    }
    }
  }
  s += "}\n";
  return s;
}

std::string FragmentShaderSource(const ShaderKey& k) {
  std::string s = "#version 330 core\n"
                  "in vec4 vColor;\n"
                  "uniform vec4 uTFactor;\n"
                  "uniform float uAlphaRef;\n"
                  "out vec4 oColor;\n";
  for (int i = 0; i < k.StageCount; ++i) {
    s += "in vec2 vTex" + std::to_string(i) + ";\n";
    if (k.Stages[size_t(i)].HasTexture) s += "uniform sampler2D uTex" + std::to_string(i) + ";\n";
  }
  s += "void main() {\n"
       "  vec4 diffuse = vColor;\n"
       "  vec4 current = diffuse;\n"
       "  vec4 temp = vec4(0.0);\n"
       "  vec4 r;\n";
  // All textures are sampled before the first stage runs, so a premodulate stage can use the next
  // one's sample. A stage without a texture reads opaque white, which leaves a modulate unchanged.
  for (int i = 0; i < k.StageCount; ++i) {
    const StageKey& st = k.Stages[size_t(i)];
    std::string n = std::to_string(i);
    s += "  vec4 tex" + n + " = " +
         (st.HasTexture ? "texture(uTex" + n + ", vTex" + n + ")" : std::string("vec4(1.0)")) +
         ";\n";
  }
  for (int i = 0; i < k.StageCount; ++i) {
    // Both halves are gathered in r before anything is stored, so the alpha operation still sees
    // current and temp as the previous stage left them.
    const StageKey& st = k.Stages[size_t(i)];
    s += "  r.rgb = " +
         Op(st.ColorOp, Arg(st.ColorArg[0], i), Arg(st.ColorArg[1], i), Arg(st.ColorArg[2], i), i,
            false) +
         ";\n";
    if (st.ColorOp == top::DotProduct3) // the dot product fills alpha too
      s += "  r.a = r.r;\n";
    else
      s += "  r.a = " +
           Op(st.AlphaOp, Arg(st.AlphaArg[0], i), Arg(st.AlphaArg[1], i), Arg(st.AlphaArg[2], i), i,
              true) +
           ";\n";
    // NextHasTexture requires stage i + 1 to lie within StageCount, as no tex variable is declared
    // beyond it.
    if (st.ColorOp == top::PreModulate && st.NextHasTexture)
      s += "  r.rgb *= tex" + std::to_string(i + 1) + ".rgb;\n";
    // Clamping after each stage matters to the next: 0.8 + 0.6 is stored as 1.0, and halving it
    // gives 0.5, not 0.7. Only current reaches the output, so a last stage that writes temp has no
    // effect on it.
    s += std::string("  ") + (st.ResultTemp ? "temp" : "current") + " = clamp(r, 0.0, 1.0);\n";
  }
  if (k.AlphaFunc >= cmp::Never && k.AlphaFunc < cmp::Always) {
    // Alpha is rounded to a whole number from 0 to 255, so uAlphaRef has to be on that scale and
    // equality tests are exact. An alpha of 0.5 becomes 128.
    s += "  float a = floor(current.a * 255.0 + 0.5);\n";
    if (k.AlphaFunc == cmp::Never)
      s += "  discard;\n";
    else
      s += std::string("  if (!(a ") + kCompare[k.AlphaFunc] + " uAlphaRef)) discard;\n";
  }
  s += "  oColor = current;\n}\n";
  return s;
}

namespace {
GLuint Compile(GLenum type, const std::string& src, std::string& log) {
  GLuint sh = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &n);
    // At least one zeroed byte, so the buffer is a valid empty string even when the driver has no
    // log.
    std::vector<char> buf(size_t(std::max(n, 1)));
    glGetShaderInfoLog(sh, n, nullptr, buf.data());
    log += buf.data();
    // The generated source follows the message, so that the line numbers in the driver's errors
    // can be looked up.
    log += "\n" + src;
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}
} // namespace

namespace {
GLuint Link(const std::string& vsSource, const std::string& fsSource, std::string& log) {
  // Both shaders are compiled before either result is checked, so the log holds the errors of
  // both.
  GLuint vs = Compile(GL_VERTEX_SHADER, vsSource, log);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fsSource, log);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // An attached shader is only marked for deletion and goes when the program does, so the caller
  // has just the program to delete.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> buf(size_t(std::max(n, 1)));
    glGetProgramInfoLog(p, n, nullptr, buf.data());
    log += buf.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}
} // namespace

unsigned BuildProgram(const ShaderKey& key, std::string& log) {
  return Link(VertexShaderSource(key), FragmentShaderSource(key), log);
}

// The corners (-1, -1), (3, -1) and (-1, 3) reach past the clip square, and clipping trims the
// rest. On a target 600 high the bottom row has y = 0.5, so uv.y is 0.0008 and flips to 0.9992,
// the back buffer's last row. Alpha is written as 1 whatever the back buffer holds.
unsigned BuildPresentProgram(std::string& log) {
  // Vertices 0, 1, 2 span a triangle that covers the whole target.
  const char* vs =
      "#version 330 core\n"
      "void main() {\n"
      "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
      "  gl_Position = vec4(p, 0.0, 1.0);\n"
      "}\n";
  // The window's rows go bottom-up; the back buffer's top row is its first.
  const char* fs = "#version 330 core\n"
                   "uniform sampler2D uBack;\n"
                   "uniform vec2 uTarget;\n"
                   "out vec4 oColor;\n"
                   "void main() {\n"
                   "  vec2 uv = gl_FragCoord.xy / uTarget;\n"
                   "  oColor = vec4(texture(uBack, vec2(uv.x, 1.0 - uv.y)).rgb, 1.0);\n"
                   "}\n";
  return Link(vs, fs, log);
}

} // namespace gfx
