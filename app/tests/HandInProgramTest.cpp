// A user's hand in the program as it starts, on a desktop with a window
// manager (openbox): the example's calibration read from the simulated ECU,
// the Fuel map's grid, a Number Edit, the View Explorer and the Properties
// panel docked in the main frame, and clicks whose press and release reach
// the X server at once, as a quick hand gives them.
//
// The Number Edit's text is selected whole by the first click, quick or
// held, on any part of the box (its text, its frame, its padding) or on its
// view's title, and by the keyboard's focus, whatever was clicked before (a
// grid cell, the page's empty part, the View Explorer's tree) and in
// whatever order the press, the release, the docked window's activation and
// the focus arrive: what is typed then replaces the value; its digits show
// whole. A press on any part of a view (a Sequencer's status label, its
// padding, its title) brings it to the front with its caption active, the
// keyboard and the Properties panel. The Properties panel follows the view:
// a value typed into it, written from outside, a script set from outside
// and a drag of its caption. The script window a view's menu opens is the
// active one with the keyboard, whatever view had it, also when it was open
// already behind the main frame.

#include "app/core/AppMainFrame.h"
#include "app/gui/controls/NumberEditView.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "app/gui/scripting/ScriptEditorFrame.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/DesktopSteps.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/QuickClick.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseMenu;
using program_runs::chooseSimulatorPort;
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::findChild;
using program_runs::note;
using program_runs::runTransaction;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::runPostedDelegates;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

using vorn::testing_support::quickKeys;

std::string rectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}


// Whether the top-level window the X server stacks on top at the point is
// the frame (a maximized frame's own rectangle reaches a pixel past the
// screen's edge).
bool frameOnTopAt(wxWindow* frame, const wxPoint& at) {
    const wxRect top = vorn::testing_support::topWindowRectAt(at);
    const wxRect own = frame->GetScreenRect();
    return top.Contains(at) && std::abs(top.width - own.width) <= 24 && std::abs(top.height - own.height) <= 48;
}

// The pointer on a point of the main frame, with the frame the window the
// X server stacks on top there.
bool pointerTo(const wxPoint& at) {
    wxWindow* frame = wxTheApp->GetTopWindow();
    wxUIActionSimulator().MouseMove(at);
    const bool there = runLoopUntil([&] {
        return wxGetMousePosition() == at && frame &&
               frameOnTopAt(frame, at);
    }, 10s);
    if (!there && frame) {
        const wxRect top = vorn::testing_support::topWindowRectAt(at), f = frame->GetScreenRect();
        note("at " + std::to_string(at.x) + "," + std::to_string(at.y) + " the top window is " + std::to_string(top.x) +
             "," + std::to_string(top.y) + " " + std::to_string(top.width) + "x" + std::to_string(top.height) +
             ", the frame " + std::to_string(f.x) + "," + std::to_string(f.y) + " " + std::to_string(f.width) + "x" +
             std::to_string(f.height));
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown())
                note("shown: " + w->GetLabel().utf8_string() + " " + std::to_string(w->GetScreenRect().x) + "," +
                     std::to_string(w->GetScreenRect().y) + " " + std::to_string(w->GetScreenRect().width) + "x" +
                     std::to_string(w->GetScreenRect().height));
    }
    return there;
}

// The window drawn at a point of the screen, for a failure's message.
std::string windowAt(const wxPoint& at) {
    const wxWindow* w = wxFindWindowAtPoint(at);
    return w ? wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + w->GetName().utf8_string() + "\" at " +
                   rectText(w->GetScreenRect())
             : std::string("no window");
}

// What holds the keyboard, for a failure's message.
std::string focusName() {
    const wxWindow* focus = vorn::gui::wx::App::instance().focusWindow();
    if (!focus) return "nothing holds the keyboard";
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow());
    std::string out = std::string("the main frame is ") + (top && top->IsActive() ? "active" : "not active") +
                      ", the keyboard is in";
    for (const wxWindow* w = focus; w && out.size() < 300; w = w->GetParent())
        out += std::string(" ") + wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + w->GetName().utf8_string() + "\"";
    return out;
}

bool holds(wxWindow* window) { return program_runs::holdsFocus(window); }

// Everything the click or key set off has run: the focus's notices, the
// deferred calls and the delegates posted after them.
bool settled() {
    for (int round = 0; round < 3; ++round)
        if (!runPostedDelegates()) return false;
    return true;
}

std::string selectionText(vorn::gui::wx::TextEdit* edit) {
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    return "\"" + edit->GetValue().utf8_string() + "\" selected " + std::to_string(from) + "-" + std::to_string(to) +
           ", caret " + std::to_string(edit->GetInsertionPoint());
}

bool wholeSelected(vorn::gui::wx::TextEdit* edit) {
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    return from == 0 && to == edit->GetLastPosition() && to > 0;
}

struct Desk {
    AppMainFrame* frame = nullptr;
    vorn::WorkPage* page = nullptr;
    MapGridPanel* grid = nullptr;
    vorn::NumberEditView* number = nullptr;
    vorn::ViewsPanel* explorer = nullptr;
    vorn::PropertiesPanel* properties = nullptr;
};

// What the work page shows of its views on the screen.
wxRect pageShown(vorn::WorkPage* page) {
    wxWindow* shown = page->dockArea().areaWindow();
    return wxRect(shown->ClientToScreen(wxPoint(0, 0)), shown->GetClientSize());
}

