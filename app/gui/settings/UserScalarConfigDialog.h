#pragma once
// "Configure Units / Scaling": the user scalars of the session's definition
// with the display unit chosen for each, changed in place through a unit
// selector, and moved between machines as unit configuration files. One
// modeless window that follows the main frame's session; closing it saves
// the user's units file and applies the units to the definition.
//
// GUI thread only.

#include "app/base/browser/UserScalarList.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/Dialog.h"

#include <functional>
#include <memory>
#include <vector>

#include <wx/event.h>

class Session;

namespace vorn {
class UnitPreferences;
class UserScalarSelector;
namespace gui::wx {
class Button;
class BitmapButton;
}  // namespace gui::wx

// The grid's keys: PageUp and PageDown move the current row by one and
// open its unit editor, also while an editor has the focus, where Return
// commits the editor and gives the focus back to the grid. Tab opens the
// current cell's editor, Shift+Tab commits an open one.
class UserScalarConfigGrid : public gui::wx::ModelGridAuto {
public:
    explicit UserScalarConfigGrid(wxWindow* parent);
    ~UserScalarConfigGrid() override;

    void onKeyDown(wxKeyEvent& event) override;
    // Moves the current row by delta (clamped) and opens the unit editor there.
    void moveAndEdit(int delta);
    // Opens the unit cell's editor on the grid row; the editor has the focus.
    wxWindow* editUnitAt(int row);
    // The grid's current row, -1 without.
    int currentGridRow();
    // Follows the open editor's keys until it closes.
    void watchEditor(wxWindow* editor);

private:
    class EditorKeys;
    std::unique_ptr<EditorKeys> m_keys;
};

class UserScalarConfigDialog : public gui::wx::Dialog, public gui::wx::ModelEditorFactory {
public:
    static constexpr const char* kGeometryKey = "UserScalarConfigDialog/geometry";
    static constexpr const char* kColumnsKey = "UserScalarConfigDialog/columns";
    static constexpr const char* kSortingKey = "UserScalarConfigDialog/sorting";

    explicit UserScalarConfigDialog(wxWindow* parent);
    ~UserScalarConfigDialog() override;

    // Follows the session (null: none): its unit preferences, its
    // definition's user scalars, and its ECU object's definition changes.
    void setSession(Session* session);
    Session* session() const { return m_session.get(); }
    // The session's preferences; null without a session or once it is gone.
    UnitPreferences* preferences() const { return m_session ? m_preferences : nullptr; }
    // Reads the units file again and lists the definition's user scalars;
    // the first row's unit editor opens.
    void reload();
    // The rows show their units again, and an open selector too.
    void refresh();
    // Saves the user's units file and applies the units to the definition.
    void saveAndApply();
    void exportUnits();
    void importUnits();
    // The first selected row's unit editor, with its dialog opened.
    void editSelected();

    UserScalarListModel* model() const { return m_model.get(); }
    ModelProxySort& sorted() { return m_sort; }
    UserScalarConfigGrid* grid() const { return m_grid; }
    // The open unit selector; null without.
    UserScalarSelector* openSelector() const;

    // ---- ModelEditorFactory ----
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override;

protected:
    void onClose(wxCloseEvent& event) override;
    // Tab on the grid reaches the window before the grid: it opens the
    // current row's unit editor there.
    void onCharHook(wxKeyEvent& event) override;

private:
    void dropModel();
    // The folder the unit file dialogs start in.
    String startFolder() const;

    GuardedPtr<Session> m_session;
    UnitPreferences* m_preferences = nullptr;
    std::unique_ptr<UserScalarListModel> m_model;
    ModelProxySort m_sort;
    UserScalarConfigGrid* m_grid = nullptr;
    gui::wx::BitmapButton* m_edit = nullptr;
    gui::wx::Button* m_load = nullptr;
    gui::wx::Button* m_save = nullptr;
    gui::wx::Button* m_ok = nullptr;
    gui::wx::Button* m_help = nullptr;
    std::vector<SignalConnection> m_ecuConnections;
    bool m_closing = false;
};

// The one configuration window: shown and raised when it exists, else made
// for the frame, shown and given the session.
UserScalarConfigDialog* showUserScalarConfigDialog(wxWindow* frame, Session* session);
// The open window, if any; the main frame hands it each new session.
UserScalarConfigDialog* userScalarConfigDialog();

// Where the window's Help button sends its topic (the program's help);
// nothing happens while none is set.
void setUnitsHelpHandler(std::function<void(int topic, wxWindow* parent)> handler);
void showUnitsHelp(int topic, wxWindow* parent);

}  // namespace vorn
