/*
 * Runs a wizard inside a host window, be it a dialog or a view, and also carries the wizard
 * editor. UserWizardUI::create builds the steps sidebar, the page and the button strip, then
 * restores the layout. A button click emits a signal that a script may veto before the controller
 * moves or closes. A page change comes back as a posted stepChanged, which refreshes the buttons,
 * the sidebar and the editor. Posted work holds guarded pointers, since the wizard may be gone by
 * then. onClose takes the wizard down in a fixed order and destroys the host only when it is a
 * top-level window.
 */
#include "app/gui/wizards/UserWizardUI.h"

#include "app/base/scripting/ScriptTrust.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/wizards/UserWizardEditor.h"
#include "app/gui/wizards/UserWizardScript.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/popup/HtmlPrintFrame.h"
#include "framework/platform/DesktopLaunch.h"

#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace vorn {

namespace {

// The entries are guarded, so a controller that died reads as null and the readers skip it.
std::vector<GuardedPtr<UserWizardUI>>& runners() {
    static std::vector<GuardedPtr<UserWizardUI>> list;
    return list;
}

std::vector<GuardedPtr<UserWizardUI>>& editors() {
    static std::vector<GuardedPtr<UserWizardUI>> list;
    return list;
}

// Clears dead entries along the way. Both onClose and the destructor call it; the second call
// finds nothing left to remove.
void forget(std::vector<GuardedPtr<UserWizardUI>>& list, const UserWizardUI* ui) {
    std::erase_if(list, [ui](const GuardedPtr<UserWizardUI>& p) { return !p || p.get() == ui; });
}

// 8 px at the window's scale.
int margin(wxWindow* window) { return gui::wx::scaleInt(window, 8); }

// Heard by the layout trees that list the wizards being edited.
void queueEditorsChanged() {
    // Posted because create() asks for it before the page exists, and a listener called at once
    // would find a controller without its panel.
    postDelegate([] { wizardEditorsChanged()(); });
}

// Accepts null, as a button that is not shown has no window. The state is compared first because
// updateButtons runs on every UI update event, and most of those change nothing.
void setEnabled(gui::wx::Button* button, bool on) {
    if (button && button->IsEnabled() != on) button->Enable(on);
}

// 1 forces on, 0 forces off, and another value follows the rule: wanted(1, false) is true,
// wanted(2, false) is false.
bool wanted(int override, bool automatic) { return override == 1 ? true : override == 0 ? false : automatic; }

// The addresses a wizard may hand to the desktop: web pages and files.
bool launchableAddress(const String& url) {
    const String lower = url.Lower();
    return lower.StartsWith(L"http://") || lower.StartsWith(L"https://") || lower.StartsWith(L"file:");
}

// Goes over the source text once, so the ampersands it writes itself are not escaped again. Quotes
// stay as they are: the result fits between tags, not into an attribute value.
String escapedHtml(const String& text) {
    String out;
    for (wxUniChar c : text) {
        if (c == '<')
            out += L"&lt;";
        else if (c == '>')
            out += L"&gt;";
        else if (c == '&')
            out += L"&amp;";
        else
            out.append(1, c);
    }
    return out;
}

}  // namespace

// ---- the steps sidebar ----

UserWizardStepSidebarModelTraits::UserWizardStepSidebarModelTraits() {
    addColumn(tr("Step")).displayTextFunction = [](const UserWizardStep& step) { return step.title; };
}

// Three text lines high, taken from the grid's font; createSidebar sets the bold font before it
// applies the row height.
int UserWizardStepRenderer::preferredHeight(wxWindow* grid) { return 3 * grid->GetCharHeight(); }

wxRect UserWizardStepRenderer::contentRect(gui::wx::GridCellRenderInfo& info) {
    wxRect rect = AbstractBitmapGridCellRenderer::contentRect(info);
    // Indents the title by one character and takes the same amount off the width. With a character
    // width of 7, x 10 and width 100 become 17 and 93; a width of 5 ends at 0 rather than below
    // it.
    const int shift = info.grid ? info.grid->GetCharWidth() : 0;
    rect.x += shift;
    rect.width = std::max(0, rect.width - shift);
    // Written back as well as returned, so that code reading the info and code using the result
    // see the same rectangle.
    info.contentRect = rect;
    return rect;
}

int wizardExitCode(const String& word) {
    const String lower = word.Lower();
    struct Entry {
        const wchar_t* word;
        int code;
    };
    // The words must be in lower case here, because the text is lowered before it is compared.
    // "YES" finds the yes code; a word not listed falls through to OK.
    static const Entry entries[] = {{L"ok", kWizardExitOk},    {L"cancel", kWizardExitCancel},
                                    {L"yes", kWizardExitYes},  {L"no", kWizardExitNo},
                                    {L"help", kWizardExitHelp}, {L"apply", kWizardExitApply},
                                    {L"close", kWizardExitClose}};
    for (const Entry& e : entries)
        if (lower == e.word) return e.code;
    return kWizardExitOk;
}

