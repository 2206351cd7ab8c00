// The work page's "Add View" entries in real windows over fake view classes
// registered under the real class names: the menu's vocabulary, nothing
// while the page is locked, pickers and prompts that add nothing when
// cancelled or empty, and map views that keep their own frame where gauges
// take the page's.
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/BitmapPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/sizer.h>

#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;

// Stands in for each view class the page can create. All registered names give this one C++ type,
// so the tests tell views apart by className. The setters only store what they are given, which
// lets a test read back the caption or channel an add command handed over.
class AddedFakeView : public AppViewPanel, public ICreatedView {
public:
    AddedFakeView(wxWindow* parent, const String& name) : AppViewPanel(parent, "AddedFakeView"), className(name) {
        SetMinSize(wxSize(100, 70));
    }
    void setCaption(const String& text) override { caption = text; }
    void setChannel(vorncom::MetaObject* object) override { channel = object; }
    void setObjectModel(IMetaObjectModel* m) override { model = m; }
    IMetaObjectModel* objectModel() const override { return model; }
    String className;
    String caption;
    vorncom::MetaObject* channel = nullptr;
    IMetaObjectModel* model = nullptr;
};

// Collects the class names of the kinds table and the map and table classes named here, then
// registers a fake under each. The set drops repeats, so a name found in both sources is
// registered once.
void registerAddedFakes() {
    std::set<std::string> names;
    for (const ViewKind& kind : viewKinds()) names.insert(kind.className);
    for (const char* name : {"MapGridPanel", "TableGridPanel", "MapGraphWin", "Graph3D", "TableGraphView", "MapSliceView",
                             "MapSiteTargetView", "LogMapControlView"})
        names.insert(name);
    for (const std::string& name : names) {
        const String className = String::FromUTF8(name);
        // The factory captures className by value because the registry keeps it after the loop
        // variable is gone, and the fake needs the name it was created under.
        ViewRegistry::instance().registerClass(typeid(void), className,
                                               [className](wxWindow* p) { return new AddedFakeView(p, className); });
    }
}

