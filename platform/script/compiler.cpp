/*
 * Turns Pascal script text into a tree of typed nodes held in a Program, in one pass with no
 * separate syntax tree: the parsing methods check types, pick node classes and assign variable
 * slots as they read tokens. The scopes form a stack: built-ins at the bottom, then host routines
 * and the script's globals, then the routine being compiled. Construction fills the bottom scope,
 * and CompileProgram then calls Hosts before Run, so the script can see the host routines.
 * Expressions climb through one method per precedence level, and statements and declarations call
 * into them. The first error throws CompileError and ends the compile.
 */
#include "platform/script/compiler.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <unordered_set>

#include "platform/script/builtins.h"

namespace script {

namespace {

// The parser is recursive, so this also bounds its use of the native stack. Type constructors and
// array dimensions count towards it too, as each takes a Nest.
constexpr int kMaxNesting = 200;   // statements and parenthesised expressions
// A chain is parsed by a loop, so kMaxNesting does not see it, yet it builds a tree that leans
// left and is as deep as the chain is long.
constexpr int kMaxExprDepth = 400; // operator chains like a+b+c+...
// Counted per use, not per declaration: a 1000-byte constant named five times adds 5000 bytes on
// top of what its declaration added.
constexpr size_t kMaxLiteralBytes = 4 * kMaxStringLength; // all constant strings together
constexpr int64_t kMaxGlobalCells = 4 * kMaxCells;

// What a name stands for. Kind decides which other fields count: value and type for Const, type
// for Type, where, slot and type for Var, and the pointer of the same name for Routine and
// Builtin.
struct Symbol {
  enum class K { Const, Type, Var, Routine, Builtin } kind = K::Var;
  // A RefParam's slot is in the routine's frame like a Local's, but gets a node class of its own
  // in VarNode.
  enum class Where { Global, Local, RefParam } where = Where::Global;
  Type* type = nullptr;
  Value value; // Const
  // An index into the routine's frame, or among the globals when where is Global.
  int slot = 0;
  Routine* routine = nullptr;
  const Builtin* builtin = nullptr;
};

// These have rows among the built-ins so that Find sees them, but they are statements:
// SimpleStatement takes them first, and Designator refuses them inside an expression. A script
// that declares the same name hides them like other built-ins.
bool IsFlow(const Builtin* b) {
  return b->special == BSpecial::Break || b->special == BSpecial::Continue ||
         b->special == BSpecial::Exit;
}

using Scope = std::unordered_map<std::string, Symbol>;

// Makes a node with its type and position set. The built-in call passes a null type and fills it
// in once its arguments are known.
template <typename T> std::unique_ptr<T> New(Type* t, Pos pos) {
  auto e = std::make_unique<T>();
  e->type = t;
  e->pos = pos;
  return e;
}

// The binary operators of each precedence level, loosest first.
struct BinaryOp {
  Tok Token;
  Op Operator;
};
// The loosest level, so comparisons joined by AND need parentheses: a = 1 and b = 2 groups as (a =
// (1 and b)) = 2.
constexpr BinaryOp kRelationalOps[] = {{Tok::Eq, Op::Eq}, {Tok::Ne, Op::Ne}, {Tok::Lt, Op::Lt},
                                       {Tok::Gt, Op::Gt}, {Tok::Le, Op::Le}, {Tok::Ge, Op::Ge}};
// OR and XOR bind like plus and minus, and AND below like a multiplication, as in Pascal.
constexpr BinaryOp kAddingOps[] = {
    {Tok::Plus, Op::Add}, {Tok::Minus, Op::Sub}, {Tok::KOr, Op::Or}, {Tok::KXor, Op::Xor}};
constexpr BinaryOp kMultiplyingOps[] = {
    {Tok::Star, Op::Mul}, {Tok::Slash, Op::Div}, {Tok::KDiv, Op::IDiv}, {Tok::KMod, Op::Mod},
    {Tok::KAnd, Op::And}, {Tok::KShl, Op::Shl},  {Tok::KShr, Op::Shr}};

class Compiler {
public:
  // The bottom scope must be filled before any text is parsed: host declarations already name
  // types such as Integer, and the t..._ members have no value until then.
  explicit Compiler(Program& p) : P(p) { InitSystem(); }

  // Opens the global scope, so it must run before Run even when there are no hosts; otherwise the
  // script's declarations would land among the built-ins and clash with them.
  void Hosts(const std::vector<HostDecl>& hosts) {
    scopes_.emplace_back(); // globals: hosts and the script's own declarations
    for (const HostDecl& h : hosts) HostDeclaration(h);
  }

  // Replaces the tokens of the last host declaration. The list then stays unchanged for the whole
  // parse, which lets methods hold references to tokens while they move on.
  void Run(const std::string& text) {
    toks_ = Tokenize(text);
    k_ = 0;
    ProgramText();
  }

private:
  // ---------------------------------------------------------------- tokens

  const Token& Cur() const { return toks_[k_]; }
  const Token& Peek(size_t n = 1) const { return toks_[std::min(k_ + n, toks_.size() - 1)]; }
  bool Is(Tok t) const { return Cur().kind == t; }
  // Stops at the last token instead of running past it, so Cur() stays valid however often a
  // caller advances.
  void Next() {
    if (k_ + 1 < toks_.size()) ++k_;
  }
  bool Accept(Tok t) {
    if (!Is(t)) return false;
    Next();
    return true;
  }
  [[noreturn]] void Fail(Pos pos, std::string text) { throw CompileError{pos, std::move(text)}; }
  [[noreturn]] void Expected(Tok t) {
    if (Is(Tok::End) && t != Tok::Dot) Fail(Cur().pos, "Unexpected end of file");
    Fail(Cur().pos, TokName(t) + " expected");
  }
  void Expect(Tok t) {
    if (!Accept(t)) Expected(t);
  }
  // The returned reference is to the identifier itself, though the parser has already moved past
  // it.
  const Token& ExpectIdent() {
    if (!Is(Tok::Ident)) {
      if (Is(Tok::End)) Fail(Cur().pos, "Unexpected end of file");
      Fail(Cur().pos, "Identifier expected");
    }
    const Token& t = Cur();
    Next();
    return t;
  }

  // Counts one level of recursion for as long as it lives. Methods that can recurse through source
  // text hold one: Statement, Factor, TypeSpec and ArrayDims.
  struct Nest {
    Compiler& c;
    Nest(Compiler& comp, Pos pos) : c(comp) {
      if (++c.nesting_ > kMaxNesting) c.Fail(pos, "Nesting too deep");
    }
    ~Nest() { --c.nesting_; }
  };

  // ---------------------------------------------------------------- types and scopes

  Type* NewType(Kind k, std::string name = {}) {
    // The Program owns the types, and symbols and nodes keep bare pointers. Growing the vector
    // moves the unique_ptrs but not the types, so those pointers stay good.
    P.types.push_back(std::make_unique<Type>());
    Type* t = P.types.back().get();
    t->kind = k;
    t->name = std::move(name);
    return t;
  }

  Type* IntType(IntKind ik, const char* name) {
    Type* t = NewType(Kind::Int, name);
    t->ik = ik;
    return t;
  }

  // Fills the bottom scope with type names, True and False, and the built-in rows. As it is a
  // scope of its own, a script may declare a global with one of these names and hide it.
  void InitSystem() {
    scopes_.emplace_back();
    Scope& s = scopes_.back();
    // Two names given the same Type are the same type: Integer and LongInt share one object, as do
    // Cardinal and LongWord, and Double and Real.
    auto type = [&](const char* key, Type* t) {
      Symbol sym;
      sym.kind = Symbol::K::Type;
      sym.type = t;
      s[key] = sym;
    };
    tInteger_ = IntType(IntKind::I32, "Integer");
    tInt64_ = IntType(IntKind::I64, "Int64");
    tCardinal_ = IntType(IntKind::U32, "Cardinal");
    type("integer", tInteger_);
    type("longint", tInteger_);
    type("int64", tInt64_);
    type("cardinal", tCardinal_);
    type("longword", tCardinal_);
    type("byte", IntType(IntKind::U8, "Byte"));
    type("word", IntType(IntKind::U16, "Word"));
    type("shortint", IntType(IntKind::I8, "ShortInt"));
    type("smallint", IntType(IntKind::I16, "SmallInt"));
    tBool_ = NewType(Kind::Bool, "Boolean");
    // The bounds let Boolean serve as an array range and in High and Low, just as the bounds 0 to
    // 255 do for Char.
    tBool_->lo = 0;
    tBool_->hi = 1;
    type("boolean", tBool_);
    tChar_ = NewType(Kind::Char, "Char");
    tChar_->lo = 0;
    tChar_->hi = 255;
    type("char", tChar_);
    tSingle_ = NewType(Kind::Real, "Single");
    tSingle_->single = true;
    type("single", tSingle_);
    tDouble_ = NewType(Kind::Real, "Double");
    type("double", tDouble_);
    type("real", tDouble_);
    type("extended", NewType(Kind::Real, "Extended"));
    tString_ = NewType(Kind::String, "String");
    type("string", tString_);
    // The type of a procedure call. Factor rejects it, which is what keeps a procedure out of an
    // expression.
    tVoid_ = NewType(Kind::Void, "procedure");
    for (const char* name : {"true", "false"}) {
      Symbol sym;
      sym.kind = Symbol::K::Const;
      sym.type = tBool_;
      sym.value.i = name[0] == 't';
      s[name] = sym;
    }
    for (const Builtin& b : Builtins()) {
      Symbol sym;
      sym.kind = Symbol::K::Builtin;
      // Points into the table of rows, and the call nodes keep the same pointer, so the table must
      // outlive the compiled program.
      sym.builtin = &b;
      s[b.name] = sym;
    }
  }

