/*
 * Edits the trail settings of one view, with the TrailHandler as the only store. The controls are
 * filled from the handler by labelModes() and loadControls(), and a user's edit goes back through
 * apply(), which writes all three settings at once. Since the handler in turn reloads the dialog
 * after a change, m_updating marks a transfer in progress and stops the two directions from
 * triggering each other. The view's properties panel is refreshed after an edit.
 */
#include "app/gui/graphs/TrailConfigDialog.h"

#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>

using vorn::String;
using vorn::tr;

namespace {

// An AppView gives its title, another window its label, and a null view an empty string:
// untranslated, a view titled "Spark" gives "Spark Trails".
String dialogTitle(wxWindow* view) {
    auto* appView = dynamic_cast<vorn::AppView*>(view);
    const String title = appView ? appView->title() : String(view ? view->GetLabel() : wxString());
    return title + tr(" Trails");
}

void attachHelp(const char* id, wxWindow* window) {
    vorn::HelpIds::instance().ensure(id);
    vorn::AssignHelpId(std::string(id), window);
}

}  // namespace

// The map and table grids sit below this dialog's layer and open it
// through the maker.
CALVIX_REGISTER(MetaGrid2::setTrailDialogMaker([](wxWindow* owner, TrailHandler& trails) {
    auto* dialog = new TrailConfigDialog(owner, trails);
    // The dialog is handed over twice, as the ITrailDialog to reload and as the window. Nothing
    // here deletes it, since it destroys itself on closing.
    trails.setDialog(dialog, static_cast<vorn::gui::wx::Dialog*>(dialog));
}))

TrailConfigDialog::TrailConfigDialog(wxWindow* parent, TrailHandler& trails)
    : vorn::gui::wx::Dialog(parent, dialogTitle(parent),
                            wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX, wxID_ANY,
                            wxT("TrailConfigDialog")),
      m_view(parent), m_trails(trails) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, tr("Options"));
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(6));
    grid->AddGrowableCol(1, 1);

    m_mode = new vorn::gui::wx::DataBoundComboBox<TrailMode>(box, wxCB_READONLY);
    m_mode->SetName(wxT("trailMode"));
    m_time = new vorn::gui::wx::DoubleEdit(box, wxTE_PROCESS_ENTER, m_trails.time());
    m_time->SetName(wxT("timeEdit"));
    m_infinite = new wxCheckBox(box, wxID_ANY, tr("Infinite"));
    m_infinite->SetName(wxT("infiniteCheck"));
    grid->Add(new wxStaticText(box, wxID_ANY, tr("Trail Mode")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_mode, 1, wxEXPAND);
    grid->Add(new wxStaticText(box, wxID_ANY, tr("Trail Time [s]")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_time, 1, wxEXPAND);
    // Fills the label column of the third row, so that the check box lines up under the edit
    // fields.
    grid->AddSpacer(0);
    grid->Add(m_infinite, 1, wxEXPAND);
    group->Add(grid, 1, wxEXPAND | wxALL, FromDIP(6));
    outer->Add(group, 1, wxEXPAND | wxALL, FromDIP(8));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_reset = new wxButton(this, wxID_ANY, tr("Reset Trails"));
    m_reset->SetName(wxT("resetButton"));
    m_close = new wxButton(this, wxID_ANY, tr("Close"));
    m_close->SetName(wxT("closeButton"));
    buttons->AddStretchSpacer();
    buttons->Add(m_reset, 0, wxRIGHT, FromDIP(6));
    buttons->Add(m_close, 0);
    outer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizerAndFit(outer);

    attachHelp(kModeHelp, m_mode);
    attachHelp(kTimeHelp, m_time);
    attachHelp(kInfiniteHelp, m_infinite);
    attachHelp(kResetHelp, m_reset);
    attachHelp(kCloseHelp, m_close);

    // wxDialog's default close handling only hides a modeless dialog; Destroy() deletes it, and
    // the destructor then signs it off from the handler.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    Bind(vorn::gui::wx::VORN_EVT_SETTINGS_CHANGED, &TrailConfigDialog::onSettingsChanged, this);

    // The width is fixed and the fitted height kept; centring comes after this because it depends
    // on the final size.
    SetSize(FromDIP(300), GetSize().y);
    CentreOnParent(wxBOTH);

    m_reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_trails.reset(); });
    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });

    // The mode items must exist before loadControls() can select one. The change signals are
    // connected last, so filling the controls does not write back to the handler.
    labelModes();
    loadControls();

    m_time->numberChanged.connect([this](double) { apply(); }, this);
    m_infinite->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { apply(); });
    m_mode->valueChanged.connect([this](TrailMode) { apply(); }, this);
}

TrailConfigDialog::~TrailConfigDialog() {
    // The handler may hold another dialog by now, and that entry must stay.
    if (m_trails.dialog() == this) m_trails.setDialog(nullptr, nullptr);
}

void TrailConfigDialog::labelModes() {
    // The earlier value is put back instead of false, so a call made during another update does
    // not lift that update's guard.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const bool hadItems = m_mode->GetCount() > 0;
    // Clear() drops the selection, so it is read beforehand. On the first call the list is empty
    // and the handler's mode is used.
    const TrailMode current = hadItems ? m_mode->value() : m_trails.mode();
    m_mode->Clear();
    m_mode->Append(trailsShown(kTrailDefault) ? tr("Default (Enabled)") : tr("Default (Disabled)"), kTrailDefault);
    m_mode->Append(tr("Enabled"), kTrailYes);
    m_mode->Append(tr("Disabled"), kTrailNo);
    m_mode->setValue(current);
    m_updating = wasUpdating;
}

void TrailConfigDialog::loadControls() {
    // Essential during apply(): setTime() makes the handler reload the dialog, which would reset
    // the check box and mode to their old values before apply() has read them.
    if (m_updating) return;
    m_updating = true;
    // The handler counts in microseconds and the field in seconds: 2500000 is shown as 2.5.
    m_time->setDoubleValue(double(m_trails.timeMicroseconds()) / 1000000.0);
    m_infinite->SetValue(m_trails.infinite());
    m_mode->setValue(m_trails.mode());
    m_updating = false;
}

void TrailConfigDialog::showDialog(bool show) { Show(show); }

void TrailConfigDialog::apply() {
    if (m_updating) return;
    // Puts the flag back however apply() is left, even by an exception; a flag stuck at true would
    // make the dialog ignore further edits.
    struct Restore {
        bool& flag;
        bool saved;
        ~Restore() { flag = saved; }
    } restore{m_updating, m_updating};
    m_updating = true;
    m_trails.setTime(m_time->value());
    m_trails.setInfinite(m_infinite->GetValue());
    // Without a selected item the index is negative and the handler keeps its mode.
    if (m_mode->currentIndex() >= 0) m_trails.setMode(m_mode->value());
    if (auto* view = dynamic_cast<vorn::AppView*>(m_view)) vorn::refreshPropertiesPanelFor(*view);
}

void TrailConfigDialog::onSettingsChanged(vorn::gui::wx::SettingsChangedEvent& event) {
    // The text of the Default item names the user setting, which may just have changed.
    labelModes();
    event.Skip();
}
