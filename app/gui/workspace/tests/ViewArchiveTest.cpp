// View windows in layouts: class names in any case, unknown and
// unregistered classes, windows that are no views, a missing parent, a view
// whose reading fails, the one shared window, and a docked window with its
// view written and read back through the docking layout.
#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/workspace/ViewArchive.h"
#include "app/gui/workspace/tests/ViewTestSupport.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Property.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::TestFrame;
using views_test::CountingView;
using views_test::TestPage;

// A view with a key of its own after the base keys.
class GraphView : public AppViewPanel {
public:
    // The constructor passes on no more than the parent and a fixed name, so everything else in a
    // restored graph comes from serialize(), which the registry's factory does not call.
    explicit GraphView(wxWindow* parent) : AppViewPanel(parent, "GraphView") {}
    void serialize(Archive& ar) override {
        AppView::serialize(ar);
        // One call serves both directions: it writes zoom when saving and fills it when loading,
        // so the range check has to come after it. With zoom="-1" the base keys are already read
        // and the window already exists when the exception leaves. Saving a negative zoom raises
        // nothing.
        archiveIntAttribute(ar, L"zoom", zoom);
        if (ar.isLoading() && zoom < 0) throw ArchiveException(String("negative zoom"));
    }
    int zoom = 1;
};

// The static pointer is what makes this class shared. Its address goes to singleInstanceView() at
// registration, and the constructor does not set it.
class SharedPanel : public AppViewPanel {
public:
    explicit SharedPanel(wxWindow* parent) : AppViewPanel(parent, "SharedPanel") {}
    // Clearing the pointer here keeps a later request for the class from being handed a deleted
    // window.
    ~SharedPanel() override { s_instance = nullptr; }
    void serialize(Archive& ar) override { AppView::serialize(ar); }
    static SharedPanel* s_instance;
};
SharedPanel* SharedPanel::s_instance = nullptr;

// Registered like a view but derived from wxPanel alone, so writing it gets past the lookup by
// type and stops at the check for AppView.
class NotAView : public wxPanel {
public:
    explicit NotAView(wxWindow* parent) : wxPanel(parent) {}
};

// The counterpart of NotAView: a complete view that is never registered, so only the lookup of its
// type can fail.
class UnregisteredView : public AppViewPanel {
public:
    explicit UnregisteredView(wxWindow* parent) : AppViewPanel(parent, "UnregisteredView") {}
    void serialize(Archive& ar) override { AppView::serialize(ar); }
};

// The type serves writing and the name serves reading. The names differ from the C++ class names
// on purpose of the checks: a GraphView has to appear in the text as "Graph3D".
CALVIX_REGISTER(registerView(typeid(GraphView), "Graph3D", [](wxWindow* p) { return new GraphView(p); }))
CALVIX_REGISTER(registerView(typeid(SharedPanel), "SharedTestPanel", singleInstanceView(&SharedPanel::s_instance)))
CALVIX_REGISTER(registerView(typeid(NotAView), "NotAView", [](wxWindow* p) { return new NotAView(p); }))