// ---- the page area ----

UserWizardPanel::UserWizardPanel(wxWindow* parent, UserWizardUI* ui, UserWizardPtr wizard, UserWizardMode mode)
    : WorkPage(parent), m_ui(ui), m_wizard(std::move(wizard)), m_mode(mode) {
    setShowTitleBars(false);
    setShowBorders(false);
    // Only the editor may rearrange the views; in the other modes the layout is locked.
    if (m_mode != UserWizardMode::Edit) setLayoutLocked(true);
    if (m_wizard->steps.count() > 0) syncPagesWithSteps();
    // Connected after the pages were made, so the changes made while building them announce no
    // step.
    dockArea().pageChanged.connect([this] { pageShown(); }, this);
}

// Posts the announcement, so listeners run after the dock area has finished switching. The ID is
// copied now: two quick changes report two different steps. The unpaged page has no step and is
// announced by gotoStep instead.
void UserWizardPanel::pageShown() {
    const UserWizardStep* step = currentStep();
    if (!step) return;
    postDelegate([self = GuardedPtr<UserWizardPanel>(this), id = step->scriptId] {
        if (UserWizardPanel* panel = self.get()) panel->stepChanged(id);
    });
}

// Page and step are matched by uuid, not by script ID. Null on the unpaged page. The pointer leads
// into the wizard's step list, so don't keep it across a change of that list.
const UserWizardStep* UserWizardPanel::currentStep() const {
    const std::string& name = dockArea().currentPage().id;
    if (name.empty()) return nullptr;
    for (const UserWizardStep& step : m_wizard->steps.items)
        if (step.uuid == name) return &step;
    return nullptr;
}

std::string UserWizardPanel::currentStepId() const {
    const UserWizardStep* step = currentStep();
    return step ? step->scriptId : std::string();
}

// Takes a script ID, or an empty one for the unpaged page. The empty ID answers true even when the
// wizard is already there, but stepChanged is posted only on a real change.
bool UserWizardPanel::gotoStep(const std::string& id) {
    const std::string current = dockArea().currentPage().id;
    if (id.empty()) {
        if (!current.empty()) {
            dockArea().setCurrentPageById(std::string());
            postDelegate([self = GuardedPtr<UserWizardPanel>(this)] {
                if (UserWizardPanel* panel = self.get()) panel->stepChanged(std::string());
            });
        }
        return true;
    }
    for (const UserWizardStep& step : m_wizard->steps.items) {
        // The current step is passed over, so a shared script ID leads to another step: with A and
        // B both called "x", going to "x" from A shows B. If the ID is unique and its step is
        // already shown, the answer is false.
        if (step.scriptId != id || step.uuid == current) continue;
        if (!dockArea().findPage(step.uuid)) continue;
        dockArea().setCurrentPageById(step.uuid);
        return true;
    }
    return false;
}

// Brings the dock pages in line with the steps: one page per step, in step order, named by the
// step's uuid. A page that already exists is moved, not rebuilt, so its views stay.
void UserWizardPanel::syncPagesWithSteps() {
    PlacedDockArea& area = dockArea();
    int position = 0;
    for (const UserWizardStep& step : m_wizard->steps.items) {
        if (!area.findPage(step.uuid)) area.addPage(step.uuid);
        area.movePage(step.uuid, position++);
    }
    // Runs from the end, because removing a page shifts those behind it: taking out page 1 of 0 to
    // 3 turns page 2 into page 1, which a forward loop would skip.
    for (int i = area.pageCount() - 1; i >= 0; --i) {
        const std::string name = area.pageIdAt(i);
        const bool isStep = std::any_of(m_wizard->steps.items.begin(), m_wizard->steps.items.end(),
                                        [&name](const UserWizardStep& step) { return step.uuid == name; });
        if (!isStep) area.removePage(i);
    }
}

void UserWizardPanel::closeWizard(int code) {
    // Closing destroys the panel, and the request may come from a script running on it, so it
    // waits for the event loop. If the controller has gone by then, nothing happens.
    postDelegate([ui = GuardedPtr<UserWizardUI>(m_ui), code] {
        if (UserWizardUI* target = ui.get()) target->close(code);
    });
}

void UserWizardPanel::defineScriptGlobals(std::vector<ScriptGlobal>& globals) {
    WorkPage::defineScriptGlobals(globals);
    // The class has to be known before a script context makes the global from it.
    jscript::registerWizardScriptClass();
    // The cast to GuardedObject is part of the contract: the class's factory gets the address as a
    // void pointer and casts it back to that same type.
    globals.push_back({"wizard", ScriptGlobal::Wizard, static_cast<GuardedObject*>(this)});
}

