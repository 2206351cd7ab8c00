#pragma once
// The small borderless window that pops up beside the selected cells of a
// map or table view: a bold caption, the description of the selected sites
// and an edit with the initial text. Enter writes the typed value into every
// selected site; Escape, or a mouse press anywhere but in the edit, closes
// it without writing. It holds its targets only through guarded references,
// so a view or model gone meanwhile makes the commit do nothing, and it
// destroys itself when it closes.
//
// GUI thread only.

#include "app/base/tables/WeightedSelection.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>

class IMetaObjectModel;
class wxKeyEvent;
class wxStaticText;

namespace vorn::gui::wx {
class AppEventFilter;
class TextEdit;
}  // namespace vorn::gui::wx

class SetValuePopupWindow : public wxFrame, public vorn::GuardedObject {
public:
    // model is the view's model (its proxy, when it has one) and selection
    // the view's selection in that model's coordinates; gridWindow gets the
    // focus back on closing while targetView lives.
    SetValuePopupWindow(wxWindow* parent, wxWindow* gridWindow, vorn::GuardedObject* targetView,
                        IMetaObjectModel* model, const WeightedSelection& selection, const vorn::String& initialText,
                        const vorn::String& caption);
    ~SetValuePopupWindow() override;

    // Shows the window with the edit focused and the caret after the
    // initial text, and starts watching the application's mouse presses
    // and keys; keys typed before the edit has the keyboard go into it.
    void popup();
    // Next to the screen rectangle of the selected cells, inside the client
    // area of the display that holds it; kept there when the toolkit settles
    // the window's size later.
    void placeNear(const wxRect& cells);
    // Writes the edit's value into the selected sites (nothing for an empty
    // text or a target gone), then closes.
    void commit();
    // Closes without writing.
    void close();

    vorn::gui::wx::TextEdit* edit() const { return m_edit; }
    wxStaticText* captionLabel() const { return m_caption; }
    wxStaticText* descriptionLabel() const { return m_description; }

private:
    int filterEvent(wxEvent& event);
    void typeIntoEdit(const wxKeyEvent& key);
    void applyPlacement();

    wxWeakRef<wxWindow> m_gridWindow;
    vorn::GuardedPtr<vorn::GuardedObject> m_targetView;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    WeightedSelection m_selection;
    wxStaticText* m_caption = nullptr;
    wxStaticText* m_description = nullptr;
    vorn::gui::wx::TextEdit* m_edit = nullptr;
    std::unique_ptr<vorn::gui::wx::AppEventFilter> m_filter;
    bool m_closing = false;
    bool m_placed = false;
    wxRect m_cells;
};
