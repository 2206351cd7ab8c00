#include "app/gui/install/InstalledEcuPicker.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/install/DefinitionPrompts.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>

namespace qvcore {

namespace gw = vorn::gui::wx;
using vorn::String;

namespace {

constexpr const wchar_t* kPickerGeometryKey = L"InstalledEcuPickerDlg/geometry";

}  // namespace

// ---- the dialog -----------------------------------------------------------------

InstalledEcuPickerDlg::InstalledEcuPickerDlg(wxWindow* parent, const String& title, vorncom::EcuInstallHandler* store)
    : gw::Dialog(parent, title.empty() ? String(vorn::tr("Select ECU")) : title,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    m_panel = new InstalledEcuPanel(this, store);
    m_ok = gw::createOkButton(this);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(m_ok, 0);
    row->AddSpacer(5);
    row->Add(gw::createCancelButton(this), 0);
    row->AddSpacer(5);
    main->Add(row, 0, wxEXPAND);
    main->AddSpacer(5);
    SetSizerAndFit(main);
    // Wide enough for every listed version's texts, as far as the screen
    // allows.
    const wxSize least = gw::scaleSize(this, 320, 320);
    const int border = GetSize().x - GetClientSize().x;
    const int wanted = m_panel->bestWidth() + 10 + border;
    const int screen = wxDisplay(this).GetClientArea().width;
    SetSize(std::max(least.x, std::min(wanted, screen)), least.y);
    wxWindow* mainWindow = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (mainWindow && mainWindow != this)
        CentreOnParent(wxBOTH);
    else
        Centre(wxBOTH);
    setGeometryKey(String(kPickerGeometryKey));

    m_ok->Enable(false);
    // The program updates only windows that ask for it: the dialog does,
    // its buttons do not, so the dialog's own update sets the button.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        m_ok->Enable(m_panel->hasSelection());
        event.Skip();
    });
    m_panel->activated.connect([this](vorncom::EcuIdentity) { accept(); }, this);
}

InstalledEcuPickerDlg::~InstalledEcuPickerDlg() = default;

LoadedVyn InstalledEcuPickerDlg::selectedVyn() {
    const vorncom::EcuInstallation* record = selectedEcu();
    if (!record) return {};
    const vorncom::EcuIdentity identity = record->identity;
    try {
        VynOpenOptions options;
        options.parent = this;
        options.store = &m_panel->store();
        return loadVynForIdentity(options, identity);
    } catch (const std::exception& e) {
        vorn::appErrorBox(vorn::tr("Failed to open ECU definition file:\n\n") + vorn::exceptionText(e), wxOK, this);
    }
    return {};
}

// ---- the field ------------------------------------------------------------------

InstalledEcuPicker::InstalledEcuPicker(wxWindow* parent, vorncom::EcuInstallHandler* store)
    : gw::ButtonEdit(parent, String(), "..."), m_store(store ? store : &vorncom::EcuInstallHandler::instance()) {
    m_text->SetEditable(false);
    m_button->clicked.connect([this] { browse(); }, this);
}

void InstalledEcuPicker::show(const vorncom::EcuInstallation* found) {
    m_value = {};
    String shown;
    if (found) {
        m_value = nameAndVersionKey(found->identity);
        shown = found->identity.displayNameOrUnknown();
    }
    m_text->ChangeValue(shown);
}

void InstalledEcuPicker::setValue(const EcuNameAndVersion& pair) {
    vorncom::EcuInstallation record;
    show(m_store->findByNameAndVersion(pair.first, pair.second, &record) ? &record : nullptr);
}

void InstalledEcuPicker::setValue(const vorncom::EcuIdentity& identity) {
    vorncom::EcuInstallation record;
    show(m_store->findByIdentity(identity, &record) ? &record : nullptr);
}

vorncom::EcuIdentity InstalledEcuPicker::value() const {
    vorncom::EcuInstallation record;
    if (!m_store->findByNameAndVersion(m_value.first, m_value.second, &record)) return {};
    return record.identity;
}

void InstalledEcuPicker::browse() {
    vorn::GuardedPtr<InstalledEcuPicker> self(this);
    auto* dialog = new InstalledEcuPickerDlg(this, m_dialogTitle, m_store);
    EcuNameAndVersion offered = m_value;
    if (offered.first.empty()) offered.first = m_defaultName;
    dialog->select(offered);
    const int answer = dialog->ShowModal();
    if (answer == wxID_OK && self.get()) {
        dialog->installSelectedIfNeeded();
        if (const vorncom::EcuInstallation* picked = dialog->selectedEcu()) {
            const EcuNameAndVersion pair = nameAndVersionKey(picked->identity);
            if (pair != m_value) {
                setValue(pair);
                changed();
            }
        }
    }
    dialog->Destroy();
}

}  // namespace qvcore
