/*
 * Builds the dialog that reports on a long operation, and runs a job on a worker thread while the
 * GUI thread waits for it. Text goes to the log or the message label, whichever was made, and a
 * fraction becomes a step of the gauge. One flag, m_finished, decides whether the button aborts or
 * closes. In runWithProgress both threads meet in one shared block: the worker writes the fraction
 * and its end there, and a timer on the GUI thread polls them, moves the gauge and ends the modal
 * loop.
 */
#include "framework/gui/shell/ProgressDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/App.h"

#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <cmath>

namespace vorn::gui::wx {

ProgressBar::ProgressBar(wxWindow* parent, wxWindowID id, int range, long style)
    : wxGauge(parent, id, range, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, "gauge") {}

namespace {

// On a dark theme the lightness is inverted, as these colours are picked for text on a light
// background.
wxColour progressLogColour(const wxColour& colour) {
    if (!App::isDarkTheme()) return colour;
    unsigned char r = colour.Red(), g = colour.Green(), b = colour.Blue();
    invertLightness(r, g, b);
    return wxColour(r, g, b);
}

}  // namespace

ProgressDialog::ProgressDialog(wxWindow* parent, const String& title, int flags, wxWindowID id, long style,
                               const Icon& abortIcon)
    : Dialog(parent, title, style, id, wxString()) {
    const int gap = defaultSpacing();
    LabelDivider* heading = (flags & NoHeader) ? nullptr : new LabelDivider(this, tr("Progress"));
    // Exactly one of m_log and m_message is made. The other stays null, and the methods below test
    // m_log to tell which mode they are in.
    if (flags & LogText) {
        m_log = new RichTextEdit(this, wxString(), wxTE_READONLY | wxTE_MULTILINE);
        m_log->SetMinSize(scaleSize(this, 200, 64));
    } else {
        m_message = new Label(this, wxString());
    }
    m_detail = new Label(this, wxString());
    m_gauge = new ProgressBar(this, wxID_ANY, 100);
    auto* rule = new LabelDivider(this, wxString());
    m_abortButton = abortIcon.hasSource() ? new Button(this, abortIcon, tr("&Abort"))
                                          : new Button(this, tr("&Abort"));
    m_abortButton->clicked.connect(this, &ProgressDialog::onButton);

    auto* main = new wxBoxSizer(wxVERTICAL);
    if (heading) main->Add(heading, 0, wxEXPAND | wxALL, gap);
    if (m_log) main->Add(m_log, 1, wxEXPAND | wxALL, gap);
    else main->Add(m_message, 0, wxEXPAND | wxALL, gap);
    main->Add(m_detail, 0, wxEXPAND | wxALL, gap);
    main->Add(m_gauge, 0, wxEXPAND | wxALL, gap);

    m_buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    m_buttonSizer->AddStretchSpacer();
    m_buttonSizer->Add(m_abortButton, 0, wxEXPAND);

    m_contentSizer = new wxBoxSizer(wxVERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (flags & ExtraSizer) {
        m_extraSizer = new wxBoxSizer(wxVERTICAL);
        column->Add(m_extraSizer, 0, wxEXPAND);
    }
    // Spare height goes to the log if there is one, otherwise to the content sizer, where a
    // derived dialog puts its controls.
    column->Add(main, m_log ? 1 : 0, wxEXPAND);
    column->Add(m_contentSizer, m_log ? 0 : 1, wxEXPAND);
    column->Add(rule, 0, wxEXPAND);
    column->Add(m_buttonSizer, 0, wxEXPAND | wxTOP, gap);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, gap);
    SetSizer(outer);

    Fit();
    wxSize size = GetSize();
    // Raises each dimension on its own: at a scale of 1, a fitted 320 by 210 becomes 400 by 210.
    // The result is also the minimum, so the dialog can't be made smaller than it opens.
    size.IncTo(scaleSize(this, 400, 180));
    SetSize(size);
    SetMinSize(size);
    Centre(wxBOTH);

    m_defaultStyle = m_log ? m_log->GetDefaultStyle() : wxTextAttr();
    m_level1Style = m_defaultStyle;
    m_level1Style.SetTextColour(progressLogColour(wxColour(170, 0, 0)));
    m_level2Style = m_defaultStyle;
    m_level2Style.SetTextColour(progressLogColour(wxColour(170, 170, 0)));
}

void ProgressDialog::setRange(int range) { m_gauge->SetRange(range); }

void ProgressDialog::setValue(int value) {
    // Jobs may report far more often than the gauge can move, so a repeated value costs nothing.
    if (value == m_lastValue) return;
    m_lastValue = value;
    m_gauge->SetValue(value);
}

void ProgressDialog::setProgress(double fraction) {
    if (fraction < 0) {
        // Forgets the last value, so that the next real one reaches the gauge and ends the
        // pulsing, even if it equals the one before.
        m_lastValue = -1;
        m_gauge->Pulse();
        return;
    }
    // Truncates: with a range of 100, 0.999 gives 99, and the gauge is full only once 1.0 is told.
    setValue(int(std::trunc(m_gauge->GetRange() * fraction)));
}

void ProgressDialog::setDetail(const String& text) { m_detail->SetLabel(text); }

// Needs m_log; both callers return earlier when there is none.
bool ProgressDialog::endVisible() const { return m_log->IsPositionVisible(m_log->GetLastPosition()); }

// Without a log the text replaces the label and the level has no effect; with one it is added as a
// new line.
void ProgressDialog::addMessage(const String& text, int level, bool update) {
    if (!m_log) {
        m_message->SetLabel(text);
        if (update) {
            m_message->Refresh();
            m_message->Update();
        }
        return;
    }
    if (level == 1) {
        appendStyledText(text, m_level1Style);
    } else if (level == 2) {
        appendStyledText(text, m_level2Style);
    } else {
        // Asked before the append, which moves the end. The log follows new text only if its end
        // was in view, so a user who scrolled up to read is left there.
        const bool atEnd = endVisible();
        m_log->AppendText(text + "\n");
        if (atEnd) m_log->ShowPosition(m_log->GetLastPosition());
    }
    if (update) {
        m_log->Refresh();
        m_log->Update();
    }
}

void ProgressDialog::appendStyledText(const String& text, const wxTextAttr& style) {
    if (!m_log) {
        // The style is dropped here. The call can't come back, as addMessage returns early without
        // a log.
        addMessage(text, 3, true);
        return;
    }
    const bool atEnd = endVisible();
    const long start = m_log->GetLastPosition();
    // GTK's rich text takes "\n" as its paragraph end.
    m_log->AppendText(text + "\n");
    m_log->SetStyle(start, m_log->GetLastPosition(), style);
    if (atEnd) m_log->ShowPosition(m_log->GetLastPosition());
}

void ProgressDialog::finish() {
    m_finished = true;
    m_abortButton->SetLabel(tr("&OK"));
    setProgress(1.0);
}

void ProgressDialog::abort() {
    // Listeners of the signal hear of it while the dialog is still open; closing comes second.
    aborted();
    reject();
}

void ProgressDialog::abortIfRunning() {
    if (!m_finished) abort();
}

bool ProgressDialog::Show(bool show) {
    const bool changed = Dialog::Show(show);
    if (show) {
        // Paints at once, so the parts are visible even if the caller goes on working without
        // returning to the event loop.
        Refresh();
        Update();
    }
    return changed;
}

bool ProgressDialog::Layout() {
    // A window manager sizes the window below its minimum for a moment as it
    // appears, before the frame's height is counted. Squeezed into that, the
    // log would get less than its scroll bars need, which GTK answers by
    // sizing a bar negative.
    wxSizer* sizer = GetSizer();
    if (!sizer) return Dialog::Layout();
    wxSize size = GetClientSize();
    // A client area of 300 by 100 with a least size of 380 by 160 is laid out as 380 by 160.
    size.IncTo(sizer->GetMinSize());
    sizer->SetDimension(wxPoint(0, 0), size);
    return true;
}

void ProgressDialog::onButton() {
    if (!m_finished) {
        abort();
    } else if (IsModal()) {
        accept();
    } else {
        // A modeless dialog has no caller waiting to destroy it. Deletion of a top-level window is
        // deferred, so this handler can still return.
        Destroy();
    }
}

bool runWithProgress(wxWindow* parent, const String& title, const String& message,
                     const std::function<void(const JobProgress& progress)>& work) {
    // The lock guards done; fraction and stop are atomic and need none. The fraction starts
    // negative, so the gauge pulses until the job first reports.
    struct Shared {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr error;
        std::atomic<double> fraction{-1.0};
        std::atomic<bool> stop{false};
    };
    auto shared = std::make_shared<Shared>();
    const auto isDone = [&] {
        std::lock_guard<std::mutex> held(shared->lock);
        return shared->done;
    };
    // work is held by reference, which relies on the join below coming before this function
    // returns.
    std::thread worker([shared, &work] {
        try {
            work([shared](double fraction) {
                shared->fraction = fraction;
                return !shared->stop;
            });
        } catch (...) {
            // An exception leaving a thread's function would end the program. It is stored without
            // the lock because it is read only after the join.
            shared->error = std::current_exception();
        }
        std::lock_guard<std::mutex> held(shared->lock);
        shared->done = true;
        shared->ended.notify_all();
    });
    // Most jobs end within a second: no box flashes up for them, and the
    // windows wait as for any short job.
    {
        wxBusyCursor busy;
        std::unique_lock<std::mutex> held(shared->lock);
        // The predicate covers spurious wakeups and a job that ended before the wait began.
        shared->ended.wait_for(held, std::chrono::seconds(1), [&] { return shared->done; });
    }
    bool stopped = false;
    if (!isDone()) {
        auto* dialog = new ProgressDialog(parent, title, NoHeader);
        dialog->addMessage(message, 0, false);
        dialog->setProgress(shared->fraction);
        bool finished = false;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!isDone()) {
                dialog->setProgress(shared->fraction);
                return;
            }
            // Set before the loop ends, since it alone tells the job's end from the user's.
            finished = true;
            if (dialog->IsModal()) dialog->EndModal(wxID_OK);
        });
        watch.Start(100);
        dialog->ShowModal();
        watch.Stop();
        // Ended otherwise than by the job (the button, Escape, the close
        // box): the user stopped it.
        if (!finished) {
            stopped = true;
            shared->stop = true;
        }
        dialog->Destroy();
    }
    // Also waits for a stopped job, which learns of the stop from its next progress report.
    worker.join();
    if (shared->error && !stopped) std::rethrow_exception(shared->error);
    return !stopped;
}

}  // namespace vorn::gui::wx
