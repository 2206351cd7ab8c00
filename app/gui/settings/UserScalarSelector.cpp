#include "app/gui/settings/UserScalarSelector.h"

#include "app/base/settings/UnitPreferences.h"
#include "ecu/definition/UserScalar.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

namespace vorn {

namespace gw = gui::wx;

const wchar_t* const kBaseUnitLabel = L"Base Unit";
const wchar_t* const kDefaultLabel = L"Default";

namespace {

void selectorTopic(const char* name, wxWindow* window) {
    if (const HelpIdData* record = HelpIds::instance().find(name)) AssignHelpId(*record, window);
}

// The symbol of the unit's record, else the unit's own text.
String unitText(const UnitPreferences& preferences, const units::UnitID& unit) {
    if (const auto record = preferences.findUnitRecord(unit)) return record->symbol;
    return unit.unit;
}

bool isKnownUnit(const UnitPreferences& preferences, const units::UnitID& unit) {
    if (UnitPreferences::isEmptyUnit(unit) || UnitPreferences::isBaseUnitRequest(unit)) return false;
    return preferences.unitSystem().current().findUnit(unit) != nullptr;
}

}  // namespace

String unitChoiceText(const String& name, const String& bracket) {
    return name + String(L" [") + bracket + String(L"]");
}

String defaultUnitText(const UnitPreferences& preferences, const vorncom::UserScalar& scalar) {
    const units::UnitID own = scalar.unitsOverride();
    return unitText(preferences, UnitPreferences::isEmptyUnit(own) ? preferences.sourceUnit(scalar) : own);
}

units::UnitQuantity userScalarChoices(const UnitPreferences& preferences, const vorncom::UserScalar& scalar,
                                      const units::UnitID& from) {
    units::UnitQuantity out;
    std::vector<units::Unit>& rows = out.data().units;
    if (const units::UnitQuantity* quantity = preferences.unitSystem().current().findQuantity(from.quantity)) {
        out.data().id = quantity->id();
        out.data().name = quantity->name();
        rows = quantity->units();
        const units::Unit* record = quantity->findUnit(from);
        if (!record) record = quantity->rootUnit();
        if (record) {
            units::Unit base;
            base.id = units::UnitID(String(UnitPreferences::kBaseUnit));
            base.name = tr(kBaseUnitLabel);
            base.unitText = record->unitText;
            rows.push_back(base);
        }
    }
    units::Unit fallback;
    fallback.name = tr(kDefaultLabel);
    fallback.unitText = defaultUnitText(preferences, scalar);
    rows.push_back(fallback);
    return out;
}

// ---- the selector -------------------------------------------------------------------------

UserScalarSelector::UserScalarSelector(wxWindow* parent, UnitPreferences* preferences, vorncom::UserScalar* scalar)
    : gw::Panel(parent, wxT("UserScalarSelector"), wxTAB_TRAVERSAL | wxBORDER_NONE), m_preferences(preferences),
      m_scalar(scalar) {
    m_combo = new gw::ModelComboBox(this, wxCB_READONLY);
    m_combo->SetName(wxT("units"));
    m_button = new gw::Button(this, wxT("..."), wxBU_EXACTFIT);
    m_button->SetName(wxT("configure"));
    m_button->SetMinSize(wxSize(FromDIP(18), -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_combo, 1, wxEXPAND);
    row->Add(m_button, 0, wxEXPAND);
    SetSizer(row);

    bindGrid();
    m_combo->currentChanged.connect(
        [this](ModelIndex index) {
            if (m_updating || index.isInvalid()) return;
            onRowChosen(index.row());
        },
        this);
    m_button->clicked.connect([this] { openDialog(); }, this);
    refresh();
}

UserScalarSelector::~UserScalarSelector() { m_combo->setModel(nullptr); }

void UserScalarSelector::setUserScalar(vorncom::UserScalar* scalar) {
    m_scalar = scalar;
    refresh();
}

void UserScalarSelector::setUnitPreferences(UnitPreferences* preferences) {
    m_preferences = preferences;
    refresh();
}

String UserScalarSelector::dialogTitle() const {
    if (!m_dialogTitle.isEmpty()) return m_dialogTitle;
    String title = tr("Configure %0 [%1]");
    title.Replace(L"%0", m_scalar ? m_scalar->name() : String());
    title.Replace(L"%1", m_scalar && m_preferences ? unitText(*m_preferences, m_preferences->sourceUnit(*m_scalar))
                                                   : String());
    return title;
}

String UserScalarSelector::text() const { return String(m_combo->GetValue()); }

void UserScalarSelector::refresh() {
    m_record.reset();
    m_label.clear();
    if (m_scalar && m_preferences) {
        m_baseUnit = m_preferences->baseUnit(*m_scalar);
        if (m_baseUnit.quantity.isEmpty())
            if (const units::Unit* record =
                    m_preferences->unitSystem().current().findUnit(m_preferences->sourceUnit(*m_scalar)))
                m_baseUnit = record->id;
    } else {
        m_baseUnit = units::UnitID();
    }
    rebuildChoices(m_baseUnit);
    std::optional<UnitSelection> chosen;
    if (m_scalar && m_preferences) chosen = m_preferences->findSelection(*m_scalar);
    select(chosen ? chosen->unit : units::UnitID());
}

void UserScalarSelector::select(const units::UnitID& unit) {
    m_selectedUnit = unit;
    if (m_preferences) {
        const units::UnitsModel& model = m_preferences->unitSystem().current();
        m_record.reset();
        m_label.clear();
        if (!UnitPreferences::isBaseUnitRequest(unit)) {
            if (!UnitPreferences::isEmptyUnit(unit))
                if (const units::Unit* record = model.findUnit(unit)) {
                    m_record = *record;
                    m_label = record->name;
                }
        } else if (const units::Unit* record = model.findUnit(m_baseUnit)) {
            m_record = *record;
            m_label = tr(kBaseUnitLabel);
        }
        if (m_scalar) m_preferences->setSelection(m_scalar, unit);
    }
    // The drop-down opens on the row of the choice.
    int row = -1;
    const std::vector<units::Unit>& rows = m_choices.units();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[static_cast<std::size_t>(i)].id == unit) {
            row = i;
            break;
        }
    m_updating = true;
    m_combo->setCurrentIndex(row >= 0 ? ModelIndex(row, 0) : ModelIndex());
    m_updating = false;
    updateText();
}

void UserScalarSelector::onRowChosen(int row) {
    if (!m_scalar) return;
    if (row < 0 || row >= m_choices.unitCount()) return;
    const units::Unit& record = m_choices.units()[static_cast<std::size_t>(row)];
    select(hasContent(record) ? record.id : units::UnitID());
    changed(m_scalar);
}

void UserScalarSelector::updateText() {
    String text;
    if (m_record && hasContent(*m_record))
        text = unitChoiceText(m_label, m_record->unitText);
    else if (m_scalar && m_preferences)
        text = unitChoiceText(tr(kDefaultLabel), defaultUnitText(*m_preferences, *m_scalar));
    m_combo->setText(text);
}

void UserScalarSelector::rebuildChoices(const units::UnitID& from) {
    m_updating = true;
    m_combo->setModel(nullptr);
    units::UnitQuantity fresh;
    if (m_scalar && m_preferences) fresh = userScalarChoices(*m_preferences, *m_scalar, from);
    m_choices.swapData(fresh);
    bindGrid();
    m_updating = false;
}

void UserScalarSelector::bindGrid() { m_combo->setModel(&m_choices); }

void UserScalarSelector::openDialog() {
    if (!m_scalar || !m_preferences) return;
    GuardedPtr<UserScalarSelector> alive(this);
    auto* dialog = new UserScalarSelectorDialog(this, dialogTitle(), m_preferences, m_scalar, m_selectedUnit);
    GuardedPtr<UserScalarSelectorDialog> open(dialog);
    const bool accepted = dialog->ShowModal() == wxID_OK;
    if (!alive) return;
    units::UnitID source;
    units::UnitID chosen;
    if (open) {
        source = dialog->sourceUnit();
        chosen = dialog->chosenUnit();
        dialog->Destroy();
    }
    if (accepted && open) {
        m_baseUnit = source;
        rebuildChoices(m_baseUnit);
        select(chosen);
        changed(m_scalar);
    } else {
        rebuildChoices(m_baseUnit);
        updateText();
    }
}

// ---- the dialog ---------------------------------------------------------------------------

UserScalarSelectorDialog::UserScalarSelectorDialog(wxWindow* parent, const String& title,
                                                   UnitPreferences* preferences, vorncom::UserScalar* scalar,
                                                   const units::UnitID& preselected)
    : gw::Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY, wxT("UserScalarSelectorDialog")),
      m_preferences(preferences), m_scalar(scalar) {
    if (m_preferences && m_scalar) {
        m_source = m_preferences->sourceUnit(*m_scalar);
        m_choices = userScalarChoices(*m_preferences, *m_scalar, m_source);
    }
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, tr("Display Units (Global)"));
    m_grid = new gw::ModelGridAuto(box->GetStaticBox(), 0);
    m_grid->SetName(wxT("unitsGrid"));
    m_grid->SetMinSize(wxSize(-1, FromDIP(200)));
    selectorTopic("UserScalarSelectorDialog/unitsGrid", m_grid);
    m_grid->setModel(&m_choices);
    box->Add(m_grid, 1, wxEXPAND | wxALL, 5);

    auto* ok = new gw::Button(this, tr("&Ok"), 0, wxID_OK);
    ok->SetName(wxT("okButton"));
    selectorTopic("UserScalarSelectorDialog/okButton", ok);
    auto* cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    cancel->SetName(wxT("cancelButton"));
    selectorTopic("UserScalarSelectorDialog/cancelButton", cancel);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(cancel, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box, 1, wxEXPAND | wxALL, 5);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
    SetSize(gw::scaleSize(this, 200, 500));
    setGeometryKey(String(kGeometryKey));

    units::UnitID first = preselected;
    if (first.quantity != m_source.quantity) first = m_source;
    m_chosen = first;
    for (const units::Unit& record : m_choices.units())
        if (record.id == first) {
            m_current = record;
            break;
        }
    selectCurrentInGrid();

    m_grid->rootSelectionChanged.connect(
        [this](ModelSelection& selection) {
            if (m_selecting || selection.isEmpty()) return;
            onGridSelection(*selection.begin());
        },
        m_grid);
    m_grid->rootActivated.connect([this](ModelIndex index) {
        onGridSelection(index);
        acceptChoice();
    }, m_grid);
    ok->clicked.connect([this] { acceptChoice(); }, ok);
}

