/*
 * Stacks one button for each choice and sends every press through onButton(), which changes the
 * process-wide HoldModeHandler first and then closes the dialog.
 */
#include "app/gui/tables/HoldModeDialog.h"

#include "app/base/tables/HoldMode.h"
#include "framework/core/Translator.h"

#include <wx/button.h>
#include <wx/sizer.h>

HoldModeDialog::HoldModeDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, vorn::tr("Hold Mode"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    SetName(wxT("HoldModeDialog"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    struct Entry {
        int id;
        vorn::String text;
    } const entries[] = {
        {kResetId, vorn::tr("Reset Min/Max")},
        {kMinId, holdModeButtonText(HoldMode::Min)},
        {kMaxId, holdModeButtonText(HoldMode::Max)},
        {kOffId, holdModeButtonText(HoldMode::Off)},
    };
    for (const Entry& e : entries) {
        auto* button = new wxButton(this, e.id, e.text);
        column->Add(button, 0, wxEXPAND | wxALL, FromDIP(5));
        // The lambda copies the number: entries is a local array that is gone by the time a button
        // is pressed, so a captured reference to e would dangle.
        const int id = e.id;
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { onButton(id); });
    }
    SetSizerAndFit(column);
}

HoldModeDialog::~HoldModeDialog() = default;

void HoldModeDialog::onButton(int id) {
    HoldModeHandler& hold = HoldModeHandler::instance();
    switch (id) {
        case kResetId:
            hold.resetMinMax();
            break;
        case kMinId:
            hold.setMode(HoldMode::Min);
            break;
        case kMaxId:
            hold.setMode(HoldMode::Max);
            break;
        case kOffId:
            hold.setMode(HoldMode::Off);
            break;
        default:
            return;
    }
    // EndModal() is valid only while ShowModal() runs, which then returns the pressed id, such as
    // 7002 for Min. Shown modeless, the dialog has no result to give and is just closed.
    if (IsModal())
        EndModal(id);
    else
        Close();
}
