/*
 * Lays out the new-tab dialog and runs the icon picker it shares with other commands. The
 * accessors read the live controls, so the caller must take the values before destroying the
 * dialog. Picking an icon changes only the image shown, which icon() later returns. The picker
 * itself is a separate modal dialog that reports a cancel as an empty icon.
 */
#include "app/gui/workspace/NewTabDialog.h"

#include "app/base/core/AppConstants.h"
#include "app/gui/workspace/IconDialog.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/ImageWidget.h"

#include <wx/sizer.h>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Ties a control to the help id registered under the given name, so the names below act as keys.
void assignTabDialogHelp(const char* id, wxWindow* window) { AssignHelpId(HelpIds::instance().ensure(id), window); }

}  // namespace

NewTabDialog::NewTabDialog(wxWindow* parent)
    : gw::Dialog(parent, tr("New Tab - ") + appDisplayName(), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    // wxWidgets moves the keyboard focus in creation order, so the order of these controls is also
    // their tab order.
    label = new gw::IconLabel(this, gw::findThemedPng(String("tab.48x48.png")), tr("Enter a name for the new tab:"));
    // Without wxTE_PROCESS_ENTER the field would not report the Enter key, which accepts the
    // dialog below.
    nameEdit = new gw::TextEdit(this, tr("Untitled"), wxTE_PROCESS_ENTER);
    iconWidget = new gw::ImageWidget(this, gw::findThemedPng(String("windows.png")));
    pickIconButton = new gw::Button(this, tr("Pick Icon..."));
    insertBeforeCheck = new gw::CheckBox(this, tr("Insert before selected tab"));
    pickIconButton->clicked.connect([this] { pickIcon(); }, this);
    nameEdit->enterPressed.connect([this](const String&) { accept(); }, this);
    okButton = gw::createOkButton(this);
    cancelButton = gw::createCancelButton(this);

    assignTabDialogHelp("NewTabDialog/Label", label);
    assignTabDialogHelp("NewTabDialog/NameEdit", nameEdit);
    assignTabDialogHelp("NewTabDialog/IconWidget", iconWidget);
    assignTabDialogHelp("NewTabDialog/PickIcon", pickIconButton);
    assignTabDialogHelp("NewTabDialog/InsertBefore", insertBeforeCheck);
    assignTabDialogHelp("NewTabDialog/Ok", okButton);
    assignTabDialogHelp("NewTabDialog/Cancel", cancelButton);

    const int gap = gw::defaultSpacing();
    auto* iconRow = new wxBoxSizer(wxHORIZONTAL);
    iconRow->Add(iconWidget, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    iconRow->Add(pickIconButton, 0, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The stretch spacer takes the spare width and pushes both buttons to the right edge.
    buttons->AddStretchSpacer(1);
    buttons->Add(okButton, 0, wxRIGHT, gap);
    buttons->Add(cancelButton, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    box->Add(nameEdit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    box->Add(iconRow, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    box->Add(insertBeforeCheck, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    box->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(box);
    Centre(wxBOTH);
    // The default name is selected whole, so the first key typed replaces it.
    nameEdit->SetFocus();
    nameEdit->SelectAll();
}

String NewTabDialog::name() const { return nameEdit->text(); }

gw::Icon NewTabDialog::icon() const { return iconWidget->icon(); }

bool NewTabDialog::insertBefore() const { return insertBeforeCheck->GetValue(); }

void NewTabDialog::pickIcon() {
    // Picks into a local icon because pickTabIcon overwrites its output even on cancel; the image
    // shown changes only when the result has a source. The empty first argument means that nothing
    // is preselected.
    gw::Icon chosen;
    pickTabIcon(gw::Icon(), chosen, this);
    if (!chosen.hasSource()) return;
    iconWidget->setIcon(chosen);
    // The new image may differ in size from the old one, so the controls are placed again and the
    // dialog is refitted around them.
    Layout();
    Fit();
    Refresh();
    Update();
}

void pickTabIcon(const gw::Icon& current, gw::Icon& out, wxWindow* parent) {
    auto* dialog = new IconDialog(parent, tr("Select Tab Icon"), IconSizeSmall);
    // An icon known only by its name, with no source, is still preselected.
    if (current.hasSource() || !current.name().empty()) dialog->preselect(current);
    // The selection is read before Destroy(), since it belongs to the dialog. Any result other
    // than OK, such as closing the window, counts as a cancel.
    out = dialog->ShowModal() == wxID_OK ? dialog->selected().icon() : gw::Icon();
    dialog->Destroy();
}

}  // namespace vorn
