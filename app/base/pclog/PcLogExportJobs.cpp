/*
 * Follows long operations from the GUI thread and turns their signals into a result, messages and
 * an error text. For an ECU operation the signal callbacks write replies, messages and errors into
 * the job, and its wait compares these between short rounds of event handling to tell a working
 * operation from a stuck one. A PC-log export works on the exporter's own thread, so its job
 * checks the thread and takes the result once it has ended. Both waits watch for a request to end
 * the program, and both jobs store their outcome before they raise their own finished signal.
 */
#include "app/base/pclog/PcLogExportJobs.h"

#include "app/base/pclog/PcLogExportChannels.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/platform/TerminationRequests.h"

#include <wx/defs.h>
#include <wx/evtloop.h>

#include <chrono>
#include <thread>

namespace vorn {

namespace {

// What a job's wait does between two looks: the GUI stays responsive.
void processEventsThenPause() {
    // The handlers run here may complete or destroy what the caller waits for, so callers must
    // read their pointers and results again afterwards. Without an active event loop this is only
    // the pause.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Built on first use, so it can be set during static initialisation too. It holds an empty
// function until a question is set.
PcLogOverwriteQuestion& overwriteQuestion() {
    static PcLogOverwriteQuestion ask;
    return ask;
}

}  // namespace

void setPcLogOverwriteQuestion(PcLogOverwriteQuestion ask) { overwriteQuestion() = std::move(ask); }

Job::~Job() = default;

// ---- ECU jobs ----

EcuJob::EcuJob(const GuardedPtr<vorncom::EcuTransaction>& transaction) : m_transaction(transaction) {
    // A transaction that has gone already leaves no title, no connections and the result
    // kNoCommandExecuted. The job then counts as completed and failed from the start.
    if (vorncom::EcuTransaction* t = m_transaction.get()) {
        m_session = t->ecu;
        m_title = t->title;
        // Its finished signal has gone out before the job could hear it.
        if (t->result != vorncom::ecu_error::kNoCommandExecuted) m_result = t->result;
        m_finishedConnection = t->completed.connect([this](vorncom::EcuError, vorncom::EcuTransaction*) { onFinished(); },
                                                    this);
        m_messageConnection = t->messagePosted.connect(
            [this](vorncom::EcuTransaction*, const String& text, vorncom::CommsMsgLevel level) { onMessage(level, text); }, this);
        // What the operation's requests report, those of the operations it
        // runs first included: the signs of its progress, and the cause when
        // it ends without a result.
        m_replyConnection =
            t->signals.operation->connect([this](const vorncom::EcuOperation&, int) { ++m_replies; }, this);
        m_errorConnection = t->signals.error->connect(
            [this](vorncom::EcuError code, int) {
                // Success codes are skipped so that a later good request does not wipe out the
                // last known cause of trouble.
                if (code != vorncom::ecu_error::kSuccess) m_lastRequestError = code;
            },
            this);
        m_observerMessageConnection = t->signals.message->connect(
            [this](const String& text, vorncom::CommsMsgLevel level, int) {
                // Messages of every level count as a sign of life, but only error texts are kept
                // for noteIfGone().
                ++m_replies;
                if (level == vorncom::MsgError) m_lastErrorMessage = text;
            },
            this);
    }
}

EcuJob::~EcuJob() = default;

// Once there is a result this reads 1.0, for a failure as well as for a success.
double EcuJob::progress() {
    vorncom::EcuTransaction* t = m_transaction.get();
    if (!t) return 0.0;
    return t->result == vorncom::ecu_error::kNoCommandExecuted ? t->lastProgress : 1.0;
}

// True says that the abort was asked for, not that the operation succeeded or was still running.
bool EcuJob::cancel() {
    vorncom::EcuTransaction* t = m_transaction.get();
    if (!t) return false;
    t->abort();
    return true;
}

// kNoCommandExecuted doubles as the mark of an operation still under way. A transaction that has
// gone counts as completed, so that a client polling the job comes to an end.
bool EcuJob::completed() const {
    const vorncom::EcuTransaction* t = m_transaction.get();
    return !t || t->result != vorncom::ecu_error::kNoCommandExecuted;
}

// Judged by the job's own copy of the result, which outlives the transaction. If that went without
// a result, the copy still holds kNoCommandExecuted and the job has failed.
bool EcuJob::failed() { return completed() && m_result != vorncom::ecu_error::kSuccess; }

// The reason a wait gave up comes first, since the result code left by the abort would not tell
// it. Next comes the cause noted for a vanished transaction, and last the text of the code.
String EcuJob::errorText() {
    if (!m_noAnswerText.empty()) return m_noAnswerText;
    noteIfGone();
    if (!m_goneText.empty()) return m_goneText;
    return m_result == vorncom::ecu_error::kSuccess ? String() : vorncom::ecuErrorText(m_result);
}

// Acts once, and only for a transaction that went without a result. The first text is kept, so a
// later change of the link does not alter the explanation.
void EcuJob::noteIfGone() {
    if (m_transaction || m_result != vorncom::ecu_error::kNoCommandExecuted || !m_goneText.empty()) return;
    // The code alone ("No command executed") would name no cause.
    String cause;
    // The most specific cause wins: a request's error code, then the last error message, then the
    // state of the link as it is now.
    if (m_lastRequestError != vorncom::ecu_error::kSuccess) {
        cause = vorncom::ecuErrorText(m_lastRequestError);
    } else if (!m_lastErrorMessage.empty()) {
        cause = m_lastErrorMessage;
    } else {
        const vorncom::Ecu* session = m_session.get();
        const vorncom::IEcuComms* comms = session ? session->comms() : nullptr;
        if (!session || !comms)
            cause = tr("the connection to the ECU was closed");
        else if (!vorncom::CommsStatus{comms->statusWord()}.isOnline())
            cause = tr("the link to the ECU went offline");
        else
            cause = tr("it was stopped before it reported a result");
    }
    // With the title "Connect" and an offline link this reads "Connect did not finish: the link to
    // the ECU went offline".
    m_goneText = tr("%0 did not finish: %1").arg(m_title.empty() ? tr("The ECU operation") : m_title).arg(cause);
}

namespace {

// Whether the ECU answers as things stand: the link is online and has had
// no comms errors lately.
bool ecuAnswers(const vorncom::EcuTransaction& t) {
    // The answer only picks the wording of the reason in wait(); the operation is cancelled either
    // way.
    const vorncom::Ecu* session = t.ecu.get();
    const vorncom::IEcuComms* comms = session ? session->comms() : nullptr;
    if (!comms) return false;
    const vorncom::CommsStatus status{comms->statusWord()};
    return status.isOnline() && !status.hasErrors();
}

}  // namespace

bool EcuJob::wait() {
    if (!m_transaction) return true;
    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::seconds(kNoAnswerLimitSeconds);
    // Only a change from this value ends the wait, so a request made before the call does not
    // count.
    const uint64_t endRequests = platform::terminationRequests();
    logging::info(String("EcuJob::wait: ") + m_transaction->title);
    // The operation's last sign of life: its progress, a message, a reply to
    // one of its requests. A link that answers is none: an operation stuck
    // on a healthy link is given up as one on a silent link is.
    double progressSeen = m_transaction->lastProgress;
    std::size_t messagesSeen = m_messages.size();
    uint64_t repliesSeen = m_replies;
    auto lastSign = Clock::now();
    // Built from the job's copy of the title before the loop, because the transaction may be gone
    // when the text is needed.
    const String endedText = tr("%0: the program was asked to end, so the operation was cancelled.").arg(m_title);
    while (m_transaction && m_transaction->result == vorncom::ecu_error::kNoCommandExecuted) {
        processEventsThenPause();
        // Fetched again in each round, since the events just handled may have destroyed the
        // transaction.
        vorncom::EcuTransaction* t = m_transaction.get();
        const bool ending = platform::terminationRequests() != endRequests;
        if (!t || t->result != vorncom::ecu_error::kNoCommandExecuted) {
            // The close that the request began (it runs from the events
            // let through here) has ended the operation already.
            if (ending && m_result != vorncom::ecu_error::kSuccess) {
                m_noAnswerText = endedText;
                logging::warning(m_noAnswerText);
            }
            break;
        }
        // The program is to end: the wait must not hold it.
        if (ending) return abandon(*t, endedText);
        // Any difference counts, a progress value that falls back included. With the limit of 20
        // seconds, a reply 15 seconds into the wait lets it run until second 35.
        if (t->lastProgress != progressSeen || m_messages.size() != messagesSeen || m_replies != repliesSeen) {
            progressSeen = t->lastProgress;
            messagesSeen = m_messages.size();
            repliesSeen = m_replies;
            lastSign = Clock::now();
            continue;
        }
        if (Clock::now() - lastSign < limit) continue;
        const String reason =
            ecuAnswers(*t)
                ? tr("%0: the operation has made no progress for %1 seconds while the ECU answers, so it was "
                     "cancelled.")
                : tr("%0: the ECU has not answered for %1 seconds, so the operation was cancelled.");
        return abandon(*t, reason.arg(t->title).arg(kNoAnswerLimitSeconds));
    }
    // Reached when the operation has a result or its transaction has gone; for the latter the
    // cause is noted now, while the link state is still close to that moment.
    noteIfGone();
    return m_result == vorncom::ecu_error::kSuccess;
}

bool EcuJob::abandon(vorncom::EcuTransaction& transaction, const String& reason) {
    // Set before the abort, so that a listener told of the end during the abort already finds the
    // reason in errorText().
    m_noAnswerText = reason;
    logging::warning(m_noAnswerText);
    transaction.abort();
    // The abort ends it at once; the transaction is not waited on again.
    using Clock = std::chrono::steady_clock;
    const auto abortEnd = Clock::now() + std::chrono::seconds(10);
    // Checks the guarded member and not the reference passed in, which may dangle once events have
    // run. The time limit keeps an abort that brings no result from holding the caller.
    while (m_transaction && m_transaction->result == vorncom::ecu_error::kNoCommandExecuted && Clock::now() < abortEnd)
        processEventsThenPause();
    return false;
}

// When the transaction has gone there is nothing to cancel, and the answer is false without a
// wait.
bool EcuJob::cancelAndWait() { return cancel() ? wait() : false; }

void EcuJob::onFinished() {
    // The result is copied before the job's own signal goes out, so its listeners can already read
    // it.
    if (vorncom::EcuTransaction* t = m_transaction.get()) m_result = t->result;
    finished();
}

// The level survives only as a prefix of the text. The growing list also serves wait() as a sign
// of progress.
void EcuJob::onMessage(vorncom::CommsMsgLevel level, const String& text) {
    if (level == vorncom::MsgWarning)
        m_messages.push_back(String("[Warning] ") + text);
    else if (level == vorncom::MsgError)
        m_messages.push_back(String("[Error] ") + text);
    else
        m_messages.push_back(text);
}

// ---- PC-log export jobs ----

PCLoggingExportJob::PCLoggingExportJob() = default;

PCLoggingExportJob::~PCLoggingExportJob() {
    // Disconnected first, so that nothing raised while the exporter is destroyed calls back into
    // this job.
    m_exporterFinished.disconnect();
    m_exporter.reset();
}

bool PCLoggingExportJob::start(unsigned fileOptions, const PCLoggingExportSettings& settings) {
    if (fileExists(settings.outputPath)) {
        // The options matter only for an existing file: 0 refuses, 1 asks, 3 replaces without
        // asking. The second bit alone still refuses, as this test comes first.
        if ((fileOptions & kExportOverwriteAllowed) == 0) {
            m_startError = tr("Overwrite of file disabled in file options.");
            return false;
        }
        if ((fileOptions & kExportOverwriteWithoutAsking) == 0) {
            String question = tr("Export log: Overwrite file?\n%0");
            question.Replace("%0", settings.outputPath);
            if (!overwriteQuestion() || !overwriteQuestion()(question)) {
                m_startError = tr("Overwrite of file cancelled by user.");
                return false;
            }
        }
    }
    // On a repeated start the old exporter must not report its end as that of the new one.
    m_exporterFinished.disconnect();
    m_exporter = std::make_unique<PCLoggingExporter>(settings);
    // Connected before the thread starts, so that even a very short export cannot finish unheard.
    m_exporterFinished = m_exporter->finished.connect([this] { onFinished(); }, this);
    m_exporter->start();
    return true;
}

double PCLoggingExportJob::progress() { return m_exporter ? m_exporter->progress() : 0.0; }

bool PCLoggingExportJob::cancel() {
    if (!m_exporter) return false;
    m_exporter->requestStop();
    return true;
}

// m_finished has to be tested first: while the export runs, errorText() already answers "Export
// failed." because nothing has succeeded yet.
bool PCLoggingExportJob::failed() { return m_finished && !errorText().empty(); }

String PCLoggingExportJob::errorText() {
    if (!m_startError.empty()) return m_startError;
    if (!m_exporter) return tr("Export was not started.");
    if (m_exporter->succeeded()) return String();
    const String text = m_exporter->errorText();
    return text.empty() ? tr("Export failed.") : text;
}

bool PCLoggingExportJob::wait() {
    if (!m_exporter) return true;
    const uint64_t endRequests = platform::terminationRequests();
    // Watches the thread and not m_finished, which is set only when the exporter's signal arrives.
    while (m_exporter->isRunning()) {
        processEventsThenPause();
        // The program is to end: the export stops rather than hold it.
        if (platform::terminationRequests() != endRequests) {
            logging::warning(tr("Export log: the program was asked to end, so the export was stopped."));
            return cancelAndWait();
        }
    }
    m_exporter->join();
    return m_exporter->succeeded();
}

bool PCLoggingExportJob::cancelAndWait() {
    if (!m_exporter) return true;
    m_exporter->stopAndJoin();
    // The exporter decides the outcome: an export that had succeeded before the stop took effect
    // still counts as a success.
    return m_exporter->succeeded();
}

void PCLoggingExportJob::onFinished() {
    // Set before the signal, so that a listener asking completed() gets true.
    m_finished = true;
    finished();
}

}  // namespace vorn
