#pragma once
// A plain choice over a selector's lists, with a "(none)" entry first, that
// the tests install as the program's object selector (the browser's own
// stands above these windows).

#include "app/gui/tables/ObjectSelectorControl.h"
#include "ecu/definition/MetaObject.h"

#include <gtest/gtest.h>

#include <wx/choice.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tables_gui_test {

// A plain choice over the candidates' objects, with a "none" entry first.
class ChoiceSelector : public ObjectSelectorControl {
public:
    explicit ChoiceSelector(wxWindow* parent) : m_choice(new wxChoice(parent, wxID_ANY)) {
        wxChoice* choice = m_choice;
        choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
            const int row = event.GetSelection();
            objectChosen(row > 0 && row <= int(m_objects.size()) ? m_objects[std::size_t(row - 1)] : nullptr);
        });
        choice->Bind(wxEVT_DESTROY, [this, choice](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetWindow() == choice) {
                live().erase(std::remove(live().begin(), live().end(), this), live().end());
                delete this;
            }
        });
        live().push_back(this);
    }

    wxWindow* window() const override { return m_choice; }
    void setLists(const Lists& lists) override {
        m_lists = lists;
        m_objects.clear();
        m_choice->Clear();
        m_choice->Append(wxT("(none)"));
        for (const vorn::GuardedPtr<AbstractMetaObjectListModel>& list : lists)
            if (AbstractMetaObjectListModel* l = list.get())
                for (int i = 0; i < l->objectCount(); ++i) {
                    m_objects.push_back(l->objectAt(i));
                    m_choice->Append(l->objectAt(i)->text(0));
                }
        m_choice->SetSelection(0);
    }
    void setObject(const vorncom::MetaObject* object) override {
        const auto it = std::find(m_objects.begin(), m_objects.end(), object);
        m_choice->SetSelection(it == m_objects.end() ? 0 : int(it - m_objects.begin()) + 1);
    }
    vorncom::MetaObject* currentObject() const override {
        const int row = m_choice->GetSelection();
        return row > 0 ? m_objects[std::size_t(row - 1)] : nullptr;
    }

    // As the user picks the entry: the selection, then the control's event.
    void pick(const vorn::String& name) {
        const int row = m_choice->FindString(name);
        ASSERT_NE(row, wxNOT_FOUND) << name.ToStdString();
        m_choice->SetSelection(row);
        wxCommandEvent event(wxEVT_CHOICE, m_choice->GetId());
        event.SetEventObject(m_choice);
        event.SetInt(row);
        m_choice->ProcessWindowEvent(event);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (unsigned i = 0; i < m_choice->GetCount(); ++i) names.push_back(m_choice->GetString(i).ToStdString());
        return names;
    }
    const Lists& lists() const { return m_lists; }
    // As the full picker returning several objects.
    void pickSeveral(const std::vector<vorncom::MetaObject*>& objects) { objectsPicked(objects); }

    static std::vector<ChoiceSelector*>& live() {
        static std::vector<ChoiceSelector*> all;
        return all;
    }

private:
    wxChoice* m_choice;
    Lists m_lists;
    std::vector<vorncom::MetaObject*> m_objects;
};

// Installs the choice as the selector for one test.
struct ScopedSelector {
    ScopedSelector() {
        setObjectSelectorMaker([](wxWindow* parent, long) -> ObjectSelectorControl* { return new ChoiceSelector(parent); });
    }
    ~ScopedSelector() { setObjectSelectorMaker(nullptr); }
};


}  // namespace tables_gui_test