// The page places the Number Edit clear of the grid, so that a click on the
// grid leaves it whole: beside or below the grid, past what the page shows
// where the grid fills it (at a font scale of 1.5), and the page is then
// scrolled to it, as the README's step 17 says.
bool numberEditInSight(Desk& desk) {
    const wxRect number = desk.number->GetScreenRect(), grid = desk.grid->GetScreenRect();
    if (!expect(!number.Intersects(grid) && !desk.number->editor()->GetScreenRect().Intersects(grid),
                "the page places the Number Edit clear of the grid: the Number Edit at " + rectText(number) +
                    ", the grid at " + rectText(grid) + ", the page shows " + rectText(pageShown(desk.page))))
        return false;
    wxWindow* scrolled = desk.page->dockArea().areaWindow();
    const auto across = [&] {
        const wxRect r = desk.number->GetScreenRect(), shown = pageShown(desk.page);
        return r.x >= shown.x && r.GetRight() <= shown.GetRight();
    };
    const auto down = [&] {
        const wxRect r = desk.number->GetScreenRect(), shown = pageShown(desk.page);
        return r.y >= shown.y && r.GetBottom() <= shown.GetBottom();
    };
    if (!across() || !down())
        note("the Number Edit at " + rectText(number) + " lies past what the page shows, " +
             rectText(pageShown(desk.page)) + ": the page is scrolled to it");
    return expect(program_runs::scrollUntil(scrolled, wxHORIZONTAL, true, across) &&
                      program_runs::scrollUntil(scrolled, wxVERTICAL, true, down) &&
                      desk.number->editor()->IsShownOnScreen() && settled(),
                  "the page shows the Number Edit whole: " + rectText(desk.number->GetScreenRect()) + " in " +
                      rectText(pageShown(desk.page)));
}

// The calibration read, an empty page with the Fuel grid and a Number Edit,
// the View Explorer and the Properties panel shown.
bool setUpDesk(Desk& desk) {
    AppMainFrame* frame = desk.frame;
    const vorn::RefCountedGuardedPtr<vorncom::Vyn> example = exampleDefinition();
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(example.get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return false;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    if (!expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read")) return false;
    vorn::MainDocumentPanel* area = frame->documentArea();
    if (!expect(runLoopUntil([&] { return (desk.page = area->currentWorkPage()) && desk.page->IsShownOnScreen(); }, 20s),
                "a work page shows"))
        return false;
    expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Grid"}), "View > Maps > Fuel > Grid is there");
    expect(chooseMenu(frame, {"View", "Other", "Add Number Edit..."}), "View > Other > Add Number Edit... is there");
    expect(chooseMenu(frame, {"View", "View Explorer"}), "View > View Explorer is there");
    expect(chooseMenu(frame, {"View", "Properties"}), "View > Properties is there");
    // The simulator's window goes out of the way, as the user moves it off
    // the main window.
    if (wxFrame* simulator = vorncom::ecuSimFrame()) simulator->Hide();
    frame->Raise();
    return expect(runLoopUntil([&] {
                      desk.grid = findChild<MapGridPanel>(desk.page);
                      desk.number = findChild<vorn::NumberEditView>(desk.page);
                      desk.explorer = findChild<vorn::ViewsPanel>(frame);
                      desk.properties = vorn::PropertiesPanel::existing();
                      return desk.grid && desk.grid->IsShownOnScreen() && desk.number &&
                             desk.number->IsShownOnScreen() && desk.explorer && desk.explorer->IsShownOnScreen() &&
                             desk.properties && desk.properties->IsShownOnScreen();
                  }, 30s),
                  "the grid, the Number Edit, the View Explorer and the Properties panel show") &&
           numberEditInSight(desk);
}

// A point of the window's client area on the screen, checked to be on what
// the window draws.
bool pointOn(wxWindow* window, const wxPoint& client, wxPoint& screen) {
    screen = window->ClientToScreen(client);
    return window->GetScreenRect().Contains(screen);
}

// The page's empty part: a point of the page no view covers.
bool emptyPartOfPage(vorn::WorkPage* page, wxPoint& screen) {
    const wxRect r = page->GetScreenRect();
    for (int y = r.GetBottom() - 10; y > r.y + 10; y -= 15)
        for (int x = r.GetRight() - 10; x > r.x + 10; x -= 15)
            if (wxFindWindowAtPoint(wxPoint(x, y)) == page) {
                screen = wxPoint(x, y);
                return true;
            }
    return false;
}

// Where a click lands before the one on the Number Edit, and the window that
// holds the keyboard after it.
struct Before {
    std::string what;
    std::function<bool(const Desk&, wxPoint&)> point;
    std::function<wxWindow*(const Desk&)> focus;
};

const std::vector<Before>& befores() {
    static const std::vector<Before> table{
        {"a cell of the grid",
         [](const Desk& d, wxPoint& at) {
             // The first from (2, 2) on that shows in the grid and on the
             // page, the page scrolled as it is.
             MetaGrid2* grid = d.grid->grid();
             const wxRect shown = pageShown(d.page).Intersect(
                 wxRect(grid->ClientToScreen(wxPoint(0, 0)), grid->GetClientSize()));
             for (int i = 2; i < 16; ++i)
                 for (int j = 2; j < 12; ++j) {
                     const wxRect cell = grid->cellRect(meta_grid::BlockKind::Cells, i, j);
                     const wxRect onScreen(grid->ClientToScreen(cell.GetTopLeft()), cell.GetSize());
                     if (shown.Contains(onScreen) && !onScreen.Intersects(d.number->GetScreenRect()) &&
                         pointOn(grid, wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2), at))
                         return true;
                 }
             return false;
         },
         [](const Desk& d) -> wxWindow* { return d.grid; }},
        {"the page's empty part", [](const Desk& d, wxPoint& at) { return emptyPartOfPage(d.page, at); },
         [](const Desk& d) -> wxWindow* { return d.page; }},
        {"the View Explorer's tree",
         [](const Desk& d, wxPoint& at) {
             auto* tree = d.explorer->mainTree();
             const wxRect row = tree->clientCellRect(0, 0);
             return pointOn(tree->viewport(), wxPoint(row.x + 20, row.y + row.height / 2), at);
         },
         [](const Desk& d) -> wxWindow* { return d.explorer; }},
    };
    return table;
}

// The value typed into the box after the text was selected whole, and
// Return; true when the view then holds it.
bool typeValue(vorn::NumberEditView* number, std::initializer_list<KeySym> keys, double expected) {
    std::string seen;
    vorn::gui::wx::AppEventFilter keyWatch([&](wxEvent& event) {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN || type == wxEVT_CHAR || type == wxEVT_CHAR_HOOK) {
            auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
            seen += std::string(type == wxEVT_KEY_DOWN ? " down " : type == wxEVT_CHAR ? " char " : " hook ") +
                    std::to_string(static_cast<wxKeyEvent&>(event).GetKeyCode()) + "@" +
                    (w ? wxString(w->GetClassInfo()->GetClassName()).utf8_string() + "/" + w->GetName().utf8_string() +
                             (w == number->editor() ? "(the box)" : "(another, in " + (w->GetParent() ? w->GetParent()->GetName().utf8_string() : std::string("?")) + ")")
                       : "?");
        }
        return -1;
    });
    quickKeys(keys);
    const bool held = runLoopUntil([&] { return std::abs(number->value() - expected) < 1e-9; }, 30s);
    if (!held)
        note("keys seen:" + seen + "; the box's text " + number->editor()->GetValue().utf8_string() + ", GTK focus " +
             (gtk_widget_has_focus(number->editor()->GetConnectWidget()) ? "in the box" : "elsewhere"));
    return held;
}

