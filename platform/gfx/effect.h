#pragma once
// Effect files without an effect compiler: the first technique of a text effect file and its
// passes, each pass a list of render, texture-stage and sampler state assignments. Shader code
// cannot run on this device layer, so a pass that assigns a vertex or pixel shader fails to
// compile. Begin remembers the states the passes touch, BeginPass applies one pass, End puts
// the remembered states back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

struct StateAssignment : StateRef {
  uint32_t Value = 0;
};

struct EffectPass {
  std::string Name;
  std::vector<StateAssignment> States;
};

class Effect {
public:
  // Compiles effect text; on failure null with the compiler's messages ("name(line): text").
  static std::unique_ptr<Effect> Compile(const std::string& source, const std::string& name,
                                         std::string& messages);
  static std::unique_ptr<Effect> CompileFile(const std::string& path, std::string& messages);

  const std::string& Technique() const { return technique_; }
  const std::vector<EffectPass>& Passes() const { return passes_; }
  int PassCount() const { return int(passes_.size()); }

  // Returns the number of passes; snapshots every state the passes assign.
  int Begin(Device& device);
  bool BeginPass(int pass);
  void EndPass() {}
  void End();
  bool Active() const { return device_ != nullptr; }

private:
  std::string technique_;
  std::vector<EffectPass> passes_;
  Device* device_ = nullptr;
  std::vector<StateAssignment> saved_;
};

} // namespace gfx