// Builds an ECU with a definition, a calibration and a session, then a page in a real frame. The
// hooks installed here capture this, so a fixture has to stay where it was constructed for as long
// as they are set.
struct AddFixture {
    AddFixture() : frame("add view", wxSize(1000, 760)) {
        registerAddedFakes();
        // The three maps share one data reference and differ only in name, which is enough for the
        // tests: they pick maps by position in this vector and never read map data.
        for (const char* name : {"Fuel", "Spark", "Boost"})
            maps.push_back(definition->maps().append(
                new vorncom::Map(definition.get(), String(name), vorncom::EcuDataRef{0x200, 1, 0})));
        channel = definition->channels().append(
            new vorncom::Parameter(definition.get(), String("RPM"), vorncom::EcuDataRef{0x40, 2, 0}));
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        WorkPageHooks pageHooks;
        // The session is looked up when the hook is called, not when it is installed.
        pageHooks.currentSession = [this] { return session.get(); };
        setWorkPageHooks(pageHooks);
        AddViewHooks hooks;
        // Answers every picker with the current content of picked, whatever kind of object was
        // asked for. An untouched fixture returns an empty list, which is how the tests play a
        // cancelled picker. The title is recorded first, so a cancelled question still counts as
        // asked.
        hooks.pickObjects = [this](wxWindow*, vorncom::Vyn*, const String& title, AddViewPick) {
            pickerTitles.push_back(title);
            return picked;
        };
        // Records a prompt as "caption / message", for example "Check Box / Enter Label", and
        // returns answer. An answer left empty plays a user who entered no label.
        hooks.promptText = [this](wxWindow*, const String& caption, const String& message) {
            prompts.push_back(caption + String(" / ") + message);
            return answer;
        };
        setAddViewHooks(hooks);
        // The frame is the page's parent and deletes it, so the fixture keeps a plain pointer. The
        // sizer and the Layout() call give the page its real size before any view is placed on it.
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // The installed hooks hold this, so they are replaced by empty ones before the members they
    // read are destroyed.
    ~AddFixture() {
        setAddViewHooks(AddViewHooks());
        setWorkPageHooks(WorkPageHooks());
    }

    // Labels are read with their mnemonic marks, so the expected texts contain the ampersand, as
    // in "&Map". Separators are left out and submenus are not entered.
    static std::vector<std::string> labels(wxMenu& menu) {
        std::vector<std::string> out;
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator()) out.push_back(item->GetItemLabel().utf8_string());
        return out;
    }
    // Compares the full label, ampersand and trailing dots included, and looks only at this menu's
    // own level. The result is null when no label matches, and also when the matching item is not
    // the toolkit's own MenuItem, the type that carries a callback.
    static gw::MenuItem* find(wxMenu& menu, const std::string& label) {
        for (wxMenuItem* item : menu.GetMenuItems())
            if (item->GetItemLabel().utf8_string() == label) return dynamic_cast<gw::MenuItem*>(item);
        return nullptr;
    }
    // Runs the entry of the "Add View" submenu (or of a submenu of it).
    void run(const std::string& label, const std::string& submenu = std::string()) {
        // The menu is built anew for each run, so it reflects the page's state at that moment.
        gw::MenuPopup menu;
        addAddViewMenuItems(*page, menu);
        wxMenu* in = &menu;
        if (!submenu.empty()) {
            wxMenuItem* sub = find(menu, submenu);
            ASSERT_TRUE(sub && sub->GetSubMenu()) << submenu;
            in = sub->GetSubMenu();
        }
        // A failed ASSERT_ leaves only this helper and the calling test goes on, so the tests also
        // check the windows that should have resulted.
        gw::MenuItem* item = find(*in, label);
        ASSERT_TRUE(item && item->callback()) << label;
        // The first pair of parentheses fetches the callback and the second calls it. No popup is
        // opened, and the menu that owns the item is still alive during the call.
        item->callback()();
    }
    // Keeps the docked windows among the dock area's children and drops other dock components. The
    // order is the dock area's own.
    std::vector<DockedWindow*> windows() const {
        std::vector<DockComponent*> out;
        page->dockArea().getChildren(out);
        std::vector<DockedWindow*> docked;
        for (DockComponent* c : out)
            if (auto* w = dynamic_cast<DockedWindow*>(c)) docked.push_back(w);
        return docked;
    }
    // Gives the fake shown by the window's active record, or null when there is no active record
    // or its window is of another class.
    static AddedFakeView* viewOf(DockedWindow* window) {
        RCPtr<DockedWindowInfo> info = window->activeInfo();
        return info ? dynamic_cast<AddedFakeView*>(info->window()) : nullptr;
    }

    testing_support::TestFrame frame;
    // Members are destroyed from the bottom up: the session goes before the ECU it points to, and
    // the ECU before the calibration and the definition it was given.
    vorncom::test::Definition definition;
    std::vector<vorncom::VynItem*> maps;
    vorncom::VynItem* channel;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    WorkPage* page;
    std::vector<vorncom::MetaObject*> picked;
    std::vector<String> pickerTitles;
    String answer;
    std::vector<String> prompts;
};

