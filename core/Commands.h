#pragma once
// Commands: small objects that bind one member function of one object. They are
// the listeners of events and the work items of message loops and invokers.
// A command does not own its target.

#include "core/Events.h"


namespace Orrin::Core {

template <class T> class TCommand : public ICommand {
public:
  using Method = void (T::*)();
  TCommand(T* object, Method method) : m_object(object), m_method(method) {}
  void Execute() override { (m_object->*m_method)(); }

  // Creates a command for object.method, adds it to the provider and returns it;
  // null (and nothing added) when object is null. The caller later removes it
  // with RemoveListener(listener, true).
  static TCommand* CreateListener(T* object, Method method, IEventProvider& provider) {
    if (!object)
      return nullptr;
    auto* command = new TCommand(object, method);
    provider.AddListener(command);
    return command;
  }

private:
  T* m_object;
  Method m_method;
};

template <class T> class TConstCommand : public ICommand {
public:
  using Method = void (T::*)() const;
  TConstCommand(const T* object, Method method) : m_object(object), m_method(method) {}
  void Execute() override { (m_object->*m_method)(); }

private:
  const T* m_object;
  Method m_method;
};

template <class T, class A> class TArgCommand : public TIArgCommand<A> {
public:
  using Method = void (T::*)(A);
  using Argument = A;
  TArgCommand(T* object, Method method) : m_object(object), m_method(method) {}
  void Execute(A argument) override { (m_object->*m_method)(argument); }

private:
  T* m_object;
  Method m_method;
};

template <class T, class A> class TConstArgCommand : public TIArgCommand<A> {
public:
  using Method = void (T::*)(A) const;
  using Argument = A;
  TConstArgCommand(const T* object, Method method) : m_object(object), m_method(method) {}
  void Execute(A argument) override { (m_object->*m_method)(argument); }

private:
  const T* m_object;
  Method m_method;
};

template <class T, class R> class TReturnCommand : public TIReturnCommand<R> {
public:
  using Method = R (T::*)();
  TReturnCommand(T* object, Method method) : m_object(object), m_method(method) {}
  R Execute() override { return (m_object->*m_method)(); }

private:
  T* m_object;
  Method m_method;
};

template <class T, class R, class A> class TArgReturnCommand : public TIArgReturnCommand<R, A> {
public:
  using Method = R (T::*)(A);
  TArgReturnCommand(T* object, Method method) : m_object(object), m_method(method) {}
  R Execute(A argument) override { return (m_object->*m_method)(argument); }

private:
  T* m_object;
  Method m_method;
};

// Queues a one-argument call as a plain command: holds a TArgCommand (or
// TConstArgCommand) and the argument to pass. A reference argument is stored
// as a reference: its object must outlive the command.
template <class C> class TArgCommandWrapper : public ICommand {
public:
  using Argument = typename C::Argument;
  template <class Object, class Method>
  TArgCommandWrapper(Object* object, Method method, Argument argument)
      : m_command(object, method), m_argument(argument) {}
  void Execute() override { m_command.Execute(m_argument); }

private:
  C m_command;
  Argument m_argument;
};

} // namespace Orrin::Core