  // Searches from the innermost scope outwards, so a local hides a global and a global hides a
  // built-in. Keys are lower case. Null when the name is unknown; callers word the error
  // themselves.
  Symbol* Find(const std::string& key) {
    for (size_t k = scopes_.size(); k-- > 0;) {
      auto it = scopes_[k].find(key);
      if (it != scopes_[k].end()) return &it->second;
    }
    return nullptr;
  }

  // Adds a name to the innermost scope, where a second use of it is an error. Host routines share
  // the global scope with the script, so a script that redeclares one fails here.
  Symbol& Declare(const Token& name, Symbol sym) {
    Scope& s = scopes_.back();
    if (s.count(name.key)) Fail(name.pos, "Duplicate identifier '" + name.text + "'");
    // A local may not hide the routine's own parameters or the routine itself.
    if (routine_ && Lower(routine_->name) == name.key)
      Fail(name.pos, "Duplicate identifier '" + name.text + "'");
    return s[name.key] = std::move(sym);
  }

  // Gives a variable the next slot of the current routine's frame or, outside routines, of the
  // globals, and notes it when its type needs setting up before use. Slots are not reused.
  int NewSlot(Type* t) {
    if (routine_) {
      int slot = routine_->frameSize++;
      if (NeedsInit(t)) routine_->inits.push_back({slot, t});
      // Lists the slots whose values are neither ordinal nor real, such as strings, arrays and
      // records. RoutineScope makes the same test for value parameters, so the two must change
      // together.
      if (!IsOrdinal(t) && t->kind != Kind::Real) routine_->owned.push_back(slot);
      return slot;
    }
    int slot = P.globalCount++;
    if (NeedsInit(t)) P.globalInits.push_back({slot, t});
    return slot;
  }

  // ---------------------------------------------------------------- program

  void ProgramText() {
    if (Accept(Tok::KProgram)) {
      ExpectIdent();
      Expect(Tok::Semi);
    }
    // Sections may come in any order and number. Inside the switch, continue goes back for the
    // next section; break at BEGIN leaves just the switch, and the break after it leaves the loop.
    for (;;) {
      switch (Cur().kind) {
      case Tok::KConst:
        ConstSection();
        continue;
      case Tok::KType:
        TypeSection();
        continue;
      case Tok::KVar:
        VarSection();
        continue;
      case Tok::KProcedure:
        RoutineDecl(false);
        continue;
      case Tok::KFunction:
        RoutineDecl(true);
        continue;
      case Tok::KUses:
        Fail(Cur().pos, "'uses' is not allowed in a script");
      case Tok::KBegin:
        break;
      case Tok::End:
        Fail(Cur().pos, "'BEGIN' expected");
      default:
        Fail(Cur().pos, "'BEGIN' expected");
      }
      break;
    }
    P.main = std::make_unique<Compound>();
    Block(*P.main);
    // The dot ends the parse: tokens after it are not looked at.
    if (!Is(Tok::Dot)) Fail(Cur().pos, "'.' expected");
    // Can be checked only here, since a forward routine may be defined anywhere before the main
    // block. The error points at the forward header.
    for (auto& r : P.routines)
      if (!r->defined && !r->host)
        Fail(r->pos, "Unsatisfied forward declaration '" + r->name + "'");
  }

  // The value is worked out at once and stored in the symbol, so after A = 2 the constant B = A *
  // 3 holds 6, not an expression. The name is declared after its value is parsed, so it cannot
  // refer to itself.
  void ConstSection() {
    Next();
    do {
      const Token& name = ExpectIdent();
      Type* declared = nullptr;
      if (Accept(Tok::Colon)) declared = TypeRef();
      Expect(Tok::Eq);
      Pos pos = Cur().pos;
      ExprP e = Expression();
      // Without a type the constant takes its expression's type, so 'a' is a Char; with String
      // declared, the same literal is converted and stored as a string.
      if (declared) e = Coerce(std::move(e), declared, pos);
      Symbol sym;
      sym.kind = Symbol::K::Const;
      sym.type = e->type;
      sym.value = ConstValue(*e, pos);
      Declare(name, std::move(sym));
      Expect(Tok::Semi);
    } while (Is(Tok::Ident));
  }

  void TypeSection() {
    Next();
    do {
      const Token& name = ExpectIdent();
      Expect(Tok::Eq);
      // The name labels a newly built type. When the right side is just another type's name, that
      // type itself is returned, so the new name is an alias.
      Type* t = TypeSpec(name.text);
      Symbol sym;
      sym.kind = Symbol::K::Type;
      sym.type = t;
      Declare(name, std::move(sym));
      Expect(Tok::Semi);
    } while (Is(Tok::Ident));
  }

  void VarSection() {
    Next();
    do {
      std::vector<Token> names;
      do names.push_back(ExpectIdent());
      while (Accept(Tok::Comma));
      Expect(Tok::Colon);
      Type* t = TypeRef();
      for (const Token& n : names) {
        Symbol sym;
        sym.kind = Symbol::K::Var;
        sym.where = routine_ ? Symbol::Where::Local : Symbol::Where::Global;
        // The variables of one list share one Type but get a slot each.
        sym.type = t;
        // Globals are set up at compile time, outside any step limit.
        if (!routine_ && (globalCells_ += t->cells) > kMaxGlobalCells)
          Fail(n.pos, "Global variables too large");
        sym.slot = NewSlot(t);
        Declare(n, std::move(sym));
      }
      Expect(Tok::Semi);
    } while (Is(Tok::Ident));
  }

  // A type in a declaration: a name or a type constructor.
  Type* TypeRef() { return TypeSpec({}); }

  // Parses a type name, array, record, enumeration or subrange. The first token decides, so an
  // opening parenthesis means an enumeration and a subrange cannot begin with one.
  Type* TypeSpec(const std::string& name) {
    Pos pos = Cur().pos;
    Nest nest(*this, pos);
    if (Is(Tok::Ident)) {
      Symbol* s = Find(Cur().key);
      if (s && s->kind == Symbol::K::Type) {
        Next();
        return s->type;
      }
      // A constant's name is let through because it may begin a subrange, as in First..Last; it
      // matches none of the constructors below and reaches Range.
      if (!s || s->kind != Symbol::K::Const) Fail(pos, "Unknown type '" + Cur().text + "'");
    }
    if (Accept(Tok::KArray)) {
      if (Accept(Tok::KOf)) {
        Type* t = NewType(Kind::DynArray, name);
        t->elem = TypeRef();
        // Depends on the element type, so it must follow the line above. A value other than
        // Cell::None later makes Selectors build packed element nodes.
        t->cell = CellOf(t->elem);
        return t;
      }
      Expect(Tok::LBrack);
      return ArrayDims(name);
    }
    if (Accept(Tok::KRecord)) {
      Type* t = NewType(Kind::Record, name);
      // The sum starts from zero and grows by each field's cells, so two fields of 3 and 4 cells
      // make a record of 7. Array limits multiply by this.
      t->cells = 0;
      while (!Is(Tok::KEnd)) {
        std::vector<Token> names;
        do names.push_back(ExpectIdent());
        while (Accept(Tok::Comma));
        Expect(Tok::Colon);
        Type* ft = TypeRef();
        for (const Token& n : names) {
          // The field's number is the list's length before the push below, so the index and the
          // position in fields agree; Selectors relies on that.
          if (!fieldIndex_[t].emplace(n.key, t->fields.size()).second)
            Fail(n.pos, "Duplicate identifier '" + n.text + "'");
          t->fields.push_back(Field{n.text, n.key, ft});
          t->cells += ft->cells;
        }
        if (t->cells > kMaxCells) Fail(pos, "Record too large");
        // The semicolon after the last field is optional.
        if (!Accept(Tok::Semi)) break;
      }
      Expect(Tok::KEnd);
      // An empty record still takes a value: arrays of them must count.
      if (t->cells == 0) t->cells = 1;
      return t;
    }
    if (Accept(Tok::LParen)) {
      Type* t = NewType(Kind::Enum, name);
      int64_t n = 0;
      do {
        const Token& id = ExpectIdent();
        Symbol sym;
        sym.kind = Symbol::K::Const;
        sym.type = t;
        sym.value.i = n++;
        t->enumNames.push_back(id.text);
        // The names go into the enclosing scope as constants, not into the type, so two
        // enumerations in one scope cannot share a name. (Red, Green, Blue) declares 0, 1 and 2
        // and gives the bounds 0 and 2.
        Declare(id, std::move(sym));
      } while (Accept(Tok::Comma));
      Expect(Tok::RParen);
      t->lo = 0;
      t->hi = n - 1;
      return t;
    }
    // A subrange lo..hi stands for its base type.
    int64_t lo, hi;
    Type* base = Range(lo, hi);
    // The bounds are checked for order but not kept: a variable of type 1..10 is a plain Integer.
    return base->kind == Kind::Int ? tInteger_ : base;
  }

