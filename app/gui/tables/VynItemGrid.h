#pragma once
// The tree grid that lists definition objects one per row (the channel and
// option grids): it shows a VynItemGridModel through an optional sort and
// fold stage, owns the user's lock and the page's lock, the in-place value
// editors (Tab, Shift+Tab and the page keys move them), keyboard stepping
// of the selected objects, the columns' stretch factors and its part of the
// layout ("selection", "objects", "column_stretch", "locked").
//
// GUI thread only.

#include "app/base/browser/ItemGridSorting.h"
#include "app/base/tables/GridDelegates.h"
#include "app/base/tables/VynItemGridModel.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Signal.h"
#include "framework/gui/grids/TreeGrid.h"

#include <functional>
#include <utility>
#include <vector>

namespace vorn {
class Archive;
}
namespace vorncom {
class MetaObject;
}

class AbstractMetaObjectListModel;

class AbstractVynItemGrid : public vorn::gui::wx::TreeGrid, public ItemGridChainHost, public IEditorChangeNotify {
public:
    explicit AbstractVynItemGrid(wxWindow* parent);
    ~AbstractVynItemGrid() override;

    // Not owned; the panel holds a reference.
    void setItemModel(VynItemGridModel* model);
    VynItemGridModel* itemModel() const { return m_model.get(); }

    // ---- sorting and folding ----
    void setSortMode(vorn::ModelSortMode mode);
    vorn::ModelSortMode sortMode() const { return m_sorting.sortMode(); }
    // Reorders the model's list by name once (not while locked).
    void sortListOnce(vorn::ModelSortMode direction);
    void setCondensed(bool on);
    bool isCondensed() const { return m_sorting.isCondensed(); }

    // ---- locks ----
    bool isLocked() const { return m_userLock || m_externalLock; }
    bool isUserLocked() const { return m_userLock; }
    void setLocked(bool requested);
    void setExternalLock(bool on);
    void setUnlockable(bool on) { m_unlockable = on; }
    bool isUnlockable() const { return m_unlockable; }
    vorn::Signal<bool> lockChanged;
    // The layout changed (the lock, the list).
    vorn::Signal<> layoutModified;

    // ---- rows ----
    // The model row of a row of the grid (the entry row of a child row); -1
    // for none.
    int itemRowOfGridRow(int gridRow) const;
    int gridRowOfItemRow(int itemRow) const;
    // Distinct model rows of the selection, in selection order, without the
    // insertion row.
    std::vector<int> selectedItemRows() const;
    std::vector<vorncom::MetaObject*> selectedObjects() const;
    vorncom::MetaObject* firstSelectedObject() const;
    void selectItemRows(const std::vector<int>& rows);

    // ---- columns ----
    double columnStretch(int id) const { return columnStretchOf(id, m_stretch); }
    void captureColumnWidths();
    // The widths from the factors over the client width.
    void applyColumnWidths();
    // Every factor back to its default.
    void resetToDefaultWidths();
    // After the column set changed: 3/(n+3), 2/(n+3), 1/(n+3).
    void resetColumnWidths();
    const std::vector<std::pair<int, float>>& savedStretch() const { return m_stretch; }

    // ---- font ----
    // Points; 0 or less is the default GUI font's size. Raised to the user
    // setting "font/min_pt_size"; applied unless the automatic size is on.
    void setFontSize(double points);
    // The size asked for (the default GUI font's when none was).
    double fontSize() const;
    void setMinFontSize(double points);
    double minFontSize() const { return m_minFontSize; }
    void setMaxFontSize(double points);
    double maxFontSize() const { return m_maxFontSize; }
    // 0 off, 1 on, 2 the user preference for automatic grid sizes.
    void setAutoFontSize(vorn::YesNoDefault value);
    vorn::YesNoDefault autoFontSize() const { return m_autoFontSize; }
    bool isAutoFontSizeActive() const;
    // Fits the font to the columns (see ItemGridFontFit); nothing unless
    // active with a model.
    void applyAutoFontSize();
    // The size the grid's font has now.
    double shownFontSize() const;

    // ---- editing ----
    // The list the in-place picker and Paste resolve names through.
    void setSourceList(AbstractMetaObjectListModel* list);
    // Asked for the list while none is set: a view made before its session
    // had a definition finds the definition's list once one is loaded.
    void setSourceListFinder(std::function<AbstractMetaObjectListModel*()> finder);
    AbstractMetaObjectListModel* sourceList() const;
    bool isEditorOpen() const { return editor() != nullptr; }
    // The in-place picker of the Name column while it is open.
    ObjectSelectorControl* namePicker() const { return m_namePicker.get() ? m_namePickerControl : nullptr; }
    // Puts the chosen objects at the row on: the first replaces the row's
    // object (when it differs or the row is empty), the others the rows
    // after it, appended past the last.
    void placeObjects(int row, const std::vector<vorncom::MetaObject*>& objects);
    // Keyboard stepping of the selected objects; false while an open value
    // editor's text has no selection (the key is the text field's).
    bool increment(int steps, int size, bool real);

    void serialize(vorn::Archive& archive);
    // The view's own keys, asked first (true: taken).
    std::function<bool(wxKeyEvent&)> keyHook;
    bool isSerializing() const { return m_serializing; }

    // ---- ItemGridChainHost ----
    vorn::ModelSelection itemGridSelection() const override;
    void setItemGridModel(vorn::Model* model) override;
    void restoreItemGridSelection(const vorn::ModelSelection& selection) override;

    // ---- grid ----
    wxWindow* createEditorAt(int row, int column) override;
    void commitEditor(wxWindow* editor, int row, int column) override;
    void onCharHook(wxKeyEvent& event) override;
    void editFinished(bool cancelled) override;
    bool deleteSelection() override { return false; }

protected:
    // The value editor of a cell whose object is writable; null: none.
    virtual wxWindow* createValueEditor(vorncom::MetaObject* object, const vorn::String& initialText);
    // The object picker over the source list on a Name cell; null without a
    // selector from the program or a source list.
    wxWindow* createNamePicker(int row, vorncom::MetaObject* object);
    void updateInsertable();

private:
    void onSize(wxSizeEvent& event);
    // Gives the grid (and an open editor) the size and the rows its height.
    void showFontSize(double points);

    vorn::GuardedPtr<VynItemGridModel> m_model;
    VynItemSortingPolicy m_sorting;
    bool m_userLock = false;
    bool m_externalLock = false;
    bool m_unlockable = true;
    std::vector<std::pair<int, float>> m_stretch;
    mutable vorn::RefCountedGuardedPtr<AbstractMetaObjectListModel> m_sourceList;
    std::function<AbstractMetaObjectListModel*()> m_sourceListFinder;
    bool m_serializing = false;
    vorn::SignalConnection m_listConnection;
    double m_fontSize = 0.0;
    double m_minFontSize = 7.0;
    double m_maxFontSize = 24.0;
    vorn::YesNoDefault m_autoFontSize = vorn::YesNoDefaultDefault;
    wxWeakRef<wxWindow> m_namePicker;
    ObjectSelectorControl* m_namePickerControl = nullptr;
};

// The grid of the option lists; it adds nothing.
class VynItemGrid : public AbstractVynItemGrid {
public:
    using AbstractVynItemGrid::AbstractVynItemGrid;
};
