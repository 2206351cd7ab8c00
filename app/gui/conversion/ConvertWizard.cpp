/*
 * Guides a calibration from one ECU definition version to another: choose a source, choose a
 * template or target version, convert, treat the leftovers, save. The pages hold the controls and
 * answer canGoNext(), while ConvertWizard owns the flow and the shared source, destination and
 * converter. goNext() does the work of the page being left, may re-chain that page to the one
 * decided on, and then prepares the page entered. runConversion() fills the converter's item
 * lists, which the Unassigned page edits and the address step reads afterwards. autoConvert()
 * enters the same flow with both calibrations given and may convert before the dialog appears.
 */
#include "app/gui/conversion/ConvertWizard.h"

#include "app/base/conversion/SiteConverters.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/FileNaming.h"
#include "app/base/session/Session.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/layouts/CalFileBrowseEdit.h"
#include "app/gui/layouts/CalibrationFileBrowsing.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>
#include <vector>

using vorn::String;

namespace vorncom {

namespace {

namespace gw = vorn::gui::wx;

// The topic's record when the program's help table has it (a test program
// has none).
void topic(const char* name, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(name)) vorn::AssignHelpId(*record, window);
}

// The width comes from the wizard, so it has to be usable while its pages are still being
// constructed.
gw::Label* wrapped(ConvertWizardPage* page, const String& text) {
    auto* label = new gw::Label(page, text);
    label->Wrap(page->wizard()->labelWidth());
    return label;
}

void errorBox(const String& text, wxWindow* parent) { vorn::appErrorBox(text, wxOK, parent); }

// ConvertPageSave::save() uses this to choose between asking the user and reporting back to the
// automation caller.
bool inAutomationCall() { return gw::automationCallDepth() > 0; }

// The mediator of the session the program shows, when there is one.
EcuMediator* currentMediator() {
    // The hook may be unset, for instance when no workspace is installed; that counts as no
    // session.
    const vorn::WorkPageHooks& hooks = vorn::workPageHooks();
    Session* session = hooks.currentSession ? hooks.currentSession() : nullptr;
    return session ? session->mediator() : nullptr;
}

// The application's open calibration: the mediator's ECU once it holds one.
Ecu* openCalibration() {
    EcuMediator* mediator = currentMediator();
    Ecu* ecu = mediator ? mediator->calibration() : nullptr;
    return ecu && ecu->calibration().get() ? ecu : nullptr;
}

// Turns a failed open into a null pointer, so callers test the result instead of catching. It also
// serves as the definition loader handed to TemplateConverter.
vorn::RefCountedGuardedPtr<Vyn> openDefinition(const EcuIdentity& identity) {
    try {
        return openVyn(identity);
    } catch (const vorn::Exception&) {
        return {};
    }
}

// The file name the store has for an identity's definition; empty when it
// is not installed.
String installedFileName(const EcuIdentity& identity) {
    EcuInstallation record;
    if (identity.empty() || !EcuInstallHandler::instance().findByIdentity(identity, &record)) return String();
    return record.fileName;
}

// Year first and down to the second, without separators or characters a file name can't hold. Two
// calls within one second give the same text.
String nowStamp() { return wxDateTime::Now().Format("%Y%m%dT%H%M%S"); }

// Every site of the item, in index order.
void forEachSite(const MetaObject* item, ICalibration* calibration, const std::function<void(const SiteIndex&)>& f) {
    const int axes = item->axisCount(calibration);
    // An item without axes still has one value, reached through the empty index.
    if (axes <= 0) {
        f(SiteIndex::empty());
        return;
    }
    std::vector<uint32_t> extent(std::size_t(axes), 0), at(std::size_t(axes), 0);
    for (int a = 0; a < axes; ++a) {
        const MetaObject* axis = item->axis(a, calibration);
        const int n = axis ? vorncom::intSites(axis->siteCount(calibration)) : 0;
        // A missing axis or one without sites leaves nothing to visit, so f is not called at all.
        if (n <= 0) return;
        extent[std::size_t(a)] = uint32_t(n);
    }
    while (true) {
        f(SiteIndex(at.data(), axes));
        // Counts like an odometer with the first axis fastest. With extents 2 and 3 the order is
        // (0,0), (1,0), (0,1), (1,1), (0,2), (1,2). An axis reaching its extent returns to 0 and
        // carries into the next; a carry out of the last axis ends the walk.
        int a = 0;
        while (a < axes && ++at[std::size_t(a)] == extent[std::size_t(a)]) at[std::size_t(a++)] = 0;
        if (a == axes) return;
    }
}

// Gives "type: name [units]", leaving out the brackets for an item without units. The text is also
// the sort key in fill(), so rows group by type first.
String rowText(const MetaObject* item) {
    String text = typeDisplayName(*item) + String(": ") + item->name();
    const String units = item->units();
    if (!units.empty()) text += String(" [") + units + String("]");
    return text;
}

}  // namespace

// Two independent signs are tested: the definition's constant, then the file name. A constant that
// says no does not settle the matter, as the name is still examined. Either argument may be
// missing, and its test is then skipped.
bool isRestrictedDefinition(const Vyn* definition, const String& fileName) {
    if (definition) {
        if (const Vyn::Constant* constant = definition->findConstant(String("CUSTOMER_VYN"))) {
            // The value is read from element 1, so a shorter constant has none and counts as
            // restricted. "0", "No" and " false " mean unrestricted; anything else, such as "1" or
            // "yes", means restricted.
            if (constant->size() < 2) return true;
            const String value = (*constant)[1].Strip(wxString::both).Lower();
            long number = 0;
            const bool isFalse = value == "false" || value == "no" || (value.ToLong(&number) && number == 0);
            if (!isFalse) return true;
        }
    }
    if (fileName.empty()) return false;
    // Folder names and everything after the first dot are ignored, and case does not matter:
    // "Customer_A.x" matches, "A.customer.x" does not.
    String base = wxFileName(fileName).GetFullName();
    base = base.BeforeFirst('.');
    return base.Lower().Contains("customer");
}

