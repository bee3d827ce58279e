#pragma once
// Parser and resolver in one pass (declarations come before use): script text to a typed tree
// whose variables are slots. Host routines are declared by their text before the script.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/script/ast.h"

namespace script {

struct HostDecl {
  std::string text;
  HostFn fn;
};

struct Program {
  std::vector<std::unique_ptr<Type>> types;
  std::vector<std::unique_ptr<Routine>> routines;   // script and host routines
  std::unordered_map<std::string, Routine*> byName; // lower-case name -> script routine
  int globalCount = 0;
  std::vector<std::pair<int, Type*>> globalInits;
  std::unique_ptr<Compound> main;
};

// Compiles hosts then text into prog; throws CompileError at the first error.
void CompileProgram(Program& prog, const std::vector<HostDecl>& hosts, const std::string& text);

} // namespace script
