#pragma once
// The command line every data generator shares: one output folder, --help, nothing else.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace kit {

// The output folder named on the command line, or nothing when the tool is to stop with
// `exit` (0 after --help, 2 for a missing folder, an unknown option or a second argument).
inline std::optional<std::filesystem::path> OutputFolder(int argc, char** argv, const char* tool,
                                                         const char* writes, int& exit) {
  auto usage = [&](FILE* to) {
    std::fprintf(to,
                 "usage: %s DATA\n"
                 "Writes %s into the folder DATA.\n"
                 "The repository's data/ is regenerated with the build's demo_data target.\n",
                 tool, writes);
  };
  exit = 2;
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      exit = 0;
      return std::nullopt;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s\n", tool, arg.c_str());
      usage(stderr);
      return std::nullopt;
    }
  }
  if (argc != 2) {
    usage(stderr);
    return std::nullopt;
  }
  return std::filesystem::path(argv[1]);
}

} // namespace kit
