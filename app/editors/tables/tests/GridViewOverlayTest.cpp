// The colour overlay of the map and table grid views: the candidate lists by
// view kind, the "Overlay" property by name, the tool bar's selector (a
// choice control of the tests' own stands in for the browser's selector,
// which sits above these views), references that name nothing, and a model
// the session drops.
#include "app/editors/browser/base/ModelManager.h"
#include "app/editors/tables/GridViews.h"
#include "app/editors/tables/MetaModelViewToolBar.h"
#include "app/editors/tables/ObjectSelectorControl.h"
#include "app/editors/tables/tests/TableViewsWorld.h"
#include "app/mediator/Session.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/PropertyModel.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/choice.h>

#include <memory>
#include <string>
#include <vector>

using tables_gui_test::TableViewsWorld;
using vorn::String;
using vorncom::MetaObject;

namespace {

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
    void setObject(const MetaObject* object) override {
        const auto it = std::find(m_objects.begin(), m_objects.end(), object);
        m_choice->SetSelection(it == m_objects.end() ? 0 : int(it - m_objects.begin()) + 1);
    }
    MetaObject* currentObject() const override {
        const int row = m_choice->GetSelection();
        return row > 0 ? m_objects[std::size_t(row - 1)] : nullptr;
    }

    // As the user picks the entry: the selection, then the control's event.
    void pick(const String& name) {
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

    static std::vector<ChoiceSelector*>& live() {
        static std::vector<ChoiceSelector*> all;
        return all;
    }

private:
    wxChoice* m_choice;
    Lists m_lists;
    std::vector<MetaObject*> m_objects;
};

// Installs the choice as the selector for one test.
struct ScopedSelector {
    ScopedSelector() {
        setObjectSelectorMaker([](wxWindow* parent, long) -> ObjectSelectorControl* { return new ChoiceSelector(parent); });
    }
    ~ScopedSelector() { setObjectSelectorMaker(nullptr); }
};

struct OverlayWorld {
    TableViewsWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"grid overlays", wxSize(800, 560)};

    IMetaObjectModel* model(MetaObject* object) { return session.metaObjectModel(object); }

    template <class View>
    std::unique_ptr<View> view(MetaObject* object) {
        auto v = std::make_unique<View>(frame.frame);
        v->setSession(&session);
        v->setMetaObjectModel(model(object));
        return v;
    }
};

std::vector<std::string> candidateNames(const MetaModelView& view) {
    std::vector<std::string> names;
    for (const vorn::GuardedPtr<AbstractMetaObjectListModel>& list : view.overlayCandidates())
        if (AbstractMetaObjectListModel* l = list.get())
            for (int i = 0; i < l->objectCount(); ++i) names.push_back(l->objectAt(i)->text(0).ToStdString());
    return names;
}

bool contains(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), std::string(name)) != names.end();
}

}  // namespace

