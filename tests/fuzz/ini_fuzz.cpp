// INI files as the settings and slot readers use them: every section and key read as text,
// integer, Boolean and real, then a value written back and the file read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/inifile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  WriteInput("F.ini", data, size);
  const std::string path = (FuzzFolder() / "F.ini").string();
  rtl::IniFile ini(path);
  size_t seen = 0;
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section)) {
      seen += ini.ReadString(section, key, "").size();
      seen += size_t(ini.ReadInteger(section, key, 0) & 1);
      seen += ini.ReadBool(section, key, false);
      seen += ini.ReadFloat(section, key, 0) > 0;
      seen += ini.ValueExists(section, key);
    }
  // The keys a settings file and a slot have, whatever the input holds.
  for (const char* key : {"Resolution", "Detail", "Money", "Level"}) {
    seen += size_t(ini.ReadInteger("Settings", key, -1) & 1);
    seen += ini.ReadString("Slot", key, "x").size();
  }
  // Each write saves the file through the atomic writer, which syncs: only now and then.
  if (data[0] % 16 != 0) return 0;
  ini.WriteString("Settings", "Name",
                  std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
  if (ini.WriteInteger("Slot", "Money", int32_t(seen))) {
    rtl::IniFile again(path);
    if (again.ReadInteger("Slot", "Money", -1) != int32_t(seen)) __builtin_trap();
  }
  return 0;
}
