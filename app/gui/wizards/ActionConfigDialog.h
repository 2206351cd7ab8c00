#pragma once
// The keyboard shortcut dialogs. "Configure Keyboard Shortcuts" shows the
// commands by category with their shortcuts, takes a new shortcut for the
// selected command from the next key pressed (resolving conflicts with the
// commands that hold it), clears shortcuts and chooses an action scheme; OK
// applies every row to the commands, rebuilds the accelerator tables and
// writes "actions.xml". "Configure Action Schemes", opened from it, makes,
// saves, renames, deletes, imports and exports scheme files at once.
// GUI thread only.

#include "app/gui/wizards/model/ActionGroupModel.h"
#include "app/gui/wizards/model/ActionSchemes.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/weakref.h>

#include <memory>

class wxStaticText;

namespace vorn::gui::wx {
class Button;
class ComboBox;
class ModelGridAuto;
class Splitter;
}  // namespace vorn::gui::wx

namespace vorn {

class ActionSchemesConfigDialog;

class ActionConfigDialog : public gui::wx::Dialog {
public:
    ActionConfigDialog(wxWindow* parent, ShortcutCommands* commands);
    ~ActionConfigDialog() override;

    void fillSchemes();
    void onSchemeSelected(int index);
    void onConfigureSchemes();
    void onCategorySelected();
    void onActionSelected();
    ActionInfo* selectedAction();
    void refreshActions();
    void onSetup();
    // What Setup does with a captured key: false, changing nothing, when
    // the key cannot be a shortcut or the user keeps the conflicting one.
    bool assignShortcut(ActionInfo& row, int flags, int keyCode);
    void onClear();
    void onOk();
    void onCancel();

    ActionGroupModel& model() { return *m_model; }
    ActionSchemeList& schemes() { return m_schemes; }
    gui::wx::ComboBox* schemeBox() const { return m_schemeBox; }
    gui::wx::ModelGridAuto* categoryGrid() const { return m_categoryGrid; }
    gui::wx::ModelGridAuto* actionsGrid() const { return m_actionsGrid; }
    gui::wx::Button* setupButton() const { return m_setup; }
    gui::wx::Button* clearButton() const { return m_clear; }
    gui::wx::Button* okButton() const { return m_ok; }
    gui::wx::Button* cancelButton() const { return m_cancel; }
    gui::wx::Button* configureSchemesButton() const { return m_configureSchemes; }
    wxStaticText* shortcutLabel() const { return m_shortcutLabel; }
    // The scheme dialog while it is shown.
    ActionSchemesConfigDialog* schemesDialog() const;

    // After OK.
    Signal<> shortcutsChanged;

    // The title of the key capture window.
    static const wchar_t* const kCaptureTitle;

private:
    void setHelpIds();

    ShortcutCommands* m_commands;
    ActionSchemeList m_schemes;
    std::unique_ptr<ActionGroupModel> m_model;
    ActionScheme m_custom;
    ActionScheme m_default;
    ModelProxySort m_sort;
    ActionGroup* m_shownGroup = nullptr;
    gui::wx::Splitter* m_splitter = nullptr;
    gui::wx::ComboBox* m_schemeBox = nullptr;
    gui::wx::Button* m_configureSchemes = nullptr;
    gui::wx::ModelGridAuto* m_categoryGrid = nullptr;
    gui::wx::ModelGridAuto* m_actionsGrid = nullptr;
    wxStaticText* m_shortcutLabel = nullptr;
    gui::wx::Button* m_setup = nullptr;
    gui::wx::Button* m_clear = nullptr;
    gui::wx::Button* m_ok = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    wxWeakRef<wxWindow> m_schemesDialog;
};

class ActionSchemesConfigDialog : public gui::wx::Dialog {
public:
    ActionSchemesConfigDialog(wxWindow* parent, const ActionSchemeList& schemes, ActionGroupModel* model);
    ~ActionSchemesConfigDialog() override;

    void onNew();
    void onSave();
    void onRename();
    void onDelete();
    // Asks for the file, then importFile.
    void onImport();
    void importFile(const String& path);
    // Asks for the target, then exportTo.
    void onExport();
    void exportTo(const String& path);
    void updateButtons();

    // The selected row, or null.
    ActionScheme* selectedScheme();
    void selectRow(int row);

    ActionSchemeList& schemes() { return m_schemes; }
    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    gui::wx::Button* newButton() const { return m_new; }
    gui::wx::Button* saveButton() const { return m_save; }
    gui::wx::Button* renameButton() const { return m_rename; }
    gui::wx::Button* deleteButton() const { return m_delete; }
    gui::wx::Button* importButton() const { return m_import; }
    gui::wx::Button* exportButton() const { return m_export; }
    gui::wx::Button* okButton() const { return m_ok; }

private:
    void setHelpIds();
    // The folder the import and export dialogs open in; remembers the one
    // chosen.
    static String exchangeFolder();
    static void rememberExchangeFolder(const String& folder);

    ActionSchemeList m_schemes;
    ActionGroupModel* m_model;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    gui::wx::Button* m_new = nullptr;
    gui::wx::Button* m_save = nullptr;
    gui::wx::Button* m_rename = nullptr;
    gui::wx::Button* m_delete = nullptr;
    gui::wx::Button* m_import = nullptr;
    gui::wx::Button* m_export = nullptr;
    gui::wx::Button* m_ok = nullptr;
};

}  // namespace vorn
