// The catalogue's entries with a definition open: class names, flags and
// round trips through XML (objects found again, missing ones reported),
// the views each object kind offers below its entry and the view its entry
// opens, and the drag data of the lists.
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/workspace/ViewItem.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/DefaultViews.h"
#include "app/gui/workspace/ViewCatalogue.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A grid view that keeps the objects handed to it.
class CatalogueGridView : public AppViewPanel, public ICreatedView {
public:
    // The base gets the same fixed class name for each instance. The registered name that built
    // the view is kept in kind instead, and that is what lets a test tell a channel grid from an
    // option grid.
    CatalogueGridView(wxWindow* parent, const String& name) : AppViewPanel(parent, "CatalogueGridView"), kind(name) {}
    // Objects are appended in call order and duplicates are kept, so comparing the whole vector
    // also catches an object handed over twice.
    void setChannel(vorncom::MetaObject* object) override { objects.push_back(object); }
    String kind;
    std::vector<vorncom::MetaObject*> objects;
};

// Page runs this before it opens anything. Every class is registered with typeid(void), so only
// the class name tells the registrations apart. Each factory captures its own copy of className,
// because the loop variable is gone by the time the registry calls it.
void registerGridViews() {
    for (const ViewKind& kind : viewKinds()) {
        const String className = String::FromUTF8(kind.className);
        ViewRegistry::instance().registerClass(typeid(void), className,
                                               [className](wxWindow* p) { return new CatalogueGridView(p, className); });
    }
}

// A definition with two channels, two options, a table, a map and a log
// map over it, with a calibration and a session.
struct World {
    // Builds from the inside out: the definition's objects first, then a calibration created from
    // that definition, then the ecu that is given both, and last the session on the ecu. The
    // session needs the ecu to be filled before it is made.
    World() {
        rpm = new vorncom::Parameter(definition.get(), String("RPM"), vorncom::EcuDataRef{0x1000, 2, 0});
        load = new vorncom::Parameter(definition.get(), String("Load"), vorncom::EcuDataRef{0x1002, 2, 0});
        definition->channels().append(rpm);
        definition->channels().append(load);
        idle = new vorncom::Option(definition.get(), String("Idle Control"), vorncom::EcuDataRef{0x10, 1, 0});
        launch = new vorncom::Option(definition.get(), String("Launch Control"), vorncom::EcuDataRef{0x11, 1, 0});
        definition->options().append(idle);
        definition->options().append(launch);
        warmup = new vorncom::Table(definition.get(), String("Warmup"), vorncom::EcuDataRef{0x80, 1, 0});
        definition->tables().append(warmup);
        fuel = new vorncom::Map(definition.get(), String("Fuel"), vorncom::EcuDataRef{0x100, 1, 0});
        definition->maps().append(fuel);
        // The log map's name matters to later checks: its target is expected as the entry "Fuel
        // Trim Target" and is stored in XML under the plain name "Fuel Trim".
        logMap = new vorncom::LogMap(definition.get(), String("Fuel Trim"));
        definition->logMaps().append(logMap);
        engine = definition->addCategory();
        engine->setName(String("Engine"));
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
    }
    // Members are destroyed in reverse order, so the session goes before the ecu it points to, and
    // the definition goes last. Keep the definition first when adding members.
    vorncom::test::Definition definition{"Catalogue", "1.0"};
    // These raw pointers are for comparing identities in the tests. The objects were appended to
    // the definition's lists, and nothing here deletes them.
    vorncom::Parameter* rpm;
    vorncom::Parameter* load;
    vorncom::Option* idle;
    vorncom::Option* launch;
    vorncom::Table* warmup;
    vorncom::Map* fuel;
    vorncom::LogMap* logMap;
    vorncom::Category* engine;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
};

// The loop condition calls childCount() before the first childAt(). That order matters for an
// object's entry, which makes its views on the first count and gives null for a child before it.
// Calling this therefore changes such an entry.
std::vector<std::string> namesOf(AbstractViewItem& entry) {
    std::vector<std::string> out;
    for (int i = 0; i < entry.childCount(); ++i) out.push_back(std::string(entry.childAt(i)->name().utf8_str()));
    return out;
}

