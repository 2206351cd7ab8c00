#pragma once
// The handles an automation client holds for a long operation: poll its
// progress, cancel it, wait for it and read its error and messages. One
// follows a running ECU operation, the other runs a PC-log export on the
// export thread. Both are export jobs as the main frame keeps them, so that
// it waits for them before it closes.
//
// Created, polled and waited on from the GUI thread.

#include "app/base/core/PcLoggingServices.h"
#include "app/base/pclog/PcLogStfExport.h"
#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorncom {
class Ecu;
class EcuTransaction;
}

namespace vorn {

class PCLoggingExporter;

class Job : public PcLogExportJob {
public:
    ~Job() override;

    virtual double progress() = 0;
    // Asks the job to stop; false when there is nothing to stop.
    virtual bool cancel() = 0;
    virtual bool completed() const = 0;
    // Ended and failed; false while the job runs.
    virtual bool failed() = 0;
    // Empty when there was no error.
    virtual String errorText() = 0;
    // Blocks until the job has ended, keeping the GUI responsive; true on
    // success.
    bool wait() override = 0;
    virtual bool cancelAndWait() = 0;
    virtual std::vector<String> messages() = 0;

    bool isFinished() const override { return completed(); }
    // The job's one completion signal.
    Signal<>& completion() { return finished; }
};

class EcuJob : public Job {
public:
    // How long a wait lets the operation go on without a sign of its own
    // progress (its progress value, a message, a reply to one of its
    // requests), on a link that answers or not: then it is cancelled, and
    // the wait fails saying why. A request to end the program (a
    // termination signal, the last client gone) cancels it at once.
    static constexpr int kNoAnswerLimitSeconds = 20;

    // A transaction that has finished already (a connect that failed at
    // once, say) gives the job its result at once.
    explicit EcuJob(const GuardedPtr<vorncom::EcuTransaction>& transaction);
    ~EcuJob() override;

    double progress() override;
    bool cancel() override;
    bool completed() const override;
    bool failed() override;
    String errorText() override;
    bool wait() override;
    bool cancelAndWait() override;
    std::vector<String> messages() override { return m_messages; }

    void onFinished();
    void onMessage(vorncom::CommsMsgLevel level, const String& text);

private:
    // Cancels the operation a wait gives up on, for the reason given, and
    // lets its abort end it, for a bounded time.
    bool abandon(vorncom::EcuTransaction& transaction, const String& reason);
    // Once the transaction has gone without telling its result: why, from
    // what its requests and messages said and the state of the link.
    void noteIfGone();

    GuardedPtr<vorncom::EcuTransaction> m_transaction;
    GuardedPtr<vorncom::Ecu> m_session;  // the session the operation ran on
    String m_title;
    vorncom::EcuError m_result = vorncom::ecu_error::kNoCommandExecuted;
    std::vector<String> m_messages;
    String m_noAnswerText;  // why a wait cancelled the operation
    String m_goneText;      // why it ended without a result
    String m_lastErrorMessage;
    vorncom::EcuError m_lastRequestError = 0;
    uint64_t m_replies = 0;  // replies to its requests, a sign of its progress
    SignalConnection m_finishedConnection;
    SignalConnection m_messageConnection;
    SignalConnection m_replyConnection;
    SignalConnection m_errorConnection;
    SignalConnection m_observerMessageConnection;
};

// Asks the user whether an existing output may be replaced: true for Yes.
// The windows of PC logging ask with a Yes/No box; without an asker every
// question is answered No.
using PcLogOverwriteQuestion = std::function<bool(const String& question)>;
void setPcLogOverwriteQuestion(PcLogOverwriteQuestion ask);

// Bits of the file options word of the automation server's export call.
inline constexpr unsigned kExportOverwriteAllowed = 1;
inline constexpr unsigned kExportOverwriteWithoutAsking = 2;

class PCLoggingExportJob : public Job {
public:
    PCLoggingExportJob();
    ~PCLoggingExportJob() override;

    // Starts the export unless the output exists and the options refuse to
    // replace it (startError then says why); false when nothing started.
    bool start(unsigned fileOptions, const PCLoggingExportSettings& settings);

    double progress() override;
    bool cancel() override;
    bool completed() const override { return m_finished; }
    bool failed() override;
    String errorText() override;
    bool wait() override;
    bool cancelAndWait() override;
    std::vector<String> messages() override { return m_messages; }

    PCLoggingExporter* exporter() const { return m_exporter.get(); }

private:
    void onFinished();

    bool m_finished = false;
    String m_startError;
    std::vector<String> m_messages;
    std::unique_ptr<PCLoggingExporter> m_exporter;
    SignalConnection m_exporterFinished;
};

}  // namespace vorn
