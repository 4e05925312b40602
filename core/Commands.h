#pragma once
// Commands: small objects that bind one member function of one object. They are
// the listeners of events and the work items of message loops and invokers.
// A command does not own its target.

#include <cstring>
#include <memory>
#include <utility>

#include "core/Events.h"

namespace Orrin::Core {

namespace Detail {

// A pointer to a member function of T with the signature R(A...), which may be
// declared in any base of T, virtual bases included. The language does not
// convert a pointer to a member of a virtual base into a pointer to a member of
// T, so the member is kept with its own class and the object is converted at
// the call. T is const for const members.
template <class T, class Signature>
class TMemberCall;

template <class T, class R, class... A>
class TMemberCall<T, R(A...)> {
public:
  // B is T or a base of T; a const T takes only const members.
  template <class B>
  TMemberCall(R (B::*method)(A...)) {
    Bind<B>(method);
  }
  template <class B>
  TMemberCall(R (B::*method)(A...) const) {
    Bind<const B>(method);
  }

  R operator()(T* object, A... arguments) const {
    return m_call(object, m_method, std::forward<A>(arguments)...);
  }

private:
  struct CAnyClass {};
  // Pointers to member functions of every class have one size on this ABI.
  using Storage = unsigned char[sizeof(void(CAnyClass::*)())];

  template <class B, class Method>
  void Bind(Method method) {
    static_assert(sizeof(Method) == sizeof(Storage));
    std::memcpy(m_method, &method, sizeof(Method));
    m_call = [](T* object, const Storage& stored, A... arguments) -> R {
      Method m;
      std::memcpy(&m, stored, sizeof(Method));
      B* target = object;
      return (target->*m)(std::forward<A>(arguments)...);
    };
  }

  alignas(void (CAnyClass::*)()) Storage m_method;
  R (*m_call)(T*, const Storage&, A...);
};

} // namespace Detail

template <class T>
class TCommand : public ICommand {
public:
  using Method = Detail::TMemberCall<T, void()>;
  TCommand(T* object, Method method) : m_object(object), m_method(method) {}
  void Execute() override { m_method(m_object); }

  // Creates a command for object.method, adds it to the provider and returns it;
  // null (and nothing added) when object is null. The caller owns the command
  // and later removes it with RemoveListener(listener, true).
  static TCommand* CreateListener(T* object, Method method, IEventProvider& provider) {
    if (!object)
      return nullptr;
    // Not leaked when the provider has no memory to add it.
    auto command = std::make_unique<TCommand>(object, method);
    provider.AddListener(command.get());
    return command.release();
  }

private:
  T* m_object;
  Method m_method;
};

template <class T>
class TConstCommand : public ICommand {
public:
  using Method = Detail::TMemberCall<const T, void()>;
  TConstCommand(const T* object, Method method) : m_object(object), m_method(method) {}
  void Execute() override { m_method(m_object); }

private:
  const T* m_object;
  Method m_method;
};

template <class T, class A>
class TArgCommand : public TIArgCommand<A> {
public:
  using Method = Detail::TMemberCall<T, void(A)>;
  using Object = T;
  using Argument = A;
  TArgCommand(T* object, Method method) : m_object(object), m_method(method) {}
  void Execute(A argument) override { m_method(m_object, std::forward<A>(argument)); }

private:
  T* m_object;
  Method m_method;
};

template <class T, class A>
class TConstArgCommand : public TIArgCommand<A> {
public:
  using Method = Detail::TMemberCall<const T, void(A)>;
  using Object = const T;
  using Argument = A;
  TConstArgCommand(const T* object, Method method) : m_object(object), m_method(method) {}
  void Execute(A argument) override { m_method(m_object, std::forward<A>(argument)); }

private:
  const T* m_object;
  Method m_method;
};

template <class T, class R>
class TReturnCommand : public TIReturnCommand<R> {
public:
  using Method = Detail::TMemberCall<T, R()>;
  TReturnCommand(T* object, Method method) : m_object(object), m_method(method) {}
  R Execute() override { return m_method(m_object); }

private:
  T* m_object;
  Method m_method;
};

template <class T, class R, class A>
class TArgReturnCommand : public TIArgReturnCommand<R, A> {
public:
  using Method = Detail::TMemberCall<T, R(A)>;
  TArgReturnCommand(T* object, Method method) : m_object(object), m_method(method) {}
  R Execute(A argument) override { return m_method(m_object, std::forward<A>(argument)); }

private:
  T* m_object;
  Method m_method;
};

// Queues a one-argument call as a plain command: holds a TArgCommand (or
// TConstArgCommand) and the argument to pass. A reference argument is stored
// as a reference: its object must outlive the command.
template <class C>
class TArgCommandWrapper : public ICommand {
public:
  using Argument = typename C::Argument;
  TArgCommandWrapper(typename C::Object* object, typename C::Method method, Argument argument)
      : m_command(object, method), m_argument(std::forward<Argument>(argument)) {}
  void Execute() override { m_command.Execute(m_argument); }

private:
  C m_command;
  Argument m_argument;
};

} // namespace Orrin::Core
