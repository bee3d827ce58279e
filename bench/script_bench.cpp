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

// Total, Frame and Acc are program variables, so they carry over from one RUN to the next and each
// frame starts from a different h. One frame calls HostPos ten times (200 / 20) and HostValue
// once: the string "1,2,...,20," is 9 * 2 + 11 * 3 = 51 characters long, so HostValue(51) adds 103
// to h.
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

// Cuts at each '\n' and drops it. "a\nb" gives two lines, an empty text gives one empty line, and
// a text ending in '\n' gets an empty last line.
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
  // The piece after the last '\n' is still in line here. Without this push a program that ends in
  // "begin end." with no newline would lose its final line.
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
  // The argument list is kept from call to call, as the engine keeps it.
  std::vector<script::Value> args = std::vector<script::Value>(1);
  int64_t Run() {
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

// ------------------------------------------------------------------ workloads
// Eight programs, each written the same way in both languages; every one returns a checksum that
// must agree between the two.

struct Workload {
  // Becomes the middle part of the benchmark's name, as in "Work/Fib27/Pascal".
  const char* name;
  const char* pascal; // function Work: Integer
  const char* lua;    // function Work()
};

// Lua has one number type for the three counted loops.
const char* const kLuaIntLoop = R"(
function Work()
  local s = 0
  for i = 1, 3000000 do
    s = (s + i * 7) % 1000003
  end
  return s
end)";

// The benchmarks keep pointers into this array, so it has to outlive their run. Results can be
// checked by hand: Fib27 gives 196418 and StringBuild100k gives 100000. RecordArray counts 87250
// live steps, and Bodies[999].y ends at -368.75, which rounds to -369, so it returns 86881.
const Workload kWorkloads[] = {
    {"Fib27", R"(
function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

function Work: Integer;
begin
  Result := Fib(27);
end;
begin end.)",
     R"(
local function Fib(n)
  if n < 2 then return n end
  return Fib(n - 1) + Fib(n - 2)
end
function Work() return Fib(27) end)"},
    {"IntLoop3M", R"(
function Work: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 3000000 do
    s := (s + i * 7) mod 1000003;
  Result := s;
end;
begin end.)",
     kLuaIntLoop},
    // The same loop with an Int64 accumulator (Integer and Int64 mixed), and all Int64.
    {"IntLoop3M_Int64Sum", R"(
function Work: Integer;
var i: Integer; s: Int64;
begin
  s := 0;
  for i := 1 to 3000000 do
    s := (s + i * 7) mod 1000003;
  Result := s;
end;
begin end.)",
     kLuaIntLoop},
    {"IntLoop3M_Int64", R"(
function Work: Integer;
var i, s: Int64;
begin
  s := 0;
  for i := 1 to 3000000 do
    s := (s + i * 7) mod 1000003;
  Result := s;
end;
begin end.)",
     kLuaIntLoop},
    {"StringBuild100k", R"(
function Work: Integer;
var i: Integer; s: String;
begin
  s := '';
  for i := 1 to 100000 do
    s := s + IntToStr(i mod 10);
  Result := Length(s);
end;
begin end.)",
     R"(
function Work()
  local s = ''
  for i = 1, 100000 do
    s = s .. tostring(i % 10)
  end
  return #s
end)"},
    {"Sieve1M", R"(
function Work: Integer;
var flags: array of Boolean; i, j, n, count: Integer;
begin
  n := 1000000;
  SetLength(flags, n + 1);
  for i := 2 to n do
    flags[i] := True;
  count := 0;
  for i := 2 to n do
    if flags[i] then
    begin
      count := count + 1;
      j := i + i;
      while j <= n do
      begin
        flags[j] := False;
        j := j + i;
      end;
    end;
  Result := count;
end;
begin end.)",
     R"(
function Work()
  local n = 1000000
  local flags = {}
  for i = 0, n do flags[i] = false end
  for i = 2, n do flags[i] = true end
  local count = 0
  for i = 2, n do
    if flags[i] then
      count = count + 1
      local j = i + i
      while j <= n do
        flags[j] = false
        j = j + i
      end
    end
  end
  return count
end)"},
    {"Calls1M", R"(
function Add2(a, b: Integer): Integer;
begin
  Result := a + b;
end;

function Work: Integer;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 1000000 do
    s := Add2(s, i) and 1048575;
  Result := s;
end;
begin end.)",
     R"(
