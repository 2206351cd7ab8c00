/*
 * Turns a calibration into one for another definition by way of a conversion template, asking the
 * user only when more than one fits. convertWithTemplate loads the templates, narrows them by
 * source and target identity, takes the sole one left or runs the modal picker, and hands the
 * chosen path to a converter. That converter obtains definitions through a callback, by default
 * the one from installedDefinitions. The picker holds its own copies of the entries in a model
 * that the grid shows, and its Ok button follows the grid's selection.
 */
#include "app/gui/install/PickConversionDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/install/DefinitionPrompts.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/ButtonSupport.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/sizer.h>

using vorn::String;

namespace qvcore {

namespace {

namespace gw = vorn::gui::wx;

// The topic's record when the program's help table has it (a test program
// has none).
void assignTopic(const char* topic, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

}  // namespace

// The display function gives the list text in its own case; the lower-cased text of getDisplayText
// is left to sorting. The column has no title.
ConversionTemplateTraits::ConversionTemplateTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const ConversionTemplateEntry& entry) { return entry.listText(); };
}

PickConversionDialog::PickConversionDialog(wxWindow* parent, const std::vector<ConversionTemplateEntry>& entries)
    : gw::Dialog(parent, wxString(vorn::tr("Pick Conversion Template")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                 wxID_ANY, wxString("PickConversionDialog")),
      m_model(std::make_unique<ConversionTemplateModel>()) {
    // The rows go in before the grid gets the model, so no insertion has to be announced.
    for (const ConversionTemplateEntry& entry : entries) m_model->items.push_back(entry);
    m_header = new gw::IconLabel(this, gw::findThemedPng(String("info.png")),
                                 vorn::tr("Select a conversion template to create an updated calibration with."));
    m_grid = new gw::ModelGridAuto(this);
    m_grid->setModel(m_model.get());
    // The user picks; no row is taken for granted.
    m_grid->clearSelection();
    m_ok = gw::createOkButton(this, wxString(vorn::tr("&Ok")));
    m_cancel = gw::createCancelButton(this, wxString(vorn::tr("&Cancel")));

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_header, 0, wxEXPAND | wxALL, 5);
    main->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(m_ok, 0);
    row->AddSpacer(5);
    row->Add(m_cancel, 0);
    main->Add(row, 0, wxEXPAND | wxALL, 5);
    SetSizer(main);
    SetSize(gw::scaleSize(this, 250, 250));
    CentreOnParent(wxBOTH);

    assignTopic("PickConversionDialog/label", m_header);
    assignTopic("PickConversionDialog/grid", m_grid);
    assignTopic("PickConversionDialog/okButton", m_ok);
    assignTopic("PickConversionDialog/cancelButton", m_cancel);

    // Set once by hand, because the selection was cleared before the handler below was connected.
    // Ok starts disabled when nothing is selected.
    updateOk();
    m_grid->selectionChanged.connect([this](vorn::ModelSelection&) { updateOk(); }, this);
    // Activating a row ends the dialog with the same code as Ok. A negative row is no entry and is
    // ignored.
    m_grid->activated.connect([this](vorn::ModelIndex index) {
        if (index.row() >= 0) endDialog(wxID_OK);
    }, this);
}

// wxWidgets deletes child windows in the base class destructor, which runs after m_model has been
// destroyed. Without the detaching here the grid would still point at a freed model.
PickConversionDialog::~PickConversionDialog() {
    // The grid goes before the model it shows.
    if (m_grid) m_grid->setModel(nullptr);
}

void PickConversionDialog::updateOk() { m_ok->Enable(selected().has_value()); }

// The current cell decides, and the first selected cell stands in when there is no current one.
// The row is checked against the model: with three entries, rows 0 to 2 give an entry, -1 and 3
// give nothing. The result is a copy, so it may outlive the dialog.
std::optional<ConversionTemplateEntry> PickConversionDialog::selected() const {
    const vorn::ModelIndex current = m_grid->selection().current();
    int row = current.row();
    if (row < 0 && !m_grid->selection().isEmpty()) row = m_grid->selection().front().row();
    if (row < 0 || row >= m_model->count()) return std::nullopt;
    return m_model->items[std::size_t(row)];
}

TemplateReadReports templateReadBoxes() {
    TemplateReadReports reports;
    // Being static, the helper needs no capture, so the report functions stay usable after this
    // function has returned. The label is translated each time a box is shown.
    static const auto okButton = [] {
        gw::TaskDialogButton ok;
        ok.id = wxID_OK;
        ok.label = vorn::tr("OK");
        return ok;
    };
    reports.unreadable = [](const String& text, const String& detail) {
        vorn::appErrorBox(text, detail, {okButton()});
    };
    reports.error = [](const String& message) { vorn::appErrorBox(message, String(), {okButton()}); };
    return reports;
}

TemplateConverter::DefinitionSource installedDefinitions() {
    // The top window is looked up on each call, not when the callback is made, so the parent is
    // the one current at that moment.
    return [](const vorncom::EcuIdentity& identity) -> vorn::RefCountedGuardedPtr<vorncom::Vyn> {
        VynOpenOptions options;
        options.parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        installDefinitionWindows(options);
        try {
            // An empty result does not end the search: it falls through to the opener below, just
            // as an exception does.
            if (LoadedVyn loaded = loadVynForIdentity(options, identity)) return loaded.vyn;
        } catch (const vorn::Exception&) {
            // Cancelled or not installable: the opener below is the last try.
        }
        try {
            return vorncom::openVyn(identity);
        } catch (const vorn::Exception&) {
            // Failure reaches the caller as an empty pointer; a vorn::Exception from either
            // attempt does not leave this function.
            return {};
        }
    };
}

vorn::RefCountedGuardedPtr<vorncom::Calibration> convertWithTemplate(
    vorncom::Calibration* calibration, const vorncom::EcuIdentity& targetIdentity, wxWindow* parent,
    const TemplateConverter::DefinitionSource& definitions) {
    if (!calibration) return {};
    ConversionTemplateList list;
    list.loadAll(templateReadBoxes());
    // Both filters work on the same list, so an entry must match the calibration's definition and
    // the target identity to remain.
    list.keepFrom(vorncom::definitionIdentity(calibration->vyn()));
    list.keepTo(targetIdentity);
    if (list.entries.empty()) return {};
    ConversionTemplateEntry chosen = list.entries.front();
    if (list.entries.size() > 1) {
        if (!parent) parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        PickConversionDialog dialog(parent, list.entries);
        if (dialog.ShowModal() != wxID_OK) return {};
        std::optional<ConversionTemplateEntry> picked = dialog.selected();
        // Ok without a usable selection counts as a cancel.
        if (!picked) return {};
        chosen = *picked;
    }
    TemplateConverter converter(definitions);
    if (!converter.open(chosen.path)) return {};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> converted = converter.apply(calibration);
    // An empty error text means there is nothing to tell. The result is returned whether or not a
    // box was shown.
    if (!converter.error.empty()) templateReadBoxes().error(converter.error);
    return converted;
}

}  // namespace qvcore
