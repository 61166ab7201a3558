/*
 * Builds the syntax tree by recursive descent with one token of lookahead. Parse runs a fresh
 * Parser over the source: declarations and compound statements read their bodies as blocks, blocks
 * read statements, and statements read expressions. The routines share the current token: one is
 * entered with its first token current and stops at the first token it does not own, so the caller
 * checks what follows. Shared counters limit nesting and tell whether an Exit has something to
 * leave. The first error is thrown and ends the parse.
 */
#include "parser.h"

#include <array>
#include <cstdint>

#include "lexer.h"
#include "zelk/simhost/declaration.h"

namespace zelk::script {
namespace {

using simhost::SameName;

// Binary operators and their priorities: a higher priority binds tighter.
struct BinaryOperator {
  std::string_view text;
  BinaryOp op;
  int priority;
};
constexpr BinaryOperator kBinaryOperators[] = {
    {"Or", BinaryOp::kOr, 1},        {"And", BinaryOp::kAnd, 2},
    {"=", BinaryOp::kEqual, 4},      {"<>", BinaryOp::kNotEqual, 4},
    {"<", BinaryOp::kLess, 4},       {"<=", BinaryOp::kLessEqual, 4},
    {">", BinaryOp::kGreater, 4},    {">=", BinaryOp::kGreaterEqual, 4},
    {"Is", BinaryOp::kIs, 4},        {"+", BinaryOp::kAdd, 5},
    {"-", BinaryOp::kSubtract, 5},   {"Mod", BinaryOp::kMod, 6},
    {"\\", BinaryOp::kIntDivide, 7}, {"*", BinaryOp::kMultiply, 8},
    {"/", BinaryOp::kDivide, 8},
};
// Not a = b is Not (a = b), and a = Not b wants parentheses; -a * b is (-a) * b.
constexpr int kNotPriority = 3;
constexpr int kNegatePriority = 9;

// Chooses how BinaryAt compares an entry: words go through SameName against identifiers, the rest
// must equal a symbol exactly. The text must not be empty.
constexpr bool IsWordOperator(std::string_view text) { return text[0] >= 'A' && text[0] <= 'Z'; }

// A word added here can no longer name a variable, method, parameter or class, but it stays usable
// after a dot, where Postfixes accepts any identifier. Keep the array size equal to the number of
// words: a larger one would add empty entries.
constexpr std::array<std::string_view, 36> kKeywords = {
    "And",  "As",   "ByRef", "ByVal", "Catch",    "Class", "Dim",        "Else",  "ElseIf",
    "End",  "Exit", "False", "For",   "Function", "If",    "Implements", "Is",    "Me",
    "Mod",  "New",  "Next",  "Nil",   "Not",      "Or",    "Print",      "Raise", "Return",
    "Self", "Step", "Sub",   "Then",  "To",       "True",  "Try",        "Wend",  "While"};

class Parser {
 public:
  explicit Parser(std::string_view source) : lexer_(source), current_(lexer_.Next()) {}

  Program Run() {
    Program program;
    for (;;) {
      SkipNewlines();
      if (At(TokenKind::kEnd)) break;
      if (IsWord("Class")) {
        program.classes.push_back(ClassDeclaration());
      } else if (IsWord("Sub") || IsWord("Function")) {
        program.methods.push_back(Method());
      } else {
        // Main statements may stand between declarations; they are gathered in source order. A
        // stray End or Next also lands here and is refused by CallOrAssignment as not being a
        // statement.
        program.main.push_back(Statement());
        EndOfLine();
      }
    }
    return program;
  }