  // lo..hi of constants, or an ordinal type name; returns the base type.
  Type* Range(int64_t& lo, int64_t& hi) {
    Pos pos = Cur().pos;
    if (Is(Tok::Ident)) {
      Symbol* s = Find(Cur().key);
      if (s && s->kind == Symbol::K::Type) {
        // Integer types are refused as a range by name; only Boolean, Char and enumerations are
        // accepted, so array[Boolean] runs from 0 to 1.
        if (s->type->kind != Kind::Bool && s->type->kind != Kind::Char &&
            s->type->kind != Kind::Enum)
          Fail(pos, "Invalid array range");
        Next();
        lo = s->type->lo;
        hi = s->type->hi;
        return s->type;
      }
    }
    ExprP a = Expression();
    Expect(Tok::DotDot);
    Pos pos2 = Cur().pos;
    ExprP b = Expression();
    if (!IsOrdinal(a->type) || !IsOrdinal(b->type)) Fail(pos, "Ordinal constant expected");
    if (!Compatible(a->type, b->type)) Fail(pos2, "Type mismatch");
    // Ordinal constants keep their value in i whatever their type, so 'a'..'z' gives 97 and 122.
    lo = ConstValue(*a, pos).i;
    hi = ConstValue(*b, pos2).i;
    if (hi < lo) Fail(pos2, "Low bound exceeds high bound");
    return a->type;
  }

  // Starts after the opening bracket and builds nested arrays: array[1..3, 0..4] is an array 1..3
  // whose elements are arrays 0..4. The innermost call consumes the closing bracket, OF and the
  // element type, so the outer ones must not expect them.
  Type* ArrayDims(const std::string& name) {
    Pos pos = Cur().pos;
    Nest nest(*this, pos); // array[0..0, 0..0, ...] recurses per dimension
    int64_t lo, hi;
    Range(lo, hi);
    Type* t = NewType(Kind::Array, name);
    t->lo = lo;
    t->hi = hi;
    if (Accept(Tok::Comma)) {
      t->elem = ArrayDims({});
    } else {
      Expect(Tok::RBrack);
      Expect(Tok::KOf);
      t->elem = TypeRef();
    }
    t->cell = CellOf(t->elem);
    // The count in unsigned arithmetic: hi - lo may exceed Int64.
    uint64_t count = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    // A count of 0 means the range covers all of Int64 and wrapped round. The count is bounded
    // before the cast and the multiplication, which would otherwise work on an unlimited number.
    // For the 3 by 5 example with one-cell elements the inner array has 5 cells and the outer 15.
    if (count == 0 || count > static_cast<uint64_t>(kMaxCells) ||
        static_cast<int64_t>(count) * t->elem->cells > kMaxCells)
      Fail(pos, "Array too large");
    t->cells = static_cast<int64_t>(count) * t->elem->cells;
    return t;
  }

  // Integer types of any width may meet in a range or a case label; other types must be the same.
  bool Compatible(const Type* a, const Type* b) {
    if (a->kind == Kind::Int && b->kind == Kind::Int) return true;
    return SameType(a, b);
  }

  // ---------------------------------------------------------------- routines

  std::vector<Param> Params() {
    std::vector<Param> ps;
    if (!Accept(Tok::LParen)) return ps;
    if (Accept(Tok::RParen)) return ps;
    std::unordered_set<std::string> keys; // a long list must not cost its square
    do {
      bool byRef = false, isConst = false;
      if (Accept(Tok::KVar))
        byRef = true;
      else if (Accept(Tok::KConst))
        isConst = true;
      std::vector<Token> names;
      do names.push_back(ExpectIdent());
      while (Accept(Tok::Comma));
      Expect(Tok::Colon);
      Type* t = TypeRef();
      for (const Token& n : names) {
        if (!keys.insert(n.key).second) Fail(n.pos, "Duplicate identifier '" + n.text + "'");
        ps.push_back(Param{n.text, t, byRef, isConst});
      }
    } while (Accept(Tok::Semi));
    Expect(Tok::RParen);
    return ps;
  }

  static bool SameSignature(const Routine& a, const std::vector<Param>& ps, Type* result) {
    if (a.params.size() != ps.size()) return false;
    if ((a.result == nullptr) != (result == nullptr)) return false;
    if (a.result && !SameType(a.result, result)) return false;
    for (size_t k = 0; k < ps.size(); ++k)
      if (a.params[k].byRef != ps[k].byRef || !SameType(a.params[k].type, ps[k].type)) return false;
    return true;
  }

  // Compiles one header such as "function Name(a: Integer): String" into a routine without a body.
  // It uses the same token state as the script, which is why hosts must be finished before Run.
  void HostDeclaration(const HostDecl& h) {
    try {
      toks_ = Tokenize(h.text);
      k_ = 0;
      bool isFunc = Is(Tok::KFunction);
      if (!isFunc && !Is(Tok::KProcedure)) Fail(Cur().pos, "'PROCEDURE' or 'FUNCTION' expected");
      Next();
      const Token name = ExpectIdent();
      auto r = std::make_unique<Routine>();
      r->name = name.text;
      r->pos = name.pos;
      r->params = Params();
      if (isFunc) {
        Expect(Tok::Colon);
        r->result = TypeRef();
      }
      // Trailing semicolons are optional, and several are accepted.
      while (Accept(Tok::Semi)) {
      }
      if (!Is(Tok::End)) Fail(Cur().pos, "';' expected");
      // A missing function becomes one that does nothing. The field must not stay empty, because a
      // set host is also how ProgramText and ForwardRoutine recognise a host routine.
      r->host = h.fn ? h.fn : [](HostCall&) {};
      r->defined = true;
      Symbol sym;
      sym.kind = Symbol::K::Routine;
      sym.routine = r.get();
      Declare(name, std::move(sym));
      P.routines.push_back(std::move(r));
    } catch (CompileError& e) {
      // The caught position refers to the declaration's own text, not the script, so the message
      // quotes that text and the position is a plain 1, 1.
      Fail(Pos{1, 1}, "Invalid host declaration \"" + h.text + "\": " + e.text);
    }
  }

  // procedure Name(params); or function Name(params): Type; then forward; or a body.
  void RoutineDecl(bool isFunc) {
    Next();
    const Token name = ExpectIdent();
    bool hasParams = Is(Tok::LParen);
    std::vector<Param> ps = Params();
    Type* result = nullptr;
    // The body of a forward function may leave out its parameters and result.
    if (isFunc && (Is(Tok::Colon) || hasParams || !Find(name.key))) {
      Expect(Tok::Colon);
      result = TypeRef();
    }
    Expect(Tok::Semi);
    // Comes after the semicolon because ForwardRoutine looks at the next token to see whether it
    // is FORWARD again.
    Routine* r = ForwardRoutine(name, hasParams, ps, result);
    if (!r) r = NewRoutine(name, isFunc, std::move(ps), result);
    if (Accept(Tok::KForward)) {
      Expect(Tok::Semi);
      return;
    }
    RoutineBody(*r);
  }

  // The routine a forward declaration left to be defined under this name, checked against this
  // header; null when there is none.
  Routine* ForwardRoutine(const Token& name, bool hasParams, const std::vector<Param>& ps,
                          Type* result) {
    // Looks in the innermost scope alone, which is the global one here, since RoutineBody accepts
    // no routines inside a routine.
    auto it = scopes_.back().find(name.key);
    if (it == scopes_.back().end() || it->second.kind != Symbol::K::Routine) return nullptr;
    Routine* r = it->second.routine;
    // Returning null for a finished or host routine sends the caller on to NewRoutine, where
    // Declare reports the duplicate.
    if (r->defined || r->host) return nullptr;
    // A header with neither parameters nor result is taken as a short form and not compared.
    bool bare = !hasParams && !result;
    if (!bare && !SameSignature(*r, ps, result))
      Fail(name.pos, "Declaration of '" + name.text + "' differs from previous declaration");
    if (Is(Tok::KForward)) Fail(name.pos, "Duplicate identifier '" + name.text + "'");
    return r;
  }