// A press held until the program has handled it, then its release, as a
// hand that rests on the button gives it.
bool heldClick() {
    bool pressed = false;
    vorn::gui::wx::AppEventFilter pressWatch([&](wxEvent& event) {
        if (event.GetEventType() == wxEVT_LEFT_DOWN) pressed = true;
        return -1;
    });
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XTestFakeButtonEvent(display, 1, 1, CurrentTime);
    XSync(display, 0);
    const bool heard = runLoopUntil([&] { return pressed; }, 30s) && settled();
    XTestFakeButtonEvent(display, 1, 0, CurrentTime);
    XSync(display, 0);
    XCloseDisplay(display);
    return heard;
}

struct Click {
    const char* what;
    bool (*click)();
};

const std::vector<Click>& clicks() {
    static const std::vector<Click> table{
        {"quick click", [] { return vorn::testing_support::quickClick(1); }},
        {"held click", &heldClick},
    };
    return table;
}

// Where GTK draws the box's text, on the screen.
wxRect textAreaOf(vorn::gui::wx::TextEdit* edit) {
    GdkRectangle area{};
    GtkWidget* field = edit->GetConnectWidget();
    if (!field || !GTK_IS_ENTRY(field)) return {};
    gtk_entry_get_text_area(GTK_ENTRY(field), &area);
    return wxRect(edit->ClientToScreen(wxPoint(area.x, area.y)), wxSize(area.width, area.height));
}

// The points on the Number Edit a hand clicks: each is the box, or its
// view's title, and a first click there selects the value whole.
struct BoxPoint {
    const char* what;
    std::function<bool(const Desk&, wxPoint&)> point;
};

const std::vector<BoxPoint>& boxPoints() {
    static const std::vector<BoxPoint> table{
        {"its text",
         [](const Desk& d, wxPoint& at) {
             const wxRect text = textAreaOf(d.number->editor());
             at = wxPoint(text.GetRight() - 4, text.y + text.height / 2);
             return text.width > 8;
         }},
        {"its edge 6 px inside its left border",
         [](const Desk& d, wxPoint& at) {
             const wxRect box = d.number->editor()->GetScreenRect();
             at = wxPoint(box.x + 6, box.y + box.height / 2);
             return !textAreaOf(d.number->editor()).Contains(at);
         }},
        {"its padding right of the last digit",
         [](const Desk& d, wxPoint& at) {
             const wxRect box = d.number->editor()->GetScreenRect(), text = textAreaOf(d.number->editor());
             at = wxPoint((text.GetRight() + 1 + box.GetRight()) / 2, box.y + box.height / 2);
             return at.x > text.GetRight() && at.x < box.GetRight();
         }},
        {"its title",
         [](const Desk& d, wxPoint& at) {
             vorn::DockedWindow* docked = d.number->dockedWindow();
             vorn::DockCaption* caption = docked ? docked->caption() : nullptr;
             if (!caption || !caption->IsShownOnScreen()) return false;
             // The first part of it that no other view covers.
             const wxRect c = caption->GetScreenRect();
             for (at = wxPoint(c.x + c.width / 3, c.y + c.height / 2); at.x > c.x + 2; at.x -= 8)
                 if (wxFindWindowAtPoint(at) == caption) return true;
             return false;
         }},
    };
    return table;
}

// Whether the box shows its digits whole: GTK draws the text in the box's
// text area, cut at its edges, so the area must be as high as a line of
// the box's font and lie inside the box.
bool digitsFit(vorn::gui::wx::TextEdit* edit, std::string& why) {
    GtkWidget* field = edit->GetConnectWidget();
    if (!field || !GTK_IS_ENTRY(field)) return false;
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(gtk_entry_get_layout(GTK_ENTRY(field)), nullptr, &logical);
    const wxRect area = textAreaOf(edit), box = edit->GetScreenRect();
    why = "the box at " + rectText(box) + ", its text area at " + rectText(area) + ", a line of its font " +
          std::to_string(logical.height) + " px high";
    return area.height >= logical.height && box.Contains(area);
}

