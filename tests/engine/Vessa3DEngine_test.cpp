/*
 * Drives a whole engine through construction, Init, frames, scenes and map loading, and observes
 * it through log lines, message boxes and the device's counters. Frame returns early before Init,
 * while Loading is set or while InFrame is set; scenes are tracked by Screen->InScene. LoadMap has
 * to leave Loading false whether it succeeds or fails, since a flag left set would make later
 * frames do nothing.
 */
#include "tests/support/engine_fixture.h"

#include <sys/stat.h>

using EngineTest = EngineFixture;

TEST_F(EngineTest, BasePathGetsOneTrailingDelimiter) {
  EXPECT_EQ(engine->BasePath, dir_.string() + "/");
  TVessa3D_Engine again(form.get(), dir_.string() + "/");
  EXPECT_EQ(again.BasePath, dir_.string() + "/");
}

TEST_F(EngineTest, CreateLeavesFlagsOffAndInitLogsTheVersion) {
  EXPECT_FALSE(engine->Initialized);
  EXPECT_FALSE(engine->RunScriptsOnLoad || engine->PlayMusicOnLoad || engine->LightmapOnLoad ||
               engine->GUIInputHook);
  InitEngine();
  EXPECT_TRUE(engine->Initialized);
  EXPECT_TRUE(LogHas("LOG> Initializing Vessa3D v0.1 Alpha (DX9.2005)"));
  EXPECT_TRUE(LogHas("LOG> DirectX version: 0.0"));
  ASSERT_NE(engine->Screen->Device(), nullptr);
}

TEST_F(EngineTest, FrameIsRefusedBeforeInitWhileLoadingAndInsideAFrame) {
  engine->Frame(0.1f); // before Init
  EXPECT_FALSE(engine->InFrame);
  InitEngine();
  engine->Loading = true;
  engine->Frame(0.1f);
  EXPECT_FALSE(engine->InFrame);
  EXPECT_EQ(engine->FrameTime, 0);
  engine->Loading = false;
  engine->InFrame = true; // as if called from inside a running frame
  engine->Frame(0.1f);
  // The refused inner call must not clear InFrame, which belongs to the outer frame; clearing it
  // would let a further nested call through.
  EXPECT_TRUE(engine->InFrame);
  EXPECT_EQ(engine->FrameTime, 0);
  engine->InFrame = false;
  engine->Frame(0.1f);
  EXPECT_FALSE(engine->InFrame);
}

TEST_F(EngineTest, SetRenderOptionTable) {
  InitEngine();
  TVessa3D_Render& r = *engine->Render;
  engine->SetRenderOption(4, 1);
  EXPECT_TRUE(r.Sky);
  engine->SetRenderOption(4, 2); // only 1 switches on
  EXPECT_FALSE(r.Sky);
  engine->SetRenderOption(132, 1); // low seven bits: 4
  EXPECT_TRUE(r.Sky);
  // Options 7 and 9 store the number itself, unlike the on/off options, where 2 counts as off.
  engine->SetRenderOption(7, 0);
  EXPECT_EQ(r.MinFilter, 0);
  engine->SetRenderOption(9, 3);
  EXPECT_EQ(r.MipFilter, 3);
  bool wire = r.Wireframe;
  int32_t mag = r.MagFilter;
  engine->SetRenderOption(10, 1); // no such option
  EXPECT_EQ(wire, r.Wireframe);
  EXPECT_EQ(mag, r.MagFilter);
  // Options 1 and 2 go off while the other four go on, so mixing up an off option with an on one
  // fails the check below.
  engine->SetRenderOption(0, 1);
  engine->SetRenderOption(1, 0);
  engine->SetRenderOption(2, 0);
  engine->SetRenderOption(3, 1);
  engine->SetRenderOption(5, 1);
  engine->SetRenderOption(6, 1);
  EXPECT_TRUE(r.Wireframe && !r.UseLighting && !r.UseTextures && r.ShowActors && r.ShowBones &&
              r.ShowQuadTree);
}

TEST_F(EngineTest, BeginSceneClearsToOpaqueBlackAndRefusesAnOpenScene) {
  InitEngine();
  EXPECT_TRUE(engine->BeginScene());
  EXPECT_TRUE(engine->Screen->InScene);
  EXPECT_EQ(device->LastClearColor, 0xFF000000u);
  int clears = device->Clears;
  // A second BeginScene must not clear again, or what was drawn in the open scene would be lost.
  EXPECT_FALSE(engine->BeginScene());
  EXPECT_EQ(device->Clears, clears);
  engine->EndScene();
  EXPECT_FALSE(engine->Screen->InScene);
  EXPECT_EQ(device->Presents, 1);
}