 private:
  // ---- Token access ----
  const Token& Current() const { return current_; }
  bool At(TokenKind kind) const { return Current().kind == kind; }
  bool IsWord(std::string_view word) const {
    return At(TokenKind::kIdentifier) && SameName(Current().text, word);
  }
  bool IsSymbol(std::string_view symbol) const {
    return At(TokenKind::kSymbol) && Current().text == symbol;
  }
  // The current token, valid until the next Take.
  const Token& Take() {
    // The swap keeps the consumed token alive in taken_ while current_ is refilled, so the
    // returned reference outlives the read. The next Take overwrites it, so callers copy what they
    // need before parsing on.
    std::swap(taken_, current_);
    // At the end of the script the end token is repeated instead of asking the lexer again, so the
    // parser can keep testing for it.
    current_ = taken_.kind == TokenKind::kEnd ? taken_ : lexer_.Next();
    return taken_;
  }
  bool TakeWord(std::string_view word) {
    if (!IsWord(word)) return false;
    Take();
    return true;
  }
  bool TakeSymbol(std::string_view symbol) {
    if (!IsSymbol(symbol)) return false;
    Take();
    return true;
  }

  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case TokenKind::kNewline:
        return "the end of the line";
      case TokenKind::kEnd:
        return "the end of the script";
      case TokenKind::kString:
        return "a string";
      default:
        return "'" + t.text + "'";
    }
  }
  // Reports the position of the current token, so call it before taking the offending one. Being
  // noreturn, it lets Exit and Primary finish without a return value.
  [[noreturn]] void Expected(std::string_view what) const {
    SyntaxError(Current().where, std::string(what) + " expected, found " + Describe(Current()));
  }
  void ExpectWord(std::string_view word) {
    if (!TakeWord(word)) Expected("'" + std::string(word) + "'");
  }
  void ExpectSymbol(std::string_view symbol) {
    if (!TakeSymbol(symbol)) Expected("'" + std::string(symbol) + "'");
  }
  // Only a newline token will do; the end token is not accepted in its place.
  void EndOfLine() {
    if (!At(TokenKind::kNewline)) Expected("end of line");
    Take();
  }
  void SkipNewlines() {
    while (At(TokenKind::kNewline)) Take();
  }
  // A name that is not a keyword.
  std::pair<std::string, Location> Name(std::string_view what) {
    if (!At(TokenKind::kIdentifier) || IsKeyword(Current().text)) Expected(what);
    const Token& t = Take();
    return {t.text, t.where};
  }
  TypeName Type() {
    auto [name, where] = Name("a type name");
    return {name, where};
  }

  // Guards the stack against pathological nesting (parentheses, blocks).
  struct Nesting {
    explicit Nesting(Parser& p) : parser(p) {
      // Level 100 passes and level 101 throws. A throw from this constructor skips the destructor
      // and leaves the counters raised, which is harmless only because the error ends the whole
      // parse.
      if (++parser.depth_ > kMaxNesting)
        SyntaxError(parser.Current().where,
                    "nesting is deeper than " + std::to_string(kMaxNesting) + " levels");
      parser.Deepen();
    }
    ~Nesting() {
      --parser.depth_;
      --parser.treeDepth_;
    }
    Parser& parser;
  };

  // Operator and member chains (a + b + c, a.b.c) nest the tree without
  // nesting the source; they count towards the tree's depth, which bounds
  // the recursion of evaluating and of freeing the tree.
  class Chain {
   public:
    explicit Chain(Parser& p) : parser_(p) {}
    // Gives back the links of this chain once it is parsed, so that neighbouring chains do not add
    // up: in f(a + b, c + d) the second argument starts from the same depth as the first.
    ~Chain() { parser_.treeDepth_ -= links_; }
    void Link() {
      // Counted before Deepen, which raises treeDepth_ before it may throw, so the destructor
      // subtracts exactly what was added even on an error.
      ++links_;
      parser_.Deepen();
    }

