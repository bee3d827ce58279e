// The script interpreter per frame: a frame-heavy RUN (loops, integer and real arithmetic,
// string building, routine calls, host calls) beside the same program on Lua 5.4, and the cost
// of calling an empty RUN.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Vessa3DScripts.h"
#include "platform/script/host.h"
#include "platform/script/script.h"

#ifdef TARN_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

// Single-precision frame time, as the engine hands it to RUN.
const double kDelta = static_cast<float>(1.0 / 60.0);

const char* const kPascal = R"(
var
  Total, Frame: Integer;
  Acc: Double;

function Mix(a, b: Integer): Integer;
begin
  Result := (a * 31 + b) mod 1000003;
end;

function Lerp(a, b, t: Double): Double;
begin
  Result := a + (b - a) * t;
end;

function RUN(DeltaTime: Single): Integer;
var
  i, h: Integer;
  x, y: Double;
  s: String;
begin
  h := Frame;
  x := 0;
  y := 0;
  for i := 1 to 200 do
  begin
    h := Mix(h, i);
    if h mod 3 = 0 then
      x := x + i * 0.5
    else
      x := x - DeltaTime;
    y := Lerp(y, x, 0.25);
    if i mod 20 = 0 then
      HostPos(x, y);
  end;
  s := '';
  for i := 1 to 20 do
    s := s + IntToStr(i) + ',';
  h := h + HostValue(Length(s));
  Total := (Total + h) mod 1000000;
  Acc := Acc + y;
  Inc(Frame);
  Result := 1;
end;

function Checksum: Integer;
begin
  Result := Total;
end;

function AccValue: Double;
begin
  Result := Acc;
end;

begin
end.
)";

const char* const kEmpty = R"(
function RUN(DeltaTime: Single): Integer;
begin
end;

begin
end.
)";

std::vector<std::string> SplitLines(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += *p;
    }
  }
  lines.push_back(line);
  return lines;
}

// What the host routines do is the same on both sides: a little arithmetic on their arguments.
double gHostSink = 0;

struct PascalScript {
  script::Script s;
  script::Proc run;
  explicit PascalScript(const char* text) {
    s.Lines = SplitLines(text);
    s.StepLimit = INT64_MAX / 2;
    s.OnCompile = [](script::Script& sc) {
      sc.AddFunction("procedure HostPos(x, y : double);",
                     [](script::HostCall& c) { gHostSink += c.Real(0) - c.Real(1); });
      sc.AddFunction("function HostValue(n : integer): integer;",
                     [](script::HostCall& c) { c.ReturnInt(c.Int(0) * 2 + 1); });
    };
    if (!s.Compile() || !s.Execute()) {
      for (const auto& m : s.Messages()) std::fprintf(stderr, "%s\n", m.c_str());
      std::fprintf(stderr, "%s\n", s.LastError().c_str());
      std::abort();
    }
    run = s.GetProc("RUN");
  }
  int64_t Run() {
    std::vector<script::Value> args(1);
    args[0].d = kDelta;
    script::Value result;
    if (!s.Call(run, args, &result)) {
      std::fprintf(stderr, "%s\n", s.LastError().c_str());
      std::abort();
    }
    return result.i;
  }
  script::Value CallNoArgs(const char* name) {
    std::vector<script::Value> args;
    script::Value result;
    s.Call(s.GetProc(name), args, &result);
    return result;
  }
};

void BM_PascalFrame(benchmark::State& state) {
  PascalScript p(kPascal);
  for (auto _ : state) benchmark::DoNotOptimize(p.Run());
}
BENCHMARK(BM_PascalFrame);

void BM_PascalEmptyRun(benchmark::State& state) {
  PascalScript p(kEmpty);
  for (auto _ : state) benchmark::DoNotOptimize(p.Run());
}
BENCHMARK(BM_PascalEmptyRun);

