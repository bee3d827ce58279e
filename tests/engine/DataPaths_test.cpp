// Names taken from data files cannot leave the data folder: a ".." part or, for sounds (named
// relative to the current folder), an absolute name is a file not found.
#include "tests/support/engine_fixture.h"

#include <unistd.h>

#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DScripts.h"
#include "engine/Vessa3DShader.h"
#include "engine/Vessa3DSound.h"

namespace {

class DataPaths : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Beside the data folder, where a name with ".." would reach.
    outside_ = dir_.parent_path() / ("tarn-outside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(outside_);
    for (const char* f : {"x.map", "x.png", "x.mesh", "x.pas", "x.ogg", "x.fx", "x.wav"})
      std::ofstream(outside_ / f) << "Vessa3D v0.1 Alpha (DX9.2005)\r\n";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(outside_, ec);
    EngineFixture::TearDown();
  }
  std::string Up(const char* file) const {
    return "..\\" + outside_.filename().string() + "\\" + file;
  }
  std::filesystem::path outside_;
};

TEST_F(DataPaths, NamesWithDotDotAreNotFound) {
  InitEngine();
  EXPECT_FALSE(engine->LoadMap(Up("x.map")));
  EXPECT_TRUE(LogHas("ERROR> Unable to find file " + Up("x.map")));
  EXPECT_EQ(engine->Textures->Load(Up("x.png")), -1);
  EXPECT_EQ(engine->Geometry->MeshList->LoadMeshFile(Up("x.mesh")), -1);
  EXPECT_EQ(engine->ShaderList->Load(Up("x.fx")), -1);
  EXPECT_EQ(engine->Music->Play(Up("x.ogg")), -1);
  int s = engine->ScriptList->AddScript(Up("x.pas"));
  EXPECT_FALSE(engine->ScriptList->Scripts[s]->LoadFromFile(Up("x.pas"), false));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DataPaths, SoundsStayUnderTheCurrentFolder) {
  InitEngine();
  std::string absolute = (outside_ / "x.wav").string();
  for (const std::string& name : {absolute, "../" + outside_.filename().string() + "/x.wav"}) {
    EXPECT_EQ(engine->Sound->AddSound("s", name, TVec3{}, 100, ""), -1) << name;
    EXPECT_TRUE(LogHas("LOG> Couldnt add soundinfo: File not found"));
  }
}

// The names the data set uses, with leading backslashes and any case, still load.
TEST_F(DataPaths, LeadingBackslashesStayInTheDataFolder) {
  InitEngine();
  WriteFile("Maps/Menu.map", "Vessa3D v0.1 Alpha (DX9.2005)\r\n");
  EXPECT_TRUE(engine->LoadMap("\\Maps\\Menu.map"));
  EXPECT_TRUE(engine->LoadMap("maps\\MENU.map"));
}

} // namespace
