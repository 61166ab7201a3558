// The syntax tree of a script, as the parser builds it and the interpreter
// walks it. Every node keeps the position it starts at, for error messages.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script_error.h"
#include "zelk/simhost/value.h"

namespace zelk::script {

// ---- Expressions ----

struct Expr {
  enum class Kind { kLiteral, kName, kSelf, kMember, kCall, kNew, kUnary, kBinary };
  explicit Expr(Kind k, Location w) : kind(k), where(w) {}
  virtual ~Expr() = default;
  Kind kind;
  Location where;
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr {
  LiteralExpr(Location w, simhost::Value v) : Expr(Kind::kLiteral, w), value(std::move(v)) {}
  simhost::Value value;  // never an object
};

struct NameExpr : Expr {
  NameExpr(Location w, std::string n) : Expr(Kind::kName, w), name(std::move(n)) {}
  std::string name;
};

// Self (or Me) inside a method of a script class.
struct SelfExpr : Expr {
  explicit SelfExpr(Location w) : Expr(Kind::kSelf, w) {}
};

// object.name: a property, a getter method, a method without arguments, a
// field of a script object, or a class constant (Class.name).
struct MemberExpr : Expr {
  MemberExpr(Location w, ExprPtr o, std::string n)
      : Expr(Kind::kMember, w), object(std::move(o)), name(std::move(n)) {}
  ExprPtr object;
  std::string name;
};

// callee(arguments) where the callee is a NameExpr or a MemberExpr.
struct CallExpr : Expr {
  CallExpr(Location w, ExprPtr c, std::vector<ExprPtr> a)
      : Expr(Kind::kCall, w), callee(std::move(c)), arguments(std::move(a)) {}
  ExprPtr callee;
  std::vector<ExprPtr> arguments;
};

struct NewExpr : Expr {
  NewExpr(Location w, std::string c, std::vector<ExprPtr> a)
      : Expr(Kind::kNew, w), className(std::move(c)), arguments(std::move(a)) {}
  std::string className;
  std::vector<ExprPtr> arguments;
};

enum class UnaryOp { kNegate, kNot };

struct UnaryExpr : Expr {
  UnaryExpr(Location w, UnaryOp o, ExprPtr e)
      : Expr(Kind::kUnary, w), op(o), operand(std::move(e)) {}
  UnaryOp op;
  ExprPtr operand;
};

enum class BinaryOp {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kIntDivide,
  kMod,
  kEqual,
  kNotEqual,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kIs,
  kAnd,
  kOr,
};

struct BinaryExpr : Expr {
  BinaryExpr(Location w, BinaryOp o, ExprPtr l, ExprPtr r)
      : Expr(Kind::kBinary, w), op(o), left(std::move(l)), right(std::move(r)) {}
  BinaryOp op;
  ExprPtr left;
  ExprPtr right;
};

// ---- Statements ----

struct Stmt {
  enum class Kind { kDim, kAssign, kExpr, kIf, kFor, kWhile, kPrint, kReturn, kExit, kTry, kRaise };
  explicit Stmt(Kind k, Location w) : kind(k), where(w) {}
  virtual ~Stmt() = default;
  Kind kind;
  Location where;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct TypeName {
  std::string name;  // "Integer", "Rect", ...
  Location where;
};

// Dim a, b As Type [= expr]   or   Dim a As New Class(args)
struct DimStmt : Stmt {
  explicit DimStmt(Location w) : Stmt(Kind::kDim, w) {}
  std::vector<std::pair<std::string, Location>> names;
  TypeName type;
  ExprPtr initial;  // null: the type's default value
};

struct AssignStmt : Stmt {
  AssignStmt(Location w, ExprPtr t, ExprPtr v)
      : Stmt(Kind::kAssign, w), target(std::move(t)), value(std::move(v)) {}
  ExprPtr target;  // NameExpr, MemberExpr, or a CallExpr of a member (block.Long(4) = 7)
  ExprPtr value;
};

// A call made for its effect: Foo(1), r.Offset 2, 3, r.Inset(1, 1).
struct ExprStmt : Stmt {
  ExprStmt(Location w, ExprPtr e) : Stmt(Kind::kExpr, w), expr(std::move(e)) {}
  ExprPtr expr;
};

struct IfStmt : Stmt {
  explicit IfStmt(Location w) : Stmt(Kind::kIf, w) {}
  std::vector<std::pair<ExprPtr, Block>> branches;  // If and ElseIf, in order
  Block otherwise;                                  // Else
};

struct ForStmt : Stmt {
  explicit ForStmt(Location w) : Stmt(Kind::kFor, w) {}
  std::string variable;
  std::optional<TypeName> declaredType;  // For i As Integer = ...
  ExprPtr start, end, step;              // step may be null (1)
  Block body;
};

struct WhileStmt : Stmt {
  explicit WhileStmt(Location w) : Stmt(Kind::kWhile, w) {}
  ExprPtr condition;
  Block body;
};

struct PrintStmt : Stmt {
  explicit PrintStmt(Location w) : Stmt(Kind::kPrint, w) {}
  std::vector<ExprPtr> items;
};

struct ReturnStmt : Stmt {
  ReturnStmt(Location w, ExprPtr v) : Stmt(Kind::kReturn, w), value(std::move(v)) {}
  ExprPtr value;  // null in a Sub
};

// Exit For / Exit While / Exit Sub / Exit Function
struct ExitStmt : Stmt {
  enum class What { kFor, kWhile, kMethod };
  ExitStmt(Location w, What t) : Stmt(Kind::kExit, w), what(t) {}
  What what;
};

// Try ... Catch e As SomeException ... End Try: the first handler whose
// class the raised exception is (or that names none) runs.
struct TryStmt : Stmt {
  explicit TryStmt(Location w) : Stmt(Kind::kTry, w) {}
  struct Handler {
    std::string variable;          // empty: Catch alone
    std::optional<TypeName> type;  // none: any exception
    Block body;
    Location where;
  };
  Block body;
  std::vector<Handler> handlers;
};

// Raise exceptionObject
struct RaiseStmt : Stmt {
  RaiseStmt(Location w, ExprPtr e) : Stmt(Kind::kRaise, w), exception(std::move(e)) {}
  ExprPtr exception;
};

// ---- Declarations ----

struct ParameterDecl {
  std::string name;
  TypeName type;
  bool byRef = false;
  Location where;
};

// Sub name(params) ... End Sub, or Function name(params) As Type ... End Function.
struct MethodDecl {
  std::string name;
  std::vector<ParameterDecl> parameters;
  std::optional<TypeName> result;
  Block body;
  Location where;
};

// Class Name [Implements I1, I2] ... End Class: fields (Dim) and methods.
struct ClassDecl {
  std::string name;
  std::vector<std::pair<std::string, Location>> interfaces;
  std::vector<std::unique_ptr<DimStmt>> fields;
  std::vector<std::unique_ptr<MethodDecl>> methods;
  Location where;
};

struct Program {
  std::vector<std::unique_ptr<ClassDecl>> classes;
  std::vector<std::unique_ptr<MethodDecl>> methods;  // top-level Sub and Function
  Block main;                                        // the other top-level statements
};

}  // namespace zelk::script