TEST_F(EngineTest, LostDeviceOpensNoSceneAndPresentsNothing) {
  InitEngine();
  device->Status = gfx::DeviceStatus::Lost;
  // Callers can't take true as a sign that a scene is open; InScene tells, and EndScene presents
  // nothing while it is false.
  EXPECT_TRUE(engine->BeginScene()); // true although no scene opened
  EXPECT_FALSE(engine->Screen->InScene);
  engine->EndScene();
  EXPECT_EQ(device->Presents, 0);
}

// ---------------------------------------------------------------- the map loader

TEST_F(EngineTest, LoadMapResults) {
  InitEngine();
  const std::string v = "Vessa3D v0.1 Alpha (DX9.2005)\r\n";
  WriteFile("Maps/Only.map", v);
  WriteFile("Maps/Empty.map", "");
  // One trailing space is enough to make the version line differ.
  WriteFile("Maps/Blank.map", "Vessa3D v0.1 Alpha (DX9.2005) \r\n");
  // Names use backslashes, may start with one and ignore case, yet the log repeats them as given.
  // A missing file is only logged; an empty or mismatched one raises a critical box.
  struct Case {
    const char* Name;
    bool Result;
    const char* Line; // expected in the log, or null
    const char* Box;  // expected critical box, or null
  } cases[] = {
      {"Maps\\Only.map", true, "LOG> File loaded: Maps\\Only.map", nullptr},
      {"\\maps\\ONLY.MAP", true, "LOG> File loaded: \\maps\\ONLY.MAP", nullptr},
      {"Maps\\Missing.map", false, "ERROR> Unable to find file Maps\\Missing.map", nullptr},
      {"Maps\\Empty.map", false, nullptr, "Critical error: Incomplete file!"},
      {"Maps\\Blank.map", false, nullptr, "Critical error: Incompatible file version!"},
  };
  for (const auto& c : cases) {
    // Boxes pile up across cases, so the count of one below needs a fresh list.
    boxes.clear();
    EXPECT_EQ(engine->LoadMap(c.Name), c.Result) << c.Name;
    EXPECT_FALSE(engine->Loading) << c.Name;
    EXPECT_EQ(engine->LoadSection, lsNone) << c.Name;
    if (c.Line) {
      EXPECT_TRUE(LogHas(c.Line)) << c.Name;
    }
    if (c.Box) {
      ASSERT_EQ(boxes.size(), 1u) << c.Name;
      EXPECT_EQ(boxes[0], c.Box);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.Name;
    }
  }
}

TEST_F(EngineTest, LoadMapProgressStopsJustBelowAHundred) {
  InitEngine();
  std::string text = "Vessa3D v0.1 Alpha (DX9.2005)\r\n";
  for (int i = 1; i < 200; ++i) text += "line\r\n";
  WriteFile("Maps/Long.map", text);
  EXPECT_TRUE(engine->LoadMap("Maps\\Long.map"));
  // The header and 199 lines make 200; the last has index 199, and 199 / 200 gives 99.5 percent,
  // so progress counts the lines before the current one.
  EXPECT_FLOAT_EQ(engine->LoadProgress, 99.5f);
  EXPECT_EQ(engine->MapProperties->FileName, "Maps\\Long.map");
}

TEST_F(EngineTest, UnreadableMapFailsWithoutStayingInLoad) {
  InitEngine();
  // A file whose reads fail for root too (CI runs as root, who ignores permission bits): this
  // process's own memory file, read from address 0, answers every read with an error.
  std::filesystem::create_directories(dir_ / "Maps");
  std::filesystem::create_symlink("/proc/self/mem", dir_ / "Maps/Locked.map");
  EXPECT_FALSE(engine->LoadMap("Maps\\Locked.map"));
  EXPECT_FALSE(engine->Loading);
  if (::geteuid() != 0) { // and one without read permission, where that holds
    WriteFile("Maps/Closed.map", "Vessa3D v0.1 Alpha (DX9.2005)\r\n");
    ::chmod((dir_ / "Maps/Closed.map").c_str(), 0);
    EXPECT_FALSE(engine->LoadMap("Maps\\Closed.map"));
    EXPECT_FALSE(engine->Loading);
  }
}

TEST_F(EngineTest, AFolderNamedLikeAMapIsNoMap) {
  InitEngine();
  // Linux lets a directory be opened for reading and fails only at the read, so a path that exists
  // and opens is not yet a map.
  std::filesystem::create_directories(dir_ / "Maps" / "Dir.map");
  EXPECT_FALSE(engine->LoadMap("Maps\\Dir.map"));
  EXPECT_FALSE(engine->Loading);
}