std::vector<DockComponent*> UserWizardPanel::propertyWindows() const {
    std::vector<DockComponent*> windows = WorkPage::propertyWindows();
    // Only when the page itself names no window does the view focused in the editor stand in.
    if (windows.empty() && m_ui && m_ui->editor())
        if (DockComponent* focused = m_ui->editor()->focusedView()) windows.push_back(focused);
    return windows;
}

void UserWizardPanel::serializeContent(Archive& ar) {
    WorkPage::serializeContent(ar);
    if (!ar.isLoading()) return;
    // The archive's pages may differ from the present steps, so they are matched again. The lock
    // is set anew for the same reason: loaded content must not leave a running wizard open to
    // rearranging.
    syncPagesWithSteps();
    if (m_mode != UserWizardMode::Edit) setLayoutLocked(true);
}

// ---- the controller ----

UserWizardUI::UserWizardUI() = default;

UserWizardUI::~UserWizardUI() {
    forget(runners(), this);
    forget(editors(), this);
    // A wizard view outlives the controller it drops when it rebuilds.
    if (m_host) {
        m_host->Unbind(wxEVT_CLOSE_WINDOW, &UserWizardUI::onClose, this);
        m_host->Unbind(wxEVT_UPDATE_UI, &UserWizardUI::onUpdateUI, this);
    }
}

void UserWizardUI::onUpdateUI(wxUpdateUIEvent& event) {
    updateButtons();
    // Skipped so that the host's other update handlers still get the event.
    event.Skip();
}

// In edit mode the page, sidebar and buttons are children of the editor's surface, otherwise of
// the host itself.
wxWindow* UserWizardUI::pageParent() const { return m_editor ? m_editor->pageParent() : m_host; }

// Applies changed wizard settings to the open window. The page object stays, so its views live on;
// the sidebar and the buttons are created or destroyed only where their visibility changed. Does
// nothing before create() or once closing has dropped the page.
void UserWizardUI::rebuild() {
    if (!m_panel) return;
    // The old box lets go of the page and the buttons before the new one
    // takes them.
    pageParent()->SetSizer(nullptr);
    // The editor may have turned the steps sidebar on or off, or renamed
    // and reordered its steps.
    fillSidebar();
    if (m_sidebarModel.count() > 0) {
        createSidebar();
    } else if (m_sidebarGrid) {
        m_sidebarGrid->Destroy();
        m_sidebarGrid = nullptr;
    }
    createButtons();
    layoutWindow();
    updateButtons();
    if (m_editor) m_editor->fillStepChooser();
}