// Writes one entry below an "item" root, the same root name readXml opens. The session may be null
// when the entry refers to no objects, as the plain folder tests do.
String writeXml(AbstractViewItem& entry, Session* session) {
    ArchiveXml out(Archive::Save);
    {
        // The inner block closes the root element and the session scope before the text is taken
        // from the archive, so the XML is complete when toString() runs.
        SessionArchiveScope scope(out, session);
        ArchiveElement root(out, L"item");
        writeItem(out, entry);
    }
    String xml;
    out.toString(xml, false);
    return xml;
}

// The reverse of writeXml. Warnings are appended to the caller's vector and never cleared here, so
// a test that reads twice has to clear it in between.
ViewItemPtr readXml(const String& xml, Session* session, std::vector<String>& warnings) {
    ArchiveXml in(Archive::Load);
    in.fromString(xml);
    // Connected before anything is read, so that warnings raised while objects are looked up are
    // caught. The connection and the scope both live until the entry has been read.
    SignalConnection connection = in.warnings().connect([&](const String& text) { warnings.push_back(text); });
    SessionArchiveScope scope(in, session);
    ArchiveElement root(in, L"item");
    return readItem(in, nullptr);
}

// ---- names and flags ----

TEST(ViewItemCatalogue, ClassNamesMatchWithoutCaseAndTheRootIsNoStoredKind) {
    struct Case {
        const char* name;
        bool created;
    };
    const Case cases[] = {{"viewitembargauge", true}, {"ViewItemBarGauge", true}, {"VIEWITEMGRAPH", true},
                          {"ViewItemLogMapControlView", true}, {"ViewItemChartRecorder", true},
                          {"ViewItemCategory", true}, {"ViewItemRoot", false}, {"NoSuchEntry", false}};
    for (const Case& c : cases) {
        // The factory signals an unknown name with null rather than an exception. "ViewItemRoot"
        // gives null just like the made-up "NoSuchEntry".
        ViewItemPtr entry(ViewItemFactory::instance().create(String(c.name), nullptr));
        EXPECT_EQ(entry.get() != nullptr, c.created) << c.name;
    }
    ViewItemPtr lower(ViewItemFactory::instance().create(String("viewitembargauge"), nullptr));
    EXPECT_NE(dynamic_cast<ViewItemBarGauge*>(lower.get()), nullptr);
    // The class name comes back in its registered spelling, whatever spelling was used to create
    // the entry, so a catalogue written again gets uniform names.
    EXPECT_EQ(ViewItemFactory::instance().className(*lower), String("ViewItemBarGauge"));
}

TEST(ViewItemCatalogue, FlagsAreWrittenByNameAndReadWithoutCaseIgnoringUnknownNames) {
    // Names are split at the bar, trimmed and matched without case, and the unknown "Bogus" adds
    // nothing: CanRename is 4 and CanDelete is 2, which gives 6. In the other direction 13 is 8 +
    // 4 + 1, so three names are written.
    EXPECT_EQ(parseViewItemFlags(String("canrename |CanDelete|Bogus")), 6u);
    EXPECT_EQ(viewItemFlagsText(13), String("NonUser|CanRename|CanAddChildren"));
    EXPECT_EQ(viewItemFlagsText(0), String());
    EXPECT_EQ(parseViewItemFlags(String("")), 0u);
    // Text that is a number is taken as the flag value itself: "12" stands for the bits 8 and 4.
    EXPECT_EQ(parseViewItemFlags(String("12")), 12u) << "catalogues written as numbers keep their flags";

    ViewItemFolder folder(String("Mine"));
    folder.setFlags(AbstractViewItem::kCanDelete | AbstractViewItem::kCanAddChildren);
    const String xml = writeXml(folder, nullptr);
    EXPECT_NE(xml.find(L"CanDelete|CanAddChildren"), String::npos) << xml;
    EXPECT_EQ(xml.find(L"items"), String::npos) << "a folder without children writes no items";
    std::vector<String> warnings;
    ViewItemPtr read = readXml(xml, nullptr, warnings);
    ASSERT_NE(read.get(), nullptr);
    EXPECT_EQ(read->flags(), AbstractViewItem::kCanDelete | AbstractViewItem::kCanAddChildren);
}

