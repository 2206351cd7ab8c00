#pragma once
// A cancellation token for work queued on another thread: the requester
// keeps one reference, the task another; the task looks at the flag between
// its steps and stops when it is set. The flag is the only state the two
// threads share.

#include "framework/core/GuardedPtr.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class Cancellation : public RCObject {
public:
    virtual bool isCancelled() const { return m_flag.load(std::memory_order_acquire) != 0; }
    // Any thread, any number of times.
    virtual void cancel() { m_flag.exchange(1, std::memory_order_acq_rel); }

private:
    std::atomic<int32_t> m_flag{0};
};

}  // namespace vorn
