#pragma once
// Runs small programs with a Log host routine and gathers what they print.
#include <string>
#include <vector>

#include "platform/script/script.h"

namespace script_test {

struct Outcome {
  bool compiled = false;
  bool ran = false;
  std::string log;   // Log lines joined by "|"
  std::string error; // first compile message or the run-time error
};

inline void AddLog(script::Script& s, std::string& log) {
  s.AddFunction("procedure Log(s : string);", [&log](script::HostCall& c) {
    if (!log.empty()) log += "|";
    log += c.Str(0);
  });
}

inline std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : text) {
    if (ch == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  lines.push_back(cur);
  return lines;
}

inline Outcome Run(const std::string& source,
                   int64_t stepLimit = script::Script::kDefaultStepLimit) {
  Outcome o;
  script::Script s;
  s.Lines = Split(source);
  s.StepLimit = stepLimit;
  s.OnCompile = [&](script::Script& sc) { AddLog(sc, o.log); };
  o.compiled = s.Compile();
  if (!o.compiled) {
    o.error = s.Messages().empty() ? "?" : s.Messages()[0];
    return o;
  }
  o.ran = s.Execute();
  if (!o.ran) o.error = s.LastError();
  return o;
}

} // namespace script_test
