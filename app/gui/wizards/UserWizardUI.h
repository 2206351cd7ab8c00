#pragma once
// The machinery that shows a user wizard and runs it: the page area (a
// work page with one named page per step), the controller with its button
// strip, step navigation, vetoes and exit codes, and the wizard's own
// window, the steps sidebar and the help window. Calls that could destroy
// their caller (closing from a script, the first step, the "step" event,
// the custom button's command) are posted and guarded. GUI thread.

#include "app/gui/wizards/model/UserWizard.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <string>
#include <vector>

class wxBoxSizer;
class wxCloseEvent;
class wxUpdateUIEvent;
class wxWindow;

namespace vorn {

namespace gui::wx {
class Button;
class HtmlPrintFrame;
class ModelGridAuto;
}  // namespace gui::wx

class UserWizardEditor;
class UserWizardUI;

// The exit codes of the wizard's buttons and of a script's close(word).
enum : int {
    kWizardExitOk = 5100,
    kWizardExitCancel = 5101,
    kWizardExitApply = 5102,
    kWizardExitYes = 5103,
    kWizardExitNo = 5104,
    kWizardExitClose = 5001,
    kWizardExitHelp = 5009,
    kWizardCustomButtonId = 5999,
};
// A script's close word, compared in lower case; an unknown word is OK.
int wizardExitCode(const String& word);

// The steps the sidebar lists (copies, in wizard order): one column, the
// step's title.
struct UserWizardStepSidebarModelTraits : FieldTraits<UserWizardStepSidebarModelTraits, UserWizardStep> {
    UserWizardStepSidebarModelTraits();
};
class UserWizardStepSidebarModel : public DequeModel<UserWizardStep, UserWizardStepSidebarModelTraits> {
public:
    void append(const UserWizardStep& step) { insert(count(), step); }
};

// The sidebar's rows: three text lines high, the text one character in.
class UserWizardStepRenderer : public gui::wx::AbstractBitmapGridCellRenderer {
public:
    int preferredHeight(wxWindow* grid) override;
    wxRect contentRect(gui::wx::GridCellRenderInfo& info) override;
};

class UserWizardPanel : public WorkPage {
public:
    UserWizardPanel(wxWindow* parent, UserWizardUI* ui, UserWizardPtr wizard, UserWizardMode mode);

    UserWizardUI* ui() const { return m_ui; }
    UserWizardMode mode() const { return m_mode; }

    const UserWizardStep* currentStep() const;
    std::string currentStepId() const;
    // Empty: the unpaged page (always true). Otherwise the first step with
    // the ID whose page is not the current one; false when there is none.
    bool gotoStep(const std::string& id);
    // One page per step, named by its uuid, in step order; others go.
    void syncPagesWithSteps();
    // Posted: the controller closes with the code once the caller returned.
    void closeWizard(int code);

    void serializeContent(Archive& ar) override;
    // The page's globals and "wizard", this wizard's script object.
    void defineScriptGlobals(std::vector<ScriptGlobal>& globals) override;

    Signal<> backClicked;
    Signal<> nextClicked;
    Signal<> finishClicked;
    Signal<> cancelClicked;
    Signal<> helpClicked;
    Signal<> customClicked;
    Signal<int> closing;
    Signal<const std::string&> stepChanged;

protected:
    // The selection, else in the editor the view that last had the focus.
    std::vector<DockComponent*> propertyWindows() const override;

private:
    void pageShown();

    UserWizardUI* m_ui;
    UserWizardPtr m_wizard;
    UserWizardMode m_mode;
};

// A wizard window as the layout tree sees it: step 0 is the unpaged page,
// step k the wizard's k-th step (its page named by the step's uuid).
class UserWizardLayoutEntry : public ILayoutWizard {
public:
    explicit UserWizardLayoutEntry(UserWizardUI& ui) : m_ui(ui) {}

    String title() const override;
    // The wizard's description.
    String text() const override;
    gui::wx::Icon icon() const override;
    WorkPage* page() const override;
    // 1 + the steps; 0 without a page.
    int stepCount() const override;
    String stepTitle(int step) const override;
    // The step's script ID; nothing for the unpaged page.
    String stepSecondaryText(int step) const override;
    std::vector<GuardedPtr<DockComponent>> stepWindows(int step) const override;
    void setCurrentStep(int step) override;

private:
    const UserWizardStep* step(int index) const;

    UserWizardUI& m_ui;
};

class UserWizardUI : public GuardedObject, public UserWizardLayoutHost {
public:
    UserWizardUI();
    ~UserWizardUI() override;

    // Builds the page, buttons and layout in host; throws vorn::Exception
    // "UserWizardUI already created" on a second call.
    void create(wxWindow* host, UserWizardPtr wizard, UserWizardMode mode);

