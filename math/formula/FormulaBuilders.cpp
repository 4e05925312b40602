/*
 * Turns formula text into function objects by walking the parsed tree from its root and building
 * the operands of a node before the object that joins them. Operators and library names become
 * fresh copies of shared function objects. A null from a subtree travels up and makes the whole
 * formula null. Builders differ in three virtual lookups: for variables, for functions of one
 * argument and for functions of two. The parametrized builder tries the plain lookup first, then
 * registers a placeholder with the function under construction, which Build sets before it starts
 * the parse.
 */
#include "math/formula/FormulaBuilders.h"

#include "math/Combinators.h"
#include "math/Constants.h"
#include "math/LibraryFunctions.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>

using Orrin::Formula::CFormulaNode;
using Orrin::Formula::EFormulaTokenType;

namespace Math = Orrin::Math;

namespace {

// The objects built here own their parts, so a shared instance cannot go into them directly; each
// use gets its own clone.
template <class I>
std::unique_ptr<I> CopyOf(const I& function) {
  return std::unique_ptr<I>(function.Clone());
}
template <Math::FUnary F>
std::unique_ptr<Math::IFunction> Unary() {
  return CopyOf(Math::TFunction<F>::GetInstance());
}
template <Math::FBinary F>
std::unique_ptr<Math::IBinaryFunction> Binary() {
  return CopyOf(Math::TBinaryFunction<F>::GetInstance());
}

// How each kind of function object joins two objects by a surface and applies
// a curve to an object, taking the parts over.
template <class T>
struct TFormulaKind;

template <>
struct TFormulaKind<Math::IConstant> {
  using CCombination = Math::CConstantsCombination;
  // The constructor takes the function first and the operand second, the reverse of this method's
  // parameters.
  static Math::IConstant* NewApplication(Math::IConstant* operand, Math::IFunction* function) {
    return new Math::CConstantComposition(function, operand);
  }
};

template <>
struct TFormulaKind<Math::IFunction> {
  using CCombination = Math::CFunctionsCombination;
  // function(operand(x)): the operand first, then the function.
  static Math::IFunction* NewApplication(Math::IFunction* operand, Math::IFunction* function) {
    // For sqrt(x + 1), item 0 is the sum and item 1 the root, so x = 3 gives 4 and then 2.
    // Swapping the indexes would compute sqrt(x) + 1 instead.
    auto* composition = new Math::CFunctionsComposition(2, true);
    composition->SetItem(0, operand);
    composition->SetItem(1, function);
    return composition;
  }
};

template <>
struct TFormulaKind<Math::IBinaryFunction> {
  using CCombination = Math::CBinaryFunctionsCombination;
  static Math::IBinaryFunction* NewApplication(Math::IBinaryFunction* operand, Math::IFunction* function) {
    return new Math::CBinaryFunctionComposition(true, function, operand);
  }
};

// The parts stay with their holders until the new object that owns them
// exists, so that nothing leaks when making it fails.
template <class T>
std::unique_ptr<T> Join(std::unique_ptr<T> first, std::unique_ptr<T> second,
                        std::unique_ptr<Math::IBinaryFunction> function) {
  std::unique_ptr<T> joined(
      new typename TFormulaKind<T>::CCombination(first.get(), second.get(), function.get(), true));
  // The new object now owns the three parts. Without these releases the holders would delete them
  // a second time.
  first.release();
  second.release();
  function.release();
  return joined;
}

// Hands the parts over as Join does: the holders let go only after NewApplication has succeeded,
// so a throw there still frees both.
template <class T>
std::unique_ptr<T> Apply(std::unique_ptr<T> operand, std::unique_ptr<Math::IFunction> function) {
  std::unique_ptr<T> applied(TFormulaKind<T>::NewApplication(operand.get(), function.get()));
  operand.release();
  function.release();
  return applied;
}

template <class T>
std::unique_ptr<T> MakeConstant(float value) {
  return std::make_unique<typename Math::TFormulaConstant<T>::type>(value);
}

// The number of an INTEGER or FLOAT literal, in single precision; false when no
// character converts.
bool ReadNumber(const std::string& text, float& value) {
  double number = 0.0;
  if (!Orrin::Core::CCharString(text.c_str()).ToDouble(number))
    return false;
  // Literals have no sign. Narrowing rounds to the nearest float: a number
  // less than half a unit in the last place above the largest float becomes
  // the largest float, anything from there on infinity (converting such a
  // double directly would be undefined).
  constexpr double kFirstBeyondFloat = 0x1.ffffffp127;
  // The limit is the midpoint between the largest float, about 3.4028e38, and 2 to the power 128.
  // So 3.4e38 stays finite, while 1e39 becomes infinity; the midpoint itself also goes to
  // infinity.
  value = number >= kFirstBeyondFloat ? INFINITY : static_cast<float>(number);
  return true;
}

// The name of a PARAM node sits in its child's text, not in its own. The count is tested first, so
// that GetChild(0) is not asked of a node without children.
bool IsSingleChildWithText(const CFormulaNode& node) {
  return node.GetChildCount() == 1 && !node.GetChild(0).GetText().empty();
}

} // namespace

