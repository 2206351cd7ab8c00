#pragma once
// The handle of a request that a log file's worker computes and that a view
// receives later on the GUI thread. The worker marks it done while the GUI
// thread polls, cancels or releases it, so its flags are atomic; the request
// record and its result are read under the owner's lock.

#include "framework/core/GuardedPtr.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace yev {

class LogDataFuture;

// One of the two values a range request answers: a time range in
// nanoseconds (kind 0) or a distance range in metres (kind 1), smaller end
// first.
struct LogDataRangeValue {
    double first = 0.0;
    double second = 0.0;
    // The kind.
    int64_t extra = 0;
    friend bool operator==(const LogDataRangeValue&, const LogDataRangeValue&) = default;
};

// The owner's record of a request: its task and its result. results[0] is
// the range asked for, results[1] the answer.
struct LogDataRequest {
    LogDataRangeValue results[2];
};

// What serves the futures: the log file's state.
class LogDataFutureOwner : public vorn::GuardedObject {
public:
    ~LogDataFutureOwner() override = default;
    // False while the future is not done; else the request's two values
    // (zeros without a request), copied under the owner's lock.
    virtual bool futureResult(const LogDataFuture& future, LogDataRangeValue out[2]) = 0;
    // Marks the future cancelled, returns its request to the pool and
    // detaches it, under the owner's lock.
    virtual void cancelFuture(LogDataFuture& future) = 0;
};

class LogDataFuture : public vorn::GuardedObject {
public:
    using Callback = std::function<void(LogDataFuture*)>;

    LogDataFuture() = default;
    LogDataFuture(const LogDataFuture&) = delete;
    LogDataFuture& operator=(const LogDataFuture&) = delete;
    ~LogDataFuture() override = default;

    void start(LogDataRequest* request, LogDataFutureOwner* owner, Callback callback);
    // Each returns the flag's previous value.
    int32_t markDone() { return m_done.exchange(1); }
    int32_t markCancelled() { return m_cancelled.exchange(1); }
    bool isDone() const { return m_done.load() != 0; }
    bool isCancelled() const { return m_cancelled.load() != 0; }
    // Calls the callback unless the future was cancelled (GUI thread).
    void deliver();
    // The result once done; false before, and once the owner has gone.
    bool result(LogDataRangeValue out[2]) const;

    // A party more, or one less, holds the future; the last release lets the
    // owner cancel the request, when the owner still lives.
    void hold() { m_holders.fetch_add(1); }
    void release();
    int32_t holders() const { return m_holders.load(); }

    // The owner's side.
    LogDataRequest* request() const { return m_request; }
    void detachRequest() { m_request = nullptr; }

private:
    Callback m_callback;
    std::atomic<int32_t> m_done{0};
    std::atomic<int32_t> m_cancelled{0};
    LogDataRequest* m_request = nullptr;
    vorn::GuardedPtr<LogDataFutureOwner> m_owner;
    std::atomic<int32_t> m_holders{0};
    int32_t m_spare = 0;
};

}  // namespace yev
