#pragma once
// Choosing a unit of the unit system: a one-line field that completes what
// is typed from the units model it is handed, with a "..." button that opens
// a dialog listing the quantities and their units. The field keeps its own
// copy of the model; the log layers never reach the program's unit
// preferences themselves, so whoever places the field hands it the model.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/units/Units.h"

#include <memory>

namespace vorn::gui::wx {
class AutoCompleteHandler;
class Button;
class HtmlPrintFrame;
class ModelGridAuto;
class Splitter;
}  // namespace vorn::gui::wx

namespace yev {

// One entry of the completion list; both null for the empty entry.
struct UnitsAutoCompleteModelItem {
    const vorn::units::UnitQuantity* quantity = nullptr;
    const vorn::units::Unit* unit = nullptr;
};

// "quantity:unit [symbol, long name]"; empty without a unit.
vorn::String unitLongForm(const vorn::units::Unit* unit);
// "long name [symbol]".
vorn::String unitShortForm(const vorn::units::Unit& unit);
// Whether typed text starts (ignoring case) the item's unit text, quantity
// text or long name; the empty entry always matches.
bool unitItemMatches(const vorn::String& typed, const UnitsAutoCompleteModelItem& item);

struct UnitsAutoCompleteModelTraits
    : vorn::FieldTraits<UnitsAutoCompleteModelTraits, UnitsAutoCompleteModelItem> {
    UnitsAutoCompleteModelTraits();
};

using UnitsAutoCompleteModel = vorn::DequeModel<UnitsAutoCompleteModelItem, UnitsAutoCompleteModelTraits>;

class UnitSelectorDialog;

class UnitSelector : public vorn::gui::wx::ButtonEdit {
public:
    UnitSelector(wxWindow* parent, const vorn::units::UnitID& units = vorn::units::UnitID(), long style = 0);
    ~UnitSelector() override;

    // Normalised through the model; announced when it changes the choice.
    void setUnits(const vorn::units::UnitID& units);
    const vorn::units::UnitID& units() const { return m_units; }
    void setUnitsModel(const vorn::units::UnitsModel& model);
    const vorn::units::UnitsModel& unitsModel() const { return m_unitsModel; }
    void setQuantityFilter(const vorn::String& quantity);
    const vorn::String& quantityFilter() const { return m_quantityFilter; }
    void setDefaultQuantity(const vorn::String& quantity) { m_defaultQuantity = quantity; }
    void setDialogTitle(const vorn::String& title) { m_dialogTitle = title; }
    // Typed text the model does not know is kept as units.
    void allowFreeText() { m_freeText = true; }

    // The "..." button's action: the dialog, modal; OK takes its selection.
    void browse();
    // Enter's action on the typed text.
    void commitText();

    const UnitsAutoCompleteModel& completions() const { return m_completions; }
    vorn::gui::wx::AutoCompleteHandler* completer() const { return m_completer.get(); }
    UnitSelectorDialog* dialog() const { return m_dialog.get(); }

    vorn::Signal<const vorn::units::UnitID&> unitsSelected;

private:
    void showUnits();
    void rebuildCompletions();
    void onKeyDown(wxKeyEvent& event);

    vorn::units::UnitID m_units;
    vorn::String m_dialogTitle;
    vorn::units::UnitsModel m_unitsModel;
    std::unique_ptr<vorn::gui::wx::AutoCompleteHandler> m_completer;
    UnitsAutoCompleteModel m_completions;
    vorn::String m_quantityFilter;
    vorn::String m_defaultQuantity;
    bool m_includeEmpty = true;
    bool m_freeText = false;
    vorn::GuardedPtr<UnitSelectorDialog> m_dialog;
};

class UnitSelectorDialog : public vorn::gui::wx::CustomDialog {
public:
    static constexpr const char* kGeometryKey = "UnitSelectorDialog/geometry";

    UnitSelectorDialog(wxWindow* parent, const vorn::String& title, const vorn::units::UnitsModel& units,
                       const vorn::String& quantityFilter);
    ~UnitSelectorDialog() override;

    void select(const vorn::units::UnitID& units);
    const vorn::units::UnitID& selection() const { return m_selection; }

    // The unit information page of the model, in its own frame.
    void showUnitInfo();

    vorn::gui::wx::ModelGridAuto* quantitiesGrid() const { return m_quantities; }
    vorn::gui::wx::ModelGridAuto* unitsGrid() const { return m_unitsGrid; }
    vorn::gui::wx::Button* infoButton() const { return m_info; }
    vorn::gui::wx::HtmlPrintFrame* infoFrame() const { return m_infoFrame.get(); }

private:
    void quantityChosen(int row);
    void unitChosen(int row);
    void showQuantity(const vorn::units::UnitQuantity* quantity);
    int selectedRow(vorn::gui::wx::ModelGridAuto* grid) const;
    void selectRow(vorn::gui::wx::ModelGridAuto* grid, int row);

    const vorn::units::UnitsModel& m_model;
    vorn::units::UnitID m_selection;
    vorn::String m_quantityFilter;
    const vorn::units::UnitQuantity* m_quantity = nullptr;
    vorn::gui::wx::Splitter* m_splitter = nullptr;
    vorn::gui::wx::ModelGridAuto* m_quantities = nullptr;
    vorn::gui::wx::ModelGridAuto* m_unitsGrid = nullptr;
    vorn::gui::wx::Button* m_info = nullptr;
    vorn::GuardedPtr<vorn::gui::wx::HtmlPrintFrame> m_infoFrame;
};

}  // namespace yev
