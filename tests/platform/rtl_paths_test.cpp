#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

#include "platform/rtl/paths.h"
#include "tests/platform/rtl_tempdir.h"

using namespace rtl;

namespace {

// Changes the current folder for one test and restores it afterwards.
struct InFolder {
  std::string old = std::filesystem::current_path().string();
  explicit InFolder(const std::string& path) { std::filesystem::current_path(path); }
  ~InFolder() { std::filesystem::current_path(old); }
};

} // namespace

TEST(RtlPaths, ResolvesWhateverTheCase) {
  RtlTempDir dir;
  dir.Write("Data/Maps/Level1.map", "m");
  dir.Write("Data/Textures/Rock.PNG", "t");
  dir.Write("twins/Name.txt", "upper");
  dir.Write("twins/name.txt", "lower");
  ClearPathCache();
  struct Case {
    std::string in, out;
  };
  const std::string root = dir.path;
  const Case cases[] = {
      {root + "/Data/Maps/Level1.map", root + "/Data/Maps/Level1.map"},
      {root + "/data/maps/LEVEL1.MAP", root + "/Data/Maps/Level1.map"},
      {root + "\\DATA\\textures\\rock.png", root + "/Data/Textures/Rock.PNG"},
      {root + "//Data\\\\Maps//level1.map", root + "/Data/Maps/Level1.map"},
      {root + "/Data/./Maps/level1.map", root + "/Data/Maps/Level1.map"},
      {root + "/data/maps", root + "/Data/Maps"},
      {root + "/data/maps/", root + "/Data/Maps"},
      {root + "/twins/name.txt", root + "/twins/name.txt"}, // exact case preferred
      {root + "/twins/Name.txt", root + "/twins/Name.txt"},
      {root + "/twins/NAME.TXT", root + "/twins/Name.txt"}, // first in sorted order
      {root + "/Data/Maps/Level2.map", ""},
      {root + "/Data/Maps/Level1.map/x", ""},
      {root + "/Data/*/Level1.map", ""}, // no globbing
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.in), c.out) << c.in;
}

TEST(RtlPaths, RelativePathsStartAtTheCurrentFolder) {
  RtlTempDir dir;
  dir.Write("Data/Maps/Level1.map", "m");
  InFolder cd(dir.path);
  ClearPathCache();
  EXPECT_EQ(ResolvePath("data\\maps\\level1.map"), "Data/Maps/Level1.map");
  EXPECT_EQ(ResolvePath("./DATA/maps/level1.map"), "Data/Maps/Level1.map");
  EXPECT_EQ(ResolvePath("\\data\\maps\\level1.map"), ""); // a leading separator means the root
  EXPECT_TRUE(FileExists("DATA/MAPS/LEVEL1.MAP"));
  EXPECT_FALSE(FileExists("data/maps"));
  EXPECT_TRUE(DirectoryExists("data\\maps\\"));
  EXPECT_FALSE(DirectoryExists("data/maps/level1.map"));
}

TEST(RtlPaths, NewFilesAreFoundAfterTheListingWasCached) {
  RtlTempDir dir;
  dir.Write("SaveGames/Slot1.save", "1");
  ClearPathCache();
  ASSERT_FALSE(ResolvePath(dir / "savegames/slot1.save").empty());
  dir.Write("SaveGames/Slot2.save", "2");
  EXPECT_EQ(ResolvePath(dir / "SAVEGAMES/SLOT2.SAVE"), dir / "SaveGames/Slot2.save");
  // A cached name that is gone, with a twin of another case written in its place.
  std::filesystem::remove(dir / "SaveGames/Slot1.save");
  dir.Write("SaveGames/SLOT1.save", "again");
  EXPECT_EQ(ResolvePath(dir / "savegames/slot1.save"), dir / "SaveGames/SLOT1.save");
}

