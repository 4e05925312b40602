#pragma once
// The worker thread that every plug-in instance of the process shares for the
// work it hands off the host's threads (loading and saving its models): one
// message-loop thread, created when the first user asks for it and deleted
// when the last user goes away. Each user holds it through a holder of its
// own and calls the thread's synchronous invoke, which runs a command on the
// loop and waits for it.

#include "core/Lock.h"
#include "core/MessageLoop.h"
#include "core/SingletonInstance.h"

namespace Orrin::Audio::Plugin {

using CMessageLoopThreadHolder =
    Core::TSingletonInstance<System::CMessageLoopThread, System::CCriticalSection>;

} // namespace Orrin::Audio::Plugin
