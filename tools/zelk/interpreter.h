// The interpreter: walks a Program over zelk::bench::Value, calling the
// plugins' registered members through the host stand-in, by declaration.
//
// Everything a script reaches goes through the host: global methods, classes,
// properties, getter methods and their setters, constants and operators are
// found in what the plugins registered, never in knowledge of zelk's own.
// Script classes become host classes; those implementing an interface get
// real cdecl routines (libffi closures) that plugins call.
#pragma once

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
#include "zelk/bench/host.h"

namespace zelk::script {

struct InterpreterOptions {
  // Arg(0) is the script's name, Arg(1)... the arguments after it.
  std::vector<std::string> arguments;
  // Whether calls with a Nil progress handler get a progress bar on stderr.
  bool progressBar = false;
};

// Script calls nested deeper than this are an error, not a stack overflow.
inline constexpr int kMaxCallDepth = 200;
// Strings longer than this are an error, not an exhausted memory.
inline constexpr size_t kMaxStringBytes = size_t{64} << 20;

class Interpreter {
 public:
  Interpreter(bench::Host& host, Facilities& facilities, std::ostream& out,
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
  enum class Flow { kNormal, kExitFor, kExitWhile, kReturn };

 private:
  // ---- Declarations ----
  void DefineClasses(const Program& program);
  void DefineClass(const ClassDecl& decl);
  bench::Value CallFromPlugin(const ScriptClass& cls, const MethodDecl& method, void* object,
                              std::vector<bench::Value> arguments);

  // ---- Statements ----
  Flow ExecBlock(const Block& block, bool newScope = true);
  Flow Exec(const Stmt& stmt);
  Flow ExecUnguarded(const Stmt& stmt);
  void ExecDim(const DimStmt& stmt, Scope& scope);
  Flow ExecIf(const IfStmt& stmt);
  Flow ExecFor(const ForStmt& stmt);
  Flow ExecWhile(const WhileStmt& stmt);
  void ExecPrint(const PrintStmt& stmt);
  Flow ExecReturn(const ReturnStmt& stmt);

  // ---- Expressions ----
  bench::Value Eval(const Expr& expr);
  bench::Value EvalName(const NameExpr& expr);
  bench::Value EvalMember(const MemberExpr& expr);
  bench::Value EvalCall(const CallExpr& expr);
  bench::Value EvalNew(const NewExpr& expr);
  bench::Value EvalUnary(const UnaryExpr& expr);
  bench::Value EvalBinary(const BinaryExpr& expr);
  bench::Value Arithmetic(const BinaryExpr& expr, const bench::Value& a, const bench::Value& b);
  bench::Value Compare(const BinaryExpr& expr, const bench::Value& a, const bench::Value& b);
  std::optional<bench::Value> ObjectOperator(const BinaryExpr& expr, const bench::Value& a,
                                             const bench::Value& b);
  void Assign(const Expr& target, bench::Value value);

  // ---- Calls ----
  std::vector<bench::Value> EvalArguments(const std::vector<ExprPtr>& arguments);
  bench::Value CallNamed(Location where, const std::string& name,
                         const std::vector<ExprPtr>* argumentExprs,
                         std::vector<bench::Value> arguments);
  bench::Value CallOnObject(Location where, const bench::Value& object, const std::string& name,
                            const std::vector<ExprPtr>* argumentExprs,
                            std::vector<bench::Value> arguments);
  bench::Value ReadObjectMember(Location where, const bench::Value& object,
                                const std::string& name);
  std::optional<bench::Value> HostObjectMember(Location where, const bench::Value& object,
                                               const std::string& name,
                                               const std::vector<bench::Value>& arguments);
  bench::Value CallHost(Location where, const std::string& display,
                        const std::vector<const bench::MethodInfo*>& candidates,
                        const std::vector<ExprPtr>* argumentExprs,
                        std::vector<bench::Value>& arguments, const bench::ObjectRef* self);
  bench::Value CallScript(Location where, const MethodDecl& method, const bench::ObjectRef& self,
                          const std::vector<ExprPtr>* argumentExprs,
                          std::vector<bench::Value> arguments);
  std::optional<bench::Value> CallBuiltin(Location where, const std::string& name,
                                          std::vector<bench::Value>& arguments);
  bench::Value NewScriptObject(Location where, const ScriptClass& cls,
                               const std::vector<ExprPtr>* argumentExprs,
                               std::vector<bench::Value> arguments);
  bench::Value ClassConstant(Location where, const bench::ClassInfo& cls, const std::string& name);
  void RethrowPending();

  // ---- Names, types and values ----
  Variable* FindVariable(const std::string& name);
  const ScriptClass* ScriptClassOf(const bench::Value& value) const;
  ScriptObject* ScriptDataOf(const bench::Value& value) const;
  const MethodDecl* FindScriptMethod(const ScriptClass* cls, const std::string& name) const;
  std::vector<const bench::MethodInfo*> HostMethods(const bench::ClassInfo& cls,
                                                    const std::string& name) const;
  std::vector<const bench::MethodInfo*> GlobalMethods(const std::string& name) const;
  void CheckType(const TypeName& type) const;
  bench::Value DefaultOf(const std::string& type) const;
  bench::Value Coerce(Location where, bench::Value value, const std::string& type,
                      const std::string& what) const;
  std::string KindOf(const bench::Value& value) const;
  std::string ArgumentKinds(const std::vector<bench::Value>& arguments) const;
  std::string Text(const bench::Value& value) const;
  Frame& Top();

  bench::Host& host_;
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
