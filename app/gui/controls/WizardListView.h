#pragma once
// A list of user wizards on a work page from which the user starts them:
// activating a row, or pressing and releasing Enter in the list, runs its
// wizard. While the layout may be edited, the context menu adds wizards
// (chosen in the wizard selection dialog), removes the selected ones and
// runs the selected one. The list is stored as wizard ids; an id no wizard
// has keeps its place in the stored list (and counts as present when
// wizards are added) but shows no row until the next add or remove. GUI
// thread only.

#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class wxKeyEvent;
class wxUpdateUIEvent;

namespace vorn {

namespace gui::wx {
class ModelGridAuto;
}

// One row: the wizard's name when the row was made, and its id.
struct WizardListItem {
    String name;
    std::string id;
};

struct WizardListItemTraits : FieldTraits<WizardListItemTraits, WizardListItem> {
    WizardListItemTraits();
};

class WizardListViewModel : public DequeModel<WizardListItem, WizardListItemTraits> {
public:
    // Appends at the end, telling the users of the model.
    void append(const WizardListItem& item);
    // The rows' ids, in row order.
    std::vector<std::string> ids() const;
};

// The name of the wizard with the id in the installed wizard catalogue;
// empty when there is none.
String wizardName(const std::string& id);

// The class of wizard lists in that script context: "items" (the ids) and
// "index" (the current row); made once per context.
ScriptClassTemplatePtr wizardListClassTemplate(jscript::JScriptContext& context);

// The wizards of the catalogue, several of which the user picks.
class WizardSelectorDialog : public gui::wx::Dialog {
public:
    static constexpr const wchar_t* kGeometryKey = L"WizardSelectorDialog/geometry";

    explicit WizardSelectorDialog(wxWindow* parent);
    ~WizardSelectorDialog() override;

    // The ids of the selected rows, in selection order; the dialog ends.
    void accept() override;

    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    WizardListViewModel& model() { return m_model; }

    Signal<const std::vector<std::string>&> wizardsChosen;

private:
    WizardListViewModel m_model;
    ModelProxySort m_sort;
    gui::wx::ModelGridAuto* m_grid;
};

class WizardListView : public AppViewPanel {
public:
    explicit WizardListView(wxWindow* parent);
    ~WizardListView() override;

    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    WizardListViewModel& model() { return m_model; }

    // The stored ids: what the layout keeps and scripts read.
    const std::vector<std::string>& items() const { return m_ids; }
    // Takes the list unchanged; rows only for ids a wizard has.
    void setItems(const std::vector<std::string>& ids);
    // Appends the ids not yet present, in order.
    void addWizards(const std::vector<std::string>& ids);
    void removeSelected();
    // The row of the first selected index; -1 with nothing selected.
    int currentRow() const;
    // Another row is selected and "change" fired with it.
    void setCurrentRow(int row);
    // The wizard of the row of the grid's model; nothing for no row.
    void runRow(int row);
    void runSelected();
    // The selection dialog: a second call shows the open one again.
    void add();
    WizardSelectorDialog* selectorDialog() const { return m_selector.get(); }

    // ---- AppView ----
    void serialize(Archive& ar) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void setToolTip(const String& text) override;
    void settingsChanged(gui::wx::SettingsChangedEvent& event) override { event.Skip(); }
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override {
        return wizardListClassTemplate(context);
    }
    gui::wx::Icon icon() const override;
    // Single selection while the layout is locked, several rows otherwise.
    void updateSelectionMode();

private:
    void rebuildIds();
    void rebuildIdSet();
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onUpdateUI(wxUpdateUIEvent& event);

    WizardListViewModel m_model;
    ModelProxySort m_sort;
    gui::wx::ModelGridAuto* m_grid;
    std::vector<std::string> m_ids;
    std::unordered_set<std::string> m_idSet;
    GuardedPtr<WizardSelectorDialog> m_selector;
    bool m_enterPressed = false;
};

}  // namespace vorn