// The single column has no title and shows the text prepared by fill(), so the grid does not query
// the item while drawing.
ConvertItemRowTraits::ConvertItemRowTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const ConvertItemRow& row) { return row.text; };
}

// ---------------------------------------------------------------- SelectCal

ConvertPageSelectCal::ConvertPageSelectCal(ConvertWizard* wizard) : ConvertWizardPage(wizard) {
    // Asks for wxEVT_UPDATE_UI even when the application limits these events to windows that
    // request them; onUpdateUI() depends on it.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    auto* label = wrapped(this, vorn::tr("Select Calibration to convert to a different ECU version:"));
    m_useCurrent = new gw::CheckBox(this, vorn::tr("Convert from currently open calibration"));
    auto* fileLabel = wrapped(this, vorn::tr("Convert from specific file:"));
    m_file = new vorn::layouts::CalFileBrowseEdit(this, vorn::tr("&Browse..."), 0, EcuIdentity());
    auto* hint = new gw::IconLabel(this, gw::findThemedPng(String("info.png")),
                                   vorn::tr("Files can be dragged into the above box."));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{label, m_useCurrent, fileLabel, m_file, hint})
        sizer->Add(w, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    topic("ConvertWizard/pageSelectCal", this);
    topic("ConvertPageSelectCal/label", label);
    topic("ConvertPageSelectCal/useCurrentCalCheck", m_useCurrent);
    topic("ConvertPageSelectCal/fileSelectLabel", fileLabel);
    topic("ConvertPageSelectCal/fileEdit", m_file);
    topic("ConvertPageSelectCal/fileLabel", hint);
    Bind(wxEVT_UPDATE_UI, &ConvertPageSelectCal::onUpdateUI, this);
}

// Runs repeatedly while the program is idle. Each control is changed just when its state differs,
// which avoids needless repainting.
void ConvertPageSelectCal::onUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
    const bool open = openCalibration() != nullptr;
    // Comes before the file box is handled: when the open calibration goes away, the tick is
    // dropped and the file box becomes usable in the same pass.
    if (!open && m_useCurrent->GetValue()) m_useCurrent->SetValue(false);
    if (m_useCurrent->IsEnabled() != open) m_useCurrent->Enable(open);
    const bool file = !m_useCurrent->GetValue();
    if (m_file->IsEnabled() != file) m_file->Enable(file);
    // Typing in the file box has no signal connected on this page, so Next is refreshed from here.
    wizard()->updateButtons();
}

bool ConvertPageSelectCal::canGoNext() {
    return (m_useCurrent->IsEnabled() && m_useCurrent->GetValue()) || !m_file->path().empty();
}

// Lets load errors escape as exceptions; goNext() catches and shows them and stays on the page.
vorn::RefCountedGuardedPtr<ICalibration> ConvertPageSelectCal::loadSource() {
    // The source is the open calibration itself, not a copy loaded from its file, so unsaved edits
    // take part in the conversion.
    if (m_useCurrent->IsEnabled() && m_useCurrent->GetValue()) return vorn::RefCountedGuardedPtr<ICalibration>(openCalibration());
    CalibrationMessages warnings;
    vorn::RefCountedGuardedPtr<Calibration> loaded = Calibration::loadFile(m_file->path(), warnings);
    // The returned pointer is made while `loaded` still holds the object, so the calibration
    // survives the change of pointer type.
    return vorn::RefCountedGuardedPtr<ICalibration>(loaded.get());
}

// --------------------------------------------------------------- NewVersion

ConvertPageNewVersion::ConvertPageNewVersion(ConvertWizard* wizard, EcuInstallHandler* store)
    : ConvertWizardPage(wizard), m_model(std::make_unique<qvcore::ConversionTemplateModel>()) {
    auto* label = wrapped(this, vorn::tr("Now select a conversion template or an ECU version for manual conversion."));
    m_tabs = new wxNotebook(this, wxID_ANY);
    m_list = new gw::ModelGridAuto(m_tabs);
    m_list->setModel(m_model.get());
    // The order of the two AddPage() calls matters: Template becomes tab 0 and Manual tab 1, the
    // numbers isManual() and selectManual() use.
    m_tabs->AddPage(m_list, wxString(vorn::tr("Template")));
    m_manualPanel = new wxPanel(m_tabs);
    m_picker = new qvcore::InstalledEcuPicker(m_manualPanel, store);
    auto* manual = new wxBoxSizer(wxVERTICAL);
    manual->Add(m_picker, 0, wxEXPAND | wxALL, 5);
    m_manualPanel->SetSizer(manual);
    m_tabs->AddPage(m_manualPanel, wxString(vorn::tr("Manual")));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_tabs, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    topic("ConvertWizard/pageNewVersion", this);
    topic("ConvertPageNewVersion/tabs", m_tabs);
    topic("ConvertPageNewVersion/convertList", m_list);
    topic("ConvertPageNewVersion/manualPanel", m_manualPanel);
    topic("ConvertPageNewVersion/installedEcus", m_picker);
    // The trailing `this` is the key under which the destructor disconnects the handler.
    m_list->selectionChanged.connect([this](vorn::ModelSelection&) { this->wizard()->updateButtons(); }, this);
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &ConvertPageNewVersion::onTabChanged, this);
    // Choosing a version is the answer: the page moves on by itself.
    m_picker->changed.connect(
        [this] {
            // canGoNext() holds back a change that leaves the picker without a version.
            if (canGoNext()) this->wizard()->goNext();
        },
        this);
}

