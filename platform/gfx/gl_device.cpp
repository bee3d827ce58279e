/*
 * Draws for a Direct3D-style fixed-function device through OpenGL 3.3. Setters mostly record state
 * in DeviceState and mark what became stale: keyDirty_ for the shader program, uniformVersion_ and
 * worldVersion_ for its uniforms. A draw checks its arguments, brings the buffer's GL copy up to
 * date, and lets Prepare bind the target, pick or build a program from the state key and apply
 * states, textures and samplers. The applied_ cache mirrors what GL holds so that repeated values
 * cost no call; code that changes GL behind it must set the slot to kUnknown. The back buffer is
 * either the window's own framebuffer or an offscreen texture that Present scales into the window.
 */
#include "platform/gfx/gl_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/app/app.h"
#include "platform/app/log_sink.h"
#include "platform/gfx/device_state.h"
#include "platform/gfx/gl_shaders.h"

namespace gfx {
namespace {

// Translates a blend factor of the device's state values to GL. A value without a case here, such
// as the two Both... factors, gives GL_ONE; ApplyFixedStates replaces those two with a plain pair
// before it calls this.
GLenum BlendFactor(uint32_t v) {
  switch (v) {
  case blend::Zero:
    return GL_ZERO;
  case blend::One:
    return GL_ONE;
  case blend::SrcColor:
    return GL_SRC_COLOR;
  case blend::InvSrcColor:
    return GL_ONE_MINUS_SRC_COLOR;
  case blend::SrcAlpha:
    return GL_SRC_ALPHA;
  case blend::InvSrcAlpha:
    return GL_ONE_MINUS_SRC_ALPHA;
  case blend::DestAlpha:
    return GL_DST_ALPHA;
  case blend::InvDestAlpha:
    return GL_ONE_MINUS_DST_ALPHA;
  case blend::DestColor:
    return GL_DST_COLOR;
  case blend::InvDestColor:
    return GL_ONE_MINUS_DST_COLOR;
  case blend::SrcAlphaSat:
    return GL_SRC_ALPHA_SATURATE;
  case blend::BlendFactor:
    return GL_CONSTANT_COLOR;
  default:
    return GL_ONE;
  }
}

// A value outside the listed comparisons passes every fragment, so an unset or odd depth function
// hides nothing.
GLenum CompareFunc(uint32_t v) {
  switch (v) {
  case cmp::Never:
    return GL_NEVER;
  case cmp::Less:
    return GL_LESS;
  case cmp::Equal:
    return GL_EQUAL;
  case cmp::LessEqual:
    return GL_LEQUAL;
  case cmp::Greater:
    return GL_GREATER;
  case cmp::NotEqual:
    return GL_NOTEQUAL;
  case cmp::GreaterEqual:
    return GL_GEQUAL;
  default:
    return GL_ALWAYS;
  }
}

// Unlisted operations fall back to plain addition, which is also GL's initial equation.
GLenum BlendEquation(uint32_t v) {
  switch (v) {
  case blendop::Subtract:
    return GL_FUNC_SUBTRACT;
  case blendop::RevSubtract:
    return GL_FUNC_REVERSE_SUBTRACT;
  case blendop::Min:
    return GL_MIN;
  case blendop::Max:
    return GL_MAX;
  default:
    return GL_FUNC_ADD;
  }
}

// MirrorOnce shares the clamp because core GL 3.3 has no mode that mirrors a single time;
// coordinates beyond the edge repeat the edge texel. Unlisted values wrap.
GLenum AddressMode(uint32_t v) {
  switch (v) {
  case address::Mirror:
    return GL_MIRRORED_REPEAT;
  case address::Clamp:
  case address::MirrorOnce:
    return GL_CLAMP_TO_EDGE;
  case address::Border:
    return GL_CLAMP_TO_BORDER;
  default:
    return GL_REPEAT;
  }
}

GLenum PrimitiveMode(Primitive p) {
  switch (p) {
  case Primitive::TriangleStrip:
    return GL_TRIANGLE_STRIP;
  case Primitive::TriangleFan:
    return GL_TRIANGLE_FAN;
  case Primitive::LineList:
    return GL_LINES;
  default:
    return GL_TRIANGLES;
  }
}

// The three arguments glTexImage2D needs for one pixel format: how GL stores it, and the channel
// order and packing of the bytes handed over.
struct PixelTransfer {
  GLint Internal;
  GLenum Format, Type;
};

// Formats without alpha are stored as GL_RGB8, so a sample's alpha reads 1 whatever the unused
// byte holds. The _REV types put the first channel of GL_BGRA, blue, in the lowest bits and alpha
// in the highest, which is the order of the ARGB words. The default handles a texel as 32-bit
// ARGB.
PixelTransfer Transfer(Format f) {
  switch (f) {
  case Format::XRGB8888:
    return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
  case Format::RGB888:
    return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
  case Format::RGB565:
    return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
  case Format::ARGB4444:
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
  case Format::ARGB1555:
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
  default:
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
  }
}

// Turns a packed ARGB word into RGBA floats from 0 to 1: 0x80FF0000 becomes red 1, green 0, blue
// 0, alpha 128/255, about 0.502.
glm::vec4 UnpackColor(uint32_t argb) {
  return glm::vec4(float((argb >> 16) & 255), float((argb >> 8) & 255), float(argb & 255),
                   float(argb >> 24)) /
         255.0f;
}

// Unknown value for the applied-state cache: forces the next set.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// The device itself. A non-null ctx_ means it owns the context; with a null one it works on a
// context someone else made current and has to delete its objects one by one. Start must succeed
// before other calls, because it creates the vertex array, the samplers and the back buffer and
// fills the applied_ cache.
class GLDevice : public DeviceState {
public:
  GLDevice(SDL_Window* window, SDL_GLContext ctx) : window_(window), ctx_(ctx) {}
  ~GLDevice() override {
    // An own context takes every object with it (and its window may be gone already).
    if (ctx_) {
      // Returning here skips the deletes below, which would need this context to be current.
      SDL_GL_DeleteContext(ctx_);
      return;
    }
    for (auto& [id, t] : glTextures_) DestroyGLTexture(t);
    for (auto& [id, b] : glBuffers_) DestroyGLBuffer(b);
    for (auto& [id, name] : glIndexBuffers_) glDeleteBuffers(1, &name);
    for (auto& [key, p] : programs_) glDeleteProgram(p.Name);
    if (streamVbo_) glDeleteBuffers(1, &streamVbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    // kUnknown marks a present program that failed to build and is no GL name, so it must not
    // reach glDeleteProgram.
    if (present_.Program && present_.Program != kUnknown) glDeleteProgram(present_.Program);
    if (present_.Vao) glDeleteVertexArrays(1, &present_.Vao);
    if (present_.Sampler) glDeleteSamplers(1, &present_.Sampler);
    // Names that are still 0, as after a Start that gave up early, are ignored by GL.
    glDeleteSamplers(MaxStages, samplers_);
    DestroyTargets();
  }

  // Creates the objects that live as long as the device. On failure error is filled in and the
  // device must be dropped; its destructor releases what was made so far.
  bool Start(const PresentParams& params, std::string& error) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The version is compared as one number: 3.3 gives 33 and passes, 3.2 gives 32 and is refused,
    // 4.0 gives 40.
    if (major * 10 + minor < 33) {
      error = "OpenGL 3.3 is needed";
      return false;
    }
    // With clip control GL takes clip-space depth from 0 to w, as Direct3D does, instead of -w to
    // w. Without it the flag stays false, and BuildKey hands it to the shader as ClipZeroToOne.
    clipControl_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &streamVbo_);
    glGenSamplers(MaxStages, samplers_);
    // A bound sampler object overrides the filter and wrap settings stored in the texture, so
    // sampling state belongs to the stage and a texture can be used by two stages with different
    // settings.
    for (int s = 0; s < MaxStages; ++s) glBindSampler(GLuint(s), samplers_[s]);
    // Rows are handed over without padding. With GL's default alignment of 4, an RGB888 row of 3
    // pixels, 9 bytes, would be read as 12 and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    params_ = params;
    if (window_) {
      SDL_GL_SetSwapInterval(params.VSync ? 1 : 0);
      // Must be known before MakeTargets, which asks DrawsStraightIntoWindow whether an offscreen
      // buffer is needed at all.
      windowFits_ = WindowMatchesBackBuffer();
    }
    if (!MakeTargets()) {
      error = "the back buffer could not be created";
      return false;
    }
    Invalidate();
    return true;
  }

  std::string Name() const override { return "gl"; }

