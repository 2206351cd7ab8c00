/*
 * Asks for a percentage and for how it applies: as a share of the value or as an addition to it.
 * The constructor restores the mode from the user settings, picks a matching start value and
 * connects the events; accept stores a changed mode before closing. The formulas are only labels
 * here: the dialog calculates nothing and offers the choice through isAbsolute and percentage.
 */
#include "app/gui/tables/PercentChangeDialog.h"

#include "app/base/settings/AppSettings.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace gw = vorn::gui::wx;
using vorn::String;

namespace {

// The topic's record when the program's help table has it (a test program
// has none).
void assignTopic(const char* topic, wxWindow* window) {
    // Without a record the window simply gets no help topic.
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

}  // namespace

PercentChangeDialog::PercentChangeDialog(wxWindow* parent)
    : Dialog(parent, wxString(vorn::tr("Percentage Change")), wxDEFAULT_DIALOG_STYLE, wxID_ANY,
             wxString("PercentChangeDialog")) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* mode = new wxStaticBoxSizer(wxVERTICAL, this, wxString(vorn::tr("Mode")));
    wxWindow* box = mode->GetStaticBox();
    // wxRB_GROUP starts a new group and the second button, created without it, joins that group,
    // so choosing one clears the other.
    m_absolute = new wxRadioButton(box, wxID_ANY, wxString(vorn::tr("Absolute Percentage Change")), wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "absolute");
    mode->Add(m_absolute, 0, wxALL, 5);
    mode->Add(new wxStaticText(box, wxID_ANY, "y = x * percent / 100"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_additive = new wxRadioButton(box, wxID_ANY, wxString(vorn::tr("Additive Percentage Change")), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "additive");
    mode->Add(m_additive, 0, wxALL, 5);
    mode->Add(new wxStaticText(box, wxID_ANY, "y = x + (x * percent / 100)"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    top->Add(mode, 0, wxALL | wxEXPAND, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, wxString(vorn::tr("Value"))), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // With wxTE_PROCESS_ENTER the field receives Enter itself instead of leaving it to the default
    // button, which is why enterPressed is connected to accept below.
    m_value = new gw::DoubleEdit(this, wxTE_PROCESS_ENTER);
    m_value->SetName("value");
    row->Add(m_value, 1, wxALL | wxEXPAND, 5);
    top->Add(row, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "okButton");
    auto* cancel = new wxButton(this, wxID_CANCEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "cancelButton");
    ok->SetDefault();
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(top);

    assignTopic("PercentChangeDialog/absolute", m_absolute);
    assignTopic("PercentChangeDialog/additive", m_additive);
    assignTopic("PercentChangeDialog/value", m_value);
    assignTopic("PercentChangeDialog/okButton", ok);
    assignTopic("PercentChangeDialog/cancelButton", cancel);

    // Any stored mode other than absolute selects additive.
    const bool absolute = appSettings().user.percentageChangeMode == vorn::PercentageChangeAbsolute;
    m_absolute->SetValue(absolute);
    m_additive->SetValue(!absolute);
    // Starts with the percentage that changes nothing: 100 in absolute mode gives x * 100 / 100 =
    // x, and 0 in additive mode gives x + 0 = x. It is set here because SetValue on a radio button
    // sends no event that would run onModeChanged.
    m_value->setValue(absolute ? 100.0 : 0.0);

    m_absolute->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onModeChanged(); });
    m_additive->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onModeChanged(); });
    m_value->enterPressed.connect([this](const String&) { accept(); }, this);
    // The focus arrives from the display server after it was asked for,
    // and the toolkit may drop the selection on the way: it is made again
    // once the focus is there.
    m_value->focusGained.connect(
        [this] {
            // The flag works once per request from focusValue, so a later click into the field
            // does not select its whole text.
            if (!m_selectOnFocus) return;
            m_selectOnFocus = false;
            // Deferred until the current event is handled, so the selection comes after the
            // toolkit's own focus handling.
            CallAfter([this] { m_value->SelectAll(); });
        },
        this);
    CentreOnParent();
    // Comes after focusGained is connected, otherwise the handler could miss the focus requested
    // here.
    focusValue();
}

PercentChangeDialog::~PercentChangeDialog() = default;

bool PercentChangeDialog::isAbsolute() const { return !m_additive->GetValue(); }

double PercentChangeDialog::percentage() const { return m_value->value(); }

// Swaps only the percentage that changes nothing in one mode for its counterpart in the other.
// Going from absolute to additive, 100 becomes 0, while an entered 25 stays 25.
void PercentChangeDialog::onModeChanged() {
    const double value = m_value->value();
    if (isAbsolute() && value == 0.0)
        m_value->setValue(100.0);
    else if (!isAbsolute() && value == 100.0)
        m_value->setValue(0.0);
    focusValue();
}

void PercentChangeDialog::focusValue() {
    // Already focused, the edit hears of no new focus.
    m_selectOnFocus = wxWindow::FindFocus() != m_value;
    // Selecting at once serves a field that already has the focus; for a focus that arrives later,
    // the focusGained handler selects again.
    m_value->SetFocus();
    m_value->SelectAll();
}

void PercentChangeDialog::accept() {
    UserSettings& user = appSettings().user;
    const vorn::PercentageChangeMode mode = isAbsolute() ? vorn::PercentageChangeAbsolute : vorn::PercentageChangeAdditive;
    // The settings file is written only when the mode differs from the stored one. The percentage
    // is not stored.
    if (user.percentageChangeMode != mode) {
        user.percentageChangeMode = mode;
        try {
            user.save();
        } catch (const std::exception& e) {
            // The mode still holds for this run.
            vorn::logging::error(String("Could not save settings file: ") + vorn::exceptionText(e));
        }
    }
    // Reached after a failed save too, so a settings file that cannot be written does not keep the
    // dialog open.
    Dialog::accept();
}