UserScalarSelectorDialog::~UserScalarSelectorDialog() {
    m_grid->setModel(nullptr);
}

bool UserScalarSelectorDialog::isKnown(const units::Unit& record) const {
    return m_preferences && isKnownUnit(*m_preferences, record.id);
}

int UserScalarSelectorDialog::currentRow() const {
    const ModelSelection& selection = m_grid->rootSelection();
    return selection.isEmpty() ? -1 : (*selection.begin()).row();
}

void UserScalarSelectorDialog::onGridSelection(const ModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= m_choices.unitCount()) return;
    m_current = m_choices.units()[static_cast<std::size_t>(row)];
    m_chosen = m_current->id;
    m_selecting = true;
    m_grid->setRootSelection(ModelSelection(ModelIndex(row, 0)));
    m_selecting = false;
}

units::Unit UserScalarSelectorDialog::currentOrDefault() const {
    units::Unit out;
    if (!m_preferences || !m_scalar) return out;
    const std::optional<UnitSelection> chosen = m_preferences->findSelection(*m_scalar);
    const units::UnitID wanted = chosen ? chosen->unit : units::UnitID();
    for (const units::Unit& record : m_choices.units())
        if (record.id == wanted) return record;
    // A choice the list lacks (a unit the units model does not know) still
    // stands for itself.
    out.id = wanted;
    out.name = wanted.unit;
    out.unitText = wanted.unit;
    return out;
}