// May run once per controller; a second call throws before it changes anything. The wizard must
// not be null.
void UserWizardUI::create(wxWindow* host, UserWizardPtr wizard, UserWizardMode mode) {
    if (m_host) throw Exception(String(L"UserWizardUI already created"));
    m_host = host;
    m_wizard = std::move(wizard);
    m_mode = mode;
    (mode == UserWizardMode::Edit ? editors() : runners()).emplace_back(this);
    // The editor has to exist before the sidebar and the page are made, because pageParent() then
    // answers with its surface.
    if (mode == UserWizardMode::Edit) {
        queueEditorsChanged();
        m_editor = std::make_unique<UserWizardEditor>(*this, host);
    }
    fillSidebar();
    if (m_sidebarModel.count() > 0) createSidebar();
    m_panel = new UserWizardPanel(pageParent(), this, m_wizard, mode);
    if (m_editor) m_editor->attach(m_panel);
    m_panel->stepChanged.connect([this](const std::string&) { stepChanged(); }, this);
    createButtons();
    layoutWindow();
    if (m_wizard->steps.count() > 0) {
        // Posted, so the first step is chosen after restoreLayout below has run. The steps are
        // counted again, as the list may have changed in between.
        postDelegate([self = GuardedPtr<UserWizardUI>(this)] {
            UserWizardUI* ui = self.get();
            if (ui && ui->m_wizard->steps.count() > 0) ui->gotoStep(ui->m_wizard->steps.items.front().scriptId);
        });
    }
    updateButtons();
    host->Bind(wxEVT_CLOSE_WINDOW, &UserWizardUI::onClose, this);
    host->Bind(wxEVT_UPDATE_UI, &UserWizardUI::onUpdateUI, this);
    // When wxWidgets is set to send idle events only to windows that ask for them, this style is
    // what asks.
    host->SetExtraStyle(host->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    // An imported wizard's scripts ask for their file's trust first.
    std::unique_ptr<jscript::ScriptDocumentScope> scripts;
    // The scope lives until the end of the function and thus covers both the restoring of the
    // layout and the start of the editor.
    if (!m_wizard->importedFrom.empty())
        scripts = std::make_unique<jscript::ScriptDocumentScope>(m_wizard->importedFrom);
    m_wizard->restoreLayout(*this);
    if (m_editor) m_editor->start();
}

bool UserWizardUI::gotoStep(const std::string& id) { return m_panel && m_panel->gotoStep(id); }

// The answer says whether the step names a previous one, not whether the page changed: if prev is
// "intro" and no such step exists, the page stays and the result is still true. next() works
// alike.
bool UserWizardUI::back() {
    const UserWizardStep* step = m_panel ? m_panel->currentStep() : nullptr;
    if (!step || step->prev.empty()) return false;
    gotoStep(step->prev);
    return true;
}

bool UserWizardUI::next() {
    const UserWizardStep* step = m_panel ? m_panel->currentStep() : nullptr;
    if (!step || step->next.empty()) return false;
    gotoStep(step->next);
    return true;
}

std::string UserWizardUI::currentStepId() const { return m_panel ? m_panel->currentStepId() : std::string(); }

void UserWizardUI::close(int code) {
    // Kept first, because for a window the "close" event is emitted later, from onClose, which
    // reads the code from here.
    m_exitCode = code;
    if (m_host && m_host->IsTopLevel()) {
        // Not forced, so a script's veto or the editor's question can still keep the window open.
        m_host->Close(false);
        return;
    }
    // A wizard in a view tells its script and stays.
    if (m_panel) {
        m_vetoed = false;
        m_panel->closing(code);
    }
}

// The override is stored, not just applied: it outlasts step changes and UI updates until the
// script sets another value. The other setters do the same for their buttons.
void UserWizardUI::setEnableBack(int value) {
    m_backEnable = value;
    updateButtons();
}
void UserWizardUI::setEnableNext(int value) {
    m_nextEnable = value;
    updateButtons();
}
void UserWizardUI::setEnableFinish(int value) {
    m_finishEnable = value;
    updateButtons();
}
void UserWizardUI::setEnableCancel(int value) {
    m_cancelEnable = value;
    updateButtons();
}
void UserWizardUI::setEnableHelp(int value) {
    m_helpEnable = value;
    updateButtons();
}
void UserWizardUI::setEnableCustomButton(int value) {
    m_customEnable = value;
    updateButtons();
}

void UserWizardUI::updateButtons() {
    if (!m_panel) return;
    // Without overrides, three steps linked a, b, c give: at a only Next, at b Back and Next, at c
    // Back and Finish. On the unpaged page there is no step, so Finish is on and the other two are
    // off.
    const UserWizardStep* step = m_panel->currentStep();
    const bool hasHelp = !m_wizard->helpUrl.empty() || !m_wizard->helpHtml.empty();
    setEnabled(m_back, wanted(m_backEnable, step && !step->prev.empty()));
    setEnabled(m_next, wanted(m_nextEnable, step && !step->next.empty()));
    setEnabled(m_finish, wanted(m_finishEnable, !step || step->next.empty()));
    setEnabled(m_cancel, wanted(m_cancelEnable, true));
    setEnabled(m_help, wanted(m_helpEnable, hasHelp));
    setEnabled(m_custom, wanted(m_customEnable, true));
}

// Emits the event and answers whether the default action may follow. The flag is cleared first, so
// an earlier veto does not count for this event.
bool UserWizardUI::emitUnvetoed(Signal<>& signal) {
    GuardedPtr<UserWizardUI> alive(this);
    m_vetoed = false;
    signal();
    // A handler may have destroyed this controller. The guard is tested first, as m_vetoed may not
    // be read after that.
    return alive && !m_vetoed;
}

// Also serves rebuild(): a button that should show and exists is left alone, a missing one is
// made, and one no longer wanted is destroyed and its pointer cleared, which layoutWindow and
// updateButtons rely on.
void UserWizardUI::createButtons() {
    const UserWizard& w = *m_wizard;
    struct Row {
        gui::wx::Button** button;
        int id;
        String label;
        bool shown;
        std::function<void()> click;
    };
    const String finishLabel = w.finishText.empty() ? tr("&Finish") : w.finishText;
    const String customLabel = w.customButtonText.empty() ? tr("&Custom") : w.customButtonText;
    const Row rows[] = {
        {&m_custom, kWizardCustomButtonId, customLabel, w.showCustomButton,
         [this] {
             if (m_panel && emitUnvetoed(m_panel->customClicked)) invokeCustomAction();
         }},
        {&m_back, wxID_BACKWARD, tr("< &Back"), w.showBackButton,
         [this] {
             // By now the controller is known to exist; back() checks the page again for itself.
             if (m_panel && emitUnvetoed(m_panel->backClicked)) back();
         }},
        {&m_next, wxID_FORWARD, tr("&Next >"), w.showNextButton,
         [this] {
             if (m_panel && emitUnvetoed(m_panel->nextClicked)) next();
         }},
        {&m_cancel, wxID_CANCEL, tr("&Cancel"), w.showCancelButton,
         [this] {
             // A script can stop this twice: by vetoing "cancel" here, or by vetoing "close" when
             // the host handles its close event.
             if (m_panel && emitUnvetoed(m_panel->cancelClicked)) close(kWizardExitCancel);
         }},
        {&m_finish, wxID_OK, finishLabel, w.showFinishButton,
         [this] {
             if (m_panel && emitUnvetoed(m_panel->finishClicked)) close(kWizardExitOk);
         }},
        {&m_help, wxID_HELP, tr("&Help"), w.showHelpButton,
         [this] {
             if (m_panel && emitUnvetoed(m_panel->helpClicked)) showHelp();
         }},
    };
    for (const Row& row : rows) {
        const bool shown = w.showButtonStrip && row.shown;
        if (shown && !*row.button) {
            // In the editor Escape is the page's (it clears the selection),
            // so there Cancel is not the window's Escape button.
            const int id = m_editor && row.id == wxID_CANCEL ? int(wxID_ANY) : row.id;
            auto* button = new gui::wx::Button(pageParent(), row.label, 0, id);
            // Takes the mnemonic marks out: "&Next >" becomes "Next >".
            button->SetToolTip(wxStripMenuCodes(row.label));
            // Copied into the handler, because the table of rows ends with this function while the
            // button lives on.
            std::function<void()> click = row.click;
            button->Bind(wxEVT_BUTTON, [click](wxCommandEvent&) { click(); });
            *row.button = button;
        } else if (!shown && *row.button) {
            (*row.button)->Destroy();
            *row.button = nullptr;
        }
    }
}

// Stacks the row of sidebar and page above the button strip. The sizers are new on each call, so
// the former one must have let go of its windows, as rebuild() sees to.
void UserWizardUI::layoutWindow() {
    const int m = margin(m_host);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (m_sidebarGrid) row->Add(m_sidebarGrid, 0, wxEXPAND);
    row->Add(m_panel, 1, wxEXPAND);
    column->Add(row, 1, wxEXPAND);
    if (m_wizard->showButtonStrip) {
        column->AddSpacer(m);
        auto* strip = new wxBoxSizer(wxHORIZONTAL);
        auto add = [&](gui::wx::Button* button, int before) {
            // A button that is not shown leaves no gap either, since its spacer is added only
            // together with it.
            if (!button) return;
            strip->AddSpacer(before);
            strip->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        };
        add(m_help, m);
        add(m_custom, m);
        // Pushes the navigation buttons to the right edge, leaving Help and Custom at the left. At
        // normal scale the gaps are 8 px, and 16 px before Finish and Cancel.
        strip->AddStretchSpacer();
        add(m_back, m);
        add(m_next, m);
        add(m_finish, 2 * m);
        add(m_cancel, 2 * m);
        strip->AddSpacer(m);
        column->Add(strip, 0, wxEXPAND);
        column->AddSpacer(m);
    }
    // The editor places the page on its own surface, and the host's size is left alone.
    if (m_editor) {
        m_editor->setPageSizer(column);
        return;
    }
    m_host->SetSizer(column);
    column->SetSizeHints(m_host);
    const wxSize minimum = m_host->GetMinClientSize();
    const wxSize client = m_host->GetClientSize();
    // Raises only the side that falls short: a client area of 400 x 300 with a minimum of 500 x
    // 250 becomes 500 x 300.
    if (client.x < minimum.x || client.y < minimum.y)
        m_host->SetClientSize(std::max(client.x, minimum.x), std::max(client.y, minimum.y));
}

// Runs from the panel's posted signal, so whichever way the step was changed, by button, script,
// sidebar or layout tree, the three are refreshed here.
void UserWizardUI::stepChanged() {
    updateButtons();
    syncSidebar();
    if (m_editor) m_editor->followStep();
}

// ---- help ----

gui::wx::HtmlPrintFrame* UserWizardUI::helpFrame() const {
    return dynamic_cast<gui::wx::HtmlPrintFrame*>(m_helpFrame.get());
}

void UserWizardUI::showHelp() {
    if (!m_wizard) return;
    // With both set, the address wins over the HTML text.
    if (!m_wizard->helpUrl.empty())
        showHelpURL(m_wizard->helpUrl);
    else if (!m_wizard->helpHtml.empty())
        showHelpHtml(m_wizard->helpHtml);
}

void UserWizardUI::showHelpHtml(const String& html) {
    if (!m_host) return;
    gui::wx::HtmlPrintFrame* frame = helpFrame();
    if (!frame) {
        // The title is chosen when the frame is made: the dialog's, else the view's, else the
        // wizard's. Later calls reuse the frame and replace only its content.
        String owner;
        if (auto* dialog = dynamic_cast<UserWizardDialog*>(m_host))
            owner = dialog->GetTitle();
        else if (auto* view = dynamic_cast<AppView*>(m_host))
            owner = view->title();
        else if (m_wizard)
            owner = m_wizard->title;
        frame = new gui::wx::HtmlPrintFrame(m_host, tr("Help - %0").arg(owner));
        m_helpFrame = frame;
    }
    frame->setHtml(html);
    frame->Show();
    frame->Raise();
}

void UserWizardUI::showHelpURL(const String& url) {
    if (!launchableAddress(url)) {
        showHelpHtml(L"<p>" + escapedHtml(url) + L"</p>");
        return;
    }
    if (gui::wx::HtmlPrintFrame* frame = helpFrame()) frame->Destroy();
    // Destroy() on a top-level window may delete it later, so the pointer is cleared now;
    // otherwise the next HTML help could pick up a frame that is about to vanish.
    m_helpFrame = nullptr;
    gui::wx::ShellLauncher::current().launch(platform::desktopOpenCommand(std::string(url.utf8_str().data())));
}

// ---- the steps sidebar ----

void UserWizardUI::fillSidebar() {
    // An empty model is how create() and rebuild() learn that no sidebar is wanted, be it switched
    // off or without a listed step.
    m_sidebarModel.clear();
    if (!m_wizard || !m_wizard->showStepsSidebar) return;
    for (const UserWizardStep& step : m_wizard->steps.items)
        if (step.showInList) m_sidebarModel.append(step);
}

// Can be called again: the grid is made once, and later calls only fit its width to the present
// titles.
void UserWizardUI::createSidebar() {
    if (!m_host) return;
    if (!m_sidebarGrid) {
        auto* grid = new gui::wx::ModelGridAuto(pageParent(), wxVSCROLL | wxBORDER_THEME);
        grid->SetName(wxT("wizardSteps"));
        wxFont bold = grid->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        grid->SetFont(bold);
        grid->setModel(&m_sidebarModel);
        grid->setDefaultRenderer(new UserWizardStepRenderer, true);
        grid->applyRendererRowHeight();
        grid->selectionChanged.connect([this](ModelSelection&) { sidebarClicked(); }, this);
        m_sidebarGrid = grid;
    }
    int width = gui::wx::scaleInt(m_host, 100);
    // Widest title plus four characters, but at least 100 px at the window's scale. With a
    // character width of 7, titles of 60 and 130 px give 158; the first alone would give 100. The
    // bold font is already set and is the one measured.
    const int characters = 4 * m_sidebarGrid->GetCharWidth();
    for (const UserWizardStep& step : m_sidebarModel.items)
        width = std::max(width, m_sidebarGrid->GetTextExtent(step.title).x + characters);
    m_sidebarGrid->SetMinSize(wxSize(width, -1));
}

void UserWizardUI::syncSidebar() {
    if (!m_sidebarGrid) return;
    const std::string id = currentStepId();
    for (int row = 0; row < m_sidebarModel.count(); ++row) {
        // A step left out of the sidebar matches no row, and the selection then stays where it
        // was.
        if (m_sidebarModel.items[size_t(row)].scriptId != id) continue;
        if (m_sidebarGrid->currentRow() != row) {
            // The grid's selection signal is not a click of the user.
            const bool was = m_updating;
            // sidebarClicked returns while this is set; without it, the selection made here would
            // be taken for a click and start a step change. The old value is put back, not false,
            // so nested calls work.
            m_updating = true;
            m_sidebarGrid->setSelection(ModelSelection(m_sidebarModel.index(row, 0, ModelIndex())));
            m_updating = was;
        }
        return;
    }
}

void UserWizardUI::sidebarClicked() {
    if (m_updating || !m_sidebarGrid) return;
    // Free step choice is off, so the click is undone by selecting the current step's row again.
    if (m_mode != UserWizardMode::Edit && !m_wizard->allowStepSelect) {
        syncSidebar();
        return;
    }
    // An empty selection counts as row -1 and leads to the unpaged page.
    const int row = m_sidebarGrid->selection().count() > 0 ? m_sidebarGrid->currentRow() : -1;
    if (row < 0)
        gotoStep(std::string());
    else if (row < m_sidebarModel.count())
        gotoStep(m_sidebarModel.items[size_t(row)].scriptId);
}

void UserWizardUI::invokeCustomAction() {
    const std::string action(m_wizard->customButtonAction.utf8_str().data());
    if (action.empty()) return;
    // Later: the command may close this wizard, or the page it lies on.
    postDelegate([self = GuardedPtr<UserWizardUI>(this), action] {
        if (self && self->panel()) runCatalogueAction(action);
    });
}

void UserWizardUI::onClose(wxCloseEvent& event) {
    // Once the teardown has begun, a further close event must not run it again.
    if (m_closeStarted) return;
    GuardedPtr<UserWizardUI> alive(this);
    if (m_panel) {
        m_vetoed = false;
        // Scripts hear "close" even when the close is forced; their veto then simply does not
        // count.
        m_panel->closing(m_exitCode);
        // The handler may have destroyed the controller, after which no member may be touched.
        if (!alive) return;
        if (m_vetoed && event.CanVeto()) {
            event.Veto();
            return;
        }
        if (m_editor && event.CanVeto() && !m_editor->confirmClose()) {
            event.Veto();
            return;
        }
        if (!alive) return;
    }
    // Off the lists before the teardown, so openRunners and openEditors do not hand out a
    // controller that is half gone.
    forget(runners(), this);
    forget(editors(), this);
    m_closeStarted = true;
    if (m_editor) {
        m_editor->detach();
        queueEditorsChanged();
    }
    if (m_panel) {
        // The script is removed while its page is still whole, then the page leaves the layout.
        m_panel->removeScript();
        if (wxSizer* sizer = m_panel->GetContainingSizer()) sizer->Detach(m_panel);
        UserWizardPanel* panel = m_panel;
        // Cleared before Destroy(), so calls arriving during the destruction, such as
        // updateButtons, find no page and return.
        m_panel = nullptr;
        panel->Destroy();
    }
    // A view that hosts the wizard is not destroyed here; that is left to its owner.
    if (m_host && m_host->IsTopLevel()) m_host->Destroy();
}

void UserWizardUI::closeAllWizards() {
    // Works on a copy, because each close removes its controller from the lists. The copied
    // entries stay guarded, as closing one window may end another. The close is forced, so neither
    // scripts nor the editor can refuse it; wizards in views are passed over.
    std::vector<GuardedPtr<UserWizardUI>> all = editors();
    all.insert(all.end(), runners().begin(), runners().end());
    for (const GuardedPtr<UserWizardUI>& p : all) {
        UserWizardUI* ui = p.get();
        if (ui && ui->m_host && ui->m_host->IsTopLevel()) ui->m_host->Close(true);
    }
}

std::vector<UserWizardUI*> UserWizardUI::openEditors() {
    std::vector<UserWizardUI*> out;
    for (const GuardedPtr<UserWizardUI>& p : editors())
        if (p) out.push_back(p.get());
    return out;
}

std::vector<UserWizardUI*> UserWizardUI::openRunners() {
    std::vector<UserWizardUI*> out;
    for (const GuardedPtr<UserWizardUI>& p : runners())
        if (p) out.push_back(p.get());
    return out;
}

// ---- the layout tree's view ----

String UserWizardLayoutEntry::title() const { return m_ui.wizard() ? m_ui.wizard()->title : String(); }

String UserWizardLayoutEntry::text() const { return m_ui.wizard() ? m_ui.wizard()->description : String(); }

gui::wx::Icon UserWizardLayoutEntry::icon() const { return m_ui.wizard() ? m_ui.wizard()->icon : gui::wx::Icon(); }

WorkPage* UserWizardLayoutEntry::page() const { return m_ui.panel(); }

int UserWizardLayoutEntry::stepCount() const {
    // Index 0 is the unpaged page and the steps follow from 1, so three steps give 4. A wizard
    // without its page counts 0.
    return m_ui.panel() && m_ui.wizard() ? 1 + m_ui.wizard()->steps.count() : 0;
}

const UserWizardStep* UserWizardLayoutEntry::step(int index) const {
    if (!m_ui.wizard() || index < 1 || index > m_ui.wizard()->steps.count()) return nullptr;
    return &m_ui.wizard()->steps.items[size_t(index - 1)];
}

String UserWizardLayoutEntry::stepTitle(int index) const {
    if (index == 0) return tr("Unpaged");
    const UserWizardStep* s = step(index);
    return s ? s->title : String();
}

String UserWizardLayoutEntry::stepSecondaryText(int index) const {
    const UserWizardStep* s = step(index);
    return s ? String::FromUTF8(s->scriptId.c_str()) : String();
}

std::vector<GuardedPtr<DockComponent>> UserWizardLayoutEntry::stepWindows(int index) const {
    std::vector<GuardedPtr<DockComponent>> out;
    UserWizardPanel* panel = m_ui.panel();
    // This range check is also what makes step(index) below non-null.
    if (!panel || index < 0 || index >= stepCount()) return out;
    PlacedDockArea& area = panel->dockArea();
    if (index == 0) {
        // The unpaged page holds what no named page does.
        std::vector<DockComponent*> all;
        area.getChildren(all);
        for (DockComponent* c : all)
            if (area.pageOfComponent(c) < 0) out.emplace_back(c);
        return out;
    }
    if (PlacedDockArea::Page* page = area.findPage(step(index)->uuid))
        for (const RefCountedGuardedPtr<DockComponent>& c : page->components)
            if (c) out.emplace_back(c.get());
    return out;
}

void UserWizardLayoutEntry::setCurrentStep(int index) {
    UserWizardPanel* panel = m_ui.panel();
    if (!panel) return;
    if (index == 0) {
        // Goes through gotoStep, which posts stepChanged for the unpaged page; switching the dock
        // area alone would announce nothing there.
        panel->gotoStep(std::string());
        return;
    }
    // By the page's name: two steps may share a script ID.
    if (const UserWizardStep* s = step(index)) panel->dockArea().setCurrentPageById(s->uuid);
}

void UserWizardUI::serializeLayout(Archive& archive) {
    ArchiveElement element(archive, L"wizard_layout");
    if (!element) return;
    // The page's views are read for the program's session, as a paste of
    // views is: a kept wizard page comes back with no session of its own,
    // and its views would find no ECU.
    std::optional<SessionArchiveScope> session;
    const WorkPageHooks& hooks = workPageHooks();
    // Has to outlive the reading of the views below, so it is held in the function's scope and not
    // inside the condition.
    if (archive.isLoading() && hooks.currentSession) session.emplace(archive, hooks.currentSession());
    if (m_editor) {
        m_editor->serializeLayout(archive);
        return;
    }
    double width = 500;
    double height = 500;
    archiveDoubleAttribute(archive, L"width_dp", width);
    archiveDoubleAttribute(archive, L"height_dp", height);
    if (m_panel) m_panel->serializeContent(archive);
    // Saving ends here, as does loading into a view, whose size is not the wizard's to set.
    if (!archive.isLoading() || !m_host || !m_host->IsTopLevel()) return;
    // The stored size is independent of the scale: 500 becomes 750 pixels at 150 %.
    m_host->SetClientSize(gui::wx::scaleSize(m_host, int(width), int(height)));
    m_host->CentreOnParent(wxBOTH);
    // A kept geometry wins over the page size.
    if (auto* dialog = dynamic_cast<UserWizardDialog*>(m_host)) dialog->restoreGeometry();
    if (m_panel) m_panel->Layout();
}

// ---- the window ----

UserWizardDialog::UserWizardDialog(wxWindow* parent, UserWizardMode mode, UserWizardPtr wizard)
    : gui::wx::Dialog(parent, wizard->title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // onClose destroys the window itself as its last step, so the dialog must not do so on its
    // own.
    setDestroyOnClose(false);
    // Restored on the first showing (or by the layout, over its page size)
    // and saved when the close sequence destroys the window.
    const String key = geometryKeyFor(mode, *wizard);
    if (!key.empty()) setGeometryKey(key);
    // Gives the wizard pointer away, which is why the title and the geometry key are taken before.
    m_ui.create(this, std::move(wizard), mode);
}

// All editors share one key, while a running wizard has its own if it asks for it: script ID
// "setup" gives "UserWizardUI/setup/geometry". An empty key means that no geometry is kept.
String UserWizardDialog::geometryKeyFor(UserWizardMode mode, const UserWizard& wizard) {
    if (mode == UserWizardMode::Edit) return String(L"UserWizardDialogEditor/geometry");
    if (mode == UserWizardMode::Run && wizard.saveGeometry)
        return L"UserWizardUI/" + String::FromUTF8(wizard.scriptId.c_str()) + L"/geometry";
    return String();
}

bool UserWizardDialog::onEscape() {
    // The editor gets Escape first; only if it has no use for the key does the dialog act on it.
    if (UserWizardEditor* editor = m_ui.editor(); editor && editor->escapePressed()) return true;
    return gui::wx::Dialog::onEscape();
}

void UserWizardDialog::raiseAndFlash() {
    Raise();
    // The attention request needs a mapped window on GTK.
    if (IsShownOnScreen() && wxEventLoopBase::GetActive()) RequestUserAttention(wxUSER_ATTENTION_INFO);
}

void installUserWizardWindows(std::function<wxWindow*()> parent) {
    setUserWizardWindowMaker([parent](UserWizardMode mode, UserWizardPtr wizard) -> UserWizardWindow* {
        // The parent is asked for at each opening, not at installation, so it may be a window that
        // did not exist yet. An empty function gives a dialog without a parent. The dialog is left
        // to destroy itself through its close sequence.
        auto* dialog = new UserWizardDialog(parent ? parent() : nullptr, mode, std::move(wizard));
        dialog->Show();
        return dialog;
    });
}

}  // namespace vorn