  Routine* NewRoutine(const Token& name, bool isFunc, std::vector<Param> ps, Type* result) {
    if (isFunc && !result) Fail(Cur().pos, "':' expected");
    P.routines.push_back(std::make_unique<Routine>());
    Routine* r = P.routines.back().get();
    r->name = name.text;
    r->pos = name.pos;
    r->params = std::move(ps);
    r->result = result;
    Symbol sym;
    sym.kind = Symbol::K::Routine;
    sym.routine = r;
    // Declared before its body is parsed, so the routine can call itself.
    Declare(name, std::move(sym));
    // Only the script's own routines are entered here; host routines are not.
    P.byName[name.key] = r;
    return r;
  }

  // The routine's own scope: its parameters in the first slots, then Result.
  void RoutineScope(Routine& r) {
    scopes_.emplace_back();
    r.frameSize = 0;
    r.inits.clear();
    r.owned.clear();
    for (const Param& p : r.params) {
      // A by-reference parameter stands for the caller's variable, so its slot is not listed as
      // owned.
      if (!p.byRef && !IsOrdinal(p.type) && p.type->kind != Kind::Real)
        r.owned.push_back(r.frameSize);
      Symbol sym;
      sym.kind = Symbol::K::Var;
      sym.where = p.byRef ? Symbol::Where::RefParam : Symbol::Where::Local;
      sym.type = p.type;
      // Parameters take slots 0, 1, 2 in order; IsConstParam turns a slot back into a parameter on
      // that basis.
      sym.slot = r.frameSize++;
      Token t;
      t.text = p.name;
      t.key = Lower(p.name);
      t.pos = r.pos;
      Declare(t, std::move(sym));
    }
    if (r.result) {
      Symbol sym;
      sym.kind = Symbol::K::Var;
      sym.where = Symbol::Where::Local;
      sym.type = r.result;
      // Goes through NewSlot, unlike the parameters, because Result has no caller to give it a
      // value and may need setting up.
      sym.slot = NewSlot(r.result);
      r.resultSlot = sym.slot;
      scopes_.back()["result"] = sym;
    }
  }

  // Local declarations, then begin..end;
  void RoutineBody(Routine& r) {
    // From here to the end of this method, new variables become locals and Exit may carry a value.
    routine_ = &r;
    RoutineScope(r);
    for (;;) {
      if (Is(Tok::KConst))
        ConstSection();
      else if (Is(Tok::KType))
        TypeSection();
      else if (Is(Tok::KVar))
        VarSection();
      else
        break;
    }
    if (!Is(Tok::KBegin)) Fail(Cur().pos, "'BEGIN' expected");
    auto body = std::make_unique<Compound>();
    Block(*body);
    Expect(Tok::Semi);
    // A body of one statement runs it directly: one dispatch less per call.
    if (body->list.size() == 1)
      r.body = std::move(body->list[0]);
    else
      r.body = std::move(body);
    r.defined = true;
    scopes_.pop_back();
    routine_ = nullptr;
  }

  // ---------------------------------------------------------------- statements

  void Block(Compound& out) {
    Expect(Tok::KBegin);
    StatementList(out, {Tok::KEnd});
    Expect(Tok::KEnd);
  }

  // Reads statements up to one of the given tokens and leaves that token for the caller to
  // consume. Empty statements come back null and are dropped, so lists hold no nulls.
  void StatementList(Compound& out, std::initializer_list<Tok> ends) {
    auto atEnd = [&] {
      for (Tok t : ends)
        if (Is(t)) return true;
      return false;
    };
    for (;;) {
      if (atEnd()) return;
      if (Is(Tok::End)) Expected(*ends.begin());
      if (StmtP s = Statement()) out.list.push_back(std::move(s));
      if (Accept(Tok::Semi)) continue;
      if (atEnd()) return;
      if (Is(Tok::End)) Expected(*ends.begin());
      Fail(Cur().pos, "';' expected");
    }
  }

  ExprP Condition() {
    Pos pos = Cur().pos;
    ExprP e = Expression();
    if (e->type->kind != Kind::Bool) Fail(pos, "Type mismatch");
    return e;
  }

  StmtP Statement() {
    Pos pos = Cur().pos;
    Nest nest(*this, pos);
    switch (Cur().kind) {
    case Tok::Semi:
    case Tok::KEnd:
    case Tok::KElse:
    case Tok::KUntil:
    case Tok::KExcept:
    case Tok::KFinally:
      // An empty statement: the token belongs to whoever called. The parts of if, while, for and
      // case can therefore be null, as in "if a then else b".
      return nullptr;
    case Tok::KBegin: {
      auto s = std::make_unique<Compound>();
      s->pos = pos;
      Block(*s);
      // One statement needs no block around it. Loops feel this too: their block pointer is null
      // for such a body.
      if (s->list.size() == 1) return std::move(s->list[0]);
      return s;
    }
    case Tok::KIf: {
      Next();
      auto s = std::make_unique<IfStmt>();
      s->pos = pos;
      s->cond = Condition();
      Expect(Tok::KThen);
      s->then = Statement();
      // The inner Statement call has already taken an ELSE that follows a nested if, so ELSE
      // belongs to the nearest one.
      if (Accept(Tok::KElse)) s->other = Statement();
      // An integer comparison may offer a specialised if node. It gets the parts by reference and
      // may return null, in which case s is returned and must still have them.
      if (auto* cmp = dynamic_cast<IntCmp*>(s->cond.get()))
        if (StmtP f = cmp->MakeIf(s->cond, s->then, s->other, pos)) return f;
      return s;
    }
    case Tok::KWhile: {
      Next();
      auto s = std::make_unique<WhileStmt>();
      s->pos = pos;
      s->cond = Condition();
      Expect(Tok::KDo);
      // Counts just the body, where Break and Continue are legal. The count is back to its old
      // value after the loop, so a Break behind it is refused.
      ++loops_;
      s->body = Statement();
      --loops_;
      // The same object as body, seen as a Compound, or null when the body is something else or
      // empty. It does not own.
      s->block = dynamic_cast<Compound*>(s->body.get());
      return s;
    }
    case Tok::KRepeat: {
      Next();
      auto s = std::make_unique<RepeatStmt>();
      s->pos = pos;
      ++loops_;
      StatementList(s->body, {Tok::KUntil});
      --loops_;
      Expect(Tok::KUntil);
      s->cond = Condition();
      return s;
    }
    case Tok::KFor:
      return ForStatement();
    case Tok::KCase:
      return CaseStatement();
    case Tok::KTry: {
      Next();
      // Whether this is try..except or try..finally shows only after the body, so the body is read
      // into a local list and then moved into the right node.
      Compound body;
      StatementList(body, {Tok::KExcept, Tok::KFinally});
      if (Accept(Tok::KExcept)) {
        auto s = std::make_unique<TryExcept>();
        s->pos = pos;
        s->body.list = std::move(body.list);
        StatementList(s->handler, {Tok::KEnd});
        Expect(Tok::KEnd);
        return s;
      }
      if (!Accept(Tok::KFinally)) Expected(Tok::KExcept);
      auto s = std::make_unique<TryFinally>();
      s->pos = pos;
      s->body.list = std::move(body.list);
      StatementList(s->final, {Tok::KEnd});
      Expect(Tok::KEnd);
      return s;
    }
    case Tok::Ident:
      return SimpleStatement();
    default:
      Fail(pos, "Statement expected");
    }
  }

  // Called with the word already consumed. Exit is legal anywhere, Break and Continue only inside
  // a loop.
  StmtP FlowStatement(BSpecial kind, Pos pos) {
    auto s = std::make_unique<FlowStmt>();
    s->pos = pos;
    if (kind == BSpecial::Exit) {
      s->flow = Flow::Exit;
      if (Accept(Tok::LParen)) {
        if (!routine_ || !routine_->result) Fail(pos, "Invalid number of parameters");
        Pos vpos = Cur().pos;
        ExprP v = Expression();
        Expect(Tok::RParen);
        auto lhs = New<LocalVar>(routine_->result, pos);
        lhs->slot = routine_->resultSlot;
        auto c = std::make_unique<Compound>();
        c->pos = pos;
        // Exit(v) becomes two statements, Result := v and a plain Exit. Going through MakeAssign
        // gives the usual conversions: Exit(5) in a Double function stores a real.
        c->list.push_back(MakeAssign(std::move(lhs), std::move(v), vpos));
        c->list.push_back(std::move(s));
        return c;
      }
      return s;
    }
    if (loops_ == 0)
      Fail(pos, kind == BSpecial::Break ? "'BREAK' outside a loop" : "'CONTINUE' outside a loop");
    s->flow = kind == BSpecial::Break ? Flow::Break : Flow::Continue;
    return s;
  }

