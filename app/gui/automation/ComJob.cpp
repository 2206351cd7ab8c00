/*
 * Forwards each member to the held job, inside automationMember. The property getters share one
 * helper that checks the output pointer and the job, while Cancel and Wait look the job up
 * themselves; a job that has gone gives E_POINTER throughout.
 */
#include "app/gui/automation/ComJob.h"

#include "app/gui/automation/AutomationCall.h"

namespace vorn::automation {

// Runs read only once out is known to be non-null and the job is present, so the lambdas passed in
// may write through their pointer unchecked. On either failure the caller's value stays untouched.
template <class F>
HRESULT ComJob::getter(void* out, F&& read) {
    if (!out) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        Job* job = m_job.get();
        if (!job) return hresult::E_POINTER;
        read(*job);
        return hresult::S_OK;
    });
}

HRESULT ComJob::Cancel() {
    return automationMember([&]() -> HRESULT {
        Job* job = m_job.get();
        if (!job) return hresult::E_POINTER;
        return job->cancel() ? hresult::S_OK : hresult::E_FAIL;
    });
}

HRESULT ComJob::get_Progress(double* value) {
    return getter(value, [&](Job& job) { *value = job.progress(); });
}

HRESULT ComJob::get_Completed(int32_t* value) {
    return getter(value, [&](Job& job) { *value = job.completed() ? 1 : 0; });
}

HRESULT ComJob::get_Failed(int32_t* value) {
    return getter(value, [&](Job& job) { *value = job.failed() ? 1 : 0; });
}

HRESULT ComJob::get_Error(String* value) {
    return getter(value, [&](Job& job) { *value = job.errorText(); });
}

HRESULT ComJob::get_AllMessages(String* value) {
    return getter(value, [&](Job& job) {
        String joined;
        // A flag rather than a test for empty text, so that an empty first message still gets its
        // separator: "" and "a" join to "\na".
        bool first = true;
        for (const String& message : job.messages()) {
            if (!first) joined += String("\n");
            joined += message;
            first = false;
        }
        *value = joined;
    });
}

HRESULT ComJob::Wait() {
    return automationMember([&]() -> HRESULT {
        Job* job = m_job.get();
        if (!job) return hresult::E_POINTER;
        if (job->wait()) return hresult::S_OK;
        // Must come before the return, so that E_FAIL goes out with the job's own reason on offer
        // as the last error.
        setLastErrorIfEmpty(job->errorText());
        return hresult::E_FAIL;
    });
}

const DispatchTable<ComJob>& ComJob::dispatchTable() {
    using C = ComJob;
    static const DispatchTable<C> table = {
        bind(1, kMethod, &C::Cancel),       bind(2, kGet, &C::get_Progress),
        bind(3, kGet, &C::get_Completed),   bind(4, kGet, &C::get_Failed),
        bind(5, kGet, &C::get_Error),       bind(6, kGet, &C::get_AllMessages),
        bind(7, kMethod, &C::Wait),
    };
    return table;
}

}  // namespace vorn::automation