   private:
    Parser& parser_;
    int links_ = 0;
  };
  void Deepen() {
    if (++treeDepth_ > kMaxTreeDepth)
      SyntaxError(Current().where,
                  "expression is nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
  }

  // ---- Declarations ----

  std::unique_ptr<ClassDecl> ClassDeclaration() {
    auto decl = std::make_unique<ClassDecl>();
    decl->where = Take().where;  // Class
    std::tie(decl->name, std::ignore) = Name("a class name");
    if (TakeWord("Implements")) {
      do decl->interfaces.push_back(Name("an interface name"));
      while (TakeSymbol(","));
    }
    EndOfLine();
    for (;;) {
      SkipNewlines();
      if (IsWord("End")) {
        Take();
        ExpectWord("Class");
        EndOfLine();
        return decl;
      }
      if (IsWord("Dim")) {
        auto stmt = Dim();
        // The cast holds because Dim builds a DimStmt on both of its return paths. Ownership
        // passes from the released pointer to the field list.
        decl->fields.emplace_back(static_cast<DimStmt*>(stmt.release()));
        EndOfLine();
      } else if (IsWord("Sub") || IsWord("Function")) {
        decl->methods.push_back(Method());
      } else if (At(TokenKind::kEnd)) {
        // Blames the line where the class starts, because the end of the script would not show
        // which class was left open.
        SyntaxError(decl->where, "Class " + decl->name + " has no End Class");
      } else {
        Expected("Dim, Sub, Function or End Class");
      }
    }
  }

  std::unique_ptr<MethodDecl> Method() {
    auto decl = std::make_unique<MethodDecl>();
    // Must be read before Take moves past the word; it later decides whether a result type is
    // required and which word must follow End.
    const bool isFunction = IsWord("Function");
    decl->where = Take().where;
    std::tie(decl->name, std::ignore) = Name("a method name");
    if (TakeSymbol("(")) {
      if (!IsSymbol(")")) {
        do {
          ParameterDecl p;
          p.where = Current().where;
          // ByVal is consumed but not recorded, since byRef is set only for ByRef and the two
          // spellings of a value parameter give the same tree.
          if (TakeWord("ByRef"))
            p.byRef = true;
          else
            TakeWord("ByVal");
          std::tie(p.name, std::ignore) = Name("a parameter name");
          ExpectWord("As");
          p.type = Type();
          decl->parameters.push_back(std::move(p));
        } while (TakeSymbol(","));
      }
      ExpectSymbol(")");
    }
    if (isFunction) {
      ExpectWord("As");
      decl->result = Type();
    }
    EndOfLine();
    // A flag is enough, as BlockUntil refuses a Sub, Function or Class inside a body. For the same
    // reason both loop counters are zero here, so a method cannot exit a loop outside itself.
    inMethod_ = true;
    decl->body = BlockUntil();
    inMethod_ = false;
    // The body may have stopped at a stray Next, Wend, Else or Catch; this check turns that into
    // an error.
    ExpectWord("End");
    ExpectWord(isFunction ? "Function" : "Sub");
    EndOfLine();
    return decl;
  }

  // ---- Statements ----

  // Statements up to (not including) End, Else, ElseIf, Next, Wend or Catch.
  Block BlockUntil() {
    // Each block uses up a nesting level. The closing word stays current and is not matched to the
    // opener here: a While body that meets Next returns normally, and While then reports the
    // missing Wend.
    Nesting guard(*this);
    Block block;
    for (;;) {
      SkipNewlines();
      if (At(TokenKind::kEnd) || IsWord("End") || IsWord("Else") || IsWord("ElseIf") ||
          IsWord("Next") || IsWord("Wend") || IsWord("Catch"))
        return block;
      // Tested before Statement, which would refuse these keywords too, but only with "a statement
      // expected".
      if (IsWord("Sub") || IsWord("Function") || IsWord("Class"))
        SyntaxError(Current().where, Current().text + " is only allowed at the top of a script");
      block.push_back(Statement());
      EndOfLine();
    }
  }

  // Leaves the end of the line to the caller. The one-line If depends on this, because Else may
  // follow its first statement on the same line.
  StmtPtr Statement() {
    if (IsWord("Dim")) return Dim();
    if (IsWord("If")) return If();
    if (IsWord("For")) return For();
    if (IsWord("While")) return While();
    if (IsWord("Print")) return Print();
    if (IsWord("Return")) {
      const Location where = Take().where;
      ExprPtr value = At(TokenKind::kNewline) ? nullptr : Expression();
      return std::make_unique<ReturnStmt>(where, std::move(value));
    }
    if (IsWord("Exit")) return Exit();
    if (IsWord("Try")) return Try();
    if (IsWord("Raise")) {
      const Location where = Take().where;
      return std::make_unique<RaiseStmt>(where, Expression());
    }
    return CallOrAssignment();
  }

  StmtPtr Dim() {
    auto stmt = std::make_unique<DimStmt>(Take().where);
    do stmt->names.push_back(Name("a variable name"));
    while (TakeSymbol(","));
    ExpectWord("As");
    // New is only peeked at, because NewObject takes the word itself. In this form no further
    // initial value is accepted.
    if (IsWord("New")) {
      // Dim r As New Rect(1, 2, 3, 4): the type is the class.
      const Location where = Current().where;
      auto created = NewObject();
      // The class name is copied out before created is moved into initial. The cast relies on
      // NewObject returning nothing but a NewExpr.
      stmt->type = {static_cast<NewExpr&>(*created).className, where};
      stmt->initial = std::move(created);
      return stmt;
    }
    stmt->type = Type();
    if (TakeSymbol("=")) stmt->initial = Expression();
    return stmt;
  }

  StmtPtr If() {
    auto stmt = std::make_unique<IfStmt>(Take().where);
    ExprPtr condition = Expression();
    ExpectWord("Then");
    // What follows Then selects the form: a newline starts a block that needs End If, anything
    // else is the one-line form, which has no End If.
    if (!At(TokenKind::kNewline)) {
      // One-line form: If c Then statement [Else statement]
      Block then;
      then.push_back(Statement());
      stmt->branches.emplace_back(std::move(condition), std::move(then));
      // An Else belongs to the nearest If: in "If a Then If b Then x Else y" the inner call takes
      // the Else, and the outer If finds none.
      if (TakeWord("Else")) stmt->otherwise.push_back(Statement());
      return stmt;
    }
    EndOfLine();
    stmt->branches.emplace_back(std::move(condition), BlockUntil());
    for (;;) {
      if (TakeWord("ElseIf")) {
        ExprPtr c = Expression();
        ExpectWord("Then");
        EndOfLine();
        stmt->branches.emplace_back(std::move(c), BlockUntil());
      } else if (TakeWord("Else")) {
        // Without this test the mistake would be reported only as a missing end of line.
        if (IsWord("If")) SyntaxError(Current().where, "write ElseIf, not Else If");
        EndOfLine();
        stmt->otherwise = BlockUntil();
        // Else has to be the last branch: after its body only End If is accepted, so a second Else
        // or a late ElseIf fails here.
        ExpectWord("End");
        ExpectWord("If");
        return stmt;
      } else if (TakeWord("End")) {
        ExpectWord("If");
        return stmt;
      } else {
        SyntaxError(stmt->where, "If has no End If");
      }
    }
  }

  StmtPtr For() {
    auto stmt = std::make_unique<ForStmt>(Take().where);
    std::tie(stmt->variable, std::ignore) = Name("a loop variable");
    if (TakeWord("As")) stmt->declaredType = Type();
    ExpectSymbol("=");
    // The bounds stop at To and Step by themselves, since neither word is a binary operator and
    // BinaryAt returns null for them.
    stmt->start = Expression();
    ExpectWord("To");
    stmt->end = Expression();
    if (TakeWord("Step")) stmt->step = Expression();
    EndOfLine();
    // Raised only around the body. It is a count because loops nest: after an inner For closes,
    // Exit For must still be valid in the outer one.
    ++forLoops_;
    stmt->body = BlockUntil();
    --forLoops_;
    if (!IsWord("Next")) SyntaxError(stmt->where, "For has no Next");
    Take();
    // The name after Next is optional, but when given it must match, which catches crossed loops.
    if (At(TokenKind::kIdentifier)) {
      auto [name, where] = Name("the loop variable");
      if (!SameName(name, stmt->variable))
        SyntaxError(where, "Next " + name + " closes For " + stmt->variable);
    }
    return stmt;
  }

  StmtPtr While() {
    auto stmt = std::make_unique<WhileStmt>(Take().where);
    stmt->condition = Expression();
    EndOfLine();
    ++whileLoops_;
    stmt->body = BlockUntil();
    --whileLoops_;
    if (!IsWord("Wend")) SyntaxError(stmt->where, "While has no Wend");
    Take();
    return stmt;
  }

  // Try ... Catch [e [As Class]] ... [Catch ...] End Try
  StmtPtr Try() {
    auto stmt = std::make_unique<TryStmt>(Take().where);
    EndOfLine();
    stmt->body = BlockUntil();
    while (IsWord("Catch")) {
      TryStmt::Handler handler;
      handler.where = Take().where;
      // A bare Catch leaves both variable and type unset; a type can be given only after a
      // variable.
      if (At(TokenKind::kIdentifier) && !IsKeyword(Current().text)) {
        std::tie(handler.variable, std::ignore) = Name("a variable name");
        if (TakeWord("As")) handler.type = Type();
      }
      EndOfLine();
      handler.body = BlockUntil();
      stmt->handlers.push_back(std::move(handler));
    }
    if (stmt->handlers.empty()) SyntaxError(stmt->where, "Try has no Catch");
    if (!TakeWord("End")) SyntaxError(stmt->where, "Try has no End Try");
    ExpectWord("Try");
    return stmt;
  }

  StmtPtr Print() {
    auto stmt = std::make_unique<PrintStmt>(Take().where);
    if (At(TokenKind::kNewline)) return stmt;
    do stmt->items.push_back(Expression());
    while (TakeSymbol(","));
    return stmt;
  }

  StmtPtr Exit() {
    const Location where = Take().where;
    auto exit = [&](ExitStmt::What what, bool inside, const char* outside) {
      if (!inside) SyntaxError(where, outside);
      return std::make_unique<ExitStmt>(where, what);
    };
    if (TakeWord("For"))
      return exit(ExitStmt::What::kFor, forLoops_ > 0, "Exit For outside a For loop");
    if (TakeWord("While"))
      return exit(ExitStmt::What::kWhile, whileLoops_ > 0, "Exit While outside a While loop");
    // Both words give the same kMethod and are not compared with the kind of the enclosing method.
    if (TakeWord("Sub") || TakeWord("Function"))
      return exit(ExitStmt::What::kMethod, inMethod_, "Exit Sub outside a Sub or Function");
    Expected("For, While, Sub or Function");
  }

  // target = value, or a call: Name(args), Name args, object.Method args.
  StmtPtr CallOrAssignment() {
    const Location where = Current().where;
    // Self and Me are the only keywords that may start a target, as in Self.x = 1.
    if (!At(TokenKind::kIdentifier) ||
        (IsKeyword(Current().text) && !IsWord("Self") && !IsWord("Me")))
      Expected("a statement");
    // Postfix rather than Expression, because "=" is also the equality operator: Expression would
    // read a = 1 as a comparison and leave nothing to assign.
    ExprPtr target = Postfix();
    if (IsSymbol("=")) {
      // Allows obj.Item(1) = 2, where the callee is a member, while Item(1) = 2 is refused because
      // its callee is a plain name.
      const bool memberWithArguments =
          target->kind == Expr::Kind::kCall &&
          static_cast<const CallExpr&>(*target).callee->kind == Expr::Kind::kMember;
      if (target->kind != Expr::Kind::kName && target->kind != Expr::Kind::kMember &&
          !memberWithArguments)
        SyntaxError(Current().where, "only a variable or a property can be assigned");
      Take();
      return std::make_unique<AssignStmt>(where, std::move(target), Expression());
    }
    if (target->kind == Expr::Kind::kName || target->kind == Expr::Kind::kMember) {
      std::vector<ExprPtr> arguments;
      // A lone name is a call without arguments, also before the Else of a one-line If. Since
      // Postfix stops at an operator other than "=", "Move -1" becomes a call with the argument
      // -1, not a subtraction.
      if (!At(TokenKind::kNewline) && !IsWord("Else")) {
        // A call without parentheses: r.Offset 1, 2
        do arguments.push_back(Expression());
        while (TakeSymbol(","));
      }
      target = std::make_unique<CallExpr>(where, std::move(target), std::move(arguments));
    } else if (target->kind != Expr::Kind::kCall) {
      SyntaxError(where, "a call or an assignment expected");
    }
    return std::make_unique<ExprStmt>(where, std::move(target));
  }

  // ---- Expressions ----

  ExprPtr Expression() {
    Nesting guard(*this);
    // Limit 0 lies below the lowest priority, 1 for Or, so all binary operators are accepted.
    return Subexpression(0);
  }

  // The binary operators whose priority is above `limit`, each taking as its
  // right operand a subexpression of its own priority (so all associate to
  // the left); a unary operator is accepted where its priority reaches `limit`.
  ExprPtr Subexpression(int limit) {
    Chain chain(*this);
    ExprPtr left = UnaryOrPostfix(limit);
    // In a - b - c the right operand of the first minus is parsed with limit 5 and stops at the
    // second, because 5 > 5 is false, which gives (a - b) - c. In a + b * c the same limit lets
    // "*" through, because 8 > 5.
    for (const BinaryOperator* op = BinaryAt(); op != nullptr && op->priority > limit;
         op = BinaryAt()) {
      chain.Link();
      const Location where = Take().where;
      left =
          std::make_unique<BinaryExpr>(where, op->op, std::move(left), Subexpression(op->priority));
    }
    return left;
  }

  const BinaryOperator* BinaryAt() const {
    // Only looks, never takes, so the loop in Subexpression can leave an operator that binds too
    // loosely to an outer call.
    if (!At(TokenKind::kSymbol) && !At(TokenKind::kIdentifier)) return nullptr;
    for (const BinaryOperator& op : kBinaryOperators)
      if (IsWordOperator(op.text) ? IsWord(op.text) : IsSymbol(op.text)) return &op;
    return nullptr;
  }

  ExprPtr UnaryOrPostfix(int limit) {
    // With limit 0, Not takes a whole comparison as its operand. As the right side of "=" the
    // limit is 4, so the test fails and Primary refuses the keyword.
    if (kNotPriority >= limit && IsWord("Not")) {
      // Repeated unary operators recurse without any parentheses, so they need their own nesting
      // guard; the same goes for minus below.
      Nesting guard(*this);
      const Location where = Take().where;
      return std::make_unique<UnaryExpr>(where, UnaryOp::kNot, Subexpression(kNotPriority));
    }
    if (kNegatePriority >= limit && IsSymbol("-")) {
      Nesting guard(*this);
      const Location where = Take().where;
      // -2147483648 is the one decimal literal beyond the Integer range.
      if (At(TokenKind::kInteger) && Current().text[0] != '&') {
        // Primary refuses 2147483648, so the sign has to be joined to the literal before the range
        // is checked. The value is built before Postfixes calls Take again, which would overwrite
        // this token.
        const Token& literal = Take();
        return Postfixes(std::make_unique<LiteralExpr>(
            where, simhost::Value(static_cast<int32_t>(-literal.integer))));
      }
      return std::make_unique<UnaryExpr>(where, UnaryOp::kNegate, Subexpression(kNegatePriority));
    }
    return Postfix();
  }

  ExprPtr Postfix() { return Postfixes(Primary()); }

  ExprPtr Postfixes(ExprPtr expr) {
    Chain chain(*this);
    for (;;) {
      if (IsSymbol(".") || IsSymbol("(")) chain.Link();
      if (IsSymbol(".")) {
        Take();
        if (!At(TokenKind::kIdentifier)) Expected("a member name");
        const Token& name = Take();
        expr = std::make_unique<MemberExpr>(name.where, std::move(expr), name.text);
      } else if (IsSymbol("(")) {
        // After a call this refuses a second argument list, as in a(1)(2), but a member may
        // follow, as in a(1).b(2).
        if (expr->kind != Expr::Kind::kName && expr->kind != Expr::Kind::kMember)
          SyntaxError(Current().where, "only a method can be called");
        const Location where = expr->where;
        expr = std::make_unique<CallExpr>(where, std::move(expr), Arguments());
      } else {
        return expr;
      }
    }
  }

  // Accepts an empty list, but a comma must be followed by another expression, so f(1,) is an
  // error.
  std::vector<ExprPtr> Arguments() {
    ExpectSymbol("(");
    std::vector<ExprPtr> arguments;
    if (!IsSymbol(")")) {
      do arguments.push_back(Expression());
      while (TakeSymbol(","));
    }
    ExpectSymbol(")");
    return arguments;
  }

  ExprPtr NewObject() {
    const Location where = Take().where;  // New
    auto [name, nameWhere] = Name("a class name");
    std::vector<ExprPtr> arguments;
    // The parentheses are optional, so New Rect and New Rect() give the same tree. They are
    // consumed here, which lets a following ".x" apply to the new object.
    if (IsSymbol("(")) arguments = Arguments();
    return std::make_unique<NewExpr>(where, name, std::move(arguments));
  }

  ExprPtr Primary() {
    const Token t = Current();  // a copy: Take moves on
    switch (t.kind) {
      case TokenKind::kInteger:
        // 2147483647 is the largest literal accepted; checking before the cast keeps a larger one
        // from being cut to 32 bits.
        if (t.integer > INT32_MAX)
          SyntaxError(t.where, "integer literal " + t.text + " is too large");
        Take();
        return std::make_unique<LiteralExpr>(t.where,
                                             simhost::Value(static_cast<int32_t>(t.integer)));
      case TokenKind::kColor:
        Take();
        return std::make_unique<LiteralExpr>(t.where,
                                             simhost::Value(static_cast<int32_t>(t.integer)));
      case TokenKind::kDouble:
        Take();
        return std::make_unique<LiteralExpr>(t.where, simhost::Value(t.real));
      case TokenKind::kString:
        Take();
        return std::make_unique<LiteralExpr>(t.where, simhost::Value(t.text));
      case TokenKind::kIdentifier:
        if (IsWord("True") || IsWord("False")) {
          Take();
          return std::make_unique<LiteralExpr>(t.where, simhost::Value(SameName(t.text, "True")));
        }
        if (IsWord("Nil")) {
          Take();
          return std::make_unique<LiteralExpr>(t.where, simhost::Value(simhost::Nil{}));
        }
        if (IsWord("Self") || IsWord("Me")) {
          Take();
          return std::make_unique<SelfExpr>(t.where);
        }
        if (IsWord("New")) return NewObject();
        // Comes after the keywords that can start an expression, so the ones left, such as Then,
        // are errors rather than variable names.
        if (IsKeyword(t.text)) Expected("an expression");
        Take();
        return std::make_unique<NameExpr>(t.where, t.text);
      case TokenKind::kSymbol:
        // Parentheses leave no node of their own; they act only through the shape of the tree.
        if (t.text == "(") {
          Take();
          ExprPtr inner = Expression();
          ExpectSymbol(")");
          return inner;
        }
        [[fallthrough]];
      default:
        Expected("an expression");
    }
  }

  // Must stay declared before current_: members are initialized in this order, and the constructor
  // reads the first token from the lexer.
  Lexer lexer_;
  Token current_;
  Token taken_;
  int depth_ = 0;
  // Counts the same levels as depth_ plus the links of open chains, hence its higher limit.
  int treeDepth_ = 0;
  int forLoops_ = 0;    // For loops around the statement being parsed
  int whileLoops_ = 0;  // While loops around it
  bool inMethod_ = false;
};

}  // namespace

bool IsKeyword(std::string_view word) {
  for (std::string_view k : kKeywords)
    if (SameName(k, word)) return true;
  return false;
}

// A new Parser per call starts all counters at zero, so an error in one parse cannot affect the
// next.
Program Parse(std::string_view source) { return Parser(source).Run(); }

}  // namespace zelk::script
