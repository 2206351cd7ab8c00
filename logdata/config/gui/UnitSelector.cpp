#include "logdata/config/gui/UnitSelector.h"

#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/popup/HtmlPrintFrame.h"
#include "framework/gui/shell/Splitter.h"
#include "logdata/config/gui/UnitInfoPage.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace yev {

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::units::Unit;
using vorn::units::UnitID;
using vorn::units::UnitQuantity;

String unitLongForm(const Unit* unit) {
    if (!unit) return String();
    return unit->id.quantity + L":" + unit->id.unit + L" [" + unit->unitText + L", " + unit->name + L"]";
}

String unitShortForm(const Unit& unit) { return unit.name + L" [" + unit.unitText + L"]"; }

namespace {

bool startsWithNoCase(const String& candidate, const String& typed) {
    if (candidate.length() < typed.length()) return false;
    return wxString(candidate.Left(typed.length())).CmpNoCase(typed) == 0;
}

}  // namespace

bool unitItemMatches(const String& typed, const UnitsAutoCompleteModelItem& item) {
    if (!item.unit) return true;
    return startsWithNoCase(item.unit->id.unit, typed) || startsWithNoCase(item.unit->id.quantity, typed) ||
           startsWithNoCase(item.unit->name, typed);
}

UnitsAutoCompleteModelTraits::UnitsAutoCompleteModelTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const UnitsAutoCompleteModelItem& item) { return unitLongForm(item.unit); };
    column.toolTipFunction = [](const UnitsAutoCompleteModelItem&) { return String(); };
}

// ---- the field ----

UnitSelector::UnitSelector(wxWindow* parent, const UnitID& units, long style)
    : ButtonEdit(parent, String(), wxT("..."), style), m_dialogTitle(vorn::tr("Select Units")) {
    SetName(wxT("UnitSelector"));
    m_unitsModel.assign(vorn::units::builtInUnits());
    m_completer = std::make_unique<gw::AutoCompleteHandler>(m_text, this);
    m_completer->setMatchMode(1);
    m_completer->setAutoSelect(false);
    m_completer->setMatcher([this](const String& typed, const vorn::ModelIndex& index) {
        if (index.row() < 0 || index.row() >= m_completions.count()) return false;
        return unitItemMatches(typed, m_completions.items[size_t(index.row())]);
    });
    m_completer->chosen.connect(
        [this](vorn::ModelIndex index) {
            if (index.row() < 0 || index.row() >= m_completions.count()) return;
            const UnitsAutoCompleteModelItem& item = m_completions.items[size_t(index.row())];
            setUnits(item.unit ? item.unit->id : UnitID());
        },
        this);
    rebuildCompletions();

    m_units = units;
    showUnits();

    m_text->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        if (m_text->HasFocus()) m_completer->show(String(m_text->GetValue()), m_text->GetScreenRect());
    });
    m_text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { onKeyDown(event); });
    m_text->enterPressed.connect([this](String) { commitText(); }, this);
    m_button->clicked.connect([this] { browse(); }, this);
    SetMinSize(wxSize(gw::scaleSize(this, 200, 0).x, -1));
}

UnitSelector::~UnitSelector() {
    if (UnitSelectorDialog* d = m_dialog.get()) d->Destroy();
    m_completer.reset();
}

void UnitSelector::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers() & ~wxMOD_SHIFT;
    if (key == WXK_TAB && modifiers == 0) {
        if (m_completer->isShown()) m_completer->close();
        // From the field as a whole, once the popup has let the focus go.
        const bool forward = !event.ShiftDown();
        vorn::GuardedPtr<UnitSelector> self(this);
        CallAfter([this, self, forward] {
            if (!self) return;
            wxWindow* parent = GetParent();
            if (!parent) return;
            wxNavigationKeyEvent navigation;
            navigation.SetDirection(forward);
            navigation.SetFromTab(true);
            navigation.SetCurrentFocus(this);
            navigation.SetEventObject(this);
            parent->GetEventHandler()->ProcessEvent(navigation);
        });
        return;
    }
    if (m_completer->isShown() && m_completer->onKeyDown(event)) return;
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && modifiers == 0) {
        commitText();
        return;
    }
    event.Skip();
}

void UnitSelector::setUnits(const UnitID& units) {
    UnitID normal = units;
    if (const Unit* unit = m_unitsModel.findUnit(units)) {
        normal.unit = unit->id.unit;
        normal.quantity = unit->id.quantity;
    }
    const bool changed = !(normal == m_units);
    m_units = normal;
    showUnits();
    if (changed) unitsSelected(m_units);
}