// This class is not registered with ViewItemFactory anywhere in the test. It is placed inside a
// folder, so the error has to travel out of the nested write to the caller.
class UnregisteredEntry : public ViewItem {
public:
    AbstractViewItem* clone() const override { return new UnregisteredEntry(*this); }
};

TEST(ViewItemCatalogue, WritingAnEntryOfAnUnregisteredClassFailsNamingTheType) {
    ViewItemFolder folder(String("Mine"));
    folder.insertChild(ViewItemPtr(new UnregisteredEntry));
    try {
        writeXml(folder, nullptr);
        // Reached only when no exception was thrown. Without it the test would pass silently if
        // the entry were written.
        FAIL() << "written";
    } catch (const ArchiveException& error) {
        // The whole message is compared, including the qualified type name with its "(anonymous
        // namespace)" part, so moving or renaming the class above means changing this text too.
        EXPECT_EQ(error.message(),
                  String("Unrecognized type when writing, 'vorn::(anonymous namespace)::UnregisteredEntry'"));
    }
}

// ---- round trips ----

TEST(ViewItemCatalogue, ObjectsAreFoundAgainByNameAndMissingOnesAreReportedAndLeftOut) {
    World world;
    ViewItemFolder folder(String("Mine"));
    ViewItemPtr graph(new ViewItemGraph);
    graph->setObject(world.fuel);
    folder.insertChild(graph);
    ViewItemPtr entry(new ViewItemMetaObject(world.warmup));
    folder.insertChild(entry);
    // Counting here makes the two views before the entry is written. Otherwise the later check
    // that no views are stored would pass simply because there were none yet.
    EXPECT_EQ(entry->childCount(), 2) << "its views, made on first count";
    RCPtr<ViewItemOptionSelectionList> options(new ViewItemOptionSelectionList(String("Options")));
    options->addObject(world.idle);
    options->addObject(world.launch);
    folder.insertChild(options);

    String xml = writeXml(folder, world.session.get());
    EXPECT_NE(xml.find(L"class=\"Map\""), String::npos) << xml;
    // The check looks for the grid and not the graph, because the folder holds a ViewItemGraph of
    // its own that is rightly stored. A ViewItemGrid could only come from the views below the
    // table's entry.
    EXPECT_EQ(xml.find(L"ViewItemGrid"), String::npos) << "an object's entry does not store its views";

    std::vector<String> warnings;
    ViewItemPtr read = readXml(xml, world.session.get(), warnings);
    ASSERT_NE(read.get(), nullptr);
    EXPECT_TRUE(warnings.empty()) << std::string(warnings.empty() ? "" : warnings.front().utf8_str());
    ASSERT_EQ(read->childCount(), 3);
    // This compares pointers: reading resolves the stored class and name to the very object in the
    // session's definition, not to a copy.
    EXPECT_EQ(read->childAt(0)->object(), world.fuel);
    auto* object = dynamic_cast<ViewItemMetaObject*>(read->childAt(1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->object(), world.warmup);
    // This has to be asked before namesOf() on the next line, because counting the children
    // creates them.
    EXPECT_FALSE(object->childrenCreated()) << "its views are made again after reading";
    EXPECT_EQ(namesOf(*object), (std::vector<std::string>{"Graph", "Grid"}));
    auto* list = dynamic_cast<ViewItemOptionSelectionList*>(read->childAt(2));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objects(), (std::vector<vorncom::MetaObject*>{world.idle, world.launch}));

    // Changing names in the stored text stands for opening the catalogue with a definition that
    // lacks these objects. The closing quote in the pattern limits the change to the complete
    // name.
    xml.Replace(L"name=\"Fuel\"", L"name=\"Spark\"");
    xml.Replace(L"name=\"Launch Control\"", L"name=\"Boost Control\"");
    warnings.clear();
    read = readXml(xml, world.session.get(), warnings);
    ASSERT_NE(read.get(), nullptr);
    // Warnings arrive in document order, the graph's object before the option in the list, and
    // each names both the object and its type.
    EXPECT_EQ(warnings, (std::vector<String>{String("Failed to locate object 'Spark' of type 'Map'"),
                                             String("Failed to locate object 'Boost Control' of type 'Option'")}));
    ASSERT_EQ(read->childCount(), 3) << "the entries stay";
    EXPECT_EQ(read->childAt(0)->object(), nullptr);
    // A missing object has two outcomes. A single view keeps its entry with a null object, while a
    // list drops just the missing member and keeps the others.
    EXPECT_EQ(dynamic_cast<ViewItemOptionSelectionList*>(read->childAt(2))->objects(),
              std::vector<vorncom::MetaObject*>{world.idle})
        << "the list leaves the missing option out";
}

