#pragma once
// "Conversion Template Builder": the tool window in which the user makes,
// opens, edits and saves conversion templates. Picking a From and a To
// definition makes a new template (items of equal names already assigned);
// then each option, table and map of the To side is given its value from a
// From item (raw, scaled or through a function), a fixed value, or values
// per site in the template's grid dialog. The frame holds the tool bar (New,
// Open, Save As); the panel holds everything else and the document.
//
// GUI thread only.

#include "app/base/conversion/ConvTemplate.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Frame.h"

#include <cstdint>
#include <memory>

class wxCheckBox;
class wxRadioButton;

namespace qvcore {
class InstalledEcuPicker;
}
namespace vorn {
class GridKbdFindController;
}
namespace vorn::gui::wx {
class AuiToolBar;
class Button;
class Label;
class ModelGridAuto;
class Splitter;
class TextEdit;
}  // namespace vorn::gui::wx

namespace vorncom {

class Vyn;

// One row of an item list.
struct ConvTemplateItem {
    vorn::String name;
    // The item's position in its group on its side of the template.
    int index = -1;
    // To rows: the item has an assignment; From rows: a To item of the
    // current kind takes its value from it.
    bool assigned = false;
};

// One column, the name; an assigned row is tinted towards green.
struct ConvTemplateItemTraits : vorn::FieldTraits<ConvTemplateItemTraits, ConvTemplateItem> {
    ConvTemplateItemTraits();
    vorn::String getDisplayText(const ConvTemplateItem& item, int) const { return item.name; }
};
using ConvTemplateItemModel = vorn::DequeModel<ConvTemplateItem, ConvTemplateItemTraits>;

class ConvTemplateBuilderPanel : public vorn::gui::wx::Panel {
public:
    explicit ConvTemplateBuilderPanel(wxWindow* parent);
    ~ConvTemplateBuilderPanel() override;

    // The group of the chosen kind: options, tables or maps.
    uint16_t currentKind() const;
    void refreshLists(uint16_t kind);
    // The selected To item's assignment into the "Current" label.
    void updateCurrent();
    // Asks about unsaved changes and empties the document; false when the
    // user (or a failed save) keeps it.
    bool querySaveChanges();
    void openTemplate();
    bool saveTemplateAs();
    // The definition the picker holds, loaded; null when none (or a partial
    // definition the user declined), and the picker is then cleared.
    vorn::RefCountedGuardedPtr<Vyn> pickDefinition(qvcore::InstalledEcuPicker* picker);
    void definitionsChanged();
    void syncPickers();
    void updateTitle();
    void clearCurrent();

    // The buttons' commands.
    void assignValueRaw();
    void assignValueReal();
    void assignGrid();
    void assignFunction();
    void assignScaled();
    void assignRaw();
    // The To and From rows selected, given to one of the document's
    // assignments from another item; nothing without both.
    void assignFromSelected(void (qvcore::ConvTemplate::*assign)(uint16_t, int, int));
    void clearAssignment();

    // The ConvTemplateItem::index of the list's first selected row, -1 with
    // none.
    int selectedToIndex() const;
    int selectedFromIndex() const;

    qvcore::ConvTemplate& document() { return m_document; }
    const vorn::String& title() const { return m_title; }
    // What the pickers last produced.
    Vyn* fromDefinition() const;
    Vyn* toDefinition() const;

    qvcore::InstalledEcuPicker* fromPicker() const { return m_fromPicker; }
    qvcore::InstalledEcuPicker* toPicker() const { return m_toPicker; }
    vorn::gui::wx::TextEdit* descriptionEdit() const { return m_description; }
    wxCheckBox* unassignedOnlyCheck() const { return m_unassignedOnly; }
    wxRadioButton* optionsRadio() const { return m_options; }
    wxRadioButton* tablesRadio() const { return m_tables; }
    wxRadioButton* mapsRadio() const { return m_maps; }
    vorn::gui::wx::ModelGridAuto* toGrid() const { return m_toGrid; }
    vorn::gui::wx::ModelGridAuto* fromGrid() const { return m_fromGrid; }
    ConvTemplateItemModel& toItems() { return *m_toItems; }
    ConvTemplateItemModel& fromItems() { return *m_fromItems; }
    vorn::gui::wx::Splitter* splitter() const { return m_splitter; }
    vorn::gui::wx::Label* currentLabel() const { return m_current; }
    vorn::gui::wx::Button* assignValueRawButton() const { return m_assignValueRaw; }
    vorn::gui::wx::Button* assignValueRealButton() const { return m_assignValueReal; }
    vorn::gui::wx::Button* assignGridButton() const { return m_assignGrid; }
    vorn::gui::wx::Button* assignFunctionButton() const { return m_assignFunction; }
    vorn::gui::wx::Button* assignScaledButton() const { return m_assignScaled; }
    vorn::gui::wx::Button* assignRawButton() const { return m_assignRaw; }
    vorn::gui::wx::Button* clearButton() const { return m_clear; }
    vorn::gui::wx::TextEdit* valueEdit() const { return m_value; }
    vorn::gui::wx::TextEdit* functionEdit() const { return m_function; }

