// The colour overlay of the map and table grid views: the candidate lists by
// view kind, the "Overlay" property by name, the tool bar's selector (a
// choice control of the tests' own stands in for the browser's selector,
// which sits above these views), references that name nothing, and a model
// the session drops.
#include "app/base/browser/ModelManager.h"
#include "app/base/session/Session.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaModelViewToolBar.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/tests/ChoiceSelector.h"
#include "app/gui/tables/tests/TableViewsWorld.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/PropertyModel.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using tables_gui_test::TableViewsWorld;
using vorn::String;
using vorncom::MetaObject;
using tables_gui_test::ChoiceSelector;
using tables_gui_test::ScopedSelector;

namespace {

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

namespace {

// A window with the browser selector's operations, for the adapter.
class ShapedSelector : public wxWindow {
public:
    ShapedSelector(wxWindow* parent, long style) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
        ++alive();
    }
    ~ShapedSelector() override { --alive(); }
    void setModels(const ObjectSelectorControl::Lists& lists) { models = lists; }
    void setObject(const MetaObject* object) { shown = const_cast<MetaObject*>(object); }
    MetaObject* currentObject() const { return shown; }
    void setMultipleSelection(bool on) { multiple = on; }

    vorn::Signal<MetaObject*> objectChosen;
    vorn::Signal<const std::vector<MetaObject*>&> objectsPicked;
    ObjectSelectorControl::Lists models;
    MetaObject* shown = nullptr;
    bool multiple = false;

    static int& alive() {
        static int count = 0;
        return count;
    }
};

}  // namespace

TEST(GridViewOverlay, TheInstalledSelectorClassForwardsItsChoicesAndGoesWithItsWindow) {
    OverlayWorld w;
    installObjectSelector<ShapedSelector>();
    ObjectSelectorControl* control = makeObjectSelector(w.frame.frame, wxBORDER_NONE);
    setObjectSelectorMaker(nullptr);
    ASSERT_NE(control, nullptr);
    auto* window = dynamic_cast<ShapedSelector*>(control->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), w.frame.frame);
    EXPECT_TRUE(window->HasFlag(wxBORDER_NONE));

    control->setLists({vorn::GuardedPtr<AbstractMetaObjectListModel>(w.session.modelManager()->vynObjectModelFor<vorncom::Map>())});
    EXPECT_EQ(window->models.size(), 1u);
    control->setObject(w.world.trim);
    EXPECT_EQ(control->currentObject(), w.world.trim);
    control->setMultipleSelection(true);
    EXPECT_TRUE(window->multiple);

    MetaObject* chosen = nullptr;
    std::size_t picked = 0;
    control->objectChosen.connect([&](MetaObject* o) { chosen = o; });
    control->objectsPicked.connect([&](const std::vector<MetaObject*>& list) { picked = list.size(); });
    window->objectChosen(w.world.fuel);
    window->objectsPicked({w.world.fuel, w.world.trim});
    EXPECT_EQ(chosen, w.world.fuel);
    EXPECT_EQ(picked, 2u);

    // The control goes with its window (the address sanitizer watches).
    const int before = ShapedSelector::alive();
    delete window;
    EXPECT_EQ(ShapedSelector::alive(), before - 1);
    EXPECT_FALSE(hasObjectSelectorMaker());
    EXPECT_EQ(makeObjectSelector(w.frame.frame), nullptr);
}