void UserScalarSelectorDialog::refresh(const units::UnitID& from) {
    const units::Unit own = currentOrDefault();
    m_selecting = true;
    m_grid->setModel(nullptr);
    units::UnitQuantity fresh;
    if (m_preferences && m_scalar) fresh = userScalarChoices(*m_preferences, *m_scalar, from);
    m_choices.swapData(fresh);
    m_grid->setModel(&m_choices);
    m_selecting = false;
    if (!m_current || own.id.toString() != m_current->id.toString()) m_current = own;
    selectCurrentInGrid();
}

void UserScalarSelectorDialog::selectCurrentInGrid() {
    m_selecting = true;
    if (!m_current || !isKnown(*m_current)) {
        m_grid->clearSelection();
    } else {
        const std::vector<units::Unit>& rows = m_choices.units();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            if (rows[static_cast<std::size_t>(i)].name != m_current->name) continue;
            m_grid->setRootSelection(ModelSelection(ModelIndex(i, 0)));
            m_grid->scrollToRootIndex(ModelIndex(i, 0));
            break;
        }
    }
    m_selecting = false;
}

void UserScalarSelectorDialog::setCurrentRecord(const units::Unit& record) {
    m_current = record;
    selectCurrentInGrid();
    refresh(m_source);
}

void UserScalarSelectorDialog::acceptChoice() {
    if (m_preferences && m_scalar) m_preferences->setSelection(m_scalar, m_chosen);
    endDialog(wxID_OK);
}

}  // namespace vorn