local function Add2(a, b)
  return a + b
end
function Work()
  local s = 0
  for i = 1, 1000000 do
    s = Add2(s, i) & 1048575
  end
  return s
end)"},
    {"RecordArray", R"(
type
  TBody = record
    x, y, vx, vy: Double;
    life: Integer;
  end;
var
  Bodies: array[0..999] of TBody;

function Work: Integer;
var f, i, alive: Integer;
begin
  for i := 0 to 999 do
  begin
    Bodies[i].x := i;
    Bodies[i].y := 0;
    Bodies[i].vx := 1;
    Bodies[i].vy := i mod 7;
    Bodies[i].life := 50 + i mod 100;
  end;
  alive := 0;
  for f := 1 to 100 do
    for i := 0 to 999 do
      if Bodies[i].life > 0 then
      begin
        Bodies[i].x := Bodies[i].x + Bodies[i].vx * 0.5;
        Bodies[i].y := Bodies[i].y + Bodies[i].vy * 0.5;
        Bodies[i].vy := Bodies[i].vy - 0.25;
        Bodies[i].life := Bodies[i].life - 1;
        alive := alive + 1;
      end;
  Result := alive + Round(Bodies[999].y);
end;
begin end.)",
     R"(
local Bodies = {}
for i = 0, 999 do Bodies[i] = {x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, life = 0} end
function Work()
  for i = 0, 999 do
    local b = Bodies[i]
    b.x = i + 0.0
    b.y = 0.0
    b.vx = 1.0
    b.vy = (i % 7) + 0.0
    b.life = 50 + i % 100
  end
  local alive = 0
  for f = 1, 100 do
    for i = 0, 999 do
      if Bodies[i].life > 0 then
        Bodies[i].x = Bodies[i].x + Bodies[i].vx * 0.5
        Bodies[i].y = Bodies[i].y + Bodies[i].vy * 0.5
        Bodies[i].vy = Bodies[i].vy - 0.25
        Bodies[i].life = Bodies[i].life - 1
        alive = alive + 1
      end
    end
  end
  local y = Bodies[999].y
  local r = math.floor(y + 0.5)
  if y - math.floor(y) == 0.5 and r % 2 == 1 then r = r - 1 end -- ties to even, as Round
  return alive + r
end)"},
};

// Compiling happens before the loop and is not timed; each iteration pays for the lookup of Work
// and the call.
void BM_PascalWork(benchmark::State& state, const Workload* w) {
  PascalScript p(w->pascal);
  for (auto _ : state) benchmark::DoNotOptimize(p.CallNoArgs("Work").i);
}

void BM_PascalFrame(benchmark::State& state) {
  PascalScript p(kPascal);
  for (auto _ : state) benchmark::DoNotOptimize(p.Run());
}
// Registered during static initialisation, so it comes ahead of the Work/ entries that main adds
// later.
BENCHMARK(BM_PascalFrame);

// Goes through the same Run as the full frame, so the figure includes building the argument vector
// and reading the result.
void BM_PascalEmptyRun(benchmark::State& state) {
  PascalScript p(kEmpty);
  for (auto _ : state) benchmark::DoNotOptimize(p.Run());
}
BENCHMARK(BM_PascalEmptyRun);

// The same empty RUN as the engine calls it every frame.
void BM_EngineScriptEmptyRun(benchmark::State& state) {
  TVessa3D_Script s("bench", 1, nullptr, "");
  s.PSScript->Lines = SplitLines(kEmpty);
  // HasRun is read after Compile has been called. A script without RUN aborts here instead of
  // giving a time for doing nothing.
  if (!s.Compile() || !s.HasRun) std::abort();
  for (auto _ : state) {
    s.State = ssRunning; // the empty RUN returns 0, which stops the script
    s.Run(static_cast<float>(kDelta));
  }
}
BENCHMARK(BM_EngineScriptEmptyRun);

#ifdef TARN_BENCH_LUA

// Lua 5.4 keeps integers and floats apart, hence 0.0 for the reals and plain 0 for the counters;
// tostring(i) then gives "1" and not "1.0", and the string is 51 characters long as in the Pascal
// text. Lua's % rounds down where Pascal's mod cuts towards zero, but the two agree here because
// the operands are not negative.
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

// Returns nothing; lua_pcall, asked for one result, fills in nil, which lua_tointeger turns into
// 0.
const char* const kLuaEmpty = "function RUN(DeltaTime) end";

