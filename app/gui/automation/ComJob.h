#pragma once
// The client's handle on a long operation that runs on after the member
// that started it returned: its progress, completion, failure, error text
// and messages; cancel and wait. It holds the job (a counted reference), so
// releasing it does not cancel the operation.

#include "app/base/pclog/PcLogExportJobs.h"
#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"
#include "framework/core/GuardedPtr.h"

namespace vorn::automation {

class ComJob final : public ComDispatchObject<ICalvixJob, ComJob> {
public:
    explicit ComJob(const RefCountedGuardedPtr<Job>& job) : m_job(job) {}

    HRESULT Cancel() override;
    HRESULT get_Progress(double* value) override;
    HRESULT get_Completed(int32_t* value) override;
    HRESULT get_Failed(int32_t* value) override;
    HRESULT get_Error(String* value) override;
    HRESULT get_AllMessages(String* value) override;
    HRESULT Wait() override;

    static const DispatchTable<ComJob>& dispatchTable();

private:
    template <class F>
    HRESULT getter(void* out, F&& read);

    RefCountedGuardedPtr<Job> m_job;
};

}  // namespace vorn::automation
