// The JSON descriptions of the user interface on real windows under a
// virtual display: the help document of a frame's menus and the help table,
// and the window tree of a work page with its views and their rectangles.
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/UiDescription.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/parsers/ErrorRecord.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using testing_support::TempFolder;
using testing_support::TestFrame;

JsonValue parsed(const std::string& text) {
    JsonValue value;
    const auto report = JsonValue::parse(text, value);
    EXPECT_EQ(report.code, 0) << report.message << "\n" << text;
    return value;
}

std::vector<std::string> keysOf(const JsonValue& object) {
    std::vector<std::string> keys;
    for (const JsonMember& m : object.asObject()) keys.push_back(m.key);
    return keys;
}

const JsonValue& member(const JsonValue& object, const char* key) {
    static const JsonValue none;
    auto it = object.asObject().find(key);
    return it == object.asObject().end() ? none : it->value;
}

enum : int { kReservedA = 7001, kReservedB = 7002, kRecent = 7003, kSkipped = 7004, kBare = 7005, kOpen = 7006 };

struct MenuFixture {
    MenuFixture() : frame("menus", wxSize(300, 200), false) {
        HelpIds& help = HelpIds::instance();
        help.merge({"actions/open", "&Open", "Open a file", "Opens a file", "<p>Opens.</p>", 5});
        help.merge({"actions/context/copy", "&Copy\tCtrl+C", "Copy the cells", "", "", -1});
        help.merge({"actions/context/alpha", "Alpha", "", "", "", -1});
        help.merge({"zz/titleOnly", "Only a title", "", "", "", -1});

        bar = new wxMenuBar;
        auto* file = new gui::wx::MenuPopup;
        gui::wx::MenuItem* open = file->append(kOpen, "&Open\tCtrl+O", "Opens a file\twith a tab", [] {});
        open->setHelpId("actions/open");
        file->appendSeparator();
        file->Append(new wxMenuItem(file, kBare, " ", "", wxITEM_CHECK));
        file->Append(kReservedA, "Reserved");
        auto* recent = new wxMenu;
        recent->Append(wxID_ANY, "First\x01" "file");
        file->AppendSubMenu(recent, "&Recent");
        skipped = new wxMenu;
        skipped->Append(wxID_ANY, "Never listed");
        file->Append(kSkipped, "&Windows", skipped);
        auto* reservedSub = new wxMenu;
        reservedSub->Append(wxID_ANY, "Not listed either");
        gui::wx::MenuItem* helped = new gui::wx::MenuItem(file, kReservedB, "Tools", "");
        helped->SetSubMenu(reservedSub);
        helped->setHelpId("actions/open");
        file->Append(helped);
        bar->Append(file, "&File");
        auto* view = new wxMenu;
        view->AppendRadioItem(wxID_ANY, "&Grid");
        bar->Append(view, "&View");
        frame.frame->SetMenuBar(bar);
        source = HelpDescriptionSource{bar, {kReservedA, kReservedB}, skipped};
    }

    TestFrame frame;
    wxMenuBar* bar = nullptr;
    wxMenu* skipped = nullptr;
    HelpDescriptionSource source;
};