// 1. First clicks on the Number Edit after a click elsewhere, quick and
// held, on every part of the box and on its view's title, then Tab and
// Shift+Tab into it: each time the text is selected whole, and 60 then
// Return makes the value 60.
void selectAllRun(const Desk& desk) {
    vorn::gui::wx::DoubleEdit* edit = desk.number->editor();
    std::string why;
    const bool fit = digitsFit(edit, why);
    expect(fit, "the Number Edit's digits fit it: " + why);
    for (const Before& before : befores()) {
        for (const BoxPoint& onBox : boxPoints()) {
            for (const Click& click : clicks()) {
                const std::string what =
                    std::string("a ") + click.what + " on " + onBox.what + " after one on " + before.what;
                desk.number->setValue(42.5);
                wxPoint at;
                if (!expect(before.point(desk, at), "a point on " + before.what)) continue;
                if (!expect(pointerTo(at), "the pointer is on " + before.what)) return;
                vorn::testing_support::quickClick(1);
                if (!expect(runLoopUntil([&] { return holds(before.focus(desk)); }, 30s) && settled(),
                            "the click on " + before.what + " takes the keyboard there: " + focusName()))
                    continue;
                wxPoint target;
                if (!expect(onBox.point(desk, target), std::string("a point on the Number Edit's ") + onBox.what))
                    continue;
                if (!expect(pointerTo(target), std::string("the pointer is on the Number Edit's ") + onBox.what))
                    continue;
                if (!expect(click.click(), "the " + std::string(click.what) + " reaches the X server")) return;
                if (!expect(runLoopUntil([&] { return holds(edit); }, 30s) && settled(),
                            what + " gives the Number Edit the keyboard: " + focusName() + "; at the click " +
                                windowAt(target) + ", the box at " + rectText(edit->GetScreenRect())))
                    continue;
                // Typed into a caret, the digits would only join the old value.
                if (!expect(wholeSelected(edit), what + " selects the text whole: " + selectionText(edit))) continue;
                expect(typeValue(desk.number, {XK_6, XK_0, XK_Return}, 60.0),
                       "60 typed after " + what + " makes the value 60: " + edit->GetValue().utf8_string() + "; " +
                           focusName());
                settled();
            }
        }
    }

    // Once the box has the keyboard, a click on its text is the user's own
    // say over the caret.
    {
        desk.number->setValue(42.5);
        wxPoint at;
        if (expect(boxPoints()[0].point(desk, at) && pointerTo(at), "the pointer is on the Number Edit's text")) {
            vorn::testing_support::quickClick(1);
            expect(runLoopUntil([&] { return holds(edit) && wholeSelected(edit); }, 30s) && settled(),
                   "a first click selects the text whole: " + selectionText(edit));
            // Far enough from the first for no double click.
            const wxRect text = textAreaOf(edit);
            expect(pointerTo(wxPoint(text.x + 2, text.y + text.height / 2)), "the pointer is on the text's left end");
            vorn::testing_support::quickClick(1);
            expect(runLoopUntil([&] {
                       long from = 0, to = 0;
                       edit->GetSelection(&from, &to);
                       return from == to;
                   }, 30s) && settled(),
                   "a second click on the text places the caret: " + selectionText(edit));
            expect(typeValue(desk.number, {XK_Home, XK_1, XK_Return}, 142.5),
                   "1 typed at the start after the second click makes 142.5: " + edit->GetValue().utf8_string());
            settled();
        }
    }

    // The keyboard's own way in: out of the box to its neighbour and back,
    // by Shift+Tab then Tab, and by Tab then Shift+Tab.
    const wxRect box = edit->GetScreenRect();
    struct Way {
        const char* out;
        const char* in;
        bool shiftOut;
        KeySym digit;
        double value;
    };
    for (const Way& way : {Way{"Shift+Tab", "Tab", true, XK_6, 6.0}, Way{"Tab", "Shift+Tab", false, XK_7, 7.0}}) {
        desk.number->setValue(42.5);
        if (!expect(pointerTo(wxPoint(box.GetRight() - 12, box.y + box.height / 2)), "the pointer is on the Number Edit"))
            return;
        vorn::testing_support::quickClick(1);
        if (!expect(runLoopUntil([&] { return holds(edit); }, 30s) && settled(), "a click gives the Number Edit the keyboard"))
            return;
        const std::initializer_list<KeySym> shift = {XK_Shift_L};
        quickKeys({XK_Tab}, way.shiftOut ? shift : std::initializer_list<KeySym>{});
        if (!expect(runLoopUntil([&] { return !holds(edit); }, 30s) && settled(),
                    std::string(way.out) + " takes the keyboard out of the Number Edit"))
            return;
        quickKeys({XK_Tab}, way.shiftOut ? std::initializer_list<KeySym>{} : shift);
        if (!expect(runLoopUntil([&] { return holds(edit); }, 30s) && settled(),
                    std::string(way.in) + " brings the keyboard back: " + focusName()))
            return;
        expect(wholeSelected(edit), std::string(way.in) + " into the Number Edit selects the text whole: " + selectionText(edit));
        expect(typeValue(desk.number, {way.digit, XK_Return}, way.value),
               std::string("a digit typed after ") + way.in + " replaces the value: " + edit->GetValue().utf8_string());
        settled();
    }
    note("the Number Edit's text was selected whole every way in");
}

