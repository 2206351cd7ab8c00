/*
 * Builds the about dialog: a logo, the program's title, a block of version lines and a button that
 * opens the licenses folder. The program's own version text goes through one parser, whose numbers
 * serve both the title and the version block. The versions of the libraries come from different
 * places: a symbol looked up in the running process, calls into the toolkit and the script engine,
 * and a constant of the Boost headers. The constructor creates the controls first and lays them
 * out last, because the dialog takes its size from them.
 */
#include "app/core/AboutBox.h"
#include "app/base/scripting/ScriptEngine.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/core/App.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/services/system/FileVersionInfo.h"

#include <boost/version.hpp>
#include <dlfcn.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <string>

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

// Up to three dot-separated numbers of a library's version text.
void versionParts(const char* text, int parts[3]) {
    // Parts that the text does not reach stay 0: "5.12" gives 5, 12, 0, and a null text gives
    // three zeros.
    parts[0] = parts[1] = parts[2] = 0;
    if (!text) return;
    int index = 0;
    // Stops after the third number or at the first character that is neither digit nor dot, so
    // "5.15.2-rc1" gives 5, 15, 2.
    for (const char* c = text; *c && index < 3; ++c) {
        if (*c >= '0' && *c <= '9')
            parts[index] = parts[index] * 10 + (*c - '0');
        else if (*c == '.')
            ++index;
        else
            break;
    }
}

// The version text the loaded store library reports about itself, as the
// version block of its file would; null when the process has no such
// library.
const char* storeLibraryVersion() {
    using VersionFunction = const char* (*)();
    // The search covers what is already loaded into the process, so the program needs no link to
    // the library and still runs where the symbol is absent. The name must match the exported
    // symbol exactly, as nothing checks it at build time.
    auto function = reinterpret_cast<VersionFunction>(dlsym(RTLD_DEFAULT, "QX5_version"));
    return function ? function() : nullptr;
}

}  // namespace

ProgramVersion ProgramVersion::parse(const String& text) {
    ProgramVersion version;
    int* parts[] = {&version.major, &version.minor, &version.release, &version.build};
    const std::string utf8 = vorn::toUtf8(text);
    std::size_t index = 0;
    bool digits = false;
    for (char c : utf8) {
        // A fourth dot moves the index past the last entry of parts; leaving here keeps the next
        // digit from being written beyond the array.
        if (index >= 4) break;
        if (c >= '0' && c <= '9') {
            *parts[index] = *parts[index] * 10 + (c - '0');
            digits = true;
        } else if (c == '.') {
            ++index;
            digits = false;
        } else {
            // Text after a number ends the version; anything else makes it unreadable.
            if (!digits) *parts[index] = 0;
            break;
        }
    }
    return version;
}

// Shows three of the four numbers; the build number appears only in the version block.
String AboutBox::titleText() {
    const ProgramVersion version = ProgramVersion::parse(vorn::appVersionText());
    return String("%0 %1.%2.%3")
        .arg(String(App::displayName()))
        .arg(version.major)
        .arg(version.minor)
        .arg(version.release);
}

String AboutBox::aboutVersionText() {
    const ProgramVersion version = ProgramVersion::parse(vorn::appVersionText());
    const String number =
        String("%1.%2.%3 build %4").arg(version.major).arg(version.minor).arg(version.release).arg(version.build);
    String text = String("Version %1\nBuilt On %2\n").arg(number).arg(vorn::FileVersionInfoHolder()->buildDateTime());
    int corvane[3];
    // Where the library is not loaded the text is null, and the line still appears, reading 0.0.0.
    versionParts(storeLibraryVersion(), corvane);
    text += String("Corvane Version: %0.%1.%2\n").arg(corvane[0]).arg(corvane[1]).arg(corvane[2]);
    // Asks the wxWidgets library in use at run time, whereas the Boost line below reports the
    // headers the program was built with.
    const wxVersionInfo toolkit = wxGetLibraryVersionInfo();
    text += String("wxWidgets Version: %0.%1.%2\n")
                .arg(toolkit.GetMajor())
                .arg(toolkit.GetMinor())
                .arg(toolkit.GetMicro());
    // BOOST_VERSION packs three numbers into one: 107400 splits into 107400 / 100000 = 1, 1074 %
    // 1000 = 74 and 107400 % 100 = 0, shown as 1.74.0.
    text += String("Boost Library Version: %0.%1.%2\n")
                .arg(BOOST_VERSION / 100000)
                .arg(BOOST_VERSION / 100 % 1000)
                .arg(BOOST_VERSION % 100);
    text += String("v8 Library Version: %0").arg(String(jscript::engineVersion()));
    return text;
}

