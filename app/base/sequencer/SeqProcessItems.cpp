#include "app/base/sequencer/SeqProcessItems.h"

#include <algorithm>

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqProperties.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"

#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/services/system/Process.h"
#include "framework/services/threads/Timer.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace vorn {

namespace {

void registerRunProcess() {
    SeqItemFactory::instance().registerClass(typeid(SeqItemRunProcess), String("SeqItemRunProcess"),
                                             [](CreationContext* context) -> SeqItem* {
                                                 return new SeqItemRunProcess(dynamic_cast<SequencerModel*>(context));
                                             });
}

// The executable's folder, also before the application has recorded it:
// never the working folder.
String programFolder() {
    const String folder = applicationFolder();
    if (!folder.empty()) return folder;
    return String(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
}

// A relative name is the executable's folder's; the result is absolute.
String inProgramFolder(const String& name) {
    wxFileName file(name);
    if (!file.IsAbsolute()) file.MakeAbsolute(programFolder());
    file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return String(file.GetFullPath());
}

String expandedText(SequencerEnv* env, const String& text, bool* ok) {
    if (!env) {
        *ok = true;
        return text;
    }
    try {
        return env->expandMacros(text, ok);
    } catch (const std::exception&) {
        *ok = false;
        return String();
    }
}

}  // namespace

CALVIX_REGISTER(registerRunProcess())

std::vector<String> splitCommandArguments(const String& text) {
    std::vector<String> words;
    std::wstring word;
    bool inWord = false;
    const std::wstring s = text.ToStdWstring();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r') {
            if (inWord) words.emplace_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == L'\\') {
            if (i + 1 < s.size()) word += s[++i];
            continue;
        }
        if (c == L'\'' || c == L'"') {
            const wchar_t quote = c;
            bool closed = false;
            for (++i; i < s.size(); ++i) {
                if (s[i] == quote) {
                    closed = true;
                    break;
                }
                if (quote == L'"' && s[i] == L'\\' && i + 1 < s.size() && (s[i + 1] == L'"' || s[i + 1] == L'\\'))
                    ++i;
                word += s[i];
            }
            if (!closed) throw std::runtime_error("Unclosed quote in the arguments.");
            continue;
        }
        word += c;
    }
    if (inWord) words.emplace_back(word);
    return words;
}

SeqItemRunProcess::SeqItemRunProcess(SequencerModel* model) : SeqItem(model) {
    setDefaultDescription(tr("Run Process"));
}

SeqItemRunProcess::~SeqItemRunProcess() {
    m_stopConnection.disconnect();
    release();
    closeOutput();
}

void SeqItemRunProcess::setBatch(bool batch) {
    m_isBatch = batch;
    notifyChanged();
}
void SeqItemRunProcess::setProgram(const String& program) {
    m_program = program;
    notifyChanged();
}
void SeqItemRunProcess::setArguments(const String& arguments) {
    m_arguments = arguments;
    notifyChanged();
}
void SeqItemRunProcess::setOutputVariable(const String& name) {
    m_outputVariable = name;
    notifyChanged();
}
void SeqItemRunProcess::setTraceOutput(bool on) {
    m_traceOutput = on;
    notifyChanged();
}
void SeqItemRunProcess::setCheckMethod(SeqValueCheckMethod method) {
    m_checkMethod = method;
    notifyChanged();
}
void SeqItemRunProcess::setCheckCode(int code) {
    m_checkCode = code;
    notifyChanged();
}
void SeqItemRunProcess::setOutputFile(const String& name) {
    m_outputFile = name;
    notifyChanged();
}