void UnitSelector::showUnits() {
    String text;
    String tip;
    if (m_units.unit.empty() && m_units.quantity.empty()) {
        tip = vorn::tr("No Selection");
    } else {
        const Unit* unit = m_unitsModel.findUnit(m_units);
        text = unit ? unitShortForm(*unit) : m_units.toString();
        tip = unitLongForm(unit);
    }
    m_text->ChangeValue(text);
    SetToolTip(tip);
}

void UnitSelector::setUnitsModel(const vorn::units::UnitsModel& model) {
    m_completer->setModel(nullptr);
    m_completions.clear();
    m_unitsModel.assign(model);
    rebuildCompletions();
}

void UnitSelector::setQuantityFilter(const String& quantity) {
    if (quantity == m_quantityFilter) return;
    m_quantityFilter = quantity;
    rebuildCompletions();
}

void UnitSelector::rebuildCompletions() {
    // The list points into the model: it is detached while it is rebuilt.
    m_completer->setModel(nullptr);
    m_completions.clear();
    if (m_includeEmpty) m_completions.insert(m_completions.count(), UnitsAutoCompleteModelItem());
    for (int q = 0; q < m_unitsModel.quantityCount(); ++q) {
        const UnitQuantity& quantity = m_unitsModel.quantity(q);
        if (!m_quantityFilter.empty() && quantity.id() != m_quantityFilter) continue;
        for (const Unit& unit : quantity.units())
            m_completions.insert(m_completions.count(), UnitsAutoCompleteModelItem{&quantity, &unit});
    }
    m_completer->setModel(&m_completions);
}

void UnitSelector::commitText() {
    if (m_completer->isShown()) m_completer->close();
    const String typed = String(m_text->GetValue()).Strip(wxString::both);
    if (typed.empty()) {
        setUnits(UnitID());
        return;
    }
    // The shown short form of the current units commits them unchanged.
    if (const Unit* current = m_unitsModel.findUnit(m_units); current && unitShortForm(*current) == typed) {
        setUnits(m_units);
        return;
    }
    const UnitID read(typed);
    if (const Unit* unit = m_unitsModel.findUnit(read)) {
        setUnits(unit->id);
        return;
    }
    if (const Unit* unit = m_unitsModel.findUnitByText(read)) {
        setUnits(unit->id);
        return;
    }
    if (m_freeText) {
        setUnits(read);
        return;
    }
    setUnits(m_units);
}

void UnitSelector::browse() {
    if (m_dialog) return;
    auto* dialog = new UnitSelectorDialog(this, m_dialogTitle, m_unitsModel, m_quantityFilter);
    m_dialog = vorn::GuardedPtr<UnitSelectorDialog>(dialog);
    UnitID start = m_units;
    if (start.unit.empty() && start.quantity.empty()) start.quantity = m_defaultQuantity;
    dialog->select(start);
    const int answer = dialog->ShowModal();
    if (UnitSelectorDialog* still = m_dialog.get()) {
        if (answer == wxID_OK) setUnits(still->selection());
        still->Destroy();
    }
    m_dialog = vorn::GuardedPtr<UnitSelectorDialog>();
}

// ---- the dialog ----