TEST(RtlPaths, ResolveForWrite) {
  RtlTempDir dir;
  dir.Write("SaveGames/slot1.save", "1");
  ClearPathCache();
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {dir / "savegames\\Slot2.save", dir / "SaveGames/Slot2.save"}, // folder resolved, name kept
      {dir / "SAVEGAMES/Slot1.save", dir / "SaveGames/slot1.save"},  // existing file reused
      {dir / "savegames/New/Slot.save", dir / "SaveGames/New/Slot.save"},
      {dir / "Other\\x.ini", dir / "Other/x.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveForWrite(c.in), c.out) << c.in;
  InFolder cd(dir.path);
  EXPECT_EQ(ResolveForWrite("tarn.ini"), "tarn.ini");
  EXPECT_EQ(ResolveForWrite("savegames\\slot3.save"), "SaveGames/slot3.save");
  EXPECT_EQ(ResolveForWrite(""), "");
}

// Names from data stay under their folder: no ".." part, leading separators under the base.
TEST(RtlPaths, DataFileStaysUnderItsFolder) {
  struct Case {
    const char *base, *name, *out;
  };
  const Case cases[] = {
      {"/data/", "Maps\\Menu.map", "/data/Maps\\Menu.map"},
      {"/data/", "\\Maps\\Menu.map", "/data/\\Maps\\Menu.map"},
      {"/data/", "/etc/passwd", "/data//etc/passwd"},
      {"", "\\Sounds\\Shot.wav", "Sounds\\Shot.wav"},
      {"", "/etc/passwd", "etc/passwd"},
      {"", "Sounds/Shot.wav", "Sounds/Shot.wav"},
      {"/data/", "..\\..\\..\\etc\\passwd", ""},
      {"/data/", "Maps/../../x", ""},
      {"", "../x.wav", ""},
      {"", "a\\..", ""},
      {"/data/", "a..b/...x/..c", "/data/a..b/...x/..c"},
      {"", "\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DataFile(c.base, c.name), c.out) << c.name;
  RtlTempDir dir;
  dir.Write("Data/Maps/Menu.map", "m");
  ClearPathCache();
  EXPECT_EQ(ResolvePath(DataFile(dir.path + "/Data/", "\\maps\\menu.map")),
            dir.path + "/Data/Maps/Menu.map");
}

TEST(RtlPaths, IncludeTrailingDelimiter) {
  struct Case {
    const char *in, *out;
  };
  const Case cases[] = {{"a/b", "a/b/"}, {"a/b/", "a/b/"}, {"a\\", "a\\"}, {"", ""}, {"/", "/"}};
  for (const Case& c : cases) EXPECT_EQ(IncludeTrailingDelimiter(c.in), c.out) << c.in;
}

// A file that is not there costs a read of the one folder that should hold it, not of every
// folder above it (/tmp has hundreds of entries).
TEST(RtlPaths, ARepeatedMissReadsOnlyItsOwnFolder) {
  RtlTempDir dir;
  dir.Write("Data/Textures/Rock.png", "t");
  dir.Write("Data/Maps/Level1.map", "m");
  ClearPathCache();
  const std::string missing[] = {
      dir / "data/textures/gone.png", // the file is missing
      dir / "Data/Textures/Gone.png", // in the exact case too
      dir / "data/meshes/ship.x",     // its folder is missing
      dir / "data/maps/level1.map/x", // a file is not a folder
  };
  for (const std::string& path : missing) {
    EXPECT_EQ(ResolvePath(path), "") << path;
    for (int i = 0; i < 3; ++i) {
      size_t before = PathFolderReads();
      EXPECT_FALSE(FileExists(path)) << path;
      EXPECT_LE(PathFolderReads() - before, 1u) << path;
    }
  }
  InFolder cd(dir.path);
  ClearPathCache();
  EXPECT_FALSE(FileExists("DATA\\Textures\\gone.png"));
  size_t before = PathFolderReads();
  EXPECT_FALSE(FileExists("DATA\\Textures\\gone.png"));
  EXPECT_LE(PathFolderReads() - before, 1u);
}

TEST(RtlPaths, AFileMadeAfterAMissIsFound) {
  RtlTempDir dir;
  dir.Write("Data/Textures/Rock.png", "t");
  ClearPathCache();
  EXPECT_FALSE(FileExists(dir / "data/textures/new.png"));
  EXPECT_FALSE(FileExists(dir / "data/textures/new.png"));
  dir.Write("Data/Textures/NEW.png", "n"); // in another case than asked
  EXPECT_EQ(ResolvePath(dir / "data/textures/new.png"), dir / "Data/Textures/NEW.png");
  // A missing folder made afterwards, with the file in it.
  EXPECT_FALSE(FileExists(dir / "data/sounds/shot.wav"));
  EXPECT_EQ(ResolveForWrite(dir / "data/sounds/shot.wav"), dir / "Data/sounds/shot.wav");
  dir.Write("Data/SOUNDS/Shot.wav", "s");
  EXPECT_EQ(ResolvePath(dir / "data/sounds/shot.wav"), dir / "Data/SOUNDS/Shot.wav");
  EXPECT_EQ(ResolveForWrite(dir / "data/sounds/SHOT.WAV"), dir / "Data/SOUNDS/Shot.wav");
}

// A cached name whose folder was renamed to another case or removed: the path is looked up again
// from the folder that held that name, and the folders above it are not read again.
TEST(RtlPaths, AStalePrefixResolvesAfterARename) {
  RtlTempDir dir;
  dir.Write("Data/Maps/Level1.map", "m");
  ClearPathCache();
  ASSERT_EQ(ResolvePath(dir / "data/maps/level1.map"), dir / "Data/Maps/Level1.map");
  EXPECT_FALSE(FileExists(dir / "data/maps/level2.map"));
  std::filesystem::rename(dir / "Data", dir / "DATA");
  size_t before = PathFolderReads();
  EXPECT_EQ(ResolvePath(dir / "data/maps/level1.map"), dir / "DATA/Maps/Level1.map");
  EXPECT_LE(PathFolderReads() - before, 3u); // the temp folder, DATA and Maps
  std::filesystem::rename(dir / "DATA/Maps", dir / "DATA/maps");
  EXPECT_FALSE(FileExists(dir / "data/maps/level2.map"));
  EXPECT_EQ(ResolveForWrite(dir / "data/maps/level2.map"), dir / "DATA/maps/level2.map");
  dir.Write("DATA/maps/Level2.map", "2");
  EXPECT_EQ(ResolvePath(dir / "Data/Maps/LEVEL2.MAP"), dir / "DATA/maps/Level2.map");
  std::filesystem::remove_all(dir / "DATA");
  EXPECT_EQ(ResolvePath(dir / "data/maps/level1.map"), "");
  EXPECT_EQ(ResolveForWrite(dir / "data/maps/level1.map"), dir / "data/maps/level1.map");
}

// A folder that has not changed for a while is not read again for a miss. Any change makes it
// read, and a listing read just after a change is not trusted: a second change within the time
// stamp granularity may leave the folder's stamp as it was.
TEST(RtlPaths, AnUnchangedFolderIsNotReadAgainForAMiss) {
  RtlTempDir dir;
  dir.Write("Data/Textures/Rock.png", "t");
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  ClearPathCache();
  const std::string missing[] = {dir / "data/textures/new.png", dir / "data/meshes/ship.x"};
  for (const std::string& path : missing) EXPECT_FALSE(FileExists(path)) << path;
  size_t before = PathFolderReads();
  for (int i = 0; i < 3; ++i)
    for (const std::string& path : missing) EXPECT_FALSE(FileExists(path)) << path;
  EXPECT_EQ(PathFolderReads() - before, 0u);
  dir.Write("Data/Textures/NEW.png", "n");
  EXPECT_EQ(ResolvePath(dir / "data/textures/new.png"), dir / "Data/Textures/NEW.png");
  before = PathFolderReads();
  EXPECT_FALSE(FileExists(dir / "data/textures/other.png"));
  EXPECT_EQ(PathFolderReads() - before, 1u);
  dir.Write("Data/Textures/Other.png", "o");
  EXPECT_EQ(ResolvePath(dir / "data/textures/other.png"), dir / "Data/Textures/Other.png");
  std::filesystem::create_directory(dir / "Data/MESHES");
  dir.Write("Data/MESHES/Ship.x", "s");
  EXPECT_EQ(ResolvePath(dir / "data/meshes/ship.x"), dir / "Data/MESHES/Ship.x");
}

// A check kept for a path answers as FileExists at every step: the file there as written, gone,
// back in another case, a folder in its place, and another path asked through the same check.
TEST(RtlPaths, AKeptFileCheckAnswersAsFileExists) {
  RtlTempDir dir;
  dir.Write("Sounds/Laser.wav", "l");
  dir.Write("Sounds/Hit.wav", "h");
  ClearPathCache();
  FileCheck check;
  const std::string laser = dir / "Sounds\\Laser.wav";
  auto same = [&](const std::string& path, bool expected, const char* step) {
    EXPECT_EQ(FileExists(path), expected) << step;
    EXPECT_EQ(check.Exists(path), expected) << step;
  };
  same(laser, true, "there as written");
  same(laser, true, "asked again");
  std::filesystem::remove(dir / "Sounds/Laser.wav");
  same(laser, false, "gone");
  dir.Write("Sounds/LASER.WAV", "l");
  same(laser, true, "back in another case");
  std::filesystem::remove(dir / "Sounds/LASER.WAV");
  std::filesystem::create_directory(dir / "Sounds/Laser.wav");
  same(laser, false, "a folder in its place");
  same(dir / "sounds/hit.wav", true, "another path");
  same("", false, "no path");
}