void SeqItemRunProcess::defineProperties(PropertyModel& model) {
    SeqItem::defineProperties(model);
    const String macros = macroHelpText();
    PropertyCategory* vars = model.findOrAddCategory(String("vars"), tr("Variables"));
    model.addProperty(makeSeqTextProperty("proc_outvar", tr("Process Output"),
                                          tr("Name of variable name in which the standard output/error of the "
                                             "process is stored.  This is limited to ~%0 KiB.")
                                              .arg(String("1024")),
                                          PropertyPolicy::SaveAlways, [this] { return m_outputVariable; },
                                          [this](const String& t) { setOutputVariable(t); }),
                      vars);
    PropertyCategory* process = model.findOrAddCategory(String("process"), tr("Process"));
    model.addProperty(makeFunctionProperty<bool>("is_batch", tr("Is Batch File"),
                                                 tr("Process as a shell script by passing it to /bin/sh."),
                                                 YesNoPolicy(PropertyPolicy::SaveAlways), [this] { return m_isBatch; },
                                                 [this](const bool& on) { setBatch(on); }),
                      process);
    model.addProperty(makeSeqTextProperty("proc_program", tr("Program"),
                                          tr("Executable / batch file to run.  For batch files, se the 'Is Batch "
                                             "File' property to true.") +
                                              macros,
                                          PropertyPolicy::SaveAlways, [this] { return m_program; },
                                          [this](const String& t) { setProgram(t); }),
                      process);
    model.addProperty(makeSeqTextProperty("proc_args", tr("Arguments"), tr("Command line arguments.") + macros,
                                          PropertyPolicy::SaveAlways, [this] { return m_arguments; },
                                          [this](const String& t) { setArguments(t); }),
                      process);
    PropertyCategory* result = model.findOrAddCategory(String("process_result"), tr("Process Result"));
    model.addProperty(makeFunctionProperty<SeqValueCheckMethod>(
                          "check_method", tr("Check Method"),
                          tr("Method for comparing process exit code with check result code"),
                          EnumPolicy<SeqValueCheckMethod>(PropertyPolicy::SaveAlways), [this] { return m_checkMethod; },
                          [this](const SeqValueCheckMethod& m) { setCheckMethod(m); }),
                      result);
    model.addProperty(makeFunctionProperty<int>("check_code", tr("Check Code"),
                                                tr("Value to comparing with process exit code"),
                                                SignedIntPolicy(PropertyPolicy::SaveAlways), [this] { return m_checkCode; },
                                                [this](const int& c) { setCheckCode(c); }),
                      result);
    model.addProperty(makeFunctionProperty<bool>(
                          "trace_output", tr("Trace Output"),
                          tr("Write standard output/error of the process to trace window."),
                          PropertyPolicyWithDefault<bool, YesNoPolicy>(true, PropertyPolicy::SaveIfChanged),
                          [this] { return m_traceOutput; }, [this](const bool& on) { setTraceOutput(on); }),
                      result);
    model.addProperty(makeSeqTextProperty("file_output", tr("Output File"),
                                          tr("Write standard output/error of the process to a file.  If the file "
                                             "exits, it will be overwritten.") +
                                              macros,
                                          PropertyPolicy::SaveAlways, [this] { return m_outputFile; },
                                          [this](const String& t) { setOutputFile(t); }),
                      result);
}

