// The settings file and the five save slots: INI files in the program folder. A write builds the
// whole new file beside the old one and renames it over it, so a crash or a full disk never
// leaves a file half old and half new.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "game/TarnGame.h"
#include "game/TarnMenu.h"
#include "game/TarnMenuLayout.h"
#include "platform/app/msgbox.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

std::function<bool()> BeforeFileReplace;

namespace {

constexpr const char* kSettings = "TARN";
constexpr const char* kSlot = "SaveGame";

struct IniValue {
  std::string Key, Value;
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The files the game writes; a write killed half-way leaves "<name>.new" or
// "<name>.new.tmp-XXXXXX" of one of them behind.
constexpr const char* kOwnFiles[] = {"Settings.ini", "Slot1.save", "Slot2.save",
                                     "Slot3.save",   "Slot4.save", "Slot5.save"};

bool IsStaleTemporary(std::string_view name) {
  constexpr std::string_view kNew = ".new", kTmp = ".tmp-";
  for (std::string_view own : kOwnFiles) {
    if (name.size() < own.size() + kNew.size() ||
        !rtl::SameText(name.substr(0, own.size() + kNew.size()), std::string(own) + ".new"))
      continue;
    std::string_view rest = name.substr(own.size() + kNew.size());
    if (rest.empty()) return true;
    if (rest.size() != kTmp.size() + 6 || !rest.starts_with(kTmp)) continue;
    rest.remove_prefix(kTmp.size());
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  }
  return false;
}

// Clears what killed writes left in the folder of a file the game is about to write: only plain
// files named after the game's own files, nothing else.
void ClearStaleTemporaries(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!IsStaleTemporary(p.filename().string())) continue;
    std::error_code kind;
    if (fs::is_regular_file(it->symlink_status(kind)) && !kind) ::unlink(p.c_str());
  }
}

// Writes the values into a copy of the file (its other lines and keys kept), synced, then renames
// the copy over the file. False when any step fails; the old file is then untouched.
bool WriteWhole(const std::string& file, const char* section, const std::vector<IniValue>& values) {
  size_t slash = file.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  ClearStaleTemporaries(folder);
  std::string old;
  if (rtl::FileExists(file) && !rtl::ReadFile(file, old)) return false; // would lose its lines
  const std::string temp = file + ".new";
  if (!rtl::WriteFileAtomic(temp, old)) return false;
  bool ok = true;
  {
    rtl::IniFile ini(temp);
    for (const IniValue& v : values) ok = ok && ini.WriteString(section, v.Key, v.Value);
  }
  if (ok && BeforeFileReplace && !BeforeFileReplace()) return false; // stopped as by a crash
  ok = ok && std::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd); // the rename itself reaches the disk
    ::close(fd);
  }
  return true;
}

// A file of the program folder by the name the game gives it, for writing; empty when none.
std::string WritablePath(const std::string& path) {
  return rtl::ResolveForWrite(path);
}

// The existing file by that name, or empty.
std::string ExistingPath(const std::string& path) {
  std::string file = rtl::ResolvePath(path);
  return !file.empty() && rtl::FileExists(file) ? file : std::string();
}

// The error box is the whole report, as for any error the application shows.
void ReportWriteFailure(const std::string& file) {
  std::string text = "Unable to write to " + file;
  const TTARNGame* game = TheGame();
  app::ShowMessageBox(game && game->Host ? game->Host->HostCaption() : std::string(), text,
                      app::MsgKind::Error);
}

// Text that is no finite Single reads as the key's default; a health the game cannot reach
// (above full, below empty) is brought into its range.
float ReadHealth(const rtl::IniFile& ini) {
  double v;
  if (!rtl::TryStrToFloat(ini.ReadString(kSlot, "Health", ""), v) || !std::isfinite(v) ||
      std::fabs(v) > double(FLT_MAX))
    v = 1.0;
  return std::clamp(float(v), 0.0f, 100.0f);
}

// The game writes only ".map" names into a slot: any other file by that name (the settings, a
// song) is no map to load.
bool IsSlotMap(const std::string& map) {
  constexpr std::string_view kExt = ".map";
  return IsSafeMapPath(map) && map.size() >= kExt.size() &&
         rtl::SameText(std::string_view(map).substr(map.size() - kExt.size()), kExt);
}

} // namespace

