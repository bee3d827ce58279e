// Mesh files as the game spawns them: read, built on the null device, levels selected.
#include <memory>

#include "engine/Vessa3DMeshList.h"
#include "kit/DravoScreen.h"
#include "platform/gfx/null_device.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The screen is made once and never freed, while each input gets a mesh list of its own.
  static TDravoScreen* screen = [] {
    UseQuietNullDevice();
    auto* s = new TDravoScreen(nullptr);
    s->CreateDevice();
    return s;
  }();
  WriteInput("Meshes/F.mesh", data, size);
  TVessa3D_MeshList list(FuzzFolder().string() + "/");
  list.Init(screen, nullptr, nullptr);
  int32_t i = list.AddMeshInfo("F", "", "Meshes\\F.mesh");
  const TVessa3D_MeshInfo& info = *list.Infos[i];
  // A negative index means that the info has no mesh, and it must not be used to index Meshes.
  if (info.MeshIndex >= 0) {
    const TVessa3D_Mesh& mesh = *list.Meshes[info.MeshIndex];
    // Covers a negative distance, zero, an ordinary one and a huge one.
    for (float d : {-1.0f, 0.0f, 100.0f, 1e30f}) info.CullRadius(mesh.SelectLOD(d));
  }
  list.Clear();
  return 0;
}
