#pragma once
// A worker whose body is one function, for a job that its owner starts and
// then joins (or lets the destructor join). The body runs like every other
// framework thread's: named, between the crash reporter's per-thread calls,
// and an escaping exception is logged and ends the process.

#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"

#include <functional>
#include <utility>

namespace vorn {

class FunctionThread : public Thread {
public:
    FunctionThread(String name, std::function<void()> body) : Thread(std::move(name)), m_body(std::move(body)) {}
    // The body may still be running: it is joined before it goes.
    ~FunctionThread() override { join(); }

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

}  // namespace vorn
