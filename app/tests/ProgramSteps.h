#pragma once
// What the scripts of the program's runs (ProgramRuns.h) do as a user does:
// menus chosen by their labels, clicks at a window's centre, the texts a
// dialog shows, and the boxes answered as a new user answers them.

#include "app/core/AppMainFrame.h"
#include "app/gui/conversion/ConvertWizard.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/layouts/CalFileBrowseEdit.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/ProgramRuns.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Files.h"
#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"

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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace program_runs {

inline bool expect(bool condition, const std::string& what) { return RunChecks::instance().expect(condition, what); }
inline void note(const std::string& text) { RunChecks::instance().note(text); }

// Waits for the condition, with a deadline, and checks it; what the check
// says is made once the wait is over, so that it tells what was seen then.
inline bool expectWithin(std::chrono::milliseconds limit, const std::function<bool()>& condition,
                         const std::function<std::string()>& describe) {
    const bool held = vorn::testing_support::runLoopUntil(condition, limit);
    return expect(held, describe());
}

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
            // A box's label as the program gave it, not as wrapped to its
            // width: a long path breaks anywhere at its slashes.
            auto* label = dynamic_cast<vorn::gui::wx::Label*>(child);
            const std::string text = plain(label ? label->unwrappedText() : child->GetLabel());
            if (!text.empty()) out += (out.empty() ? "" : " | ") + text;
        }
        collectTexts(child, out);
    }
}

// A click at a window's centre, the point taken once the window is where it
// stays on the screen.
inline bool clickCentre(wxWindow* window) { return vorn::testing_support::clickCentreOf(window); }

// A user's drag on a dial: pressed at its centre, moved up, released.
inline void dragUp(vorn::gui::wx::Knob* dial, int pixels) {
    using namespace std::chrono_literals;
    using vorn::testing_support::runLoopUntil;
    const wxRect r = vorn::testing_support::screenRect(dial);
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    runLoopUntil([&] { return wxGetMousePosition() == centre; }, 5s);
    mouse.MouseDown();
    runLoopUntil([&] { return dial->isDragging(); }, 5s);
    const double before = dial->knobValue();
    mouse.MouseMove(centre.x, centre.y - pixels);
    runLoopUntil([&] { return dial->knobValue() != before; }, 5s);
    mouse.MouseUp();
    runLoopUntil([&] { return !dial->isDragging(); }, 5s);
}

// A user's click: the pointer is where the X server says before the button
// goes down.
inline void clickOn(wxWindow* control) {
    using namespace std::chrono_literals;
    const wxSize size = control->GetClientSize();
    vorn::testing_support::clickAt(control, wxPoint(std::min(10, size.x / 2), size.y / 2));
}

// Every window of that kind below a window, in tree order.
template <class W>
void collectChildren(wxWindow* root, std::vector<W*>& out) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* w = dynamic_cast<W*>(child)) out.push_back(w);
        collectChildren(child, out);
    }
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

// The enabled menu-bar entry at the labels of its menu, its submenus and
// itself, and the menu that holds it; null when there is none or it or a
// menu on the way is disabled.
inline wxMenuItem* menuEntry(wxFrame* frame, const std::vector<std::string>& path, wxMenu** owner = nullptr) {
    wxMenuBar* bar = frame->GetMenuBar();
    const int index = bar && !path.empty() ? bar->FindMenu(path.front()) : wxNOT_FOUND;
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
            if (found->IsSubMenu()) return nullptr;
            if (owner) *owner = menu;
            return found;
        }
        if (!found->IsSubMenu()) return nullptr;
        menu = found->GetSubMenu();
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
    // The entry is looked up anew on each turn of the wait: the program may
    // rebuild a menu meanwhile (the Wizards menu follows its tree), which
    // frees the items found before.
    if (!vorn::testing_support::runLoopUntil([&] { return menuEntry(frame, path) != nullptr; }, 5s)) return false;
    wxMenu* owner = nullptr;
    wxMenuItem* item = menuEntry(frame, path, &owner);
    if (!item) return false;
    return owner->SendEvent(item->GetId(), item->IsCheckable() ? int(!item->IsChecked()) : -1);
}

inline bool chooseMenu(wxFrame* frame, const std::string& menu, const std::string& item) {
    return chooseMenu(frame, std::vector<std::string>{menu, item});
}

// Chooses the entry at the path of labels in a popup menu as a click on it
// would; false when an entry is missing or disabled.
inline bool chooseInMenu(vorn::gui::wx::MenuPopup& popup, const std::vector<std::string>& path) {
    wxMenu* menu = &popup;
    for (std::size_t level = 0; level < path.size(); ++level) {
        wxMenuItem* found = nullptr;
        for (wxMenuItem* item : menu->GetMenuItems())
            if (!item->IsSeparator() && plain(item->GetItemLabelText()) == path[level]) found = item;
        if (!found || !found->IsEnabled()) return false;
        if (level + 1 < path.size()) {
            if (!found->IsSubMenu()) return false;
            menu = found->GetSubMenu();
            continue;
        }
        wxCommandEvent chosen(wxEVT_MENU, found->GetId());
        chosen.SetEventObject(menu);
        if (!menu->ProcessEvent(chosen) && menu != &popup) popup.ProcessEvent(chosen);
        return true;
    }
    return false;
}

