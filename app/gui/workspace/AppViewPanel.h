#pragma once
// A view is one object that is both a window and an AppView. AppViewWindow
// joins the two over a framework window class: it routes the window's
// events to the view, answers the toolkit's focus questions with the view's
// editable state, keeps the window at or above its minimum size and reports
// every Show to the view. AppViewPanel is the ordinary base of a view.

#include "app/gui/workspace/AppView.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/event.h>

namespace vorn {

template <class Base>
class AppViewWindow : public Base, public AppView {
public:
    AppViewWindow(wxWindow* parent, long style, const wxString& name)
        : Base(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, name),
          AppView(this, static_cast<GuardedObject*>(this)) {
        this->Bind(wxEVT_CONTEXT_MENU, &AppView::onContextMenu, static_cast<AppView*>(this));
        this->Bind(gui::wx::VORN_EVT_SETTINGS_CHANGED, &AppView::settingsChanged, static_cast<AppView*>(this));
        this->Bind(EVT_NOTIFY_DOCKED_WINDOW, &AppView::onNotifyDockedWindow, static_cast<AppView*>(this));
        this->Bind(EVT_DOCKED_WINDOW_FLAGS, &AppView::onDockedWindowFlags, static_cast<AppView*>(this));
    }

    bool Show(bool show = true) override {
        const bool result = Base::Show(show);
        shownChanged(show);
        return result;
    }
    bool AcceptsFocus() const override { return isEditable(); }
    bool AcceptsFocusRecursively() const override { return isEditable() && Base::AcceptsFocusRecursively(); }
    bool AcceptsFocusFromKeyboard() const override {
        return AcceptsFocus() && Base::AcceptsFocusFromKeyboard();
    }
    bool CanBeFocused() const override { return isEditable() && Base::CanBeFocused(); }

protected:
    wxSize DoGetBestSize() const override {
        const wxSize best = bestSize();
        return best.x < 0 ? Base::DoGetBestSize() : best;
    }
    void DoSetSize(int x, int y, int width, int height, int flags) override {
        const wxSize minimum = this->GetMinSize();
        if (width >= 0 && minimum.x >= 0) width = std::max(width, minimum.x);
        if (height >= 0 && minimum.y >= 0) height = std::max(height, minimum.y);
        Base::DoSetSize(x, y, width, height, flags);
    }
};

class AppViewPanel : public AppViewWindow<gui::wx::Panel> {
public:
    AppViewPanel(wxWindow* parent, long style, const wxString& name);
    AppViewPanel(wxWindow* parent, const wxString& name);
};

// Composited painting is the toolkit's own under GTK 3: nothing to switch on.
inline void enableComposition(wxWindow*) {}
// The window and every ancestor up its parent chain are shown.
bool isShownWithAncestors(wxWindow* window);

}  // namespace vorn