// The text of the panel's row of that property, empty when there is none.
std::string rowText(vorn::PropertiesPanel* panel, const char* name) {
    for (const auto& group : panel->form()->groups())
        for (const auto& row : group->rows)
            if (row->property && row->property->name() == String(name) && row->editor) {
                // The field itself, or the field of an editor with a button beside it.
                auto* field = dynamic_cast<wxTextCtrl*>(row->editor.get());
                if (!field) field = findChild<wxTextCtrl>(row->editor.get());
                if (field) return field->GetValue().utf8_string();
            }
    return "(no row " + std::string(name) + ")";
}

bool shows(vorn::PropertiesPanel* panel, const char* name, const std::string& text) {
    return runLoopUntil([&] { return rowText(panel, name) == text; }, 30s);
}

// 2. The Properties panel on the Number Edit follows it: a value typed into
// the box, one written from outside, a script set from outside and a drag
// of the view's caption.
void propertiesRun(const Desk& desk) {
    vorn::gui::wx::DoubleEdit* edit = desk.number->editor();
    vorn::PropertiesPanel* panel = desk.properties;
    desk.number->setValue(1.0);
    wxPoint empty;
    if (!expect(emptyPartOfPage(desk.page, empty) && pointerTo(empty), "the pointer is on the page's empty part")) return;
    vorn::testing_support::quickClick(1);
    settled();
    const wxRect box = edit->GetScreenRect();
    if (!expect(pointerTo(wxPoint(box.GetRight() - 12, box.y + box.height / 2)), "the pointer is on the Number Edit"))
        return;
    vorn::testing_support::quickClick(1);
    if (!expect(runLoopUntil([&] {
                    return holds(edit) && panel->currentProvider() == static_cast<vorn::IPropertyProvider*>(desk.number);
                }, 30s) && settled(),
                "the click gives the Number Edit the keyboard and the panel shows it: " + focusName()))
        return;
    expect(shows(panel, "value", "1"), "the panel shows the value 1: " + rowText(panel, "value"));
    // Whatever the click selected, the typing replaces it all.
    edit->SelectAll();
    quickKeys({XK_4, XK_2, XK_period, XK_5, XK_Return});
    expect(runLoopUntil([&] { return desk.number->value() == 42.5; }, 30s), "the typed 42.5 is the view's value");
    expect(shows(panel, "value", "42.5"), "the panel shows the typed 42.5: " + rowText(panel, "value"));

    // From outside: a client's call, a script written elsewhere, each
    // arriving as an event of its own with nothing after it.
    vorn::postDelegate([number = desk.number] { number->setValue(33.0); });
    expect(shows(panel, "value", "33"), "the panel shows the value written from outside: " + rowText(panel, "value"));
    const std::string scriptBefore = rowText(panel, "script");
    const String script(L"function onGetValue() { return 12; }\nfunction onSetValue(v) { }\n");
    vorn::postDelegate([number = desk.number, script] { number->setScript(script); });
    expect(runLoopUntil([&] { return rowText(panel, "script") != scriptBefore && desk.number->script() == script; }, 30s),
           "the panel shows the script set from outside: " + rowText(panel, "script"));
    vorn::postDelegate([number = desk.number] { number->setScript(String()); });
    expect(runLoopUntil([&] { return rowText(panel, "script") == scriptBefore; }, 30s),
           "the panel shows the script dropped from outside: " + rowText(panel, "script"));

    // The view dragged by its caption across the page.
    vorn::DockedWindow* docked = desk.number->dockedWindow();
    vorn::DockCaption* caption = docked ? docked->caption() : nullptr;
    if (!expect(caption && caption->IsShownOnScreen(), "the Number Edit has a caption")) return;
    const vorn::DockLayoutRecord start = docked->layout();
    const wxRect c = caption->GetScreenRect();
    const wxPoint from(c.x + c.width / 3, c.y + c.height / 2);
    if (!expect(pointerTo(from), "the pointer is on the caption")) return;
    // Towards the page's empty part, where the view lands on no other.
    wxPoint landing;
    if (!expect(emptyPartOfPage(desk.page, landing), "the page has an empty part to drag to")) return;
    wxUIActionSimulator mouse;
    mouse.MouseDown();
    using vorn::gui::wx::DragEventHandler;
    if (!expect(runLoopUntil([] { return DragEventHandler::instance().handler() != nullptr; }, 30s),
                "the press on the caption readies a drag"))
        return;
    // The hand held the press long enough for a drag.
    DragEventHandler::instance().addElapsedForTest(DragEventHandler::kStartDelayMs + 50);
    for (int step = 1; step <= 8; ++step) {
        const wxPoint to = from + wxPoint((landing.x - from.x) * step / 8, (landing.y - from.y) * step / 8);
        mouse.MouseMove(to);
        runLoopUntil([&] { return wxGetMousePosition() == to; }, 10s);
    }
    mouse.MouseUp();
    expect(runLoopUntil([] { return DragEventHandler::instance().handler() == nullptr; }, 30s), "the drag ends");
    expect(runLoopUntil([&] {
               const vorn::DockLayoutRecord now = docked->layout();
               return now.horz.position != start.horz.position || now.vert.position != start.vert.position;
           }, 30s) && settled(),
           "the drag moves the Number Edit");
    const vorn::DockLayoutRecord moved = docked->layout();
    expect(shows(panel, "x", std::to_string(moved.horz.position)) && shows(panel, "y", std::to_string(moved.vert.position)),
           "the panel shows where the drag left the view: x " + rowText(panel, "x") + ", y " + rowText(panel, "y") +
               " for " + std::to_string(moved.horz.position) + ", " + std::to_string(moved.vert.position));
    note("the Properties panel followed the view");
}

template <typename T>
T* findParent(wxWindow* w) {
    for (; w; w = w->GetParent())
        if (auto* found = dynamic_cast<T*>(w)) return found;
    return nullptr;
}