TEST(UiDescription, HelpDocumentListsTheMenusTheContextActionsAndTheHelpTable) {
    MenuFixture menus;
    const std::string text = describeHelp(menus.source);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.rfind("{\n    \"menu\": [\n        {\n            \"label\": \"&File\",\n", 0), 0u) << text;
    // Control bytes are standard JSON escapes.
    EXPECT_NE(text.find("First\\u0001file"), std::string::npos);
    EXPECT_NE(text.find("Opens a file\\twith a tab"), std::string::npos);

    const JsonValue doc = parsed(text);
    EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"menu", "helpIds"}));
    const JsonArray& menu = member(doc, "menu").asArray();
    ASSERT_EQ(menu.size(), 3u);  // File, View, Context
    EXPECT_EQ(member(menu[0], "labelText").asString(), "File");

    const JsonArray& items = member(menu[0], "items").asArray();
    ASSERT_EQ(items.size(), 7u);
    struct Expected {
        const char* what;
        std::vector<std::string> keys;
    } expected[] = {
        {"framework item", {"kind", "label", "labelText", "help", "id", "helpId"}},
        {"separator", {"kind"}},
        {"item without texts", {"kind", "label", "labelText", "id"}},
        {"reserved without help id", {}},
        {"submenu", {"kind", "label", "labelText", "id", "items"}},
        {"skipped submenu", {"kind", "label", "labelText", "id"}},
        {"reserved with help id", {"kind", "label", "labelText", "id", "helpId"}},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(keysOf(items[i]), expected[i].keys);
    }
    EXPECT_EQ(member(items[0], "kind").asString(), "normal");
    EXPECT_EQ(member(items[0], "label").asString(), "&Open\tCtrl+O");
    EXPECT_EQ(member(items[0], "labelText").asString(), "Open");
    EXPECT_EQ(member(items[0], "id").asInt64(), kOpen);
    EXPECT_EQ(member(items[0], "helpId").asString(), "actions/open");
    EXPECT_EQ(member(items[1], "kind").asString(), "separator");
    EXPECT_EQ(member(items[2], "kind").asString(), "check");
    EXPECT_EQ(member(items[4], "kind").asString(), "menu");
    EXPECT_EQ(member(member(items[4], "items").asArray().at(0), "label").asString(), "First\x01" "file");
    EXPECT_EQ(member(member(menu[1], "items").asArray().at(0), "kind").asString(), "radio");

    // The context actions, in identifier order, labelled as actions show them.
    EXPECT_EQ(member(menu[2], "label").asString(), "Context");
    // The program's own context actions are in the help table too; the
    // test's two are among them.
    const JsonArray& context = member(menu[2], "items").asArray();
    std::vector<std::string> contextIds;
    const JsonValue* copy = nullptr;
    for (const JsonValue& item : context) {
        contextIds.push_back(member(item, "helpId").asString());
        EXPECT_EQ(contextIds.back().rfind("actions/context/", 0), 0u) << contextIds.back();
        if (contextIds.back() == "actions/context/copy") copy = &item;
    }
    EXPECT_TRUE(std::is_sorted(contextIds.begin(), contextIds.end()));
    EXPECT_EQ(std::count(contextIds.begin(), contextIds.end(), "actions/context/alpha"), 1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(member(*copy, "label").asString(), "&Copy\tCtrl+C");
    EXPECT_EQ(member(*copy, "labelText").asString(), "Copy");
    EXPECT_EQ(member(*copy, "help").asString(), "Copy the cells");
    EXPECT_EQ(member(*copy, "kind").asString(), "normal");

    // The help table in ascending order of identifier, empty texts left out.
    std::vector<std::string> ids;
    const JsonValue* open = nullptr;
    const JsonValue* titleOnly = nullptr;
    for (const JsonValue& entry : member(doc, "helpIds").asArray()) {
        ids.push_back(member(entry, "id").asString());
        if (ids.back() == "actions/open") open = &entry;
        if (ids.back() == "zz/titleOnly") titleOnly = &entry;
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    ASSERT_TRUE(open && titleOnly);
    EXPECT_EQ(keysOf(*open), (std::vector<std::string>{"id", "title", "tip", "status", "help"}));
    EXPECT_EQ(member(*open, "help").asString(), "<p>Opens.</p>");
    EXPECT_EQ(keysOf(*titleOnly), (std::vector<std::string>{"id", "title"}));
}

TEST(UiDescription, WithoutAMenuBarTheHelpDocumentHoldsOnlyTheHelpTableAndTheFileFormMatches) {
    MenuFixture menus;
    const HelpDescriptionSource none;
    EXPECT_EQ(keysOf(parsed(describeHelp(none))), std::vector<std::string>{"helpIds"});

    TempFolder folder("ui-description");
    const std::string path = folder.file("help.json");
    folder.put("help.json", "an older file");
    describeHelp(menus.source, String::FromUTF8(path));
    EXPECT_EQ(folder.get("help.json"), describeHelp(menus.source));
}

class LabelledView : public AppViewPanel {
public:
    explicit LabelledView(wxWindow* parent) : AppViewPanel(parent, "LabelledView") {}
};

void settle() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

// The window objects whose "type" is type, depth first.
void collect(const JsonValue& window, const std::string& type, std::vector<const JsonValue*>& out) {
    if (member(window, "type").asString() == type) out.push_back(&window);
    const JsonValue& children = member(window, "windows");
    if (children.kind() == JsonValue::Array)
        for (const JsonValue& child : children.asArray()) collect(child, type, out);
}

wxRect rectOf(const JsonValue& rect) {
    return wxRect(static_cast<int>(member(rect, "x").asInt64()), static_cast<int>(member(rect, "y").asInt64()),
                  static_cast<int>(member(rect, "w").asInt64()), static_cast<int>(member(rect, "h").asInt64()));
}

TEST(UiDescription, WindowTreeListsAWorkPagesViewsWithTheirScreenRectangles) {
    TestFrame frame("page", wxSize(640, 480));
    auto* page = new PlacedDockAreaWindow(frame.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    PlacedDockArea* area = page->area();

    std::vector<LabelledView*> views;
    const wxRect places[] = {{20, 30, 200, 120}, {260, 40, 180, 150}};
    for (const wxRect& place : places) {
        auto* view = new LabelledView(page);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("View"), gui::wx::Icon(), 0));
        ASSERT_TRUE(area->dockComponent(docked.get(), DockInside, nullptr));
        docked->setGeometry(place.x, place.y, place.width, place.height, 3);
        views.push_back(view);
    }
    area->applyGeometry();
    views[0]->SetName("firstView");
    views[0]->SetToolTip("The first view");
    AssignHelpId(HelpIdData{"views/labelled", "Labelled", "", "", "", -1}, views[1]);
    ASSERT_TRUE(runLoopUntil([&] {
        settle();
        return views[1]->IsShownOnScreen() && views[1]->GetScreenRect().width > 0;
    }));

    const JsonValue doc = parsed(describeWindows(frame.frame));
    EXPECT_EQ(keysOf(doc), std::vector<std::string>{"windows"});
    const JsonArray& top = member(doc, "windows").asArray();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(member(top[0], "type").asString(), "wxFrame");
    EXPECT_EQ(member(top[0], "label").asString(), "page");
    EXPECT_EQ(rectOf(member(top[0], "screen")), frame.frame->GetScreenRect());

    std::vector<const JsonValue*> found;
    collect(top[0], "vorn::(anonymous namespace)::LabelledView", found);
    ASSERT_EQ(found.size(), 2u);
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        const JsonValue& view = *found[i];
        EXPECT_EQ(member(view, "id").asInt64(), views[i]->GetId());
        EXPECT_EQ(rectOf(member(view, "rect")), views[i]->GetRect());
        EXPECT_EQ(rectOf(member(view, "screen")), views[i]->GetScreenRect());
        EXPECT_EQ(rectOf(member(view, "client")), views[i]->GetClientRect());
        EXPECT_GT(rectOf(member(view, "screen")).width, 0);
    }
    EXPECT_EQ(member(*found[0], "name").asString(), "firstView");
    EXPECT_EQ(member(*found[0], "tip").asString(), "The first view");
    EXPECT_EQ(member(*found[1], "helpId").asString(), "views/labelled");
    // The keys in their order; a view without children has no "windows".
    const std::vector<std::string> keys = keysOf(*found[1]);
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(std::vector<std::string>(keys.end() - 5, keys.end()),
              (std::vector<std::string>{"type", "helpId", "rect", "screen", "client"}));

    // The page's placed window sits between the frame and the views.
    std::vector<const JsonValue*> pages;
    collect(top[0], "vorn::PlacedDockAreaWindow", pages);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(rectOf(member(*pages[0], "screen")), page->GetScreenRect());
}

TEST(UiDescription, WindowDocumentWithoutAMainFrameHasAnEmptyList) {
    EXPECT_EQ(describeWindows(nullptr), "{\n    \"windows\": []\n}\n");
}

}  // namespace
}  // namespace vorn
