#include "app/gui/wizards/UserWizardConfigDialog.h"

#include "app/gui/workspace/AddButtonDialog.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/IconDialog.h"
#include "app/gui/workspace/IconDialogItem.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/ItemSelectorStrip.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace vorn {

namespace gw = gui::wx;

namespace {

constexpr const char* kConfigGeometryKey = "UserWizardConfigDialog/geometry";
constexpr const char* kSplitterKey = "UserWizardConfigDialog/splitter";
constexpr const char* kStepsKey = "UserWizardConfigDialog/steps";

void topic(wxWindow* window, const char* id, const char* tip = nullptr) {
    HelpIdData& record = HelpIds::instance().ensure(id);
    if (tip && record.tip.empty()) record.tip = tr(tip);
    AssignHelpId(record, window);
}

// The strip's items stand for the wizard's button flags, in strip order.
struct StripButton {
    const char* label;
    const char* tip;
    int id;
    bool UserWizard::*flag;
};
constexpr StripButton kStripButtons[] = {
    {"Back", "Go to previous step", wxID_BACKWARD, &UserWizard::showBackButton},
    {"Next", "Go to next step", wxID_FORWARD, &UserWizard::showNextButton},
    {"Finish", "Finish wizard", wxID_OK, &UserWizard::showFinishButton},
    {"Cancel", "Cancel wizard", wxID_CANCEL, &UserWizard::showCancelButton},
    {"Help", "Show help", wxID_HELP, &UserWizard::showHelpButton},
    {"Custom", "Custom Button", wxID_HIGHEST, &UserWizard::showCustomButton},
};

String configText(const std::string& text) { return String(wxString::FromUTF8(text.c_str())); }

String textOf(const gw::RichTextEdit* edit) { return String(edit->GetValue()); }

}  // namespace

class UserWizardConfigDialog::StepsEditor : public gw::GenericModelEditor {
public:
    explicit StepsEditor(UserWizardConfigDialog& dialog) : m_dialog(dialog) {}
    void onAdd() override { m_dialog.onAddStep(); }

private:
    UserWizardConfigDialog& m_dialog;
};