  // In full screen, minimising or losing the focus loses the device; regaining it asks for a
  // reset. A window never loses it.
  DeviceStatus TestCooperativeLevel() override {
    // Without a window or outside full screen the focus does not count; lost_ is then true when
    // BeginScene could not rebuild the targets, and a reset is asked for.
    if (!window_ || !params_.FullScreen) return lost_ ? DeviceStatus::NotReset : DeviceStatus::Ok;
    Uint32 flags = SDL_GetWindowFlags(window_);
    bool away = (flags & SDL_WINDOW_MINIMIZED) || !(flags & SDL_WINDOW_INPUT_FOCUS);
    if (away) {
      // Stays set after the focus returns, so the caller sees Lost while away, then NotReset until
      // Reset succeeds.
      lost_ = true;
      return DeviceStatus::Lost;
    }
    return lost_ ? DeviceStatus::NotReset : DeviceStatus::Ok;
  }

  // Rebuilds the back buffer for new parameters and puts the recorded states back to their
  // defaults. Textures, buffers and compiled programs are kept. The caller has to set its states
  // and begin its scene again afterwards.
  bool Reset(const PresentParams& params) override {
    MakeCurrent();
    if (window_ && params.FullScreen) {
      Uint32 flags = SDL_GetWindowFlags(window_);
      // Refused before anything is destroyed, so the old targets and states survive a reset tried
      // while the window is away.
      if ((flags & SDL_WINDOW_MINIMIZED) || !(flags & SDL_WINDOW_INPUT_FOCUS)) return false;
    }
    DestroyTargets();
    ResetStates();
    inScene_ = false;
    params_ = params;
    if (window_) SDL_GL_SetSwapInterval(params.VSync ? 1 : 0);
    bool ok = MakeTargets();
    // MakeTargets and its clear changed bindings, the clear colour and the depth mask without
    // telling applied_, so the cache is dropped even when making the targets failed.
    Invalidate();
    if (ok) lost_ = false;
    return ok;
  }

  // Opens the scene the draw checks ask for; a second call without EndScene is refused.
  bool BeginScene() override {
    if (inScene_) return false;
    MakeCurrent();
    // A window resized since the last reset is drawn through the scaling pass until the next.
    if (window_ && direct_ != DrawsStraightIntoWindow()) {
      // With an 800 x 600 back buffer, enlarging the window to 1024 x 768 makes direct drawing
      // impossible and an offscreen buffer is created; sizing it back removes that buffer again.
      // The content of the old back buffer is not carried over.
      DestroyTargets();
      bool ok = MakeTargets();
      // Besides the bindings, the sign of y in the uniforms depends on direct_, so the version
      // bump in here is needed for programs that were already in use.
      Invalidate();
      if (!ok) {
        lost_ = true; // the screen's reset makes them again
        return false;
      }
    }
    inScene_ = true;
    return true;
  }
  bool EndScene() override {
    if (!inScene_) return false;
    inScene_ = false;
    return true;
  }

