#pragma once
// The dialog of a long operation: a heading, a message line or log, a detail
// line, a gauge, room for a derived dialog's controls and one button that
// aborts while the operation runs and closes the dialog once it finished.
// GUI thread only.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/gauge.h>
#include <wx/richtext/richtextbuffer.h>

#include <functional>

class wxBoxSizer;

namespace vorn::gui::wx {

class Button;
class Label;
class RichTextEdit;

// The framework's gauge.
class ProgressBar : public wxGauge, public GuardedObject {
public:
    ProgressBar(wxWindow* parent, wxWindowID id, int range, long style = wxGA_HORIZONTAL);
};

enum ProgressDialogFlag { LogText = 1, ExtraSizer = 2, NoHeader = 4 };

class ProgressDialog : public Dialog {
public:
    ProgressDialog(wxWindow* parent, const String& title, int flags, wxWindowID id = wxID_ANY,
                   long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER,
                   const Icon& abortIcon = Icon());

    void setRange(int range);
    void setValue(int value);
    // Negative: the gauge pulses.
    void setProgress(double fraction);
    void setDetail(const String& text);
    // Level 1 and 2 are the log's two highlighted styles.
    void addMessage(const String& text, int level, bool update);
    void appendStyledText(const String& text, const wxTextAttr& style);

    virtual void finish();
    virtual void abort();
    void abortIfRunning();
    bool Show(bool show = true) override;
    // Lays the parts out in the client area, but never below their least
    // sizes: a window smaller than that cuts them off at its edge.
    bool Layout() override;

    bool isFinished() const { return m_finished; }
    int lastValue() const { return m_lastValue; }
    RichTextEdit* log() const { return m_log; }
    Label* message() const { return m_message; }
    const wxTextAttr& level1Style() const { return m_level1Style; }
    const wxTextAttr& level2Style() const { return m_level2Style; }

    Signal<> aborted;

    // For derived dialogs and tests.
    wxBoxSizer* extraSizer() const { return m_extraSizer; }
    wxBoxSizer* contentSizer() const { return m_contentSizer; }
    Label* detail() const { return m_detail; }
    ProgressBar* gauge() const { return m_gauge; }
    Button* abortButton() const { return m_abortButton; }
    wxBoxSizer* buttonSizer() const { return m_buttonSizer; }

private:
    void onButton();
    bool endVisible() const;

    wxBoxSizer* m_extraSizer = nullptr;
    RichTextEdit* m_log = nullptr;
    Label* m_message = nullptr;
    Label* m_detail = nullptr;
    ProgressBar* m_gauge = nullptr;
    wxBoxSizer* m_contentSizer = nullptr;
    Button* m_abortButton = nullptr;
    wxBoxSizer* m_buttonSizer = nullptr;
    bool m_finished = false;
    int m_lastValue = 0;
    wxTextAttr m_defaultStyle, m_level1Style, m_level2Style;
};

// Tells a job's progress as a fraction from 0 to 1 (negative: unknown);
// false once the user asked to stop, and the job should then end soon.
using JobProgress = std::function<bool(double fraction)>;

// Runs work off the GUI thread and waits for it to end. A job done within a
// second leaves the screen as it was; a longer one brings up a modal
// progress dialog over parent (title and message, the fraction the job
// tells, a button that stops it) while the program's windows are drawn and
// answer. The job's exception is thrown here. False when the user stopped
// the job (whatever it threw then).
bool runWithProgress(wxWindow* parent, const String& title, const String& message,
                     const std::function<void(const JobProgress& progress)>& work);

}  // namespace vorn::gui::wx