  StmtP SimpleStatement() {
    Pos pos = Cur().pos;
    Symbol* sym = Find(Cur().key);
    // Must come before Designator, which treats these words as an error.
    if (sym && sym->kind == Symbol::K::Builtin && IsFlow(sym->builtin)) {
      BSpecial kind = sym->builtin->special;
      Next();
      return FlowStatement(kind, pos);
    }
    ExprP e = Designator(true);
    if (Is(Tok::Assign)) {
      Next();
      Pos vpos = Cur().pos;
      // A string's character has a node of its own for storing. The string must be a variable, and
      // the new value a Char: a longer string literal is a type mismatch.
      if (auto* si = dynamic_cast<StrIndex*>(e.get())) {
        if (!si->base->IsVar()) Fail(pos, "Variable expected");
        auto s = std::make_unique<AssignStrChar>();
        s->pos = pos;
        s->str = std::move(si->base);
        s->index = std::move(si->index);
        s->rhs = Coerce(Expression(), tChar_, vpos);
        return s;
      }
      if (!e->IsVar()) Fail(pos, "Variable expected");
      if (e->readOnly) Fail(pos, "Variable expected");
      return MakeAssign(std::move(e), Expression(), vpos);
    }
    auto s = std::make_unique<ExprStmt>();
    s->pos = pos;
    // Both point into e, which owns the node, and at most one is set. If neither is, the text was
    // a bare variable or value, which is no statement.
    s->call = dynamic_cast<CallExpr*>(e.get());
    s->builtin = dynamic_cast<BuiltinExpr*>(e.get());
    if (!s->call && !s->builtin) Fail(Cur().pos, "':=' expected");
    s->e = std::move(e);
    return s;
  }

  // True only for two nodes of the same variable class with the same slot. Anything else is false,
  // including elements and fields, which costs the caller just its shortcut.
  static bool SameVar(const Expr* a, const Expr* b) {
    if (auto* x = dynamic_cast<const LocalVar*>(a))
      if (auto* y = dynamic_cast<const LocalVar*>(b)) return x->slot == y->slot;
    if (auto* x = dynamic_cast<const GlobalVar*>(a))
      if (auto* y = dynamic_cast<const GlobalVar*>(b)) return x->slot == y->slot;
    if (auto* x = dynamic_cast<const RefParam*>(a))
      if (auto* y = dynamic_cast<const RefParam*>(b)) return x->slot == y->slot;
    return false;
  }

  // Builds the store for an already checked variable, trying the narrowest node first: packed
  // element, local, then general. vpos is where the value starts and is used for conversion
  // errors.
  StmtP MakeAssign(ExprP lhs, ExprP rhs, Pos vpos) {
    Type* t = lhs->type;
    rhs = Coerce(std::move(rhs), t, vpos);
    Pos pos = lhs->pos;
    if (PackedElem* pe = lhs->Packed()) {
      // Ownership passes from lhs to a pointer of the exact class. Both lines are needed: without
      // the release the element would be freed twice.
      std::unique_ptr<PackedElem> el(pe);
      lhs.release();
      return pe->Store(el, std::move(rhs), pos);
    }
    switch (t->kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Char:
    case Kind::Enum: {
      // Only integer types have a width to cut the value to; Boolean, Char and enumerations are
      // stored as they are.
      IntKind ik = t->kind == Kind::Int ? t->ik : IntKind::I64;
      if (auto* lv = dynamic_cast<LocalVar*>(lhs.get())) {
        if (auto* bin = dynamic_cast<IntBin*>(rhs.get()))
          if (StmtP s = bin->AssignLocal(rhs, lv->slot, ik, pos)) return s;
        if (auto* from = dynamic_cast<LocalVar*>(rhs.get())) {
          auto s = std::make_unique<AssignLocalLocalInt>();
          s->pos = pos;
          s->slot = lv->slot;
          s->from = from->slot;
          s->ik = ik;
          return s;
        }
        auto s = std::make_unique<AssignLocalInt>();
        s->pos = pos;
        s->slot = lv->slot;
        s->ik = ik;
        s->rhs = std::move(rhs);
        return s;
      }
      if (auto* lit = dynamic_cast<Literal*>(rhs.get())) {
        auto s = std::make_unique<AssignIntConst>();
        s->pos = pos;
        // The value is cut to the variable's width here, once, instead of at each run.
        s->v = WrapInt(ik, lit->v.i);
        s->lhs = std::move(lhs);
        return s;
      }
      auto s = std::make_unique<AssignInt>();
      s->ik = ik;
      s->pos = pos;
      s->lhs = std::move(lhs);
      s->rhs = std::move(rhs);
      return s;
    }
    case Kind::Real: {
      if (auto* lv = dynamic_cast<LocalVar*>(lhs.get())) {
        auto s = std::make_unique<AssignLocalReal>();
        s->pos = pos;
        s->slot = lv->slot;
        s->single = t->single;
        s->rhs = std::move(rhs);
        return s;
      }
      auto s = std::make_unique<AssignReal>();
      s->single = t->single;
      s->pos = pos;
      s->lhs = std::move(lhs);
      s->rhs = std::move(rhs);
      return s;
    }
    case Kind::String: {
      auto s = std::make_unique<AssignStr>();
      s->pos = pos;
      if (auto* cat = dynamic_cast<StrConcat*>(rhs.get()))
        s->append = lhs->IsSimpleVar() && SameVar(lhs.get(), cat->l.get());
      s->lhs = std::move(lhs);
      s->rhs = std::move(rhs);
      return s;
    }
    default: {
      auto s = std::make_unique<Assign>();
      s->pos = pos;
      s->lhs = std::move(lhs);
      s->rhs = std::move(rhs);
      return s;
    }
    }
  }

  StmtP ForStatement() {
    Pos pos = Cur().pos;
    Next();
    const Token& name = ExpectIdent();
    Symbol* sym = Find(name.key);
    if (!sym) Fail(name.pos, "Unknown identifier '" + name.text + "'");
    if (sym->kind != Symbol::K::Var || !IsOrdinal(sym->type))
      Fail(name.pos, "Ordinal variable expected");
    ExprP var = VarNode(*sym, name.pos);
    IntKind ik = sym->type->kind == Kind::Int ? sym->type->ik : IntKind::I64;
    Expect(Tok::Assign);
    Pos p1 = Cur().pos;
    ExprP from = Coerce(Expression(), sym->type, p1);
    bool down = Accept(Tok::KDownto);
    if (!down) Expect(Tok::KTo);
    Pos p2 = Cur().pos;
    // Chooses the node from the variable, so it must run before var is moved into it.
    auto s = NewFor(var.get(), ik, down);
    s->pos = pos;
    s->var = std::move(var);
    s->from = std::move(from);
    // Both bounds are converted to the variable's type, so a Char loop accepts Char bounds and
    // refuses integers.
    s->to = Coerce(Expression(), sym->type, p2);
    Expect(Tok::KDo);
    ++loops_;
    s->body = Statement();
    --loops_;
    s->block = dynamic_cast<Compound*>(s->body.get());
    return s;
  }

  StmtP CaseStatement() {
    Pos pos = Cur().pos;
    Next();
    auto s = std::make_unique<CaseStmt>();
    s->pos = pos;
    Pos spos = Cur().pos;
    s->sel = Expression();
    if (!IsOrdinal(s->sel->type)) Fail(spos, "Ordinal expression expected");
    Expect(Tok::KOf);
    // With 1..3 and 10..12 taken, the label 4..9 looks back to 1..3, which ends below 4, and is
    // accepted; 4..10 looks back to 10..12, which ends above 4, and is a duplicate.
    std::map<int64_t, int64_t> taken; // lo -> hi of the labels so far, which never overlap
    while (!Is(Tok::KEnd) && !Is(Tok::KElse)) {
      if (Is(Tok::End)) Expected(Tok::KEnd);
      // The index the coming statement will have. All labels before the colon share it.
      size_t branch = s->branches.size();
      do {
        Pos lpos = Cur().pos;
        ExprP a = Expression();
        if (!Compatible(a->type, s->sel->type) &&
            !(a->type->kind == Kind::Char && s->sel->type->kind == Kind::Char))
          Fail(lpos, "Type mismatch");
        int64_t lo = ConstValue(*a, lpos).i, hi = lo;
        if (Accept(Tok::DotDot)) {
          Pos hpos = Cur().pos;
          ExprP b = Expression();
          if (!Compatible(b->type, s->sel->type)) Fail(hpos, "Type mismatch");
          hi = ConstValue(*b, hpos).i;
        }
        // The label starting last at or before hi is the only one that can overlap.
        auto it = taken.upper_bound(hi);
        if (it != taken.begin() && std::prev(it)->second >= lo) Fail(lpos, "Duplicate case label");
        if (lo <= hi) { // an empty range never matches
          taken.emplace(lo, hi);
          s->labels.push_back({lo, hi, branch});
        }
      } while (Accept(Tok::Comma));
      Expect(Tok::Colon);
      // Stored even when null, as an empty branch must still hold its place for the labels'
      // indexes to fit.
      s->branches.push_back(Statement());
      if (!Accept(Tok::Semi)) break;
    }
    if (Accept(Tok::KElse)) {
      // ELSE may hold several statements without BEGIN, hence the list.
      auto other = std::make_unique<Compound>();
      StatementList(*other, {Tok::KEnd});
      s->other = std::move(other);
    }
    Expect(Tok::KEnd);
    // Sorted, for a binary search: a case of many labels costs no more than one step.
    std::sort(s->labels.begin(), s->labels.end(),
              [](const CaseStmt::Label& a, const CaseStmt::Label& b) { return a.lo < b.lo; });
    return s;
  }

