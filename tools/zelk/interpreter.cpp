// The interpreter's core: script classes, statements, expressions and the
// rules of names, types and values.
#include "interpreter.h"

#include <new>

#include "interpreter_parts.h"

namespace zelk::script {

Interpreter::Interpreter(simhost::Host& host, Facilities& facilities, std::ostream& out,
                         InterpreterOptions options)
    : host_(host),
      facilities_(facilities),
      out_(out),
      options_(std::move(options)),
      progress_(host) {}

// Values left here after the host is gone have nothing to release (ObjectRef
// checks for a current host), and the thunks go last: the host that held
// their addresses is gone by then.
Interpreter::~Interpreter() = default;

// Needs at least one frame: Run pushes the first, and after Clear there is none until the next
// push.
Interpreter::Frame& Interpreter::Top() { return *frames_.back(); }

// The globals go too, as they live in the first frame; methods_ and classes_ keep their entries.
void Interpreter::Clear() {
  // Fields of script objects are released as their objects die.
  frames_.clear();
}

// Registers all methods and classes before the main part runs, so main may use what is defined
// further down. methods_ and the classes keep plain pointers into `program`, which must therefore
// outlive every later call, those from plugins included.
void Interpreter::Run(const Program& program) {
  frames_.clear();
  auto main = std::make_unique<Frame>();
  main->scopes.emplace_back();
  frames_.push_back(std::move(main));
  // emplace leaves the first entry in place, so the error is reported at the second definition.
  for (const auto& m : program.methods) {
    if (!methods_.emplace(Key(m->name), m.get()).second)
      SyntaxError(m->where, m->name + " is defined twice");
  }
  DefineClasses(program);
  // Runs in the scope pushed above rather than a new one, so that main's top-level Dims land in
  // the scope where FindVariable looks for globals.
  ExecBlock(program.main, false);
  // Raises an error that CallFromPlugin kept and no statement has taken up yet; without this the
  // script would seem to have succeeded.
  RethrowPending();
}

// pending_ is emptied before the throw, because CallFromPlugin refuses to run script code for as
// long as it is set.
void Interpreter::RethrowPending() {
  if (!pending_) return;
  ScriptError error = std::move(*pending_);
  pending_.reset();
  throw error;
}

// ---- Script classes ----

void Interpreter::DefineClasses(const Program& program) {
  for (const auto& decl : program.classes) DefineClass(*decl);
}

// Checks the names, builds the lookup tables, makes a thunk for each interface method and
// registers the class with the host last. An error on the way throws while `cls` is still local,
// so its thunks are freed and the host has been told nothing. A second script class of the same
// name is found through the host, where the first one already is.
void Interpreter::DefineClass(const ClassDecl& decl) {
  if (const ClassInfo* existing = host_.FindClass(decl.name))
    RuntimeError(decl.where, "class " + decl.name + " is already defined" +
                                 (existing->plugin.empty() ? "" : " by " + existing->plugin));
  if (host_.FindInterface(decl.name) != nullptr || HostInterfaceDeclarations(decl.name) != nullptr)
    RuntimeError(decl.where, decl.name + " is the name of an interface");
  // On the heap because the thunks' targets capture its address, which stays the same when the
  // pointer moves into classes_.
  auto cls = std::make_unique<ScriptClass>();
  cls->decl = &decl;
  for (const auto& m : decl.methods)
    if (!cls->methods.emplace(Key(m->name), m.get()).second)
      SyntaxError(m->where, decl.name + "." + m->name + " is defined twice");
  // Fields and methods share one set of names: a bare name is looked up as a variable or field
  // first, so a field would hide a method of the same name.
  std::map<std::string, std::string> fieldNames;
  for (const auto& field : decl.fields)
    for (const auto& [name, where] : field->names) {
      if (!fieldNames.emplace(Key(name), name).second)
        SyntaxError(where, decl.name + "." + name + " is declared twice");
      if (cls->methods.count(Key(name)) != 0)
        SyntaxError(where, decl.name + "." + name + " is both a field and a method");
    }

  simhost::NativeClass native;
  // Only host data is deleted here: the script object's fields release
  // what they hold. The interpreter is not touched (it may be gone).
  // The data is detached before it is deleted: a field holding the object
  // itself drops the last reference while this runs.
  native.destroy = [](void* object) {
    simhost::Host* host = simhost::Host::CurrentOrNull();
    if (host == nullptr) return;
    // Takes ownership here, but deletes only when `data` leaves the scope, after the object's
    // pointer to it has been cleared.
    std::unique_ptr<ScriptObject> data(static_cast<ScriptObject*>(host->NativeData(object)));
    host->SetNativeData(object, nullptr);
  };
  // An interface registered with the host comes before the built-in table. `spelled` takes the
  // registered spelling instead of the script's, since the routines are handed over under that
  // name.
  for (const auto& [interfaceName, where] : decl.interfaces) {
    std::vector<simhost::Declaration> declarations;
    std::string spelled = interfaceName;
    if (const simhost::InterfaceInfo* info = host_.FindInterface(interfaceName)) {
      for (const MethodInfo& m : info->methods) declarations.push_back(m.declaration);
      spelled = info->name;
    } else if (const auto* known = HostInterfaceDeclarations(interfaceName)) {
      for (const std::string& text : *known)
        declarations.push_back(*simhost::ParseDeclaration(text));
      spelled = "IProgressHandler";
    } else {
      RuntimeError(where, "unknown interface " + interfaceName);
    }
    for (const simhost::Declaration& d : declarations) {
      auto it = cls->methods.find(Key(d.name));
      if (it == cls->methods.end())
        RuntimeError(where, decl.name + " implements " + spelled + " but has no " +
                                (d.result ? "Function " : "Sub ") + simhost::Describe(d));
      const MethodDecl& m = *it->second;
      // Parameter names may differ; the count, the types, ByRef and the result must agree. The
      // order of the tests matters: d.result is read only after both sides are known to have a
      // result or m is known to have none.
      bool same = m.parameters.size() == d.parameters.size() &&
                  m.result.has_value() == d.result.has_value() &&
                  (!m.result || SameName(m.result->name, *d.result));
      // `same` in the loop condition keeps the index within d.parameters when the counts differ.
      for (size_t i = 0; same && i < m.parameters.size(); ++i)
        same = SameName(m.parameters[i].type.name, d.parameters[i].type) &&
               m.parameters[i].byRef == d.parameters[i].byRef;
      if (!same)
        RuntimeError(m.where, decl.name + "." + m.name + " must be declared as " + spelled +
                                  " declares it: " + simhost::Describe(d));
      // The target captures the interpreter, the class and the method by address. It runs whenever
      // a plugin calls the routine, so all three must still exist then.
      std::string error;
      const ScriptClass* owner = cls.get();
      auto thunk = InterfaceThunk::Make(
          d,
          [this, owner, method = &m](void* object, std::vector<Value> arguments) {
            return CallFromPlugin(*owner, *method, object, std::move(arguments));
          },
          &error);
      if (!thunk) RuntimeError(m.where, decl.name + "." + m.name + ": " + error);
      // The host receives a bare address; cls->thunks is what keeps the code behind it alive.
      native.interfaceRoutines[spelled][d.name] = thunk->Address();
      cls->thunks.push_back(std::move(thunk));
    }
  }
  // The address of the registered class is the identity that CallFromPlugin and ScriptDataOf later
  // compare against, so a class that merely has the same name is not mistaken for this one.
  cls->hostClass = &host_.DefineHostClass(decl.name, 0, std::move(native));
  classes_[Key(decl.name)] = std::move(cls);
}

// A plugin calling an interface routine of a script object. Nothing may be
// thrown from here: an error is kept and raised once the plugin returns.
Value Interpreter::CallFromPlugin(const ScriptClass& cls, const MethodDecl& method, void* object,
                                  std::vector<Value> arguments) {
  if (pending_) return Value();  // the script has already failed; let the plugin finish
  try {
    if (host_.ClassOf(object) != cls.hostClass) {
      // Not one of this class's objects: the plugin passed the wrong pointer.
      host_.ReportProblem(
          "interface routine " + cls.decl->name + "." + method.name + " called with " +
          (host_.IsLive(object) ? host_.NameOf(object) : std::string("a dead or unknown object")));
      return Value();
    }
    // Holds a reference for the whole call, so the object stays alive even if the method drops the
    // last other one.
    ObjectRef self = ObjectRef::Retain(object);
    return CallScript(method.where, method, self, nullptr, std::move(arguments));
  } catch (const ScriptError& e) {
    // The plugin gets an empty Value, which Dispatch turns into zero or Nil, and the error waits
    // for RethrowPending. A ScriptError keeps its own location; the handlers below have only the
    // method's to give.
    pending_ = e;
  } catch (const std::bad_alloc&) {
    pending_ = ScriptError(ScriptError::Kind::kRuntime, method.where, "out of memory");
  } catch (const std::exception& e) {
    pending_ = ScriptError(ScriptError::Kind::kRuntime, method.where, e.what());
  }
  return Value();
}

// ---- Statements ----

Interpreter::Flow Interpreter::ExecBlock(const Block& block, bool newScope) {
  // The optional pushes a scope only on request and still pops it on every way out, exceptions
  // included. Callers that have already pushed the right scope pass false: Run for the globals,
  // ExecTry for the handler's variable.
  std::optional<ScopePush> scope;
  if (newScope) scope.emplace(Top().scopes);
  for (const StmtPtr& stmt : block) {
    const Flow flow = Exec(*stmt);
    // Anything but kNormal ends the block and travels up to whatever it is meant for: an Exit For
    // inside an If passes through ExecIf unchanged and stops in ExecFor.
    if (flow != Flow::kNormal) return flow;
  }
  return Flow::kNormal;
}

// Before each statement and each turn of a loop (an empty loop runs none).
void Interpreter::StopIfAsked(Location where) const {
  // Without a flag there is nothing to poll and scripts run until they end. The load can be
  // relaxed, as only the flag's own value is used.
  if (options_.stop == nullptr) return;
  if (const int stop = options_.stop->load(std::memory_order_relaxed); stop != kKeepRunning)
    RuntimeError(where, std::string(stop == kTimedOut ? "stopped by --timeout" : "interrupted") +
                            " at line " + std::to_string(where.line));
}

Interpreter::Flow Interpreter::Exec(const Stmt& stmt) {
  // Checked before the statement, so a stop request takes effect between statements and not in the
  // middle of one. The handlers below give a script location to failures that carry none.
  StopIfAsked(stmt.where);
  try {
    return ExecUnguarded(stmt);
  } catch (const std::bad_alloc&) {
    RuntimeError(stmt.where, "out of memory");
  } catch (const simhost::HostException& e) {
    // Raised where no call of the statement's own took it up.
    Reraise(stmt.where, e, "here");
  }
}

Interpreter::Flow Interpreter::ExecUnguarded(const Stmt& stmt) {
  switch (stmt.kind) {
    case Stmt::Kind::kDim:
      ExecDim(static_cast<const DimStmt&>(stmt), Top().scopes.back());
      return Flow::kNormal;
    case Stmt::Kind::kAssign: {
      const auto& s = static_cast<const AssignStmt&>(stmt);
      // The right side is evaluated before anything in the target: in a.b(f()) = g(), g runs
      // first, then a is evaluated, then f.
      Assign(*s.target, Eval(*s.value));
      return Flow::kNormal;
    }
    case Stmt::Kind::kExpr:
      Eval(*static_cast<const ExprStmt&>(stmt).expr);
      return Flow::kNormal;
    case Stmt::Kind::kIf:
      return ExecIf(static_cast<const IfStmt&>(stmt));
    case Stmt::Kind::kFor:
      return ExecFor(static_cast<const ForStmt&>(stmt));
    case Stmt::Kind::kWhile:
      return ExecWhile(static_cast<const WhileStmt&>(stmt));
    case Stmt::Kind::kPrint:
      ExecPrint(static_cast<const PrintStmt&>(stmt));
      return Flow::kNormal;
    case Stmt::Kind::kReturn:
      return ExecReturn(static_cast<const ReturnStmt&>(stmt));
    case Stmt::Kind::kTry:
      return ExecTry(static_cast<const TryStmt&>(stmt));
    case Stmt::Kind::kRaise:
      ExecRaise(static_cast<const RaiseStmt&>(stmt));
      return Flow::kNormal;
    case Stmt::Kind::kExit:
      switch (static_cast<const ExitStmt&>(stmt).what) {
        case ExitStmt::What::kFor:
          return Flow::kExitFor;
        case ExitStmt::What::kWhile:
          return Flow::kExitWhile;
        case ExitStmt::What::kMethod:
          // Return is allowed in the main part, but Exit Sub is not.
          if (Top().method == nullptr) RuntimeError(stmt.where, "Exit Sub outside a method");
          return Flow::kReturn;
      }
  }
  return Flow::kNormal;
}

void Interpreter::ExecDim(const DimStmt& stmt, Scope& scope) {
  CheckType(stmt.type);
  for (const auto& [name, where] : stmt.names) {
    const std::string key = Key(name);
    // Only this scope is searched, so an inner block may hide an outer variable, a field or a
    // global.
    if (scope.variables.count(key) != 0) RuntimeError(where, name + " is already declared");
    // Evaluated once for each name: Dim a, b As Integer = f() calls f twice. The new name is not
    // stored yet, so an initial value that mentions it reads the outer variable of that name.
    Value value = stmt.initial
                      ? Coerce(stmt.initial->where, Eval(*stmt.initial), stmt.type.name, name)
                      : DefaultOf(stmt.type.name);
    // Evaluating the initial value cannot have declared the name (no Dim in expressions).
    scope.variables[key] = Variable{stmt.type.name, std::move(value)};
  }
}

Interpreter::Flow Interpreter::ExecIf(const IfStmt& stmt) {
  for (const auto& [condition, block] : stmt.branches) {
    // Conditions are evaluated in order up to the first true one; the later ones are not evaluated
    // at all.
    const Value c = Eval(*condition);
    if (!c.IsBoolean()) RuntimeError(condition->where, "If needs a Boolean, not " + KindOf(c));
    if (c.AsBoolean()) return ExecBlock(block);
  }
  return ExecBlock(stmt.otherwise);
}

Interpreter::Flow Interpreter::ExecFor(const ForStmt& stmt) {
  // Holds a counter declared by the For itself, for all turns. The body gets a fresh scope from
  // ExecBlock each turn, so its Dims start anew.
  ScopePush loopScope(Top().scopes);
  std::string type;
  if (stmt.declaredType) {
    CheckType(*stmt.declaredType);
    type = stmt.declaredType->name;
    // Declared before the start value is evaluated, so a start expression that names the counter
    // sees the default, 0.
    Top().scopes.back().variables[Key(stmt.variable)] = Variable{type, DefaultOf(type)};
  } else {
    Variable* v = FindVariable(stmt.variable);
    if (v == nullptr)
      RuntimeError(stmt.where, stmt.variable + " is not declared (Dim it, or write For " +
                                   stmt.variable + " As Integer = ...)");
    type = v->type;
  }
  // The declared type decides, so a Variant counter is refused even while it holds a number.
  const Basic basic = BasicOf(type);
  if (basic != Basic::kInteger && basic != Basic::kDouble && basic != Basic::kSingle)
    RuntimeError(stmt.where, "the counter " + stmt.variable + " must be a number, not " + type);
  // Start, end and step are evaluated once, in this order; changing the variables they came from
  // inside the body does not alter the loop.
  const Value start = Coerce(stmt.start->where, Eval(*stmt.start), type, stmt.variable);
  const Value end = Coerce(stmt.end->where, Eval(*stmt.end), type, "the To value");
  const Value step = stmt.step ? Coerce(stmt.step->where, Eval(*stmt.step), type, "the Step value")
                               : Coerce(stmt.where, Value(int32_t{1}), type, "the Step value");
  // The default step is 1, so a zero implies that stmt.step exists. The test comes after the
  // coercion, which catches a step that vanishes in it: 1e-50 becomes 0 as a Single.
  if (step.AsDouble() == 0.0) RuntimeError(stmt.step->where, "Step 0 would never end the loop");
  const bool up = step.AsDouble() > 0.0;
  Assign(NameExpr(stmt.where, stmt.variable), start);
  for (;;) {
    // Looked up anew each turn, since the counter may be a global or a field of Self and the body
    // can run any code; no pointer to it is kept across the body.
    Variable* counter = FindVariable(stmt.variable);
    if (counter == nullptr) RuntimeError(stmt.where, stmt.variable + " is gone");
    const Value current = counter->value;
    // Tested before the body, with the end value included: For i = 1 To 10 Step 4 runs with 1, 5
    // and 9, then 13 > 10 stops it and i stays 13. For i = 5 To 1 runs no turn.
    if (basic == Basic::kInteger) {
      const int32_t c = current.AsInteger();
      if (up ? c > end.AsInteger() : c < end.AsInteger()) break;
    } else {
      const double c = current.AsDouble();
      if (up ? c > end.AsDouble() : c < end.AsDouble()) break;
    }
    StopIfAsked(stmt.where);
    const Flow flow = ExecBlock(stmt.body);
    // Only Exit For ends here. Return and Exit While go further up, so an Exit While inside a For
    // inside a While leaves both loops.
    if (flow == Flow::kExitFor) break;
    if (flow != Flow::kNormal) return flow;
    counter = FindVariable(stmt.variable);
    if (counter == nullptr) RuntimeError(stmt.where, stmt.variable + " is gone");
    if (basic == Basic::kInteger) {
      // The counter stops rather than wraps round past the Integer range.
      const int64_t next = int64_t{counter->value.AsInteger()} + step.AsInteger();
      // The sum is taken in 64 bits: For i = 2147483646 To 2147483647 runs two turns, then the
      // next value would be 2147483648 and the loop ends with i at 2147483647.
      if (next > INT32_MAX || next < INT32_MIN) break;
      counter->value = Value(static_cast<int32_t>(next));
    } else {
      const double was = counter->value.AsDouble();
      // Coerced before the comparison below, so that rounding to Single counts: 16777216 + 1 is
      // 16777216 again as a Single, and the loop is reported as stuck instead of running on for
      // ever.
      counter->value = Coerce(stmt.where, Value(was + step.AsDouble()), type, stmt.variable);
      // Past 2^53 (2^24 for a Single) a small step is lost in the rounding;
      // a NAN counter never moves towards the end either.
      if (counter->value.AsDouble() == was || std::isnan(was))
        RuntimeError(stmt.where,
                     "the counter " + stmt.variable + " cannot advance: " + FormatDouble(was) +
                         " + " + FormatDouble(step.AsDouble()) + " is still " + FormatDouble(was));
    }
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecTry(const TryStmt& stmt) {
  try {
    return ExecBlock(stmt.body);
  } catch (const ScriptException& e) {
    // Null when the object has no class the host knows; then typed handlers are passed over and
    // only one without a type can match.
    const ClassInfo* raised = host_.ClassOf(e.exception().get());
    // The first handler that fits wins, so one for a superclass placed early hides those after it.
    // An exception raised inside a handler leaves this statement and is not offered to its other
    // handlers.
    for (const TryStmt::Handler& handler : stmt.handlers) {
      if (handler.type) {
        CheckType(*handler.type);
        if (raised == nullptr || !raised->IsA(handler.type->name)) continue;
      }
      // The handler's variable and its body share this one scope, hence the false below.
      ScopePush scope(Top().scopes);
      if (!handler.variable.empty())
        Top().scopes.back().variables[Key(handler.variable)] =
            Variable{handler.type ? handler.type->name : "RuntimeException", Value(e.exception())};
      return ExecBlock(handler.body, false);
    }
    // No handler fits: the same exception goes on, unchanged, to an enclosing Try.
    throw;
  }
}

void Interpreter::ExecRaise(const RaiseStmt& stmt) {
  Value exception = Eval(*stmt.exception);
  // Numbers, strings and Nil give a null class here, so the one test below refuses them together
  // with objects that are not exceptions.
  const ClassInfo* cls = exception.IsObject() ? host_.ClassOf(exception.Object()) : nullptr;
  if (cls == nullptr || !cls->IsA("RuntimeException"))
    RuntimeError(stmt.where,
                 "Raise needs an exception (a RuntimeException), not " + KindOf(exception));
  const std::string message = simhost::ExceptionMessage(host_, exception.Object());
  throw ScriptException(stmt.where, exception.AsObject(), cls->name,
                        message.empty() ? "raised" : "raised: " + message);
}

Interpreter::Flow Interpreter::ExecWhile(const WhileStmt& stmt) {
  for (;;) {
    // Evaluated afresh before each turn, so a condition that starts out false runs nothing. As in
    // ExecFor, exits meant for other constructs are passed up.
    const Value c = Eval(*stmt.condition);
    if (!c.IsBoolean())
      RuntimeError(stmt.condition->where, "While needs a Boolean, not " + KindOf(c));
    if (!c.AsBoolean()) return Flow::kNormal;
    StopIfAsked(stmt.where);
    const Flow flow = ExecBlock(stmt.body);
    if (flow == Flow::kExitWhile) return Flow::kNormal;
    if (flow != Flow::kNormal) return flow;
  }
}

void Interpreter::ExecPrint(const PrintStmt& stmt) {
  // The line is put together before any of it is written, so an error in a later item prints
  // nothing. Items are joined by single spaces, and no items give an empty line.
  std::string line;
  for (size_t i = 0; i < stmt.items.size(); ++i) {
    if (i > 0) line += ' ';
    line += Text(Eval(*stmt.items[i]));
  }
  out_ << line << '\n';
}

Interpreter::Flow Interpreter::ExecReturn(const ReturnStmt& stmt) {
  Frame& frame = Top();
  const MethodDecl* method = frame.method;
  // No method means the main part: Return ends the script there and cannot carry a value.
  if (method == nullptr) {
    if (stmt.value) RuntimeError(stmt.where, "the script's main part returns no value");
    return Flow::kReturn;
  }
  if (!method->result) {
    if (stmt.value) RuntimeError(stmt.value->where, "Sub " + method->name + " returns no value");
    return Flow::kReturn;
  }
  if (!stmt.value)
    RuntimeError(stmt.where, "Function " + method->name + " must return a " + method->result->name);
  // The result takes the declared type: Return 3 in a Function As Double gives 3.0. The value
  // travels in the frame, since Flow says only that the method is over.
  Value v = Coerce(stmt.value->where, Eval(*stmt.value), method->result->name,
                   "the result of " + method->name);
  Top().result = std::move(v);
  return Flow::kReturn;
}

// ---- Expressions ----

Value Interpreter::Eval(const Expr& expr) {
  switch (expr.kind) {
    case Expr::Kind::kLiteral:
      return static_cast<const LiteralExpr&>(expr).value;
    case Expr::Kind::kName:
      return EvalName(static_cast<const NameExpr&>(expr));
    case Expr::Kind::kSelf:
      if (!Top().self) RuntimeError(expr.where, "Self is only known inside a method of a class");
      return Value(Top().self);
    case Expr::Kind::kMember:
      return EvalMember(static_cast<const MemberExpr&>(expr));
    case Expr::Kind::kCall:
      return EvalCall(static_cast<const CallExpr&>(expr));
    case Expr::Kind::kNew:
      return EvalNew(static_cast<const NewExpr&>(expr));
    case Expr::Kind::kUnary:
      return EvalUnary(static_cast<const UnaryExpr&>(expr));
    case Expr::Kind::kBinary:
      return EvalBinary(static_cast<const BinaryExpr&>(expr));
  }
  return Value();
}

// A variable hides a class or method of the same name. A bare name that is neither variable nor
// class is a call without arguments, which is why an unknown name ends up in CallNamed.
Value Interpreter::EvalName(const NameExpr& expr) {
  if (Variable* v = FindVariable(expr.name)) return v->value;
  if (host_.FindClass(expr.name) != nullptr || classes_.count(Key(expr.name)) != 0)
    RuntimeError(expr.where, expr.name + " is a class, not a value");
  return CallNamed(expr.where, expr.name, nullptr, {});
}

Value Interpreter::EvalMember(const MemberExpr& expr) {
  // Class.Constant
  if (expr.object->kind == Expr::Kind::kName) {
    const auto& name = static_cast<const NameExpr&>(*expr.object).name;
    // A variable with the name of a class hides it, so x.Name then reads a member of the object in
    // x rather than a constant of the class.
    if (FindVariable(name) == nullptr)
      if (const ClassInfo* cls = host_.FindClass(name))
        return ClassConstant(expr.where, *cls, expr.name);
  }
  return ReadObjectMember(expr.where, Eval(*expr.object), expr.name);
}

Value Interpreter::EvalCall(const CallExpr& expr) {
  if (expr.callee->kind == Expr::Kind::kName) {
    const auto& name = static_cast<const NameExpr&>(*expr.callee).name;
    if (FindVariable(name) != nullptr)
      RuntimeError(expr.where, name + " is a variable, not a method");
    // The arguments are evaluated before the method is looked up, so their side effects happen
    // even when the call is then refused.
    return CallNamed(expr.where, name, &expr.arguments, EvalArguments(expr.arguments));
  }
  // Precondition: a callee that is not a name is a member expression.
  const auto& member = static_cast<const MemberExpr&>(*expr.callee);
  if (member.object->kind == Expr::Kind::kName) {
    const auto& name = static_cast<const NameExpr&>(*member.object).name;
    if (FindVariable(name) == nullptr && host_.FindClass(name) != nullptr)
      RuntimeError(member.where,
                   name + " is a class: call " + member.name + " on one of its objects");
  }
  // A statement of its own, so that the object is evaluated before the arguments.
  Value object = Eval(*member.object);
  return CallOnObject(member.where, object, member.name, &expr.arguments,
                      EvalArguments(expr.arguments));
}

Value Interpreter::EvalNew(const NewExpr& expr) {
  std::vector<Value> arguments = EvalArguments(expr.arguments);
  // Asked before the host, which knows script classes as well because DefineClass registers them
  // there; found that way, they would miss NewScriptObject.
  if (auto it = classes_.find(Key(expr.className)); it != classes_.end())
    return NewScriptObject(expr.where, *it->second, &expr.arguments, std::move(arguments));
  try {
    if (SameName(expr.className, "Picture")) {
      if (arguments.size() != 3 || !arguments[0].IsInteger() || !arguments[1].IsInteger() ||
          !arguments[2].IsInteger())
        RuntimeError(expr.where,
                     "New Picture takes (width As Integer, height As Integer, depth As "
                     "Integer), not " +
                         ArgumentKinds(arguments));
      return Value(facilities_.NewPicture(arguments[0].AsInteger(), arguments[1].AsInteger(),
                                          arguments[2].AsInteger()));
    }
    if (SameName(expr.className, "MemoryBlock")) {
      if (arguments.size() != 1 || !arguments[0].IsInteger())
        RuntimeError(expr.where,
                     "New MemoryBlock takes (size As Integer), not " + ArgumentKinds(arguments));
      return Value(facilities_.NewMemoryBlock(arguments[0].AsInteger()));
    }
  } catch (const FacilityError& e) {
    RuntimeError(expr.where, e.what());
  }
  const ClassInfo* cls = host_.FindClass(expr.className);
  if (cls == nullptr) {
    if (host_.FindInterface(expr.className) != nullptr ||
        HostInterfaceDeclarations(expr.className) != nullptr)
      RuntimeError(expr.where, expr.className + " is an interface: New needs a class");
    RuntimeError(expr.where, "no class " + expr.className);
  }
  // A constructor is a method named like its class. Only the class's own are collected, not those
  // of its superclasses.
  std::vector<const MethodInfo*> constructors;
  for (const MethodInfo& m : cls->methods)
    if (SameName(m.declaration.name, cls->name)) constructors.push_back(&m);
  // With no constructor and no arguments there is nothing to choose. Otherwise one must fit: New
  // Foo(1) is refused when Foo has none, and so is New Foo when its only one needs an argument.
  if ((!constructors.empty() || !arguments.empty()) &&
      host_.ChooseOverload(constructors, arguments) == nullptr) {
    std::string declared;
    for (const MethodInfo* m : constructors)
      declared += (declared.empty() ? "; declared: " : "; ") + simhost::Describe(m->declaration);
    RuntimeError(expr.where, "no constructor of " + cls->name + " takes " +
                                 ArgumentKinds(arguments) +
                                 (declared.empty() ? "; it has none" : declared));
  }
  try {
    ObjectRef object = host_.New(cls->name, std::move(arguments));
    // The constructor may have called a script method that failed. The new object is still local
    // here, so its reference is dropped as the error leaves.
    RethrowPending();
    return Value(std::move(object));
  } catch (const simhost::HostException& e) {
    Reraise(expr.where, e, "New " + cls->name);
  } catch (const HostError& e) {
    RuntimeError(expr.where, "New " + cls->name + ": " + e.what());
  }
}

Value Interpreter::EvalUnary(const UnaryExpr& expr) {
  const Value v = Eval(*expr.operand);
  if (expr.op == UnaryOp::kNegate) {
    // Negating -2147483648 wraps to itself, as the range has no positive counterpart.
    if (v.IsInteger()) return Value(WrapSub(0, v.AsInteger()));
    if (v.IsDouble()) return Value(-v.AsDouble());
    RuntimeError(expr.where, "- needs a number, not " + KindOf(v));
  }
  if (v.IsBoolean()) return Value(!v.AsBoolean());
  // Not flips every bit of an Integer: Not 5 is -6. The work is done on the unsigned form of the
  // value.
  if (v.IsInteger()) return Value(static_cast<int32_t>(~static_cast<uint32_t>(v.AsInteger())));
  RuntimeError(expr.where, "Not needs a Boolean or an Integer, not " + KindOf(v));
}

Value Interpreter::EvalBinary(const BinaryExpr& expr) {
  const Value a = Eval(*expr.left);
  if (expr.op == BinaryOp::kAnd || expr.op == BinaryOp::kOr) {
    const bool isAnd = expr.op == BinaryOp::kAnd;
    if (a.IsBoolean()) {
      // Short-circuit: the right side is only evaluated when it decides.
      if (a.AsBoolean() != isAnd) return a;
      // Reached for True And ... and False Or ..., where the right side is the result as it
      // stands.
      const Value b = Eval(*expr.right);
      if (!b.IsBoolean())
        RuntimeError(expr.where,
                     std::string(OperatorText(expr.op)) + " cannot take Boolean and " + KindOf(b));
      return b;
    }
    // Integers are combined bit by bit and do not short-circuit, so 0 And f() still calls f. For
    // example, 6 And 3 is 2 and 6 Or 3 is 7.
    const Value b = Eval(*expr.right);
    if (a.IsInteger() && b.IsInteger()) {
      const uint32_t x = static_cast<uint32_t>(a.AsInteger());
      const uint32_t y = static_cast<uint32_t>(b.AsInteger());
      return Value(static_cast<int32_t>(isAnd ? (x & y) : (x | y)));
    }
    RuntimeError(expr.where, std::string(OperatorText(expr.op)) +
                                 " needs two Booleans or two Integers, not " + KindOf(a) + " and " +
                                 KindOf(b));
  }
  const Value b = Eval(*expr.right);
  switch (expr.op) {
    case BinaryOp::kAdd:
    case BinaryOp::kSubtract:
    case BinaryOp::kMultiply:
    case BinaryOp::kDivide:
    case BinaryOp::kIntDivide:
    case BinaryOp::kMod:
      return Arithmetic(expr, a, b);
    default:
      return Compare(expr, a, b);
  }
}

std::optional<Value> Interpreter::ObjectOperator(const BinaryExpr& expr, const Value& a,
                                                 const Value& b) {
  // The left operand is asked first, then the right one for the method with Right added to its
  // name. An empty result means neither has it, and Arithmetic goes on to the built-in rules.
  const char* method = OperatorMethod(expr.op);
  if (method == nullptr) return std::nullopt;
  auto hasMethod = [&](const Value& v, const std::string& name) {
    if (!v.IsObject()) return false;
    // A script object is judged by its script methods alone; others go by what the host lists
    // along their superclass chain.
    if (const ScriptClass* sc = ScriptClassOf(v)) return FindScriptMethod(sc, name) != nullptr;
    const ClassInfo* cls = host_.ClassOf(v.Object());
    return cls != nullptr && !HostMethods(*cls, name).empty();
  };
  if (hasMethod(a, method)) return CallOnObject(expr.where, a, method, nullptr, {b});
  // The right operand's Operator_AddRight(left), as the host language has it.
  const std::string right = std::string(method) + "Right";
  if (hasMethod(b, right)) return CallOnObject(expr.where, b, right, nullptr, {a});
  return std::nullopt;
}

Value Interpreter::Arithmetic(const BinaryExpr& expr, const Value& a, const Value& b) {
  // Operator methods come before all built-in meanings, so an object can be added to a string or a
  // number. Compare does not consult them.
  if (a.IsObject() || b.IsObject()) {
    if (auto v = ObjectOperator(expr, a, b)) return *v;
  }
  const BinaryOp op = expr.op;
  if (op == BinaryOp::kAdd && a.IsString() && b.IsString()) {
    // Checked before joining, so an oversized string is never allocated. The shift by 20 turns
    // bytes into MiB for the message.
    if (a.AsString().size() + b.AsString().size() > kMaxStringBytes)
      RuntimeError(expr.where, "the joined string would be longer than " +
                                   std::to_string(kMaxStringBytes >> 20) + " MiB");
    return Value(a.AsString() + b.AsString());
  }
  // Throws on both paths; the Value return type only allows `return refuse()`.
  auto refuse = [&]() -> Value {
    if (a.IsNil() || b.IsNil())
      RuntimeError(expr.where, std::string("Nil where an object or a number is needed: ") +
                                   KindOf(a) + " " + OperatorText(op) + " " + KindOf(b));
    RuntimeError(expr.where, std::string("operator ") + OperatorText(op) + " cannot take " +
                                 KindOf(a) + " and " + KindOf(b));
  };
  if (!IsNumber(a) || !IsNumber(b)) return refuse();
  if (op == BinaryOp::kIntDivide || op == BinaryOp::kMod) {
    if (!a.IsInteger() || !b.IsInteger()) return refuse();
    const int32_t x = a.AsInteger(), y = b.AsInteger();
    if (y == 0) RuntimeError(expr.where, "division by zero");
    // INT_MIN \ -1 wraps to INT_MIN (and leaves no remainder) rather than trapping.
    if (y == -1) return Value(op == BinaryOp::kIntDivide ? WrapSub(0, x) : int32_t{0});
    return Value(op == BinaryOp::kIntDivide ? x / y : x % y);
  }
  if (op == BinaryOp::kDivide) return Value(a.AsDouble() / b.AsDouble());
  // Two Integers stay Integer and wrap on overflow; a single Double makes the whole operation
  // Double, so 1 + 2.5 is 3.5.
  if (a.IsInteger() && b.IsInteger()) {
    const int32_t x = a.AsInteger(), y = b.AsInteger();
    if (op == BinaryOp::kAdd) return Value(WrapAdd(x, y));
    if (op == BinaryOp::kSubtract) return Value(WrapSub(x, y));
    return Value(WrapMul(x, y));
  }
  const double x = a.AsDouble(), y = b.AsDouble();
  if (op == BinaryOp::kAdd) return Value(x + y);
  if (op == BinaryOp::kSubtract) return Value(x - y);
  return Value(x * y);
}

Value Interpreter::Compare(const BinaryExpr& expr, const Value& a, const Value& b) {
  const BinaryOp op = expr.op;
  const bool equality = op == BinaryOp::kEqual || op == BinaryOp::kNotEqual;
  auto refuse = [&]() -> Value {
    RuntimeError(expr.where, std::string("cannot compare ") + KindOf(a) + " " + OperatorText(op) +
                                 " " + KindOf(b));
  };
  if (op == BinaryOp::kIs) {
    if (!IsObjectOrNil(a) || !IsObjectOrNil(b)) refuse();
    return Value(a.Object() == b.Object());
  }
  // All kinds are reduced to one three-way result, which the switch then reads for each operator.
  // Booleans and objects get this far for = and <> only, so for them 1 just means different.
  int order = 0;  // <0, 0, >0
  if (IsNumber(a) && IsNumber(b)) {
    if (a.IsInteger() && b.IsInteger()) {
      order = a.AsInteger() < b.AsInteger() ? -1 : (a.AsInteger() > b.AsInteger() ? 1 : 0);
    } else {
      const double x = a.AsDouble(), y = b.AsDouble();
      // NaN has no place in the order: every comparison with it is false except <>, even against
      // itself.
      if (std::isnan(x) || std::isnan(y)) return Value(op == BinaryOp::kNotEqual);
      order = x < y ? -1 : (x > y ? 1 : 0);
    }
  } else if (a.IsString() && b.IsString()) {
    // Compares bytes, so case counts: "Zebra" comes before "apple" because Z is 90 and a is 97.
    const int c = a.AsString().compare(b.AsString());
    order = c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else if (equality && a.IsBoolean() && b.IsBoolean()) {
    order = a.AsBoolean() == b.AsBoolean() ? 0 : 1;
  } else if (equality && IsObjectOrNil(a) && IsObjectOrNil(b)) {
    order = a.Object() == b.Object() ? 0 : 1;
  } else {
    refuse();
  }
  switch (op) {
    case BinaryOp::kEqual:
      return Value(order == 0);
    case BinaryOp::kNotEqual:
      return Value(order != 0);
    case BinaryOp::kLess:
      return Value(order < 0);
    case BinaryOp::kLessEqual:
      return Value(order <= 0);
    case BinaryOp::kGreater:
      return Value(order > 0);
    // Stands for >=, the one operator not listed above.
    default:
      return Value(order >= 0);
  }
}

// Handles three shapes of target: a bare name, a member with arguments and a plain member. `value`
// is already evaluated; the parts of the target are evaluated here.
void Interpreter::Assign(const Expr& target, Value value) {
  if (target.kind == Expr::Kind::kName) {
    const auto& name = static_cast<const NameExpr&>(target);
    Variable* v = FindVariable(name.name);
    if (v == nullptr) RuntimeError(target.where, name.name + " is not declared (use Dim)");
    // Coerced first, so a value of the wrong type leaves the old one in place.
    Value coerced = Coerce(target.where, std::move(value), v->type, name.name);
    // Coercion may call nothing, so the variable is still where it was.
    v->value = std::move(coerced);
    return;
  }
  if (target.kind == Expr::Kind::kCall) {
    // block.Long(4) = 7: an assignable member of a host class with arguments.
    const auto& call = static_cast<const CallExpr&>(target);
    if (call.callee->kind != Expr::Kind::kMember)
      RuntimeError(target.where, "this cannot be assigned");
    const auto& member = static_cast<const MemberExpr&>(*call.callee);
    const Value object = Eval(*member.object);
    std::vector<Value> arguments = EvalArguments(call.arguments);
    // The value goes last: block.Long(4) = 7 hands over 4 and 7.
    arguments.push_back(std::move(value));
    if (!object.IsObject() || !AssignHostMember(member.where, object, member.name, arguments))
      RuntimeError(member.where,
                   KindOf(object) + "." + member.name + " with arguments cannot be assigned");
    return;
  }
  if (target.kind != Expr::Kind::kMember) RuntimeError(target.where, "this cannot be assigned");
  const auto& member = static_cast<const MemberExpr&>(target);
  const Value object = Eval(*member.object);
  if (object.IsNil()) RuntimeError(member.where, "cannot assign " + member.name + " of Nil");
  if (!object.IsObject())
    RuntimeError(member.where, KindOf(object) + " has no property " + member.name);
  // A script object takes assignments to its declared fields only; what the host knows about its
  // class is not consulted.
  if (ScriptObject* data = ScriptDataOf(object)) {
    auto it = data->fields.find(Key(member.name));
    if (it == data->fields.end())
      RuntimeError(member.where, data->cls->decl->name + " has no field " + member.name);
    Value coerced = Coerce(member.where, std::move(value), it->second.type,
                           data->cls->decl->name + "." + member.name);
    it->second.value = std::move(coerced);
    return;
  }
  const ClassInfo* cls = host_.ClassOf(object.Object());
  if (cls == nullptr)
    RuntimeError(member.where, "cannot assign " + member.name + " of a dead object");
  bool found = false;
  // Properties are inherited, so the whole superclass chain is searched.
  for (const ClassInfo* c = cls; c != nullptr && !found; c = c->superclass)
    for (const auto& p : c->properties) found = found || SameName(p.name, member.name);
  bool assignableMethod = false;
  // A method counts as assignable when it has a second routine and a result, that is, when it
  // works as a getter with a setter.
  if (!found)
    for (const MethodInfo* m : HostMethods(*cls, member.name))
      assignableMethod = assignableMethod || (m->secondRoutine != nullptr && m->declaration.result);
  // Nothing registered fits, so the host's own class gets a chance. Only when it declines too is
  // the error chosen, according to whether a method of that name exists.
  if (!found && !assignableMethod) {
    std::vector<Value> arguments = {value};
    if (AssignHostMember(member.where, object, member.name, arguments)) return;
    if (!HostMethods(*cls, member.name).empty())
      RuntimeError(member.where,
                   cls->name + "." + member.name + " is a method and cannot be assigned");
    RuntimeError(member.where, cls->name + " has no property " + member.name);
  }
  try {
    host_.Set(object.AsObject(), member.name, value);
  } catch (const simhost::HostException& e) {
    Reraise(member.where, e, cls->name + "." + member.name);
  } catch (const HostError& e) {
    RuntimeError(member.where, e.what());
  }
  // The setter may have run script code through an interface routine; an error kept there is
  // raised at this assignment.
  RethrowPending();
}

// An assignment to a member the host's own class answers (arguments, then
// the value); false when it has no such member.
bool Interpreter::AssignHostMember(Location where, const Value& object, const std::string& name,
                                   std::vector<Value>& arguments) {
  simhost::NativeCall call{name, arguments, true};
  try {
    // An empty answer means that the class has no such member, which is left to the caller to
    // report; a member that exists but fails throws instead.
    return host_.NativeMember(object.Object(), call).has_value();
  } catch (const HostError& e) {
    RuntimeError(where, e.what());
  }
}

// ---- Names, types and values ----

Interpreter::Variable* Interpreter::FindVariable(const std::string& name) {
  // Searches the innermost scope outwards, then the fields of Self, then the globals, so a local
  // hides a field and a field hides a global. The pointer leads into those maps: do not keep it
  // while script code runs.
  const std::string key = Key(name);
  Frame& frame = Top();
  for (auto it = frame.scopes.rbegin(); it != frame.scopes.rend(); ++it)
    if (auto v = it->variables.find(key); v != it->variables.end()) return &v->second;
  if (frame.self) {
    if (ScriptObject* data = ScriptDataOf(Value(frame.self)))
      if (auto v = data->fields.find(key); v != data->fields.end()) return &v->second;
  }
  // Only main's outermost scope is global; a variable declared inside an If or a loop there is not
  // seen by methods. In main's own frame the first loop has already covered it.
  if (frames_.size() > 1) {
    Scope& globals = frames_.front()->scopes.front();
    if (auto v = globals.variables.find(key); v != globals.variables.end()) return &v->second;
  }
  return nullptr;
}

const Interpreter::ScriptClass* Interpreter::ScriptClassOf(const Value& value) const {
  ScriptObject* data = ScriptDataOf(value);
  return data != nullptr ? data->cls : nullptr;
}

Interpreter::ScriptObject* Interpreter::ScriptDataOf(const Value& value) const {
  if (!value.IsObject()) return nullptr;
  const ClassInfo* cls = host_.ClassOf(value.Object());
  if (cls == nullptr) return nullptr;
  auto it = classes_.find(Key(cls->name));
  // The name alone is not enough: the class must be the very one DefineClass registered, or the
  // cast below would read another class's data. The result is also null once `destroy` has
  // detached the data.
  if (it == classes_.end() || it->second->hostClass != cls) return nullptr;
  return static_cast<ScriptObject*>(host_.NativeData(value.Object()));
}

const MethodDecl* Interpreter::FindScriptMethod(const ScriptClass* cls,
                                                const std::string& name) const {
  if (cls == nullptr) return nullptr;
  auto it = cls->methods.find(Key(name));
  return it != cls->methods.end() ? it->second : nullptr;
}

// Methods of `cls` named `name`, constructors left out; the nearest class
// that has any wins, as the host looks them up.
std::vector<const MethodInfo*> Interpreter::HostMethods(const ClassInfo& cls,
                                                        const std::string& name) const {
  std::vector<const MethodInfo*> found;
  // The search stops at the first class with a match, so overloads further up the chain are
  // hidden, not merged. Constructors are recognised by the name of the class being searched, c,
  // not of the one it started from.
  for (const ClassInfo* c = &cls; c != nullptr && found.empty(); c = c->superclass)
    for (const MethodInfo& m : c->methods)
      if (SameName(m.declaration.name, name) && !SameName(m.declaration.name, c->name))
        found.push_back(&m);
  return found;
}

std::vector<const MethodInfo*> Interpreter::GlobalMethods(const std::string& name) const {
  std::vector<const MethodInfo*> found;
  for (const MethodInfo& m : host_.GlobalMethods())
    if (SameName(m.declaration.name, name)) found.push_back(&m);
  return found;
}

void Interpreter::CheckType(const TypeName& type) const {
  // Every name that is not a basic type comes back as kObject, so what is left must be found among
  // the host's classes, interfaces and types or the script's classes.
  if (BasicOf(type.name) != Basic::kObject || SameName(type.name, "Object")) return;
  if (host_.FindClass(type.name) != nullptr || host_.FindInterface(type.name) != nullptr ||
      HostInterfaceDeclarations(type.name) != nullptr || Facilities::IsHostTypeName(type.name) ||
      classes_.count(Key(type.name)) != 0)
    return;
  RuntimeError(type.where, "unknown type " + type.name);
}

Value Interpreter::DefaultOf(const std::string& type) const {
  switch (BasicOf(type)) {
    case Basic::kInteger:
      return Value(int32_t{0});
    case Basic::kDouble:
    case Basic::kSingle:
      return Value(0.0);
    case Basic::kBoolean:
      return Value(false);
    case Basic::kString:
      return Value(std::string());
    // Variants and objects start as Nil.
    default:
      return Value(Nil{});
  }
}

Value Interpreter::Coerce(Location where, Value value, const std::string& type,
                          const std::string& what) const {
  // The only conversions are Integer to Double and a number to Single. A Double never becomes an
  // Integer, not even 2.0, and nothing turns into a String or a Boolean. No script code runs here,
  // which lets Assign keep its pointers across the call.
  bool fits = false;
  switch (BasicOf(type)) {
    case Basic::kInteger:
      fits = value.IsInteger();
      break;
    case Basic::kDouble:
      if (value.IsInteger()) return Value(value.AsDouble());
      fits = value.IsDouble();
      break;
    case Basic::kSingle:
      // A Single is kept as a double already rounded to single precision: 0.1 is stored as about
      // 0.100000001.
      if (IsNumber(value)) return Value(static_cast<double>(ToSingle(value.AsDouble())));
      break;
    case Basic::kBoolean:
      fits = value.IsBoolean();
      break;
    case Basic::kString:
      fits = value.IsString();
      break;
    case Basic::kVariant:
      fits = true;
      break;
    case Basic::kObject:
      fits = IsObjectOrNil(value) && host_.Fits(value, type);
      break;
  }
  if (!fits)
    RuntimeError(where, what + " is declared As " + type + " and cannot take " +
                            (value.IsNil() ? "Nil" : "a " + KindOf(value)));
  return value;
}

std::string Interpreter::KindOf(const Value& value) const {
  if (value.IsObject()) {
    // An object that has died has no class any more, so messages call it that instead of failing.
    const ClassInfo* cls = host_.ClassOf(value.Object());
    return cls != nullptr ? cls->name : "dead object";
  }
  return value.KindName();
}

std::string Interpreter::ArgumentKinds(const std::vector<Value>& arguments) const {
  std::string text;
  // An empty list gives "()", and an Integer and a String are joined by a comma inside one pair of
  // brackets.
  for (const Value& v : arguments) text += (text.empty() ? "" : ", ") + KindOf(v);
  return "(" + text + ")";
}

std::string Interpreter::Text(const Value& value) const {
  // Strings are printed as they are, without quotes; objects appear as their host name in angle
  // brackets.
  if (value.IsString()) return value.AsString();
  if (value.IsDouble()) return FormatDouble(value.AsDouble());
  if (value.IsObject()) return "<" + host_.NameOf(value.Object()) + ">";
  return value.ToString();
}

}  // namespace zelk::script
