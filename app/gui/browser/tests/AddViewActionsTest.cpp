// The add-view commands of the object menus, over a fake view operation:
// each run hands the operation the main frame's session, the remembered
// object and the page current when it runs.
#include "app/gui/browser/AddViewActions.h"
#include "app/gui/browser/tests/BrowserGuiWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace browser_gui_test {
namespace {

struct Call {
    Session* session;
    vorncom::MetaObject* object;
    vorn::WorkPage* page;
    bool operator==(const Call&) const = default;
};
std::vector<Call>& calls() {
    static std::vector<Call> list;
    return list;
}

vorn::DockedViewPtr fakeAddView(Session* session, vorncom::MetaObject* object, vorn::WorkPage* page) {
    calls().push_back({session, object, page});
    return vorn::DockedViewPtr();
}
vorn::DockedViewPtr fakeAddLogMapView(Session* session, vorncom::LogMap* logMap, vorn::WorkPage* page) {
    calls().push_back({session, logMap, page});
    return vorn::DockedViewPtr();
}

// Stand-ins that are only compared, never used.
template <class T>
T* token(int& storage) {
    return reinterpret_cast<T*>(&storage);
}

class AddViewActionsTest : public ::testing::Test {
protected:
    AddViewActionsTest() {
        calls().clear();
        setAddViewContext({[this] { return token<Session>(sessionToken); }, [this] { return current; }});
    }
    ~AddViewActionsTest() override {
        setAddViewContext({});
        calls().clear();
    }
    int sessionToken = 0, firstPage = 0, secondPage = 0;
    vorn::WorkPage* current = nullptr;
    BrowserGuiWorld world;
};

TEST_F(AddViewActionsTest, AClosureRunTwiceAddsTwoViewsToThePageCurrentWhenItRuns) {
    current = token<vorn::WorkPage>(firstPage);
    const std::function<void()> command = AddObjectClosure<&fakeAddView>(world.fuel);
    std::function<void()> copy = command;  // copies share the object, own nothing
    current = token<vorn::WorkPage>(secondPage);  // switched after the menu was built
    command();
    copy();
    Session* session = token<Session>(sessionToken);
    EXPECT_EQ(calls(), (std::vector<Call>{{session, world.fuel, current}, {session, world.fuel, current}}));
}

TEST_F(AddViewActionsTest, TheTypedClosureHandsItsLogMap) {
    vorncom::LogMap lambda(world.definition.get());
    current = token<vorn::WorkPage>(firstPage);
    AddObjectClosureT<vorncom::LogMap, &fakeAddLogMapView> command(&lambda);
    command();
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].object, &lambda);
    EXPECT_EQ(calls()[0].page, current);
}

TEST_F(AddViewActionsTest, TheMenusClosuresRememberTheirObject) {
    EXPECT_EQ(AddGridClosure(world.fuel).object(), world.fuel);
    EXPECT_EQ(AddGraphClosure(world.fuel).object(), world.fuel);
    EXPECT_EQ(AddSiteTargetClosure(world.boost).object(), world.boost);
    vorncom::LogMap lambda(world.definition.get());
    EXPECT_EQ(AddLogMapControlClosure(&lambda).object(), &lambda);
    // Without a frame's page the view creation functions' current page is
    // asked; none here.
    setAddViewContext({});
    EXPECT_EQ(addViewSession(), nullptr);
    EXPECT_EQ(addViewCurrentPage(), nullptr);
}

}  // namespace
}  // namespace browser_gui_test
