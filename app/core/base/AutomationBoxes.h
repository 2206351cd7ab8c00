#pragma once
// How application code shows warnings and errors. While an automation call
// runs on the calling thread nothing is shown: the text is kept for the
// automation objects to hand to their caller, and the answer is Cancel.
#include "framework/core/Exception.h"
#include "framework/core/String.h"
#include "framework/gui/shell/TaskDialog.h"

#include <string>
#include <vector>

class wxWindow;

namespace vorn {

// The text of the last message suppressed during an automation call (the
// framework's automation error text: one string for the whole process).
String& lastAutomationError();

// Marks the calling thread as inside an automation call for its lifetime
// (message boxes are kept as text, not shown), starting with no kept text
// and leaving none behind.
class AutomationCallScope {
public:
    AutomationCallScope();
    ~AutomationCallScope();
    AutomationCallScope(const AutomationCallScope&) = delete;
    AutomationCallScope& operator=(const AutomationCallScope&) = delete;
    // What the last suppressed box said.
    std::string text() const;
};

// The title is the program's name unless one is given.
int appMessageBox(const String& text, long style, wxWindow* parent = nullptr, const String& title = String());
int appErrorBox(const String& text, const String& detail, const std::vector<gui::wx::TaskDialogButton>& buttons,
                const String& title = String());
int appExceptionBox(const Exception& exception, const std::vector<gui::wx::TaskDialogButton>& buttons);

// ResourceNotFoundException and SendDelegateFailure are the core's
// (framework/core/Exception.h).

// The prompts of exceptions that escape an event handler go through these
// boxes: a non-fatal one as a warning, any other as an error whose Abort,
// Retry and Ignore buttons decide what happens next.
void installExceptionPrompts();

}  // namespace vorn