// A part of the Sequencer a hand presses on.
struct SequencerPoint {
    const char* what;
    std::function<bool(vorn::SequencerView*, wxPoint&)> point;
};

const std::vector<SequencerPoint>& sequencerPoints() {
    static const std::vector<SequencerPoint> table{
        {"status label (\"Ready\" at first)",
         [](vorn::SequencerView* s, wxPoint& at) {
             // The first part of it that no other view covers.
             const wxRect label = s->statusLabel()->GetScreenRect();
             const wxRect shown = pageShown(findParent<vorn::WorkPage>(s));
             for (at = wxPoint(std::max(label.x, shown.x) + 4, label.y + label.height / 2); at.x < label.GetRight();
                  at.x += 8)
                 if (wxFindWindowAtPoint(at) == s->statusLabel()) return true;
             return false;
         }},
        {"the padding around its status label",
         [](vorn::SequencerView* s, wxPoint& at) {
             const wxRect panel = s->statusPanel()->GetScreenRect();
             const wxRect shown = pageShown(findParent<vorn::WorkPage>(s));
             for (at = wxPoint(std::max(panel.x, shown.x) + 1, panel.y + 1); at.x < panel.GetRight(); at.x += 8)
                 if (wxFindWindowAtPoint(at) == s->statusPanel()) return true;
             return false;
         }},
        {"its title",
         [](vorn::SequencerView* s, wxPoint& at) {
             vorn::DockedWindow* docked = s->dockedWindow();
             vorn::DockCaption* caption = docked ? docked->caption() : nullptr;
             if (!caption || !caption->IsShownOnScreen()) return false;
             // The first part of it that no other view covers, in what the
             // page shows.
             const wxRect c = caption->GetScreenRect();
             const wxRect shown = pageShown(findParent<vorn::WorkPage>(s));
             for (at = wxPoint(std::max(c.x + 20, shown.x + 4), c.y + c.height / 2); at.x < c.x + c.width / 2; at.x += 10)
                 if (wxFindWindowAtPoint(at) == caption && shown.Contains(at)) return true;
             return false;
         }},
    };
    return table;
}

bool inside(wxWindow* outer, const wxWindow* w) {
    for (; w; w = w->GetParent())
        if (w == outer) return true;
    return false;
}

bool captionActive(vorn::AppViewPanel* view) {
    vorn::DockedWindow* docked = view->dockedWindow();
    return docked && docked->caption() && docked->caption()->isActive();
}

