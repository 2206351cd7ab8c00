// The view creation functions over fake view classes registered under the
// real class names: each creator's class and title, captions and script
// identifiers, grid and graph views of tables and maps placed on the current
// page, a live view reused instead of a second one, gauges that ask for a
// channel, and nothing made without a session, a parent or a page.
#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/ClassRegistry.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::TestFrame;

// A view of any class name: it records what the creators hand it, and the
// model views among them keep themselves in their class's live list.
class FakeView : public AppViewPanel, public ICreatedView {
public:
    // Inside the body className is the parameter, which hides the member of the same name; both
    // hold the same text. The live list is keyed by that text, so one C++ class can stand in for
    // many view classes.
    FakeView(wxWindow* parent, const String& className) : AppViewPanel(parent, "FakeView"), className(className) {
        addLiveView(className, this);
    }
    // Must use the name given to addLiveView(), so className may not change during the view's
    // life. The member is still valid here, as members are destroyed after the destructor body.
    ~FakeView() override { removeLiveView(className, this); }

    void setCaption(const String& text) override { caption = text; }
    void setCommandName(const String& name) override { command = name; }
    void setObjectModel(IMetaObjectModel* m) override { model = m; }
    IMetaObjectModel* objectModel() const override { return model; }
    void setSlice(int axis, int index) override { slice = {axis, index}; }
    void setChannel(vorncom::MetaObject* object) override { channel = object; }
    void setWizardPath(const String& path) override { wizard = path; }
    // Follows the channel at the time of the call: a channel named "RPM" gives "RPM Tacho", and no
    // channel gives an empty string.
    String defaultTitle() override { return channel ? channel->name() + String(" Tacho") : String(); }

    String className;
    String caption;
    String command;
    // Borrowed, as the channel is: the tests keep these objects on the stack and the view never
    // deletes them.
    IMetaObjectModel* model = nullptr;
    // The starting pair doubles as the sign that setSlice() was never called.
    std::pair<int, int> slice{-1, -1};
    vorncom::MetaObject* channel = nullptr;
    String wizard;
};

// One registration per distinct class name of the creators' table, and the
// model view classes.
// Made again for every fixture: other tests of the program register
// their own views under some of these names.
void registerFakes() {
    // A set, because several kinds may share a class name and each name is to be registered once.
    std::set<std::string> names;
    for (const ViewKind& kind : viewKinds()) names.insert(kind.className);
    for (const char* name : {"MapGridPanel", "TableGridPanel", "Graph3D", "TableGraphView", "MapSliceView",
                             "MapSiteTargetView", "LogMapControlView"})
        names.insert(name);
    for (const std::string& name : names) {
        // The factory keeps its own copy of the name, since it is called long after this loop
        // variable has gone.
        const String className = String::FromUTF8(name);
        // Each fake class name needs its own type for the registry's
        // writing names; the creators only look names up.
        ViewRegistry::instance().registerClass(typeid(void), className,
                                               [className](wxWindow* p) { return new FakeView(p, className); });
    }
}

// The axis count is what the creators choose a class by: in these tests 1 leads to the table views
// and 2 to the map views. The title becomes the front of the view's title, as in "Fuel" and "Fuel
// Grid".
class FakeModel : public IMetaObjectModel {
public:
    FakeModel(int axes, const char* name) : m_axes(axes), m_name(name) {}
    int axisCount() const override { return m_axes; }
    String title() const override { return m_name; }

private:
    int m_axes;
    String m_name;
};

// The declaration order matters: the ECU is handed raw pointers to the definition and the
// calibration, and being declared last it is destroyed first.
struct LoadedEcu {
    LoadedEcu() {
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
    }
    vorncom::test::Definition definition;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
};

// Sets up a loaded session, one page and the hooks the creators call. The session takes the
// address of loaded.ecu, so loaded has to stay declared before it.
struct Fixture {
    Fixture() : frame("view creation", wxSize(900, 700)), session(&loaded.ecu, nullptr, Session::kPrivate) {
        registerFakes();
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        ViewCreationHooks hooks;
        // The hooks are set for the whole program and capture this fixture, so they must not
        // outlive it.
        hooks.currentWorkPage = [this] { return page; };
        // Stands in for the picker dialog: it notes each title asked for and answers at once with
        // picked, where null means that the user cancelled.
        hooks.pickObject = [this](wxWindow*, vorncom::Vyn*, const String& title) {
            pickerTitles.push_back(title);
            return picked;
        };
        // A recognisable prefix shows that a title came through this hook and not straight from
        // the command name.
        hooks.commandLabel = [](const String& name) { return String("Label of ") + name; };
        setViewCreationHooks(hooks);
    }
    // Puts empty hooks in place of those holding a pointer to this fixture, so a later test cannot
    // call into a destroyed one.
    ~Fixture() { setViewCreationHooks(ViewCreationHooks()); }

