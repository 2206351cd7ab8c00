#pragma once
// The dialog that picks an icon: "[none]", the program's themed icons of the
// dialog's size and the user's custom icons, which it installs into the
// custom icon folder and deletes again. Callers show it modally and take
// `selected` after OK. GUI thread only.

#include "app/gui/workspace/IconDialogItem.h"
#include "framework/core/KeyboardFind.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxyReflow.h"
#include "framework/core/ModelProxySort.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <memory>

class wxDC;

namespace vorn::gui::wx {
class Button;
class ModelGridAuto;
}  // namespace vorn::gui::wx

namespace vorn {

// Display name (role 5) and name (role 6) for finding by typing; each cell
// draws the icon above its display name.
struct IconDialogItemModelTraits : FieldTraits<IconDialogItemModelTraits, IconDialogItem> {
    IconDialogItemModelTraits();
    String getDisplayText(const IconDialogItem& item, int) const { return item.displayName(); }
};

using IconDialogItemModel = VectorModel<IconDialogItem, IconDialogItemModelTraits>;

// Where an item's icon and name go in a cell: the icon a margin (5 % of the
// scale) below the cell's top, the name a margin below the icon's last row,
// both centred across the cell. Measures the cells and draws each item.
class IconDialogItemLayout {
public:
    // At the DC's scale; returns bounds.
    wxRect layout(wxDC& dc, const IconDialogItem& item, const wxRect& cell);
    wxRect layout(wxDC& dc, const IconDialogItem& item, const wxRect& cell, int scalePercent);

    String label;
    wxBitmap bitmap;
    // The union of the icon and the text, grown by the margin on every side.
    wxRect bounds;
    wxRect iconRect;
    wxRect textRect;
};

// The size of the bounds of an item laid out in a cell at the scale percent.
wxSize iconCellLayout(wxDC& dc, const IconDialogItem& item, int scalePercent);

class IconDialog : public gui::wx::Dialog {
public:
    IconDialog(wxWindow* parent, const String& title, int size);
    ~IconDialog() override;

    // The item of the grid's current cell, else the none item of the size.
    IconDialogItem selected() const;
    // Makes the first equal item current; nothing is current when none is.
    void select(const IconDialogItem& item);
    // Selects the item an existing icon came from.
    void preselect(const gui::wx::Icon& image);

    // Lists the items again, keeping the selection.
    void populate();
    // Asks for a file, remembers its folder and installs it.
    void install(bool autoTheme);
    // Installs a chosen file: its problems in error boxes, then the new item
    // selected. False when nothing was installed.
    bool installFile(const String& path, bool autoTheme);
    // Deletes the selected custom icon's file (no question) and lists again.
    void deleteSelected();

    int iconSize() const { return m_size; }
    const IconDialogItemModel& items() const { return *m_model; }
    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    gui::wx::Button* installThemedButton() const { return m_installTheme; }
    gui::wx::Button* installVerbatimButton() const { return m_install; }
    gui::wx::Button* deleteButton() const { return m_delete; }
    gui::wx::Button* okButton() const { return m_ok; }
    gui::wx::Button* cancelButton() const { return m_cancel; }
    wxSize cellSize() const { return wxSize(int(m_cellWidth), int(m_cellHeight)); }
    int reflowColumns() const { return m_reflow->cellsPerRow(); }

private:
    void reflow();
    void updateDeleteButton();
    void computeCellSize();
    String geometryKey() const;

    int m_size;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    gui::wx::Button* m_install = nullptr;
    gui::wx::Button* m_installTheme = nullptr;
    gui::wx::Button* m_delete = nullptr;
    gui::wx::Button* m_ok = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    std::unique_ptr<IconDialogItemModel> m_model;
    std::unique_ptr<ModelProxySort> m_sort;
    std::unique_ptr<ModelProxyReflow> m_reflow;
    float m_cellWidth = 0;
    float m_cellHeight = 0;
    GridKbdFindController m_find;
};

}  // namespace vorn