UserWizardConfigDialog::UserWizardConfigDialog(wxWindow* parent, const String& title)
    : gw::Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_icon(gw::findThemedPng("wizard.png")),
      m_stepsEditor(std::make_unique<StepsEditor>(*this)) {
    const int gap = gw::defaultSpacing();
    auto* properties = new gw::Panel(this);
    auto* stepsPane = new gw::Panel(this);

    auto* titleLabel = new gw::Label(properties, tr("Title"));
    titleEdit = new gw::TextEdit(properties, tr("New Wizard"));
    auto* scriptIdLabel = new gw::Label(properties, tr("Script ID"));
    scriptIdEdit = new gw::TextEdit(properties, String());
    autoScriptId = new gw::CheckBox(properties, tr("Auto"));
    autoScriptId->SetValue(true);
    auto* iconLabel = new gw::Label(properties, tr("Icon"));
    pickIconButton = new gw::Button(properties, m_icon, tr("Pick Icon"));
    pickIconButton->SetToolTip(tr("Pick Icon"));
    showInMenu = new gw::CheckBox(properties, tr("Show in Menu"));
    showOnSidebar = new gw::CheckBox(properties, tr("Show in Buttons Sidebar"));
    showStepsSidebar = new gw::CheckBox(properties, tr("Show Steps Sidebar"));
    allowStepSelect = new gw::CheckBox(properties, tr("Allow Step Select"));
    showButtonStrip = new gw::CheckBox(properties, tr("Show Button Strip"));
    buttonSelector = new gw::ItemSelectorStrip(properties);
    std::vector<gw::ItemSelectorStrip::Item> items;
    for (const StripButton& b : kStripButtons) {
        gw::ItemSelectorStrip::Item item;
        item.label = tr(b.label);
        item.toolTip = tr(b.tip);
        item.value = Variant(int32_t(b.id));
        items.push_back(item);
    }
    buttonSelector->addItems(items);
    auto* finishLabel = new gw::Label(properties, tr("Finish Button Text"));
    finishText = new gw::TextEdit(properties, String());
    finishText->SetHint(tr("Leave blank to use default text"));
    auto* customDivider = new gw::LabelDivider(properties, tr("Custom Button"));
    auto* captionLabel = new gw::Label(properties, tr("Caption"));
    customCaption = new gw::TextEdit(properties, String());
    auto* actionLabel = new gw::Label(properties, tr("Action"));
    customAction = new gw::ComboBox(properties);
    for (const String& key : AddButtonDialog::commandList(addViewButtonCommands())) customAction->Append(key);
    auto* helpUrlLabel = new gw::Label(properties, tr("Help URL"));
    helpUrl = new gw::TextEdit(properties, String());
    auto* helpHtmlLabel = new gw::Label(properties, tr("Help HTML"));
    helpHtml = new gw::RichTextEdit(properties, wxString(), wxRE_MULTILINE, wxString("text"));
    auto* descriptionLabel = new gw::Label(properties, tr("Description"));
    description = new gw::RichTextEdit(properties, wxString(), wxRE_MULTILINE, wxString("text"));
    auto* stepsLabel = new gw::Label(stepsPane, tr("Steps"));
    wxSizer* stepsSizer = m_stepsEditor->createGrid(
        stepsPane, gw::GenericModelEditor::ShowAdd | gw::GenericModelEditor::ShowRemove | gw::GenericModelEditor::ShowUp |
                       gw::GenericModelEditor::ShowDown | gw::GenericModelEditor::ShowHeader |
                       gw::GenericModelEditor::RemoveDeletes | gw::GenericModelEditor::StretchLastColumn);
    m_stepsEditor->setModel(&m_steps);
    if (gw::Button* add = m_stepsEditor->addButton()) add->SetToolTip(tr("Add Step"));
    if (gw::Button* remove = m_stepsEditor->removeButton()) remove->SetToolTip(tr("Remove the selected steps"));
    okButton = gw::createOkButton(this);
    cancelButton = gw::createCancelButton(this);

    // The properties pane: labels beside their fields.
    auto* form = new wxFlexGridSizer(2, gap, gap);
    form->AddGrowableCol(1, 1);
    auto row = [&](wxWindow* label, wxWindow* field, int fieldFlags = wxEXPAND) {
        form->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        form->Add(field, 1, fieldFlags);
    };
    auto* idRow = new wxBoxSizer(wxHORIZONTAL);
    idRow->Add(scriptIdEdit, 1, wxALIGN_CENTER_VERTICAL);
    idRow->AddSpacer(gap);
    idRow->Add(autoScriptId, 0, wxALIGN_CENTER_VERTICAL);
    row(titleLabel, titleEdit);
    form->Add(scriptIdLabel, 0, wxALIGN_CENTER_VERTICAL);
    form->Add(idRow, 1, wxEXPAND);
    row(iconLabel, pickIconButton, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(form, 0, wxEXPAND);
    for (wxWindow* box : {static_cast<wxWindow*>(showInMenu), static_cast<wxWindow*>(showOnSidebar),
                          static_cast<wxWindow*>(showStepsSidebar), static_cast<wxWindow*>(allowStepSelect),
                          static_cast<wxWindow*>(showButtonStrip)}) {
        column->AddSpacer(gap);
        column->Add(box, 0);
    }
    column->AddSpacer(gap);
    column->Add(buttonSelector, 0, wxEXPAND);
    auto* form2 = new wxFlexGridSizer(2, gap, gap);
    form2->AddGrowableCol(1, 1);
    form2->Add(finishLabel, 0, wxALIGN_CENTER_VERTICAL);
    form2->Add(finishText, 1, wxEXPAND);
    column->AddSpacer(gap);
    column->Add(form2, 0, wxEXPAND);
    column->AddSpacer(gap);
    column->Add(customDivider, 0, wxEXPAND);
    auto* form3 = new wxFlexGridSizer(2, gap, gap);
    form3->AddGrowableCol(1, 1);
    form3->AddGrowableRow(3, 1);
    form3->AddGrowableRow(4, 1);
    for (auto [label, field] : {std::pair<wxWindow*, wxWindow*>{captionLabel, customCaption},
                                {actionLabel, customAction},
                                {helpUrlLabel, helpUrl},
                                {helpHtmlLabel, helpHtml},
                                {descriptionLabel, description}}) {
        form3->Add(label, 0, wxALIGN_TOP);
        form3->Add(field, 1, wxEXPAND);
    }
    helpHtml->SetMinSize(gw::scaleSize(this, 100, 48));
    description->SetMinSize(gw::scaleSize(this, 100, 48));
    column->AddSpacer(gap);
    column->Add(form3, 1, wxEXPAND);
    auto* propertiesBox = new wxBoxSizer(wxVERTICAL);
    propertiesBox->Add(column, 1, wxEXPAND | wxALL, gap);
    properties->SetSizer(propertiesBox);

    auto* stepsBox = new wxBoxSizer(wxVERTICAL);
    stepsBox->Add(stepsLabel, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    stepsBox->AddSpacer(gap);
    stepsBox->Add(stepsSizer, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    stepsPane->SetSizer(stepsBox);

    auto* splitter = new gw::SplitterLayout(this);
    splitter->split(properties, stepsPane, wxHORIZONTAL);
    m_splitterState = splitter->stateSetting(String(kSplitterKey));
    m_stepsState = m_stepsEditor->stateSetting(String(kStepsKey));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(okButton, 0);
    buttons->AddSpacer(gap);
    buttons->Add(cancelButton, 0);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(splitter, 1, wxEXPAND);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizer(main);

    titleEdit->textChanged.connect([this](const String&) { updateScriptIdFromTitle(); }, this);
    autoScriptId->toggled.connect([this](bool) { updateScriptIdFromTitle(); }, this);
    autoScriptId->changed.connect([this](bool) { updateScriptIdFromTitle(); }, this);
    showButtonStrip->toggled.connect(
        [this](bool on) {
            if (on) offerStandardButtons();
            updateButtonStripEnabled();
        },
        this);
    showButtonStrip->changed.connect([this](bool) { updateButtonStripEnabled(); }, this);
    pickIconButton->clicked.connect([this] { onPickIcon(); }, this);

    updateScriptIdFromTitle();
    topic(titleLabel, "UserWizardConfigDialog/titleLabel");
    topic(titleEdit, "UserWizardConfigDialog/title");
    topic(scriptIdLabel, "UserWizardConfigDialog/scriptIDLabel");
    topic(scriptIdEdit, "UserWizardConfigDialog/scriptID");
    topic(autoScriptId, "UserWizardConfigDialog/autoUpdateScriptID", "Auto Update Script ID");
    topic(iconLabel, "UserWizardConfigDialog/iconLabel");
    topic(pickIconButton, "UserWizardConfigDialog/pickIcon");
    topic(showInMenu, "UserWizardConfigDialog/showInMenu");
    topic(showStepsSidebar, "UserWizardConfigDialog/showStepsSidebar");
    topic(allowStepSelect, "UserWizardConfigDialog/allowStepSelect", "Allow Step Selection from the steps sidebar.");
    topic(showButtonStrip, "UserWizardConfigDialog/showButtonStrip");
    topic(buttonSelector, "UserWizardConfigDialog/buttonSelectorStrip");
    topic(finishLabel, "UserWizardConfigDialog/finishButtonTextLabel");
    topic(finishText, "UserWizardConfigDialog/finishButtonText");
    topic(customDivider, "UserWizardConfigDialog/customButtonDiv");
    topic(captionLabel, "UserWizardConfigDialog/customButtonLabel");
    topic(customCaption, "UserWizardConfigDialog/customButtonCaption");
    topic(actionLabel, "UserWizardConfigDialog/customButtonLabelAction");
    topic(customAction, "UserWizardConfigDialog/customButtonAction");
    topic(helpUrlLabel, "UserWizardConfigDialog/helpURLLabel");
    topic(helpUrl, "UserWizardConfigDialog/helpURL");
    topic(helpHtmlLabel, "UserWizardConfigDialog/helpHtmlLabel");
    topic(helpHtml, "UserWizardConfigDialog/helpHtml");
    topic(descriptionLabel, "UserWizardConfigDialog/descriptionLabel");
    topic(description, "UserWizardConfigDialog/description");
    topic(stepsLabel, "UserWizardConfigDialog/stepsLabel");
    topic(m_stepsEditor->grid(), "UserWizardConfigDialog/stepsGrid");
    topic(okButton, "UserWizardConfigDialog/ok");
    topic(cancelButton, "UserWizardConfigDialog/cancel");
    // The help records hold no tips for most controls: keep the buttons'.
    pickIconButton->SetToolTip(tr("Pick Icon"));
    okButton->SetToolTip(tr("Keep the changes"));
    cancelButton->SetToolTip(tr("Discard the changes"));

    SetSize(gw::scaleSize(this, 750, 400));
    // The content's minimum wins over that size: at 400 high the
    // properties ran under the buttons and hid the steps.
    const wxSize needed = ClientToWindowSize(main->GetMinSize());
    SetMinSize(needed);
    wxSize size = GetSize();
    size.IncTo(needed);
    SetSize(size);
    CentreOnParent(wxBOTH);
    setGeometryKey(String(kConfigGeometryKey));
    restoreGeometry();
    if (Settings* settings = gw::appSettingsObject()) {
        m_splitterState->load(*settings);
        m_stepsState->load(*settings);
    }
    Layout();
    updateButtonStripEnabled();
}

UserWizardConfigDialog::~UserWizardConfigDialog() {
    if (Settings* settings = gw::appSettingsObject()) {
        m_splitterState->save(*settings);
        m_stepsState->save(*settings);
    }
}

void UserWizardConfigDialog::updateScriptIdFromTitle() {
    if (!autoScriptId || !autoScriptId->GetValue()) return;
    scriptIdEdit->setText(configText(AppView::makeScriptIdentifier(titleEdit->text())));
}

void UserWizardConfigDialog::updateButtonStripEnabled() { buttonSelector->Enable(showButtonStrip->GetValue()); }

void UserWizardConfigDialog::offerStandardButtons() {
    // A strip ticked with no button chosen would show nothing at all: the
    // wizard would open with no way on and no way out but its title bar.
    for (const StripButton& b : kStripButtons)
        if (buttonSelector->isValueSelected(Variant(int32_t(b.id)))) return;
    buttonSelector->setSelectedValues({Variant(int32_t(wxID_BACKWARD)), Variant(int32_t(wxID_FORWARD)),
                                       Variant(int32_t(wxID_OK)), Variant(int32_t(wxID_CANCEL))});
}

void UserWizardConfigDialog::loadFromWizard(const UserWizard& wizard) {
    autoScriptId->SetValue(false);
    SetTitle(tr("Wizard Properties"));
    titleEdit->setText(wizard.title);
    scriptIdEdit->setText(configText(wizard.scriptId));
    m_icon = wizard.icon;
    pickIconButton->setIcon(m_icon);
    description->SetValue(wizard.description);
    showInMenu->SetValue(wizard.showInMenu);
    showOnSidebar->SetValue(wizard.showOnZolSidebar);
    m_steps = wizard.steps;
    m_steps.notifyAllChanged();
    showStepsSidebar->SetValue(wizard.showStepsSidebar);
    allowStepSelect->SetValue(wizard.allowStepSelect);
    showButtonStrip->SetValue(wizard.showButtonStrip);
    finishText->setText(wizard.finishText);
    helpUrl->setText(wizard.helpUrl);
    helpHtml->SetValue(wizard.helpHtml);
    customCaption->setText(wizard.customButtonText);
    customAction->SetValue(wizard.customButtonAction);
    std::vector<Variant> selected;
    for (const StripButton& b : kStripButtons)
        if (wizard.*b.flag) selected.emplace_back(int32_t(b.id));
    buttonSelector->setSelectedValues(selected);
    updateButtonStripEnabled();
}

void UserWizardConfigDialog::applyToWizard(UserWizard& wizard) const {
    wizard.title = titleEdit->text();
    wizard.scriptId = std::string(scriptIdEdit->text().utf8_str());
    wizard.icon = m_icon;
    wizard.description = textOf(description);
    wizard.showInMenu = showInMenu->GetValue();
    wizard.showOnZolSidebar = showOnSidebar->GetValue();
    wizard.steps = m_steps;
    wizard.finishText = finishText->text();
    wizard.helpUrl = helpUrl->text();
    wizard.helpHtml = textOf(helpHtml);
    wizard.customButtonText = customCaption->text();
    wizard.customButtonAction = customAction->getValueString();
    wizard.showStepsSidebar = showStepsSidebar->GetValue();
    wizard.allowStepSelect = allowStepSelect->GetValue();
    wizard.showButtonStrip = showButtonStrip->GetValue();
    for (const StripButton& b : kStripButtons) wizard.*b.flag = buttonSelector->isValueSelected(Variant(int32_t(b.id)));
}

std::shared_ptr<UserWizard> UserWizardConfigDialog::createWizard() const {
    auto wizard = std::make_shared<UserWizard>();
    applyToWizard(*wizard);
    return wizard;
}

void UserWizardConfigDialog::onAddStep() {
    GuardedPtr<UserWizardConfigDialog> alive(this);
    String name = gw::msgbox::AppGetTextFromUser(String(), tr("Add Step"), gw::findThemedPng("plus.png"), this,
                                                 tr("Step Name"));
    if (!alive) return;
    name.Trim(true).Trim(false);
    if (name.empty()) return;
    UserWizardStep step;
    step.title = name;
    step.scriptId = AppView::makeScriptIdentifier(name);
    step.showInList = true;
    // A step added after one that leads nowhere follows it, so Back and
    // Next walk the steps in the order they were added; links the user
    // set stay.
    if (!m_steps.items.empty()) {
        UserWizardStep& last = m_steps.items.back();
        if (last.next.empty() && !last.scriptId.empty()) {
            last.next = step.scriptId;
            step.prev = last.scriptId;
        }
    }
    m_steps.append(step);
    m_steps.notifyAllChanged();
}

void UserWizardConfigDialog::onPickIcon() {
    GuardedPtr<UserWizardConfigDialog> alive(this);
    wxWeakRef<IconDialog> dialog(new IconDialog(this, tr("Select Wizard Icon"), IconSizeSmall));
    if (m_icon.hasSource()) dialog->preselect(m_icon);
    const int answer = dialog->ShowModal();
    if (!dialog) return;
    const gw::Icon chosen = dialog->selected().icon();
    dialog->Destroy();
    if (!alive || answer != wxID_OK || !chosen.hasSource()) return;
    m_icon = chosen;
    pickIconButton->setIcon(m_icon);
}

}  // namespace vorn