  // Shows the finished frame. Without a window there is nothing to swap and the commands are just
  // flushed; a direct back buffer is swapped as it is; an offscreen one is first drawn into the
  // window.
  bool Present() override {
    MakeCurrent();
    // Comes before the swap, after which the content of the window's back buffer is undefined.
    DeliverScreenshot();
    if (!window_) {
      glFlush();
      return true;
    }
    if (direct_) {
      SDL_GL_SwapWindow(window_);
      return true;
    }
    int w = 0, h = 0;
    app::DrawableSize(window_, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The viewport is changed here as well. The unknown value makes the next BindTarget set both
    // the framebuffer and its viewport again.
    boundFbo_ = kUnknown;
    glViewport(0, 0, w, h);
    // glClear obeys the scissor box and the colour mask, so both are opened to blacken the whole
    // window.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawBackBuffer(w, h);
    SDL_GL_SwapWindow(window_);
    return true;
  }

  // Clears the current target, which BindTarget binds first because SetRenderTarget only records
  // the change. Depth is skipped when the device was made without a depth buffer.
  void Clear(bool target, bool depth, uint32_t argb) override {
    MakeCurrent();
    BindTarget();
    GLbitfield bits = 0;
    if (target) {
      glm::vec4 c = UnpackColor(argb);
      glClearColor(c.r, c.g, c.b, c.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth && params_.DepthBuffer) {
      // glClear writes depth only while the depth mask is on. The cache is updated too, so the
      // next draw with depth writes off turns the mask off again.
      if (applied_.DepthMask != 1) {
        glDepthMask(GL_TRUE);
        applied_.DepthMask = 1;
      }
      glClearDepth(1.0);
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
  }

  // A state set again to the value it has changes neither the program nor its uniforms.
  void SetRenderState(RS state, uint32_t value) override {
    // The range test comes first because the state is used as an index right after it.
    if (state >= RS::Count || rs_[size_t(state)] == value) return;
    DeviceState::SetRenderState(state, value);
    keyDirty_ = true;
    if (state == RS::Ambient || state == RS::TextureFactor || state == RS::AlphaRef)
      ++uniformVersion_;
  }
  void SetTextureStageState(int stage, TSS state, uint32_t value) override {
    if (GetTextureStageState(stage, state) == value) return;
    DeviceState::SetTextureStageState(stage, state, value);
    keyDirty_ = true;
  }
  void SetTexture(int stage, TextureId id) override {
    // The binding is read back after the base call rather than compared with id, so the key goes
    // stale only when the recorded texture really changed.
    const TextureId before = GetTexture(stage);
    DeviceState::SetTexture(stage, id);
    if (GetTexture(stage) != before) keyDirty_ = true;
  }
  void SetVertexLayout(VertexLayout layout) override {
    // The layout decides the vertex inputs of the program and is part of its key.
    if (layout == layout_) return;
    DeviceState::SetVertexLayout(layout);
    keyDirty_ = true;
  }
  void SetTransform(Transform t, const glm::mat4& m) override {
    DeviceState::SetTransform(t, m);
    // A new world matrix (one per placed mesh) only changes the matrices that depend on it.
    if (t == Transform::World)
      ++worldVersion_;
    else
      ++uniformVersion_;
  }
  // The lights' number and forms are part of the program.
  void SetLight(int index, const Light& light) override {
    DeviceState::SetLight(index, light);
    keyDirty_ = true;
    // Positions and colours are uniforms, so they need a new upload even when the key turns out
    // the same.
    ++uniformVersion_;
  }
  void LightEnable(int index, bool on) override {
    DeviceState::LightEnable(index, on);
    keyDirty_ = true;
    ++uniformVersion_;
  }
  void SetMaterial(const Material& m) override {
    DeviceState::SetMaterial(m);
    ++uniformVersion_;
  }

  // Drops the GL copy first and then the CPU copy.
  void ReleaseTexture(TextureId id) override {
    MakeCurrent();
    auto it = glTextures_.find(id);
    if (it != glTextures_.end()) {
      // GL falls back to framebuffer 0 when the bound one is deleted, so the cached name would no
      // longer be true.
      if (renderTarget_ == id) boundFbo_ = kUnknown;
      // GL may hand a deleted name out again. A unit still remembered under it would then skip the
      // bind for the new texture. This has to run before DestroyGLTexture, which zeroes the name
      // compared here.
      for (auto& u : applied_.Textures)
        if (u == it->second.Name) u = kUnknown;
      DestroyGLTexture(it->second);
      glTextures_.erase(it);
    }
    DeviceState::ReleaseTexture(id);
    keyDirty_ = true;
  }

  // Passing 0 selects the back buffer. The framebuffer of a texture is made here rather than at
  // the first draw so that failure can be reported; the device then falls back to the back buffer.
  bool SetRenderTarget(TextureId id) override {
    MakeCurrent();
    if (!DeviceState::SetRenderTarget(id)) return false;
    if (id != 0 && !RenderTargetFbo(id)) {
      DeviceState::SetRenderTarget(0);
      return false;
    }
    // The target's size and the direction of its rows are uniforms.
    ++uniformVersion_;
    return true;
  }

  void ReleaseVertexBuffer(BufferId id) override {
    MakeCurrent();
    auto it = glBuffers_.find(id);
    if (it != glBuffers_.end()) {
      DestroyGLBuffer(it->second);
      glBuffers_.erase(it);
      // Deleted names can come back for new buffers, so neither vertex nor index binding may be
      // trusted to match by name.
      applied_.Vbo = kUnknown;
      applied_.Ibo = kUnknown;
    }
    DeviceState::ReleaseVertexBuffer(id);
  }

  // Draws from the current stream without caller indices. When UploadBuffer could fold repeated
  // corners, the draw goes through its hidden index; otherwise the corners are read in order.
  void DrawPrimitive(Primitive type, int startVertex, int primitiveCount) override {
    MakeCurrent();
    const DrawCheck c = CheckStreamDraw(inScene_, type, startVertex, primitiveCount);
    if (c.Refused) return;
    BufferData* b = FindBuffer(stream_);
    const VertexLayout layout = c.Layout;
    const int stride = c.Stride, n = c.Vertices;
    GLBuffer& g = UploadBuffer(stream_, *b);
    // The hidden index counts vertices of the buffer's own layout and stride. A draw that reads
    // the bytes any other way needs the corners as written.
    bool indexed = g.Ibo && layout == b->Layout && stride == VertexStride(layout);
    GLuint vbo = indexed ? g.Vbo : RawVbo(g, *b);
    // Prepare fails when the program for the current state could not be built; the draw is then
    // dropped.
    if (!Prepare(layout)) return;
    BindVertices(vbo, layout, stride);
    // Two triangles indexed 0 1 2 2 1 3, drawn from corner 3 with 3 corners: MinFrom[3] is 1,
    // MaxTo[5] is 3, and with two-byte indices the read starts at byte 6. The bounds cover at
    // least what the draw reads and may be wider, as they also count corners after or before the
    // range.
    if (indexed) {
      // Corner k of the buffer is index k: any draw range reads the same vertices, each vertex
      // that repeats in the range is transformed once.
      if (applied_.Ibo != g.Ibo) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
        applied_.Ibo = g.Ibo;
      }
      // The range of vertices the corners read lets the driver fetch and shade just those.
      glDrawRangeElements(PrimitiveMode(type), g.MinFrom[size_t(startVertex)],
                          g.MaxTo[size_t(startVertex + n - 1)], n, g.IndexType,
                          reinterpret_cast<const void*>(intptr_t(startVertex) * g.IndexSize));
    } else {
      glDrawArrays(PrimitiveMode(type), startVertex, n);
    }
    ++stats_.Draws;
  }

  void ReleaseIndexBuffer(BufferId id) override {
    MakeCurrent();
    auto it = glIndexBuffers_.find(id);
    if (it != glIndexBuffers_.end()) {
      // Another index buffer may get this name later, so the cache must forget it.
      if (applied_.Ibo == it->second) applied_.Ibo = kUnknown;
      glDeleteBuffers(1, &it->second);
      glIndexBuffers_.erase(it);
    }
    DeviceState::ReleaseIndexBuffer(id);
  }

  // Draws with the caller's indices; baseVertex is added to each by GL.
  void DrawIndexedPrimitive(Primitive type, BufferId indices, int baseVertex, int startIndex,
                            int primitiveCount) override {
    MakeCurrent();
    IndexedDraw draw;
    if (!CheckIndexedDraw(inScene_, type, indices, baseVertex, startIndex, primitiveCount, draw))
      return;
    GLBuffer& g = UploadBuffer(stream_, *draw.Vertices);
    // The caller's indices number the original corners, so the folded vertices of an indexed
    // buffer would be the wrong ones.
    const GLuint vbo = RawVbo(g, *draw.Vertices); // the corners as written
    if (!Prepare(draw.Layout)) return;
    BindVertices(vbo, draw.Layout, draw.Stride);
    // A first use inserts 0, which marks the buffer as not uploaded. The reference lets FillBuffer
    // store the new name straight into the map.
    GLuint& ibo = glIndexBuffers_[indices];
    if (!ibo) { // indices never change: uploaded at their first draw, with a spare (see GLBuffer)
      std::vector<uint16_t> spare(draw.Indices->Indices);
      spare.push_back(0);
      FillBuffer(ibo, GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(spare.size() * 2), spare.data(),
                 GL_STATIC_DRAW);
      // Filling the buffer also bound it to the current vertex array, so the bind below can be
      // skipped.
      applied_.Ibo = ibo;
      ++stats_.Uploads;
    }
    if (applied_.Ibo != ibo) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
      applied_.Ibo = ibo;
    }
    // The range given to GL is that of the indices before baseVertex is added. For startIndex 6
    // and 3 indices it ends at MaxTo[8], the largest index among the first nine, and the read
    // starts at byte 12.
    const GLuint last = draw.Indices->MaxTo[size_t(startIndex + draw.Count - 1)];
    glDrawRangeElementsBaseVertex(PrimitiveMode(type), 0, last, draw.Count, GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void*>(intptr_t(startIndex) * 2),
                                  baseVertex);
    ++stats_.Draws;
  }

  // Draws from caller memory, which is copied into the stream buffer during the call.
  void DrawPrimitiveUP(Primitive type, int primitiveCount, const void* vertices,
                       int stride) override {
    const DrawCheck c = CheckMemoryDraw(inScene_, type, primitiveCount, vertices, stride);
    if (c.Refused) return;
    MakeCurrent();
    const VertexLayout layout = c.Layout;
    const int n = c.Vertices;
    // The last vertex counts with its layout size and not the full stride, so nothing is read past
    // the caller's array: 4 vertices of a 28-byte layout at stride 32 take 3 * 32 + 28 = 124
    // bytes.
    GLsizeiptr bytes = GLsizeiptr(n - 1) * stride + VertexStride(layout);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // Giving the buffer new empty storage first lets the driver keep the old one for draws still
    // in flight instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
    // The buffer's name is the same on each call, so BindVertices could otherwise take its
    // pointers as still current.
    applied_.Vbo = kUnknown; // the attribute pointers must be set again
    if (!Prepare(layout)) return;
    BindVertices(streamVbo_, layout, stride);
    glDrawArrays(PrimitiveMode(type), 0, n);
    ++stats_.Draws;
  }

  // Copies the back buffer, not a selected render target, as ARGB words with the top row first. On
  // a GL error the pixels come back as zeros and the result is false, with width and height still
  // set.
  bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) override {
    MakeCurrent();
    width = params_.Width;
    height = params_.Height;
    // Every pixel is written by the read: no need to clear them first, unless it fails.
    pixels.resize(size_t(width) * size_t(height));
    // fbo_ is 0 when drawing goes straight into the window, so this line selects the right source
    // in both cases.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Only the read half of the binding was changed; forgetting the cached name makes BindTarget
    // bind both halves again.
    boundFbo_ = kUnknown;
    if (glGetError() != GL_NO_ERROR) {
      std::fill(pixels.begin(), pixels.end(), 0u);
      return false;
    }
    // Offscreen rows are already stored top first. For a height of 4, rows 0 and 3 and rows 1 and
    // 2 change places; the middle row of an odd height stays.
    if (direct_) { // the window's rows go bottom-up
      for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + ptrdiff_t(top) * width,
                         pixels.begin() + ptrdiff_t(top + 1) * width,
                         pixels.begin() + ptrdiff_t(bottom) * width);
    }
    return true;
  }

private:
  // GL side of one texture, where 0 means not created. Allocated tells a texture that has storage
  // from one that merely has a name.
  struct GLTexture {
    GLuint Name = 0;
    GLuint Fbo = 0, Depth = 0; // render targets
    bool Allocated = false;
  };
  // A linked program with the places of its uniforms; -1 means the program does not use that
  // uniform and its upload is skipped. Name 0 records a failed build. Uniform values belong to the
  // program, which is why each one keeps its own versions; they start at 0, below the device's 1,
  // so the first use uploads everything.
  struct Program {
    GLuint Name = 0;
    GLint World = -1, View = -1, Proj = -1, WorldView = -1, NormalMat = -1;
    GLint LightPos = -1, LightDiffuse = -1, LightAmbient = -1, LightRange = -1, LightAtt = -1;
    GLint LitBase = -1, LightAmbientM = -1, LightDiffuseM = -1;
    GLint MatDiffuse = -1, MatAmbient = -1, MatEmissive = -1, Ambient = -1;
    GLint TFactor = -1, AlphaRef = -1, Target = -1, YSign = -1;
    uint64_t Version = 0;      // uniforms uploaded for this device version
    uint64_t WorldVersion = 0; // and for this world matrix
  };
  // What GL was last told. The struct holds nothing but uint32_t, so it can be filled with one
  // byte pattern and compared by memory. Some slots hold device values, such as DepthFunc, others
  // GL names or enums; a slot must be compared in the same terms it was stored in.
  struct Applied {
    uint32_t DepthTest, DepthMask, DepthFunc, Blend, Src, Dst, Equation, Cull, CullFace, Fill;
    uint32_t Program, Vbo, VboLayout, VboStride, Ibo;
    uint32_t Textures[MaxStages];
    uint32_t Sampler[MaxStages][size_t(SS::Count)];
  };

  // Forgets what is known about GL's state, so that the next draw sets it all again.
  void Invalidate() {
    // Bytes of 0xFF make each 32-bit slot equal to kUnknown.
    std::memset(&applied_, 0xFF, sizeof(applied_));
    boundFbo_ = kUnknown;
    keyDirty_ = true;
    ++uniformVersion_;
    glBindVertexArray(vao_);
  }

