#pragma once
// What the scripts of the program's runs (ProgramRuns.h) do as a user does:
// menus chosen by their labels, clicks at a window's centre, the texts a
// dialog shows, and the boxes answered as a new user answers them.

#include "app/core/AppMainFrame.h"
#include "app/tests/ProgramRuns.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace program_runs {

inline bool expect(bool condition, const std::string& what) { return RunChecks::instance().expect(condition, what); }
inline void note(const std::string& text) { RunChecks::instance().note(text); }

inline std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

inline ::AppMainFrame* mainFrame() { return dynamic_cast<::AppMainFrame*>(wxTheApp->GetTopWindow()); }

// A label without its mnemonics and accelerator.
inline std::string plain(const wxString& label) { return wxStripMenuCodes(label).utf8_string(); }

// The texts a window shows, in child order, joined by " | ".
inline void collectTexts(wxWindow* window, std::string& out) {
    for (wxWindow* child : window->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<vorn::gui::wx::Label*>(child)) {
            const std::string text = plain(child->GetLabel());
            if (!text.empty()) out += (out.empty() ? "" : " | ") + text;
        }
        collectTexts(child, out);
    }
}

inline void clickCentre(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator input;
    input.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    input.MouseClick();
}

// The first window of that kind below a window.
template <class W>
W* findChild(wxWindow* root) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* w = dynamic_cast<W*>(child)) return w;
        if (W* inner = findChild<W>(child)) return inner;
    }
    return nullptr;
}

// Chooses a menu-bar entry by the labels of its menu, its submenus and
// itself, as a click on it does: the menu gets the command first, then the
// frame. The program brings its menus' states up to date after the command
// that changed them, as a user who opens the menu sees, so an entry is
// waited for until it is enabled.
inline bool chooseMenu(wxFrame* frame, const std::vector<std::string>& path) {
    using namespace std::chrono_literals;
    if (path.size() < 2) return false;
    // The entry is looked up again on every look: a menu rebuilt while the
    // wait runs (the Wizards menu after a change of the wizards) deletes the
    // entries found before.
    auto lookUp = [frame, &path](wxMenu*& owner) -> wxMenuItem* {
        wxMenuBar* bar = frame->GetMenuBar();
        const int index = bar ? bar->FindMenu(path.front()) : wxNOT_FOUND;
        if (index == wxNOT_FOUND) return nullptr;
        wxMenu* menu = bar->GetMenu(size_t(index));
        for (size_t level = 1; level < path.size(); ++level) {
            wxMenuItem* found = nullptr;
            for (wxMenuItem* entry : menu->GetMenuItems())
                if (!entry->IsSeparator() && plain(entry->GetItemLabelText()) == path[level]) {
                    found = entry;
                    break;
                }
            if (!found || !found->IsEnabled()) return nullptr;
            if (level + 1 == path.size()) {
                owner = menu;
                return found;
            }
            if (!found->IsSubMenu()) return nullptr;
            menu = found->GetSubMenu();
        }
        return nullptr;
    };
    wxMenu* owner = nullptr;
    if (!vorn::testing_support::runLoopUntil([&] { return lookUp(owner) != nullptr; }, 5s)) return false;
    wxMenuItem* found = lookUp(owner);
    if (!found || found->IsSubMenu()) return false;
    return owner->SendEvent(found->GetId(), found->IsCheckable() ? int(!found->IsChecked()) : -1);
}

inline bool chooseMenu(wxFrame* frame, const std::string& menu, const std::string& item) {
    return chooseMenu(frame, std::vector<std::string>{menu, item});
}

// Saves what the screen shows of a window as a PNG among the build's
// screenshots; false when nothing could be read or written.
inline bool saveScreenshot(wxWindow* window, const std::string& name) {
#ifdef CALVIX_SCREENSHOT_FOLDER
    const wxString folder(CALVIX_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxImage image = vorn::testing_support::ScreenPixels(window).image();
    return image.IsOk() && image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
#else
    (void)window;
    (void)name;
    return false;
#endif
}

// A new user has no layout for the ECU yet: its two questions are answered
// with Cancel (the empty layout); anything else is confirmed.
inline std::vector<int> newUserAnswer(const std::string& text) {
    if (text.find("No default layout found") != std::string::npos || text.rfind("Open Layout for ", 0) == 0)
        return {wxID_CANCEL};
    return {wxID_OK, wxID_YES};
}

// Whether the application has seen the keyboard focus arrive in the window
// or one of its children: the focus event comes from the X server, so the
// window is mapped there and in its place, where shown on screen is only
// what the toolkit asked for. The window's own tree is searched for the
// focus window, which may be one that is gone.
inline bool holdsFocus(wxWindow* window, const wxWindow* focus) {
    if (window == focus) return true;
    for (wxWindow* child : window->GetChildren())
        if (holdsFocus(child, focus)) return true;
    return false;
}
inline bool holdsFocus(wxWindow* window) {
    const wxWindow* focus = vorn::gui::wx::App::instance().focusWindow();
    return focus && holdsFocus(window, focus);
}

// Answers the modal boxes of a run as a user would and keeps their texts
// ("title: text | text"), each also noted in the run's checks. A box is
// answered once the focus has arrived in it, as a user's click could only
// reach it then; a click lost on a loaded machine is sent again.
class BoxAnswers : public wxTimer {
public:
    explicit BoxAnswers(int milliseconds = 50) { Start(milliseconds); }
    const std::vector<std::string>& seen() const { return m_seen; }

    void Notify() override {
        // The newest box first: one that opens over another is the one that
        // takes the input.
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* dialog = dynamic_cast<wxDialog*>(*it);
            if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen() || drivenByStep(dialog)) continue;
            // Known by a weak reference: a box made where a closed one was
            // is another box.
            if (dialog != m_current.get()) {
                m_current = dialog;
                m_ticks = 0;
                m_answered = false;
                m_held = 0;
                std::string text = plain(dialog->GetTitle()) + ": ";
                collectTexts(dialog, text);
                m_seen.push_back(text);
                note("box " + text);
            }
            std::vector<wxWindow*> buttons;
            for (int id : answerTo(dialog, m_seen.back()))
                if (wxWindow* button = dialog->FindWindow(id); button && button->IsShownOnScreen())
                    buttons.push_back(button);
            if (buttons.empty()) return;
            if (!holdsFocus(dialog)) {
                // Asked for again now and then, should the toolkit's first
                // request not reach the X server.
                if (m_ticks++ % 20 == 0) buttons.front()->SetFocus();
                return;
            }
            if (!m_answered && heldBack(dialog) && m_held++ < kHoldTicks) return;
            if (m_answered && ++m_ticks % 20 != 0) return;
            m_answered = true;
            clickCentre(buttons.front());
            return;
        }
    }

protected:
    // A dialog that a step drives itself is left alone.
    virtual bool drivenByStep(wxDialog*) { return false; }
    // The buttons that answer a box with that text, the first shown one.
    virtual std::vector<int> answerTo(wxDialog*, const std::string& text) { return newUserAnswer(text); }
    // A box a step looks at is answered once the step has seen it, or after
    // kHoldTicks all the same, so that the run goes on.
    virtual bool heldBack(wxDialog*) { return false; }
    static constexpr int kHoldTicks = 100;

private:
    std::vector<std::string> m_seen;
    wxWeakRef<wxDialog> m_current;
    int m_ticks = 0;
    int m_held = 0;
    bool m_answered = false;
};

}  // namespace program_runs