  // ---------------------------------------------------------------- expressions

  Value ConstValue(Expr& e, Pos pos) {
    if (!e.IsConst()) Fail(pos, "Constant expression expected");
    Ctx c;
    c.stepLimit = c.hardStepLimit = INT64_MAX / 2;
    Value v;
    try {
      e.Get(c, v);
    } catch (RuntimeError& err) {
      Fail(pos, err.text);
    }
    CountLiteral(v, pos);
    return v;
  }

  // Every use of a constant holds its own copy: a few lines of source must not fill memory.
  void CountLiteral(const Value& v, Pos pos) {
    literalBytes_ += v.s.size();
    if (literalBytes_ > kMaxLiteralBytes) Fail(pos, "Constants too large");
  }

  ExprP Literal_(Type* t, Value v, Pos pos) {
    CountLiteral(v, pos);
    auto e = New<Literal>(t, pos);
    e->v = std::move(v);
    return e;
  }

  // Implicit conversions: integer to real, Char to String.
  ExprP Coerce(ExprP e, Type* to, Pos pos) {
    Type* from = e->type;
    if (from == to) return e;
    if (to->kind == Kind::Int && from->kind == Kind::Int) return e;
    if (to->kind == Kind::Real && from->kind == Kind::Real) return e;
    if (to->kind == Kind::Real && from->kind == Kind::Int) {
      // Keeps the operand's own position, while pos serves for the error message.
      auto c = New<IntToReal>(to, e->pos);
      c->e = std::move(e);
      return c;
    }
    if (to->kind == Kind::String && from->kind == Kind::Char) {
      auto c = New<CharToStr>(to, e->pos);
      c->e = std::move(e);
      return c;
    }
    if (SameType(from, to)) return e;
    Fail(pos, "Type mismatch");
  }

  // The type integer arithmetic gives: Byte with Word is Integer, Cardinal with Cardinal stays
  // Cardinal, and Cardinal with Integer is Int64, which holds the values of both. Passing one type
  // twice gives the type a single operand widens to.
  Type* IntResult(const Type* a, const Type* b) {
    if (a->ik == IntKind::U32 && b->ik == IntKind::U32) return tCardinal_;
    if (a->ik == IntKind::I64 || b->ik == IntKind::I64 || a->ik == IntKind::U32 ||
        b->ik == IntKind::U32)
      return tInt64_;
    return tInteger_;
  }

  // Sets a node's depth to one more than its deepest operand's and refuses trees that are too
  // deep. Needs the node's position set for the error.
  void SetDepth(Expr& e, std::initializer_list<const Expr*> kids) {
    int d = 0;
    for (const Expr* k : kids) d = std::max(d, k->depth);
    if (d + 1 > kMaxExprDepth) Fail(e.pos, "Expression too complex");
    e.depth = d + 1;
  }

  // Builds a binary node. The factories and SetDepth look at the operands through bare pointers,
  // so the operands may be moved into the node only at the end.
  template <typename T> ExprP Bin(Type* t, Op op, ExprP l, ExprP r, Pos pos) {
    std::unique_ptr<BinExpr> e;
    if constexpr (std::is_same_v<T, IntBin>)
      e = NewIntBin(op, t, l.get(), r.get());
    else if constexpr (std::is_same_v<T, IntCmp>)
      e = NewIntCmp(op, l.get(), r.get());
    else if constexpr (std::is_same_v<T, RealBin>)
      e = NewRealBin(op, l.get(), r.get());
    else
      e = std::make_unique<T>();
    e->type = t;
    e->pos = pos;
    e->op = op;
    SetDepth(*e, {l.get(), r.get()});
    e->l = std::move(l);
    e->r = std::move(r);
    return e;
  }

  // Chooses the node and result type from the operator and the operand types. A combination no
  // case accepts breaks out of the switch and ends in the type mismatch below.
  ExprP Binary(Op op, ExprP l, ExprP r, Pos pos) {
    Type *a = l->type, *b = r->type;
    switch (op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge:
      if (IsNumeric(a) && IsNumeric(b)) {
        if (a->kind == Kind::Real || b->kind == Kind::Real)
          return Bin<RealCmp>(tBool_, op, Coerce(std::move(l), tDouble_, pos),
                              Coerce(std::move(r), tDouble_, pos), pos);
        return Bin<IntCmp>(tBool_, op, std::move(l), std::move(r), pos);
      }
      // Two Chars compare as numbers. This must precede the string test, which would also accept
      // them and convert both.
      if (a->kind == Kind::Char && b->kind == Kind::Char)
        return Bin<IntCmp>(tBool_, op, std::move(l), std::move(r), pos);
      if (IsStringLike(a) && IsStringLike(b))
        return Bin<StrCmp>(tBool_, op, Coerce(std::move(l), tString_, pos),
                           Coerce(std::move(r), tString_, pos), pos);
      // Enumerations must be the very same type, so values of two different ones cannot be
      // compared.
      if ((a->kind == Kind::Bool && b->kind == Kind::Bool) || (a->kind == Kind::Enum && a == b))
        return Bin<IntCmp>(tBool_, op, std::move(l), std::move(r), pos);
      break;
    case Op::Add:
      // Two Chars join as well: 'a' + 'b' is a String. Other operands fall through to the
      // arithmetic shared with minus and times.
      if (IsStringLike(a) && IsStringLike(b))
        return Bin<StrConcat>(tString_, op, Coerce(std::move(l), tString_, pos),
                              Coerce(std::move(r), tString_, pos), pos);
      [[fallthrough]];
    case Op::Sub:
    case Op::Mul:
      if (a->kind == Kind::Int && b->kind == Kind::Int)
        return Bin<IntBin>(IntResult(a, b), op, std::move(l), std::move(r), pos);
      if (IsNumeric(a) && IsNumeric(b))
        return Bin<RealBin>(tDouble_, op, Coerce(std::move(l), tDouble_, pos),
                            Coerce(std::move(r), tDouble_, pos), pos);
      break;
    case Op::Div:
      // The slash gives a Double even for two integers: 7 / 2 is 3.5. DIV below takes integers
      // alone.
      if (IsNumeric(a) && IsNumeric(b))
        return Bin<RealBin>(tDouble_, op, Coerce(std::move(l), tDouble_, pos),
                            Coerce(std::move(r), tDouble_, pos), pos);
      break;
    case Op::IDiv:
    case Op::Mod:
    case Op::Shl:
    case Op::Shr:
      if (a->kind == Kind::Int && b->kind == Kind::Int)
        return Bin<IntBin>(op == Op::Shl || op == Op::Shr ? IntResult(a, a) : IntResult(a, b), op,
                           std::move(l), std::move(r), pos);
      break;
    case Op::And:
    case Op::Or:
    case Op::Xor:
      // The operand types decide the meaning: two Booleans give a logical operation, two integers
      // a bitwise one. A mix is refused.
      if (a->kind == Kind::Bool && b->kind == Kind::Bool)
        return Bin<BoolBin>(tBool_, op, std::move(l), std::move(r), pos);
      if (a->kind == Kind::Int && b->kind == Kind::Int)
        return Bin<IntBin>(IntResult(a, b), op, std::move(l), std::move(r), pos);
      break;
    default:
      break;
    }
    Fail(pos, "Type mismatch");
  }

  // One precedence level: operands from next, joined left to right by the level's operators.
  template <size_t N> ExprP BinaryLevel(ExprP (Compiler::*next)(), const BinaryOp (&ops)[N]) {
    ExprP l = (this->*next)();
    for (;;) {
      const BinaryOp* hit = nullptr;
      for (const BinaryOp& o : ops)
        if (o.Token == Cur().kind) {
          hit = &o;
          break;
        }
      if (!hit) return l;
      Pos pos = Cur().pos;
      Next();
      l = Binary(hit->Operator, std::move(l), (this->*next)(), pos);
    }
  }

  ExprP Expression() { return BinaryLevel(&Compiler::SimpleExpr, kRelationalOps); }
  ExprP SimpleExpr() { return BinaryLevel(&Compiler::Term, kAddingOps); }
  ExprP Term() { return BinaryLevel(&Compiler::Factor, kMultiplyingOps); }

