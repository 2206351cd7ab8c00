// The aspect windows' pieces under Xvfb: the import list over an aspect and
// a definition built in code (names found through alternatives, missing
// items marked and locked, only checked items kept), and the dependency
// dialog answered through the X server.

#include "app/gui/browser/CalAspectOpenModel.h"
#include "app/gui/browser/UserScalarDepsDialog.h"
#include "app/gui/browser/tests/BrowserGuiWorld.h"

#include "ecu/definition/VynObjectId.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>

#include <map>
#include <string>
#include <vector>

namespace browser_gui_test {
namespace {

using vorn::String;

// An aspect kept in memory: groups by kind in the order first added.
class MemoryAspect : public ImportedAspect {
public:
    // Every item gets the same single value 0.0, so the value text is what tells items apart. A
    // kind enters the visiting order only when its first item is added: two maps and then a table
    // give two kinds in the order and three items. The returned pointer shares the item with its
    // group.
    ItemPtr add(int kind, const char* name, std::vector<const char*> alternatives, const char* value) {
        auto item = std::make_shared<vorncom::CalibrationAspectItem>();
        item->name = String(name);
        for (const char* a : alternatives) item->altNames.push_back(String(a));
        item->values.push_back(vorncom::Var(0.0));
        item->valueTexts.push_back(String(value));
        if (std::find(m_order.begin(), m_order.end(), kind) == m_order.end()) m_order.push_back(kind);
        m_groups[kind].push_back(item);
        return item;
    }
    // Visits kind by kind, so a map added after a table would still come with the other maps. The
    // lookup cannot fail, since a kind is put in the order together with its group. The loop runs
    // over the live group, so a visitor must not remove items while it is being called.
    void forEachItem(const std::function<void(int, const ItemPtr&)>& visit) const override {
        for (int kind : m_order)
            for (const ItemPtr& item : m_groups.at(kind)) visit(kind, item);
    }
    // Compares pointers, not names, so a second item of the same name would stay. A group that
    // becomes empty keeps its place in the order and is simply visited with no items.
    void removeItem(int kind, const ItemPtr& item) override { std::erase(m_groups[kind], item); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        forEachItem([&](int, const ItemPtr& item) { out.push_back(vorn::toUtf8(item->name)); });
        return out;
    }

private:
    std::vector<int> m_order;
    std::map<int, std::vector<ItemPtr>> m_groups;
};

// Three items cover the three cases: row 0 is found through an alternative name, row 1 is not
// found at all, row 2 is found by its own name.
TEST(CalAspectOpenModel, FindsItemsByAlternativeNamesAndLocksTheMissingOnes) {
    BrowserGuiWorld world;
    MemoryAspect aspect;
    // The definition has no map "Fuel Old" or "Fuel Older", so the match has to come from the
    // second alternative.
    aspect.add(vorncom::kObjMap, "Fuel Old", {"Fuel Older", "Fuel"}, "12");
    // "Spark" exists in this world only as a category, which must not count as a map.
    aspect.add(vorncom::kObjMap, "Spark", {"Ignition"}, "7");
    aspect.add(vorncom::kObjTable, "Boost", {}, "3");
    auto* model = new CalAspectOpenModel(aspect, world.definition.get());
    // Declared after the world and the aspect, so this hold on the model ends before the two
    // objects it was built from are destroyed.
    vorn::RefCountedGuardedPtr<vorn::Model> keep(model);
    const auto cell = [&](int row, int column, int role = vorn::DisplayRole) {
        return vorn::toUtf8(model->text(vorn::ModelIndex(row, column), role));
    };
    ASSERT_EQ(model->rowCount(vorn::rootIndex()), 3);
    // A found item shows the name it has in the destination, not the stored "Fuel Old".
    EXPECT_EQ(cell(0, 0), "Fuel");
    EXPECT_EQ(model->data(vorn::ModelIndex(0, 0), vorn::CheckStateRole).toBool(), true);
    EXPECT_EQ(cell(0, 2), "Map");
    EXPECT_EQ(cell(2, 2), "Table");
    EXPECT_EQ(model->data(vorn::ModelIndex(0, 0), vorn::IconRole).type(), vorn::Variant::Icon);
    EXPECT_EQ(cell(0, 0, vorn::ToolTipRole), "");

    // The missing item keeps its stored name, unchecked, on every column.
    EXPECT_EQ(cell(1, 0), "Spark");
    EXPECT_EQ(model->data(vorn::ModelIndex(1, 0), vorn::CheckStateRole).toBool(), false);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(cell(1, column, vorn::ToolTipRole), "Item is missing in the destination ECU");
    // The lock is enforced in the model itself: the check is refused even when no grid stands in
    // between.
    EXPECT_FALSE(model->setData(vorn::ModelIndex(1, 0), vorn::CheckStateRole, vorn::Variant(true)));
    // The colour is passed in and changed in place: white keeps its red at 255 while green and
    // blue drop to 178, a light red. For the found row 0 the answer is false.
    vorn::ColourRgba white{255, 255, 255, 255};
    EXPECT_TRUE(model->adjustColour(1, vorn::BackgroundColourRole, white));
    EXPECT_EQ(white.red, 255);
    EXPECT_EQ(white.green, 178);
    EXPECT_EQ(white.blue, 178);
    vorn::ColourRgba other{10, 20, 30, 255};
    EXPECT_FALSE(model->adjustColour(0, vorn::BackgroundColourRole, other));
    // 37 is 5 + 32, so the first column, which carries the check mark, differs from the second by
    // exactly one flag bit.
    EXPECT_EQ(model->flags(vorn::ModelIndex(0, 0)), 37u);
    EXPECT_EQ(model->flags(vorn::ModelIndex(0, 1)), 5u);

    // Unchecking a found item leaves it out with the missing one.
    EXPECT_TRUE(model->setData(vorn::ModelIndex(2, 0), vorn::CheckStateRole, vorn::Variant(false)));
    // Setting the state the row already has reports false, as nothing changed.
    EXPECT_FALSE(model->setData(vorn::ModelIndex(2, 0), vorn::CheckStateRole, vorn::Variant(false)));
    // Removal acts on the aspect, not just on the list: "Spark" goes as missing, "Boost" as
    // unchecked. The item that stays keeps its stored name, although the list showed it as "Fuel".
    model->removeUncheckedItems();
    EXPECT_EQ(aspect.names(), (std::vector<std::string>{"Fuel Old"}));

    // Shown in a grid whose first column the model draws.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "import");
    auto* grid = new vorn::gui::wx::StandardItemGrid(frame);
    grid->setModel(model);
    grid->setDefaultRenderer(model, false);
    frame->SetClientSize(400, 200);
    frame->Show();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([frame] { return frame->IsShownOnScreen(); }));
    // Being shown does not mean being painted, so the loop runs on for a moment before the pixels
    // are read.
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(200));
    vorn::testing_support::ScreenPixels pixels(frame);
    const wxString folder(VORN_BROWSER_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(pixels.image().SaveFile(folder + "/aspect-import-list.png", wxBITMAP_TYPE_PNG));
    // The grid lets go of the model while both still exist; the model outlives the window through
    // the hold taken above.
    grid->setModel(nullptr);
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(frame));
}