void AboutBox::openLicensesFolder(wxWindow* parent) {
    const String folder = vorn::joinPath(vorn::applicationFolder(), String("licenses"));
    // The message below appears only when the launch reports failure, and names the folder so that
    // the user can still find it by hand. A translation has to keep its %1, which the folder
    // replaces.
    if (gw::ShellLauncher::current().launch(vorn::platform::desktopOpenCommand(vorn::toNativePath(folder)))) return;
    vorn::appBox(String(vorn::tr("No program to open folders is installed (xdg-open, from xdg-utils).\n\n"
                                 "The licenses are in the folder:\n%1"))
                     .arg(folder),
                 wxOK | wxICON_INFORMATION, parent);
}

AboutBox::AboutBox(wxWindow* parent)
    : Dialog(parent, String(vorn::tr("About %1")).arg(String(App::displayName())),
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxID_ANY, "AboutBox") {
    const char* logoName = gw::App::isDarkTheme() ? "dark-zol_logo_150.svg" : "zol_logo_150.svg";
    // The logo is optional: the control is made only when the resource is listed and its source is
    // found. The layout below tests m_logo for null and then starts with the title.
    if (gw::resourceCollection().entries("svg", logoName)) {
        if (auto source = gw::FindSvg(String(logoName)))
            m_logo = new gw::ImageWidget(this, gw::Icon(source, String(logoName)));
    }
    m_title = new gw::Label(this, titleText(), wxALIGN_CENTRE_HORIZONTAL);
    wxFont font(wxFontInfo(20).FaceName("Segoe UI SemiLight"));
    // A font system may answer a missing face with a substitute that is valid, so IsOk alone does
    // not tell; the name is compared too. Otherwise a plain sans-serif font of the same 20 points
    // is used.
    if (!font.IsOk() || font.GetFaceName() != "Segoe UI SemiLight")
        font = wxFont(wxFontInfo(20).Family(wxFONTFAMILY_SWISS).Style(wxFONTSTYLE_NORMAL).Weight(400));
    m_title->SetFont(font);
    m_version = new gw::Label(this, aboutVersionText(), wxALIGN_CENTRE_HORIZONTAL);
    m_licenses = new gw::Button(this, vorn::tr("View Licenses"));
    m_licenses->clicked.connect([this] { openLicensesFolder(this); }, this);

    // A tenth of the scale percentage, in pixels: 10 at 100 %, 15 at 150 %, and 12 at 125 %, since
    // the division drops the rest.
    const int spacing = gw::dpiScalePercent(this) / 10;
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (m_logo) column->Add(m_logo, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, spacing);
    column->Add(m_title, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, spacing);
    column->Add(new gw::LabelDivider(this, wxString()), 0, wxEXPAND | wxLEFT | wxRIGHT, spacing);
    column->Add(m_version, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, spacing);
    column->Add(new gw::LabelDivider(this, wxString()), 0, wxEXPAND | wxLEFT | wxRIGHT, spacing);
    column->Add(m_licenses, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, spacing);
    // Fitting comes after the title's font is set and every control is added, as it measures them;
    // centring comes after that because it needs the final size.
    SetSizerAndFit(column);
    CentreOnParent(wxBOTH);
}