// 3. A press on any part of a Sequencer lying over a Number Edit brings it
// to the front, draws its caption active, gives it the keyboard and the
// Properties panel; the digit typed into the Number Edit before is its
// value, and the keys after the press go to the Sequencer.
void sequencerRun(const Desk& desk) {
    AppMainFrame* frame = desk.frame;
    vorn::gui::wx::DoubleEdit* edit = desk.number->editor();
    if (!expect(chooseMenu(frame, {"View", "Other", "Add Sequencer..."}), "View > Other > Add Sequencer... is there"))
        return;
    vorn::SequencerView* sequencer = nullptr;
    if (!expect(runLoopUntil([&] {
                    sequencer = findChild<vorn::SequencerView>(desk.page);
                    return sequencer && sequencer->IsShownOnScreen() && sequencer->dockedWindow();
                }, 30s) && settled(),
                "a Sequencer docks on the page"))
        return;
    // The page scrolled, as the user scrolls it, to the Sequencer's status
    // line, the Number Edit's title still in sight.
    vorn::DockedWindow* seqDocked = sequencer->dockedWindow();
    vorn::DockedWindow* numDocked = desk.number->dockedWindow();
    wxWindow* scrolled = desk.page->dockArea().areaWindow();
    const auto down = [&] {
        const wxRect shown = pageShown(desk.page);
        return sequencer->statusPanel()->GetScreenRect().GetBottom() <= shown.GetBottom();
    };
    const auto across = [&] {
        const wxRect shown = pageShown(desk.page);
        return sequencer->statusPanel()->GetScreenRect().x + 40 <= shown.GetRight();
    };
    expect(program_runs::scrollUntil(scrolled, wxVERTICAL, true, down) &&
               program_runs::scrollUntil(scrolled, wxHORIZONTAL, true, across) && settled() &&
               [&] {
                   // Part of the title, enough for a click: the page may show
                   // the Sequencer whole and the Number Edit's left end not.
                   const wxRect part = pageShown(desk.page).Intersect(numDocked->caption()->GetScreenRect());
                   return part.width >= 20 && part.height >= 5;
               }(),
           "the Sequencer's status line and the Number Edit's title show: the Sequencer at " +
               rectText(sequencer->GetScreenRect()) + ", the Number Edit at " +
               rectText(numDocked->window()->GetScreenRect()) + ", the page shows " + rectText(pageShown(desk.page)));
    vorn::PropertiesPanel* panel = desk.properties;
    for (const SequencerPoint& onSequencer : sequencerPoints()) {
        for (const Click& click : clicks()) {
            const std::string what = std::string("a ") + click.what + " on the Sequencer's " + onSequencer.what;
            // The Number Edit by its title, which brings it over the Sequencer.
            wxPoint title;
            if (!expect(boxPoints()[3].point(desk, title) && pointerTo(title), "the pointer is on the Number Edit's title"))
                return;
            vorn::testing_support::quickClick(1);
            if (!expect(runLoopUntil([&] {
                            return holds(edit) &&
                                   vorn::gui::wx::stackingIndex(numDocked->window()) >
                                       vorn::gui::wx::stackingIndex(seqDocked->window());
                        }, 30s) && settled(),
                        "before " + what + ", a click on the Number Edit's title brings it to the front with the keyboard: " +
                            focusName() + "; " + selectionText(edit) + ", the Number Edit " +
                            (vorn::gui::wx::stackingIndex(numDocked->window()) >
                                     vorn::gui::wx::stackingIndex(seqDocked->window())
                                 ? "in front"
                                 : "behind") +
                            ", the Sequencer shows \"" + sequencer->statusLabel()->GetLabel().utf8_string() +
                            "\"; a drag " +
                            (vorn::gui::wx::DragEventHandler::instance().handler() ? "runs" : "does not run") +
                            "; the click on " + windowAt(title) + " at " + std::to_string(title.x) + "," +
                            std::to_string(title.y) + ", the Number Edit at " +
                            rectText(numDocked->window()->GetScreenRect()) + ", the Sequencer at " +
                            rectText(sequencer->GetScreenRect())))
                return;
            // What a first click there selects is the first run's to check;
            // here the 5 replaces the whole text whatever it selected.
            edit->SelectAll();
            vorn::testing_support::quickKeys({XK_5});
            if (!expect(runLoopUntil([&] { return edit->GetValue() == "5"; }, 30s) && settled(),
                        "5 typed into the Number Edit shows: " + selectionText(edit)))
                return;
            // The keyboard's arrival may have scrolled the page to the
            // window that took it: back to the status line.
            const auto statusShows = [&] {
                const wxRect shown = pageShown(desk.page), status = sequencer->statusPanel()->GetScreenRect();
                return status.y >= shown.y && status.GetBottom() <= shown.GetBottom() && status.x + 40 <= shown.GetRight() &&
                       status.x + 40 >= shown.x;
            };
            for (const bool forward : {true, false})
                for (const int orientation : {wxVERTICAL, wxHORIZONTAL})
                    if (!statusShows()) program_runs::scrollUntil(scrolled, orientation, forward, statusShows);
            settled();
            wxPoint at;
            if (!expect(statusShows() && onSequencer.point(sequencer, at) && pageShown(desk.page).Contains(at),
                        std::string("the Sequencer's ") + onSequencer.what + " (the label \"" +
                            sequencer->statusLabel()->GetLabel().utf8_string() + "\" at " +
                            rectText(sequencer->statusLabel()->GetScreenRect()) + ", the status line at " +
                            rectText(sequencer->statusPanel()->GetScreenRect()) + ", the page shows " +
                            rectText(pageShown(desk.page)) + ")" +
                                                              " shows at a point of its own: " + windowAt(at)))
                continue;
            if (!expect(pointerTo(at), std::string("the pointer is on the Sequencer's ") + onSequencer.what)) continue;
            if (!expect(click.click(), std::string("the ") + click.what + " reaches the X server")) return;
            const auto provider = static_cast<vorn::IPropertyProvider*>(sequencer);
            const std::string where = " (the click at " + std::to_string(at.x) + "," + std::to_string(at.y) + " on " +
                                      windowAt(at) + ", the Sequencer at " + rectText(sequencer->GetScreenRect()) +
                                      ", the Number Edit at " + rectText(numDocked->window()->GetScreenRect()) +
                                      ", the page shows " + rectText(pageShown(desk.page)) + ", the frame at " +
                                      rectText(frame->GetScreenRect()) + ")";
            const bool followed = expect(runLoopUntil([&] {
                       return holds(sequencer) &&
                              vorn::gui::wx::stackingIndex(seqDocked->window()) >
                                  vorn::gui::wx::stackingIndex(numDocked->window()) &&
                              captionActive(sequencer) && !captionActive(desk.number) &&
                              panel->currentProvider() == provider;
                   }, 30s) && settled(),
                   what + " brings it to the front with its caption active, the keyboard and the Properties panel: " +
                       focusName() + "; the Sequencer's caption " + (captionActive(sequencer) ? "active" : "inactive") +
                       ", the Number Edit's " + (captionActive(desk.number) ? "active" : "inactive") +
                       ", the Sequencer " + (vorn::gui::wx::stackingIndex(seqDocked->window()) >
                                                     vorn::gui::wx::stackingIndex(numDocked->window())
                                                 ? "in front"
                                                 : "behind") +
                       ", the panel " + (panel->currentProvider() == provider ? "on the Sequencer" : "elsewhere") + where);
            if (!followed) return;
            expect(runLoopUntil([&] { return desk.number->value() == 5.0; }, 30s),
                   what + " leaves the typed 5 the Number Edit's value: " + selectionText(edit));
            // The keys after it reach the Sequencer's windows only.
            std::string astray;
            int heard = 0;
            {
                vorn::gui::wx::AppEventFilter keyWatch([&](wxEvent& event) {
                    if (event.GetEventType() != wxEVT_KEY_DOWN) return -1;
                    auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
                    ++heard;
                    if (!inside(sequencer, w))
                        astray += " " + (w ? w->GetName().utf8_string() : std::string("?"));
                    return -1;
                });
                vorn::testing_support::quickKeys({XK_7, XK_7, XK_Return});
                runLoopUntil([&] { return heard >= 3; }, 30s);
                settled();
            }
            expect(heard >= 3 && astray.empty(), "77 and Return after " + what + " go to the Sequencer: " +
                                                     std::to_string(heard) + " keys heard, elsewhere:" + astray);
            expect(desk.number->value() == 5.0 && edit->GetValue() == "5",
                   "the Number Edit still reads 5 after 77 and Return: " + selectionText(edit));
        }
    }
    note("the press on the Sequencer gave it the front, the caption, the keyboard and the panel");
}