UnitSelectorDialog::UnitSelectorDialog(wxWindow* parent, const String& title, const vorn::units::UnitsModel& units,
                                       const String& quantityFilter)
    : CustomDialog(parent, title, wxString()), m_model(units), m_quantityFilter(quantityFilter) {
    SetName(wxT("UnitSelectorDialog"));
    wxWindow* gridParent = this;
    if (m_quantityFilter.empty()) {
        m_splitter = new gw::Splitter(this);
        gridParent = m_splitter;
        m_quantities = new gw::ModelGridAuto(m_splitter, 0);
        m_quantities->SetName(wxT("quantities"));
        m_quantities->setModel(const_cast<vorn::units::UnitsModel*>(&m_model));
        m_quantities->rootSelectionChanged.connect(
            [this](vorn::ModelSelection&) { quantityChosen(selectedRow(m_quantities)); }, m_quantities);
    }
    m_unitsGrid = new gw::ModelGridAuto(gridParent, 0);
    m_unitsGrid->SetName(wxT("units"));
    m_unitsGrid->rootSelectionChanged.connect(
        [this](vorn::ModelSelection&) { unitChosen(selectedRow(m_unitsGrid)); }, m_unitsGrid);
    m_unitsGrid->rootActivated.connect([this](vorn::ModelIndex) { endDialog(wxID_OK); }, m_unitsGrid);
    // The grids take the dialog's height.
    addContentSizer(1, wxEXPAND);
    if (m_splitter) {
        m_splitter->split(m_quantities, m_unitsGrid, 1);
        addWindow(m_splitter, 1, wxEXPAND);
    } else {
        addWindow(m_unitsGrid, 1, wxEXPAND);
    }

    m_info = new gw::Button(buttonPanel(), gw::findPngSilently(L"info.png"), wxString(), wxBU_EXACTFIT);
    m_info->SetName(wxT("unitInfo"));
    m_info->SetToolTip(vorn::tr("Unit Info"));
    leftButtons()->Add(m_info, 0, wxALIGN_CENTER_VERTICAL);
    m_info->clicked.connect([this] { showUnitInfo(); }, m_info);
    gw::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = gw::CustomDialogButton::Default;
    ok.alignment = wxALIGN_RIGHT;
    gw::CustomDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.alignment = wxALIGN_RIGHT;
    addButtons({ok, cancel});

    setFitOnShow(false);
    SetSize(m_splitter ? gw::scaleSize(this, 450, 350) : gw::scaleSize(this, 300, 350));
    Layout();
    if (parent) CentreOnParent();
    setGeometryKey(String(kGeometryKey));
    restoreGeometry();
}

UnitSelectorDialog::~UnitSelectorDialog() {
    if (gw::HtmlPrintFrame* frame = m_infoFrame.get()) frame->Destroy();
}

int UnitSelectorDialog::selectedRow(gw::ModelGridAuto* grid) const {
    const vorn::ModelSelection& selection = grid->rootSelection();
    if (selection.isEmpty()) return -1;
    return (*selection.begin()).row();
}

void UnitSelectorDialog::selectRow(gw::ModelGridAuto* grid, int row) {
    vorn::ModelSelection selection;
    if (row >= 0) selection.add(vorn::ModelIndex(row, 0));
    grid->setRootSelection(selection);
    if (row >= 0) grid->scrollToRootIndex(vorn::ModelIndex(row, 0));
}

void UnitSelectorDialog::showQuantity(const UnitQuantity* quantity) {
    m_quantity = quantity;
    m_unitsGrid->setModel(const_cast<UnitQuantity*>(quantity));
    selectRow(m_unitsGrid, -1);
}

void UnitSelectorDialog::quantityChosen(int row) {
    if (row < 0 || row >= m_model.quantityCount()) return;
    const UnitQuantity& quantity = m_model.quantity(row);
    if (m_quantity == &quantity) return;
    m_selection = UnitID(String(), quantity.id());
    showQuantity(&quantity);
}

void UnitSelectorDialog::unitChosen(int row) {
    if (!m_quantity || row < 0 || row >= m_quantity->unitCount()) return;
    m_selection = m_quantity->units()[size_t(row)].id;
}

void UnitSelectorDialog::select(const UnitID& wanted) {
    UnitID units = wanted;
    if (!m_quantityFilter.empty() && units.quantity != m_quantityFilter) units = UnitID(String(), m_quantityFilter);
    const int row = m_model.findQuantityIndex(units.quantity);
    if (row < 0) {
        if (m_quantities) selectRow(m_quantities, -1);
        selectRow(m_unitsGrid, -1);
        return;
    }
    const UnitQuantity& quantity = m_model.quantity(row);
    if (m_quantities) {
        selectRow(m_quantities, row);
        quantityChosen(row);
    } else {
        m_selection = UnitID(String(), quantity.id());
        showQuantity(&quantity);
    }
    for (int u = 0; u < quantity.unitCount(); ++u)
        if (quantity.units()[size_t(u)].id.unit == units.unit) {
            selectRow(m_unitsGrid, u);
            unitChosen(u);
            break;
        }
}

void UnitSelectorDialog::showUnitInfo() {
    if (gw::HtmlPrintFrame* open = m_infoFrame.get()) {
        open->Raise();
        return;
    }
    String title = vorn::tr("Unit Info - %1");
    title.Replace(L"%1", wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
    auto* frame = new gw::HtmlPrintFrame(this, title);
    m_infoFrame = vorn::GuardedPtr<gw::HtmlPrintFrame>(frame);
    frame->Show();
    frame->setHtml(buildUnitInfoHtml(m_model, UnitInfoPageStyle::screen()),
                   buildUnitInfoHtml(m_model, UnitInfoPageStyle::print()));
}

}  // namespace yev
