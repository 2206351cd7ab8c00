/*
 * Lets the user pick a port and shows which one is stored. The dialog wraps a settings page that
 * works on its own copy of the values, and only accepting writes them to the store. The selector
 * opens the dialog without blocking, keeps at most one open, and re-reads its label when the
 * dialog is accepted or closed. A null settings pointer stands for the application's store
 * throughout.
 */
#include "app/gui/install/PortSelectionDialog.h"

#include "app/base/settings/PortSettings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Geometry.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace qvcore {

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

constexpr const wchar_t* kGeometryKey = L"PortSelectionDialog/geometry";
constexpr int kLabelText = 18;

// The caller's store goes before the application's. With neither there is an exception, so users
// of the reference need no null check.
vorn::Settings& storeOrApp(vorn::Settings* settings) {
    if (settings) return *settings;
    if (vorn::Settings* app = gw::appSettingsObject()) return *app;
    throw vorn::InternalException(String("App settings not set"));
}

}  // namespace

// ---- the dialog ----

PortSelectionDialog::PortSelectionDialog(wxWindow* parent, vorn::Settings* settings)
    : gw::Dialog(parent, vorn::tr("Select Port"),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_settings(settings) {
    // store() can be used already, because m_settings is set in the initialiser list. The page
    // copies the store's values while it is being constructed, so later changes to the store do
    // not show in it.
    m_panel = new PortSettingsPanel(this, &store());
    const int gap = gw::defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_panel, 1, wxEXPAND | wxALL, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(gw::createOkButton(this), 0, wxRIGHT, gap);
    buttons->Add(gw::createCancelButton(this), 0);
    main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(main);

    m_panel->portActivated.connect([this] { onPortActivated(); }, this);
    // Relays the queued signal to the public one. The captured address stays good because both
    // signals are members of this dialog.
    m_deferredActivation.connect([signal = &portActivated] { (*signal)(); }, this);

    SetSize(gw::scaleSize(this, wxSize(600, 500)));
    Centre(wxBOTH);
    setGeometryKey(String(kGeometryKey), m_settings);
}

PortSelectionDialog::~PortSelectionDialog() = default;

vorn::Settings& PortSelectionDialog::store() const { return storeOrApp(m_settings); }

// The order matters: the page writes into the store, the store is saved, and only then does the
// dialog end. Whoever reacts to the end, such as the selector's label, then reads the new port.
void PortSelectionDialog::accept() {
    vorn::Settings& target = store();
    m_panel->save(target);
    target.saveIfModified();
    gw::Dialog::accept();
}

void PortSelectionDialog::onPortActivated() {
    // The listeners run after the dialog has saved and ended.
    vorn::callAfter(m_deferredActivation);
    onOk();
}

// ---- the label ----

PortSelectionLabel::PortSelectionLabel(wxWindow* parent, vorn::Settings* settings)
    : gw::Label(parent, String("-")), m_settings(settings) {
    wxFont font = GetFont();
    font.SetNumericWeight(700);
    SetFont(font);
}

void PortSelectionLabel::refresh() {
    vorn::Settings& store = storeOrApp(m_settings);
    const String name = vorn::portSetting(store, vorn::port_keys::kSelectedName);
    wxColour tint;
    if (!name.isEmpty()) {
        SetLabel(String(vorn::tr("\"%0\" selected.")).arg(name));
        tint = wxColour(0, 255, 0);
    } else {
        SetLabel(vorn::tr("No port selected."));
        // When no port is acceptable, the tint is the text colour itself, so the blend below
        // leaves the theme's colour unchanged.
        tint = m_noneIsFault ? wxColour(255, 0, 0) : gw::themeColour(kLabelText);
    }
    SetForegroundColour(gw::blendColours(gw::themeColour(kLabelText), tint, 0.5));
    Refresh();
    store.saveIfModified();
}

void PortSelectionLabel::setNoneIsFault(bool fault) {
    if (fault == m_noneIsFault) return;
    m_noneIsFault = fault;
    refresh();
}

// ---- the selector ----

PortSelector::PortSelector(wxWindow* parent, vorn::Settings* settings)
    : gw::Panel(parent), m_settings(&storeOrApp(settings)) {
    // The initialiser list has already resolved a null pointer to the application's store, so the
    // label and each dialog opened later share one store that is not null.
    m_label = new PortSelectionLabel(this, m_settings);
    m_button = new gw::Button(this, gw::findThemedPng("port-settings"), vorn::tr("Select Port"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gw::defaultSpacing());
    row->Add(m_label, 1, wxALIGN_CENTER_VERTICAL);
    SetSizer(row);
    m_button->clicked.connect([this] { showDialog(); }, this);
    m_label->refresh();
}

void PortSelector::showDialog() {
    // The guarded pointer is what keeps the dialog single: while it still yields a window, that
    // one is raised and no second is made.
    if (PortSelectionDialog* open = m_dialog.get()) {
        open->Show();
        open->Raise();
        // The toolkit's flash yields through the application's main loop,
        // which a program that runs none (the test programs) lacks.
        if (wxTheApp && wxTheApp->GetMainLoop()) open->RequestUserAttention(wxUSER_ATTENTION_INFO);
        return;
    }
    auto* dialog = new PortSelectionDialog(this, m_settings);
    m_dialog = dialog;
    // The dialog is not modal and no code here deletes it, so it has to destroy itself when
    // closed.
    dialog->setDestroyOnClose(true);
    dialog->accepted.connect([this] {
        m_label->refresh();
        changed();
    }, this);
    // Closing refreshes the label even after a cancel, but changed is emitted only on acceptance.
    dialog->closed.connect([this] { m_label->refresh(); }, this);
    dialog->Show();
}

}  // namespace qvcore
