#pragma once
// What a host routine sees of its call: its arguments in declaration order, var arguments
// writable, and a result. A routine reports a bad argument with Fail; the script then stops
// with that run-time error once the routine returns (no exception crosses the host code).
#include <cstdint>
#include <string>
#include <utility>

#include "platform/script/types.h"

namespace script {

struct Routine;

class HostCall {
public:
  HostCall(const Routine* r, Value** args, int count, Value* result)
      : r_(r), args_(args), count_(count), result_(result) {}

  int Count() const { return count_; }
  int32_t Int(int i) const { return static_cast<int32_t>(args_[i]->i); }
  int64_t Int64(int i) const { return args_[i]->i; }
  bool Bool(int i) const { return args_[i]->i != 0; }
  double Real(int i) const { return args_[i]->d; }
  const std::string& Str(int i) const { return args_[i]->s; }

  // Var arguments; values are wrapped or rounded to the declared type.
  void SetInt(int i, int64_t v);
  void SetBool(int i, bool v) { args_[i]->i = v ? 1 : 0; }
  void SetReal(int i, double v);
  void SetStr(int i, std::string v) { args_[i]->s = std::move(v); }

  void ReturnInt(int64_t v);
  void ReturnBool(bool v) { result_->i = v ? 1 : 0; }
  void ReturnReal(double v);
  void ReturnStr(std::string v) { result_->s = std::move(v); }

  void Fail(std::string text) {
    failed_ = true;
    error_ = std::move(text);
  }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }

private:
  const Routine* r_;
  Value** args_;
  int count_;
  Value* result_;
  bool failed_ = false;
  std::string error_;
};

} // namespace script
