#pragma once
// The formula builders: they parse a formula text and turn its tree into a
// function object: a constant, a curve of one named variable or a surface of
// two. The parametrized builders also turn every other free name into a
// parameter that is set later by name (TIParametrizedFunction).
//
// Names a formula may use: "pi"; the variables of the builder; the one-argument
// functions exp, log, cosh, sinh, tanh, sqrt, abs, cos, sin, tan, floor, ceil
// and round; the two-argument functions min and max. Every failure (a null
// text, a rejected formula, an unknown name, a wrong number of arguments, an
// unsupported operator or literal, an allocation failure) gives null and
// reports nothing: callers tell the user in their own words.

#include "SkinEngine/Formula/FormulaTree.h"
#include "core/CharString.h"
#include "math/formula/ParametrizedFunction.h"

#include <memory>
#include <type_traits>

// The builder of function objects of kind T (IConstant, IFunction or
// IBinaryFunction). A builder serves one formula at a time.
template <class T>
class TLocalFormulaBuilder {
public:
  // The function object of a formula text, owned by the caller; or null for
  // a formula that is not one of the builder's. Throws std::bad_alloc when
  // memory runs out or the formula is refused for want of it
  // (Formula::CFormulaMemoryRefusal): that is no fault of the formula.
  T* Parse(const char* text);
  // The function object of a node of a parsed formula, built with its subtree;
  // or null.
  std::unique_ptr<T> BuildFromFormulaNode(const Orrin::Formula::CFormulaNode& node);

protected:
  TLocalFormulaBuilder() = default;
  ~TLocalFormulaBuilder() = default;

  // A PARAM node: "pi", else BuildVariable of the name.
  std::unique_ptr<T> BuildIdentifier(const Orrin::Formula::CFormulaNode& node);
  // The function applied to the only child of node.
  std::unique_ptr<T> BuildFunctionCall(const Orrin::Formula::CFormulaNode& node,
                                       std::unique_ptr<Orrin::Math::IFunction> function);
  // A call of one argument: the function that FindFunction names, applied.
  std::unique_ptr<T> GetFunction(const Orrin::Formula::CFormulaNode& node);
  // A call of two arguments: the surface that FindBinaryFunction names, over
  // the two arguments.
  std::unique_ptr<T> BuildBinaryFunctionCall(const Orrin::Formula::CFormulaNode& node);

  // What a name other than "pi" stands for: a variable of the builder, or null.
  virtual std::unique_ptr<T> BuildVariable(const char* name) = 0;
  // A new copy of the library function of one argument of that name, or null.
  virtual std::unique_ptr<Orrin::Math::IFunction> FindFunction(const char* name);
  // A new copy of the library function of two arguments of that name, or null.
  virtual std::unique_ptr<Orrin::Math::IBinaryFunction> FindBinaryFunction(const char* name);

private:
  // The two children of node joined by function.
  std::unique_ptr<T> Combine(const Orrin::Formula::CFormulaNode& node,
                             std::unique_ptr<Orrin::Math::IBinaryFunction> function);
};

// Numbers: formulas without variables.
class CConstantFormulaBuilder : public TLocalFormulaBuilder<Orrin::Math::IConstant> {
protected:
  std::unique_ptr<Orrin::Math::IConstant> BuildVariable(const char* name) override;
};

// Curves of one variable ("x" unless given; a null name matches nothing).
class CFunctionFormulaBuilder : public TLocalFormulaBuilder<Orrin::Math::IFunction> {
public:
  explicit CFunctionFormulaBuilder(const char* variable = "x") : m_variable(variable) {}

protected:
  std::unique_ptr<Orrin::Math::IFunction> BuildVariable(const char* name) override;

private:
  Orrin::Core::CCharString m_variable;
};

// Surfaces of two variables ("x" and "y" unless given).
class CBinaryFunctionFormulaBuilder : public TLocalFormulaBuilder<Orrin::Math::IBinaryFunction> {
public:
  explicit CBinaryFunctionFormulaBuilder(const char* xVariable = "x", const char* yVariable = "y")
      : m_xVariable(xVariable), m_yVariable(yVariable) {}

protected:
  std::unique_ptr<Orrin::Math::IBinaryFunction> BuildVariable(const char* name) override;

private:
  Orrin::Core::CCharString m_xVariable;
  Orrin::Core::CCharString m_yVariable;
};

template <class T>
using TPlainFormulaBuilder =
    std::conditional_t<std::is_same_v<T, Orrin::Math::IConstant>, CConstantFormulaBuilder,
                       std::conditional_t<std::is_same_v<T, Orrin::Math::IFunction>, CFunctionFormulaBuilder,
                                          CBinaryFunctionFormulaBuilder>>;

// The builder of T whose unknown names become parameters: a value placeholder
// (a constant 0 until set) for a name, a function proxy (the identity until
// set) for a call of one argument, a surface proxy (the average until set) for
// a call of two.
template <class T>
class TParametrizedFunctionFormulaBuilder : public TPlainFormulaBuilder<T> {
public:
  using TPlainFormulaBuilder<T>::TPlainFormulaBuilder;

  // The parametrized function of a formula text, owned by the caller; or null
  // (std::bad_alloc as Parse).
  Orrin::Math::TIParametrizedFunction<T>* Build(const char* text);

protected:
  std::unique_ptr<T> BuildVariable(const char* name) override;
  std::unique_ptr<Orrin::Math::IFunction> FindFunction(const char* name) override;
  std::unique_ptr<Orrin::Math::IBinaryFunction> FindBinaryFunction(const char* name) override;

private:
  // The function being built; null outside Build.
  TParametrizedFunction<T>* m_function = nullptr;
};

class CParametrizedFunctionFormulaBuilder
    : public TParametrizedFunctionFormulaBuilder<Orrin::Math::IFunction> {
public:
  explicit CParametrizedFunctionFormulaBuilder(const char* variable)
      : TParametrizedFunctionFormulaBuilder(variable) {}
};

class CParametrizedBinaryFunctionFormulaBuilder
    : public TParametrizedFunctionFormulaBuilder<Orrin::Math::IBinaryFunction> {
public:
  CParametrizedBinaryFunctionFormulaBuilder(const char* xVariable, const char* yVariable)
      : TParametrizedFunctionFormulaBuilder(xVariable, yVariable) {}
};

// The entry points: each builds one formula; the caller owns the result, which
// is null when the formula builds nothing.
Orrin::Math::IConstant* CreateConstantFromFormula(const char* formula);
Orrin::Math::IFunction* CreateFunctionFromFormula(const char* formula, const char* variable);
Orrin::Math::TIParametrizedFunction<Orrin::Math::IConstant>*
CreateParametrizedConstantFromFormula(const char* formula);
Orrin::Math::TIParametrizedFunction<Orrin::Math::IFunction>*
CreateParametrizedFunctionFromFormula(const char* formula, const char* variable);
Orrin::Math::TIParametrizedFunction<Orrin::Math::IBinaryFunction>*
CreateParametrizedBinaryFunctionFromFormula(const char* formula, const char* xVariable,
                                            const char* yVariable);