  // Whether the window's own framebuffer holds what the offscreen back buffer would: 8-bit
  // colour without alpha (destination alpha reads 1) and a depth of 24 bits or more.
  bool WindowMatchesBackBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    boundFbo_ = kUnknown;
    // The attachment type is asked first because asking a missing attachment for its size is a GL
    // error. Missing ones count as size 0, which fails the depth test below and passes the alpha
    // test.
    auto size = [](GLenum attachment, GLenum what) {
      GLint type = GL_NONE, v = 0;
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
      if (type != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &v);
      return v;
    };
    bool ok = size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
              size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
              size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
              size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 0 &&
              size(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) >= 24;
    // Empties GL's error flags, so that an error from these queries is not blamed on a later
    // upload.
    while (glGetError() != GL_NO_ERROR) {
    }
    return ok;
  }

  // The back buffer is the window itself when their sizes match: no scaling pass, and no
  // pixels shaded that the window never shows.
  bool DrawsStraightIntoWindow() const {
    if (!window_ || !windowFits_) return false;
    int w = 0, h = 0;
    app::DrawableSize(window_, w, h);
    return w == params_.Width && h == params_.Height;
  }
  // Offscreen targets are drawn upside down in GL's terms so that row 0 is the top; the window
  // keeps GL's bottom row first. The sign of y and the culled face both follow from this and must
  // agree.
  bool RowsTopFirst() const { return renderTarget_ || !direct_; }

  // Expects the old targets to be gone and fbo_ to be 0, which the direct case relies on as the
  // window's framebuffer. Callers follow it with Invalidate, since it changes GL state past the
  // cache. False means the offscreen framebuffer is incomplete.
  bool MakeTargets() {
    direct_ = DrawsStraightIntoWindow();
    if (direct_) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      boundFbo_ = 0;
      ClearNewBackBuffer();
      return true;
    }
    glGenFramebuffers(1, &fbo_);
    // A texture, so that present can scale it into the window with a program of its own.
    glGenTextures(1, &color_);
    // Binding on the unit reserved for presenting leaves the texture bindings of the stages as the
    // cache remembers them.
    glActiveTexture(GLenum(GL_TEXTURE0 + kPresentUnit));
    glBindTexture(GL_TEXTURE_2D, color_);
    // There is a single level; without this limit GL would expect a full mipmap chain before it
    // calls the texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // No alpha: the old back buffers were X8R8G8B8 or R5G6B5, so destination alpha reads 1.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, params_.Width, params_.Height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (params_.DepthBuffer) {
      glGenRenderbuffers(1, &depth_);
      glBindRenderbuffer(GL_RENDERBUFFER, depth_);
      // Depth only: nothing draws with a stencil, and a clear of depth beside one must keep it.
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, params_.Width, params_.Height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    boundFbo_ = fbo_;
    ClearNewBackBuffer();
    return ok;
  }
  // A new back buffer starts black with a far depth, not with whatever memory held.
  void ClearNewBackBuffer() {
    glViewport(0, 0, params_.Width, params_.Height);
    // A depth clear has no effect while the mask is off, and the last draw may have left it so.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void DestroyTargets() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    // Zeroing makes a second call harmless and turns fbo_ into the window's framebuffer for a
    // direct back buffer.
    fbo_ = color_ = depth_ = 0;
  }

  // Scales the back buffer into the window (w x h, bound). Drawn rather than blitted: a blit
  // costs the software rasteriser a long first compile of shaders of its own on every start.
  void DrawBackBuffer(int w, int h) {
    // The program is built at the first scaled present, so a device that draws directly does not
    // pay for it.
    if (!present_.Program) {
      std::string log;
      present_.Program = BuildPresentProgram(log);
      if (!present_.Program) {
        app::LogFailure("gl: the present program failed: " + log);
        // Remembered as failed, so it is neither compiled nor logged again on later frames. The
        // window then shows just the black clear.
        present_.Program = kUnknown;
      } else {
        present_.Target = glGetUniformLocation(present_.Program, "uTarget");
        glUseProgram(present_.Program);
        glUniform1i(glGetUniformLocation(present_.Program, "uBack"), kPresentUnit);
      }
      glGenVertexArrays(1, &present_.Vao);
      glGenSamplers(1, &present_.Sampler);
      glSamplerParameteri(present_.Sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glSamplerParameteri(present_.Sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glSamplerParameteri(present_.Sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glSamplerParameteri(present_.Sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindSampler(kPresentUnit, present_.Sampler);
    }
    if (present_.Program == kUnknown) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The scene may have left wireframe on, which would draw the covering triangle as lines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The four states changed above are forgotten, so the next draw puts back what the scene asks
    // for.
    applied_.DepthTest = applied_.Blend = applied_.Cull = applied_.Fill = kUnknown;
    glUseProgram(present_.Program);
    applied_.Program = kUnknown;
    glUniform2f(present_.Target, float(w), float(h));
    glActiveTexture(GLenum(GL_TEXTURE0 + kPresentUnit));
    glBindTexture(GL_TEXTURE_2D, color_);
    // A core profile refuses to draw without a vertex array. This one is empty, so the three
    // vertices carry no attributes and the scene's attribute setup stays untouched.
    glBindVertexArray(present_.Vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // BindVertices and the index binds act on whatever vertex array is bound, and the cache
    // describes vao_.
    glBindVertexArray(vao_);
  }

  // A GL error after a resource's storage was made, told with the resource's label.
  static void TellUploadError(const char* kind, uint32_t id, const std::string& label) {
    GLenum e = glGetError();
    if (e != GL_NO_ERROR)
      app::LogFailure("gl: " + std::string(kind) + " " + std::to_string(id) + " (" + label +
                      ") could not be uploaded: GL error " + std::to_string(e));
  }

  void DestroyGLTexture(GLTexture& t) {
    if (t.Fbo) glDeleteFramebuffers(1, &t.Fbo);
    if (t.Depth) glDeleteRenderbuffers(1, &t.Depth);
    if (t.Name) glDeleteTextures(1, &t.Name);
    // Cleared so that the entry reads as not created if it is used again.
    t = {};
  }

  // Makes sure the GL texture exists and holds the CPU copy; returns its name.
  GLuint UploadTexture(TextureId id, int unit) {
    // An unknown id gives 0, and binding that leaves the unit without a texture.
    TextureData* t = FindTexture(id);
    if (!t) return 0;
    GLTexture& g = glTextures_[id];
    if (!g.Name) glGenTextures(1, &g.Name);
    // The usual case on a draw: nothing changed since the last upload.
    if (!t->Dirty && g.Allocated) return g.Name;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, g.Name);
    // Uploading needs the texture bound anyway. Recording it here saves Prepare a second bind and
    // keeps the cache true for the other callers.
    applied_.Textures[unit] = g.Name;
    PixelTransfer px = Transfer(t->Desc.Fmt);
    int levels = t->Desc.RenderTarget ? 1 : t->Desc.Levels;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    bool missing = false;
    for (int l = 0; l < levels; ++l) {
      // Each level halves the sides but stops at 1: level 5 of a 64 x 16 texture is 2 x 1, as 16
      // >> 5 would be 0.
      int w = std::max(1, t->Desc.Width >> l), h = std::max(1, t->Desc.Height >> l);
      // A render target nobody wrote on the CPU gets storage without content, since it will be
      // drawn into.
      const void* data =
          t->Desc.RenderTarget && !t->Written[0] ? nullptr : t->Levels[size_t(l)].data();
      if (l > 0 && !t->Written[size_t(l)]) missing = true;
      glTexImage2D(GL_TEXTURE_2D, l, px.Internal, w, h, 0, px.Format, px.Type, data);
    }
    // Levels nobody filled are made from level 0, so a mipmapped sampler shows the image.
    if (missing) {
      // This fills all levels above 0, including those that came with data of their own, so the
      // loop after it uploads the written ones again.
      glGenerateMipmap(GL_TEXTURE_2D);
      for (int l = 1; l < levels; ++l) {
        if (!t->Written[size_t(l)]) continue;
        int w = std::max(1, t->Desc.Width >> l), h = std::max(1, t->Desc.Height >> l);
        glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, w, h, px.Format, px.Type,
                        t->Levels[size_t(l)].data());
      }
    }
    TellUploadError("texture", id.Value, t->Label);
    // Cleared after the upload; from now on draws reuse the GL copy until the CPU copy changes.
    t->Dirty = false;
    g.Allocated = true;
    ++stats_.Uploads;
    return g.Name;
  }

  // Returns the framebuffer that draws into a texture, made on first request with a depth buffer
  // of its own, or 0 on failure.
  GLuint RenderTargetFbo(TextureId id) {
    TextureData* t = FindTexture(id);
    if (!t) return 0;
    // Runs even when the framebuffer exists, so pixels written on the CPU since then reach the
    // texture before it is drawn into.
    GLuint name = UploadTexture(id, 0);
    GLTexture& g = glTextures_[id];
    if (g.Fbo) return g.Fbo;
    glGenFramebuffers(1, &g.Fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.Fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glGenRenderbuffers(1, &g.Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, g.Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t->Desc.Width, t->Desc.Height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              g.Depth);
    // The binding was changed without setting a matching viewport in the cache's terms; BindTarget
    // will set both.
    boundFbo_ = kUnknown;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      app::LogFailure("gl: render target " + std::to_string(id.Value) + " (" + t->Label +
                      ") is incomplete");
      glDeleteFramebuffers(1, &g.Fbo);
      glDeleteRenderbuffers(1, &g.Depth);
      // Zeroed so that the next request tries again rather than returning a deleted name.
      g.Fbo = g.Depth = 0;
      return 0;
    }
    glViewport(0, 0, t->Desc.Width, t->Desc.Height);
    glDepthMask(GL_TRUE);
    applied_.DepthMask = 1;
    glClearDepth(1.0);
    // New depth storage has undefined content. Colour is left alone because the texture may hold
    // an uploaded image.
    glClear(GL_DEPTH_BUFFER_BIT);
    return g.Fbo;
  }

  void TargetSize(int& w, int& h) const {
    w = params_.Width;
    h = params_.Height;
    if (renderTarget_)
      if (const TextureData* t = FindTexture(renderTarget_)) w = t->Desc.Width, h = t->Desc.Height;
  }

  // Makes the recorded target GL's current one. Clear and Prepare call it, so selecting a target
  // that is then not drawn to costs no bind.
  void BindTarget() {
    GLuint fbo = fbo_;
    if (renderTarget_) {
      auto it = glTextures_.find(renderTarget_);
      if (it != glTextures_.end() && it->second.Fbo) fbo = it->second.Fbo;
      // What is drawn into the texture is newer than its CPU copy.
      if (TextureData* t = FindTexture(renderTarget_)) t->Dirty = false;
    }
    // The viewport is set together with the binding, so skipping one is right only if both are
    // still in force. Code that changes either has to reset boundFbo_.
    if (boundFbo_ == fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    int w = 0, h = 0;
    TargetSize(w, h);
    glViewport(0, 0, w, h);
    boundFbo_ = fbo;
  }

  // A vertex buffer on the GPU. A static buffer whose corners repeat (mesh files list the corners
  // of every triangle) is held as its distinct vertices plus one index per corner; the corners as
  // written are uploaded too only when a draw reads them with another layout or stride.
  struct GLBuffer {
    GLuint Vbo = 0;     // the distinct vertices when Ibo is set, else the corners as written
    GLuint Ibo = 0;     // index of every corner
    GLuint Corners = 0; // the corners as written, beside an index
    GLenum IndexType = GL_UNSIGNED_INT;
    int IndexSize = 4;
    // Beside an index: the smallest index of corners k.. and the largest of corners ..k, so that
    // a draw can name the vertices it reads. The index holds one spare entry past the corners:
    // some drivers fetch a draw's vertex range in one go only when the draw ends before the
    // index buffer does.
    std::vector<uint32_t> MinFrom, MaxTo;
  };

  // The caller must also forget applied_.Vbo and applied_.Ibo, as this static function cannot
  // reach the cache.
  static void DestroyGLBuffer(GLBuffer& g) {
    GLuint names[3] = {g.Vbo, g.Ibo, g.Corners};
    for (GLuint n : names)
      if (n) glDeleteBuffers(1, &n);
    g = GLBuffer{};
  }

  // Indexes the corners by their bytes; false when too few repeat to be worth it.
  static bool IndexCorners(const BufferData& b, std::vector<uint8_t>& distinct,
                           std::vector<uint32_t>& index) {
    const int stride = VertexStride(b.Layout);
    // Dynamic buffers change too often to be indexed again each time, and a size that is no
    // multiple of the stride has no whole number of corners.
    if (b.Dynamic || stride <= 0 || b.Bytes % stride != 0) return false;
    const size_t n = size_t(b.Bytes / stride);
    if (n < 6) return false;
    // The keys are views into b.Data and not copies, so the data must stay put until the function
    // returns.
    std::unordered_map<std::string_view, uint32_t> seen;
    seen.reserve(n);
    index.resize(n);
    const auto* data = reinterpret_cast<const char*>(b.Data.data());
    for (size_t k = 0; k < n; ++k) {
      std::string_view v(data + k * size_t(stride), size_t(stride));
      // The new number is the map's size before the insert, so distinct vertices are counted 0, 1,
      // 2 in the order they first appear. A repeated corner gets the number it had.
      auto [it, added] = seen.try_emplace(v, uint32_t(seen.size()));
      index[k] = it->second;
    }
    // For 12 corners the limit is 9 distinct ones: 9 * 4 = 36 is not above 36 and is indexed, 10 *
    // 4 = 40 is above and is not. Index then holds numbers the caller ignores.
    if (seen.size() * 4 > n * 3) return false; // fewer than a quarter repeat
    distinct.resize(seen.size() * size_t(stride));
    // The map has no useful order, so each vertex is copied to the place its number gives.
    for (const auto& [v, i] : seen)
      std::memcpy(&distinct[size_t(i) * size_t(stride)], v.data(), v.size());
    return true;
  }

  // Creates the buffer on first use and replaces its whole storage. It leaves the buffer bound, so
  // callers have to correct the cache: an element buffer binds to the current vertex array, a
  // vertex buffer replaces the last array binding.
  static void FillBuffer(GLuint& name, GLenum target, GLsizeiptr bytes, const void* data,
                         GLenum usage) {
    if (!name) glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, bytes, data, usage);
  }

  // Brings the GL copy of a vertex buffer up to date and empties its dirty range. The first use
  // and a changed indexed buffer go through the full path, others copy just the changed bytes.
  GLBuffer& UploadBuffer(BufferId id, BufferData& b) {
    GLBuffer& g = glBuffers_[id];
    bool first = !g.Vbo;
    if (!first && b.DirtyEnd <= b.DirtyBegin) return g;
    applied_.Vbo = kUnknown;
    ++stats_.Uploads;
    // An indexed buffer cannot take this shortcut, because a changed corner can alter which
    // vertices are distinct and so every number after it.
    if (!first && !g.Ibo) { // the corners as written: only the changed bytes
      glBindBuffer(GL_ARRAY_BUFFER, g.Vbo);
      glBufferSubData(GL_ARRAY_BUFFER, b.DirtyBegin, b.DirtyEnd - b.DirtyBegin,
                      b.Data.data() + b.DirtyBegin);
      b.DirtyBegin = b.DirtyEnd = 0;
      return g;
    }
    std::vector<uint8_t> distinct;
    std::vector<uint32_t> index;
    // This copy holds the bytes from before the change. RawVbo makes a new one when a draw needs
    // it.
    if (g.Corners) glDeleteBuffers(1, &g.Corners);
    g.Corners = 0;
    if (IndexCorners(b, distinct, index)) {
      FillBuffer(g.Vbo, GL_ARRAY_BUFFER, GLsizeiptr(distinct.size()), distinct.data(),
                 GL_STATIC_DRAW);
      // The element binding belongs to the vertex array, which now holds this one.
      if (distinct.size() / size_t(VertexStride(b.Layout)) <= 65536) {
        // With at most 65536 distinct vertices the highest number is 65535, which still fits two
        // bytes.
        std::vector<uint16_t> small(index.begin(), index.end());
        small.push_back(0); // spare
        FillBuffer(g.Ibo, GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(small.size() * 2), small.data(),
                   GL_STATIC_DRAW);
        g.IndexType = GL_UNSIGNED_SHORT;
        g.IndexSize = 2;
      } else {
        index.push_back(0); // spare
        FillBuffer(g.Ibo, GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index.size() * 4), index.data(),
                   GL_STATIC_DRAW);
        // Taken off again so that the tables below get one entry per corner, as they do in the
        // two-byte case.
        index.pop_back();
        g.IndexType = GL_UNSIGNED_INT;
        g.IndexSize = 4;
      }
      applied_.Ibo = g.Ibo;
      g.MinFrom.resize(index.size());
      g.MaxTo.resize(index.size());
      uint32_t hi = 0, lo = std::numeric_limits<uint32_t>::max();
      // Running maximum from the front and, below, running minimum from the back. For index 0 1 2
      // 2 1 3, MaxTo is 0 1 2 2 2 3 and MinFrom is 0 1 1 1 1 3.
      for (size_t k = 0; k < index.size(); ++k) g.MaxTo[k] = hi = std::max(hi, index[k]);
      for (size_t k = index.size(); k-- > 0;) g.MinFrom[k] = lo = std::min(lo, index[k]);
    } else {
      // A buffer whose corners no longer repeat enough goes back to plain corners, and Ibo 0 is
      // what tells the draws so.
      if (g.Ibo) glDeleteBuffers(1, &g.Ibo);
      g.Ibo = 0;
      g.MinFrom.clear();
      g.MaxTo.clear();
      FillBuffer(g.Vbo, GL_ARRAY_BUFFER, b.Bytes, b.Data.data(),
                 b.Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    TellUploadError("vertex buffer", id.Value, b.Label);
    b.DirtyBegin = b.DirtyEnd = 0;
    return g;
  }

  // The corners as written, for a draw that reads an indexed buffer another way.
  GLuint RawVbo(GLBuffer& g, const BufferData& b) {
    // A buffer without an index already holds the corners as written.
    if (!g.Ibo) return g.Vbo;
    // The second copy costs memory, so it is made by the first draw that needs it and kept until
    // the data changes.
    if (!g.Corners) {
      FillBuffer(g.Corners, GL_ARRAY_BUFFER, b.Bytes, b.Data.data(), GL_STATIC_DRAW);
      applied_.Vbo = kUnknown;
    }
    return g.Corners;
  }

  void BindVertices(GLuint vbo, VertexLayout layout, int stride) {
    // Attribute pointers depend on buffer, layout and stride together; all three must match to
    // keep them.
    if (applied_.Vbo == vbo && applied_.VboLayout == uint32_t(layout) &&
        applied_.VboStride == uint32_t(stride))
      return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // An attribute left on from the previous layout would still read its old buffer, which may be
    // shorter or deleted.
    for (GLuint a = 0; a < 5; ++a) glDisableVertexAttribArray(a);
    // Offsets are bytes from the start of a vertex; the stride is the caller's and can exceed the
    // layout.
    auto attr = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, int offset) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, size, type, norm, stride,
                            reinterpret_cast<const void*>(intptr_t(offset)));
    };
    switch (layout) {
    case VertexLayout::Mesh:
      attr(0, 3, GL_FLOAT, GL_FALSE, 0);
      attr(1, 3, GL_FLOAT, GL_FALSE, 12);
      // GL_BGRA as the size makes GL read the four bytes as blue, green, red, alpha, the memory
      // order of an ARGB word on a little-endian machine, and the normalised flag maps 0..255 to
      // 0..1.
      attr(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24);
      attr(3, 2, GL_FLOAT, GL_FALSE, 28);
      break;
    case VertexLayout::Lightmap:
      attr(0, 3, GL_FLOAT, GL_FALSE, 0);
      attr(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 12);
      attr(3, 2, GL_FLOAT, GL_FALSE, 16);
      attr(4, 2, GL_FLOAT, GL_FALSE, 24);
      break;
    case VertexLayout::Screen:
      // Four floats: screen vertices bring their own fourth component, and BuildKey turns lighting
      // off for them.
      attr(0, 4, GL_FLOAT, GL_FALSE, 0);
      attr(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
      attr(3, 2, GL_FLOAT, GL_FALSE, 20);
      break;
    default:
      break;
    }
    // Attributes a layout lacks read as zero (no normal: only ambient light reaches it).
    glVertexAttrib4f(1, 0, 0, 0, 0);
    glVertexAttrib4f(4, 0, 0, 0, 0);
    applied_.Vbo = vbo;
    applied_.VboLayout = uint32_t(layout);
    applied_.VboStride = uint32_t(stride);
  }

  // Boils the recorded states down to what changes the shader's text. States that cannot matter
  // are brought to one fixed value, so that different settings with the same picture share a
  // program.
  ShaderKey BuildKey(VertexLayout layout) const {
    ShaderKey k;
    k.Layout = layout;
    k.Lighting = layout != VertexLayout::Screen && rs_[size_t(RS::Lighting)] != 0;
    k.ColorVertex = rs_[size_t(RS::ColorVertex)] != 0;
    k.DiffuseSource = uint8_t(rs_[size_t(RS::DiffuseMaterialSource)]);
    k.AmbientSource = uint8_t(rs_[size_t(RS::AmbientMaterialSource)]);
    k.NormalizeNormals = rs_[size_t(RS::NormalizeNormals)] != 0;
    // 0 stands for no alpha test, so the comparison left in the state while the test is off does
    // not split programs.
    k.AlphaFunc = rs_[size_t(RS::AlphaTestEnable)] ? uint8_t(rs_[size_t(RS::AlphaFunc)]) : 0;
    k.ClipZeroToOne = clipControl_;
    k.StageCount = 0;
    for (int s = 0; s < MaxStages; ++s) {
      const auto& t = tss_[size_t(s)];
      StageKey st;
      st.ColorOp = uint8_t(t[size_t(TSS::ColorOp)]);
      // The first stage that is disabled or has an operation past Lerp ends the cascade, whatever
      // later stages contain. Those stay at their defaults in the key.
      if (st.ColorOp == top::Disable || st.ColorOp == 0 || st.ColorOp > top::Lerp) break;
      st.ColorArg[0] = uint8_t(t[size_t(TSS::ColorArg0)]);
      st.ColorArg[1] = uint8_t(t[size_t(TSS::ColorArg1)]);
      st.ColorArg[2] = uint8_t(t[size_t(TSS::ColorArg2)]);
      st.AlphaOp = uint8_t(t[size_t(TSS::AlphaOp)]);
      if (st.AlphaOp > top::Lerp) st.AlphaOp = top::Disable;
      st.AlphaArg[0] = uint8_t(t[size_t(TSS::AlphaArg0)]);
      st.AlphaArg[1] = uint8_t(t[size_t(TSS::AlphaArg1)]);
      st.AlphaArg[2] = uint8_t(t[size_t(TSS::AlphaArg2)]);
      st.ResultTemp = (t[size_t(TSS::ResultArg)] & ta::SelectMask) == ta::Temp;
      // The low bits name the coordinate set and the upper half the source: 0x00020001 gives set 1
      // and source 2.
      uint32_t tci = t[size_t(TSS::TexCoordIndex)];
      st.CoordSet = uint8_t(tci & 7);
      st.CoordSource = uint8_t((tci >> 16) & 0xF);
      st.HasTexture = stageTextures_[size_t(s)] != 0;
      // A stage that reads a texture it does not have ends the cascade.
      if (!st.HasTexture && StageReadsTexture(st)) break;
      // Stored only once the stage has passed the tests, so the stages below StageCount are
      // complete and without gaps.
      k.Stages[size_t(s)] = st;
      k.StageCount = uint8_t(s + 1);
    }
    if (k.Lighting) {
      const Light* lights[8];
      k.LightCount = uint8_t(ActiveLights(lights));
      for (int i = 0; i < k.LightCount; ++i) {
        const Light& l = *lights[i];
        // A range of the largest float or infinity means no cut-off, and the shader can leave the
        // distance test out.
        k.LightRange[size_t(i)] = !(l.Range >= std::numeric_limits<float>::max());
        // Constant 1 alone counts as none, factors 0, 0.5, 0 as linear and 1, 0.5, 0 as general.
        // All zeros meet both tests, and none is tried first.
        bool none = l.Attenuation1 == 0 && l.Attenuation2 == 0 &&
                    (l.Attenuation0 == 1 || l.Attenuation0 == 0);
        bool linear = l.Attenuation0 == 0 && l.Attenuation2 == 0;
        k.LightAtten[size_t(i)] = none ? kAttenNone : linear ? kAttenLinear : kAttenGeneral;
      }
    }
    // States the program cannot show are left out of the key, so that they compile nothing:
    // the material sources only feed lighting, and the normal is only read by lighting and by
    // the coordinate sources made from it.
    if (!k.Lighting) {
      // A default key supplies the neutral values, so they stay right if the defaults change.
      const ShaderKey plain;
      k.ColorVertex = plain.ColorVertex;
      k.DiffuseSource = plain.DiffuseSource;
      k.AmbientSource = plain.AmbientSource;
    }
    bool readsNormal = k.Lighting;
    for (int s = 0; s < k.StageCount; ++s) {
      uint8_t src = k.Stages[size_t(s)].CoordSource;
      readsNormal = readsNormal || src == 1 || src == 3 || src == 4;
    }
    if (!readsNormal || layout == VertexLayout::Screen) k.NormalizeNormals = false;
    // A second pass, because a stage's successor is not known yet while the stage itself is read.
    for (int s = 0; s + 1 < k.StageCount; ++s)
      k.Stages[size_t(s)].NextHasTexture = k.Stages[size_t(s + 1)].HasTexture;
    if (k.StageCount > 0 && k.StageCount < MaxStages)
      k.Stages[size_t(k.StageCount - 1)].NextHasTexture = false;
    return k;
  }

  // The enabled lights in the order the program numbers them, at most eight.
  int ActiveLights(const Light* out[8]) const {
    // BuildKey and UploadUniforms both number lights through this function, so entry i of the
    // uniform arrays meets the range and attenuation kind the key chose for light i. Enabled
    // lights that were never set are passed over.
    int n = 0;
    for (const auto& [index, on] : lightOn_) {
      if (!on || n == 8) continue;
      if (const Light* l = GetLight(index)) out[n++] = l;
    }
    return n;
  }

  Program* FindProgram(const ShaderKey& key) {
    std::string id = key.Id();
    auto it = programs_.find(id);
    // A failed build stays in the map with name 0, so it is not compiled and logged again at each
    // draw.
    if (it != programs_.end()) return it->second.Name ? &it->second : nullptr;
    // References into an unordered_map survive later inserts, which lets program_ keep pointing at
    // an entry while others are added.
    Program& p = programs_[id];
    std::string log;
    p.Name = BuildProgram(key, log);
    ++stats_.ProgramsCompiled;
    if (!p.Name) {
      app::LogFailure("gl: program for state key " + id + " failed: " + log);
      return nullptr;
    }
    auto loc = [&](const char* n) { return glGetUniformLocation(p.Name, n); };
    p.World = loc("uWorld");
    p.View = loc("uView");
    p.Proj = loc("uProj");
    p.WorldView = loc("uWorldView");
    p.NormalMat = loc("uNormalMat");
    p.LightPos = loc("uLightPos");
    p.LightDiffuse = loc("uLightDiffuse");
    p.LightAmbient = loc("uLightAmbient");
    p.LightRange = loc("uLightRange");
    p.LightAtt = loc("uLightAtt");
    p.LitBase = loc("uLitBase");
    p.LightAmbientM = loc("uLightAmbientM");
    p.LightDiffuseM = loc("uLightDiffuseM");
    p.MatDiffuse = loc("uMatDiffuse");
    p.MatAmbient = loc("uMatAmbient");
    p.MatEmissive = loc("uMatEmissive");
    p.Ambient = loc("uAmbient");
    p.TFactor = loc("uTFactor");
    p.AlphaRef = loc("uAlphaRef");
    p.Target = loc("uTarget");
    p.YSign = loc("uYSign");
    // glUniform writes to the program in use. Each sampler is tied to the unit of its stage once,
    // and that never has to be repeated.
    glUseProgram(p.Name);
    applied_.Program = p.Name;
    for (int s = 0; s < MaxStages; ++s) {
      std::string n = "uTex" + std::to_string(s);
      GLint l = glGetUniformLocation(p.Name, n.c_str());
      if (l >= 0) glUniform1i(l, s);
    }
    return &p;
  }

  // Uploads what depends on the world matrix: the matrix itself, world then view, and the normal
  // matrix.
  void UploadWorld(Program& p) {
    p.WorldVersion = worldVersion_;
    const glm::mat4& world = transforms_[size_t(Transform::World)];
    const glm::mat4& view = transforms_[size_t(Transform::View)];
    glm::mat4 wv = view * world;
    if (p.World >= 0) glUniformMatrix4fv(p.World, 1, GL_FALSE, glm::value_ptr(world));
    if (p.WorldView >= 0) glUniformMatrix4fv(p.WorldView, 1, GL_FALSE, glm::value_ptr(wv));
    if (p.NormalMat >= 0) {
      // The inverse transpose keeps normals at right angles to surfaces under uneven scaling: a
      // scale of 2, 1, 1 acts on normals as 0.5, 1, 1.
      glm::mat3 nm = glm::inverseTranspose(glm::mat3(wv));
      glUniformMatrix3fv(p.NormalMat, 1, GL_FALSE, glm::value_ptr(nm));
    }
  }

  void UploadUniforms(Program& p) {
    // With the general version current, at most the world matrices are out of date. This is the
    // cheap path for many meshes drawn with one set of states.
    if (p.Version == uniformVersion_) {
      if (p.WorldVersion != worldVersion_) UploadWorld(p);
      return;
    }
    p.Version = uniformVersion_;
    UploadWorld(p);
    const glm::mat4& view = transforms_[size_t(Transform::View)];
    const glm::mat4& proj = transforms_[size_t(Transform::Projection)];
    if (p.View >= 0) glUniformMatrix4fv(p.View, 1, GL_FALSE, glm::value_ptr(view));
    if (p.Proj >= 0) glUniformMatrix4fv(p.Proj, 1, GL_FALSE, glm::value_ptr(proj));
    const glm::vec3 ma(material_.Ambient[0], material_.Ambient[1], material_.Ambient[2]);
    const glm::vec3 md(material_.Diffuse[0], material_.Diffuse[1], material_.Diffuse[2]);
    if (p.LightPos >= 0) {
      glm::vec3 pos[8], ambM[8], difM[8];
      glm::vec4 dif[8], amb[8];
      float range[8];
      glm::vec3 att[8];
      const Light* lights[8];
      int count = ActiveLights(lights);
      int n = 0;
      for (; n < count; ++n) {
        const Light* l = lights[n];
        // Lights are placed in view space, with 1 as the fourth component so that the view's
        // translation applies.
        pos[n] = glm::vec3(view * glm::vec4(l->Position[0], l->Position[1], l->Position[2], 1));
        dif[n] = glm::vec4(l->Diffuse[0], l->Diffuse[1], l->Diffuse[2], l->Diffuse[3]);
        amb[n] = glm::vec4(l->Ambient[0], l->Ambient[1], l->Ambient[2], l->Ambient[3]);
        range[n] = l->Range;
        att[n] = glm::vec3(l->Attenuation0, l->Attenuation1, l->Attenuation2);
        // The products of material and light colour are formed once here, for programs that take
        // them ready made.
        ambM[n] = ma * glm::vec3(amb[n]);
        difM[n] = md * glm::vec3(dif[n]);
      }
      // count can be below the number of slots, and with no light there is nothing to send.
      if (n > 0) {
        glUniform3fv(p.LightPos, n, glm::value_ptr(pos[0]));
        glUniform4fv(p.LightDiffuse, n, glm::value_ptr(dif[0]));
        glUniform4fv(p.LightAmbient, n, glm::value_ptr(amb[0]));
        glUniform1fv(p.LightRange, n, range);
        glUniform3fv(p.LightAtt, n, glm::value_ptr(att[0]));
        glUniform3fv(p.LightAmbientM, n, glm::value_ptr(ambM[0]));
        glUniform3fv(p.LightDiffuseM, n, glm::value_ptr(difM[0]));
      }
    }
    if (p.LitBase >= 0) {
      const glm::vec3 e(material_.Emissive[0], material_.Emissive[1], material_.Emissive[2]);
      // The part of lit colour that no light changes: emissive plus global ambient times the
      // material's ambient.
      const glm::vec3 base = e + glm::vec3(UnpackColor(rs_[size_t(RS::Ambient)])) * ma;
      glUniform3fv(p.LitBase, 1, glm::value_ptr(base));
    }
    if (p.MatDiffuse >= 0) glUniform4fv(p.MatDiffuse, 1, material_.Diffuse);
    if (p.MatAmbient >= 0) glUniform4fv(p.MatAmbient, 1, material_.Ambient);
    if (p.MatEmissive >= 0) glUniform4fv(p.MatEmissive, 1, material_.Emissive);
    if (p.Ambient >= 0) {
      glm::vec4 a = UnpackColor(rs_[size_t(RS::Ambient)]);
      glUniform4fv(p.Ambient, 1, glm::value_ptr(a));
    }
    if (p.TFactor >= 0) {
      glm::vec4 f = UnpackColor(rs_[size_t(RS::TextureFactor)]);
      glUniform4fv(p.TFactor, 1, glm::value_ptr(f));
    }
    // Sent on the 0 to 255 scale, not divided: a reference of 128 arrives as 128.0.
    if (p.AlphaRef >= 0) glUniform1f(p.AlphaRef, float(rs_[size_t(RS::AlphaRef)] & 255));
    if (p.Target >= 0) {
      int w = 0, h = 0;
      TargetSize(w, h);
      glUniform2f(p.Target, float(w), float(h));
    }
    if (p.YSign >= 0) glUniform1f(p.YSign, RowsTopFirst() ? -1.0f : 1.0f);
  }

  // Runs set only when the value differs from the remembered one. The slot must describe just the
  // state that set changes.
  template <typename F> void Apply(uint32_t& slot, uint32_t value, F&& set) {
    if (slot == value) return;
    slot = value;
    set();
  }

  // Sends the states that are not part of a program: depth, blending, culling and fill mode.
  void ApplyFixedStates() {
    uint32_t z = params_.DepthBuffer && rs_[size_t(RS::ZEnable)] != 0;
    Apply(applied_.DepthTest, z, [&] { z ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); });
    uint32_t zw = rs_[size_t(RS::ZWriteEnable)] != 0;
    Apply(applied_.DepthMask, zw, [&] { glDepthMask(zw ? GL_TRUE : GL_FALSE); });
    uint32_t zf = rs_[size_t(RS::ZFunc)];
    Apply(applied_.DepthFunc, zf, [&] { glDepthFunc(CompareFunc(zf)); });
    uint32_t be = rs_[size_t(RS::AlphaBlendEnable)] != 0;
    Apply(applied_.Blend, be, [&] { be ? glEnable(GL_BLEND) : glDisable(GL_BLEND); });
    // Factors and equation are left as they are while blending is off. The cache still holds what
    // GL has, so they are compared correctly when it comes on.
    if (be) {
      uint32_t src = rs_[size_t(RS::SrcBlend)], dst = rs_[size_t(RS::DestBlend)];
      // These two source values fix both factors and override the destination state: BothSrcAlpha
      // becomes source alpha with inverse source alpha.
      if (src == blend::BothSrcAlpha) src = blend::SrcAlpha, dst = blend::InvSrcAlpha;
      if (src == blend::BothInvSrcAlpha) src = blend::InvSrcAlpha, dst = blend::SrcAlpha;
      if (applied_.Src != src || applied_.Dst != dst) {
        applied_.Src = src;
        applied_.Dst = dst;
        glBlendFunc(BlendFactor(src), BlendFactor(dst));
      }
      uint32_t op = rs_[size_t(RS::BlendOp)];
      Apply(applied_.Equation, op, [&] { glBlendEquation(BlendEquation(op)); });
    }
    // Where rows are stored top first, the old device's screen winding is GL's: what it calls
    // counter-clockwise is clockwise there. A window keeps GL's rows, and so the opposite.
    uint32_t cm = rs_[size_t(RS::CullMode)];
    uint32_t cullOn = cm == cull::CW || cm == cull::CCW;
    Apply(applied_.Cull, cullOn,
          [&] { cullOn ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE); });
    if (cullOn) {
      // CCW culls back faces with rows top first and front faces in the window; CW does the
      // reverse. This assumes GL's initial front face, counter-clockwise.
      uint32_t face = (cm == cull::CCW) == RowsTopFirst() ? GL_BACK : GL_FRONT;
      Apply(applied_.CullFace, face, [&] { glCullFace(GLenum(face)); });
    }
    uint32_t fm = rs_[size_t(RS::FillMode)];
    Apply(applied_.Fill, fm, [&] {
      glPolygonMode(GL_FRONT_AND_BACK, fm == fill::Wireframe ? GL_LINE
                                       : fm == fill::Point   ? GL_POINT
                                                             : GL_FILL);
    });
  }

  // Sends a stage's sampler states when any of them differs from what its sampler object holds.
  void ApplySampler(int s) {
    auto& a = applied_.Sampler[s];
    const auto& v = ss_[size_t(s)];
    // Compares the whole row at once, which needs the recorded row to be uint32_t values in the
    // order of SS, as the cache's row is.
    if (std::memcmp(a, v.data(), sizeof(a)) == 0) return;
    std::memcpy(a, v.data(), sizeof(a));
    GLuint smp = samplers_[s];
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, GLint(AddressMode(v[size_t(SS::AddressU)])));
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, GLint(AddressMode(v[size_t(SS::AddressV)])));
    // Filters above Linear count as linear here and for minification.
    bool magLinear = v[size_t(SS::MagFilter)] >= filter::Linear;
    bool minLinear = v[size_t(SS::MinFilter)] >= filter::Linear;
    // GL folds the mipmap filter into the minification one. Linear with mip Point gives
    // GL_LINEAR_MIPMAP_NEAREST; a mip filter below Point samples level 0 alone.
    uint32_t mip = v[size_t(SS::MipFilter)];
    GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == filter::Point)
      min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip >= filter::Linear) min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, min);
  }

  // Brings GL in line with the recorded states before a draw; false means there is no program and
  // the draw must be skipped. It does not touch the vertex pointers, which BindVertices sets.
  bool Prepare(VertexLayout layout) {
    // Comes before the textures are looked at, as it marks the target's CPU copy as outdated so
    // that no upload overwrites what was drawn.
    BindTarget();
    if (keyDirty_ || layout != keyLayout_) {
      // Most state changes between draws leave the key as it was: no need to look it up.
      ShaderKey key = BuildKey(layout);
      if (!program_ || !(key == key_)) {
        key_ = key;
        program_ = FindProgram(key_);
      }
      keyLayout_ = layout;
      keyDirty_ = false;
    }
    // The failure was logged when the build was tried.
    if (!program_) return false;
    Apply(applied_.Program, program_->Name, [&] { glUseProgram(program_->Name); });
    UploadUniforms(*program_);
    ApplyFixedStates();
    for (int s = 0; s < key_.StageCount; ++s) {
      if (!key_.Stages[size_t(s)].HasTexture) continue;
      TextureId id = stageTextures_[size_t(s)];
      if (id == renderTarget_) continue; // never sample the texture being drawn into
      // Upload and bind may both happen on unit s; when the upload did bind, the cache already
      // shows the name and the next test is false.
      GLuint name = UploadTexture(id, s);
      if (applied_.Textures[s] != name) {
        glActiveTexture(GLenum(GL_TEXTURE0 + s));
        glBindTexture(GL_TEXTURE_2D, name);
        applied_.Textures[s] = name;
      }
      ApplySampler(s);
    }
    return true;
  }

  // Another window of the process may have taken the thread's context.
  void MakeCurrent() {
    // A borrowed context has a null ctx_ and is left to its owner to keep current.
    if (window_ && ctx_ && SDL_GL_GetCurrentContext() != ctx_) SDL_GL_MakeCurrent(window_, ctx_);
  }

  SDL_Window* window_;
  SDL_GLContext ctx_;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0; // the back buffer: colour texture, depth buffer
  bool windowFits_ = false;                // the window's framebuffer has the back buffer's formats
  bool direct_ = false;                    // the back buffer is the window's framebuffer (fbo_ 0)
  // The window pass: its own unit beyond the stages', so no stage binding is disturbed.
  static constexpr int kPresentUnit = MaxStages;
  // Program is 0 until the first scaled present and kUnknown after a failed build.
  struct {
    GLuint Program = 0, Vao = 0, Sampler = 0;
    GLint Target = -1;
  } present_;
  GLuint vao_ = 0, streamVbo_ = 0;
  GLuint samplers_[MaxStages] = {};
  // The framebuffer in force together with its viewport, or kUnknown when either may have changed.
  uint32_t boundFbo_ = kUnknown;
  bool inScene_ = false;
  bool lost_ = false;
  bool clipControl_ = false;
  // The maps hold the GL side; the CPU copies sit in DeviceState under the same ids. Entries
  // appear at first use, so a resource that is never drawn has none.
  std::unordered_map<TextureId, GLTexture> glTextures_;
  std::unordered_map<BufferId, GLBuffer> glBuffers_;
  std::unordered_map<BufferId, GLuint> glIndexBuffers_;
  std::unordered_map<std::string, Program> programs_;
  // Zeroed here, which would claim real GL values; Start calls Invalidate before the first draw to
  // mark the slots unknown.
  Applied applied_{};
  bool keyDirty_ = true;
  VertexLayout keyLayout_ = VertexLayout::None;
  ShaderKey key_;
  Program* program_ = nullptr;
  // Counters that grow with each change. A program is up to date when its own copies are equal to
  // them.
  uint64_t uniformVersion_ = 1;
  uint64_t worldVersion_ = 1;
};

} // namespace

// Makes a device with a context of its own in the given window. On failure the result is null and
// error says why.
std::unique_ptr<Device> CreateGLDevice(SDL_Window* window, const PresentParams& params,
                                       std::string& error) {
  if (!window) {
    error = "no window";
    return nullptr;
  }
  // SDL reads these attributes when it creates the context, so they must be set first. Double
  // buffering is needed for the swap in Present.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window, ctx);
  auto dev = std::make_unique<GLDevice>(window, ctx);
  // Dropping the device on failure also deletes the context, which it owns since its construction.
  if (!dev->Start(params, error)) return nullptr;
  return dev;
}

// Makes a device on the context the caller has current and keeps owning. It has no window, so it
// draws offscreen and Present only flushes. The context must be current for each later call and
// for the destructor too, because MakeCurrent does nothing here.
std::unique_ptr<Device> CreateGLDeviceOnCurrentContext(const PresentParams& params,
                                                       std::string& error) {
  auto dev = std::make_unique<GLDevice>(nullptr, nullptr);
  if (!dev->Start(params, error)) return nullptr;
  return dev;
}

} // namespace gfx
