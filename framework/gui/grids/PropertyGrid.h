#pragma once
// A property model edited in a two-column tree grid (name, value), with the
// keys of a property sheet: editing always happens in the value column;
// Page Up/Down move one property and reopen the editor; Return commits once
// the editor has seen the key; Tab opens the editor and Shift+Tab closes it
// committing. A filter hides properties; a gutter is drawn left of every
// row. PropertyGridPanel adds the description area below the grid and
// keeps the categories' fold state by name across model rebuilds.

#include "framework/core/ModelProxyHide.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/TreeGrid.h"

#include <map>
#include <memory>

class wxBoxSizer;

namespace vorn {

class Property;

// The cell a property draws (Property::renderCell): the grid's own record.
struct GridCellRenderInfo {
    gui::wx::GridCellRenderInfo& grid;
};

}  // namespace vorn

namespace vorn::gui::wx {

class RichTextEdit;
class Splitter;

class PropertyGrid : public TreeGrid {
public:
    // Answers whether the property at index (of the grid's source model)
    // is shown.
    using FilterFunction = bool (*)(void* context, const ModelIndex& index);

    PropertyGrid(wxWindow* parent, long style);
    ~PropertyGrid() override;

    // A property model is also the grid's editor factory.
    void setModel(Model* source) override;
    // Both null: no filter.
    void setFilter(void* context, FilterFunction function);
    bool hasFilter() const { return m_filterFunction != nullptr; }
    ModelProxyHide& hideProxy() { return *m_hideProxy; }

    // Column 1 of the row, whatever column was asked for.
    wxWindow* beginEdit(int row, int column, int how) override;
    void closeEditorWindow(wxWindow*& editor, int action) override;
    void onKeyDown(wxKeyEvent& event) override;
    void onNavigationKey(wxNavigationKeyEvent& event) override;
    void SetFocusFromKbd() override;

    // Closes the open editor committing its value, then focuses the grid.
    void commitEditAndFocus();
    bool editorKeyListenerInstalled() const { return m_listening; }

    // Emitted after the current key event to commit the edit.
    Signal<> editCommitRequested;

    // The property a row's value cell shows; null for none.
    Property* propertyOfRow(int row);

    // The share of the grid's width the names take at most: a grid narrower
    // than the names' width (a narrow view at a large font scale) still
    // shows its values.
    static constexpr float kNamesShareAtMost = 0.6f;
    void stretchColumnToFit(int column) override;

protected:
    void onColumnResize(int column) override;
    void fillIndent(GridCellRenderInfo& info, const wxRect& rect) override;
    // The value cell is drawn by its property (a colour as a swatch).
    void drawCell(GridCellRenderInfo& info) override;

private:
    static int editorKeyListener(void* context, wxEvent& event);
    void listen(bool on);
    // Page Up/Down: one row, then edit with the focus.
    void stepAndEdit(int dy);
    // Tab and Shift+Tab; true when the event was used.
    bool handleTab(bool forward);
    void selectFirstRowIfNone();
    void focusCells();
    bool hidesRow(Model* source, int row);

    std::unique_ptr<ModelProxyHide> m_hideProxy;
    void* m_filterContext = nullptr;
    FilterFunction m_filterFunction = nullptr;
    bool m_listening = false;
    // The names' width as given (at first, by a resize of the column), kept
    // while a narrow grid shows them narrower.
    float m_namesWidth = 0.0f;
    bool m_fittingNames = false;
};

class PropertyGridPanel : public Panel {
public:
    PropertyGridPanel(wxWindow* parent, long style);

    PropertyGrid* grid() const { return m_grid; }
    RichTextEdit* description() const { return m_description; }
    Splitter* splitter() const { return m_splitter; }
    const std::map<String, bool>& expandedByName() const { return m_expandedByName; }

    // After the model was rebuilt: the categories take their stored state.
    void restoreExpansion();
    // The selected property's name, identifier and description.
    void updateDescription();

    void SetFocusFromKbd() override;

private:
    void onExpandedChanged(const ModelIndex& index, bool expanded);
    // The description area as high as its text needs at its width, within
    // half the panel and never lower than its first height.
    void fitDescription();

    Splitter* m_splitter = nullptr;
    PropertyGrid* m_grid = nullptr;
    RichTextEdit* m_description = nullptr;
    std::map<String, bool> m_expandedByName;
    int m_descriptionWidth = 0;
};

}  // namespace vorn::gui::wx