  ExprP Factor() {
    const Token& t = Cur();
    Pos pos = t.pos;
    Nest nest(*this, pos);
    switch (t.kind) {
    case Tok::Int: {
      Value v;
      v.i = t.ival;
      Next();
      // The sign is not part of the literal: in -2147483648 the number alone exceeds Integer, so
      // it is an Int64 and so is the negated result.
      return Literal_(v.i >= INT32_MIN && v.i <= INT32_MAX ? tInteger_ : tInt64_, v, pos);
    }
    case Tok::Real: {
      Value v;
      v.d = t.rval;
      Next();
      return Literal_(tDouble_, v, pos);
    }
    case Tok::Str: {
      Value v;
      Type* type = tString_;
      // A literal of exactly one character is a Char; Coerce makes it a String where one is
      // wanted. Empty and longer literals are Strings.
      if (t.text.size() == 1) {
        type = tChar_;
        v.i = static_cast<uint8_t>(t.text[0]);
      } else {
        v.s = t.text;
      }
      Next();
      return Literal_(type, v, pos);
    }
    case Tok::LParen: {
      Next();
      ExprP e = Expression();
      Expect(Tok::RParen);
      return e;
    }
    case Tok::KNot: {
      Next();
      // Takes one factor, so NOT binds tighter than the operators: not a = b means (not a) = b.
      ExprP e = Factor();
      if (e->type->kind != Kind::Bool && e->type->kind != Kind::Int) Fail(pos, "Type mismatch");
      auto u =
          New<UnaryExpr>(e->type->kind == Kind::Int ? IntResult(e->type, e->type) : tBool_, pos);
      u->op = Op::Not;
      SetDepth(*u, {e.get()});
      u->e = std::move(e);
      return u;
    }
    case Tok::Minus:
    case Tok::Plus: {
      bool neg = t.kind == Tok::Minus;
      Next();
      // The sign also takes just one factor: -a mod b is (-a) mod b, and a * -b is allowed.
      ExprP e = Factor();
      if (!IsNumeric(e->type)) Fail(pos, "Type mismatch");
      if (!neg) return e;
      auto u =
          New<UnaryExpr>(e->type->kind == Kind::Int ? IntResult(e->type, e->type) : tDouble_, pos);
      u->op = Op::Neg;
      SetDepth(*u, {e.get()});
      u->e = std::move(e);
      return u;
    }
    case Tok::Ident: {
      ExprP e = Designator(false);
      // Calling a procedure where a value is needed ends up here.
      if (e->type->kind == Kind::Void) Fail(pos, "Type mismatch");
      return e;
    }
    case Tok::End:
      Fail(pos, "Unexpected end of file");
    default:
      Fail(pos, "Expression expected");
    }
  }

  ExprP VarNode(const Symbol& s, Pos pos) {
    switch (s.where) {
    case Symbol::Where::Global: {
      auto e = New<GlobalVar>(s.type, pos);
      e->slot = s.slot;
      return e;
    }
    case Symbol::Where::Local: {
      auto e = New<LocalVar>(s.type, pos);
      e->slot = s.slot;
      return e;
    }
    case Symbol::Where::RefParam: {
      auto e = New<RefParam>(s.type, pos);
      e->slot = s.slot;
      return e;
    }
    }
    return nullptr;
  }

  // Parameters hold the frame's first slots, so a Local with a slot below their count is one.
  // By-reference parameters have another Where and are never const.
  bool IsConstParam(const Symbol& s) {
    if (!routine_ || s.where != Symbol::Where::Local) return false;
    return s.slot < static_cast<int>(routine_->params.size()) &&
           routine_->params[static_cast<size_t>(s.slot)].isConst;
  }

  // A name with its selectors: variable, constant, call, element, field, character.
  ExprP Designator(bool statement) {
    const Token& t = Cur();
    Pos pos = t.pos;
    Symbol* s = Find(t.key);
    if (!s) Fail(pos, "Unknown identifier '" + t.text + "'");
    Next();
    ExprP e;
    switch (s->kind) {
    case Symbol::K::Const:
      e = Literal_(s->type, s->value, pos);
      break;
    case Symbol::K::Var:
      e = VarNode(*s, pos);
      e->readOnly = IsConstParam(*s);
      break;
    case Symbol::K::Type:
      Fail(pos, "Expression expected");
    case Symbol::K::Builtin:
      if (IsFlow(s->builtin)) Fail(pos, "Expression expected");
      e = BuiltinCall(*s->builtin, pos);
      break;
    case Symbol::K::Routine:
      // Inside function F, F := F + 1 assigns Result, but the F on the right is a call, because an
      // expression passes false. The name must be directly followed by the assignment sign.
      if (statement && Is(Tok::Assign) && s->routine == routine_ && routine_->result) {
        auto r = New<LocalVar>(routine_->result, pos); // assignment to the function name
        r->slot = routine_->resultSlot;
        return r;
      }
      e = Call(s->routine, pos);
      break;
    }
    return Selectors(std::move(e));
  }

  // Wraps e in one node per index or field until no selector follows. The read-only mark passes
  // from a base to its elements and fields, so a part of a const parameter cannot be assigned
  // either.
  ExprP Selectors(ExprP e) {
    for (;;) {
      Pos pos = Cur().pos;
      if (Accept(Tok::LBrack)) {
        // Since e is replaced by its element each time round, a[i, j] gives the same nodes as
        // a[i][j].
        do {
          Pos ipos = Cur().pos;
          ExprP index = Expression();
          if (!IsOrdinal(index->type)) Fail(ipos, "Type mismatch");
          Type* t = e->type;
          if (t->kind == Kind::String) {
            if (index->type->kind != Kind::Int) Fail(ipos, "Type mismatch");
            auto si = New<StrIndex>(tChar_, pos);
            si->base = std::move(e);
            si->index = std::move(index);
            e = std::move(si);
          } else if (t->cell != Cell::None) {
            if (t->kind == Kind::DynArray && index->type->kind != Kind::Int)
              Fail(ipos, "Type mismatch");
            // The factory looks at the base and index to choose a node, so both are moved in
            // afterwards; isVarBase and readOnly must be read before that too.
            auto el = NewPackedElem(t, e.get(), index.get());
            el->type = t->elem;
            el->pos = pos;
            // The low bound goes with the node: for array[5..9] it is 5. Dynamic arrays start at
            // 0.
            el->lo = t->kind == Kind::Array ? t->lo : 0;
            el->cell = t->cell;
            el->isVarBase = e->IsVar();
            el->readOnly = e->readOnly;
            el->base = std::move(e);
            el->index = std::move(index);
            e = std::move(el);
          } else if (t->kind == Kind::Array || t->kind == Kind::DynArray) {
            if (t->kind == Kind::DynArray && index->type->kind != Kind::Int)
              Fail(ipos, "Type mismatch");
            auto el = NewElem(e.get(), index.get());
            el->type = t->elem;
            el->pos = pos;
            el->lo = t->kind == Kind::Array ? t->lo : 0;
            el->isVarBase = e->IsVar();
            el->readOnly = e->readOnly;
            el->base = std::move(e);
            el->index = std::move(index);
            e = std::move(el);
          } else {
            Fail(pos, "Array type required");
          }
        } while (Accept(Tok::Comma));
        Expect(Tok::RBrack);
      } else if (Is(Tok::Dot) && e->type->kind == Kind::Record) {
        Next();
        const Token& f = ExpectIdent();
        const Type* t = e->type;
        const auto& index = fieldIndex_[t];
        auto found = index.find(f.key);
        if (found == index.end()) Fail(f.pos, "Unknown identifier '" + f.text + "'");
        size_t k = found->second;
        auto el = NewElem(e.get(), nullptr);
        el->type = t->fields[k].type;
        el->pos = pos;
        el->field = static_cast<int64_t>(k);
        el->isVarBase = e->IsVar();
        el->readOnly = e->readOnly;
        el->base = std::move(e);
        e = std::move(el);
      } else {
        return e;
      }
    }
  }

  std::vector<ExprP> Arguments() {
    std::vector<ExprP> args;
    if (!Accept(Tok::LParen)) return args;
    if (Accept(Tok::RParen)) return args;
    do {
      args.push_back(Expression());
    } while (Accept(Tok::Comma));
    Expect(Tok::RParen);
    return args;
  }

  // An argument the callee may write to must be a variable that is not read-only. Routines also
  // demand the identical type, because no conversion can be written back; built-ins have checked
  // the kind already.
  void CheckVarArg(Expr& a, Type* t, bool identical) {
    if (!a.IsVar() || a.readOnly) Fail(a.pos, "Variable expected");
    if (identical && !SameType(a.type, t)) Fail(a.pos, "Type mismatch");
  }

  ExprP Call(Routine* r, Pos pos) {
    std::vector<Pos> apos;
    std::vector<ExprP> args;
    if (Accept(Tok::LParen)) {
      if (!Accept(Tok::RParen)) {
        do {
          apos.push_back(Cur().pos);
          args.push_back(Expression());
        } while (Accept(Tok::Comma));
        Expect(Tok::RParen);
      }
    }
    // Must precede the loop, which indexes the parameters by argument number.
    if (args.size() != r->params.size()) Fail(pos, "Invalid number of parameters");
    for (size_t k = 0; k < args.size(); ++k) {
      const Param& p = r->params[k];
      if (p.byRef)
        CheckVarArg(*args[k], p.type, true);
      else
        args[k] = Coerce(std::move(args[k]), p.type, apos[k]);
    }
    auto c = New<CallExpr>(r->result ? r->result : tVoid_, pos);
    c->routine = r;
    c->args = std::move(args);
    return c;
  }