    // Counts what is docked on the page, which tells a view that was placed from one that was only
    // created.
    size_t windows() const {
        std::vector<DockComponent*> out;
        page->dockArea().getChildren(out);
        return out.size();
    }
    // Goes by way of the view's window and gives null both for no view and for a view of another
    // class.
    static FakeView* fake(AppView* view) { return view ? dynamic_cast<FakeView*>(view->viewWindow()) : nullptr; }

    TestFrame frame;
    LoadedEcu loaded;
    Session session;
    WorkPage* page;
    vorncom::MetaObject* picked = nullptr;
    std::vector<String> pickerTitles;
};

// Walks the whole table of kinds, so a new entry is covered without a change here.
TEST(ViewCreation, EachKindIsMadeOfItsClassWithItsDefaultTitle) {
    Fixture f;
    for (const ViewKind& kind : viewKinds()) {
        SCOPED_TRACE(kind.creator);
        AppView* view = nullptr;
        DockedViewPtr docked = createViewOfKind(kind.creator, &f.session, f.page, &view);
        ASSERT_TRUE(docked);
        FakeView* made = Fixture::fake(view);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className, String(kind.className));
        EXPECT_EQ(view->title(), String(kind.defaultTitle));
        EXPECT_EQ(docked->title(), String(kind.defaultTitle));
        EXPECT_EQ(view->session(), &f.session);
        // The creators only make the docked window and do not place it on the page, so each round
        // has to dispose of its own.
        destroyDockedWindow(docked.get());
    }
    // The loop above compares the views with the table itself and would accept a wrong title in
    // it. These literal titles check the table's content.
    const std::pair<const char*, const char*> some[] = {
        {"createPotView", "Dial"}, {"createImageView", "Image"}, {"createAspectSelectorView", "Aspect"},
        {"createCanReceiveView", "CAN Receive"}, {"createOptionsFullListView", "Option Full List"}};
    for (auto [creator, title] : some) {
        // Fatal, because the next line dereferences the result.
        ASSERT_NE(findViewKind(creator), nullptr) << creator;
        EXPECT_EQ(String(findViewKind(creator)->defaultTitle), String(title));
    }
}

