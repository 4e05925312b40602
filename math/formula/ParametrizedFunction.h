#pragma once
// A function object built from a formula whose free names are parameters set
// later by name: values (numbers), one-argument functions and two-argument
// functions. The skin engine binds each name to the model object of that name
// and feeds its value in whenever it changes.

#include "core/CharString.h"
#include "core/ContainerInterfaces.h"
#include "core/Containers.h"
#include "math/Constants.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Orrin::Math {

// T is IConstant, IFunction or IBinaryFunction.
template <class T>
class TIParametrizedFunction {
public:
  // The built object, owned by the parametrized function.
  virtual T* Get() const = 0;
  // Sets every value placeholder of the name; true when there was one.
  virtual bool SetParam(const char* name, float value) = 0;
  // Makes every one-argument function placeholder of the name use one copy of
  // function; true when there was one.
  virtual bool SetFunctionParam(const char* name, const IFunction& function) = 0;
  // The same for the two-argument function placeholders.
  virtual bool SetBinaryFunctionParam(const char* name, const IBinaryFunction& function) = 0;
  // The node count (IFunction::GetNodeCount) that the built object would
  // have once every one-argument (or two-argument) function placeholder of
  // the name held a function of `nodes` nodes: what the copies would cost.
  virtual long long GetNodeCountWithFunctionParam(const char* name, long long nodes) const = 0;
  virtual long long GetNodeCountWithBinaryFunctionParam(const char* name, long long nodes) const = 0;
  // The names of each kind of parameter, each once. The iterators must not
  // outlive the parametrized function.
  virtual std::unique_ptr<Containers::IConstValueIterator<const char*>> GetParamNames() const = 0;
  virtual std::unique_ptr<Containers::IConstValueIterator<const char*>> GetFunctionParamNames() const = 0;
  virtual std::unique_ptr<Containers::IConstValueIterator<const char*>>
  GetBinaryFunctionParamNames() const = 0;
  virtual ~TIParametrizedFunction() = default;
};

// The constant of each kind of function object, which also stands for a value
// parameter in a built formula.
template <class T>
struct TFormulaConstant;
template <>
struct TFormulaConstant<IConstant> {
  using type = CConstant;
};
template <>
struct TFormulaConstant<IFunction> {
  using type = CConstantFunction;
};
template <>
struct TFormulaConstant<IBinaryFunction> {
  using type = CConstantBinaryFunction;
};

} // namespace Orrin::Math

// The parametrized function that the formula builders fill: the lists of
// placeholders by name (pointers into the built object, which owns the
// placeholders) and the built object.
template <class T>
class TParametrizedFunction : public virtual Orrin::Math::TIParametrizedFunction<T> {
public:
  using CValuePlaceholder = typename Orrin::Math::TFormulaConstant<T>::type;

  TParametrizedFunction() = default;
  TParametrizedFunction(const TParametrizedFunction&) = delete;
  TParametrizedFunction& operator=(const TParametrizedFunction&) = delete;

  // Holds the built object from now on; the one held before is deleted.
  virtual void SetFunction(T* object) { m_object.reset(object); }

  // Used while building: records a placeholder under its name.
  void AddParam(const char* name, CValuePlaceholder& placeholder) { m_params[name].push_back(&placeholder); }
  void AddFunctionParam(const char* name, Orrin::Math::CFunctionProxy& proxy) {
    m_functionParams[name].push_back(&proxy);
  }
  void AddBinaryFunctionParam(const char* name, Orrin::Math::CBinaryFunctionProxy& proxy) {
    m_binaryFunctionParams[name].push_back(&proxy);
  }

  T* Get() const override { return m_object.get(); }

  bool SetParam(const char* name, float value) override {
    const auto* placeholders = Find(m_params, name);
    if (placeholders == nullptr || placeholders->empty())
      return false;
    for (CValuePlaceholder* placeholder : *placeholders)
      placeholder->SetValue(value);
    return true;
  }

  bool SetFunctionParam(const char* name, const Orrin::Math::IFunction& function) override {
    return SetProxies(m_functionParams, name, function);
  }

  bool SetBinaryFunctionParam(const char* name, const Orrin::Math::IBinaryFunction& function) override {
    return SetProxies(m_binaryFunctionParams, name, function);
  }

  long long GetNodeCountWithFunctionParam(const char* name, long long nodes) const override {
    return NodeCountWith(m_functionParams, name, nodes);
  }
  long long GetNodeCountWithBinaryFunctionParam(const char* name, long long nodes) const override {
    return NodeCountWith(m_binaryFunctionParams, name, nodes);
  }

  std::unique_ptr<Orrin::Containers::IConstValueIterator<const char*>> GetParamNames() const override {
    return Names(m_params);
  }
  std::unique_ptr<Orrin::Containers::IConstValueIterator<const char*>>
  GetFunctionParamNames() const override {
    return Names(m_functionParams);
  }
  std::unique_ptr<Orrin::Containers::IConstValueIterator<const char*>>
  GetBinaryFunctionParamNames() const override {
    return Names(m_binaryFunctionParams);
  }

private:
  template <class P>
  using TNameMap =
      std::unordered_map<Orrin::Core::CCharString, std::vector<P*>, Orrin::CoreUtilities::CCharStringHash,
                         Orrin::CoreUtilities::CCharStringEquals>;

  template <class P>
  static const std::vector<P*>* Find(const TNameMap<P>& map, const char* name) {
    if (name == nullptr)
      return nullptr;
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
  }

  // One copy of function for all the proxies of the name: the first proxy
  // owns it, the others only use it.
  template <class P, class F>
  static bool SetProxies(const TNameMap<P>& map, const char* name, const F& function) {
    const auto* proxies = Find(map, name);
    if (proxies == nullptr || proxies->empty())
      return false;
    const F* copy = function.Clone();
    bool first = true;
    for (P* proxy : *proxies) {
      proxy->SetFunction(copy, first);
      first = false;
    }
    return true;
  }

  // Each proxy counts itself and the function it holds (a clone of the
  // built object copies the function for each proxy).
  template <class P>
  long long NodeCountWith(const TNameMap<P>& map, const char* name, long long nodes) const {
    long long count = m_object ? m_object->GetNodeCount() : 0;
    if (const auto* proxies = Find(map, name)) {
      for (const P* proxy : *proxies)
        count += nodes - (proxy->GetFunction() ? proxy->GetFunction()->GetNodeCount() : 0);
    }
    return count;
  }

  template <class P>
  static std::unique_ptr<Orrin::Containers::IConstValueIterator<const char*>> Names(const TNameMap<P>& map) {
    return std::make_unique<Orrin::Containers::TStdConstValueIterator<const char*, TNameMap<P>,
                                                                      Orrin::Containers::CKeyTextConverter>>(
        map);
  }

  TNameMap<CValuePlaceholder> m_params;
  TNameMap<Orrin::Math::CFunctionProxy> m_functionParams;
  TNameMap<Orrin::Math::CBinaryFunctionProxy> m_binaryFunctionParams;
  std::unique_ptr<T> m_object;
};