// Arguments sit at stack positions 1 and 2, and the returned 0 is the number of results. A wrong
// argument type raises a Lua error, which ends up in the lua_pcall of Run.
int LuaHostPos(lua_State* L) {
  gHostSink += luaL_checknumber(L, 1) - luaL_checknumber(L, 2);
  return 0;
}

int LuaHostValue(lua_State* L) {
  lua_pushinteger(L, luaL_checkinteger(L, 1) * 2 + 1);
  return 1;
}

// Owns its lua_State and closes it in the destructor, which is why copying is deleted: two copies
// would close the same state twice.
struct LuaScript {
  lua_State* L = luaL_newstate();
  int run = LUA_NOREF;
  explicit LuaScript(const char* text) {
    luaL_openlibs(L);
    lua_register(L, "HostPos", LuaHostPos);
    lua_register(L, "HostValue", LuaHostValue);
    // Running the chunk is what defines RUN, Work and the globals, so the lookup of RUN has to
    // follow it.
    if (luaL_dostring(L, text) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    lua_getglobal(L, "RUN");
    // luaL_ref pops the function and returns a registry key for it, sparing Run a lookup by name.
    // For a workload text RUN is nil and the key is LUA_REFNIL, so only CallWork is of use there.
    run = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~LuaScript() { lua_close(L); }
  LuaScript(const LuaScript&) = delete;
  LuaScript& operator=(const LuaScript&) = delete;
  int64_t Run() {
    // The function is pushed first, then its argument; lua_pcall removes both and leaves one
    // result.
    lua_rawgeti(L, LUA_REGISTRYINDEX, run);
    lua_pushnumber(L, kDelta);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    int64_t r = lua_tointeger(L, -1);
    // Leaves the stack as it was before the call. Without it the stack would grow by one slot per
    // iteration.
    lua_pop(L, 1);
    return r;
  }
  // Fetches Work by name each time, as CallNoArgs does on the Pascal side, so both figures include
  // a lookup.
  int64_t CallWork() {
    lua_getglobal(L, "Work");
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    int64_t r = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return r;
  }
  // Total is a Lua integer and Acc a float; lua_tonumber gives either as a double, exactly for
  // Total since it stays below 1000000.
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

void BM_LuaWork(benchmark::State& state, const Workload* w) {
  LuaScript l(w->lua);
  for (auto _ : state) benchmark::DoNotOptimize(l.CallWork());
}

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
  // Total must match exactly. Acc may differ by one part in 1e9: with an Acc of 1000 the allowed
  // gap is 1e-6.
  if (pt != static_cast<int64_t>(lt) || std::fabs(pa - la) > 1e-9 * std::fabs(la)) {
    std::fprintf(stderr, "script and Lua differ: %lld/%g vs %g/%g\n", static_cast<long long>(pt),
                 pa, lt, la);
    std::abort();
  }
  // Runs each workload once per language before anything is timed, in fresh interpreters, and
  // names the one whose checksums differ.
  for (const Workload& w : kWorkloads) {
    PascalScript pw(w.pascal);
    LuaScript lw(w.lua);
    int64_t a = pw.CallNoArgs("Work").i, b = lw.CallWork();
    if (a != b) {
      std::fprintf(stderr, "%s: script %lld, Lua %lld\n", w.name, static_cast<long long>(a),
                   static_cast<long long>(b));
      std::abort();
    }
  }
}

#endif

} // namespace

int main(int argc, char** argv) {
#ifdef TARN_BENCH_LUA
  // Comes before the command line is read, so a mismatch aborts whichever benchmarks were asked
  // for.
  CheckSameWork();
#endif
  // Each workload on the script side, then on Lua's, so the two figures stand side by side.
  for (const Workload& w : kWorkloads) {
    // The address of the array element is handed on, not a copy; w refers into kWorkloads and
    // stays valid after the loop.
    benchmark::RegisterBenchmark((std::string("Work/") + w.name + "/Pascal").c_str(), BM_PascalWork,
                                 &w)
        ->Unit(benchmark::kMillisecond);
#ifdef TARN_BENCH_LUA
    benchmark::RegisterBenchmark((std::string("Work/") + w.name + "/Lua").c_str(), BM_LuaWork, &w)
        ->Unit(benchmark::kMillisecond);
#endif
  }
  // Initialize takes the flags it knows out of argv, so what is left for the next check is unknown
  // and ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
