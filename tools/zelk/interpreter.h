// The interpreter: walks a Program over zelk::simhost::Value, calling the
// plugins' registered members through the host stand-in, by declaration.
//
// Everything a script reaches goes through the host: global methods, classes,
// properties, getter methods and their setters, constants and operators are
// found in what the plugins registered, never in knowledge of zelk's own.
// Script classes become host classes; those implementing an interface get
// real cdecl routines (libffi closures) that plugins call.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ast.h"
#include "facilities.h"
#include "interface_thunk.h"
#include "progress_bar.h"
#include "zelk/simhost/host.h"

namespace zelk::script {

// Why a run is asked to stop from outside (by a signal or a timer).
enum StopRequest : int { kKeepRunning = 0, kInterrupted = 1, kTimedOut = 2 };

struct InterpreterOptions {
  // Arg(0) is the script's name, Arg(1)... the arguments after it.
  std::vector<std::string> arguments;
  // Whether calls with a Nil progress handler get a progress bar on stderr.
  bool progressBar = false;
  // Read before every statement: a request to stop ends the script there
  // with an error (so that --check still reports).
  const std::atomic<int>* stop = nullptr;
};

// Script calls nested deeper than this are an error, not a stack overflow.
inline constexpr int kMaxCallDepth = 200;
// Strings longer than this are an error, not an exhausted memory.
inline constexpr size_t kMaxStringBytes = size_t{64} << 20;

class Interpreter {
 public:
  Interpreter(simhost::Host& host, Facilities& facilities, std::ostream& out,
              InterpreterOptions options);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs `program` (which must outlive the interpreter); throws ScriptError.
  void Run(const Program& program);
  // Drops every value the script still holds, so that an audit sees only
  // what was really leaked.
  void Clear();

  struct Variable;
  struct Scope;
  struct Frame;
  struct ScriptClass;
  struct ScriptObject;
  class BuiltinCall;
  enum class Flow { kNormal, kExitFor, kExitWhile, kReturn };

 private:
  // ---- Declarations ----
  void DefineClasses(const Program& program);
  void DefineClass(const ClassDecl& decl);
  simhost::Value CallFromPlugin(const ScriptClass& cls, const MethodDecl& method, void* object,
                                std::vector<simhost::Value> arguments);

  // ---- Statements ----
  void StopIfAsked(Location where) const;
  Flow ExecBlock(const Block& block, bool newScope = true);
  Flow Exec(const Stmt& stmt);
  Flow ExecUnguarded(const Stmt& stmt);
  void ExecDim(const DimStmt& stmt, Scope& scope);
  Flow ExecIf(const IfStmt& stmt);
  Flow ExecFor(const ForStmt& stmt);
  Flow ExecWhile(const WhileStmt& stmt);
  Flow ExecTry(const TryStmt& stmt);
  void ExecRaise(const RaiseStmt& stmt);
  void ExecPrint(const PrintStmt& stmt);
  Flow ExecReturn(const ReturnStmt& stmt);

  // ---- Expressions ----
  simhost::Value Eval(const Expr& expr);
  simhost::Value EvalName(const NameExpr& expr);
  simhost::Value EvalMember(const MemberExpr& expr);
  simhost::Value EvalCall(const CallExpr& expr);
  simhost::Value EvalNew(const NewExpr& expr);
  simhost::Value EvalUnary(const UnaryExpr& expr);
  simhost::Value EvalBinary(const BinaryExpr& expr);
  simhost::Value Arithmetic(const BinaryExpr& expr, const simhost::Value& a,
                            const simhost::Value& b);
  simhost::Value Compare(const BinaryExpr& expr, const simhost::Value& a, const simhost::Value& b);
  std::optional<simhost::Value> ObjectOperator(const BinaryExpr& expr, const simhost::Value& a,
                                               const simhost::Value& b);
  void Assign(const Expr& target, simhost::Value value);
  bool AssignHostMember(Location where, const simhost::Value& object, const std::string& name,
                        std::vector<simhost::Value>& arguments);

  // ---- Calls ----
  std::vector<simhost::Value> EvalArguments(const std::vector<ExprPtr>& arguments);
  simhost::Value CallNamed(Location where, const std::string& name,
                           const std::vector<ExprPtr>* argumentExprs,
                           std::vector<simhost::Value> arguments);
  simhost::Value CallOnObject(Location where, const simhost::Value& object, const std::string& name,
                              const std::vector<ExprPtr>* argumentExprs,
                              std::vector<simhost::Value> arguments);
  simhost::Value ReadObjectMember(Location where, const simhost::Value& object,
                                  const std::string& name);
  std::optional<simhost::Value> HostObjectMember(Location where, const simhost::Value& object,
                                                 const std::string& name,
                                                 const std::vector<simhost::Value>& arguments);
  simhost::Value CallHost(Location where, const std::string& display,
                          const std::vector<const simhost::MethodInfo*>& candidates,
                          const std::vector<ExprPtr>* argumentExprs,
                          std::vector<simhost::Value>& arguments, const simhost::ObjectRef* self);
  simhost::Value CallScript(Location where, const MethodDecl& method,
                            const simhost::ObjectRef& self,
                            const std::vector<ExprPtr>* argumentExprs,
                            std::vector<simhost::Value> arguments);
  std::optional<simhost::Value> CallBuiltin(Location where, const std::string& name,
                                            std::vector<simhost::Value>& arguments);
  simhost::Value NewScriptObject(Location where, const ScriptClass& cls,
                                 const std::vector<ExprPtr>* argumentExprs,
                                 std::vector<simhost::Value> arguments);
  simhost::Value ClassConstant(Location where, const simhost::ClassInfo& cls,
                               const std::string& name);
  void RethrowPending();

  // ---- Names, types and values ----
  Variable* FindVariable(const std::string& name);
  const ScriptClass* ScriptClassOf(const simhost::Value& value) const;
  ScriptObject* ScriptDataOf(const simhost::Value& value) const;
  const MethodDecl* FindScriptMethod(const ScriptClass* cls, const std::string& name) const;
  std::vector<const simhost::MethodInfo*> HostMethods(const simhost::ClassInfo& cls,
                                                      const std::string& name) const;
  std::vector<const simhost::MethodInfo*> GlobalMethods(const std::string& name) const;
  void CheckType(const TypeName& type) const;
  simhost::Value DefaultOf(const std::string& type) const;
  simhost::Value Coerce(Location where, simhost::Value value, const std::string& type,
                        const std::string& what) const;
  std::string KindOf(const simhost::Value& value) const;
  std::string ArgumentKinds(const std::vector<simhost::Value>& arguments) const;
  std::string Text(const simhost::Value& value) const;
  Frame& Top();

  simhost::Host& host_;
  Facilities& facilities_;
  std::ostream& out_;
  InterpreterOptions options_;
  ProgressBar progress_;
  std::vector<std::unique_ptr<Frame>> frames_;
  std::map<std::string, const MethodDecl*> methods_;  // top-level Sub and Function, by key
  std::map<std::string, std::unique_ptr<ScriptClass>> classes_;
  std::optional<ScriptError> pending_;  // an error raised inside a call from a plugin
};

}  // namespace zelk::script
