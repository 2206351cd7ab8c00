/*
 * Carries a worker's answer to the GUI thread through a guarded link to the owner, so that once
 * the owner has gone result() is false and release() only counts down.
 */
#include "logdata/files/LogDataFuture.h"

namespace yev {

void LogDataFuture::start(LogDataRequest* request, LogDataFutureOwner* owner, Callback callback) {
    if (owner != m_owner.get()) m_owner = owner;
    m_request = request;
    m_callback = std::move(callback);
    m_done.store(0);
    m_cancelled.store(0);
    m_spare = 0;
}

void LogDataFuture::deliver() {
    if (m_callback && !isCancelled()) m_callback(this);
}

bool LogDataFuture::result(LogDataRangeValue out[2]) const {
    LogDataFutureOwner* owner = m_owner.get();
    return owner ? owner->futureResult(*this, out) : false;
}

void LogDataFuture::release() {
    // fetch_sub gives the count before the decrement, so 1 means the last holder.
    if (m_holders.fetch_sub(1) != 1) return;
    if (LogDataFutureOwner* owner = m_owner.get()) owner->cancelFuture(*this);
}

}  // namespace yev
