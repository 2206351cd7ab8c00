#pragma once
// The object selector of the browser's windows (a text field over lists of
// ECU objects with the full picker behind it), as the map and table views
// use it for their colour overlay and the item grids for their names. The browser's windows stand above these
// views in the layers, so the program installs the selector class once
// (installObjectSelector<MetaObjectSelector>()); until it does, the views
// offer no selector control and the overlay is still set by name.
//
// GUI thread only.

#include "app/base/browser/MetaObjectListModel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/AutoCompleteHandler.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <vector>

namespace vorncom {
class MetaObject;
}

namespace vorn::gui::wx {
class TextEdit;
}

class ObjectSelectorControl {
public:
    using Lists = std::vector<vorn::GuardedPtr<AbstractMetaObjectListModel>>;

    virtual ~ObjectSelectorControl() = default;
    // Null once the window is gone.
    virtual wxWindow* window() const = 0;
    virtual void setLists(const Lists& lists) = 0;
    // Silent: shows the object (null: none) without announcing it.
    virtual void setObject(const vorncom::MetaObject* object) = 0;
    virtual vorncom::MetaObject* currentObject() const = 0;
    // Lets the full picker return several objects at once (objectsPicked).
    virtual void setMultipleSelection(bool) {}
    // The field the user types names into; null when the selector has none.
    virtual vorn::gui::wx::TextEdit* textField() const { return nullptr; }
    // Whether a list (the drop-down, the completions) is open and takes the
    // keys.
    virtual bool isListShown() const { return false; }
    // Offers the objects whose names match the text, as typing it would.
    virtual void showMatches(const vorn::String&) {}

    // The user's choice (null: none).
    vorn::Signal<vorncom::MetaObject*> objectChosen;
    // Several objects chosen at once in the full picker, in its order.
    vorn::Signal<const std::vector<vorncom::MetaObject*>&> objectsPicked;
};

// Makes a selector window under the parent; the control lives as long as
// its window and is deleted with it.
using ObjectSelectorMaker = std::function<ObjectSelectorControl*(wxWindow* parent, long style)>;
void setObjectSelectorMaker(ObjectSelectorMaker maker);
bool hasObjectSelectorMaker();
// Null without a maker.
ObjectSelectorControl* makeObjectSelector(wxWindow* parent, long style = 0);

// The control over a selector class with the browser selector's operations
// (setModels, setObject, currentObject, objectChosen).
template <class Selector>
class ObjectSelectorAdapter : public ObjectSelectorControl {
public:
    ObjectSelectorAdapter(wxWindow* parent, long style) : m_selector(new Selector(parent, style)) {
        Selector* selector = m_selector.get();
        m_chosen = selector->objectChosen.connect([this](vorncom::MetaObject* object) { objectChosen(object); });
        m_picked = selector->objectsPicked.connect(
            [this](const std::vector<vorncom::MetaObject*>& objects) { objectsPicked(objects); });
        // The control goes with its window.
        selector->Bind(wxEVT_DESTROY, [this, selector](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetWindow() == selector) delete this;
        });
    }

    wxWindow* window() const override { return m_selector.get(); }
    void setLists(const Lists& lists) override {
        if (m_selector) m_selector->setModels(lists);
    }
    void setObject(const vorncom::MetaObject* object) override {
        if (m_selector) m_selector->setObject(object);
    }
    vorncom::MetaObject* currentObject() const override { return m_selector ? m_selector->currentObject() : nullptr; }
    void setMultipleSelection(bool on) override {
        if (m_selector) m_selector->setMultipleSelection(on);
    }
    vorn::gui::wx::TextEdit* textField() const override {
        if constexpr (requires(Selector& s) { s.textField(); }) {
            if (m_selector) return m_selector->textField();
        }
        return nullptr;
    }
    bool isListShown() const override {
        if constexpr (requires(Selector& s) { s.isPopupShown(); s.autoComplete()->isShown(); }) {
            if (m_selector)
                return m_selector->isPopupShown() || (m_selector->autoComplete() && m_selector->autoComplete()->isShown());
        }
        return false;
    }
    void showMatches(const vorn::String& text) override {
        if constexpr (requires(Selector& s) { s.showAutoComplete(text); }) {
            if (m_selector) m_selector->showAutoComplete(text);
        }
    }

private:
    wxWeakRef<Selector> m_selector;
    vorn::SignalConnection m_chosen;
    vorn::SignalConnection m_picked;
};

template <class Selector>
void installObjectSelector() {
    setObjectSelectorMaker(
        [](wxWindow* parent, long style) -> ObjectSelectorControl* { return new ObjectSelectorAdapter<Selector>(parent, style); });
}
