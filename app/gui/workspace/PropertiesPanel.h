#pragma once
// The side panel that shows and edits the properties of what the user works
// with: the view that holds the keyboard focus, or any property provider a
// command hands to it. It follows the focus by itself, once per burst of
// focus changes and on the next turn of the event loop, and never because
// of a click into itself or into the floating frame that holds it. One
// panel per process. GUI thread only.
//
// How the panel is placed in the main frame (docked, shown, raised) comes
// through PropertiesPanelHooks; unset, the panel stays where it was made.

#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <functional>
#include <map>
#include <memory>

namespace vorn {

class Property;
class PropertyModel;

namespace gui::wx {
class PropertyForm;
}

struct PropertiesPanelHooks {
    // Docks the panel where the user expects it (once) and brings it to the
    // front.
    std::function<void(class PropertiesPanel& panel)> showPanel;
};
void setPropertiesPanelHooks(PropertiesPanelHooks hooks);

class PropertiesPanel : public AppViewPanel {
public:
    explicit PropertiesPanel(wxWindow* parent);
    ~PropertiesPanel() override;

    // The one panel, made on first use under parent, or moved under parent
    // when it has another; null when there is none and no parent.
    static PropertiesPanel* instance(wxWindow* parent);
    // The one panel, made on first use under the application's top window
    // (null without one).
    static PropertiesPanel* instance();
    // The panel when it exists, else null; never makes one.
    static PropertiesPanel* existing();
    // Raised after any panel showed a new model or was cleared.
    static Signal<>& providerChanged();

    // Shows the provider's properties. Without force, the provider already
    // shown changes nothing; showing it again keeps the list's scroll
    // position.
    void showPropertiesFor(IPropertyProvider* provider, bool force);
    // Forgets the provider and empties the form.
    void clear();
    // The focus moved to window: queues one update, unless the window is in
    // the panel, is the frame that holds it, is the shown provider's window
    // or an update waits already.
    void onFocusChanged(wxWindow* window);
    // The provider above the window that holds the focus now, when it has
    // properties and is not the one shown.
    void updateFromFocus();

    // The width the panel asks for what it shows: every name and every
    // value whole (the form's best width).
    int preferredWidth() const;
    // Widens the panel where it is docked beside other windows until what
    // it shows fits (never narrows it), unless its width changed since the
    // last fit in the same docked place (by hand, or with the window it is
    // docked in): the user's width is kept. A new place fits anew. Floating
    // or auto-hidden, the panel keeps its size.
    void fitWidth();

    // Shows anew each property whose value changed since the form last
    // showed it, except in a field the user is typing into. Runs with every
    // idle pass, so the form follows the view however its state moved.
    void followValues();

    // The provider shown; null once it was destroyed.
    IPropertyProvider* currentProvider() const;
    wxWindow* currentWindow() const { return currentProvider() ? m_currentWindow : nullptr; }
    bool isUpdatePending() const { return m_updatePending; }
    gui::wx::PropertyForm* form() const { return m_form; }

    void serialize(Archive& ar) override { AppView::serialize(ar); }
    void SetFocus() override;

private:
    gui::wx::PropertyForm* m_form = nullptr;
    IPropertyProvider* m_current = nullptr;
    wxWindow* m_currentWindow = nullptr;
    GuardedPtr<GuardedObject> m_guard;
    bool m_guarded = false;
    std::shared_ptr<PropertyModel> m_model;
    bool m_updatePending = false;
    // The docked place of the last fit and the width it left the panel at.
    GuardedPtr<GuardedObject> m_fittedIn;
    int m_fittedWidth = -1;
    Signal<> m_deferredUpdate;
    // Each row's value as the form last showed it.
    std::map<const Property*, String> m_shownValues;
    SignalConnection m_focusConnection;
};

// The first window from this one up its parents that provides properties
// and has some to show; null when none does.
IPropertyProvider* findPropertyProvider(wxWindow* window);
// Whether the provider is the one findPropertyProvider finds for the window.
bool isNearestPropertyProvider(const IPropertyProvider* provider, wxWindow* window);

// What the main frame offers the rest of the program for the panel:
// show a provider (the panel is made and placed first, then raised),
// refresh it (only while the panel shows it), forget it (only while the
// panel shows it). The view's "Properties" command shows.
void showPropertiesPanelFor(IPropertyProvider& provider);
void refreshPropertiesPanelFor(IPropertyProvider& provider);
void forgetPropertiesPanelProvider(IPropertyProvider& provider);

}  // namespace vorn
