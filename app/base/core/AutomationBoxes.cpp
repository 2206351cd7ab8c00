#include "app/base/core/AutomationBoxes.h"

#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <atomic>
#include <utility>

namespace vorn {

namespace {

std::function<bool()>& unattendedCheck() {
    static std::function<bool()> check;
    return check;
}

bool inAutomationCall() { return gui::wx::automationCallDepth() != 0 || unattendedRun(); }

// A box that is not shown leaves its text for the automation client, and a
// line in the log, so that what the client missed can be read later too.
void keepForAutomation(const String& text) {
    lastAutomationError() = text;
    if (gui::wx::automationCallDepth() != 0)
        logging::warning(String("Automation call: box not shown: ") + text);
    else
        logging::warning(String("Unattended run: box not shown, answered Cancel: ") + text);
}

std::atomic<uint64_t> g_warningBoxesKept{0};
std::atomic<uint64_t> g_windowsWithheld{0};
// What the work of the outermost member call met that it could not get
// past: a warning kept, a question or a window withheld. GUI thread.
uint64_t g_callRefusals = 0;

// A question or a window that was not shown: what asked it did not get its
// answer, so it did not do what it was asked.
void keepRefusal(const String& text) {
    ++g_callRefusals;
    keepForAutomation(text);
}

// A warning or an error that was not shown: what it reported failed.
void keepWarningForAutomation(const String& text) {
    ++g_warningBoxesKept;
    keepRefusal(text);
}

// A box with only an OK button and no warning or error icon tells, and
// asks nothing.
bool isNote(long style) {
    return !(style & (wxYES_NO | wxCANCEL)) && !(style & (wxICON_EXCLAMATION | wxICON_ERROR));
}

std::vector<gui::wx::CustomDialogButton> dialogButtons(const std::vector<gui::wx::TaskDialogButton>& buttons) {
    std::vector<gui::wx::CustomDialogButton> out;
    for (const auto& b : buttons) {
        gui::wx::CustomDialogButton c;
        c.id = b.id;
        c.label = b.label;
        c.flags = b.flags;
        c.alignment = wxALIGN_RIGHT;
        c.icon = b.icon.hasSource() ? &b.icon : nullptr;
        out.push_back(c);
    }
    return out;
}

}  // namespace

String& lastAutomationError() { return gui::wx::automationLastError(); }

namespace {
std::atomic<uint64_t> g_memberCallsBegun{0};
}

void setUnattendedRun(std::function<bool()> unattended) { unattendedCheck() = std::move(unattended); }

bool unattendedRun() {
    const std::function<bool()>& check = unattendedCheck();
    return check && check();
}

bool withholdDialog(const String& text) {
    if (!inAutomationCall()) return false;
    keepRefusal(text);
    return true;
}

namespace {
std::atomic<bool> g_automatedRun{false};
}

void setAutomatedRun(bool automated) { g_automatedRun = automated; }

bool automatedRun() { return g_automatedRun; }

namespace {

bool& automationWork() {
    static bool work = false;
    return work;
}

}  // namespace

void noteAutomationWork() {
    if (gui::wx::automationCallDepth() != 0) automationWork() = true;
}

void noteUserRequest() { automationWork() = false; }

bool automationWorkUnderWay() { return automationWork(); }

uint32_t& automationFileOptions() {
    static uint32_t options = 0;
    return options;
}

uint64_t warningBoxesKept() { return g_warningBoxesKept.load(); }

String dialogNotShownReason(const String& whatItAsks, const char* userVerb) {
    if (automatedRun())
        return whatItAsks + String(", ") + tr("and a run started for automation has nobody to answer it");
    return whatItAsks + String(", ") +
           String(tr("which is not shown during an automation call; invoke the command deferred for the user to %1"))
               .arg(tr(userVerb));
}

namespace {

// The deferred request running now, the innermost one; null when none.
DeferredRunScope* g_deferredRun = nullptr;

}  // namespace

struct DeferredRunScope::State {
    DeferredRunScope* outer = nullptr;
    // What was in force before the request: put back as it ends, and while
    // a dialog of its own runs its loop.
    int outerDepth = 0;
    uint32_t outerOptions = 0;
    // The request's own, saved while it is put aside.
    int ownDepth = 0;
    uint32_t ownOptions = 0;
    const wxEventLoopBase* loop = nullptr;
    bool asideForLoop = false;
    // What the call it runs inside had met: the request's own adds nothing.
    uint64_t outerRefusals = 0;
};

namespace {

// A loop other than the request's own became the active one (a dialog the
// request opened runs its modal loop): what runs there is not the
// request's, so the state before it is put back until its loop is active
// again.
void deferredRunLoopActivated(wxEventLoopBase* loop) {
    DeferredRunScope* run = g_deferredRun;
    if (run) run->loopActivated(loop);
}

}  // namespace

void DeferredRunScope::loopActivated(const wxEventLoopBase* loop) {
    State& s = *m_state;
    const bool own = loop == s.loop;
    if (own == !s.asideForLoop) return;
    if (own) {
        s.asideForLoop = false;
        gui::wx::automationCallDepth() = s.ownDepth;
        automationFileOptions() = s.ownOptions;
    } else {
        s.asideForLoop = true;
        s.ownDepth = gui::wx::automationCallDepth();
        s.ownOptions = automationFileOptions();
        gui::wx::automationCallDepth() = s.outerDepth;
        automationFileOptions() = s.outerOptions;
    }
}

DeferredRunScope::DeferredRunScope(uint32_t fileOptions) : m_state(std::make_unique<State>()) {
    static const bool hooked = [] {
        gui::wx::App::setLoopActivated(&deferredRunLoopActivated);
        return true;
    }();
    (void)hooked;
    State& s = *m_state;
    s.outer = g_deferredRun;
    s.outerDepth = gui::wx::automationCallDepth();
    s.outerOptions = automationFileOptions();
    s.outerRefusals = g_callRefusals;
    s.loop = wxEventLoopBase::GetActive();
    // Whatever call the request runs inside of (one that let events run)
    // is not its own. In a run started for automation the request stays
    // a call: nobody is there to answer what it asks.
    if (automatedRun()) {
        if (gui::wx::automationCallDepth()++ == 0) {
            lastAutomationError() = String();
            ++g_memberCallsBegun;
        }
    } else {
        gui::wx::automationCallDepth() = 0;
        noteUserRequest();
    }
    automationFileOptions() = fileOptions;
    g_deferredRun = this;
}

bool DeferredRunScope::isAside() const { return m_state->asideForLoop; }

DeferredRunScope::~DeferredRunScope() {
    State& s = *m_state;
    gui::wx::automationCallDepth() = s.outerDepth;
    automationFileOptions() = s.outerOptions;
    g_callRefusals = s.outerRefusals;
    g_deferredRun = s.outer;
}

std::optional<uint32_t> questionOptions() {
    if (gui::wx::automationCallDepth() != 0) return automationFileOptions();
    if (g_deferredRun && !g_deferredRun->isAside()) return automationFileOptions();
    return std::nullopt;
}

bool skipDialogInAutomationCall(const String& text) {
    if (!inAutomationCall()) return false;
    keepRefusal(text);
    return true;
}

bool skipSideQuestionInAutomationCall(const String& text) {
    if (!inAutomationCall()) return false;
    keepForAutomation(text);
    return true;
}

namespace {

// The call depth at which a window for the user was let through; -1 while
// none is.
int g_userWindowDepth = -1;

bool userWindowAllowed() {
    return !automatedRun() && g_userWindowDepth >= 0 && g_userWindowDepth == gui::wx::automationCallDepth();
}

// A field's label ("Name:") names a field, not what the window is for.
bool isFieldLabel(const String& text) { return text.EndsWith(L":") && text.find(L' ') == String::npos; }

// The first text a dialog shows, depth first, that is no field's label:
// what it is about.
String firstText(const wxWindow* window) {
    for (const wxWindow* child : window->GetChildren()) {
        if (const auto* label = dynamic_cast<const wxStaticTextBase*>(child)) {
            const String text = String(label->GetLabelText()).Strip(wxString::both);
            if (!text.empty() && !isFieldLabel(text)) return text;
        }
        if (const String text = firstText(child); !text.empty()) return text;
    }
    return String();
}

String whatTheWindowAsks(wxDialog* dialog, bool& note) {
    note = false;
    String title = dialog->GetTitle();
    String text;
    String kind = tr("The window");
    if (const auto* box = dynamic_cast<const wxMessageDialogBase*>(dialog)) {
        kind = tr("The box");
        text = box->GetMessage();
        if (!box->GetExtendedMessage().empty()) text += String(L" ") + String(box->GetExtendedMessage());
        note = isNote(box->GetMessageDialogStyle());
    } else if (const auto* chooser = dynamic_cast<const wxFileDialogBase*>(dialog)) {
        if (title.empty()) title = chooser->GetMessage();
    } else if (const auto* folders = dynamic_cast<const wxDirDialogBase*>(dialog)) {
        if (title.empty()) title = folders->GetMessage();
    } else {
        text = firstText(dialog);
    }
    text = text.Strip(wxString::both);
    // A long text says what it asks in its first lines.
    constexpr int kLongest = 300;
    if (text.length() > kLongest) text = text.substr(0, kLongest) + String(L"...");
    String what = kind;
    if (!title.empty()) what += String(L" \"") + title + String(L"\"");
    if (!text.empty()) what += String(L": ") + text;
    return what;
}

int refuseModalWindow(wxDialog* dialog) {
    if (!dialog || !(automatedRun() || inAutomationCall()) || userWindowAllowed()) return wxID_NONE;
    bool note = false;
    const String reason = dialogNotShownReason(whatTheWindowAsks(dialog, note), "answer it");
    ++g_windowsWithheld;
    // A note only tells; whatever else is refused leaves its work undone.
    if (!note) ++g_callRefusals;
    // The code that asked may have said better what it asked: within a call
    // its reason stays.
    if (gui::wx::automationCallDepth() == 0 || lastAutomationError().empty()) lastAutomationError() = reason;
    if (gui::wx::automationCallDepth() != 0)
        logging::warning(String("Automation call: window not shown: ") + reason);
    else
        logging::warning(String("Unattended run: window not shown, answered Cancel: ") + reason);
    return wxID_CANCEL;
}

}  // namespace

void installModalWindowRule() { gui::wx::App::setModalRefusal(&refuseModalWindow); }

uint64_t windowsWithheld() { return g_windowsWithheld.load(); }

UserWindowScope::UserWindowScope() : m_outerDepth(g_userWindowDepth) {
    g_userWindowDepth = gui::wx::automationCallDepth();
}

UserWindowScope::~UserWindowScope() { g_userWindowDepth = m_outerDepth; }

namespace {
int g_permitDepth = -1;
}

UserWindowPermit::UserWindowPermit() : m_outerDepth(g_permitDepth) { g_permitDepth = gui::wx::automationCallDepth(); }

UserWindowPermit::~UserWindowPermit() { g_permitDepth = m_outerDepth; }

bool userWindowPermitted() {
    const int depth = gui::wx::automationCallDepth();
    return depth == 0 || depth == g_permitDepth;
}

OwnFailuresScope::OwnFailuresScope() : m_outerRefusals(g_callRefusals) {}

OwnFailuresScope::~OwnFailuresScope() { g_callRefusals = m_outerRefusals; }

bool memberCallWasRefused() { return g_callRefusals != 0; }

int appMessageBox(const String& text, long style, wxWindow* parent, const String& title) {
    if (inAutomationCall()) {
        keepWarningForAutomation(text);
        return wxID_CANCEL;
    }
    return gui::wx::AppMessageBox(text, style | wxICON_EXCLAMATION, parent, title);
}

int appErrorBox(const String& text, long style, wxWindow* parent) {
    if (inAutomationCall()) {
        keepWarningForAutomation(text);
        return wxID_CANCEL;
    }
    return gui::wx::AppMessageBox(text, style | wxICON_ERROR, parent);
}

int appBox(const String& text, long style, wxWindow* parent, const String& title) {
    if (inAutomationCall()) {
        if (isNote(style))
            keepForAutomation(text);
        else
            keepRefusal(text);
        return wxID_CANCEL;
    }
    return gui::wx::AppMessageBox(text, style, parent, title);
}

int appErrorBox(const String& text, const String& detail, const std::vector<gui::wx::TaskDialogButton>& buttons,
                const String& title) {
    if (inAutomationCall()) {
        keepWarningForAutomation(text);
        return wxID_CANCEL;
    }
    return gui::wx::AppDetailedMessageBox(text, detail, wxICON_ERROR, dialogButtons(buttons), title);
}

int appExceptionBox(const Exception& exception, const std::vector<gui::wx::TaskDialogButton>& buttons) {
    if (inAutomationCall()) {
        keepWarningForAutomation(exception.message());
        return wxID_CANCEL;
    }
    return appErrorBox(exception.message(), exception.detail(), buttons);
}

namespace {

// The boxes of escaping exceptions carry their own titles, not the
// program's name alone: they say what kind of failure they report.
void warnOfException(const String& title, const String& message) { appMessageBox(message, wxOK, nullptr, title); }

int askAfterException(const String& title, const String& text) {
    std::vector<gui::wx::TaskDialogButton> buttons(3);
    buttons[0].id = wxID_ABORT;
    buttons[0].label = tr("&Abort");
    buttons[1].id = wxID_RETRY;
    buttons[1].label = tr("&Retry");
    buttons[2].id = wxID_IGNORE;
    buttons[2].label = tr("&Ignore");
    buttons[2].flags = gui::wx::TaskDialogButton::Default;
    switch (appErrorBox(text, String(), buttons, title)) {
    case wxID_ABORT: return wxID_ABORT;
    case wxID_RETRY: return wxID_RETRY;
    // Closing the box, or a suppressed box during an automation call, tries
    // to go on rather than ending the process.
    default: return wxID_IGNORE;
    }
}

}  // namespace

void installExceptionPrompts() { gui::wx::App::setExceptionPrompts(&warnOfException, &askAfterException); }

AutomationCallScope::AutomationCallScope(uint32_t options) : m_outerOptions(gui::wx::automationCallOptions()) {
    ++gui::wx::automationCallDepth();
    gui::wx::automationCallOptions() = options;
    lastAutomationError() = String();
}

AutomationCallScope::AutomationCallScope(MemberCall)
    : m_outerOptions(gui::wx::automationCallOptions()), m_member(true) {
    // Only the outermost call starts with no text: nested calls add theirs.
    if (gui::wx::automationCallDepth()++ == 0) {
        lastAutomationError() = String();
        g_callRefusals = 0;
        ++g_memberCallsBegun;
    }
}

uint64_t automationMemberCallsBegun() { return g_memberCallsBegun.load(); }

AutomationCallScope::~AutomationCallScope() {
    --gui::wx::automationCallDepth();
    gui::wx::automationCallOptions() = m_outerOptions;
    if (!m_member) lastAutomationError() = String();
}

std::string AutomationCallScope::text() const { return lastAutomationError().utf8_string(); }

}  // namespace vorn