TEST(AddViewCommands, TheMenuOffersEveryKindInOrderAndNothingWhileLocked) {
    AddFixture f;
    gw::MenuPopup menu;
    addAddViewMenuItems(*f.page, menu);
    // The comparison is exact in text and order, so adding, renaming or moving an entry means
    // changing this list too. Trailing dots are part of the label and do not mark every entry that
    // asks something: "Label" and "&Check Box" prompt without them.
    EXPECT_EQ(AddFixture::labels(menu),
              (std::vector<std::string>{"Aspect Selector", "Audit", "Bar Gauge...", "Button", "CAN Telemetry", "CAN Rx",
                                        "&Channel List", "&Check Box", "&Combo Box", "Dial", "&Grid View", "Group",
                                        "Image", "Label", "&Log Map (Automapping)", "&Map", "Notes", "Number Edit",
                                        "Number Gauge...", "&Option Editor", "Option &Full List",
                                        "&Option Selection List", "Pinout View", "Radio Button",
                                        "Sensor Calibration", "Sequencer", "Scope...", "Signal Generator", "&Table",
                                        "Tacho...", "Toggle Button", "Unit Selector", "Unit Preference",
                                        "Wizard List", "Wizard"}));
    // The log map submenu has a controller and separate target variants that the plain map submenu
    // below lacks. "Graph..." and "Grid..." occur in both, which is why run() takes the submenu's
    // name as well.
    EXPECT_EQ(AddFixture::labels(*AddFixture::find(menu, "&Log Map (Automapping)")->GetSubMenu()),
              (std::vector<std::string>{"Controller...", "Graph...", "Grid...", "Slice...", "Site Target...",
                                        "Target Graph...", "Target Grid...", "Target Slice..."}));
    EXPECT_EQ(AddFixture::labels(*AddFixture::find(menu, "&Map")->GetSubMenu()),
              (std::vector<std::string>{"Graph...", "Grid...", "Slice...", "Site Target..."}));
    // The common entries are a flat selection of the same commands, each label beginning with
    // "Add" because no "Add View" parent gives it that meaning.
    gw::MenuPopup common;
    addAddCommonViewMenuItems(*f.page, common);
    EXPECT_EQ(AddFixture::labels(common),
              (std::vector<std::string>{"Add &Channel List", "Add Option &Full List", "Add &Option Selection List",
                                        "Add Table Graph...", "Add Table Grid...", "Add Map Graph...",
                                        "Add Map Grid..."}));
    {
        // Here page is a menu and hides nothing but the name: the work page is still f.page. The
        // page's own menu has to carry both the "Add View" submenu and the flat common entries.
        gw::MenuPopup page;
        f.page->addPageMenuItems(page, MenuStyle(), nullptr);
        EXPECT_NE(AddFixture::find(page, "Add View"), nullptr);
        EXPECT_NE(AddFixture::find(page, "Add Map Grid..."), nullptr);
    }

    // The lock is checked while entries are being added, so new menus are filled after it is set.
    // The ones filled earlier would show nothing about it.
    f.page->setLayoutLocked(true);
    gw::MenuPopup locked, lockedCommon, lockedPage;
    addAddViewMenuItems(*f.page, locked);
    addAddCommonViewMenuItems(*f.page, lockedCommon);
    f.page->addPageMenuItems(lockedPage, MenuStyle(), nullptr);
    // GetMenuItemCount() counts separators too, so zero means that not even a separator is left
    // behind.
    EXPECT_EQ(locked.GetMenuItemCount(), 0u);
    EXPECT_EQ(lockedCommon.GetMenuItemCount(), 0u);
    // The page menu may keep other entries while locked, so only the absence of the add entries is
    // checked.
    EXPECT_EQ(AddFixture::find(lockedPage, "Add View"), nullptr);
    EXPECT_EQ(AddFixture::find(lockedPage, "Add Map Grid..."), nullptr);
}