  // ---------------------------------------------------------------- built-ins

  // The arguments of a built-in call, with where each starts. Format takes a list [a, b, ...]
  // as its second, High and Low a type name as their first; both stand as a null argument.
  void BuiltinArguments(const Builtin& d, BuiltinExpr& b, std::vector<Pos>& apos) {
    if (!Accept(Tok::LParen) || Accept(Tok::RParen)) return;
    do {
      apos.push_back(Cur().pos);
      // The list is flattened: Format('%d %s', [1, 'ab']) gives the format, 1, 'ab' and then the
      // null mark. Its items add no positions, so for Format only the first entry of apos matches
      // its argument.
      if (d.special == BSpecial::Format && b.args.size() == 1 && Accept(Tok::LBrack)) {
        if (!Accept(Tok::RBrack)) {
          do {
            Pos epos = Cur().pos;
            ExprP e = Expression();
            Kind k = e->type->kind;
            if (k != Kind::Int && k != Kind::Real && k != Kind::String && k != Kind::Char)
              Fail(epos, "Type mismatch");
            b.args.push_back(std::move(e));
          } while (Accept(Tok::Comma));
          Expect(Tok::RBrack);
        }
        apos.push_back(b.pos);
        b.args.push_back(nullptr); // marks the list
        continue;
      }
      if ((d.special == BSpecial::High || d.special == BSpecial::Low) && b.args.empty() &&
          Is(Tok::Ident)) {
        Symbol* s = Find(Cur().key);
        if (s && s->kind == Symbol::K::Type) {
          b.argType = s->type;
          Next();
          // The null keeps the argument count at one for the check in BuiltinCall. HighLow reads
          // argType instead, so the null is not followed.
          b.args.push_back(nullptr);
          continue;
        }
      }
      b.args.push_back(Expression());
    } while (Accept(Tok::Comma));
    Expect(Tok::RParen);
  }

  // One argument against its kind in the row; numbers are converted afterwards, together.
  void BuiltinArgument(BArg kind, ExprP& a, Pos apos) {
    Kind k = a->type->kind;
    auto need = [&](bool ok) {
      if (!ok) Fail(apos, "Type mismatch");
    };
    switch (kind) {
    case BArg::None:
    case BArg::Number:
      // No check here: a string passed as a number is refused later, when BuiltinCall converts the
      // number arguments to Double.
      return;
    case BArg::Int:
      return need(k == Kind::Int);
    case BArg::Real:
      a = Coerce(std::move(a), tDouble_, apos);
      return;
    case BArg::Str:
      a = Coerce(std::move(a), tString_, apos);
      return;
    case BArg::Char:
      a = Coerce(std::move(a), tChar_, apos);
      return;
    case BArg::Ordinal:
      return need(IsOrdinal(a->type));
    case BArg::Sized:
      return need(k == Kind::String || k == Kind::Char || k == Kind::DynArray || k == Kind::Array);
    case BArg::VarStr:
      need(k == Kind::String);
      return CheckVarArg(*a, a->type, false);
    case BArg::VarSized:
      need(k == Kind::String || k == Kind::DynArray);
      return CheckVarArg(*a, a->type, false);
    case BArg::VarOrdinal:
      need(IsOrdinal(a->type));
      return CheckVarArg(*a, a->type, false);
    }
  }

  // Called after the arguments are converted, so looking at the first is enough to tell integers
  // from reals.
  Type* BuiltinResult(const Builtin& d, const std::vector<ExprP>& a) {
    switch (d.result) {
    case BRes::Void:
      return tVoid_;
    case BRes::Integer:
      return tInteger_;
    case BRes::Int64:
      return tInt64_;
    case BRes::Double:
      return tDouble_;
    case BRes::Boolean:
      return tBool_;
    case BRes::Char:
      return tChar_;
    case BRes::String:
      return tString_;
    case BRes::Number:
      // With one argument, front and back are the same and this is plain widening.
      return a[0]->type->kind == Kind::Int ? IntResult(a[0]->type, a.back()->type) : tDouble_;
    case BRes::Ordinal:
      return a[0]->type->kind == Kind::Int ? IntResult(a[0]->type, a[0]->type) : tInteger_;
    case BRes::Same:
      return a[0]->type;
    case BRes::Random:
      return a.empty() ? tDouble_ : tInteger_;
    }
    return tVoid_;
  }

  // High and Low: folded to a constant but for the high bound of a string or dynamic array.
  ExprP HighLow(BuiltinExpr& b, bool high, Pos apos) {
    Type* t = b.argType ? b.argType : b.args[0]->type;
    Value v;
    switch (t->kind) {
    case Kind::Int:
      v.i = high ? IntMax(t->ik) : IntMin(t->ik);
      return Literal_(t, v, b.pos);
    case Kind::Bool:
    case Kind::Char:
    case Kind::Enum:
    case Kind::Array:
      v.i = high ? t->hi : t->lo;
      return Literal_(t->kind == Kind::Array ? tInteger_ : t, v, b.pos);
    case Kind::String:
    case Kind::DynArray:
      // A type name has no value whose length could be measured.
      if (b.argType) Fail(apos, "Type mismatch");
      if (!high) {
        v.i = t->kind == Kind::String ? 1 : 0;
        return Literal_(tInteger_, v, b.pos);
      }
      b.type = tInteger_;
      return nullptr;
    default:
      Fail(apos, "Type mismatch");
    }
  }

  // Parses and checks a call against its row. Each way out must set the node's type, which starts
  // null, or return a literal instead.
  ExprP BuiltinCall(const Builtin& d, Pos pos) {
    auto b = New<BuiltinExpr>(nullptr, pos);
    b->def = &d;
    std::vector<Pos> apos;
    BuiltinArguments(d, *b, apos);
    auto& a = b->args;
    if (d.special == BSpecial::Format) {
      // The null at the end proves the last argument was a bracketed list; an empty list still
      // leaves the format and the mark, so two is the least. The mark is removed once checked.
      if (a.size() < 2 || a.back() != nullptr) Fail(pos, "Invalid number of parameters");
      a.pop_back();
      a[0] = Coerce(std::move(a[0]), tString_, apos[0]);
      b->type = tString_;
      return b;
    }
    // Also guards the lookups in d.args below, so a row's maxArgs must not exceed that array's
    // three entries.
    if (a.size() < static_cast<size_t>(d.minArgs) || a.size() > static_cast<size_t>(d.maxArgs))
      Fail(pos, "Invalid number of parameters");
    // Must return before the loop, which follows the argument pointers: a type name left a null
    // there.
    if (d.special == BSpecial::High || d.special == BSpecial::Low) {
      if (ExprP folded = HighLow(*b, d.special == BSpecial::High, apos[0])) return folded;
      return b;
    }
    bool allInt = true; // the number arguments
    for (size_t k = 0; k < a.size(); ++k) {
      BuiltinArgument(d.args[k], a[k], apos[k]);
      if (d.args[k] == BArg::Number && a[k]->type->kind != Kind::Int) allInt = false;
    }
    // One real argument turns all number arguments into Double: 1 and 2.5 become 1.0 and 2.5.
    if (!allInt)
      for (size_t k = 0; k < a.size(); ++k)
        if (d.args[k] == BArg::Number) a[k] = Coerce(std::move(a[k]), tDouble_, apos[k]);
    // A fixed array's length is known from its type: array[5..9] gives 9 - 5 + 1 = 5. The argument
    // is dropped and not evaluated at run time.
    if (d.special == BSpecial::Length && a[0]->type->kind == Kind::Array) {
      Value v;
      v.i = a[0]->type->hi - a[0]->type->lo + 1;
      return Literal_(tInteger_, v, pos);
    }
    b->type = BuiltinResult(d, a);
    return b;
  }

  Program& P;
  std::vector<Token> toks_;
  size_t k_ = 0;
  std::vector<Scope> scopes_;
  // The routine being compiled, or null at global level. It decides where variables live and
  // whether Exit may carry a value.
  Routine* routine_ = nullptr;
  // How many loop bodies enclose the current statement.
  int loops_ = 0;
  int nesting_ = 0;
  size_t literalBytes_ = 0;
  int64_t globalCells_ = 0;
  // Field numbers by lower-case name, per record type: long records stay cheap to use.
  std::unordered_map<const Type*, std::unordered_map<std::string, size_t>> fieldIndex_;
  Type *tInteger_, *tInt64_, *tCardinal_, *tBool_, *tChar_, *tSingle_, *tDouble_, *tString_,
      *tVoid_;
};

} // namespace

// Adds to prog as it goes, so a CompileError leaves it partly built. Nothing of the compiler
// itself outlives the call; the nodes depend on the types and routines prog owns.
void CompileProgram(Program& prog, const std::vector<HostDecl>& hosts, const std::string& text) {
  Compiler c(prog);
  c.Hosts(hosts);
  c.Run(text);
}

} // namespace script
