// Hostile data: maps that ask for more memory than a map may take, files far too big to read.
#include "tests/support/engine_fixture.h"

#include "engine/Vessa3DMapFile.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DTexture.h"
#include "engine/Vessa3DTextures.h"

namespace {

class HostileData : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitEngine();
  }
  std::string Map(const std::string& body) const {
    return std::string(Vessa3DVersion) + "\r\n" + body;
  }
  // Sparse: big on paper, nothing on disk.
  void WriteSparse(const std::string& rel, uintmax_t bytes) {
    WriteFile(rel, "");
    std::filesystem::resize_file(dir_ / rel, bytes);
  }
};

// Each section is small, together they ask for far more than a map may take.
TEST_F(HostileData, MapsBeyondTheMemoryBudgetAreInError) {
  engine->MapMemoryLimit = 16 << 20;
  std::string textures, emitters = "{?EMITTERS\r\n";
  for (int k = 0; k < 12; ++k)
    textures += "{?TEXTURE\r\nname=T" + std::to_string(k) + "\r\nwidth=1024\r\nheight=1024\r\n" +
                "data=\r\nEND}\r\n";
  for (int k = 0; k < 100; ++k)
    emitters += "emitter=E" + std::to_string(k) + ";maxparticles=100000;\r\n";
  emitters += "END}\r\n";
  for (const std::string& body : {textures, emitters}) {
    boxes.clear();
    WriteFile("Maps/Big.map", Map(body));
    EXPECT_FALSE(engine->LoadMap("Maps\\Big.map"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Critical error: Error in map file!");
    engine->Clear();
  }
  // Within the budget the same sections load, and the next map has a budget of its own.
  boxes.clear();
  WriteFile("Maps/Small.map", Map(textures.substr(0, textures.size() / 6)));
  EXPECT_TRUE(engine->LoadMap("Maps\\Small.map"));
  EXPECT_TRUE(engine->LoadMap("Maps\\Small.map"));
  EXPECT_TRUE(boxes.empty());
}

// A map or a texture file of gigabytes is refused by its size, before it is read.
TEST_F(HostileData, FilesFarTooBigAreNotRead) {
  WriteSparse("Maps/Huge.map", uintmax_t(3) << 30);
  EXPECT_FALSE(engine->LoadMap("Maps\\Huge.map"));
  EXPECT_TRUE(LogHas("ERROR> Unable to read file Maps\\Huge.map"));
  WriteSparse("Textures/Huge.png", uintmax_t(3) << 30);
  int32_t t = engine->Textures->Load("Textures\\Huge.png");
  ASSERT_GE(t, 0);
  EXPECT_FALSE(engine->Textures->Get(t)->Loaded);
  EXPECT_TRUE(boxes.empty());
}

} // namespace

namespace {

// Every engine clear loads the GUI font again: the same font keeps its texture levels, so a
// map change does not compute the mip chain of the atlas again.
TEST_F(HostileData, EngineClearKeepsTheGuiFontLevels) {
  TVessa3D_Font& font = engine->GUI->Font;
  std::vector<std::vector<uint32_t>> before = engine->Textures->StaticLevels(font.TextureIndex);
  ASSERT_GT(before.size(), 5u);
  for (int k = 0; k < 2; ++k) {
    device->Calls.clear();
    engine->Clear();
    ASSERT_GE(font.TextureIndex, 0);
    auto* tex = static_cast<TVessa3D_StaticTexture*>(engine->Textures->Get(font.TextureIndex));
    std::string level0 = "LockTexture(" + std::to_string(tex->Texture.Value) + ", 0)";
    EXPECT_EQ(device->CountCalls(level0), 1); // written once, never read back for the chain
    EXPECT_EQ(engine->Textures->StaticLevels(font.TextureIndex), before);
  }
}

} // namespace