template <class T>
T* TLocalFormulaBuilder<T>::Parse(const char* text) {
  if (text == nullptr)
    return nullptr;
  // Both the parse and the build may throw. The bad_alloc handler has to come first: it is a
  // std::exception too, and the general handler would turn a lack of memory into a null that looks
  // like a bad formula.
  try {
    const Orrin::Formula::CFormulaParseResult parsed = Orrin::Formula::ParseFormula(text);
    if (!parsed.IsAccepted())
      return nullptr;
    return BuildFromFormulaNode(*parsed.GetRoot()).release();
  } catch (const std::bad_alloc&) {
    // Memory, not the formula: the caller says so.
    throw;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// BuildFunctionCall and Combine call back into this method for the children, so the recursion is
// as deep as the tree. For -(x + 1) at x = 2, the sum built from the child gives 3 and the
// negation applied to it gives -3.
template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildFromFormulaNode(const CFormulaNode& node) {
  switch (node.GetType()) {
  case EFormulaTokenType::PARAM:
    return BuildIdentifier(node);
  case EFormulaTokenType::NEGATE:
    return BuildFunctionCall(node, Unary<&Math::FL::Negate>());
  case EFormulaTokenType::NOT:
    return BuildFunctionCall(node, Unary<&Math::FL::Not>());
  case EFormulaTokenType::INTEGER:
  case EFormulaTokenType::FLOAT: {
    float value = 0.0f;
    return ReadNumber(node.GetText(), value) ? MakeConstant<T>(value) : nullptr;
  }
  case EFormulaTokenType::BOOLEAN:
    // Truth values are plain numbers here: the exact text "true" gives 1 and other text gives 0.
    return MakeConstant<T>(node.GetText() == "true" ? 1.0f : 0.0f);
  case EFormulaTokenType::OR:
    return Combine(node, Binary<&Math::FL::Or>());
  case EFormulaTokenType::AND:
    return Combine(node, Binary<&Math::FL::And>());
  case EFormulaTokenType::EQUALS:
    return Combine(node, Binary<&Math::FL::Equality>());
  case EFormulaTokenType::NOTEQUALS:
    return Combine(node, Binary<&Math::FL::NotEqual>());
  case EFormulaTokenType::LTH:
    return Combine(node, Binary<&Math::FL::LowerThan>());
  case EFormulaTokenType::LTEQ:
    return Combine(node, Binary<&Math::FL::LowerThanEqual>());
  case EFormulaTokenType::GT:
    return Combine(node, Binary<&Math::FL::GreaterThan>());
  case EFormulaTokenType::GTEQ:
    return Combine(node, Binary<&Math::FL::GreaterThanEqual>());
  case EFormulaTokenType::PLUS:
    return Combine(node, Binary<&Math::FL::Sum>());
  case EFormulaTokenType::MINUS:
    return Combine(node, Binary<&Math::FL::Difference>());
  case EFormulaTokenType::MULT:
    return Combine(node, Binary<&Math::FL::Product>());
  case EFormulaTokenType::DIV:
    return Combine(node, Binary<&Math::FL::Division>());
  case EFormulaTokenType::POW:
    return Combine(node, Binary<&Math::FL::Power>());
  case EFormulaTokenType::IDENT:
    // The number of arguments picks the lookup: sin(x) goes to FindFunction and max(x, 1) to
    // FindBinaryFunction. A call with no argument, or with three or more, builds nothing.
    if (node.GetChildCount() == 1)
      return GetFunction(node);
    if (node.GetChildCount() == 2)
      return BuildBinaryFunctionCall(node);
    return nullptr;
  default: // MOD, STRING and DATETIME build nothing
    return nullptr;
  }
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildIdentifier(const CFormulaNode& node) {
  if (!IsSingleChildWithText(node))
    return nullptr;
  const std::string& name = node.GetChild(0).GetText();
  // Tested before BuildVariable, so a variable or parameter named "pi" is never reached.
  if (name == "pi")
    return MakeConstant<T>(std::numbers::pi_v<float>);
  return BuildVariable(name.c_str());
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildFunctionCall(const CFormulaNode& node,
                                                              std::unique_ptr<Math::IFunction> function) {
  if (node.GetChildCount() != 1)
    return nullptr;
  // The function arrives already made and owned by this call; when the operand fails, it is freed
  // on return.
  std::unique_ptr<T> operand = BuildFromFormulaNode(node.GetChild(0));
  if (!operand)
    return nullptr;
  return Apply(std::move(operand), std::move(function));
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::GetFunction(const CFormulaNode& node) {
  if (node.GetChildCount() != 1 || node.GetText().empty())
    return nullptr;
  // The lookup runs before the argument is built. An unknown name therefore costs no work on the
  // subtree, and in a parametrized f(a) the proxy for f is registered before the placeholder for
  // a.
  std::unique_ptr<Math::IFunction> function = FindFunction(node.GetText().c_str());
  return function ? BuildFunctionCall(node, std::move(function)) : nullptr;
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::BuildBinaryFunctionCall(const CFormulaNode& node) {
  if (node.GetChildCount() != 2 || node.GetText().empty())
    return nullptr;
  std::unique_ptr<Math::IBinaryFunction> function = FindBinaryFunction(node.GetText().c_str());
  return function ? Combine(node, std::move(function)) : nullptr;
}

template <class T>
std::unique_ptr<Math::IFunction> TLocalFormulaBuilder<T>::FindFunction(const char* name) {
  // The table holds makers rather than objects, so two calls of sin in one formula get two
  // separate copies. Names must match exactly, including case.
  static constexpr struct {
    const char* name;
    std::unique_ptr<Math::IFunction> (*make)();
  } functions[] = {
      {"exp", Unary<&Math::FL::Exp>},     {"log", Unary<&Math::FL::Log>},
      {"cosh", Unary<&Math::FL::Cosh>},   {"sinh", Unary<&Math::FL::Sinh>},
      {"tanh", Unary<&Math::FL::Tanh>},   {"sqrt", Unary<&Math::FL::SquareRoot>},
      {"abs", Unary<&Math::FL::Abs>},     {"cos", Unary<&Math::FL::Cos>},
      {"sin", Unary<&Math::FL::Sin>},     {"tan", Unary<&Math::FL::Tan>},
      {"floor", Unary<&Math::FL::Floor>}, {"ceil", Unary<&Math::FL::Ceil>},
      {"round", Unary<&Math::FL::Round>},
  };
  for (const auto& function : functions) {
    if (std::strcmp(function.name, name) == 0)
      return function.make();
  }
  return nullptr;
}

template <class T>
std::unique_ptr<Math::IBinaryFunction> TLocalFormulaBuilder<T>::FindBinaryFunction(const char* name) {
  // This lookup serves calls of two arguments; min(x) goes to FindFunction, whose table has no
  // such entry.
  if (std::strcmp(name, "min") == 0)
    return Binary<&Math::FL::Min>();
  if (std::strcmp(name, "max") == 0)
    return Binary<&Math::FL::Max>();
  return nullptr;
}

template <class T>
std::unique_ptr<T> TLocalFormulaBuilder<T>::Combine(const CFormulaNode& node,
                                                    std::unique_ptr<Math::IBinaryFunction> function) {
  if (node.GetChildCount() != 2)
    return nullptr;
  // The left child becomes the first operand and the right one the second, which matters for
  // difference, division and power: x - 1 at x = 5 is 4, not -4. The right subtree is not built
  // when the left one fails.
  std::unique_ptr<T> first = BuildFromFormulaNode(node.GetChild(0));
  if (!first)
    return nullptr;
  std::unique_ptr<T> second = BuildFromFormulaNode(node.GetChild(1));
  if (!second)
    return nullptr;
  return Join(std::move(first), std::move(second), std::move(function));
}

// The member definitions are here and not in the header, so each kind used elsewhere has to be
// instantiated in this file. A new kind also needs its own TFormulaKind.
template class TLocalFormulaBuilder<Math::IConstant>;
template class TLocalFormulaBuilder<Math::IFunction>;
template class TLocalFormulaBuilder<Math::IBinaryFunction>;

// In a plain constant formula this null rejects names other than "pi"; the parametrized builder
// takes the same null as its cue to add a parameter.
std::unique_ptr<Math::IConstant> CConstantFormulaBuilder::BuildVariable(const char*) { return nullptr; }

// The variable itself is the identity curve, which passes the argument on unchanged to whatever is
// built around it.
std::unique_ptr<Math::IFunction> CFunctionFormulaBuilder::BuildVariable(const char* name) {
  return m_variable == name ? Unary<&Math::FL::Identity>() : nullptr;
}

std::unique_ptr<Math::IBinaryFunction> CBinaryFunctionFormulaBuilder::BuildVariable(const char* name) {
  // The first name wins when both variables are spelled the same; the second is then never
  // matched.
  if (m_xVariable == name)
    return Binary<&Math::FL::X>();
  if (m_yVariable == name)
    return Binary<&Math::FL::Y>();
  return nullptr;
}

template <class T>
Math::TIParametrizedFunction<T>* TParametrizedFunctionFormulaBuilder<T>::Build(const char* text) {
  try {
    auto function = std::make_unique<TParametrizedFunction<T>>();
    // Must be set before Parse, because the lookups below register their placeholders through it
    // during the walk. A null here makes them behave like the plain builder's.
    m_function = function.get();
    std::unique_ptr<T> built(this->Parse(text));
    m_function = nullptr;
    if (!built)
      return nullptr;
    // The tree is attached last: its parameters were registered while it was still being built.
    function->SetFunction(built.release());
    return function.release();
  } catch (const std::bad_alloc&) {
    // Unwinding has already destroyed the function, so the pointer must be cleared before the
    // builder is used again.
    m_function = nullptr;
    throw;
  } catch (const std::exception&) {
    m_function = nullptr;
    return nullptr;
  }
}

template <class T>
std::unique_ptr<T> TParametrizedFunctionFormulaBuilder<T>::BuildVariable(const char* name) {
  std::unique_ptr<T> variable = TPlainFormulaBuilder<T>::BuildVariable(name);
  // A variable of the builder wins over a parameter of the same name. Outside Build there is
  // nothing to register with, so the null stands.
  if (variable || m_function == nullptr || *name == '\0')
    return variable;
  auto placeholder = std::make_unique<typename Math::TFormulaConstant<T>::type>(0.0f);
  // The registered object is the very one returned into the tree. In a * x at x = 2, the result is
  // 0 until a is set to 3, then 6. A name used twice comes through here twice, with a separate
  // placeholder each time.
  m_function->AddParam(name, *placeholder);
  return placeholder;
}

template <class T>
std::unique_ptr<Math::IFunction> TParametrizedFunctionFormulaBuilder<T>::FindFunction(const char* name) {
  std::unique_ptr<Math::IFunction> function = TPlainFormulaBuilder<T>::FindFunction(name);
  if (function || m_function == nullptr)
    return function;
  // Names missing from the library table are accepted as parameters, so sine(x) builds with a
  // function parameter "sine" instead of failing.
  auto proxy = std::make_unique<Math::CFunctionProxy>();
  m_function->AddFunctionParam(name, *proxy);
  return proxy;
}

template <class T>
std::unique_ptr<Math::IBinaryFunction>
TParametrizedFunctionFormulaBuilder<T>::FindBinaryFunction(const char* name) {
  std::unique_ptr<Math::IBinaryFunction> function = TPlainFormulaBuilder<T>::FindBinaryFunction(name);
  if (function || m_function == nullptr)
    return function;
  // One name may serve both lookups: f(x) and f(x, 1) register separate proxies through different
  // calls.
  auto proxy = std::make_unique<Math::CBinaryFunctionProxy>();
  m_function->AddBinaryFunctionParam(name, *proxy);
  return proxy;
}

template class TParametrizedFunctionFormulaBuilder<Math::IConstant>;
template class TParametrizedFunctionFormulaBuilder<Math::IFunction>;
template class TParametrizedFunctionFormulaBuilder<Math::IBinaryFunction>;

// A temporary builder is enough: Parse releases the result to the caller, and no state is kept
// between calls.
Math::IConstant* CreateConstantFromFormula(const char* formula) {
  return CConstantFormulaBuilder().Parse(formula);
}

Math::IFunction* CreateFunctionFromFormula(const char* formula, const char* variable) {
  return CFunctionFormulaBuilder(variable).Parse(formula);
}

// This kind has no variables, so a * 2 + b gets the two parameters a and b.
Math::TIParametrizedFunction<Math::IConstant>* CreateParametrizedConstantFromFormula(const char* formula) {
  return TParametrizedFunctionFormulaBuilder<Math::IConstant>().Build(formula);
}

Math::TIParametrizedFunction<Math::IFunction>* CreateParametrizedFunctionFromFormula(const char* formula,
                                                                                     const char* variable) {
  return CParametrizedFunctionFormulaBuilder(variable).Build(formula);
}

// Names equal to one of the two variables stay variables. With "u" and "v", the formula u * k + v
// has the single parameter k.
Math::TIParametrizedFunction<Math::IBinaryFunction>*
CreateParametrizedBinaryFunctionFromFormula(const char* formula, const char* xVariable,
                                            const char* yVariable) {
  return CParametrizedBinaryFunctionFormulaBuilder(xVariable, yVariable).Build(formula);
}