bool IsSafeMapPath(const std::string& path) {
  std::string_view s = path;
  if (!s.empty() && s.front() == '\\') s.remove_prefix(1);
  if (s.empty() || s.front() == '\\' || s.front() == '/') return false; // absolute or a share
  if (s.find(':') != std::string_view::npos || s.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = s.size();
    if (s.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string TTARN_Menu::SlotPath(int32_t slot) {
  return Engine->BasePath + "SaveGames\\Slot" + rtl::IntToStr(slot) + ".save";
}

void TTARN_Menu::LoadSettings() {
  std::string file = ExistingPath(Engine->BasePath + "Settings.ini");
  if (file.empty()) return; // the game object keeps its own start values
  rtl::IniFile ini(file);
  TTARNGame& game = *TheGame();
  // Out-of-range values would index the name tables past their ends.
  game.Detail = Clamp(ini.ReadInteger(kSettings, "Detail", 0), 0, 2);
  game.Resolution = Clamp(ini.ReadInteger(kSettings, "Resolution", 0), 0, 4);
  game.FullScreen = ini.ReadBool(kSettings, "FullScreen", true);
  if (!ini.ReadBool(kSettings, "Mipmapping", true)) Engine->SetRenderOption(roMinFilter, 0);
}

void TTARN_Menu::SaveSettings() {
  const std::string path = Engine->BasePath + "Settings.ini";
  std::string file = WritablePath(path);
  const TTARNGame& game = *TheGame();
  std::vector<IniValue> values = {{"Detail", rtl::IntToStr(game.Detail)},
                                  {"Resolution", rtl::IntToStr(game.Resolution)},
                                  {"FullScreen", game.FullScreen ? "1" : "0"}};
  if (file.empty() || !WriteWhole(file, kSettings, values))
    ReportWriteFailure(file.empty() ? path : file);
}

void TTARN_Menu::SaveGame(const std::string& path) {
  std::string file = WritablePath(path);
  const TPlayerShip& ship = *TheGame()->Player;
  std::vector<IniValue> values = {{"Map", NextMapPath},
                                  {"Health", rtl::FloatToStr(double(ship.Health))},
                                  {"Money", rtl::IntToStr(ship.Money)}};
  for (int32_t i = TPlayerItems::First; i <= TPlayerItems::Last; ++i)
    values.push_back({"Item" + rtl::IntToStr(i), rtl::IntToStr(ship.Items[i].Count)});
  if (file.empty() || !WriteWhole(file, kSlot, values)) {
    // One box, and the save window stays for another try.
    ReportWriteFailure(file.empty() ? path : file);
    return;
  }
  Show(mmShop, "GUIClick");
}

void TTARN_Menu::LoadGame(const std::string& path) {
  std::string file = ExistingPath(path);
  if (file.empty()) {
    PlayMenuSound("GUIDisabled");
    return;
  }
  rtl::IniFile ini(file);
  std::string map = ini.ReadString(kSlot, "Map", "Level1");
  if (ini.ValueExists(kSlot, "Map") && !IsSlotMap(map)) {
    LogError("Map path refused: " + map);
    map.clear(); // plays as a missing map
  }
  NextMapPath = map;
  TPlayerShip& ship = *TheGame()->Player;
  ship.Health = ReadHealth(ini);
  ship.Money = std::max(ini.ReadInteger(kSlot, "Money", 0), 0);
  for (int32_t i = TPlayerItems::First; i <= TPlayerItems::Last; ++i)
    ship.Items[i].Count = ini.ReadInteger(kSlot, "Item" + rtl::IntToStr(i), 0);
  Show(mmShop, "GUIClick");
}

void TTARN_Menu::ShowSlotInfo(const std::string& path, const std::string& buttonName) {
  std::string file = ExistingPath(path);
  if (file.empty()) return;
  rtl::IniFile ini(file);
  std::string map = ini.ReadString(kSlot, "Map", "");
  if (!IsSlotMap(map)) return; // a slot whose map cannot be used shows as an empty one
  // Only the text before the first backslash goes, then the extension's four characters.
  size_t slash = map.find('\\');
  std::string rest = slash == std::string::npos ? map : map.substr(slash + 1);
  std::string name = rest.size() > 4 ? rest.substr(0, rest.size() - 4) : std::string();
  if (TVessa3D_GUIWindow* w = FindWindow("SaveLoadWindow"))
    w->SetText(buttonName, buttonName + " - " + name);
}