// ---- what each object kind offers ----

TEST(ViewItemCatalogue, EachObjectKindOffersItsOwnViewsAndIcon) {
    World world;
    struct Case {
        vorncom::MetaObject* object;
        const char* icon;
        std::vector<std::string> children;
    };
    // A table offers two views and a map adds the site target and the slice. The log map has five
    // views of its own, three of its target and then the target's entry, nine in all. The option
    // has an empty list, although its entry claims children until it is counted.
    const Case cases[] = {
        {world.warmup, "table-graph.png", {"Graph", "Grid"}},
        {world.fuel, "map-graph.png", {"Graph", "Grid", "Site Target", "Slice"}},
        {world.logMap, "logmap-graph.png",
         {"Controller", "Graph", "Grid", "Site Target", "Slice", "Target Graph", "Target Grid", "Target Slice",
          "Fuel Trim Target"}},
        {world.logMap->target(), "logmap-graph.png", {"Graph", "Grid", "Slice"}},
        {world.rpm, "parameter.png", {"Bar Gauge", "Number Gauge", "Scope", "Tacho"}},
        {world.idle, "option.png", {}},
    };
    for (const Case& c : cases) {
        RCPtr<ViewItemMetaObject> entry(new ViewItemMetaObject(c.object));
        EXPECT_EQ(entry->icon().name, String(c.icon)) << c.icon;
        // This must run before namesOf(): until the first count the entry answers true without
        // knowing, which even the option does although it turns out to have none.
        EXPECT_TRUE(entry->hasChildren()) << "unknown until counted";
        EXPECT_EQ(namesOf(*entry), c.children) << c.icon;
        // Only the first five children are compared with the entry's object. That covers all
        // children of every kind but the log map, whose children 5 to 8 belong to the target and
        // are checked below.
        for (int i = 0; i < entry->childCount(); ++i)
            if (i < 5) {
                EXPECT_EQ(entry->childAt(i)->object(), c.object) << c.icon << " " << i;
            }
    }
    RCPtr<ViewItemMetaObject> logEntry(new ViewItemMetaObject(world.logMap));
    EXPECT_EQ(logEntry->childAt(0), nullptr) << "nothing before the first count";
    ASSERT_EQ(logEntry->childCount(), 9);
    EXPECT_NE(dynamic_cast<ViewItemLogMapControlView*>(logEntry->childAt(0)), nullptr);
    // Indices 5 to 7 are the target's graph, grid and slice, and index 8 is the target's own
    // entry. All four hold the target and not the log map.
    for (int i = 5; i < 9; ++i)
        EXPECT_EQ(logEntry->childAt(i)->object(), world.logMap->target()) << "the target entries hold the target " << i;
    // The target is listed as an object of its own, with a map's two axes.
    auto* targetEntry = dynamic_cast<ViewItemMetaObject*>(logEntry->childAt(8));
    ASSERT_NE(targetEntry, nullptr);
    EXPECT_EQ(targetEntry->dimension(), 2);
    ASSERT_EQ(targetEntry->childCount(), 3);
    EXPECT_NE(dynamic_cast<ViewItemGrid*>(targetEntry->childAt(1)), nullptr);

    RCPtr<ViewItemMetaObject> fixed(new ViewItemMetaObject(world.fuel));
    // Asking for the icon here is what fixes it. The later change to a channel then leaves the
    // map's icon in place.
    EXPECT_EQ(fixed->icon().name, String("map-graph.png"));
    fixed->setObject(world.rpm);
    EXPECT_EQ(fixed->icon().name, String("map-graph.png")) << "the icon is computed once";

    // A list of exactly one channel offers that channel's gauges below it. With a second channel
    // there is no single object to show, so the list turns into a leaf with no children.
    RCPtr<ViewItemParameterList> one(new ViewItemParameterList(String("RPM"), world.rpm));
    EXPECT_TRUE(one->hasChildren());
    EXPECT_EQ(namesOf(*one), (std::vector<std::string>{"Bar Gauge", "Number Gauge", "Scope", "Tacho"}));
    EXPECT_NE(dynamic_cast<ViewItemTachoGauge*>(one->childAt(3)), nullptr);
    RCPtr<ViewItemParameterList> two(new ViewItemParameterList(String("Both"), world.rpm));
    two->addObject(world.load);
    EXPECT_FALSE(two->hasChildren());
    EXPECT_EQ(two->childCount(), 0);

    RCPtr<ViewItemOptionSelectionList> options(new ViewItemOptionSelectionList(String("Options")));
    options->addObject(world.idle);
    EXPECT_EQ(options->object(), world.idle);
    options->addObject(world.launch);
    EXPECT_EQ(options->object(), nullptr) << "a second option takes the single object away";
}