    vorn::Signal<vorn::String> titleChanged;

private:
    // Refills the lists for the current kind with both selections kept.
    void refreshKeepingSelections();
    void selectIndex(vorn::gui::wx::ModelGridAuto* grid, vorn::ModelProxySort* proxy, ConvTemplateItemModel* model,
                     int index);
    int selectedIndex(const vorn::gui::wx::ModelGridAuto* grid, vorn::ModelProxySort* proxy,
                      const ConvTemplateItemModel* model) const;
    void sortList(vorn::gui::wx::ModelGridAuto* grid, vorn::ModelProxySort* proxy, ConvTemplateItemModel* model,
                  int column, vorn::ModelSortMode mode);
    void applyEnableRules();
    void setAssignButtonsEnabled(bool on);
    // The From item's name for an assignment text.
    vorn::String fromName(uint16_t kind, int index) const;

    qvcore::ConvTemplate m_document;
    vorn::RefCountedGuardedPtr<Vyn> m_fromDefinition;
    vorn::RefCountedGuardedPtr<Vyn> m_toDefinition;
    bool m_updating = false;
    vorn::String m_title;
    vorn::RCPtr<ConvTemplateItemModel> m_toItems;
    vorn::RCPtr<ConvTemplateItemModel> m_fromItems;
    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> m_toSorted;
    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> m_fromSorted;
    std::unique_ptr<vorn::GridKbdFindController> m_toFind;
    std::unique_ptr<vorn::GridKbdFindController> m_fromFind;

    qvcore::InstalledEcuPicker* m_fromPicker = nullptr;
    qvcore::InstalledEcuPicker* m_toPicker = nullptr;
    vorn::gui::wx::TextEdit* m_description = nullptr;
    wxCheckBox* m_unassignedOnly = nullptr;
    wxRadioButton* m_options = nullptr;
    wxRadioButton* m_tables = nullptr;
    wxRadioButton* m_maps = nullptr;
    vorn::gui::wx::Splitter* m_splitter = nullptr;
    vorn::gui::wx::ModelGridAuto* m_toGrid = nullptr;
    vorn::gui::wx::ModelGridAuto* m_fromGrid = nullptr;
    vorn::gui::wx::Label* m_current = nullptr;
    vorn::gui::wx::Button* m_assignValueRaw = nullptr;
    vorn::gui::wx::Button* m_assignValueReal = nullptr;
    vorn::gui::wx::Button* m_assignGrid = nullptr;
    vorn::gui::wx::Button* m_assignFunction = nullptr;
    vorn::gui::wx::Button* m_assignScaled = nullptr;
    vorn::gui::wx::Button* m_assignRaw = nullptr;
    vorn::gui::wx::Button* m_clear = nullptr;
    vorn::gui::wx::TextEdit* m_value = nullptr;
    vorn::gui::wx::TextEdit* m_function = nullptr;
};

class ConvTemplateBuilderFrame : public vorn::gui::wx::Frame {
public:
    explicit ConvTemplateBuilderFrame(wxWindow* parent);
    ~ConvTemplateBuilderFrame() override;

    ConvTemplateBuilderPanel* panel() const { return m_panel; }
    vorn::gui::wx::AuiToolBar* toolBar() const { return m_toolBar; }
    vorn::gui::wx::Action& newAction() { return m_new; }
    vorn::gui::wx::Action& openAction() { return m_open; }
    vorn::gui::wx::Action& saveAsAction() { return m_saveAs; }

    static constexpr const char* kGeometryKey = "ConvTemplateBuilderFrame/geometry";
    static constexpr const char* kSplitterKey = "ConvTemplateBuilderFrame/splitter";

private:
    void onClose(wxCloseEvent& event);
    void saveSettings();

    vorn::gui::wx::Action m_new;
    vorn::gui::wx::Action m_open;
    vorn::gui::wx::Action m_saveAs;
    vorn::gui::wx::AuiToolBar* m_toolBar = nullptr;
    ConvTemplateBuilderPanel* m_panel = nullptr;
    bool m_saved = false;
};

}  // namespace vorncom
