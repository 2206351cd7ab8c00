#include "framework/gui/shell/HelpIds.h"

#include "framework/gui/controls/Action.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

#include <string>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn {
namespace {

void loadText(HelpIds& table, const std::string& text) { table.load(text.data(), text.data() + text.size()); }

std::string u8(const String& s) { return s.ToStdString(wxConvUTF8); }

TEST(HelpIds, ItemsMergeFieldByField) {
    HelpIds table;
    loadText(table, R"(<resources translate="false">
        <item id="view/map"><title>Map</title><tip>Shows a map</tip><status>Map view</status>
          <help>A <b>map</b> of cells</help><context>120</context></item>
        <item id="view/log"><title>Log</title><context>7</context></item>
        <note id="ignored"><title>x</title></note>
      </resources>)");
    loadText(table, R"(<resources translate="false">
        <item id="view/map"><title></title><tip>Shows the map<br/>as a grid</tip><unknown>u</unknown></item>
        <item id="view/log"><context>0</context></item>
        <item id="view/new"><status>New <i>one</i></status></item>
      </resources>)");

    const HelpIdData& map = table.get("view/map");
    EXPECT_EQ(map.id, "view/map");
    EXPECT_EQ(u8(map.title), "Map") << "an empty title keeps the earlier one";
    EXPECT_EQ(u8(map.tip), "Shows the map\nas a grid");
    EXPECT_EQ(u8(map.status), "Map view");
    EXPECT_EQ(u8(map.help), "A <b>map</b> of cells");
    EXPECT_EQ(map.context, 120) << "an absent context keeps the earlier one";
    EXPECT_EQ(table.get("view/log").context, 0);
    EXPECT_EQ(u8(table.get("view/new").status), "New one");
    EXPECT_EQ(table.get("view/new").context, -1);
    EXPECT_EQ(table.find("ignored"), nullptr);
}

TEST(HelpIds, MalformedTextsFailWithTheirMessagesAndKeepEarlierItems) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<other/>", "Failed to parse help xml: resources section not found"},
        {"<resources>\n<item id=\"a\">\n<title x</title></item></resources>", "Failed to parse help xml line 3 col"},
        {"<resources><item id=\"before\"><title>B</title></item><item><title>no id</title></item>"
         "<item id=\"after\"/></resources>",
         "Help system parse error: <item> is missing id attibute"},
    };
    for (const auto& c : cases) {
        HelpIds table;
        try {
            loadText(table, c.text);
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(u8(e.message()).rfind(c.message, 0), 0u) << u8(e.message());
        }
    }
    HelpIds table;
    EXPECT_THROW(loadText(table, cases[2].text), Exception);
    EXPECT_NE(table.find("before"), nullptr);
    EXPECT_EQ(table.find("after"), nullptr);
}

TEST(HelpIds, EnsureAndGet) {
    HelpIds table;
    EXPECT_EQ(table.ensure("actions/exit").id, "actions/exit");
    table.ensure("actions/exit").title = String("Exit");
    EXPECT_EQ(u8(table.ensure("actions/exit").title), "Exit") << "ensure keeps what is there";
    try {
        table.get("missing");
        ADD_FAILURE();
    } catch (const HelpIdNotFoundException& e) {
        EXPECT_EQ(u8(e.message()), "Help ID not found: missing");
    }
}

TEST(HelpIds, WindowsAndActionsTakeTheirRecords) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "help");
    auto* titled = new wxButton(frame, wxID_ANY, "old");
    auto* untitled = new wxButton(frame, wxID_ANY, "keep");
    auto* plain = new wxButton(frame, wxID_ANY, "plain");

    HelpIdData record;
    record.id = "controls/apply";
    record.title = String("Apply");
    record.tip = String("Applies the change");
    record.status = String("Apply the change");
    AssignHelpId(record, titled);
    HelpIdData noTitle = record;
    noTitle.id = "controls/keep";
    noTitle.title = String();
    AssignHelpId(noTitle, untitled);
    AssignHelpId(record, nullptr);

    EXPECT_EQ(titled->GetLabel(), "Apply");
    EXPECT_EQ(untitled->GetLabel(), "keep");
    ASSERT_NE(untitled->GetToolTip(), nullptr);
    EXPECT_EQ(untitled->GetToolTip()->GetTip(), "Applies the change");
    EXPECT_EQ(helpIdOf(titled), "controls/apply");
    EXPECT_EQ(helpIdOf(untitled), "controls/keep");
    EXPECT_EQ(helpIdOf(plain), "");

    HelpIds::instance().merge(record);
    gui::wx::Action action;
    applyHelpId("controls/apply", action);
    EXPECT_EQ(u8(action.tip()), "Applies the change");
    EXPECT_EQ(u8(action.statusText()), "Apply the change");
    EXPECT_EQ(action.helpId(), "controls/apply");
    EXPECT_EQ(u8(action.helpIdText()), "controls/apply");
    EXPECT_THROW(AssignHelpId(std::string("not/declared"), plain), HelpIdNotFoundException);
    frame->Destroy();
}

}  // namespace
}  // namespace vorn