// Writes under the root with parent published, as a docked window does.
String written(const std::function<void(Archive&)>& body, wxWindow* parent = nullptr) {
    // The inner block ends before the text is taken, because the root element is closed by its
    // destructor. The scope is declared after the root and so goes first, while the element is
    // still open.
    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement root(writer, L"r");
        // Held by pointer so that it can be left out when no parent is given and still last until
        // body has returned.
        std::unique_ptr<WindowArchiveScope> scope;
        if (parent) scope = std::make_unique<WindowArchiveScope>(writer, parent);
        body(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// Reads the first "window" under the root with parent published.
wxWindow* readWindow(const String& xml, wxWindow* parent) {
    // The window starts as null and stays so when nothing is made, which is how callers recognise
    // an unknown class. Exceptions pass through, with the scope and the root unwound on the way. A
    // window that is returned is a child of parent.
    ArchiveXml reader(Archive::Load);
    reader.fromString(xml);
    ArchiveElement root(reader, L"r");
    WindowArchiveScope scope(reader, parent);
    wxWindow* window = nullptr;
    serializeWindow(reader, window);
    return window;
}

// Each spelling goes through a full round trip, so the loose match on reading and the fixed
// spelling on writing are checked on the same object: "graph3d" is read and "Graph3D" comes out.
TEST(ViewArchive, ClassNamesMatchInAnyCaseAndAreWrittenAsRegistered) {
    TestFrame frame("view names");
    for (const char* name : {"Graph3D", "graph3d", "GRAPH3D"}) {
        SCOPED_TRACE(name);
        wxWindow* window =
            readWindow(String("<r><window class=\"") + name + "\" zoom=\"4\"/></r>", frame.frame);
        auto* graph = dynamic_cast<GraphView*>(window);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetParent(), frame.frame);
        EXPECT_EQ(graph->zoom, 4);
        const String text = written(
            [&](Archive& ar) {
                // serializeWindow() takes its window by reference to a wxWindow pointer, to which
                // a GraphView pointer cannot bind, hence the local copy.
                wxWindow* w = graph;
                serializeWindow(ar, w);
            },
            frame.frame);
        EXPECT_TRUE(text.Contains("<window class=\"Graph3D\"")) << text;
        EXPECT_TRUE(text.Contains("zoom=\"4\"")) << text;
        // Deleting a window also takes it off its parent's list, so the next spelling starts
        // without the last graph.
        delete graph;
    }
}

TEST(ViewArchive, UnknownClassesReadAsNoWindowAndWriteErrorsNameTheProblem) {
    TestFrame frame("view errors");
    // A layout naming a class this program lacks must still load, so the result is null and not an
    // exception. A root with no window element gives the same result.
    EXPECT_EQ(readWindow("<r><window class=\"NoSuchView\" zoom=\"2\"/></r>", frame.frame), nullptr);
    EXPECT_EQ(readWindow("<r/>", frame.frame), nullptr);

    // Each failing call is wrapped in a function so that one try block below can check them all
    // for message and exception type.
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string message;
    };
    // Both windows belong to the frame, which deletes them at the end of the test.
    auto* unregistered = new UnregisteredView(frame.frame);
    auto* notView = new NotAView(frame.frame);
    const Case cases[] = {
        {"an unregistered view type",
         [&] {
             written(
                 [&](Archive& ar) {
                     wxWindow* w = unregistered;
                     serializeWindow(ar, w);
                 },
                 frame.frame);
         },
         "Unrecognized type when writing, 'vorn::(anonymous namespace)::UnregisteredView'"},
        {"a registered window that is no view",
         [&] {
             written(
                 [&](Archive& ar) {
                     wxWindow* w = notView;
                     serializeWindow(ar, w);
                 },
                 frame.frame);
         },
         "Cannot serialize non AppView derived windows."},
        {"reading without a parent window",
         [&] {
             // Unlike readWindow(), this opens no WindowArchiveScope. The class is known, so the
             // absent parent is the only thing that can fail.
             ArchiveXml reader(Archive::Load);
             reader.fromString("<r><window class=\"Graph3D\"/></r>");
             ArchiveElement root(reader, L"r");
             wxWindow* w = nullptr;
             serializeWindow(reader, w);
         },
         "serialize: invalid Window parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.message().utf8_str()), c.message);
            const bool isArchiveError = dynamic_cast<const ArchiveException*>(&e) != nullptr;
            // Searching backwards from position 0 can match only at the very start. "serialize:
            // invalid Window parent" gives 0, so a plain Exception is expected; the two writing
            // messages give npos, so they must be ArchiveException.
            EXPECT_EQ(isArchiveError, c.message.rfind("serialize:", 0) != 0);
        }
    }
}