TEST(CalAspectOpenModel, AnEmptyAspectListsNothing) {
    BrowserGuiWorld world;
    MemoryAspect aspect;
    auto* model = new CalAspectOpenModel(aspect, world.definition.get());
    vorn::RefCountedGuardedPtr<vorn::Model> keep(model);
    EXPECT_EQ(model->rowCount(vorn::rootIndex()), 0);
    model->removeUncheckedItems();
    EXPECT_TRUE(aspect.names().empty());
}

using DepsDriver = vorn::testing_support::ModalDriver<UserScalarDepsDialog>;

TEST(UserScalarDepsDialog, TheUncheckedEntriesAreDroppedAfterOkAndNothingChangesOnCancel) {
    BrowserGuiWorld world;
    // The list is both input and result: the call takes the unchecked entries out of this vector.
    std::vector<vorncom::MetaObject*> offered{world.fuel, world.boost};
    {
        // Runs inside the open dialog, where both entries start checked. Unchecking index 1 drops
        // the Boost table, which leaves only Fuel.
        std::vector<DepsDriver::Step> steps{[](UserScalarDepsDialog* d) {
            EXPECT_EQ(vorn::toUtf8(vorn::String(d->GetTitle())), "Add User Scalar Dependencies");
            vorn::StandardItemModel& items = d->grid()->items();
            ASSERT_EQ(items.count(), 2);
            EXPECT_TRUE(items.itemAt(0)->isChecked());
            EXPECT_TRUE(items.itemAt(1)->isChecked());
            EXPECT_EQ(items.itemAt(0)->flags, 37u);
            items.setData(items.index(1, 0, vorn::rootIndex()), vorn::CheckStateRole, vorn::Variant(false));
        }};
        // The OK click is appended after the unchecking step, since the steps run in order and OK
        // closes the dialog.
        for (auto& step : DepsDriver::clickId(wxID_OK)) steps.push_back(step);
        DepsDriver driver(steps);
        EXPECT_TRUE(chooseUserScalarDependencies(nullptr, offered));
    }
    EXPECT_EQ(offered, (std::vector<vorncom::MetaObject*>{world.fuel}));
    {
        // The driver must exist before the modal call, which returns only once the dialog is
        // answered. This round starts from the one entry left by the first.
        DepsDriver driver(DepsDriver::clickId(wxID_CANCEL));
        EXPECT_FALSE(chooseUserScalarDependencies(nullptr, offered));
    }
    EXPECT_EQ(offered, (std::vector<vorncom::MetaObject*>{world.fuel}));
}

}  // namespace
}  // namespace browser_gui_test