ConvertPageNewVersion::~ConvertPageNewVersion() {
    // The wizard is gone by now: nothing may reach it while the children go.
    m_tabs->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &ConvertPageNewVersion::onTabChanged, this);
    m_list->selectionChanged.disconnect(this);
    m_picker->changed.disconnect(this);
    // The model is a member and goes before the base class destroys the child windows, so the grid
    // must let go of it first.
    m_list->setModel(nullptr);
}

// Next depends on the visible tab: a template row on one, a picked version on the other.
void ConvertPageNewVersion::onTabChanged(wxBookCtrlEvent& event) {
    event.Skip();
    wizard()->updateButtons();
}

bool ConvertPageNewVersion::isManual() const { return m_tabs->GetSelection() == 1; }

void ConvertPageNewVersion::selectManual() { m_tabs->SetSelection(1); }

// A preset identity wins over whatever the picker shows.
EcuIdentity ConvertPageNewVersion::selectedIdentity() const { return m_hasPreset ? m_preset : m_picker->value(); }

// Takes the current row, or the first selected one when there is no current row; null when neither
// is within the list. The pointer leads into the model's items and is valid until refresh()
// replaces them, so callers use it at once and don't store it.
const qvcore::ConversionTemplateEntry* ConvertPageNewVersion::selectedTemplate() const {
    const vorn::ModelSelection& selection = m_list->selection();
    int row = selection.current().row();
    if (row < 0 && !selection.isEmpty()) row = selection.front().row();
    if (row < 0 || row >= m_model->count()) return nullptr;
    return &m_model->items[std::size_t(row)];
}

int ConvertPageNewVersion::templateCount() const { return m_model->count(); }

// With a preset the target is already known, so neither tab has to hold a choice.
bool ConvertPageNewVersion::canGoNext() {
    if (m_hasPreset) return true;
    if (isManual()) return !m_picker->value().empty();
    return selectedTemplate() != nullptr;
}

// Reloads the templates and keeps those that start from the source's version and, with a preset,
// lead to that version. The wizard's source and any preset must therefore be set before the call,
// as goNext() and autoConvert() do.
void ConvertPageNewVersion::refresh() {
    wxBusyCursor busy;
    qvcore::ConversionTemplateList list;
    list.loadAll(qvcore::templateReadBoxes());
    ICalibration* source = wizard()->source();
    list.keepFrom(definitionIdentity(source ? source->vyn() : nullptr));
    if (m_hasPreset) list.keepTo(m_preset);
    // Cleared before the rows are replaced, so that an old row number does not end up naming a
    // different template, and again after the notification so that the new list starts without a
    // choice.
    m_list->clearSelection();
    m_model->items.assign(list.entries.begin(), list.entries.end());
    m_model->notifyAllChanged();
    m_list->clearSelection();
    wizard()->updateButtons();
}

void ConvertPageNewVersion::presetIdentity(const EcuIdentity& identity) {
    m_preset = identity;
    // A flag of its own rather than a test for an empty identity: autoConvert() without a
    // destination presets an empty one, and that still counts.
    m_hasPreset = true;
    m_picker->setValue(identity);
    m_picker->Enable(false);
}

void ConvertPageNewVersion::pointPickerAt(const Vyn* definition) {
    // A preset has locked the picker, so it is left as it is. Otherwise the source definition's
    // name is offered as the starting point.
    if (m_hasPreset || !definition) return;
    m_picker->setDefaultName(definition->name());
}

// -------------------------------------------------------------- CustomerVyn

