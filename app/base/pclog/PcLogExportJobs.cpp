#include "app/base/pclog/PcLogExportJobs.h"

#include "app/base/pclog/PcLogExportChannels.h"
#include "ecu/operations/EcuTransaction.h"
#include "framework/core/Files.h"
#include "framework/core/Translator.h"

#include <wx/defs.h>
#include <wx/evtloop.h>

#include <chrono>
#include <thread>

namespace vorn {

namespace {

// What a job's wait does between two looks: the GUI stays responsive.
void processEventsThenPause() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

PcLogOverwriteQuestion& overwriteQuestion() {
    static PcLogOverwriteQuestion ask;
    return ask;
}

}  // namespace

void setPcLogOverwriteQuestion(PcLogOverwriteQuestion ask) { overwriteQuestion() = std::move(ask); }

Job::~Job() = default;

// ---- ECU jobs ----

EcuJob::EcuJob(const GuardedPtr<vorncom::EcuTransaction>& transaction) : m_transaction(transaction) {
    if (vorncom::EcuTransaction* t = m_transaction.get()) {
        m_finishedConnection = t->completed.connect([this](vorncom::EcuError, vorncom::EcuTransaction*) { onFinished(); },
                                                    this);
        m_messageConnection = t->messagePosted.connect(
            [this](vorncom::EcuTransaction*, const String& text, vorncom::CommsMsgLevel level) { onMessage(level, text); }, this);
    }
}

EcuJob::~EcuJob() = default;

double EcuJob::progress() {
    vorncom::EcuTransaction* t = m_transaction.get();
    if (!t) return 0.0;
    return t->result == vorncom::ecu_error::kNoCommandExecuted ? t->lastProgress : 1.0;
}

bool EcuJob::cancel() {
    vorncom::EcuTransaction* t = m_transaction.get();
    if (!t) return false;
    t->abort();
    return true;
}

bool EcuJob::completed() const {
    const vorncom::EcuTransaction* t = m_transaction.get();
    return !t || t->result != vorncom::ecu_error::kNoCommandExecuted;
}

bool EcuJob::failed() { return completed() && m_result != vorncom::ecu_error::kSuccess; }

String EcuJob::errorText() {
    return m_result == vorncom::ecu_error::kSuccess ? String() : vorncom::ecuErrorText(m_result);
}

bool EcuJob::wait() {
    if (!m_transaction) return true;
    while (m_transaction && m_transaction->result == vorncom::ecu_error::kNoCommandExecuted) processEventsThenPause();
    return m_result == vorncom::ecu_error::kSuccess;
}

bool EcuJob::cancelAndWait() { return cancel() ? wait() : false; }

void EcuJob::onFinished() {
    if (vorncom::EcuTransaction* t = m_transaction.get()) m_result = t->result;
    finished();
}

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
    m_exporterFinished.disconnect();
    m_exporter.reset();
}

bool PCLoggingExportJob::start(unsigned fileOptions, const PCLoggingExportSettings& settings) {
    if (fileExists(settings.outputPath)) {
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
    m_exporterFinished.disconnect();
    m_exporter = std::make_unique<PCLoggingExporter>(settings);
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
    while (m_exporter->isRunning()) processEventsThenPause();
    m_exporter->join();
    return m_exporter->succeeded();
}

bool PCLoggingExportJob::cancelAndWait() {
    if (!m_exporter) return true;
    m_exporter->stopAndJoin();
    return m_exporter->succeeded();
}

void PCLoggingExportJob::onFinished() {
    m_finished = true;
    finished();
}

}  // namespace vorn