// Chooses the entry of a view's context menu as it is built when it opens,
// by the labels of its submenus and itself; false when it is not there or
// is disabled.
inline bool chooseInContextMenu(vorn::AppView* view, const std::vector<std::string>& path) {
    vorn::gui::wx::MenuPopup popup;
    view->addContextMenuItems(popup, vorn::MenuStyleOwn, nullptr);
    return chooseInMenu(popup, path);
}

// The main window restored from its first start's maximised state and given
// that place, as the engineer gives it most of the screen; false when it
// does not get there. The test's X server has no window manager to carry out
// the restore, which the toolkit then does itself for a window that is not
// on the screen.
inline bool restoreMainWindow(wxFrame* frame, const wxRect& place) {
    using namespace std::chrono_literals;
    using vorn::testing_support::runLoopUntil;
    frame->Hide();
    frame->Maximize(false);
    frame->Show();
    if (!runLoopUntil([&] { return frame->IsShownOnScreen() && !frame->IsMaximized(); }, 10s)) return false;
    frame->SetSize(place);
    return runLoopUntil([&] { return frame->GetSize() == place.GetSize(); }, 10s);
}

// Chooses the entry of File > Recent Calibrations that names the file.
inline bool chooseRecent(wxFrame* frame, const std::string& fileName) {
    wxMenuBar* bar = frame->GetMenuBar();
    const int file = bar ? bar->FindMenu("File") : wxNOT_FOUND;
    if (file == wxNOT_FOUND) return false;
    wxMenu* menu = bar->GetMenu(size_t(file));
    for (wxMenuItem* entry : menu->GetMenuItems()) {
        if (!entry->IsSubMenu() || plain(entry->GetItemLabelText()) != "Recent Calibrations") continue;
        wxMenu* recent = entry->GetSubMenu();
        for (wxMenuItem* item : recent->GetMenuItems())
            if (!item->IsSeparator() && plain(item->GetItemLabelText()).find(fileName) != std::string::npos)
                return item->IsEnabled() && recent->SendEvent(item->GetId());
    }
    return false;
}

inline std::string recentLabels(wxFrame* frame) {
    std::string labels;
    wxMenuBar* bar = frame->GetMenuBar();
    const int file = bar ? bar->FindMenu("File") : wxNOT_FOUND;
    if (file == wxNOT_FOUND) return labels;
    for (wxMenuItem* entry : bar->GetMenu(size_t(file))->GetMenuItems())
        if (entry->IsSubMenu() && plain(entry->GetItemLabelText()) == "Recent Calibrations")
            for (wxMenuItem* item : entry->GetSubMenu()->GetMenuItems()) labels += plain(item->GetItemLabelText()) + "; ";
    return labels;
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
// reach it then. A click lost on a loaded machine is sent again, but only
// once the X server has carried the first out (a round trip to it after the
// click) and its press has still not reached the box: a click sent again
// while the first was on its way closed the box with the first and landed
// with the second on the window under it (a work page, which then took the
// keyboard and the next view added to the program). A box may also close
// by itself while its click is on the way: `clickInFlight` says so until
// the click's press has reached the program, wherever it landed.
class BoxAnswers : public wxTimer {
public:
    explicit BoxAnswers(int milliseconds = 50)
        : m_pressWatch([this](wxEvent& event) {
              if (event.GetEventType() != wxEVT_LEFT_DOWN) return -1;
              m_inFlight = false;
              if (auto* target = wxDynamicCast(event.GetEventObject(), wxWindow);
                  target && m_current && wxGetTopLevelParent(target) == m_current.get())
                  m_pressed = true;
              return -1;
          }) {
        Start(milliseconds);
    }
    const std::vector<std::string>& seen() const { return m_seen; }
    bool clickInFlight() const { return m_inFlight; }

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
                m_pressed = false;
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
                // request not reach the X server. Without a window manager
                // a box whose own request was lost while it was being mapped
                // (a busy machine) never gets the input focus from a focus
                // request inside it: the box is raised and asks for it, as a
                // window manager gives it to a new window.
                if (m_ticks++ % 20 == 0) {
                    if (m_ticks > 1) dialog->Raise();
                    buttons.front()->SetFocus();
                }
                return;
            }
            if (!m_answered && heldBack(dialog) && m_held++ < kHoldTicks) return;
            if (m_answered) {
                if (m_pressed) return;  // the box is on its way out
                // The click was sent whole (its simulator's connection
                // closed after it, once the server had it); after a round
                // trip the events the server made of it are in the
                // toolkit's queue, and the ticks that follow come after
                // they were handled.
                if (++m_ticks == 1) gdk_display_sync(gdk_display_get_default());
                if (m_ticks < 20) return;
            }
            // Clicked once the box is where it stays on the screen.
            m_answered = vorn::testing_support::clickCentreNow(buttons.front());
            m_inFlight = m_inFlight || m_answered;
            m_ticks = 0;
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
    bool m_pressed = false;
    bool m_inFlight = false;
    vorn::gui::wx::AppEventFilter m_pressWatch;
};