// A log map's target kept in a user folder, as its own entry and as a view
// of it, is found again by its log map's name; a name no log map has is
// reported.
TEST(ViewItemCatalogue, ALogMapsTargetInAFolderIsFoundAgainByItsLogMapsName) {
    World world;
    vorncom::MetaObject* target = world.logMap->target();
    ViewItemFolder folder(String("Mine"));
    ViewItemPtr grid(new ViewItemGrid);
    grid->setObject(target);
    folder.insertChild(grid);
    folder.insertChild(ViewItemPtr(new ViewItemMetaObject(target)));

    String xml = writeXml(folder, world.session.get());
    // The target is stored under a class of its own but with the log map's name. The class is what
    // keeps the two apart when reading, since both answer to "Fuel Trim".
    EXPECT_NE(xml.find(L"class=\"LogMapTarget\" name=\"Fuel Trim\""), String::npos) << xml;
    std::vector<String> warnings;
    ViewItemPtr read = readXml(xml, world.session.get(), warnings);
    ASSERT_NE(read.get(), nullptr);
    EXPECT_TRUE(warnings.empty()) << std::string(warnings.empty() ? "" : warnings.front().utf8_str());
    ASSERT_EQ(read->childCount(), 2);
    EXPECT_NE(dynamic_cast<ViewItemGrid*>(read->childAt(0)), nullptr);
    EXPECT_EQ(read->childAt(0)->object(), target) << "not the log map of that name";
    EXPECT_EQ(read->childAt(1)->object(), target);
    EXPECT_EQ(namesOf(*read->childAt(1)), (std::vector<std::string>{"Graph", "Grid", "Slice"}));

    // The name occurs twice in the text, once for the grid and once for the target's entry, so the
    // replacement changes both and two equal warnings are expected.
    xml.Replace(L"name=\"Fuel Trim\"", L"name=\"Spark Trim\"");
    warnings.clear();
    read = readXml(xml, world.session.get(), warnings);
    ASSERT_NE(read.get(), nullptr);
    EXPECT_EQ(warnings, (std::vector<String>(2, String("Failed to locate object 'Spark Trim' of type 'LogMapTarget'"))));
    EXPECT_EQ(read->childAt(0)->object(), nullptr);
}