TEST(AddViewCommands, ThreePickedMapsGiveThreeGraphsInTheirOwnPlacesWithTheirOwnFrames) {
    AddFixture f;
    // Both switches are turned off before anything is added. A border or title bar found on a map
    // view afterwards can then not have come from the page.
    f.page->setShowBorders(false);
    f.page->setShowTitleBars(false);
    f.picked = {f.maps[0], f.maps[1], f.maps[2]};
    f.run("Graph...", "&Map");
    EXPECT_EQ(f.pickerTitles, (std::vector<String>{String("Pick Map(s)")}));
    const auto windows = f.windows();
    ASSERT_EQ(windows.size(), 3u);
    // Collects the distinct position pairs. Two views placed on the same spot would merge into one
    // pair, so three pairs for three windows prove that none covers another exactly.
    std::set<std::pair<int, int>> places;
    for (DockedWindow* window : windows) {
        AddedFakeView* view = AddFixture::viewOf(window);
        ASSERT_NE(view, nullptr);
        // The map graph's class is the graph subsystem's choice.
        EXPECT_TRUE(view->className == String("MapGraphWin") || view->className == String("Graph3D"))
            << view->className;
        const DockLayoutRecord record = window->layout();
        places.insert({record.horz.position, record.vert.position});
        EXPECT_TRUE(window->showBorder()) << "a map view keeps its own border";
        EXPECT_TRUE(window->showTitleBar()) << "a map view keeps its own title";
    }
    EXPECT_EQ(places.size(), 3u);

    // A gauge takes the page's switches.
    f.picked = {f.channel};
    f.run("Tacho...");
    const auto after = f.windows();
    ASSERT_EQ(after.size(), 4u);
    // The gauge is looked up by its class, since the order in which the dock area lists its
    // windows is not what this test is about.
    DockedWindow* tacho = nullptr;
    for (DockedWindow* window : after)
        if (AddFixture::viewOf(window)->className == String("TachoView")) tacho = window;
    ASSERT_NE(tacho, nullptr);
    // The picked object has to arrive at the view itself through setChannel(), beyond the fact
    // that a window was created.
    EXPECT_EQ(AddFixture::viewOf(tacho)->channel, f.channel);
    EXPECT_FALSE(tacho->showBorder());
    EXPECT_FALSE(tacho->showTitleBar());
}

TEST(AddViewCommands, CancelledPickersAndEmptyLabelsAddNothing) {
    // entry, submenu, what is asked
    struct Case {
        const char* label;
        const char* submenu;
    };
    for (const Case& c : {Case{"Graph...", "&Map"}, Case{"Grid...", "&Table"}, Case{"Controller...",
                                                                                     "&Log Map (Automapping)"},
                          Case{"Bar Gauge...", ""}, Case{"Scope...", ""}, Case{"Sensor Calibration", ""},
                          Case{"&Check Box", ""}, Case{"Label", ""}, Case{"&Combo Box", ""}}) {
        // Every case gets a new fixture, so picked and answer are empty and the counts of
        // questions start at zero.
        AddFixture f;
        f.run(c.label, c.submenu);
        EXPECT_TRUE(f.windows().empty()) << c.label;
        // Exactly one question, from a picker or a prompt: "Graph..." gives 1 + 0 and "Label"
        // gives 0 + 1. Without this check an entry that does nothing at all would pass as well,
        // because it also adds no window.
        EXPECT_EQ(f.pickerTitles.size() + f.prompts.size(), 1u) << c.label;
    }
}

TEST(AddViewCommands, LabelledControlsTakeTheirTextAndSingleViewsAreAddedAtOnce) {
    AddFixture f;
    f.answer = String("Launch");
    f.run("&Check Box");
    EXPECT_EQ(f.prompts, (std::vector<String>{String("Check Box / Enter Label")}));
    ASSERT_EQ(f.windows().size(), 1u);
    AddedFakeView* box = AddFixture::viewOf(f.windows()[0]);
    EXPECT_EQ(box->className, String("CheckBoxView"));
    EXPECT_EQ(box->caption, String("Launch"));

    // These two entries need no answer and add their view at once. The check box stays, so three
    // classes are expected afterwards, held in a set to make the order irrelevant.
    f.run("Notes");
    f.run("&Channel List");
    std::set<String> classes;
    for (DockedWindow* window : f.windows()) classes.insert(AddFixture::viewOf(window)->className);
    EXPECT_EQ(classes, (std::set<String>{String("CheckBoxView"), String("NotesView"), String("ParameterGridPanel")}));
}


