#include "app/gui/mediator/SafetyWarningDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/ButtonSupport.h"

#include <wx/app.h>
#include <wx/sizer.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

constexpr const char* kSupportAddress = "support@zol-electronics.com";

wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

String htmlColour(const wxColour& colour) { return String(colour.GetAsString(wxC2S_HTML_SYNTAX)); }

}  // namespace

String SafetyWarningDialog::noticeHtml(bool dark) {
    String body;
    if (dark)
        body = String(" bgcolor=\"") + htmlColour(gw::themeColour(5)) + "\" text=\"" + htmlColour(gw::themeColour(8)) +
               "\" link=\"" + htmlColour(gw::themeColour(13)) + "\"";
    const String address(kSupportAddress);
    String html = String("<html><body") + body + ">";
    html += "<h2><font color=\"#CC3333\">WARNING</font></h2>";
    html += "<p>Working on tractive systems (which includes but is not limited to engine(s), motor(s),\n"
            "inverter(s), high voltage battery packs and high voltage cables) requires special\n"
            "experience and training.</p>";
    html += "<p>Incorrect installation or use of ZOL Electronic Control units (ECUs) or software\n"
            "may lead to electrical / mechanical damage, injury or even death.\n"
            "As such, installation must only be performed by users with experience with electronic\n"
            "control systems and a competence of Windows based computer software.</p>";
    html += "<p>All accompanying documentation must be read thoroughly before installation is attempted.</p>";
    html += String("<p>If you are in any doubts regarding the fitting and use of this product, please contact\n"
                   "your reseller or ZOL directly at <a href=\"mailto:") +
            address + "\">" + address + "</a>.</p>";
    html += "<p>ZOL shall not be held responsible for any mechanical or electrical damage or personal injury\n"
            "occurring whilst using this product, nor for any damage, injury or death caused by the misuse,\n"
            "misunderstanding or miscalibration of this product.</p>";
    html += "</body></html>";
    return html;
}

SafetyWarningDialog::SafetyWarningDialog(wxWindow* parent)
    : gw::Dialog(parent ? parent : topWindow(), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_html = new gw::HtmlView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    m_html->setPage(noticeHtml(gw::App::isDarkTheme()));
    m_acknowledge = new gw::CheckBox(this, tr("&I've read and understood this warning"));
    m_acknowledge->SetValue(!appSettings().user.safetyWarning);
    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);

    const int gap = gw::defaultSpacing();
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_html, 1, wxEXPAND);
    box->AddSpacer(gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_acknowledge, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(m_ok, 0);
    row->AddSpacer(gap);
    row->Add(m_cancel, 0);
    box->Add(row, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(box, 1, wxEXPAND | wxALL, gap);
    SetSizer(outer);

    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        m_ok->Enable(m_acknowledge->GetValue());
        event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        storeChoice();
        event.Skip();
    });
    SetSize(gw::scaleSize(this, 600, 600));
    Centre(wxBOTH);
}

void SafetyWarningDialog::EndModal(int code) {
    storeChoice();
    gw::Dialog::EndModal(code);
}

void SafetyWarningDialog::storeChoice() {
    AppSettings& settings = appSettings();
    settings.user.safetyWarning = !m_acknowledge->GetValue();
    try {
        settings.user.save();
    } catch (const std::exception& e) {
        // The choice still holds for this run.
        vorn::logging::error(String("Could not save settings file: ") + vorn::exceptionText(e));
    }
}

bool showSafetyWarning() {
    SafetyWarningDialog dialog(topWindow());
    return dialog.ShowModal() == wxID_OK;
}

bool safetyWarningAccepted(bool helpGenRun) {
    if (helpGenRun) {
        vorn::logging::warning(String("Safety warning skipped in a help-generation run"));
        return true;
    }
    if (!appSettings().user.safetyWarning) return true;
    if (vorn::unattendedRun()) {
        // Nobody is there to read it: the client that asked to connect
        // stands for the user who acknowledges it.
        vorn::logging::warning(String("Safety warning not shown in an unattended run: the automation client's "
                                      "connect is taken as its acknowledgement"));
        return true;
    }
    return showSafetyWarning();
}
