#pragma once
// Answers a modal dialog that the code under test creates and runs itself:
// a timer waits until a dialog of the given kind runs its modal loop, lets
// it settle for a few ticks, then runs one step per tick with it (move the
// pointer, click, type). Steps must not run a nested loop: ending the modal
// loop from inside one would end the nested loop instead. Xvfb has no window
// manager, so a dialog left waiting would hang the test: every step list
// ends the dialog, and a dialog still waiting after its steps ran again is
// ended as a failure.

#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

namespace vorn::testing_support {

template <class D = wxDialog>
class ModalDriver : public wxTimer {
public:
    using Step = std::function<void(D*)>;
    explicit ModalDriver(std::vector<Step> steps, int settleTicks = 4)
        : m_steps(std::move(steps)), m_settle(settleTicks) {
        Start(50);
    }

    // The dialog of kind D that runs a modal loop, or null.
    static D* running() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<D*>(w); d && d->IsModal()) return d;
        return nullptr;
    }

    void Notify() override {
        D* dialog = running();
        if (!dialog || ++m_ticks < m_settle) return;
        if (m_next < m_steps.size()) {
            m_target = dialog;
            m_idle = 0;
            m_stay = false;
            s_current = this;
            m_steps[m_next++](dialog);
            s_current = nullptr;
            // A step that waits for what an earlier one caused (a click the
            // X server delivers late) runs again on the next tick, a bounded
            // number of times.
            if (m_stay && m_stayed++ < kRetryTicks)
                --m_next;
            else
                m_stayed = 0;
            return;
        }
        // A later dialog is another driver's. It is told apart by the
        // reference to the one the steps ran with, which a gone dialog
        // clears: a later one may be made at the same address.
        if (dialog != m_target.get()) {
            Stop();
            return;
        }
        // On a loaded machine a click can reach the dialog before it is in
        // place and be lost: run the steps again, and end the dialog as a
        // failure rather than leave the test waiting for ever.
        if (++m_idle < kRetryTicks) return;
        if (m_retries++ < kRetries) {
            m_next = 0;
            m_idle = 0;
            return;
        }
        ADD_FAILURE() << "a modal dialog was still waiting after its steps ran " << (kRetries + 1) << " times";
        Stop();
        dialog->EndModal(wxID_CANCEL);
    }

    // Called from inside a step: run this step again on the next tick
    // instead of going on, for a step whose condition is not met yet.
    static void stayOnThisStep() {
        if (s_current) s_current->m_stay = true;
    }

    // Steps that click the dialog's child window of that id.
    static std::vector<Step> clickId(int id) {
        return {[id](D* dialog) {
                    const wxRect r = dialog->FindWindow(id)->GetScreenRect();
                    wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                },
                [](D*) { wxUIActionSimulator().MouseClick(); }};
    }

    // Steps that give the dialog the focus and press a key once the focus
    // event has come: a key typed before it goes to where the focus was.
    static std::vector<Step> pressKey(int key) {
        return {[](D* dialog) { dialog->SetFocus(); },
                [](D* dialog) {
                    if (!focusReached(dialog)) stayOnThisStep();
                },
                [key](D*) { wxUIActionSimulator().Char(key); }};
    }

private:
    static constexpr int kRetryTicks = 40;  // 2 s after the last step
    static constexpr int kRetries = 2;

    std::vector<Step> m_steps;
    int m_settle;
    int m_ticks = 0;
    std::size_t m_next = 0;
    wxWeakRef<D> m_target;
    int m_idle = 0;
    int m_retries = 0;
    bool m_stay = false;
    int m_stayed = 0;
    static inline ModalDriver* s_current = nullptr;
};

}  // namespace vorn::testing_support