// The application's add commands ask the page for one kind at a time, with
// the session they hold: each kind adds the views its menu entry adds.
TEST(AddViewCommands, EachKindAddsItsViewsForTheGivenSession) {
    using K = PageViewKind;
    struct Case {
        K kind;
        const char* className;
        bool picksChannel;
    };
    // Several kinds share a class: MapGrid, LogMapGrid and LogMapTargetGrid all expect
    // "MapGridPanel". The class name therefore shows which view was made, but not which of these
    // kinds asked for it.
    const Case cases[] = {
        {K::MapGraph, "Graph3D", false},          {K::MapGrid, "MapGridPanel", false},
        {K::MapSlice, "MapSliceView", false},     {K::MapSiteTarget, "MapSiteTargetView", false},
        {K::TableGraph, "TableGraphView", false}, {K::TableGrid, "TableGridPanel", false},
        {K::LogMapGraph, "Graph3D", false},       {K::LogMapGrid, "MapGridPanel", false},
        {K::LogMapSlice, "MapSliceView", false},  {K::LogMapSiteTarget, "MapSiteTargetView", false},
        {K::LogMapTargetGraph, "Graph3D", false}, {K::LogMapTargetGrid, "MapGridPanel", false},
        {K::LogMapTargetSlice, "MapSliceView", false},
        {K::Notes, "NotesView", false},           {K::OptionSelectionList, "OptionSelectGridPanel", false},
        {K::OptionsFullList, "OptionsGridPanel", false}, {K::ChannelList, "ParameterGridPanel", false},
        {K::Audit, "AuditView", false},           {K::AspectSelector, "AspectSelectorView", false},
        {K::BarGauge, "BarView", true},           {K::NumberGauge, "NumberView", true},
        {K::Scope, "ScopePanel", true},           {K::Tacho, "TachoView", true},
        {K::Label, "LabelView", false},           {K::Group, "GroupPanel", false},
        {K::CheckBox, "CheckBoxView", false},     {K::RadioButton, "RadioButtonView", false},
        {K::ToggleButton, "ToggleButtonView", false}, {K::ComboBox, "ComboBoxView", false},
        {K::NumberEdit, "NumberEditView", false}, {K::Dial, "PotView", false},
        {K::OptionEditor, "OptionEditorView", false}, {K::GridView, "GridView", false},
        {K::Sequencer, "SequencerView", false},   {K::SignalGenerator, "SignalGenView", false},
        {K::Pinout, "PinoutView", false},         {K::WizardList, "WizardListView", false},
        {K::CanTelemetry, "CanTelemetrySetupView", false}, {K::CanReceive, "CANRxSetupView", false},
    };
    for (const Case& c : cases) {
        AddFixture f;
        // The page's own hook knows no session: the command's is used.
        setWorkPageHooks(WorkPageHooks());
        // Both answers are set for every kind, whether it asks or not. A kind that picks gets one
        // object and so has to give exactly one window.
        f.picked = {c.picksChannel ? f.channel : f.maps[1]};
        f.answer = String("Start");
        // The table kinds need a table to pick, so the map chosen above is replaced by one added
        // to this case's own definition.
        if (c.kind == K::TableGraph || c.kind == K::TableGrid)
            f.picked = {f.definition->tables().append(
                new vorncom::Table(f.definition.get(), String("Warm"), vorncom::EcuDataRef{0x300, 1, 0}))};
        EXPECT_TRUE(addViewOfKind(*f.page, f.session.get(), c.kind)) << c.className;
        ASSERT_EQ(f.windows().size(), 1u) << c.className;
        AddedFakeView* view = AddFixture::viewOf(f.windows()[0]);
        ASSERT_NE(view, nullptr) << c.className;
        EXPECT_EQ(view->className, String(c.className));
        // The class list published for a kind must hold exactly the class that was just created.
        // This keeps the list and the creation code in step when either changes.
        std::vector<String> offered;
        for (const char* name : viewClassesOfKind(c.kind)) offered.push_back(String(name));
        EXPECT_EQ(offered, std::vector<String>{String(c.className)}) << "the class the kind is offered by";
        if (c.picksChannel) {
            EXPECT_EQ(view->channel, f.channel) << c.className;
        }

        // Not while the page is locked, and nothing asked.
        f.page->setLayoutLocked(true);
        // Some kinds have asked once by now and others not at all, so the count is remembered and
        // compared instead of being expected to be zero.
        const size_t asked = f.pickerTitles.size() + f.prompts.size();
        EXPECT_FALSE(addViewOfKind(*f.page, f.session.get(), c.kind)) << c.className;
        EXPECT_EQ(f.windows().size(), 1u) << c.className;
        EXPECT_EQ(f.pickerTitles.size() + f.prompts.size(), asked) << c.className;
    }
}