TEST(ViewItemCatalogue, SortingIgnoresCaseAndLeavesGrandchildrenAlone) {
    ViewItemFolder folder(String("Mine"));
    RCPtr<ViewItemFolder> b(new ViewItemFolder(String("b")));
    b->insertChild(ViewItemPtr(new ViewItem(String("z"))));
    b->insertChild(ViewItemPtr(new ViewItem(String("y"))));
    // The folder goes in first although it belongs last, so sorting has to move it. Its own
    // children were added as z, y and must keep that order, because only direct children are
    // sorted.
    folder.insertChild(b);
    folder.insertChild(ViewItemPtr(new ViewItem(String("A"))));
    folder.insertChild(ViewItemPtr(new ViewItem(String("a2"))));
    folder.sortChildren();
    EXPECT_EQ(namesOf(folder), (std::vector<std::string>{"A", "a2", "b"}));
    EXPECT_EQ(namesOf(*b), (std::vector<std::string>{"z", "y"}));
}

TEST(ViewItemCatalogue, ListsAddTheirObjectsNamesToOneDragDataPerFormat) {
    World world;
    RCPtr<ViewItemParameterList> first(new ViewItemParameterList(String("RPM"), world.rpm));
    RCPtr<ViewItemParameterList> second(new ViewItemParameterList(String("Load"), world.load));
    RCPtr<ViewItemOptionSelectionList> option(new ViewItemOptionSelectionList(String("Idle"), world.idle));
    std::vector<std::pair<String, std::vector<String>>> formats;
    first->addDragData(formats);
    // The second list adds its name to the format entry that the first one made, so both channels
    // end up under one format. The option's list brings a different format.
    second->addDragData(formats);
    option->addDragData(formats);
    ComponentDragData data;
    for (const auto& [name, strings] : formats) data.addValues(name, strings);
    std::vector<String> channels;
    data.values(String("{010B3E9C-35B5-46ee-BE6B-C8B26915C893}"), channels);
    EXPECT_EQ(channels, (std::vector<String>{String("RPM"), String("Load")}));
    std::vector<String> options;
    data.values(String("{D162E97F-8C18-43e0-B296-1111770E0065}"), options);
    EXPECT_EQ(options, std::vector<String>{String("Idle Control")}) << "options by their object's name";
    // The vector is filled beforehand to show that asking for an absent format leaves the caller's
    // values alone. Here the format name differs from the real one only in letter case.
    std::vector<String> untouched{String("kept")};
    data.values(String("{010b3e9c-35b5-46ee-be6b-c8b26915c893}"), untouched);
    EXPECT_EQ(untouched, std::vector<String>{String("kept")}) << "format names are exact";

    data.setText(String(L"Caf\u00e9 \u20ac"));
    // The text has six characters, each one byte in Windows-1252, and a terminator makes 7. As
    // Unicode text it takes two bytes for each character and two for the terminator, 14 in all.
    EXPECT_EQ(data.GetDataSize(wxDataFormat(wxDF_TEXT)), 7u);
    char ansi[8] = {};
    ASSERT_TRUE(data.GetDataHere(wxDataFormat(wxDF_TEXT), ansi));
    EXPECT_EQ(std::string(ansi), std::string("Caf\xe9 \x80")) << "the text in Windows-1252";
    EXPECT_EQ(data.GetDataSize(wxDataFormat(wxDF_UNICODETEXT)), 2u * 6 + 2);
}

// ---- the views the entries open ----