std::vector<String> SeqItemRunProcess::commandLine(const String& program,
                                                   const std::vector<String>& arguments) const {
    std::vector<String> line;
    if (m_isBatch) line.push_back(String("/bin/sh"));
    line.push_back(inProgramFolder(program));
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

void SeqItemRunProcess::closeOutput() { m_file.reset(); }

void SeqItemRunProcess::scheduleOutput() {
    if (m_outputTimer) return;
    m_outputTimer = TimerService::instance().singleShot(1);
    m_outputConnection = m_outputTimer->fired.connect([this] {
        m_outputConnection.disconnect();
        m_outputTimer.reset();
        onProcessOutput();
    }, this);
}

void SeqItemRunProcess::release() {
    m_outputConnection.disconnect();
    m_outputTimer.reset();
    for (SignalConnection& connection : m_connections) connection.disconnect();
    m_connections.clear();
    m_process.reset();
}

void SeqItemRunProcess::run() {
    // A child of an earlier run still running is killed: a new run must not
    // wait on the GUI thread for it.
    if (Process* old = m_process.get(); old && old->isRunning()) old->kill();
    release();
    m_stopConnection.disconnect();
    m_stopTimer.reset();
    m_stopping = false;
    m_killed = false;
    m_captured.clear();
    closeOutput();
    SequencerEnv* env = this->env();

    bool ok = false;
    const String file = expandedText(env, m_outputFile, &ok);
    if (!ok) {
        fail(tr("Failed to process macros in output file name: %0").arg(file));
        return;
    }
    if (!file.empty()) {
        const String path = inProgramFolder(file);
        auto stream = std::make_unique<std::ofstream>(toFsPath(path),
                                                      std::ios::binary | std::ios::trunc);
        if (!stream->is_open()) {
            fail(tr("Failed to open process capture output file:\n%0\n\n %1")
                     .arg(path)
                     .arg(String(wxString::FromUTF8(std::strerror(errno)))));
            return;
        }
        m_file = std::move(stream);
    }
    const String program = expandedText(env, m_program, &ok);
    if (!ok) {
        fail(tr("Failed to process macros in program name: %0").arg(program));
        return;
    }
    // The words are split before their macros are expanded, so a value
    // holding blanks or quotes stays one argument.
    std::vector<String> words;
    try {
        words = splitCommandArguments(m_arguments);
    } catch (const std::exception& error) {
        fail(tr("Failed to start process: ") + String(wxString::FromUTF8(error.what())));
        return;
    }
    for (String& word : words) {
        word = expandedText(env, word, &ok);
        if (!ok) {
            fail(tr("Failed to process macros in arguments: %0").arg(word));
            return;
        }
    }
    const std::vector<String> line = commandLine(program, words);

    m_process = new Process();
    m_process->setMergeError(true);
    m_connections.push_back(
        m_process->statusChanged().connect([this](int code, ProcessStatus status) { onProcessStatus(code, int(status)); },
                                           this));
    m_connections.push_back(m_process->outputAvailable().connect([this] { scheduleOutput(); }, this));
    try {
        m_process->start(line);
    } catch (const std::exception& error) {
        release();
        closeOutput();
        fail(tr("Failed to start process: ") + String(wxString::FromUTF8(error.what())));
    }
}

void SeqItemRunProcess::onProcessOutput() {
    Process* process = m_process.get();
    if (!process) return;
    const std::string chunk = process->takeOutput();
    if (chunk.empty()) return;
    if (m_traceOutput && m_stopping) {
        // Cancelled: the trace takes nothing more of a child that may go on
        // writing until it is killed; the count of what it left out is told.
        const auto characters = std::count_if(chunk.begin(), chunk.end(),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        traceOutputLeftOut(std::size_t(characters));
    } else if (m_traceOutput) {
        std::size_t length = chunk.size();
        if (length >= 2 && chunk[length - 2] == '\r' && chunk[length - 1] == '\n')
            length -= 2;
        else if (length >= 1 && chunk[length - 1] == '\n')
            length -= 1;
        traceOutput(detail::decodeUtf8(chunk.data(), length));
    }
    // The variable keeps the first part, at most the limit.
    if (!m_outputVariable.empty() && m_captured.size() < kCaptureLimit)
        m_captured.append(chunk, 0, std::min(chunk.size(), kCaptureLimit - m_captured.size()));
    if (m_file) m_file->write(chunk.data(), std::streamsize(chunk.size()));
}

void SeqItemRunProcess::onProcessStatus(int code, int statusValue) {
    // Output that came with the end is the run's too.
    onProcessOutput();
    closeOutput();
    m_stopConnection.disconnect();
    m_stopTimer.reset();
    if (!m_outputVariable.empty())
        if (SequencerEnv* env = this->env())
            env->setVariable(m_outputVariable, Variant(detail::decodeUtf8(m_captured.data(), m_captured.size())));
    const auto status = static_cast<ProcessStatus>(statusValue);
    if (m_stopping) {
        m_stopping = false;
        fail(m_killed ? tr("Process killed") : tr("Process closed"));
        return;
    }
    if (status == ProcessStatus::Exited) {
        if (checkResultCode(m_checkMethod, code, m_checkCode))
            pass();
        else
            fail(tr("Process returned an unexpected exit code: (%0)").arg(String(wxString::Format("%d", code))));
        return;
    }
    String reason;
    switch (status) {
        case ProcessStatus::FailedToStart: reason = tr("process failed to start"); break;
        case ProcessStatus::Killed: reason = tr("process killed"); break;
        case ProcessStatus::Closed: reason = tr("process closed"); break;
        case ProcessStatus::Crashed:
            reason = tr("process crashed, with exception code 0x%0")
                         .arg(String(wxString::Format("%08X", static_cast<uint32_t>(code))));
            break;
        default: break;
    }
    fail(tr("Process did not finish normally: ") + reason);
}

void SeqItemRunProcess::stopProcess() {
    Process* process = m_process.get();
    if (!process || !process->isRunning()) return;
    m_stopping = true;
    m_killed = false;
    m_stopWaitedMs = 0;
    process->close();
    onStopTick();
}

void SeqItemRunProcess::onStopTick() {
    Process* process = m_process.get();
    if (!process || !m_stopping) return;
    if (!process->isRunning()) return;  // its status is on its way
    if (m_stopWaitedMs >= m_killDelayMs) {
        m_killed = true;
        process->kill();
        return;
    }
    m_stopWaitedMs += kStopPollMs;
    m_stopTimer = TimerService::instance().singleShot(uint32_t(kStopPollMs));
    m_stopConnection = m_stopTimer->fired.connect([this] { onStopTick(); }, this);
}

void SeqItemRunProcess::cancel() {
    Process* process = m_process.get();
    if (!process || !process->isRunning()) {
        // Ended already: the status on its way ends the step, as the run is
        // canceling.
        if (!process) setState(SeqItemState::Canceled);
        return;
    }
    stopProcess();
}

}  // namespace vorn