// A point of the Number Edit's view that is none of its text box: a
// right-click there opens the view's own menu.
bool viewMenuPoint(const Desk& desk, wxPoint& at) {
    const wxRect view = desk.number->GetScreenRect(), box = desk.number->editor()->GetScreenRect();
    for (int y = view.y + 2; y < view.GetBottom() - 1; y += 3)
        for (int x = view.x + 2; x < view.GetRight() - 1; x += 3) {
            at = wxPoint(x, y);
            if (!box.Contains(at) && wxFindWindowAtPoint(at) == desk.number) return true;
        }
    return false;
}

void scriptRun(const Desk& desk) {
    vorn::NumberEditView* number = desk.number;
    for (int round = 0; round < 2; ++round) {
        const std::string when = round == 0 ? " (the first opening)" : " (the window open already, the keyboard given back to the main frame)";
        // The keyboard goes to the Number Edit's text by a quick click, then
        // the view's menu opens where its text box is not.
        wxPoint text;
        if (!expect(boxPoints()[0].point(desk, text) && pointerTo(text), "the pointer is on the Number Edit's text"))
            return;
        vorn::testing_support::quickClick(1);
        if (!expect(runLoopUntil([&] { return holds(number->editor()) && settled(); }, 30s),
                    "a click on the Number Edit's text gives it the keyboard" + when + ": " + focusName()))
            return;
        wxPoint menuAt;
        if (!expect(viewMenuPoint(desk, menuAt) && pointerTo(menuAt), "the pointer is on the Number Edit's view"))
            return;
        {
            program_runs::PopupMenuClick entry("Edit Script...");
            vorn::testing_support::quickClick(3);
            if (!expect(runLoopUntil([&] { return entry.clicked(); }, 40s),
                        "a right-click on the Number Edit opens its menu and Edit Script... is clicked" + when))
                return;
        }
        jscript::ScriptEditorFrame* script = nullptr;
        if (!expect(runLoopUntil([&] {
                        script = jscript::ScriptEditorFrame::existing(*number);
                        return script && vorn::testing_support::placedOnScreen(script);
                    }, 30s),
                    "Edit Script... opens the Number Edit's script" + when))
            return;
        if (!expect(runLoopUntil([&] { return script->IsActive() && holds(script->editor()); }, 30s),
                    "the script window is active with the keyboard in its text" + when + ": " + focusName() +
                        "; the script window is " + (script->IsActive() ? "active" : "not active")))
            return;
        // The keys reach the script's text, none the Number Edit.
        const std::string before = script->editor()->text().utf8_string();
        const std::string typed = round == 0 ? "//a" : "b";
        const double value = number->value();
        expect(program_runs::typeOnKeyboard(typed), "the keyboard takes the characters" + when);
        expect(runLoopUntil([&] { return script->editor()->text().utf8_string().size() == before.size() + typed.size(); },
                            20s) &&
                   number->value() == value,
               "the typed characters go into the script's text" + when + ": \"" +
                   script->editor()->text().utf8_string() + "\"");
        // The user moves the script window off the Number Edit to click it.
        const wxRect view = number->GetScreenRect();
        const int width = script->GetSize().x, screen = wxGetDisplaySize().x;
        script->Move(view.GetRight() + width < screen ? screen - width : 0, script->GetPosition().y);
        expect(runLoopUntil([&] { return !script->GetScreenRect().Intersects(view) && settled(); }, 20s),
               "the script window moves off the Number Edit: the window at " + rectText(script->GetScreenRect()) +
                   ", the Number Edit at " + rectText(view));
    }
    note("the script window took the keyboard every time it was opened");
}

void handRun(AppMainFrame* frame) {
    Desk desk;
    desk.frame = frame;
    if (!setUpDesk(desk)) return;
    const std::string run = program_runs::currentRun();
    if (run == "select")
        selectAllRun(desk);
    else if (run == "sequencer")
        sequencerRun(desk);
    else if (run == "script")
        scriptRun(desk);
    else
        propertiesRun(desk);
    note("the hand's run reached its end");
}

// A run on a desktop of its own: the launcher's server with openbox, its
// home in /tmp whatever TMPDIR is (the program's sockets go below it).
program_runs::RunResult runOnDesktop(const std::string& name) {
    vorn::testing_support::TempFolder home{"hand-" + name, "/tmp"};
    return program_runs::runChild(home, name, {kExampleArchive}, {"CALVIX_WINDOW_MANAGER=openbox"},
                                  {CALVIX_GUI_TEST_LAUNCHER, "--no-leak-check"});
}

void expectReachedEnd(const program_runs::RunResult& result, const std::string& what) {
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE " + what), std::string::npos) << result.checks;
}

TEST(HandInProgram, AQuickClickOrTheKeyboardSelectsTheNumberEditsTextWholeAfterAnyOtherClick) {
    expectReachedEnd(runOnDesktop("select"), "the Number Edit's text was selected whole every way in");
}

TEST(HandInProgram, APressOnAnyPartOfAViewGivesItTheFrontTheCaptionTheKeysAndThePanel) {
    expectReachedEnd(runOnDesktop("sequencer"),
                     "the press on the Sequencer gave it the front, the caption, the keyboard and the panel");
}

TEST(HandInProgram, TheScriptWindowAViewsMenuOpensTakesTheKeyboardWhateverHadItBefore) {
    expectReachedEnd(runOnDesktop("script"), "the script window took the keyboard every time it was opened");
}

TEST(HandInProgram, ThePropertiesPanelFollowsTheViewTypedWrittenFromOutsideAndDragged) {
    expectReachedEnd(runOnDesktop("properties"), "the Properties panel followed the view");
}

}  // namespace

int main(int argc, char** argv) { return program_runs::runPathTestsOrProgram(argc, argv, handRun); }