TEST(GridViewOverlay, CandidatesFollowTheViewKindAndThePropertyChoosesAmongThemByName) {
    OverlayWorld w;
    std::unique_ptr<MapGridPanel> map = w.view<MapGridPanel>(w.world.fuel);
    std::unique_ptr<TableGridPanel> table = w.view<TableGridPanel>(w.world.boost);

    // A map offers the maps, then the log maps; a table only the tables.
    const std::vector<std::string> forMap = candidateNames(*map);
    EXPECT_TRUE(contains(forMap, "Trim"));
    EXPECT_TRUE(contains(forMap, "Lambda"));
    EXPECT_FALSE(contains(forMap, "Boost"));
    const std::vector<std::string> forTable = candidateNames(*table);
    EXPECT_TRUE(contains(forTable, "Flow"));
    EXPECT_FALSE(contains(forTable, "Trim"));
    EXPECT_FALSE(contains(forTable, "Lambda"));

    std::shared_ptr<vorn::PropertyModel> properties = map->propertyModel();
    vorn::Property* overlay = properties->findProperty(String("overlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->label(), String("Overlay"));
    EXPECT_EQ(overlay->helpText(), String("Selects an object to overlay colour on the grid."));
    EXPECT_EQ(overlay->valueText(), String());

    int changes = 0;
    map->overlayChanged.connect([&] { ++changes; });
    overlay->setValue(String("trim"));
    EXPECT_EQ(map->overlayObject(), w.world.trim);
    EXPECT_EQ(map->overlayReference().name, String("Trim"));
    EXPECT_EQ(overlay->valueText(), String("Trim"));
    EXPECT_EQ(changes, 1);
    // No candidate by that name (a table on a map, or nothing at all) keeps
    // the overlay; the empty text takes it away.
    overlay->setValue(String("Boost"));
    overlay->setValue(String("Nowhere"));
    EXPECT_EQ(map->overlayObject(), w.world.trim);
    EXPECT_EQ(changes, 1);
    overlay->setValue(String());
    EXPECT_EQ(map->overlayObject(), nullptr);
    EXPECT_TRUE(map->overlayReference().name.IsEmpty());
    EXPECT_EQ(changes, 2);
    // The view archives its overlay itself ("overlay_model").
    EXPECT_FALSE(overlay->needsSaving());

    vorn::Property* tableOverlay = table->propertyModel()->findProperty(String("overlay"));
    ASSERT_NE(tableOverlay, nullptr);
    tableOverlay->setValue(String("Flow"));
    EXPECT_EQ(table->overlayObject(), w.world.flow);

    // Without a selector from the program the tool bar has no overlay group.
    EXPECT_EQ(map->toolBar()->overlayGroup(), nullptr);
}

TEST(GridViewOverlay, ReferencesThatNameNothingEmptyTheOverlayAndADroppedModelLeavesIt) {
    OverlayWorld w;
    std::unique_ptr<MapGridPanel> map = w.view<MapGridPanel>(w.world.fuel);
    MetaObjectDescription trim;
    trim.assign(w.world.trim);
    map->bindOverlay(trim);
    ASSERT_EQ(map->overlayObject(), w.world.trim);

    // A reference the definition does not hold empties the overlay but is
    // kept as it was given.
    const MetaObjectDescription missing(String("Gone"), String("Map"));
    map->bindOverlay(missing);
    EXPECT_EQ(map->overlayObject(), nullptr);
    EXPECT_EQ(map->overlayReference(), missing);

    map->bindOverlay(trim);
    ASSERT_EQ(map->overlayObject(), w.world.trim);
    // The session drops the overlay's model: the view lets go of it.
    w.session.modelManager()->removeObject(w.world.trim);
    EXPECT_EQ(map->overlayObject(), nullptr);
    EXPECT_EQ(map->overlayProxy().sourceMetaModel(), nullptr);
}

TEST(GridViewOverlay, TheToolBarSelectorChoosesTheOverlayAndShowsTheViewsChoice) {
    ScopedSelector installed;
    OverlayWorld w;
    std::unique_ptr<MapGridPanel> map = w.view<MapGridPanel>(w.world.fuel);
    map->setShowToolbar(true);
    MetaModelViewToolBar* bar = map->toolBar();
    ASSERT_NE(bar->overlayGroup(), nullptr);
    auto* selector = dynamic_cast<ChoiceSelector*>(bar->overlaySelector());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->window()->GetToolTipText(), wxString("Select Colour Overlay Object"));
    // The selector offers the view's candidates.
    const std::vector<std::string> entries = selector->entries();
    EXPECT_TRUE(contains(entries, "Trim"));
    EXPECT_TRUE(contains(entries, "Oxygen Feedback 1"));
    EXPECT_FALSE(contains(entries, "Boost"));

    selector->pick(String("Trim"));
    EXPECT_EQ(map->overlayObject(), w.world.trim);
    selector->pick(String("(none)"));
    EXPECT_EQ(map->overlayObject(), nullptr);

    // A choice made elsewhere (the property) shows in the selector.
    map->propertyModel()->findProperty(String("overlay"))->setValue(String("Lambda"));
    EXPECT_EQ(selector->currentObject(), w.world.lambda);

    // The property's editor is the same selector over the same candidates.
    wxWindow* editor = map->propertyModel()->findProperty(String("overlay"))->createEditor(nullptr, w.frame.frame);
    ASSERT_NE(editor, nullptr);
    ChoiceSelector* editing = nullptr;
    for (ChoiceSelector* s : ChoiceSelector::live())
        if (s->window() == editor) editing = s;
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->currentObject(), w.world.lambda);
    editing->pick(String("Trim"));
    EXPECT_EQ(map->overlayObject(), w.world.trim);
    EXPECT_EQ(selector->currentObject(), w.world.trim);
    editor->Destroy();
    vorn::testing_support::runLoopUntil([&] { return ChoiceSelector::live().size() == 1; });
    EXPECT_EQ(ChoiceSelector::live().size(), 1u);

    map.reset();
    EXPECT_TRUE(ChoiceSelector::live().empty());
}