// The same empty RUN as the engine calls it every frame.
void BM_EngineScriptEmptyRun(benchmark::State& state) {
  TVessa3D_Script s("bench", 1, nullptr, "");
  s.PSScript->Lines = SplitLines(kEmpty);
  if (!s.Compile() || !s.HasRun) std::abort();
  for (auto _ : state) {
    s.State = ssRunning; // the empty RUN returns 0, which stops the script
    s.Run(static_cast<float>(kDelta));
  }
}
BENCHMARK(BM_EngineScriptEmptyRun);

#ifdef TARN_BENCH_LUA

const char* const kLua = R"(
Total, Frame, Acc = 0, 0, 0.0

local function Mix(a, b)
  return (a * 31 + b) % 1000003
end

local function Lerp(a, b, t)
  return a + (b - a) * t
end

function RUN(DeltaTime)
  local h = Frame
  local x, y = 0.0, 0.0
  for i = 1, 200 do
    h = Mix(h, i)
    if h % 3 == 0 then
      x = x + i * 0.5
    else
      x = x - DeltaTime
    end
    y = Lerp(y, x, 0.25)
    if i % 20 == 0 then
      HostPos(x, y)
    end
  end
  local s = ''
  for i = 1, 20 do
    s = s .. tostring(i) .. ','
  end
  h = h + HostValue(#s)
  Total = (Total + h) % 1000000
  Acc = Acc + y
  Frame = Frame + 1
  return 1
end
)";

const char* const kLuaEmpty = "function RUN(DeltaTime) end";

int LuaHostPos(lua_State* L) {
  gHostSink += luaL_checknumber(L, 1) - luaL_checknumber(L, 2);
  return 0;
}

int LuaHostValue(lua_State* L) {
  lua_pushinteger(L, luaL_checkinteger(L, 1) * 2 + 1);
  return 1;
}

struct LuaScript {
  lua_State* L = luaL_newstate();
  int run = LUA_NOREF;
  explicit LuaScript(const char* text) {
    luaL_openlibs(L);
    lua_register(L, "HostPos", LuaHostPos);
    lua_register(L, "HostValue", LuaHostValue);
    if (luaL_dostring(L, text) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    lua_getglobal(L, "RUN");
    run = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~LuaScript() { lua_close(L); }
  LuaScript(const LuaScript&) = delete;
  LuaScript& operator=(const LuaScript&) = delete;
  int64_t Run() {
    lua_rawgeti(L, LUA_REGISTRYINDEX, run);
    lua_pushnumber(L, kDelta);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    int64_t r = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return r;
  }
  double Global(const char* name) {
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
};

void BM_LuaFrame(benchmark::State& state) {
  LuaScript l(kLua);
  for (auto _ : state) benchmark::DoNotOptimize(l.Run());
}
BENCHMARK(BM_LuaFrame);

void BM_LuaEmptyRun(benchmark::State& state) {
  LuaScript l(kLuaEmpty);
  for (auto _ : state) benchmark::DoNotOptimize(l.Run());
}
BENCHMARK(BM_LuaEmptyRun);

// Both programs must do the same work: same totals after the same frames.
void CheckSameWork() {
  PascalScript p(kPascal);
  LuaScript l(kLua);
  for (int k = 0; k < 50; ++k) {
    p.Run();
    l.Run();
  }
  int64_t pt = p.CallNoArgs("Checksum").i;
  double pa = p.CallNoArgs("AccValue").d;
  double lt = l.Global("Total"), la = l.Global("Acc");
  if (pt != static_cast<int64_t>(lt) || std::fabs(pa - la) > 1e-9 * std::fabs(la)) {
    std::fprintf(stderr, "script and Lua differ: %lld/%g vs %g/%g\n", static_cast<long long>(pt),
                 pa, lt, la);
    std::abort();
  }
}

#endif

} // namespace

int main(int argc, char** argv) {
#ifdef TARN_BENCH_LUA
  CheckSameWork();
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
