/*
 * Checks the registries that tie a C++ type to a name and a name to a function that makes or finds
 * an object. The ClassRegistry tests register small shapes, create them by name and ask for the
 * name of the result, so both directions are covered. The meta-object test passes a finder that
 * records its calls, which shows when a lookup reaches it. The view test uses real wxWidgets
 * windows, where one shared instance moves between two frames and its static slot has to follow
 * its lifetime.
 */
#include "app/base/core/ClassRegistries.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {
namespace {

struct Shape {
    virtual ~Shape() = default;
    int size = 0;
};
struct Square : Shape {};
// Registered as "Graph3D", unlike its C++ name, so a match shows that the registered name is used.
struct Graph3DShape : Shape {};
struct Unregistered : Shape {};

using ShapeRegistry = ClassRegistry<Shape, std::function<Shape*(int)>>;

template <class T>
std::function<Shape*(int)> maker() {
    // The caller owns the new object. The size shows that create passes its argument through.
    return [](int size) -> Shape* {
        auto* shape = new T;
        shape->size = size;
        return shape;
    };
}

TEST(ClassRegistry, NamesWithoutCaseSpellingKeptUnknownIsNull) {
    ShapeRegistry registry;
    registry.registerClass(typeid(Square), "Square", maker<Square>());
    registry.registerClass(typeid(Graph3DShape), "Graph3D", maker<Graph3DShape>());
    // Registering the same class and name again leaves one entry.
    registry.registerClass(typeid(Square), "Square", maker<Square>());
    EXPECT_EQ(registry.size(), 2u);
    // The names as registered, each once.
    std::vector<String> names = registry.names();
    // Sorted so that the test does not depend on the order in which names() lists them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<String>{String("Graph3D"), String("Square")}));

    struct Case {
        const char* name;
        const std::type_info* type;  // null: nothing created
    };
    // "Graph3" is a mere prefix of a registered name and must not match.
    const Case cases[] = {
        {"Graph3D", &typeid(Graph3DShape)}, {"graph3d", &typeid(Graph3DShape)}, {"GRAPH3D", &typeid(Graph3DShape)},
        {"gRaPh3D", &typeid(Graph3DShape)}, {"square", &typeid(Square)},        {"NewerView", nullptr},
        {"", nullptr},                       {"Graph3", nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Shape> shape(registry.create(c.name, 7));
        if (!c.type) {
            EXPECT_EQ(shape, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(shape, nullptr) << c.name;
        // Shape has a virtual destructor, so typeid gives the type of the created object and not
        // Shape.
        EXPECT_EQ(typeid(*shape), *c.type) << c.name;
        EXPECT_EQ(shape->size, 7);
        EXPECT_EQ(registry.className(*shape), c.type == &typeid(Square) ? "Square" : "Graph3D") << c.name;
    }
}

TEST(ClassRegistry, UnregisteredTypeCannotBeWrittenAndLaterNamesReplace) {
    ShapeRegistry registry;
    registry.registerClass(typeid(Square), "Square", maker<Square>());
    Unregistered unregistered;
    EXPECT_EQ(registry.className(unregistered), "");
    try {
        registry.classNameForWriting(unregistered);
        // Reached only if nothing was thrown.
        ADD_FAILURE() << "written";
    } catch (const InternalException& e) {
        EXPECT_TRUE(e.message().StartsWith("Unrecognized type when writing, '")) << e.message();
        EXPECT_NE(e.message().Find(typeid(Unregistered).name()), wxNOT_FOUND);
    }
    Square square;
    EXPECT_EQ(registry.classNameForWriting(square), "Square");
    // A new name for the type replaces its name; the old key still creates.
    registry.registerClass(typeid(Square), "Box", maker<Square>());
    EXPECT_EQ(registry.className(square), "Box");
    EXPECT_NE(std::unique_ptr<Shape>(registry.create("square", 1)), nullptr);
}

TEST(ClassRegistry, MetaObjectKindsFindThroughTheFirstSlot) {
    MetaObjectFinderRegistry registry;
    int calls = 0;
    String asked;
    // A marker address that is compared and never dereferenced, so no real MetaObject is needed.
    auto* found = reinterpret_cast<vorncom::MetaObject*>(&calls);
    struct OptionKind {};
    registry.registerKind(typeid(OptionKind), "Option", [&](CreationContext*, const String& name) {
        ++calls;
        asked = name;
        return name == "Idle" ? found : nullptr;
    });
    EXPECT_EQ(registry.find("option", "Idle", nullptr), found);
    EXPECT_EQ(asked, "Idle");
    EXPECT_EQ(registry.find("Option", "Missing", nullptr), nullptr);
    EXPECT_EQ(registry.find("", "Idle", nullptr), nullptr);
    EXPECT_EQ(registry.find("Table", "Idle", nullptr), nullptr);
    // Only the two lookups with kind "Option" reached the finder, including the one that found
    // nothing. The empty kind and "Table" were turned away before it.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(registry.nameOfType(typeid(OptionKind)), "Option");
}

class SingleView : public wxWindow {
public:
    explicit SingleView(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
    ~SingleView() override {
        // Clears the slot only if it holds this object, so destroying another instance leaves it
        // alone.
        if (s_instance == this)
            s_instance = nullptr;
    }
    static SingleView* s_instance;
};
SingleView* SingleView::s_instance = nullptr;

TEST(ViewRegistry, SingleInstanceMovesUnderEachParent) {
    auto* first = new wxFrame(nullptr, wxID_ANY, "first");
    auto* second = new wxFrame(nullptr, wxID_ANY, "second");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    first->SetSizer(sizer);

    ViewRegistry registry;
    registry.registerClass(typeid(SingleView), "SingleView", singleInstanceView(&SingleView::s_instance));
    SingleView* mainMade = nullptr;
    // mainMade stays null, so creating "Existing" gives null: this maker hands out a window made
    // elsewhere.
    registry.registerClass(typeid(wxFrame), "Existing", existingInstanceView(&mainMade));

    EXPECT_EQ(registry.create("existing", first), nullptr);
    wxWindow* a = registry.create("singleview", first);
    ASSERT_NE(a, nullptr);
    // Placed in a sizer so that the move to the second frame also has to take it out of the old
    // layout.
    sizer->Add(a);
    wxWindow* b = registry.create("SINGLEVIEW", second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->GetParent(), second);
    EXPECT_EQ(sizer->GetItemCount(), 0u);
    EXPECT_EQ(b->GetContainingSizer(), nullptr);

    // The destructor empties the slot, which lets the next create make a new window.
    delete b;
    EXPECT_EQ(SingleView::s_instance, nullptr);
    wxWindow* c = registry.create("SingleView", first);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(SingleView::s_instance, c);
    // Deleting a frame deletes its child windows, so c goes with first.
    delete first;
    delete second;
}

}  // namespace
}  // namespace vorn
