#pragma once
// The one family of message boxes of application code: warnings, errors,
// questions and notes. While an automation call runs on the calling thread
// nothing is shown: the text is kept for the automation objects to hand to
// their caller, and the answer is Cancel.
#include "framework/core/Exception.h"
#include "framework/core/String.h"
#include "framework/gui/shell/TaskDialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxWindow;
class wxEventLoopBase;

namespace vorn {

// The text of the last message suppressed during an automation call (the
// framework's automation error text: one string for the whole process).
String& lastAutomationError();
// How many outermost member scopes have begun (a count of this process): a
// caller of a member tells by it whether the member opened its scope, and
// so whether the text is the member's own.
uint64_t automationMemberCallsBegun();

// Marks the calling thread as inside an automation call for its lifetime
// (message boxes are kept as text, not shown), starting with no kept text
// and leaving none behind. The call's options word holds meanwhile.
class AutomationCallScope {
public:
    explicit AutomationCallScope(uint32_t options = 0);
    // The scope of an automation server member: the outermost one clears the
    // kept text on entry, and the text outlives the scope, so that the client
    // can read it after the call; the options word stays the caller's.
    struct MemberCall {};
    explicit AutomationCallScope(MemberCall);
    ~AutomationCallScope();
    AutomationCallScope(const AutomationCallScope&) = delete;
    AutomationCallScope& operator=(const AutomationCallScope&) = delete;
    // What the last suppressed box said.
    std::string text() const;

private:
    uint32_t m_outerOptions;
    bool m_member = false;
};

// Whether nobody may be there to answer a question: the program was started
// for automation, or a client drives it. Then every box and question of
// application code behaves as during an automation call, inside a call or
// not: nothing is shown, the text is kept and logged, the answer is Cancel
// (the empty layout, for the layout questions). Set once at start-up; false
// until then.
void setUnattendedRun(std::function<bool()> unattended);
bool unattendedRun();
// A dialog of application code that is no box (an object picker) follows
// the boxes' rule: while nobody may be there to answer it is not shown, its
// text is kept and logged as a box's is, and true says so.
bool withholdDialog(const String& text);

// Whether the program was started for automation: nobody is at it at all,
// so not even a question a client asks to be put to the user is shown.
// Set once at start-up; false until then.
void setAutomatedRun(bool automated);
bool automatedRun();

// Who asked for the ECU work under way, for a run that a client drives
// beside its user: work a member call starts (a connect, a transfer) is
// the client's, and what that work asks after the call has returned (the
// safety warning, a question its events raise) is the client's too; the
// user's own hand (a click, a key, a menu command) makes what follows the
// user's again. Nothing is the client's at start-up. GUI thread only.
// noteAutomationWork marks the client's work inside a member call and does
// nothing outside one.
void noteAutomationWork();
void noteUserRequest();
bool automationWorkUnderWay();

// The file options word the running automation member put in force (the
// automation server's file option flags: 1 overwrite allowed, 2 overwrite
// without asking, 4 discard modified, 8 ask to save modified, 16 recent
// files); 0 at start-up and outside such a member. GUI thread only.
uint32_t& automationFileOptions();

// A client's request that runs after its call has answered (a deferred
// command, click or key press) is the user's: in the interactive program
// its boxes, pickers and choosers are shown for the user; in a run started
// for automation, where nobody is there, they are refused at once with the
// reason kept, as in a call. Its file options answer the questions options
// answer (the save question), and only its own: while a dialog it opened
// runs an event loop of its own, what asks meanwhile asks under its own
// call, or as the user's own when it has none. GUI thread only.
class DeferredRunScope {
public:
    explicit DeferredRunScope(uint32_t fileOptions);
    ~DeferredRunScope();
    DeferredRunScope(const DeferredRunScope&) = delete;
    DeferredRunScope& operator=(const DeferredRunScope&) = delete;
    // The toolkit made the loop the active one.
    void loopActivated(const wxEventLoopBase* loop);
    // Whether a loop of a dialog it opened runs now.
    bool isAside() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The file options that answer a question asked now: the running member
// call's, or a deferred request's while its own code asks; none when the
// question is the user's own (or nobody's, in a run started for
// automation). GUI thread only.
std::optional<uint32_t> questionOptions();

// How many warning and error boxes have been kept rather than shown (a
// count of this process): a request that compares it before and after
// tells whether what it ran met a failure it would have shown.
uint64_t warningBoxesKept();

// Every modal window of the program (a box, a dialog, a chooser, a picker,
// a wizard run modally) passes one rule before it shows, the toolkit's
// modal-dialog hook: in a run started for automation always, and while a
// member call runs on the GUI thread (or, beside a client, the ECU work it
// started), nobody may be there to answer it, so it is refused before it
// shows: its ShowModal answers wxID_CANCEL at once, its title and what it
// asks become the kept reason (a reason kept first in the call, by the code
// that knew better what it asked, stays), a line goes to the log and it is
// counted. A deferred request's windows in the interactive program are the
// user's, and so is what a dialog of its own asks from its loop. Installed
// once at start-up; installing again changes nothing.
void installModalWindowRule();
// How many modal windows the rule refused (a count of this process).
uint64_t windowsWithheld();

// A window that the running member call's own description puts to the user
// (the port picker of a connect, the save question its options ask for):
// in the interactive program it is shown inside the call while the scope
// lives, and so is what it opens in turn; a run started for automation
// still refuses it, with nobody there. Not for calls nested deeper. GUI
// thread only.
class UserWindowScope {
public:
    UserWindowScope();
    ~UserWindowScope();
    UserWindowScope(const UserWindowScope&) = delete;
    UserWindowScope& operator=(const UserWindowScope&) = delete;

private:
    int m_outerDepth;
};

// A member whose own description puts a window of its work to the user in
// the interactive program (a connect asks for the port when none is
// selected) holds a permit for its duration; the code that opens that
// window opens a UserWindowScope when the permit is there. GUI thread only.
class UserWindowPermit {
public:
    UserWindowPermit();
    ~UserWindowPermit();
    UserWindowPermit(const UserWindowPermit&) = delete;
    UserWindowPermit& operator=(const UserWindowPermit&) = delete;

private:
    int m_outerDepth;
};
// Whether a window may go to the user now: no call runs, or the running
// one holds a permit.
bool userWindowPermitted();

// Whether the work of the outermost member call that ran last (or runs now)
// withheld a window or kept a warning: then it did not do what it was
// asked, whatever it answered. A deferred request that runs inside the call
// (events let run) adds nothing to it. GUI thread only.
bool memberCallWasRefused();

// Work whose failures reach the caller by a road of their own (a client's
// script, whose errors the script catches or hands back as its own): what
// it withheld or kept while the scope lives does not fail the member that
// ran it. GUI thread only.
class OwnFailuresScope {
public:
    OwnFailuresScope();
    ~OwnFailuresScope();
    OwnFailuresScope(const OwnFailuresScope&) = delete;
    OwnFailuresScope& operator=(const OwnFailuresScope&) = delete;

private:
    uint64_t m_outerRefusals;
};

// Why a dialog of a command is not shown, after what it would ask
// ("Pick Channel(s): the objects are chosen in a dialog"): a client's
// call cannot answer it (the user can, when the command is invoked
// deferred), or a run started for automation has nobody to.
String dialogNotShownReason(const String& whatItAsks, const char* userVerb);

// The boxes of application code. Each shows the framework's box (logged,
// themed, the splash closed first) and answers with the button pressed;
// while an automation call runs on the calling thread each shows nothing,
// keeps its text as lastAutomationError and answers wxID_CANCEL. The title
// is the program's name unless one is given.

// A warning: the style plus the warning icon.
int appMessageBox(const String& text, long style, wxWindow* parent = nullptr, const String& title = String());
// An error: the style plus the error icon.
int appErrorBox(const String& text, long style, wxWindow* parent = nullptr);
// A question or a note: the style as given, its own icon included.
int appBox(const String& text, long style, wxWindow* parent = nullptr, const String& title = String());
// An error with details below the text and buttons of its own.
int appErrorBox(const String& text, const String& detail, const std::vector<gui::wx::TaskDialogButton>& buttons,
                const String& title = String());
// The same with a vorn::Exception's message and detail.
int appExceptionBox(const Exception& exception, const std::vector<gui::wx::TaskDialogButton>& buttons);

// A window of application code that asks the user something and is not one
// of the boxes above (a chooser, a task dialog): while an automation call
// runs on the calling thread, or in an unattended run, nobody may be there
// to answer it, so it is not shown; its text is kept and logged as a box's is, and true tells the
// caller to go on as if the user had cancelled.
bool skipDialogInAutomationCall(const String& text);

// The same for a question that only settles what comes with the work (which
// layout goes with a definition), whose answer Cancel (none, the empty
// layout) leaves the work done as asked: a call that meets it has not
// failed for it.
bool skipSideQuestionInAutomationCall(const String& text);

// ResourceNotFoundException and SendDelegateFailure are the core's
// (framework/core/Exception.h).

// The prompts of exceptions that escape an event handler go through these
// boxes: a non-fatal one as a warning, any other as an error whose Abort,
// Retry and Ignore buttons decide what happens next.
void installExceptionPrompts();

}  // namespace vorn
