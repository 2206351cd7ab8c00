#include "app/core/AppMainFrame.h"

#include "app/core/App.h"
#include "app/core/AutomationBoxes.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

using namespace vorn;

namespace {

AppMainFrame* g_mainFrame = nullptr;

// "x,y"; false when the text is not two numbers.
bool parsePair(const String& text, int& first, int& second) {
    long a = 0, b = 0;
    const wxString left = text.BeforeFirst(','), right = text.AfterFirst(',');
    if (left.empty() || right.empty() || !left.ToLong(&a) || !right.ToLong(&b)) return false;
    first = static_cast<int>(a);
    second = static_cast<int>(b);
    return true;
}

String pairText(int first, int second) { return String::Format("%d,%d", first, second); }

}  // namespace

AppMainFrame::AppMainFrame()
    : Frame(nullptr, wxEmptyString, wxDEFAULT_FRAME_STYLE, "AppMainFrame", wxSize(500, 430)) {
    if (App::isHelpGenRun()) m_helpGenRun = true;
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetBackgroundColour(vorn::gui::wx::themeColour(12));
    g_mainFrame = this;
    Bind(wxEVT_CLOSE_WINDOW, &AppMainFrame::onClose, this);
    buildMenuBar();
    wxStatusBar* status = CreateStatusBar();
    status->SetStatusText(tr("Ready"));
    SetSize(wxSize(800, 600));
    SetMinSize(wxSize(200, 200));
    updateTitle();
    Layout();
    restoreWindowState();
}

AppMainFrame::~AppMainFrame() {
    if (auto* app = vorn::gui::wx::App::instancePointer()) app->stopRunnableThread();
    if (!m_closing) shutDown();
    vorn::gui::wx::detachActionHandler(this);
    if (g_mainFrame == this) g_mainFrame = nullptr;
}

AppMainFrame* AppMainFrame::instance() { return g_mainFrame; }

void AppMainFrame::setMainStatusText(const String& text) {
    if (g_mainFrame && g_mainFrame->GetStatusBar()) g_mainFrame->GetStatusBar()->SetStatusText(text, 0);
}

void AppMainFrame::buildMenuBar() {
    using namespace vorn::gui::wx;
    m_menuBar = new MenuBar;
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { dispatchMenuBarCallback(*this, event); });
    m_exit.set(this, tr("E&xit"), String(), Icon());
    // The help record's tip and status text once the start-up loaded them.
    if (vorn::HelpIds::instance().find("actions/exit"))
        applyHelpId("actions/exit", m_exit);
    else
        m_exit.setHelpId("actions/exit");
    m_exit.triggered.connect([this](bool, ActionEventArgs&) { Close(false); }, this);
    m_fileMenu = new MenuPopup;
    m_menuBar->Append(m_fileMenu, tr("&File"));
    m_exit.appendTo(*m_fileMenu);
    attachActionHandler(this);
    SetMenuBar(m_menuBar);
}

void AppMainFrame::updateTitle() {
    // No calibration is open yet: the title is the program's name and version.
    const String title = String(App::displayName()) + " " + App::versionText();
    if (String(GetTitle()) != title) SetTitle(title);
}

void AppMainFrame::onClose(wxCloseEvent& event) {
    event.Skip();
    saveWindowState();
    shutDown();
}

void AppMainFrame::shutDown() { m_closing = true; }

void AppMainFrame::reportSettingsFailure(const char* logPattern, const char* message, const String& detail) {
    logging::error(String(logPattern).arg(detail));
    if (App::comAutomationMode() || !IsShown()) return;
    vorn::gui::wx::TaskDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = vorn::gui::wx::TaskDialogButton::Default;
    vorn::appErrorBox(tr(message), detail, {ok});
}

void AppMainFrame::saveWindowState() {
    Settings* settings = vorn::gui::wx::appSettingsObject();
    if (!settings) return;
    try {
        settings->setValue(String("frame/maximized"), Variant(IsMaximized()));
        const int display = wxDisplay::GetFromWindow(this);
        settings->setValue(String("frame/display_index"), Variant(int32_t(display < 0 ? 0 : display)));
        if (!IsMaximized() && !IsIconized()) {
            const wxSize size = GetSize();
            const wxPoint pos = GetPosition();
            settings->setValue(String("frame/size"), Variant(pairText(size.x, size.y)));
            settings->setValue(String("frame/pos"), Variant(pairText(pos.x, pos.y)));
        }
        settings->save();
    } catch (const std::exception& e) {
        reportSettingsFailure("Could not save settings file: %0", "Could not save settings file.", String(e.what()));
    }
}

void AppMainFrame::restoreWindowState() {
    Settings* settings = vorn::gui::wx::appSettingsObject();
    if (!settings) return;
    Freeze();
    try {
        settings->load();
        int width = -1, height = -1, x = 0, y = 0;
        const bool hasSize = parsePair(settings->value(String("frame/size")).toString(), width, height);
        const bool hasPos = parsePair(settings->value(String("frame/pos")).toString(), x, y);
        if (hasSize && hasPos && width >= 0 && height >= 0) SetSize(x, y, width, height);
        const int display = settings->value(String("frame/display_index"), Variant(int32_t(0))).toInt();
        if (hasPos && display >= 0 && static_cast<unsigned>(display) < wxDisplay::GetCount()) {
            const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
            if (area.Contains(wxPoint(x, y)))
                Move(x, y);
            else
                Move(area.GetTopLeft());
        }
        if (GetSize().x <= 0 || GetSize().y <= 0) Move(0, 0);
        if (settings->value(String("frame/maximized"), Variant(false)).toBool()) Maximize();
    } catch (const std::exception& e) {
        reportSettingsFailure("Could not load settings file: %0", "Could not load settings file.", String(e.what()));
    }
    Thaw();
}