    bool gotoStep(const std::string& id);
    bool back();
    bool next();
    std::string currentStepId() const;
    // Stores the code; a top-level host is asked to close (may be vetoed).
    void close(int code);
    void vetoEvent(bool veto) { m_vetoed = veto; }
    bool vetoed() const { return m_vetoed; }
    // 1 on, 0 off, anything else automatic.
    void setEnableBack(int value);
    void setEnableNext(int value);
    void setEnableFinish(int value);
    void setEnableCancel(int value);
    void setEnableHelp(int value);
    void setEnableCustomButton(int value);
    void updateButtons();
    // The buttons and the window's layout again, after the wizard's
    // properties changed.
    void rebuild();

    // ---- help ----
    // The Help button's default: the help address, else the help text.
    void showHelp();
    // The text in the help window, made on first use and kept while it lives.
    void showHelpHtml(const String& html);
    // Closes the help window and opens the address in the desktop's browser.
    // Only http, https and file addresses are handed over (a wizard comes
    // from a file): any other is shown as text in the help window.
    void showHelpURL(const String& url);
    gui::wx::HtmlPrintFrame* helpFrame() const;

    // ---- steps sidebar ----
    // The listed steps when the wizard shows its sidebar.
    void fillSidebar();
    // The grid, made once, at least 100 px (scaled) or the widest title
    // and four characters wide.
    void createSidebar();
    // Selects the current step's row, when it is listed.
    void syncSidebar();
    UserWizardStepSidebarModel& sidebarModel() { return m_sidebarModel; }
    gui::wx::ModelGridAuto* sidebarGrid() const { return m_sidebarGrid; }

    // Forces every open wizard window closed, editors first.
    static void closeAllWizards();
    static std::vector<UserWizardUI*> openRunners();
    // The controllers in edit mode, in the order they opened.
    static std::vector<UserWizardUI*> openEditors();
    // What the layout tree lists of this window.
    UserWizardLayoutEntry& layoutEntry() { return m_layoutEntry; }

    // ---- UserWizardLayoutHost ----
    void serializeLayout(Archive& archive) override;

    const UserWizardPtr& wizard() const { return m_wizard; }
    UserWizardMode mode() const { return m_mode; }
    UserWizardPanel* panel() const { return m_panel; }
    wxWindow* host() const { return m_host; }
    // Null outside edit mode.
    UserWizardEditor* editor() const { return m_editor.get(); }
    int exitCode() const { return m_exitCode; }
    gui::wx::Button* backButton() const { return m_back; }
    gui::wx::Button* nextButton() const { return m_next; }
    gui::wx::Button* finishButton() const { return m_finish; }
    gui::wx::Button* cancelButton() const { return m_cancel; }
    gui::wx::Button* helpButton() const { return m_help; }
    gui::wx::Button* customButton() const { return m_custom; }

private:
    void createButtons();
    // The page area's and the buttons' parent.
    wxWindow* pageParent() const;
    void layoutWindow();
    void stepChanged();
    void onClose(wxCloseEvent& event);
    void onUpdateUI(wxUpdateUIEvent& event);
    void sidebarClicked();
    void invokeCustomAction();
    // Clears the veto, emits, and tells whether the default action may run.
    bool emitUnvetoed(Signal<>& signal);

    wxWindow* m_host = nullptr;
    UserWizardPtr m_wizard;
    UserWizardMode m_mode = UserWizardMode::Run;
    UserWizardPanel* m_panel = nullptr;
    bool m_updating = false;
    gui::wx::ModelGridAuto* m_sidebarGrid = nullptr;
    UserWizardStepSidebarModel m_sidebarModel;
    GuardedPtr<GuardedObject> m_helpFrame;
    std::unique_ptr<UserWizardEditor> m_editor;
    gui::wx::Button* m_back = nullptr;
    gui::wx::Button* m_next = nullptr;
    gui::wx::Button* m_finish = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    gui::wx::Button* m_help = nullptr;
    gui::wx::Button* m_custom = nullptr;
    bool m_vetoed = false;
    int m_backEnable = 2;
    int m_nextEnable = 2;
    int m_finishEnable = 2;
    int m_cancelEnable = 2;
    int m_helpEnable = 2;
    int m_customEnable = 2;
    bool m_closeStarted = false;
    int m_exitCode = 0;
    UserWizardLayoutEntry m_layoutEntry{*this};
};

// The wizard's own window in run (and later edit) mode; owns its controller.
// Its geometry is kept under "UserWizardDialogEditor/geometry" for every
// editor, and under "UserWizardUI/<script ID>/geometry" for a run window
// whose wizard saves it; otherwise not at all.
class UserWizardDialog : public gui::wx::Dialog, public UserWizardWindow {
public:
    UserWizardDialog(wxWindow* parent, UserWizardMode mode, UserWizardPtr wizard);

    // The settings key of the window's geometry; empty when none is kept.
    static String geometryKeyFor(UserWizardMode mode, const UserWizard& wizard);

    UserWizardUI& ui() { return m_ui; }
    void raiseAndFlash() override;

protected:
    // In the editor Escape first clears the page's selection.
    bool onEscape() override;

private:
    UserWizardUI m_ui;
};

// Installs the window maker through which UserWizard::run opens wizards.
void installUserWizardWindows(std::function<wxWindow*()> parent);

}  // namespace vorn
