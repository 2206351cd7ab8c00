#pragma once
// Turns any text window into a type-ahead field: as the user types, a
// borderless popup under the field lists the items of a model whose text
// contains what was typed, the best candidate pre-selected; arrow and page
// keys, Enter, Tab, Escape and the mouse pick or dismiss. The owner forwards
// its key-downs and calls show with the typed text. The field keeps the
// focus throughout: the popup never takes it.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/grids/GridCellRenderer.h"

#include <wx/event.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <functional>
#include <vector>

class wxWindow;

namespace vorn::gui::wx {

class ModelGrid;
class TransientFrame;

class AutoCompleteHandler : public wxEvtHandler, public GuardedObject {
public:
    // popupParent: the popup's parent; the text window when null.
    AutoCompleteHandler(wxWindow* textWindow, wxWindow* popupParent = nullptr);
    ~AutoCompleteHandler() override;
    AutoCompleteHandler(const AutoCompleteHandler&) = delete;
    AutoCompleteHandler& operator=(const AutoCompleteHandler&) = delete;

    // Not owned. Closes the popup.
    void setModel(Model* model);
    Model* model() const { return m_model.get(); }
    // The popup grid draws with it. Closes the popup.
    void setRenderer(IGridCellRenderer* renderer);
    // 0 by the typed text, closed when it is empty; 1 the same but every item
    // for an empty text; 2 every item.
    void setMatchMode(int mode) { m_list.listingMode = mode; }
    int matchMode() const { return m_list.listingMode; }
    // Pre-select by edit distance rather than common prefix.
    void setNearestMatch() { m_list.choiceMode = AutoCompleteList::ChooseNearest; }
    void setPreselectionMode(int mode) { m_list.choiceMode = mode; }
    void setAutoSelect(bool on) { m_autoSelect = on; }
    void setMaximumVisibleRows(int rows) { m_maxVisibleRows = rows; }
    int maximumVisibleRows() const { return m_maxVisibleRows; }
    // True for a source item that is never listed.
    void setExclusion(std::function<bool(const ModelIndex&)> exclude);
    // True for a source item that matches the typed text (as typed).
    void setMatcher(std::function<bool(const String& typed, const ModelIndex&)> matcher);

    // Filters by the typed text and shows the popup under the anchor (screen
    // coordinates), or closes it when nothing is to be listed.
    void show(const String& typed, const wxRect& anchor, int context = 0);
    // show again with the last text, anchor and context while shown.
    void refresh();
    // The owner's key-downs come here first; false for keys left to it
    // (the event is skipped then).
    bool onKeyDown(wxKeyEvent& event);
    bool isShown() const;
    void close();
    // Emits chosen with the current item, then closes.
    void accept();
    // The grid's current item in the source model; invalid without grid.
    ModelIndex currentIndex() const;
    // Created on first use.
    ModelGrid* grid();
    TransientFrame* popup() const { return m_popup.get(); }
    void scrollLines(int lines);
    void refreshGrid();
    // The source items listed, in the order of the model.
    const std::vector<ModelIndex>& matches() { return m_list.list().entries(); }

    Signal<ModelIndex> chosen;
    Signal<> selectionMoved;
    // Escape closed the popup; the key goes no further.
    Signal<> escaped;

private:
    bool popupAlive();
    void createPopup();
    void moveSelection(int step);
    void selectRow(int row);
    void preselect(const String& lowered);
    void registerHook();
    void unregisterHook();
    void onPopupClosed();
    static int mouseHook(void* context, wxEvent& event);
    int onMouse(wxEvent& event);

    int m_maxVisibleRows = 12;
    int m_rowUnderMouse = -1;
    bool m_busy = false;
    bool m_autoSelect = true;
    bool m_shown = false;
    bool m_hooked = false;
    ModelGrid* m_grid = nullptr;
    GuardedPtr<Model> m_model;
    RCPtr<IGridCellRenderer> m_renderer;
    AutoCompleteList m_list;
    ModelProxySort m_sort;
    String m_typed;
    wxRect m_anchor;
    int m_context = 0;
    ModelIndex m_current;
    wxWindow* m_textWindow;
    wxWindow* m_popupParent;
    wxFont m_font;
    GuardedPtr<TransientFrame> m_popup;
};

}  // namespace vorn::gui::wx
