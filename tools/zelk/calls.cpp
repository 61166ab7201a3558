// Calls: of plugin methods by their registered declarations (overloads,
// ByRef, the progress bar), of script methods, and of constructors.
#include <cerrno>
#include <cstdlib>

#include "interpreter_parts.h"

namespace zelk::script {

// ---- Calls ----

std::vector<Value> Interpreter::EvalArguments(const std::vector<ExprPtr>& arguments) {
  // Arguments are evaluated left to right, before a callee is looked up or checked. An error in
  // one of them ends the call with the earlier ones already evaluated, side effects included.
  std::vector<Value> values;
  values.reserve(arguments.size());
  for (const ExprPtr& a : arguments) values.push_back(Eval(*a));
  return values;
}

// A call by bare name: a method of Self, a Sub or Function of the script,
// a global method of a plugin, or a built-in, in that order.
Value Interpreter::CallNamed(Location where, const std::string& name,
                             const std::vector<ExprPtr>* argumentExprs,
                             std::vector<Value> arguments) {
  // Self's methods hide a script Sub or Function of the same name. This test needs a Self in the
  // current frame, so inside a plain Sub it is skipped.
  if (Top().self) {
    const Value self(Top().self);
    if (const MethodDecl* m = FindScriptMethod(ScriptClassOf(self), name))
      return CallScript(where, *m, Top().self, argumentExprs, std::move(arguments));
  }
  // The empty ObjectRef gives the callee no Self, even when a class method makes the call, so that
  // Sub cannot reach the object's methods by bare name.
  if (auto it = methods_.find(Key(name)); it != methods_.end())
    return CallScript(where, *it->second, ObjectRef(), argumentExprs, std::move(arguments));
  auto candidates = GlobalMethods(name);
  if (!candidates.empty())
    return CallHost(where, candidates.front()->declaration.name, candidates, argumentExprs,
                    arguments, nullptr);
  // An empty result means that the name is no built-in. It is then reported as an unknown name if
  // it was written without an argument list, and as an unknown method otherwise.
  if (auto v = CallBuiltin(where, name, arguments)) return std::move(*v);
  RuntimeError(where, argumentExprs == nullptr && arguments.empty() ? "unknown name " + name
                                                                    : "unknown method " + name);
}

// Dispatches by the kind of receiver. A script class is searched through FindScriptMethod only and
// never falls through to the host lookup below; any other object goes to the overloads its host
// class declares, then to the facilities.
Value Interpreter::CallOnObject(Location where, const Value& object, const std::string& name,
                                const std::vector<ExprPtr>* argumentExprs,
                                std::vector<Value> arguments) {
  if (object.IsNil()) RuntimeError(where, "cannot call " + name + " on Nil");
  if (!object.IsObject()) RuntimeError(where, KindOf(object) + " has no method " + name);
  if (const ScriptClass* sc = ScriptClassOf(object)) {
    const MethodDecl* m = FindScriptMethod(sc, name);
    if (m == nullptr) RuntimeError(where, sc->decl->name + " has no method " + name);
    return CallScript(where, *m, object.AsObject(), argumentExprs, std::move(arguments));
  }
  const ClassInfo* cls = host_.ClassOf(object.Object());
  // A reference can outlive its object, and then the host knows no class for it. This must be
  // tested before cls is dereferenced.
  if (cls == nullptr) RuntimeError(where, "cannot call " + name + " on a dead object");
  auto candidates = HostMethods(*cls, name);
  if (candidates.empty()) {
    // Facilities are asked only when the class has no method of this name. A declared method with
    // unsuitable arguments therefore fails in CallHost and does not end up here.
    if (auto v = HostObjectMember(where, object, name, arguments)) return std::move(*v);
    RuntimeError(where, cls->name + " has no method " + name);
  }
  return CallHost(where, cls->name + "." + candidates.front()->declaration.name, candidates,
                  argumentExprs, arguments, &object.AsObject());
}

// Lets a facility supply a member that the class does not declare. An empty optional means there
// is no such member, and the caller words that error; a FacilityError becomes a script error at
// the calling location.
std::optional<Value> Interpreter::HostObjectMember(Location where, const Value& object,
                                                   const std::string& name,
                                                   const std::vector<Value>& arguments) {
  try {
    return facilities_.CallMember(object.AsObject(), name, arguments);
  } catch (const FacilityError& e) {
    RuntimeError(where, e.what());
  }
}

// Reads a member without an argument list. Stored values come first (colour channels, script
// fields, host properties), then a method of that name is called with no arguments.
Value Interpreter::ReadObjectMember(Location where, const Value& object, const std::string& name) {
  if (object.IsNil()) RuntimeError(where, "cannot read " + name + " of Nil");
  // This comes before the object test because a value that is not an object can still have colour
  // channels.
  if (auto channel = ColourChannel(object, name)) return std::move(*channel);
  if (!object.IsObject()) RuntimeError(where, KindOf(object) + " has no member " + name);
  if (ScriptObject* data = ScriptDataOf(object)) {
    if (auto it = data->fields.find(Key(name)); it != data->fields.end()) return it->second.value;
    // With no argument expressions and no values, a method that declares parameters fails
    // CallScript's count check.
    if (const MethodDecl* m = FindScriptMethod(data->cls, name))
      return CallScript(where, *m, object.AsObject(), nullptr, {});
    RuntimeError(where, data->cls->decl->name + " has no member " + name);
  }
  const ClassInfo* cls = host_.ClassOf(object.Object());
  if (cls == nullptr) RuntimeError(where, "cannot read " + name + " of a dead object");
  // Walks from the object's own class up to its superclasses. The walk only establishes that the
  // property exists; the host finds the value by name.
  for (const ClassInfo* c = cls; c != nullptr; c = c->superclass)
    for (const auto& p : c->properties)
      if (SameName(p.name, name)) {
        try {
          Value v = host_.Get(object.AsObject(), name);
          // Raises an error left pending by the read before the value can be used.
          RethrowPending();
          return v;
        } catch (const simhost::HostException& e) {
          Reraise(where, e, cls->name + "." + name);
        } catch (const HostError& e) {
          RuntimeError(where, e.what());
        }
      }
  // A getter method, or a method called without arguments.
  auto candidates = HostMethods(*cls, name);
  if (candidates.empty()) {
    if (auto v = HostObjectMember(where, object, name, {})) return std::move(*v);
    RuntimeError(where, cls->name + " has no member " + name);
  }
  // CallHost takes its arguments by non-const reference, so even an empty list has to be a named
  // vector.
  std::vector<Value> none;
  return CallHost(where, cls->name + "." + candidates.front()->declaration.name, candidates,
                  nullptr, none, &object.AsObject());
}

// Picks an overload, checks ByRef arguments, sets up progress, calls the host and copies ByRef
// results back. The host updates the arguments vector in place, so it carries both input and
// output. A null self means a global method, and null argumentExprs means there are no expressions
// to write back to.
Value Interpreter::CallHost(Location where, const std::string& display,
                            const std::vector<const MethodInfo*>& candidates,
                            const std::vector<ExprPtr>* argumentExprs,
                            std::vector<Value>& arguments, const ObjectRef* self) {
  const MethodInfo* chosen = host_.ChooseOverload(candidates, arguments);
  if (chosen == nullptr) {
    // Lists the candidates in the message: the first is preceded by a colon and later ones by a
    // semicolon, as in "; declared: A; B".
    std::string declared;
    for (const MethodInfo* m : candidates)
      declared += (declared.empty() ? ": " : "; ") + simhost::Describe(m->declaration);
    RuntimeError(where, "no overload of " + display + " takes " + ArgumentKinds(arguments) +
                            "; declared" + declared);
  }
  const auto& params = chosen->declaration.parameters;
  // Checked before the call, so that a plugin does not do its work and then have nowhere to store
  // the result. Without argument expressions a ByRef parameter is refused outright, whereas
  // CallScript lets it through.
  for (size_t i = 0; i < arguments.size(); ++i)
    if (params[i].byRef && (argumentExprs == nullptr || !IsAssignable(*(*argumentExprs)[i])))
      RuntimeError(argumentExprs != nullptr ? (*argumentExprs)[i]->where : where,
                   "argument " + std::to_string(i + 1) + " of " + display + " (" + params[i].name +
                       ") is ByRef and needs a variable or a property");
  // A Nil progress handler becomes the progress bar, when there is one.
  bool showing = false;
  // Only the first Nil handler is replaced, since the loop stops once showing is set. The same
  // flag keeps the QuickTime case below from starting a second bar.
  if (options_.progressBar)
    for (size_t i = 0; i < arguments.size() && !showing; ++i)
      if (SameName(params[i].type, "IProgressHandler") && arguments[i].IsNil()) {
        arguments[i] = Value(progress_.Begin(display));
        showing = true;
      }
  // A movie method asked to show QuickTime's progress dialog: the same bar.
  if (options_.progressBar)
    for (size_t i = 0; i < arguments.size() && !showing; ++i)
      if (SameName(params[i].name, "showProgress") && arguments[i].IsBoolean() &&
          arguments[i].AsBoolean()) {
        progress_.BeginQuickTime(display);
        showing = true;
      }
  Value result;
  try {
    result = self != nullptr ? host_.InvokeByRef(*self, chosen->declaration.name, arguments)
                             : host_.CallByRef(chosen->declaration.name, arguments);
  } catch (const simhost::HostException& e) {
    // Reraise and RuntimeError do not come back, so the bar has to be finished first on both
    // failure paths.
    if (showing) progress_.Finish();
    Reraise(where, e, display);
  } catch (const HostError& e) {
    if (showing) progress_.Finish();
    RuntimeError(where, display + ": " + e.what());
  }
  // zelk reads no call record; keeping it would grow with every call.
  host_.ClearEvents();
  if (showing) {
    progress_.Finish();
    // Takes the bar's handler out again before the write-back below, which would otherwise store
    // it in the script's variable if the parameter were ByRef.
    for (size_t i = 0; i < arguments.size(); ++i)
      if (SameName(params[i].type, "IProgressHandler")) arguments[i] = Value(Nil{});
  }
  // Stands after Finish, so that a pending error does not leave the bar showing, and before the
  // write-back, so that a failed call does not change the caller's variables.
  RethrowPending();
  // Written back left to right, so if the same variable is passed for two ByRef parameters, the
  // later one wins.
  if (argumentExprs != nullptr)
    for (size_t i = 0; i < argumentExprs->size(); ++i)
      if (params[i].byRef) Assign(*(*argumentExprs)[i], arguments[i]);
  return result;
}

// Runs a script method in a frame of its own: arguments are coerced into the frame's first scope,
// the body is executed, and the result and ByRef values are taken out before the frame goes. The
// number of arguments must match exactly.
Value Interpreter::CallScript(Location where, const MethodDecl& method, const ObjectRef& self,
                              const std::vector<ExprPtr>* argumentExprs,
                              std::vector<Value> arguments) {
  if (arguments.size() != method.parameters.size())
    RuntimeError(where, method.name + " takes " + Plural(method.parameters.size(), "argument") +
                            ", not " + std::to_string(arguments.size()));
  // Each script call also nests native calls through ExecBlock, so unbounded recursion in a script
  // would exhaust the native stack; the limit turns that into a script error.
  if (static_cast<int>(frames_.size()) > kMaxCallDepth)
    RuntimeError(where,
                 "calls are nested deeper than " + std::to_string(kMaxCallDepth) + " levels");
  auto frame = std::make_unique<Frame>();
  frame->self = self;
  frame->method = &method;
  Scope& scope = frame->scopes.emplace_back();
  for (size_t i = 0; i < arguments.size(); ++i) {
    const ParameterDecl& p = method.parameters[i];
    CheckType(p.type);
    if (p.byRef && argumentExprs != nullptr && !IsAssignable(*(*argumentExprs)[i]))
      RuntimeError((*argumentExprs)[i]->where, "argument " + std::to_string(i + 1) + " of " +
                                                   method.name + " (" + p.name +
                                                   ") is ByRef and needs a variable or a property");
    // A coercion error points at the argument itself where its expression is known, otherwise at
    // the call.
    Location at = argumentExprs != nullptr ? (*argumentExprs)[i]->where : where;
    Value v =
        Coerce(at, std::move(arguments[i]), p.type.name,
               "argument " + std::to_string(i + 1) + " of " + method.name + " (" + p.name + ")");
    // emplace refuses a key that is already present, which is how two parameters with the same
    // name are noticed, at the time of the call.
    if (!scope.variables.emplace(Key(p.name), Variable{p.type.name, std::move(v)}).second)
      RuntimeError(p.where, "parameter " + p.name + " is declared twice");
  }
  if (method.result) CheckType(*method.result);
  // The values are collected here because the frame is gone when they are assigned. Assign must
  // run after FramePush has been undone, or the caller's expressions would be resolved among the
  // callee's variables.
  std::vector<Value> byRefOut;
  Value result;
  {
    FramePush push(frames_, std::move(frame));
    const Flow flow = ExecBlock(method.body, false);
    // Loops consume their own Exit; one that reaches the method's body had no matching loop around
    // it.
    if (flow == Flow::kExitFor || flow == Flow::kExitWhile)
      RuntimeError(where, method.name + ": Exit outside a loop");
    Frame& done = Top();
    // A Function that ends without a Return and without a result gives the default of its declared
    // type. An explicit Return keeps its value, even Nil, and a Sub gives an empty Value.
    result = method.result
                 ? (done.result.IsNil() && flow != Flow::kReturn ? DefaultOf(method.result->name)
                                                                 : std::move(done.result))
                 : Value();
    // Parameters live in the frame's first scope. Those that are not ByRef get an empty entry, so
    // that index i means the same parameter in both lists.
    for (size_t i = 0; i < method.parameters.size(); ++i)
      byRefOut.push_back(method.parameters[i].byRef
                             ? done.scopes.front().variables[Key(method.parameters[i].name)].value
                             : Value());
  }
  if (argumentExprs != nullptr)
    for (size_t i = 0; i < method.parameters.size(); ++i)
      if (method.parameters[i].byRef) Assign(*(*argumentExprs)[i], std::move(byRefOut[i]));
  return result;
}

// Builds the object in a fixed order: host object, script data, field values, then the
// Constructor, which can thus rely on every field being set.
Value Interpreter::NewScriptObject(Location where, const ScriptClass& cls,
                                   const std::vector<ExprPtr>* argumentExprs,
                                   std::vector<Value> arguments) {
  const MethodDecl* constructor = FindScriptMethod(&cls, "Constructor");
  // Checked before anything is created, so surplus arguments cannot leave a half-built object
  // behind.
  if (constructor == nullptr && !arguments.empty())
    RuntimeError(where, cls.decl->name + " has no Constructor and takes no arguments");
  ObjectRef object;
  try {
    object = host_.New(cls.hostClass->name);
  } catch (const simhost::HostException& e) {
    Reraise(where, e, "New " + cls.decl->name);
  } catch (const HostError& e) {
    RuntimeError(where, "New " + cls.decl->name + ": " + e.what());
  }
  auto data = std::make_unique<ScriptObject>();
  data->cls = &cls;
  // The plain pointer stays usable after release() because the object now owns the data, and the
  // local reference keeps the object alive.
  ScriptObject* fields = data.get();
  host_.SetNativeData(object.get(), data.release());  // the class's destroy deletes it
  // Field initial values are evaluated with Self being the new object.
  auto frame = std::make_unique<Frame>();
  frame->self = object;
  frame->scopes.emplace_back();
  {
    // The frame is gone again before the Constructor runs, so ByRef arguments of the Constructor
    // are written back in the caller's frame.
    FramePush push(frames_, std::move(frame));
    for (const auto& field : cls.decl->fields) {
      CheckType(field->type);
      for (const auto& [name, fieldWhere] : field->names) {
        // The initial value is evaluated once for each name, so two names declared together with a
        // New each get an object of their own. Fields enter the map in declaration order: an
        // initial value can read earlier fields, but later ones are not there yet.
        Value v = field->initial
                      ? Coerce(field->initial->where, Eval(*field->initial), field->type.name, name)
                      : DefaultOf(field->type.name);
        fields->fields[Key(name)] = Variable{field->type.name, std::move(v)};
      }
    }
  }
  if (constructor != nullptr)
    CallScript(where, *constructor, object, argumentExprs, std::move(arguments));
  return Value(std::move(object));
}

// Turns the constant's declared text into a value, trying quoted string, 32-bit integer, real and
// boolean in that order. The nearest class that declares the name wins over its superclasses.
Value Interpreter::ClassConstant(Location where, const ClassInfo& cls, const std::string& name) {
  for (const ClassInfo* c = &cls; c != nullptr; c = c->superclass)
    for (const auto& constant : c->constants) {
      if (!SameName(constant.name, name)) continue;
      const std::string& text = constant.value;
      // The length test keeps a lone quote, which is both first and last character, from counting
      // as a string.
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return Value(text.substr(1, text.size() - 2));
      // strtoll sets errno on overflow but never clears it, so an old value would make a good
      // number look out of range.
      errno = 0;
      char* end = nullptr;
      // Base 0 follows the C prefixes: "0x10" gives 16 and "010" gives 8.
      const long long integer = std::strtoll(text.c_str(), &end, 0);
      // The whole text must be used up and fit 32 bits. "1.5" stops at the point and "3000000000"
      // is too large, so both go on to strtod and become reals.
      if (end != text.c_str() && *end == '\0' && errno == 0 && integer >= INT32_MIN &&
          integer <= INT32_MAX)
        return Value(static_cast<int32_t>(integer));
      const double real = std::strtod(text.c_str(), &end);
      if (end != text.c_str() && *end == '\0') return Value(real);
      if (SameName(text, "true") || SameName(text, "false")) return Value(SameName(text, "true"));
      RuntimeError(where, cls.name + "." + constant.name +
                              " has a value this language cannot read: " + text);
    }
  RuntimeError(where, cls.name + " has no constant " + name);
}

}  // namespace zelk::script
