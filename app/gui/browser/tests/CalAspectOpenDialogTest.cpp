// Opening a calibration aspect under Xvfb: the item-selection dialog over an
// aspect kept in memory and the definition built in code, and the import
// flow with its file dialog, loader, problem report and tab opening
// replaced by recording stand-ins.

#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/browser/CalAspectOpenModel.h"
#include "app/gui/browser/tests/BrowserGuiWorld.h"

#include "app/base/core/AutomationBoxes.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace browser_gui_test {
namespace {

using vorn::String;
using Driver = vorn::testing_support::ModalDriver<CalAspectOpenDialog>;

// Keeps its items in the order they were added, each paired with its object kind. The dialog
// visits and removes items, and applyTo then writes down what is left, without a real file or ECU.
class FileAspect : public OpenedAspect {
public:
    std::string tab;
    std::vector<std::string> applyWarnings;
    // Where the written items' names go: the flow destroys the aspect.
    std::vector<std::string>* applied = nullptr;

    void add(int kind, const char* name) {
        auto item = std::make_shared<vorncom::CalibrationAspectItem>();
        item->name = String(name);
        item->values.push_back(vorncom::Var(1.0));
        item->valueTexts.push_back(String("1"));
        m_items.emplace_back(kind, item);
    }
    void forEachItem(const std::function<void(int, const ItemPtr&)>& visit) const override {
        for (const auto& [kind, item] : m_items) visit(kind, item);
    }
    // Matches by pointer and ignores the kind, so two items of one name stay distinct. It erases
    // from the vector that forEachItem walks; a visitor must therefore gather what it wants
    // removed and call this after the visit, or the loop's iterators become invalid.
    void removeItem(int, const ItemPtr& item) override {
        std::erase_if(m_items, [&](const auto& entry) { return entry.second == item; });
    }
    bool hasTabFile() const override { return !tab.empty(); }
    String tabFile() const override { return String(tab.c_str()); }
    // The names recorded are those still in m_items, so a test sees which items were removed
    // before the write. With Fuel and Boost added and Boost removed, applied receives Fuel alone.
    // Without a target list nothing is recorded, while the warnings are still appended to what the
    // caller's list already holds.
    void applyTo(vorncom::Ecu*, std::vector<String>& warnings) override {
        for (const auto& entry : m_items)
            if (applied) applied->push_back(vorn::toUtf8(entry.second->name));
        for (const std::string& w : applyWarnings) warnings.push_back(String(w.c_str()));
    }

private:
    std::vector<std::pair<int, ItemPtr>> m_items;
};

// The flow's services recording what they were asked.
struct Services {
    // Points into owned so that a test can fill the aspect before the flow runs. Once the flow has
    // taken and destroyed the aspect the pointer must not be used, which is why results are read
    // from applied instead.
    FileAspect* aspect = nullptr;  // handed out by the loader (once), then gone
    std::unique_ptr<FileAspect> owned;
    std::vector<std::string> applied;
    std::vector<std::string> loadWarnings;
    std::vector<std::string> reported;
    std::vector<std::string> openedTabs;
    std::vector<std::string> startFolders;
    std::string chosen;
    bool failLoad = false;

