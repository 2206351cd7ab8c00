#pragma once
// A compact control that shows one chosen item of a model and drops a grid
// of the model's items down under itself to choose another: a value area,
// a "..." button and an owned popup holding the grid. The keyboard and the
// mouse wheel move through the items with the popup open or closed; only
// choosing (Return, a double click, the auto-complete list) or stepping
// the closed picker changes the current item. GUI thread only.

#include "framework/core/ModelIndex.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

#include <functional>
#include <memory>

class wxBoxSizer;

namespace vorn {
class Model;
}

namespace vorn::gui::wx {

class AbstractModelGrid;
class AutoCompleteHandler;
class Button;
class TextEdit;
class TransientWindow;

class GridPicker : public Panel {
public:
    GridPicker(wxWindow* parent, long style = 0);
    ~GridPicker() override;

    virtual void chooseIndex(const ModelIndex& index) { select(index); }
    // Closes the lists; a new index becomes current and is announced.
    virtual bool select(const ModelIndex& index);
    // Stores the index without announcing it.
    virtual void setCurrent(const ModelIndex& index) { m_current = index; }
    // Opens the popup on the current item.
    virtual void showPopup();
    // Steps the current item by delta rows of the grid, clamped.
    virtual void moveSelection(int delta);
    // Selects the item whose column-0 text equals the text, exactly first,
    // then ignoring case; the invalid index when none does.
    virtual void selectText(const String& text);
    virtual void showAutoComplete(const String& text);
    virtual void setTabNavigates(bool on = true) { m_tabNavigates = on; }
    virtual void notifyCurrentChanged(const ModelIndex& index) { currentChanged(index); }

    const ModelIndex& current() const { return m_current; }
    bool tabNavigates() const { return m_tabNavigates; }

    // Takes the grid's current row as the new item, closing the popup; the
    // item is announced even when it was current already.
    void choose();
    void closePopup();
    bool isPopupShown() const;
    // Moves the grid's current row inside the open popup; the current item
    // stays.
    void moveCurrent(int delta);
    void hideCompletion();
    int popupHeight();

    // A grid of the popup; the picker takes it over.
    void setGrid(AbstractModelGrid* grid);
    AbstractModelGrid* grid() const { return m_grid; }
    // The items the auto-complete list offers (the grid's own by default).
    void setCompletionModel(Model* model);
    // Rows the filter refuses close the popup and leave the item as it was.
    void setAcceptFilter(std::function<bool(const ModelIndex&)> filter) { m_acceptFilter = std::move(filter); }
    // An optional button right of "..." (null removes it).
    void setExtraButton(Button* button);

    Panel* valueArea() const { return m_valueArea; }
    Button* button() const { return m_button; }
    Button* extraButton() const { return m_extraButton; }
    TransientWindow* popup() const { return m_popup; }
    AutoCompleteHandler* autoComplete() const { return m_autoComplete.get(); }
    int wheelRemainder() const { return m_wheelRemainder; }

    // The keys of the picker: the popup's while it is open, the
    // auto-complete list's while that is shown, else the closed picker's.
    // False for keys left alone (the event is skipped then).
    bool dispatchKey(wxKeyEvent& event);

    Signal<const ModelIndex&> currentChanged;
    Signal<> extraButtonClicked;

protected:
    void OnInternalIdle() override;

private:
    bool popupKey(wxKeyEvent& event);
    bool closedKey(wxKeyEvent& event);
    void onKey(wxKeyEvent& event);
    void onGridKey(wxKeyEvent& event);
    void onNavigationKey(wxNavigationKeyEvent& event);
    void onWheel(wxMouseEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    int gridRowOf(const ModelIndex& rootIndex);

    Panel* m_valueArea = nullptr;
    Button* m_button = nullptr;
    Button* m_extraButton = nullptr;
    wxBoxSizer* m_sizer = nullptr;
    TransientWindow* m_popup = nullptr;
    AbstractModelGrid* m_grid = nullptr;
    std::shared_ptr<AutoCompleteHandler> m_autoComplete;
    ModelIndex m_current;
    std::function<bool(const ModelIndex&)> m_acceptFilter;
    int m_wheelRemainder = 0;
    bool m_tabNavigates = true;
};

// The picker with a text field in its value area: typing offers the
// matching items in the auto-complete list, finishing the edit picks the
// item of that text, and the field always shows the current item's text.
class AbstractCustomModelGridPicker : public GridPicker {
public:
    AbstractCustomModelGridPicker(wxWindow* parent, long style = 0);
    ~AbstractCustomModelGridPicker() override;

    TextEdit* textEdit() const { return m_textEdit; }
    AbstractModelGrid* modelGrid() const { return grid(); }

    void SetFocus() override;
    void SetFocusFromKbd() override { SetFocus(); }
    void notifyCurrentChanged(const ModelIndex& index) override;

    Signal<const String&> currentTextChanged;
    Signal<const String&> returnPressed;

private:
    void onTextKey(wxKeyEvent& event);

    TextEdit* m_textEdit = nullptr;
    bool m_settingText = false;
};

// The custom picker with a grid that sizes its columns to their content.
class AbstractModelGridPicker : public AbstractCustomModelGridPicker {
public:
    AbstractModelGridPicker(wxWindow* parent, long style = 0);
};

}  // namespace vorn::gui::wx