struct Page {
    // The view classes are registered before the page exists. The frame is shown and laid out at
    // once, so the page has a real size when views are docked on it.
    Page() {
        registerGridViews();
        frame = new wxFrame(nullptr, wxID_ANY, "catalogue", wxPoint(40, 40), wxSize(800, 600));
        page = new WorkPage(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
    }
    // Destroying the frame takes the page and its views with it. Tests declare World before Page,
    // so the windows go while the objects they show still exist.
    ~Page() { testing_support::destroyAndWait(frame); }
    wxFrame* frame;
    WorkPage* page;
};

// Gives null for a missing docked window, for an index past the last tab and for a window that is
// not the fake grid, so callers can assert on a single result.
CatalogueGridView* gridOf(DockedWindow* docked, int index = 0) {
    if (!docked || index >= docked->windows().size()) return nullptr;
    return dynamic_cast<CatalogueGridView*>(docked->windows().infos()[std::size_t(index)]->window());
}

TEST(ViewItemCatalogue, AChannelOpensAChannelGridAndAnOptionAnOptionGrid) {
    World world;
    Page page;
    DockedViewPtr channel = makeDefaultView(*world.rpm, world.session.get(), page.page);
    ASSERT_NE(channel.get(), nullptr);
    EXPECT_EQ(channel->title(), String("Channels"));
    ASSERT_NE(gridOf(channel.get()), nullptr);
    EXPECT_EQ(gridOf(channel.get())->objects, std::vector<vorncom::MetaObject*>{world.rpm});
    DockedViewPtr option = makeDefaultView(*world.idle, world.session.get(), page.page);
    ASSERT_NE(option.get(), nullptr);
    EXPECT_EQ(option->title(), String("Options"));
    EXPECT_EQ(gridOf(option.get())->objects, std::vector<vorncom::MetaObject*>{world.idle});
    EXPECT_NE(gridOf(channel.get())->kind, gridOf(option.get())->kind);
    // A category object has no default view, and the result is a null pointer rather than an empty
    // window.
    EXPECT_EQ(makeDefaultView(*world.engine, world.session.get(), page.page).get(), nullptr)
        << "other kinds make none";
}

TEST(ViewItemCatalogue, ACategoryOpensOneWindowWithTheOptionAndChannelGridsAsTwoTabs) {
    World world;
    Page page;
    RCPtr<ViewItemCategory> category(new ViewItemCategory(nullptr));
    category->setName(String("Engine"));
    // The channel is added before the option, yet the option's grid is the first tab. The tab
    // order is therefore fixed by the category and does not follow the order of adding.
    category->addParameter(world.rpm);
    category->addOption(world.idle);
    ViewItemViewRef view = category->createView(world.session.get(), page.page);
    DockedWindow* docked = createdDockedWindow(view);
    ASSERT_NE(docked, nullptr);
    ASSERT_EQ(docked->windows().size(), 2);
    EXPECT_EQ(gridOf(docked, 0)->objects, std::vector<vorncom::MetaObject*>{world.idle});
    EXPECT_EQ(gridOf(docked, 1)->objects, std::vector<vorncom::MetaObject*>{world.rpm});
    EXPECT_EQ(docked->windows().infos()[0]->title, String("Options: Engine"));
    EXPECT_EQ(docked->windows().infos()[1]->title, String("Channels: Engine"));
    // The children are listed as Channels and then Options, the opposite of the order of the tabs.
    EXPECT_EQ(namesOf(*category), (std::vector<std::string>{"Channels", "Options"}));

    // Read back from a stored catalogue, the category finds its lists among
    // its children and opens the same two tabs.
    std::vector<String> warnings;
    ViewItemPtr read = readXml(writeXml(*category, world.session.get()), world.session.get(), warnings);
    auto* stored = dynamic_cast<ViewItemCategory*>(read.get());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(warnings.empty());
    // The stored category must connect its two list pointers to the children that were read. Both
    // are asserted because the titles and the two tabs of createView() depend on them.
    ASSERT_NE(stored->parameterList(), nullptr);
    ASSERT_NE(stored->optionList(), nullptr);
    EXPECT_EQ(stored->parameterList()->viewTitle(), String("Channels: Engine"));
    ViewItemViewRef again = stored->createView(world.session.get(), page.page);
    ASSERT_NE(createdDockedWindow(again), nullptr);
    EXPECT_EQ(createdDockedWindow(again)->windows().size(), 2);

    // A palette list without a view title takes its grid's own title.
    RCPtr<ViewItemParameterList> palette(new ViewItemParameterList(String("Channel List")));
    ViewItemViewRef paletteView = palette->createView(world.session.get(), page.page);
    DockedWindow* plain = createdDockedWindow(paletteView);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->title(), String("Channels"));
}

}  // namespace
}  // namespace vorn