TEST(ViewCreation, CaptionedControlsTakeTheirCaptionTitleAndScriptIdentifier) {
    Fixture f;
    using Creator = DockedViewPtr (*)(Session*, wxWindow*, AppView**, const String&);
    // Caption is what goes in; the rest is expected to come out. The title falls back to the
    // kind's default for an empty caption, and shownCaption is what the control itself receives,
    // which is empty for the combo box and the script grid.
    struct Case {
        const char* name;
        Creator create;
        String caption;
        String title;
        std::string scriptId;
        String shownCaption;
    };
    // The identifiers are a prefix for the kind and the caption in lower case with underscores for
    // spaces: "Fan On" on a check box gives "checkbox_fan_on". The script grid is the exception
    // and keeps "Data Grid" unchanged.
    const Case cases[] = {
        {"check box", &createCheckBoxView, "Fan On", "Fan On", "checkbox_fan_on", "Fan On"},
        {"check box without caption", &createCheckBoxView, "", "Check Box", "", ""},
        {"button", &createButtonView, "Go", "Go", "button_go", "Go"},
        {"radio", &createRadioButtonView, "Map 2", "Map 2", "radio_map_2", "Map 2"},
        {"toggle", &createToggleButtonView, "Boost", "Boost", "toggle_boost", "Boost"},
        {"combo box shows no caption of its own", &createComboBoxView, "Mode", "Mode", "cbox_mode", ""},
        {"label", &createLabelView, "Notes", "Notes", "label_notes", "Notes"},
        {"script grid keeps the caption as its identifier", &createScriptGridView, "Data Grid", "Data Grid",
         "Data Grid", ""},
        {"script grid without caption", &createScriptGridView, "", "Grid", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppView* view = nullptr;
        DockedViewPtr docked = c.create(&f.session, f.page, &view, c.caption);
        ASSERT_TRUE(docked);
        EXPECT_EQ(view->title(), c.title);
        EXPECT_EQ(docked->title(), c.title);
        // An empty expectation means the identifier is not checked for that case, not that it has
        // to be empty.
        if (!c.scriptId.empty()) {
            EXPECT_EQ(view->scriptId(), c.scriptId);
        }
        EXPECT_EQ(Fixture::fake(view)->caption, c.shownCaption);
        destroyDockedWindow(docked.get());
    }
    AppView* view = nullptr;
    // The action button is given a command name in place of a caption. The label from the hook
    // becomes the title, while the view keeps the raw name for running the command.
    DockedViewPtr action = createActionButtonView(&f.session, f.page, &view, String("actions/openCalibration"));
    ASSERT_TRUE(action);
    EXPECT_EQ(view->title(), String("Label of actions/openCalibration"));
    EXPECT_EQ(Fixture::fake(view)->command, String("actions/openCalibration"));
    EXPECT_TRUE(Fixture::fake(view)->caption.empty());
    // Built from the label, not from the command name; the slash is turned into an underscore just
    // as the spaces are.
    EXPECT_EQ(view->scriptId(), "button_label_of_actions_opencalibration");
    destroyDockedWindow(action.get());
}

TEST(ViewCreation, GridViewsOfTablesAndMapsOpenOnTheCurrentPage) {
    Fixture f;
    FakeModel table(1, "Idle Speed");
    FakeModel map(2, "Fuel");
    AppView* view = nullptr;
    // With a null page the view goes to the page that the currentWorkPage hook returns.
    DockedViewPtr tableGrid = addGridViewToPage(&f.session, &table, nullptr);
    ASSERT_TRUE(tableGrid);
    view = AppView::viewOfComponent(tableGrid.get());
    EXPECT_EQ(Fixture::fake(view)->className, String("TableGridPanel"));
    EXPECT_EQ(view->title(), String("Idle Speed Grid"));
    EXPECT_EQ(Fixture::fake(view)->model, &table);
    DockedViewPtr mapGrid = addGridViewToPage(&f.session, &map, nullptr);
    ASSERT_TRUE(mapGrid);
    EXPECT_EQ(Fixture::fake(AppView::viewOfComponent(mapGrid.get()))->className, String("MapGridPanel"));
    EXPECT_EQ(f.windows(), 2u);
    EXPECT_EQ(WorkPage::pageOfComponent(mapGrid.get()), f.page);
    // The second goes to the free space beside the first.
    EXPECT_NE(mapGrid->layout().horz.position + mapGrid->layout().vert.position, 0);
}

TEST(ViewCreation, AskingForTheGraphOfAMapTwiceActivatesTheFirstGraph) {
    Fixture f;
    FakeModel map(2, "Fuel");
    FakeModel other(2, "Spark");
    DockedViewPtr grid = addGridViewToPage(&f.session, &map, f.page);
    // The graph is asked for on behalf of this grid's view, and no page is passed.
    AppView* requester = AppView::viewOfComponent(grid.get());
    DockedViewPtr first = showOrAddMapGraphView(&f.session, &map, requester);
    ASSERT_TRUE(first);
    EXPECT_EQ(Fixture::fake(AppView::viewOfComponent(first.get()))->className, String("Graph3D"));
    EXPECT_EQ(AppView::viewOfComponent(first.get())->title(), String("Fuel Graph"));
    // An empty result here means that a live graph was found, not that the call failed. The window
    // count tells the two apart: it stays at 2, the grid and the first graph.
    EXPECT_FALSE(showOrAddMapGraphView(&f.session, &map, requester)) << "the live graph is reused";
    EXPECT_EQ(f.windows(), 2u);
    EXPECT_TRUE(showOrAddMapGraphView(&f.session, &other, requester)) << "another object gets its own graph";
    EXPECT_EQ(f.windows(), 3u);
}

TEST(ViewCreation, SlicesKeepTheirDefaultSliceForAxisMinusOne) {
    Fixture f;
    FakeModel map(2, "Fuel");
    AppView* view = nullptr;
    // Axis -1 means that no slice is chosen, so the index 4 is ignored and setSlice() is not
    // called.
    DockedViewPtr plain = createSliceView(&f.session, f.page, &map, -1, 4, &view);
    ASSERT_TRUE(plain);
    EXPECT_EQ(Fixture::fake(view)->slice, std::make_pair(-1, -1));
    EXPECT_EQ(view->title(), String("Fuel Slice"));
    // The call overwrites view, which is why the checks on the first slice come before it.
    DockedViewPtr set = createSliceView(&f.session, f.page, &map, 1, 3, &view);
    EXPECT_EQ(Fixture::fake(view)->slice, std::make_pair(1, 3));
    destroyDockedWindow(plain.get());
    destroyDockedWindow(set.get());
}

TEST(ViewCreation, GaugesAskForAChannelAndMakeNothingWithoutOne) {
    Fixture f;
    // Passed by reference to the creator: a null pointer makes it ask, and a set one is used and
    // then reset.
    vorncom::MetaObject* channel = nullptr;
    EXPECT_FALSE(createTachoView(&f.session, f.page, channel));
    EXPECT_EQ(f.pickerTitles, std::vector<String>{String("Pick Channel")});
    EXPECT_EQ(f.windows(), 0u) << "a cancelled picker leaves the page as it was";

    // A choice that is no channel counts as none.
    vorncom::test::FixedAxis axis(4);
    // An axis is an object the picker can return but not a channel. The picker is therefore asked
    // a second time, and its answer is refused.
    f.picked = &axis;
    EXPECT_FALSE(createTachoView(&f.session, f.page, channel));
    EXPECT_EQ(f.pickerTitles.size(), 2u);
    EXPECT_EQ(f.windows(), 0u);

    // A channel chosen beforehand is taken and cleared, and the caption
    // follows the title that now names the channel.
    vorncom::Parameter rpm(f.loaded.definition.get(), String("RPM"), vorncom::EcuDataRef{0x1000, 1, 0});
    // From here on picked still holds the axis, so a view showing the RPM channel proves that the
    // picker was bypassed.
    channel = &rpm;
    AppView* view = nullptr;
    DockedViewPtr tacho = createTachoView(&f.session, f.page, channel, &view);
    ASSERT_TRUE(tacho);
    EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(Fixture::fake(view)->channel, &rpm);
    EXPECT_EQ(Fixture::fake(view)->className, String("TachoView"));
    EXPECT_EQ(f.pickerTitles.size(), 2u) << "a channel given beforehand is not asked for";
    destroyDockedWindow(tacho.get());
}

TEST(ViewCreation, NothingIsMadeWithoutParentSessionDefinitionOrPage) {
    Fixture f;
    FakeModel table(1, "Idle");
    // These calls leave out one requirement at a time: the session, the parent, the session's ECU
    // and, last, a registered class. Each has to give an empty pointer without throwing.
    EXPECT_FALSE(createGridView(nullptr, f.page, &table));
    EXPECT_FALSE(createGridView(&f.session, nullptr, &table));
    Session empty(nullptr, nullptr, Session::kPrivate);
    EXPECT_FALSE(createGridView(&empty, f.page, &table));
    EXPECT_FALSE(createDockedView(String("NoSuchView"), &f.session, f.page, String("x")));

    // Empty hooks leave no current page, so a null page argument can no longer be resolved. Naming
    // the page as parent, as done next, still works.
    setViewCreationHooks(ViewCreationHooks());
    EXPECT_FALSE(addGridViewToPage(&f.session, &table, nullptr)) << "no current page";
    DockedViewPtr made = createGridView(&f.session, f.page, &table);
    ASSERT_TRUE(made);
    // A weak reference turns null when the window is destroyed, so it can be asked about a view
    // that may already be gone.
    wxWeakRef<wxWindow> view(made->activeInfo()->window());
    // Without a page nothing is placed, and the docked window remains held by made alone.
    EXPECT_EQ(placeInPage(nullptr, made.get()), nullptr);
    made = nullptr;
    EXPECT_EQ(f.windows(), 0u);
    // The window need not be gone at the moment the pointer is released, so the event loop is run
    // until the weak reference clears, for at most 30 seconds.
    EXPECT_TRUE(testing_support::runLoopUntil([&view] { return !view.get(); }, std::chrono::seconds(30)))
        << "the view went with its docked window";
}

}  // namespace
}  // namespace vorn
