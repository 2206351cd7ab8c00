#pragma once
// The ready-made list-with-buttons that dialogs use to edit a model: a model
// grid, optionally with a header view, a sorting proxy and type-to-find, and
// up to six push buttons (Add, Remove, Up, Down and two free ones) beside,
// below or above the grid. The editor is not a window: it creates the grid
// and the buttons as children of the parent it is given, returns a sizer for
// the caller's layout and keeps raw pointers to what it made (the parent
// owns them). Its state (column widths and sort) can be kept in settings as
// the XML element "ge". GUI thread only.

#include "framework/core/Archive.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/GridColumnWidths.h"

#include <memory>
#include <vector>

class wxBoxSizer;
class wxSizer;
class wxWindow;

namespace vorn {
class Model;
class ModelProxySort;
}  // namespace vorn

namespace vorn::gui::wx {

class AbstractModelGrid;
class Button;
class HeaderViewGridAdapter;
class ModelEditorFactory;

class GenericModelEditor {
public:
    enum Flags : int {
        ShowAdd = 0x1,
        ShowRemove = 0x2,
        ShowUp = 0x4,
        ShowDown = 0x8,
        ShowExtra1 = 0x10,
        ShowHeader = 0x20,
        Sortable = 0x40,
        TypeToFind = 0x80,
        RemoveDeletes = 0x100,
        AddInserts = 0x200,
        ManualColumns = 0x400,
        EditOnType = 0x800,
        ButtonsBelow = 0x1000,
        StretchLastColumn = 0x2000,
        NoMove = 0x4000,
        ButtonsAbove = 0x8000,
        LabelledIcons = 0x10000,
        ShowExtra2 = 0x20000,
    };

    GenericModelEditor();
    virtual ~GenericModelEditor();
    GenericModelEditor(const GenericModelEditor&) = delete;
    GenericModelEditor& operator=(const GenericModelEditor&) = delete;

    // Creates a ModelGridAuto (a ModelGrid with ManualColumns or
    // StretchLastColumn) and builds around it.
    wxSizer* createGrid(wxWindow* parent, int flags);
    // Builds around a grid the caller made; called once.
    wxSizer* build(wxWindow* parent, AbstractModelGrid* grid, int flags);
    // After build: through the sort proxy when there is one.
    void setModel(Model* model);
    void setEditorFactory(ModelEditorFactory* factory);
    ModelSelection rootSelection() const;
    // The root model of the grid's model; null without grid or model.
    Model* rootModel() const;
    void updateButtons();

    std::shared_ptr<SettingsProperty> stateSetting(const String& key);
    // Column widths, tagged widths and the sort, saved or loaded by the
    // archive's direction.
    void applyState(Archive& archive);

    // Before build.
    void setAddRemoveIcons(const Icon& add, const Icon& remove);
    void setUpDownIcons(const Icon& up, const Icon& down);
    void setExtraIcon1(const Icon& icon) { m_extraIcon1 = icon; }
    void setExtraIcon2(const Icon& icon) { m_extraIcon2 = icon; }
    // The process-wide defaults the constructor copies.
    static void setDefaultAddRemoveIcons(const Icon& add, const Icon& remove);
    static void setDefaultUpDownIcons(const Icon& up, const Icon& down);

    wxBoxSizer* mainSizer() const { return m_mainSizer; }
    wxBoxSizer* buttonSizer() const { return m_buttonSizer; }
    AbstractModelGrid* grid() const { return m_grid; }
    ModelProxySort* sortProxy() const { return m_sortProxy.get(); }
    HeaderViewGridAdapter* header() const { return m_header; }
    GridKbdFindController& findController() { return m_findController; }
    int flags() const { return m_flags; }
    Button* addButton() const { return m_addButton; }
    Button* removeButton() const { return m_removeButton; }
    Button* upButton() const { return m_upButton; }
    Button* downButton() const { return m_downButton; }
    Button* extraButton1() const { return m_extraButton1; }
    Button* extraButton2() const { return m_extraButton2; }
    TaggedGridColumnWidths& taggedWidths() { return m_taggedWidths; }

    // Switches applied by updateButtons.
    bool buttonsEnabled = true;
    bool addEnabled = true;
    bool removeEnabled = true;
    bool extra1Enabled = true;
    bool extra2Enabled = true;

    virtual void onAdd();
    virtual void onRemove();
    virtual void onMoveUp();
    virtual void onMoveDown();

private:
    Button* makeButton(wxWindow* parent, const Icon& icon, const wxString& label, const wxString& toolTip);
    void layoutButtons(int gap);
    void move(int direction);

    wxBoxSizer* m_mainSizer = nullptr;
    wxBoxSizer* m_buttonSizer = nullptr;
    AbstractModelGrid* m_grid = nullptr;
    std::unique_ptr<ModelProxySort> m_sortProxy;
    GridKbdFindController m_findController;
    HeaderViewGridAdapter* m_header = nullptr;
    int m_flags = 0;
    Button* m_addButton = nullptr;
    Button* m_removeButton = nullptr;
    Button* m_upButton = nullptr;
    Button* m_downButton = nullptr;
    Button* m_extraButton1 = nullptr;
    Button* m_extraButton2 = nullptr;
    Icon m_addIcon, m_removeIcon, m_upIcon, m_downIcon, m_extraIcon1, m_extraIcon2;
    ModelSelection m_rememberedRootSelection;
    TaggedGridColumnWidths m_taggedWidths;
    // Whether the grid still exists, for the destructor.
    GuardedPtr<AbstractModelGrid> m_gridGuard;
    std::vector<SignalConnection> m_connections;
};

}  // namespace vorn::gui::wx