    Services() {
        owned = std::make_unique<FileAspect>();
        aspect = owned.get();
        aspect->applied = &applied;
        CalAspectOpening s;
        s.load = [this](const String&, std::vector<String>& warnings) -> std::unique_ptr<OpenedAspect> {
            if (failLoad) throw vorn::Exception(String("Not an aspect file"));
            for (const std::string& w : loadWarnings) warnings.push_back(String(w.c_str()));
            // Moving leaves owned null: a second load through the same Services would hand back a
            // null aspect. The lambda's return type is spelled out because owned holds the derived
            // class and has to convert to the interface pointer.
            return std::move(owned);
        };
        s.reportProblems = [this](const std::vector<String>& warnings) {
            for (const String& w : warnings) reported.push_back(vorn::toUtf8(w));
        };
        s.openTabFile = [this](const String& text, const String& aspectPath) {
            openedTabs.push_back(vorn::toUtf8(text));
            EXPECT_EQ(vorn::toUtf8(aspectPath), "/a/x.aspect") << "the tab's scripts belong to the aspect file";
        };
        s.chooseFile = [this](wxWindow*, const String& title, const String& folder) {
            EXPECT_EQ(vorn::toUtf8(title), "Choose a calibration aspect file to open");
            startFolders.push_back(vorn::toUtf8(folder));
            // An empty chosen becomes an empty path, which stands for a file dialog closed without
            // a choice. The folder is recorded first, so such a call still counts in startFolders.
            return vorn::fromNativePath(chosen);
        };
        setCalAspectOpening(std::move(s));
    }
    ~Services() { setCalAspectOpening(CalAspectOpening()); }
};

std::vector<std::string> shownNames(CalAspectOpenDialog* dialog) {
    std::vector<std::string> out;
    vorn::Model* shown = dialog->grid()->model();
    // Rows are read through the grid's own model, so the names come out in the order the user sees
    // and not in the order the aspect holds them.
    for (int r = 0; r < shown->rowCount(vorn::rootIndex()); ++r)
        out.push_back(vorn::toUtf8(shown->text(shown->index(r, 0, vorn::rootIndex()), vorn::DisplayRole)));
    return out;
}

TEST(CalAspectOpenDialog, TheTabFileBoxFollowsTheAspectAndTheItemsShowInNameOrder) {
    BrowserGuiWorld world;
    for (const bool withTab : {true, false}) {
        SCOPED_TRACE(withTab ? "with a tab file" : "without one");
        FileAspect aspect;
        // Added as Boost, Fuel, Absent and expected as Absent, Boost, Fuel: the names are sorted
        // across the kinds, with the table Boost between the two maps.
        aspect.add(vorncom::kObjTable, "Boost");
        aspect.add(vorncom::kObjMap, "Fuel");
        aspect.add(vorncom::kObjMap, "Absent");
        if (withTab) aspect.tab = "<template><tabs/></template>";
        auto* dialog = new CalAspectOpenDialog(nullptr, aspect, String("/a/x.aspect"), world.definition.get());
        EXPECT_EQ(dialog->GetTitle(), "Open Calibration Aspect : Item Selection");
        EXPECT_EQ(dialog->loadTabBox()->IsEnabled(), withTab);
        EXPECT_EQ(dialog->loadTabBox()->GetValue(), withTab);
        EXPECT_EQ(dialog->loadTabFile(), withTab);
        EXPECT_EQ(shownNames(dialog), (std::vector<std::string>{"Absent", "Boost", "Fuel"}));
        EXPECT_EQ(dialog->cancelButton()->GetId(), CalAspectOpenDialog::kCancelId);
        dialog->Destroy();
        // Destroy() on a top-level window defers the deletion to the event loop. Running it for a
        // moment lets the dialog go while the aspect of this pass still exists.
        vorn::testing_support::runLoopFor(std::chrono::milliseconds(20));
    }
}

TEST(CalAspectOpenDialog, ApplyWritesTheCheckedItemsAndOpensTheTabOnlyWhenAsked) {
    BrowserGuiWorld world;
    struct Case {
        const char* name;
        bool keepTab;
        bool cancel;
        std::vector<std::string> applied;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        {"apply with the tab box checked", true, false, {"Fuel"}, {"<template><tabs/></template>"}},
        {"apply with the tab box cleared", false, false, {"Fuel"}, {}},
        {"cancel after changing marks", true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Services services;
        FileAspect* aspect = services.aspect;
        aspect->add(vorncom::kObjMap, "Fuel");
        aspect->add(vorncom::kObjTable, "Boost");
        aspect->tab = "<template><tabs/></template>";
        services.loadWarnings = {"Unknown units of Boost"};
        // Installed before the call below, which blocks in the dialog's modal loop; the step runs
        // inside that loop. The mark is cleared in the cancel case as well, to show that changed
        // marks have no effect without apply.
        Driver driver({[&c](CalAspectOpenDialog* d) {
            // Boost sorts first: its mark is cleared.
            CalAspectOpenModel* model = d->model();
            for (int r = 0; r < int(model->rows().size()); ++r)
                if (model->rows()[size_t(r)].name == String("Boost"))
                    model->setData(vorn::ModelIndex(r, 0), vorn::CheckStateRole, vorn::Variant(false));
            d->loadTabBox()->SetValue(c.keepTab);
            if (c.cancel)
                d->EndModal(CalAspectOpenDialog::kCancelId);
            else
                d->apply();
        }});
        vorn::AutomationCallScope boxes;
        applyCalibrationAspect(nullptr, world.ecuObject.get(), world.definition.get(), String("/a/x.aspect"));
        // The loader's warning is expected in the cancelled case too, since it concerns reading
        // the file and not what is written.
        EXPECT_EQ(services.reported, (std::vector<std::string>{"Unknown units of Boost"}));
        EXPECT_EQ(services.applied, c.applied);
        EXPECT_EQ(services.openedTabs, c.tabs);
        EXPECT_EQ(boxes.text(), "");
    }
}

TEST(CalAspectOpenDialog, ApplyWarningsAreCollectedIntoOneMessageAndALoadFailureIsShown) {
    BrowserGuiWorld world;
    {
        Services services;
        services.aspect->add(vorncom::kObjMap, "Fuel");
        services.aspect->applyWarnings = {"Fuel: too many values", "Fuel: clipped"};
        Driver driver({[](CalAspectOpenDialog* d) { d->apply(); }});
        vorn::AutomationCallScope boxes;
        applyCalibrationAspect(nullptr, world.ecuObject.get(), world.definition.get(), String("/a/x.aspect"));
        EXPECT_NE(boxes.text().find("There were some warnings raised when applying the aspect file."),
                  std::string::npos)
            << boxes.text();
    }
    {
        Services services;
        services.failLoad = true;
        vorn::AutomationCallScope boxes;
        applyCalibrationAspect(nullptr, world.ecuObject.get(), world.definition.get(), String("/a/bad.aspect"));
        EXPECT_NE(boxes.text().find("Not an aspect file"), std::string::npos) << boxes.text();
        EXPECT_TRUE(services.reported.empty());
    }
}

TEST(CalAspectOpenDialog, TheChosenFolderStartsTheNextChoiceAndNoChoiceImportsNothing) {
    BrowserGuiWorld world;
    Services services;
    const vorn::testing_support::TempFolder folder("aspect-open");
    std::filesystem::create_directories(folder.file("kept"));
    services.chosen = folder.file("kept/engine.aspect");
    services.aspect->add(vorncom::kObjMap, "Fuel");
    {
        Driver driver({[](CalAspectOpenDialog* d) { d->EndModal(CalAspectOpenDialog::kCancelId); }});
        openCalibrationAspect(nullptr, nullptr);
    }
    // The second opening has neither a choice nor a driver, and the loader has already given its
    // aspect away, so it must end right after the file dialog. startFolders[1] then shows that the
    // folder was kept although the first dialog was cancelled.
    services.chosen.clear();
    openCalibrationAspect(nullptr, nullptr);
    ASSERT_EQ(services.startFolders.size(), 2u);
    EXPECT_EQ(services.startFolders[1], folder.file("kept"));
    EXPECT_TRUE(services.applied.empty());
}

// An aspect file read back offers the page that was saved with it, as the
// text it was saved as; a file without one offers none.
TEST(CalAspectOpenDialog, AnAspectFileOffersThePageSavedWithIt) {
    const vorn::testing_support::TempFolder folder("aspect-tab");
    const String page(L"<template><tabs><tab name=\"Fuel\"/></tabs></template>");
    for (const bool withPage : {true, false}) {
        SCOPED_TRACE(withPage ? "with a page" : "without a page");
        vorncom::CalibrationAspect saved;
        saved.add(vorncom::kObjMap, String("Fuel"));
        if (withPage) saved.setTabFile(page);
        const String path = vorn::fromNativePath(folder.file(withPage ? "paged.ZolAspectx" : "plain.ZolAspectx"));
        saved.save(path);
        std::vector<String> warnings;
        std::unique_ptr<OpenedAspect> read = readAspectFile(path, warnings);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->hasTabFile(), withPage);
        EXPECT_EQ(read->tabFile(), withPage ? page : String());
    }
}

TEST(CalAspectOpenDialog, ItsSizeIsKeptForTheNextDialog) {
    BrowserGuiWorld world;
    // The settings pointer is shared by the whole process, so the previous one is remembered and
    // put back at the end.
    vorn::Settings* before = vorn::gui::wx::appSettingsObject();
    vorn::gui::wx::setAppSettings(&::appSettings().user);
    FileAspect aspect;
    auto* first = new CalAspectOpenDialog(nullptr, aspect, String("/a/x.aspect"), world.definition.get());
    first->Show();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([first] { return first->IsShownOnScreen(); }));
    first->SetSize(wxSize(520, 610));
    // The window system applies a new size asynchronously; without this wait the dialog could be
    // deleted while it still has its old size.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([first] { return first->GetSize() == wxSize(520, 610); }));
    // delete runs the destructor at once, unlike Destroy(), so the size is stored before the
    // second dialog is built. That one is compared without being shown.
    delete first;
    auto* second = new CalAspectOpenDialog(nullptr, aspect, String("/a/x.aspect"), world.definition.get());
    EXPECT_EQ(second->GetSize(), wxSize(520, 610));
    delete second;
    vorn::gui::wx::setAppSettings(before);
}

}  // namespace
}  // namespace browser_gui_test