// File > Convert... by hand: the calibration file (the open calibration
// when the path is empty) carried to the installed version, saved at the
// path (the wizard adds the extension), then Finish. Every item must find
// its partner, by name or old name, so Next leads straight to Save. The
// written file's path, empty when a check failed.
inline std::string convertByHand(wxFrame* frame, const std::string& sourceFile, const vorncom::EcuIdentity& target,
                                 const std::string& savePath, const std::string& screenshotPrefix) {
    using namespace std::chrono_literals;
    if (!expect(chooseMenu(frame, "File", "Convert..."), "File > Convert... is offered")) return {};
    vorncom::ConvertWizard* wizard = nullptr;
    const auto shown = [&] {
        for (wxWindow* w : wxTopLevelWindows)
            if ((wizard = dynamic_cast<vorncom::ConvertWizard*>(w)) && w->IsShownOnScreen()) return true;
        return false;
    };
    if (!expectWithin(30s, shown, [] { return std::string("the conversion wizard shows"); })) return {};
    wxWeakRef<vorncom::ConvertWizard> alive(wizard);
    vorn::gui::wx::CheckBox* useOpen = wizard->pageSelectCal()->useCurrentCalCheck();
    if (sourceFile.empty()) {
        expectWithin(30s, [&] { return useOpen->IsEnabled(); }, [] { return std::string("the open calibration may be converted"); });
        useOpen->SetValue(true);
    } else {
        useOpen->SetValue(false);
        wizard->pageSelectCal()->fileEdit()->setPath(vorn::String::FromUTF8(sourceFile.c_str()));
    }
    saveScreenshot(wizard, screenshotPrefix + "-select.png");
    if (!expect(wizard->goNext() && wizard->currentPage() == wizard->pageNewVersion(), "Next leads to the target")) return {};
    wizard->pageNewVersion()->selectManual();
    wizard->pageNewVersion()->installedEcus()->setValue(target);
    const bool toSave = wizard->goNext() && wizard->currentPage() == wizard->pageSave();
    if (!expect(toSave, std::string("a full match goes straight to Save; the wizard shows ") +
                            (wizard->currentPage() == wizard->pageUnassigned() ? "the unassigned items" : "another page")))
        return {};
    saveScreenshot(wizard, screenshotPrefix + "-save.png");
    wizard->pageSave()->fileEdit()->setPath(vorn::String::FromUTF8(savePath.c_str()));
    const vorn::String written = wizard->pageSave()->fileEdit()->path();
    if (!expect(wizard->goNext() && wizard->currentPage() == wizard->pageComplete(), "the file is saved")) return {};
    if (!expect(vorn::fileExists(written), "the converted file exists: " + written.utf8_string())) return {};
    expect(wizard->goNext(), "Finish");
    if (!expectWithin(30s, [&] { return !alive; }, [] { return std::string("Finish closes the wizard"); })) return {};
    return written.utf8_string();
}

// Another program run as a user of the same session runs it from a shell:
// its arguments, its standard output into the file; its exit status (-1
// when it did not end within a minute, -2 when it did not start) and what
// it printed, without the trailing line end. The loop runs meanwhile, so
// the program can answer it.
inline int runProgram(const std::vector<std::string>& arguments, const std::string& output, std::string& printed) {
    using namespace std::chrono_literals;
    std::vector<std::string> args(arguments);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (started != 0) return -2;
    int status = 0;
    bool ended = false;
    vorn::testing_support::runLoopUntil([&] { return ended || (ended = waitpid(pid, &status, WNOHANG) == pid); }, 60s);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    std::ifstream in(output);
    printed.assign(std::istreambuf_iterator<char>(in), {});
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == ' ')) printed.pop_back();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// The page scrolls to the view it placed last: a view added before it may
// then lie out of sight, where the user scrolls back to it before clicking
// it. Scrolls the page so that the view of this window shows, and waits
// until it is placed there; false when it is on no page or does not show.
inline bool scrollBackTo(wxWindow* view) {
    vorn::DockComponent* component = vorn::DockArea::findComponentOfWindowInAllAreas(view);
    auto* area = component ? dynamic_cast<vorn::PlacedDockArea*>(component->area()) : nullptr;
    if (!area) return false;
    vorn::bringIntoSight(*area, component);
    return vorn::testing_support::waitUntilPlaced(view);
}

}  // namespace program_runs