TEST(ViewArchive, AViewWhoseReadingFailsIsDeletedAndTheErrorPassedOn) {
    TestFrame frame("view read failure");
    // The count is compared with its earlier value, not with zero, so the check does not depend on
    // what children the frame starts with.
    const size_t before = frame.frame->GetChildren().size();
    EXPECT_THROW(readWindow("<r><window class=\"Graph3D\" zoom=\"-1\"/></r>", frame.frame), ArchiveException);
    EXPECT_EQ(frame.frame->GetChildren().size(), before);
}

// The second read spells the class in lower case, so sharing has to work after the name is
// matched, not on the raw text.
TEST(ViewArchive, TheSharedWindowIsOneObjectMovedToTheLastPlaceRead) {
    TestFrame frame("view shared");
    auto* first = new wxPanel(frame.frame);
    auto* second = new wxPanel(frame.frame);
    wxWindow* a = readWindow("<r><window class=\"SharedTestPanel\"/></r>", first);
    wxWindow* b = readWindow("<r><window class=\"sharedtestpanel\"/></r>", second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->GetParent(), second);
    // Both pointers name one object, so it is deleted once; the destructor then resets the static
    // pointer.
    delete a;
    EXPECT_EQ(SharedPanel::s_instance, nullptr);
}

TEST(ViewArchive, ADockedViewIsWrittenAndReadBackThroughTheDockingLayout) {
    // Checked first and fatally, since the rest of the test depends on the docking layout being
    // able to archive windows.
    ASSERT_TRUE(hasDockWindowArchiver());
    TestFrame frame("view layout", wxSize(500, 400));
    auto* page = new TestPage(frame.frame);
    auto* graph = new GraphView(page);
    graph->zoom = 7;
    RefCountedGuardedPtr<DockedWindow> docked = views_test::dockOnPage(*page, graph, "Boost graph");
    graph->setToolTip("Boost over time");
    // The identifier is set on the docking entry but read back below through the view's
    // scriptId(), so the two have to agree after loading.
    docked->activeInfo()->id = "boost";

    const String text = written([&](Archive& ar) { page->area->serialize(ar); });
    EXPECT_TRUE(text.Contains("<component class=\"DockedWindow\"")) << text;
    EXPECT_TRUE(text.Contains("<window class=\"Graph3D\"")) << text;

    // Reading into a second page keeps the first graph alive and apart, so the values found below
    // can come only from the text.
    auto* again = new TestPage(frame.frame);
    ArchiveXml reader(Archive::Load);
    std::vector<String> warnings;
    // Connected before the text is parsed so that warnings from parsing are caught as well as
    // those from reading the area.
    reader.warnings().connect([&](const String& w) { warnings.push_back(w); });
    reader.fromString(text);
    {
        ArchiveElement root(reader, L"r");
        again->area->serialize(reader);
    }
    EXPECT_TRUE(warnings.empty());
    // An empty area and content of another kind both end as null here, and the assertion stops the
    // test before anything is dereferenced.
    DockedWindow* readDocked = again->area->content() ? again->area->content()->asDockedWindow() : nullptr;
    ASSERT_NE(readDocked, nullptr);
    ASSERT_EQ(readDocked->windows().size(), 1);
    auto* readGraph = dynamic_cast<GraphView*>(readDocked->activeInfo()->window());
    ASSERT_NE(readGraph, nullptr);
    EXPECT_EQ(readGraph->zoom, 7);
    EXPECT_EQ(readGraph->title(), "Boost graph");
    EXPECT_EQ(readGraph->scriptId(), "boost");
    EXPECT_EQ(readGraph->toolTip(), "Boost over time");
    // The view's parent has to be the panel of the docked window, not the page, and the panel has
    // to exist for that comparison to mean anything.
    EXPECT_TRUE(readDocked->panel() && readGraph->GetParent() == static_cast<wxWindow*>(readDocked->panel()));
    EXPECT_EQ(readGraph->dockedWindow(), readDocked);
}

}  // namespace
}  // namespace vorn