ConvertPageCustomerVyn::ConvertPageCustomerVyn(ConvertWizard* wizard) : ConvertWizardPage(wizard) {
    auto* warning = new gw::IconLabel(
        this, gw::findThemedPng(String("warning.48x48.png")),
        vorn::tr("The conversion involves a restricted access ecu definition file.\nThis will result in an invalid "
                 "calibration in most cases.\nContact your supplier in order to make an appropriate conversion."));
    m_continue = new gw::CheckBox(this, vorn::tr("Convert anyway (not recommended)"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(warning, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_continue, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    topic("ConvertWizard/pageCustomerVyn", this);
    topic("ConvertPageCustomerVyn/warningLabel", warning);
    topic("ConvertPageCustomerVyn/continueAnywayCheck", m_continue);
    // Ticking the box is the one thing that opens the way here, so Next has to follow each toggle.
    m_continue->toggled.connect([this](bool) { this->wizard()->updateButtons(); }, this);
}

// Once this lets the user pass, goNext() converts without testing for a restricted definition
// again.
bool ConvertPageCustomerVyn::canGoNext() { return m_continue->GetValue(); }

// --------------------------------------------------------------- Unassigned

ConvertPageUnassigned::ConvertPageUnassigned(ConvertWizard* wizard)
    : ConvertWizardPage(wizard), m_from(std::make_unique<ConvertItemModel>()), m_to(std::make_unique<ConvertItemModel>()) {
    // Needed for onUpdateUI(), as on the SelectCal page.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    SetMinSize(wxSize(100, 100));
    auto* label = wrapped(this, vorn::tr("Copy unassigned items."));
    // wxRB_GROUP starts the group and the next button joins it, which makes the two exclusive. The
    // group must not be broken by another radio button created in between.
    m_copy = new gw::RadioButton(this, vorn::tr("C&opy value"), wxRB_GROUP);
    m_assign = new gw::RadioButton(this, vorn::tr("A&ssign user value"));
    m_copy->SetValue(true);
    m_value = new gw::TextEdit(this, String("0"));
    m_button = new gw::Button(this, vorn::tr("&Assign"));
    auto* fromHeader = new gw::Label(this, vorn::tr("Unused (old)"));
    auto* toHeader = new gw::Label(this, vorn::tr("Unassigned (new)"));
    m_fromGrid = new gw::ModelGridAuto(this);
    m_fromGrid->setModel(m_from.get());
    m_toGrid = new gw::ModelGridAuto(this);
    m_toGrid->setModel(m_to.get());

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_copy, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(m_assign, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(m_value, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(m_button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* grids = new wxBoxSizer(wxHORIZONTAL);
    // Each header sits above its own grid, and both columns have proportion 1, so they share the
    // width equally.
    for (auto [header, grid] : {std::pair<wxWindow*, wxWindow*>{fromHeader, m_fromGrid}, {toHeader, m_toGrid}}) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(header, 0, wxEXPAND | wxALL, 5);
        column->Add(grid, 1, wxEXPAND | wxALL, 5);
        grids->Add(column, 1, wxEXPAND);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxEXPAND | wxALL, 5);
    sizer->Add(row, 0, wxEXPAND);
    sizer->Add(grids, 1, wxEXPAND);
    SetSizer(sizer);
    topic("ConvertWizard/pageUnassigned", this);
    topic("ConvertPageUnassigned/copyRadio", m_copy);
    topic("ConvertPageUnassigned/assignRadio", m_assign);
    topic("ConvertPageUnassigned/assignValue", m_value);
    topic("ConvertPageUnassigned/assignButton", m_button);
    topic("ConvertPageUnassigned/fromHeader", fromHeader);
    topic("ConvertPageUnassigned/fromGrid", m_fromGrid);
    topic("ConvertPageUnassigned/toHeader", toHeader);
    topic("ConvertPageUnassigned/toGrid", m_toGrid);
    Bind(wxEVT_UPDATE_UI, &ConvertPageUnassigned::onUpdateUI, this);
    m_button->clicked.connect([this] { assign(); }, this);
}

ConvertPageUnassigned::~ConvertPageUnassigned() {
    // The grids outlive the models, which are members of this page, so they are detached here
    // before the members go.
    if (m_fromGrid) m_fromGrid->setModel(nullptr);
    if (m_toGrid) m_toGrid->setModel(nullptr);
}

// Call it after the conversion has run, since fill() shows the lists as they are at that moment.
// The converter is borrowed from the wizard and must stay alive while the page can assign.
void ConvertPageUnassigned::setup(CalibrationConverter* converter, ICalibration* source, ICalibration* destination) {
    m_converter = converter;
    m_source = source;
    m_destination = destination;
    fill();
}

// Rebuilds both grids from the converter's lists. Before setup() there is no converter and both
// come out empty. Items marked as ignored are hidden but stay in the lists, so a grid can be empty
// while its list is not.
void ConvertPageUnassigned::fill() {
    auto rows = [](const CalibrationProcessor::ItemList* list) {
        std::vector<ConvertItemRow> out;
        if (list)
            for (MetaObject* item : *list)
                if (item && !item->isIgnoredInCompareAndConvert()) out.push_back({item, rowText(item)});
        // Sorted without regard to case; rows with equal text keep the order of the list, so a
        // refill does not shuffle them.
        std::stable_sort(out.begin(), out.end(),
                         [](const ConvertItemRow& a, const ConvertItemRow& b) { return a.text.CmpNoCase(b.text) < 0; });
        return out;
    };
    for (auto [model, list] : {std::pair{m_from.get(), m_converter ? &m_converter->unusedSource : nullptr},
                               std::pair{m_to.get(), m_converter ? &m_converter->unassignedDest : nullptr}}) {
        const std::vector<ConvertItemRow> made = rows(list);
        model->items.assign(made.begin(), made.end());
        model->notifyAllChanged();
    }
}

// Picks the row as selectedTemplate() does. `hasRow` tells a missing selection apart from a row
// without an item, two cases that assign() reports with different messages.
MetaObject* ConvertPageUnassigned::selectedItem(gw::ModelGridAuto* grid, const ConvertItemModel& rows,
                                                bool* hasRow) const {
    const vorn::ModelSelection& selection = grid->selection();
    int row = selection.current().row();
    if (row < 0 && !selection.isEmpty()) row = selection.front().row();
    const bool valid = row >= 0 && row < rows.count();
    if (hasRow) *hasRow = valid;
    return valid ? rows.items[std::size_t(row)].item : nullptr;
}

// Searches by item and not by row number, because a refill can move the rows. Returns false, with
// the selection untouched, when the item is no longer listed.
bool ConvertPageUnassigned::selectItem(gw::ModelGridAuto* grid, const MetaObject* item) {
    const ConvertItemModel& rows = grid == m_fromGrid ? *m_from : *m_to;
    for (int i = 0; i < rows.count(); ++i)
        if (rows.items[std::size_t(i)].item == item) {
            grid->setSelection(vorn::ModelSelection(grid->index(i, 0)));
            return true;
        }
    return false;
}

// Parses in the C locale whatever the interface language: " 1.5 " is a number, "1,5" is not.
// assign() parses the same way, so an enabled button means a readable value.
bool ConvertPageUnassigned::valueIsNumber() const {
    double value = 0;
    return m_value->GetValue().Strip(wxString::both).ToCDouble(&value);
}

void ConvertPageUnassigned::onUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
    const bool assigning = m_assign->GetValue();
    if (m_value->IsEnabled() != assigning) m_value->Enable(assigning);
    // The old items matter just for copying, so this grid is enabled exactly when a value is not
    // being typed; equality here means it is in the wrong state.
    if (m_fromGrid->IsEnabled() == assigning) m_fromGrid->Enable(!assigning);
    bool hasFrom = false, hasTo = false;
    selectedItem(m_fromGrid, *m_from, &hasFrom);
    selectedItem(m_toGrid, *m_to, &hasTo);
    // Assigning needs a number and a new item; copying needs a row on both sides.
    const bool enable = assigning ? (valueIsNumber() && hasTo) : (hasFrom && hasTo);
    if (m_button->IsEnabled() != enable) m_button->Enable(enable);
}

// Gives the selected new item a value, either copied from the selected old item or typed by the
// user, and then moves it from the unassigned to the converted list. Every failure returns before
// the lists are changed, so the item stays on offer for another try.
void ConvertPageUnassigned::assign() {
    MetaObject* dest = selectedItem(m_toGrid, *m_to, nullptr);
    ICalibration* destCal = m_destination.get();
    ICalibration* sourceCal = m_source.get();
    if (!dest || !destCal || !m_converter) return;
    // Remembered now because fill() rebuilds the rows and their numbers change.
    MetaObject* keptFrom = selectedItem(m_fromGrid, *m_from, nullptr);
    {
        // Lives to the end of this block, so it covers the copying or writing and is gone before
        // the lists and grids are updated.
        DefinitionSwitches switches(destCal->vyn(), sourceCal ? sourceCal->vyn() : nullptr, true);
        if (m_copy->GetValue()) {
            bool hasRow = false;
            MetaObject* source = selectedItem(m_fromGrid, *m_from, &hasRow);
            if (!hasRow) {
                errorBox(vorn::tr("No source object selected"), this);
                return;
            }
            if (!source || !sourceCal) {
                errorBox(vorn::tr("Invalid source object selected"), this);
                return;
            }
            // The context receives the matcher's address, so the matcher has to be declared first
            // and outlive it.
            VynNameMatcher matcher;
            ConversionContext context = m_converter->makeContext(destCal, sourceCal, &matcher);
            // The user's two selections form the pair. Both must be in the context before
            // checkDimensions() and convertItem(), which take their items from there.
            context.destItem = dest;
            context.sourceItem = source;
            checkDimensions(context);
            convertItem(ConversionRule{}, context);
            // The old item counts as used from now on and leaves its grid, so it can't be copied a
            // second time here. Its selection is not restored for the same reason.
            CalibrationProcessor::add(m_converter->usedSource, source);
            CalibrationProcessor::remove(m_converter->unusedSource, source);
            keptFrom = nullptr;
        } else {
            double number = 0;
            if (!m_value->GetValue().Strip(wxString::both).ToCDouble(&number)) {
                errorBox(vorn::tr("Unsuitable value provided"), this);
                return;
            }
            // The typed number is in display units and is turned into the stored form where the
            // item supports that; otherwise it is used as typed. The conversion happens once, with
            // the empty site, and the result serves all sites.
            Var raw = dest->isConvertibleToReal(destCal) ? dest->realToRaw(Var(number), SiteIndex::empty(), destCal)
                                                         : Var(number);
            // Tested before the first write, so a number that can't be converted leaves the
            // destination untouched.
            if (raw.isUndefined()) {
                errorBox(vorn::tr("Unsuitable value provided"), this);
                return;
            }
            // All writes fall within one change bracket: an item of 2 by 3 sites gets six setRaw()
            // calls between one begin and one end.
            destCal->beginChanges();
            forEachSite(dest, destCal, [&](const SiteIndex& site) { dest->setRaw(raw, site, 0x1f, destCal); });
            destCal->endChanges();
        }
    }
    CalibrationProcessor::add(m_converter->convertedDest, dest);
    CalibrationProcessor::remove(m_converter->unassignedDest, dest);
    fill();
    // The rows that stay keep their selection; the assigned one is gone.
    if (keptFrom) selectItem(m_fromGrid, keptFrom);
}

// -------------------------------------------------------------- ConvertAddr

ConvertPageConvertAddr::ConvertPageConvertAddr(ConvertWizard* wizard) : ConvertWizardPage(wizard) {
    // The page just holds an option. Nothing happens when the box is ticked; convertByAddress()
    // reads it when the user leaves the page.
    auto* options = wrapped(this, vorn::tr("Conversion options:"));
    m_byAddress = new gw::CheckBox(this, vorn::tr("Convert unassigned items by address"));
    auto* note = wrapped(this, vorn::tr("Conversion by address is generally NOT recommended because it can result in "
                                        "very unusual values for converted items.  Only use this feature if you are "
                                        "absolutely certain that you require it.  If in doubt, don't do it."));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(options, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_byAddress, 0, wxEXPAND | wxALL, 5);
    sizer->Add(note, 0, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    topic("ConvertWizard/pageConvertAddress", this);
    topic("ConvertPageConvertAddr/optionsLabel", options);
    topic("ConvertPageConvertAddr/convertByAddressCheck", m_byAddress);
    topic("ConvertPageConvertAddr/convertByAddressLabel", note);
}

// --------------------------------------------------------------------- Save

ConvertPageSave::ConvertPageSave(ConvertWizard* wizard) : ConvertWizardPage(wizard) {
    auto* options = wrapped(this, vorn::tr("Save the converted calibration."));
    m_file = new vorn::layouts::CalFileBrowseEdit(this, vorn::tr("&Browse..."), vorn::layouts::kBrowseSave,
                                                  EcuIdentity());
    auto* notesLabel = wrapped(this, vorn::tr("Notes:"));
    // Read-only, since the text belongs to the destination calibration; prepare() copies it in.
    m_notes = new gw::RichTextEdit(this, wxString(), wxRE_MULTILINE | wxRE_READONLY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(options, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_file, 0, wxEXPAND | wxALL, 5);
    sizer->Add(notesLabel, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_notes, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    topic("ConvertWizard/pageSave", this);
    topic("ConvertPageSave/optionsLabel", options);
    topic("ConvertPageSave/fileEdit", m_file);
    topic("ConvertPageSave/notesLabel", notesLabel);
    topic("ConvertPageSave/notesEdit", m_notes);
    // canGoNext() depends on the path, so each edit of the field refreshes the buttons.
    m_file->textField()->textChanged.connect([this](String) { this->wizard()->updateButtons(); }, this);
}

bool ConvertPageSave::canGoNext() { return !m_file->path().empty(); }

// Called on entering the page. The identity and notes are refreshed each time, as a repeated
// conversion can change them, whereas the path is suggested once.
void ConvertPageSave::prepare(ICalibration* destination) {
    if (!destination) return;
    const EcuIdentity identity = definitionIdentity(destination->vyn());
    m_file->setIdentity(identity);
    m_notes->SetValue(destination->notes());
    // A path already present is kept, be it typed by the user or set by autoConvert().
    if (!m_file->path().empty()) return;
    ICalibration* source = wizard()->source();
    const String sourcePath = source ? source->fileName() : String();
    String folder = sourcePath.empty() ? String() : vorn::directoryOf(sourcePath);
    // A source lying in the temporary folder would put the result where it may be cleaned away, so
    // the configured calibrations folder is suggested, or the application's own when none is
    // configured.
    if (!folder.empty() && vorn::isWithin(vorn::tempPath(), folder)) {
        folder = EcuMediator::calibrationsFolder();
        if (folder.empty()) folder = vorn::appFolderPath(String("calibrations"), false);
    }
    String base = sourcePath.empty() ? String() : wxFileName(sourcePath).GetFullName();
    // Removes up to three endings, so compound extensions go as a whole: "tune.a.b" gives "tune",
    // and "a.b.c.d.e" gives "a.b". Dots within the name proper are treated the same way.
    for (int i = 0; i < 3 && base.Contains("."); ++i) base = base.BeforeLast('.');
    // Without a source file there is no name to borrow, so the time stands in.
    if (base.empty()) base = nowStamp();
    try {
        m_file->setPath(vorn::layouts::calibrationPathFor(folder, base, identity));
    } catch (const vorn::Exception&) {
        // No folder configured: the user types one.
    }
}

// Writes the destination and returns true just when the file was stored; false keeps the wizard on
// this page. A missing folder or an existing file needs consent: the user is asked in normal use,
// while in an automation call the option bit decides and no question appears.
bool ConvertPageSave::save(ICalibration* destination) {
    const String path = m_file->path();
    const bool automation = inAutomationCall();
    // Tests a single bit of the options: 2 and 3 turn it on, 0 and 1 do not.
    const bool silent = (vorn::automationFileOptions() & 2) != 0;
    if (path.empty()) {
        if (automation)
            vorn::lastAutomationError() = vorn::tr("Filename not selected.");
        else
            errorBox(vorn::tr("Select a file name for save"), this);
        return false;
    }
    String file = path;
    String folder = vorn::directoryOf(path);
    // A bare file name has no folder, so it is placed in the calibrations folder. The checks below
    // and the write use `file`, which by then includes that folder.
    if (folder.empty()) {
        folder = EcuMediator::calibrationsFolder();
        file = wxFileName(folder, path).GetFullPath();
    }
    if (!vorn::isDirectory(folder)) {
        if (automation) {
            if (!silent) return false;
        } else if (vorn::appBox(vorn::tr("Folder \"%0\" does not exist.\nCreate it?").arg(folder),
                                wxYES_NO | wxICON_QUESTION, this) != wxID_YES) {
            return false;
        }
        // Reached after the user agreed or the automation option allowed it.
        vorn::createDirectories(folder);
    }
    if (vorn::fileExists(file)) {
        if (automation) {
            if (!silent) return false;
        } else if (vorn::appBox(vorn::tr("File \"%0\" already exists.\nOverwrite?").arg(file),
                                wxYES_NO | wxICON_QUESTION, this) != wxID_YES) {
            return false;
        }
    }
    Calibration* stored = destination ? destination->storage() : nullptr;
    String reason;
    // A missing destination, one without storage and a failed write end in the same message; in
    // the first two cases `reason` is empty.
    if (!stored || stored->save(file, &reason) != kCalibrationOk) {
        const String text = vorn::tr("Could not write to \"%0\".\n").arg(file) + reason;
        if (automation)
            vorn::lastAutomationError() = text;
        else
            errorBox(text, this);
        return false;
    }
    return true;
}

// ----------------------------------------------------------------- Complete

ConvertPageComplete::ConvertPageComplete(ConvertWizard* wizard) : ConvertWizardPage(wizard) {
    auto* label = wrapped(this, vorn::tr("Calibration conversion is now complete."));
    // Read by goNext() when the wizard is finished; ticking it has no effect before that.
    m_open = new gw::CheckBox(this, vorn::tr("Open converted calibration"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxEXPAND | wxALL, 5);
    sizer->Add(m_open, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    topic("ConvertWizard/pageComplete", this);
    topic("ConvertPageComplete/label", label);
    topic("ConvertPageComplete/openConvertedCalCheck", m_open);
}

// ------------------------------------------------------------------- Wizard

ConvertWizard::ConvertWizard(wxWindow* parent, EcuInstallHandler* store)
    : gw::Wizard(parent, vorn::tr("Convert Calibration"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetName("ConvertWizard");
    m_selectCal = new ConvertPageSelectCal(this);
    m_newVersion = new ConvertPageNewVersion(this, store);
    m_customerVyn = new ConvertPageCustomerVyn(this);
    m_unassigned = new ConvertPageUnassigned(this);
    m_convertAddr = new ConvertPageConvertAddr(this);
    m_save = new ConvertPageSave(this);
    m_complete = new ConvertPageComplete(this);
    // The pages must exist before they are registered here and linked below.
    for (gw::WizardPage* page : std::initializer_list<gw::WizardPage*>{
             m_selectCal, m_newVersion, m_customerVyn, m_unassigned, m_convertAddr, m_save, m_complete})
        addPage(page);
    m_converter.optionA = false;
    // The standing route through the pages. goNext() replaces single links when the outcome calls
    // for it, for example to skip Unassigned or to insert CustomerVyn, which itself rejoins the
    // route at Unassigned.
    m_selectCal->chain(m_newVersion);
    m_newVersion->chain(m_unassigned);
    m_unassigned->chain(m_convertAddr);
    m_convertAddr->chain(m_save);
    m_save->chain(m_complete);
    m_customerVyn->chain(m_unassigned);
    // What the converter reports ends up in the destination's notes, and from there on the Save
    // page.
    m_converter.messages.connect([this](const String& text) { appendNote(text); }, this);
    createLayout();
    topic("ConvertWizard/backButton", backButton());
    topic("ConvertWizard/nextButton", nextButton());
    topic("ConvertWizard/cancelButton", cancelButton());
    if (parent) CentreOnParent(wxBOTH);
}

ConvertWizard::~ConvertWizard() = default;

// Adds the text on a line of its own: notes "A" and text "B" give "A", a line break, "B". Without
// a destination the text is dropped, so the destination has to be set before messages are
// expected.
void ConvertWizard::appendNote(const String& text) {
    ICalibration* destination = m_destination.get();
    if (!destination) return;
    const String notes = destination->notes();
    destination->setNotes(notes.empty() ? text : notes + String("\n") + text);
}

// autoConvert() sets the preset page so that the dialog can open in the middle of the route.
gw::WizardPage* ConvertWizard::startPage() const { return m_presetStartPage ? m_presetStartPage : gw::Wizard::startPage(); }

// Decides whether the warning page comes before the conversion. For a manual choice one restricted
// definition is enough, whether target or source.
bool ConvertWizard::isRestricted() {
    if (m_newVersion->isManual()) {
        const EcuIdentity identity = m_newVersion->selectedIdentity();
        vorn::RefCountedGuardedPtr<Vyn> target = openDefinition(identity);
        if (isRestrictedDefinition(target.get(), installedFileName(identity))) return true;
        const Vyn* sourceDefinition = m_source.get() ? m_source->vyn() : nullptr;
        return sourceDefinition &&
               isRestrictedDefinition(sourceDefinition, installedFileName(definitionIdentity(sourceDefinition)));
    }
    const qvcore::ConversionTemplateEntry* chosen = m_newVersion->selectedTemplate();
    if (!chosen) return false;
    qvcore::TemplateConverter probe([](const EcuIdentity& identity) { return openDefinition(identity); });
    // A template that loads goes ahead without the warning page; when it does not load, the
    // target's definition decides.
    if (probe.open(chosen->path)) return false;
    vorn::RefCountedGuardedPtr<Vyn> target = openDefinition(chosen->to);
    return isRestrictedDefinition(target.get(), installedFileName(chosen->to));
}

// Converts by the chosen way and returns the page to show next. goNext() uses the result to
// re-chain the page, autoConvert() to choose where the dialog opens. Errors are shown here and
// don't leave as exceptions.
gw::WizardPage* ConvertWizard::runConversion() {
    // Evaluated at the moment of return, so it sees the list as the conversion left it. Just a
    // manual conversion with leftovers needs the Unassigned page.
    const auto next = [this]() -> gw::WizardPage* {
        if (m_newVersion->isManual() && !m_converter.unassignedDest.empty()) return m_unassigned;
        return m_save;
    };
    try {
        // The user can go back and convert again, so each run starts by resetting the converter
        // before its lists are read.
        m_converter.reset();
        if (!m_source.get()) return next();
        if (m_newVersion->isManual()) {
            const EcuIdentity identity = m_newVersion->selectedIdentity();
            // A destination of the wanted version is reused, such as the one given to
            // autoConvert(). If none exists, or the user went back and picked another version, a
            // new one is created.
            if (!m_destination.get() || !definitionIdentity(m_destination->vyn()).matches(identity)) {
                vorn::RefCountedGuardedPtr<Vyn> definition = openDefinition(identity);
                if (!definition.get()) {
                    errorBox(vorn::tr("Failed to open ECU definition file for %0").arg(identity.displayNameOrUnknown()),
                             this);
                    return m_complete;
                }
                vorn::RefCountedGuardedPtr<Calibration> made = Calibration::create(definition.get());
                definition->setCalibration(made.get());
                // Stored before convert() runs: it keeps the new calibration alive beyond this
                // block and gives appendNote() a place for the converter's messages.
                m_destination = made.get();
                // Defaults go in before the conversion, which then overwrites what it can match.
                // In the opposite order they would replace converted values.
                applyDefinitionDefaults(made.get(), 0x1f);
            }
            m_converter.convert(m_destination.get(), m_source.get());
            // Has to follow convert(), whose lists the page displays.
            m_unassigned->setup(&m_converter, m_source.get(), m_destination.get());
            return next();
        }
        const qvcore::ConversionTemplateEntry* chosen = m_newVersion->selectedTemplate();
        if (!chosen) {
            errorBox(vorn::tr("Inavlid conversion template selected"), this);
            return next();
        }
        qvcore::TemplateConverter converter([](const EcuIdentity& identity) { return openDefinition(identity); });
        if (!converter.open(chosen->path)) {
            errorBox(vorn::tr("An error occurred when loading the conversion template."), this);
            return next();
        }
        Calibration* sourceStorage = m_source->storage();
        Calibration* target = m_destination.get() ? m_destination->storage() : nullptr;
        // `target` is null when there is no destination yet. The result may be the target itself
        // or another calibration.
        vorn::RefCountedGuardedPtr<Calibration> result = converter.apply(sourceStorage, target);
        if (!converter.error.empty()) {
            errorBox(converter.error, this);
            return m_complete;
        }
        // When the result is the target's own storage, m_destination keeps pointing at the object
        // it had, which may be a different one that merely uses that storage.
        if (result.get() && result.get() != target) m_destination = result.get();
        // Comes after m_destination is settled, since appendNote() writes to it.
        for (const String& line : converter.messages) appendNote(line);
    } catch (const vorn::Exception& e) {
        errorBox(e.message(), this);
    }
    return next();
}

void ConvertWizard::convertByAddress() {
    // Runs just when something is left over and the user ticked the option; in other cases the
    // step passes without effect.
    if (!m_source.get() || !m_destination.get() || m_converter.unassignedDest.empty() ||
        !m_convertAddr->convertByAddressCheck()->GetValue())
        return;
    try {
        // A second pass over the same pair, this time matched by data reference instead of by
        // name. An error is shown and the wizard still moves on to Save.
        m_converter.convertWith(m_destination.get(), m_source.get(), VynDataRefMatcher());
        appendNote(vorn::tr("\n\nRemaining items converted by comcode / address."));
    } catch (const vorn::Exception& e) {
        errorBox(e.message(), this);
    }
}

// Works in three stages: do the job of the page being left, let the base class move on, prepare
// the page entered. Returning false before the move keeps the user on the page.
bool ConvertWizard::goNext() {
    gw::WizardPage* page = currentPage();
    gw::WizardPage* decided = nullptr;
    // Message boxes and mediator calls can run events that destroy the wizard, so this is tested
    // before members are used again.
    const vorn::GuardedPtr<ConvertWizard> alive(this);
    if (page == m_selectCal) {
        {
            wxBusyCursor busy;
            // Cleared first, so that a failed load does not leave the previous source in place and
            // pass the test below.
            m_source = nullptr;
            try {
                m_source = m_selectCal->loadSource();
            } catch (const vorn::Exception& e) {
                errorBox(e.message(), this);
            } catch (const std::exception& e) {
                errorBox(vorn::exceptionText(e), this);
            } catch (...) {
                errorBox(vorn::tr("Unspecified Exception"), this);
            }
        }
        if (!alive || !m_source.get()) return false;
        m_newVersion->pointPickerAt(m_source->vyn());
    } else if (page == m_newVersion) {
        if (isRestricted()) {
            decided = m_customerVyn;
        } else {
            wxBusyCursor busy;
            decided = runConversion();
        }
    } else if (page == m_customerVyn) {
        wxBusyCursor busy;
        decided = runConversion();
    } else if (page == m_unassigned) {
        // Looks at the list after the user's assignments: with nothing left the address option has
        // no purpose and is skipped.
        decided = m_converter.unassignedDest.empty() ? static_cast<gw::WizardPage*>(m_save) : m_convertAddr;
    } else if (page == m_convertAddr) {
        wxBusyCursor busy;
        convertByAddress();
    } else if (page == m_save) {
        if (!m_destination.get()) {
            errorBox(vorn::tr("Destination calibration object is not valid."), this);
            return false;
        }
        bool saved = false;
        {
            wxBusyCursor busy;
            saved = m_save->save(m_destination.get());
        }
        if (!alive || !saved) return false;
    } else if (page == m_complete) {
        if (m_complete->openConvertedCalCheck()->GetValue()) {
            if (EcuMediator* mediator = currentMediator()) mediator->open(m_save->fileEdit()->path(), false);
        }
    }
    if (!alive) return false;
    // The base class follows the chain, so the new link must be in place before it is called. The
    // link stays until another decision replaces it.
    if (decided && page) page->chain(decided);
    if (!gw::Wizard::goNext()) return false;
    // The step itself succeeded even if it ended the wizard, hence true.
    if (!alive) return true;
    gw::WizardPage* now = currentPage();
    // The comparison with `page` limits the preparation to a real change of page. With no suitable
    // template the Manual tab is brought up, as the Template tab would be empty.
    if (now == m_newVersion && now != page) {
        m_newVersion->refresh();
        if (m_newVersion->templateCount() == 0) m_newVersion->selectManual();
    } else if (now == m_save && now != page && m_destination.get()) {
        m_save->prepare(m_destination.get());
    }
    return true;
}

// Sets up the wizard for two given calibrations and runs it modally; the caller destroys it
// afterwards. The source and the preset come before refresh(), which filters by both.
int ConvertWizard::autoConvert(ICalibration* destination, ICalibration* source) {
    m_source = source;
    m_destination = destination;
    m_newVersion->presetIdentity(definitionIdentity(destination ? destination->vyn() : nullptr));
    m_newVersion->refresh();
    if (m_newVersion->templateCount() == 0) m_newVersion->selectManual();
    const String folder = vorn::appFolderPath(String("AutoConversion"), true);
    try {
        // Set before prepare() is called, which then keeps this path instead of deriving one from
        // the source's name.
        m_save->fileEdit()->setPath(vorn::layouts::calibrationPathFor(
            folder, nowStamp(), definitionIdentity(destination ? destination->vyn() : nullptr)));
    } catch (const vorn::Exception&) {
        // The user types a name on the Save page.
    }
    // Unticked and locked, so finishing does not open the saved file.
    m_complete->openConvertedCalCheck()->SetValue(false);
    m_complete->openConvertedCalCheck()->Enable(false);
    // Ends the route at Save, so the Complete page does not follow it.
    m_save->chain(nullptr);
    // Without a template there is nothing to choose, so the conversion runs now and the dialog
    // opens on the page it leads to. Otherwise the user first picks a template.
    if (m_newVersion->templateCount() == 0) {
        wxBusyCursor busy;
        m_presetStartPage = runConversion();
    } else {
        m_presetStartPage = m_newVersion;
    }
    // goNext() prepares Save when the user steps onto it; a dialog that opens there has skipped
    // that step.
    if (m_presetStartPage == m_save) m_save->prepare(m_destination.get());
    return runModal();
}

}  // namespace vorncom
