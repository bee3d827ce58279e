// Compiles the input as a level script with a few host routines, runs its main block and
// calls RUN a few times under a small step budget.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/script.h"

namespace {

// Called through OnCompile, so the routines are declared while the script compiles. Arguments are
// numbered from 0 in the order of the declaration, and var parameters are written back by that
// number.
void Register(script::Script& s) {
  s.AddFunction("procedure Log(s : string);", [](script::HostCall& c) { (void)c.Str(0); });
  s.AddFunction("procedure CameraGetPosition(var x, y, z : single);", [](script::HostCall& c) {
    c.SetReal(0, 1.5);
    c.SetReal(1, -2.0);
    c.SetReal(2, 1e30);
  });
  s.AddFunction("procedure CameraSetPosition(x, y, z : single);",
                [](script::HostCall& c) { (void)(c.Real(0) + c.Real(1) + c.Real(2)); });
  s.AddFunction("function InputGetAction(Action : string; var Axis: integer): boolean;",
                [](script::HostCall& c) {
                  // An empty action gives -3 and one of five characters gives 2, so scripts see
                  // both signs.
                  c.SetInt(1, static_cast<int64_t>(c.Str(0).size()) - 3);
                  c.ReturnBool(!c.Str(0).empty());
                });
  s.AddFunction("function GUIGetText(Window, Component: string): String;", [](script::HostCall& c) {
    std::string t = c.Str(0) + "." + c.Str(1);
    // The cap stops a script that feeds the result back in from growing it without end.
    if (t.size() > 64) t.resize(64);
    c.ReturnStr(t);
  });
  // The name "bad" takes the failure path. Otherwise three characters already give 3000000000,
  // more than a signed 32-bit integer holds.
  s.AddFunction("function MeshInfoGetIndex(Name : string): integer;", [](script::HostCall& c) {
    if (c.Str(0) == "bad")
      c.Fail("Unknown mesh");
    else
      c.ReturnInt(static_cast<int64_t>(c.Str(0).size()) * 1000000000);
  });
  s.AddFunction("procedure SetNames(var a : string; var n : byte);", [](script::HostCall& c) {
    c.SetStr(0, c.Str(0) + "!");
    // Adding 300 always passes the byte's upper limit of 255 when n starts in range: 10 becomes
    // 310.
    c.SetInt(1, c.Int(1) + 300);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  script::Script s;
  std::string cur;
  for (size_t k = 0; k < size; ++k) {
    char ch = static_cast<char>(data[k]);
    if (ch == '\n') {
      s.Lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  // Text after the last newline counts as a line, so empty input still gives one empty line.
  s.Lines.push_back(cur);
  s.StepLimit = 20000;
  s.OnCompile = Register;
  if (!s.Compile()) return 0;
  s.Execute();
  script::Proc run = s.GetProc("RUN");
  if (!run) return 0;
  for (int k = 0; k < 3; ++k) {
    // Integer parameters get small values of either sign: k = 0, a = 1 gives -1, and k = 2, a = 1
    // gives 13. Other kinds keep their default value.
    std::vector<script::Value> args(static_cast<size_t>(run.ParamCount()));
    for (size_t a = 0; a < args.size(); ++a)
      if (run.ParamType(static_cast<int>(a))->kind == script::Kind::Int)
        args[a].i = static_cast<int64_t>(k) * 7 - static_cast<int64_t>(a);
    script::Value result;
    s.Call(run, args, &result);
  }
  return 0;
}
