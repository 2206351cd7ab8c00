#pragma once
// The question a log download asks once the log was read: keep the log in
// the ECU, erase it, or cancel the download.

#include "framework/gui/shell/TaskDialog.h"

class wxWindow;

// The answers, as the download transaction's erase callback returns them.
enum LogEraseAnswer : int { kKeepLogInEcu = 0, kEraseLogInEcu = 1, kCancelLogDownload = 2 };

class LogDownloadEraseDialog : public vorn::gui::wx::TaskDialog {
public:
    static constexpr int kDontEraseId = 5108;
    static constexpr int kEraseId = 5038;

    explicit LogDownloadEraseDialog(wxWindow* parent);
};

// Shows the dialog modally: "Don't Erase" keeps, "Erase ECU" erases, and
// "&Cancel" or the close box cancel.
LogEraseAnswer askEraseLog(wxWindow* parent);
// The answer of a dialog result.
LogEraseAnswer eraseAnswerOf(int result);
