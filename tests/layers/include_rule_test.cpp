// The layer rule: platform < kit < engine < game, and no file includes one of a layer above its
// own. The game's window (game/Main.h) is included only by the files that make the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Breach judges one include by where the top directories of both paths stand in kLayers, so the
// order of that list is the rule itself. One test feeds it fixed pairs. The other walks the layer
// directories with SourcesOf, takes the directives of each file with IncludesOf and expects an
// empty reason for each. Paths are compared as text relative to the source root, with forward
// slashes, and a target is not looked up on disk.
const std::vector<std::string> kLayers = {"platform", "kit", "engine", "game"};

int LayerOf(const std::string& path) { // path relative to the source root; -1: no layer
  // With no slash, find gives npos and substr keeps the whole string: "vector" matches no layer
  // and gives -1, while "kit/DravoScreen.h" is cut to "kit" and gives 1.
  const std::string top = path.substr(0, path.find('/'));
  auto it = std::find(kLayers.begin(), kLayers.end(), top);
  return it == kLayers.end() ? -1 : int(it - kLayers.begin());
}

bool MakesTheWindow(const std::string& file) {
  return file == "game/main.cpp" || file == "game/Main.cpp" || file == "game/Main.h";
}

// Why file may not include target, or empty when it may.
std::string Breach(const std::string& file, const std::string& target) {
  const int from = LayerOf(file), to = LayerOf(target);
  // Library headers such as glm/mat4x4.hpp have no layer, and -1 must not reach the indexing
  // below.
  if (from < 0 || to < 0) return {};
  // platform/app/app.cpp (0) with engine/Vessa3DLog.h (2) gives "platform includes engine".
  if (to > from) return kLayers[size_t(from)] + " includes " + kLayers[size_t(to)];
  // Lower layers have already returned above, so only files of game itself get this far with this
  // target.
  if (target == "game/Main.h" && !MakesTheWindow(file))
    return "only the window's own files include game/Main.h";
  return {};
}

struct Include {
  std::string File, Target;
  int Line;
};

std::vector<Include> IncludesOf(const fs::path& root, const std::string& file) {
  // Group 1 is the path without its quotes or angle brackets; the anchor passes over a directive
  // behind "//".
  static const std::regex directive(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<Include> out;
  std::ifstream in(root / file);
  std::string line;
  std::smatch m;
  for (int n = 1; std::getline(in, line); ++n)
    if (std::regex_search(line, m, directive)) out.push_back({file, m[1].str(), n});
  return out;
}

std::vector<std::string> SourcesOf(const fs::path& root) {
  std::vector<std::string> files;
  // A layer directory that does not exist makes the iterator throw instead of being skipped.
  for (const std::string& layer : kLayers)
    for (const auto& e : fs::recursive_directory_iterator(root / layer)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c"))
        files.push_back(fs::relative(e.path(), root).generic_string());
    }
  // Directory iteration has no specified order; sorting keeps the failures in the same order on
  // each run.
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

TEST(LayerRule, NamesEveryUpwardInclude) {
  struct Case {
    const char* file;
    const char* target;
    bool breach;
  };
  // clang-format off
  const Case cases[] = {
      {"platform/gfx/device.h",   "kit/DravoScreen.h",       true},
      {"platform/app/app.cpp",    "engine/Vessa3DLog.h",     true},
      {"platform/rtl/paths.cpp",  "game/TarnConst.h",        true},
      {"kit/DravoScreen.cpp",     "engine/Vessa3DEngine.h",  true},
      {"kit/DravoScreen.cpp",     "game/Player.h",           true},
      {"engine/Vessa3DGUI.cpp",   "game/TarnMenu.h",         true},
      {"game/TarnConst.cpp",      "game/Main.h",             true},
      {"game/Main.cpp",           "game/Main.h",             false},
      {"game/main.cpp",           "game/Main.h",             false},
      {"game/Player.cpp",         "engine/Vessa3DEngine.h",  false},
      {"engine/Vessa3DGUI.cpp",   "kit/DravoScreen.h",       false},
      {"kit/DravoScreen.cpp",     "platform/gfx/device.h",   false},
      {"platform/gfx/effect.cpp", "platform/gfx/device.h",   false},
      {"engine/Vessa3DGUI.cpp",   "glm/mat4x4.hpp",          false},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(!Breach(c.file, c.target).empty(), c.breach) << c.file << " -> " << c.target;
}

TEST(LayerRule, NoSourceIncludesUpwards) {
  const fs::path root = TARN_SOURCE_DIR;
  const std::vector<std::string> files = SourcesOf(root);
  // With an empty list the loop below would pass without checking anything, so a wrong root has to
  // stop here.
  ASSERT_GT(files.size(), 100u) << "no sources under " << root;
  for (const std::string& file : files)
    for (const Include& inc : IncludesOf(root, file)) {
      const std::string why = Breach(inc.File, inc.Target);
      EXPECT_TRUE(why.empty()) << inc.File << ":" << inc.Line << ": " << inc.Target << ": " << why;
    }
}