TEST(AddViewCommands, AKindThatAddsNothingAnswersFalse) {
    AddFixture f;
    // A cancelled picker, an empty label, no session.
    EXPECT_FALSE(addViewOfKind(*f.page, f.session.get(), PageViewKind::MapGraph));
    EXPECT_FALSE(addViewOfKind(*f.page, f.session.get(), PageViewKind::CheckBox));
    EXPECT_EQ(f.pickerTitles, (std::vector<String>{String("Pick Map(s)")}));
    EXPECT_EQ(f.prompts, (std::vector<String>{String("Check Box / Enter Label")}));
    // Notes asks nothing and needs no picked object, so the null session is the only thing that
    // can make this call answer false.
    EXPECT_FALSE(addViewOfKind(*f.page, nullptr, PageViewKind::Notes));
    EXPECT_TRUE(f.windows().empty());
    // Two picked maps, two views.
    f.picked = {f.maps[0], f.maps[2]};
    EXPECT_TRUE(addViewOfKind(*f.page, f.session.get(), PageViewKind::MapGrid));
    EXPECT_EQ(f.windows().size(), 2u);
}

// An image view as the page gets it: a picture panel.
class AddedPictureView : public BitmapPanelBase {
public:
    explicit AddedPictureView(wxWindow* parent) : BitmapPanelBase(parent, "BitmapView") {}
};

TEST(AddViewCommands, AnImageViewAsksForItsPictureOnceItStandsOnThePage) {
    AddFixture f;
    // Has to come after the fixture, whose constructor registers fakes for all names in the kinds
    // table. The test needs "BitmapView" to give a panel that really loads a picture.
    ViewRegistry::instance().registerClass(typeid(AddedPictureView), String("BitmapView"),
                                           [](wxWindow* p) { return new AddedPictureView(p); });
    testing_support::TempFolder folder;
    const String path = String::FromUTF8(folder.file("dial.png"));
    // A real file is written because hasPicture() is checked below, and a path alone would not
    // give the panel anything to load.
    wxImage picture(4, 3);
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    std::vector<bool> onPage;
    String chosen = path;
    // The chooser reads chosen by reference, so changing that variable later changes the next
    // answer. It also refers to locals of this test, which is why it is taken out again at the
    // end.
    setImageFileChooser([&](wxWindow* asking) {
        bool inPage = false;
        // Walks from the asking window up through its parents. The page is found only if the view
        // was already placed on it when the question came; asking during construction under
        // another parent would record false.
        for (wxWindow* w = asking; w; w = w->GetParent()) inPage = inPage || w == f.page;
        onPage.push_back(inPage);
        return chosen;
    });
    f.run("Image");
    ASSERT_EQ(f.windows().size(), 1u);
    RCPtr<DockedWindowInfo> info = f.windows()[0]->activeInfo();
    auto* view = info ? dynamic_cast<AddedPictureView*>(info->window()) : nullptr;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(onPage, std::vector<bool>{true}) << "asked once, from the view on the page";
    EXPECT_EQ(view->imagePath(), path);
    EXPECT_TRUE(view->hasPicture());

    // Choosing no file keeps the view, without a picture.
    chosen = String();
    f.run("Image");
    ASSERT_EQ(f.windows().size(), 2u);
    RCPtr<DockedWindowInfo> second = f.windows()[1]->activeInfo();
    auto* empty = second ? dynamic_cast<AddedPictureView*>(second->window()) : nullptr;
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->hasPicture());
    // The second run asked once more even though no file was chosen: one question for each added
    // view.
    EXPECT_EQ(onPage.size(), 2u);
    setImageFileChooser(nullptr);
    // The text is one pair of description and patterns in the wildcard format of wxFileDialog. The
    // bar at its end means that at least one more entry follows.
    EXPECT_NE(imageFileFilters().find(L"All Image Files|*.svg;*.png;*.jpg;*.jpeg;*.gif;*.bmp|"), wxString::npos);
}

}  // namespace
}  // namespace vorn
