// The descriptions panel with real windows over a small definition: it
// shows the session's current object with a link out of its description,
// following the link makes that object current, the history goes back and
// forward and drops what lay ahead, and source links reach the code viewer.
// The page's technical lines as a table of objects.
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/workspace/A2LMessagesPanel.h"
#include "app/gui/workspace/DescriptionsPanel.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/ffile.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace vorn {
namespace {

using testing_support::TestFrame;
using vorncom::test::TestValue;

std::string utf8(const String& text) { return text.utf8_string(); }

struct Definition {
    // The objects are added before the definition is attached, and the ECU has its definition and
    // calibration before the session is built on it. The description of RPM carries a voption tag
    // and an escaped apostrophe, which the page has to turn into a link and a plain quote.
    Definition() {
        rpm = definition.add(new TestValue(definition.vyn.get(), String("RPM"), {0x1000, 2, 0}, vorncom::kObjChannel));
        rpm->longIdentifier() = String("Engine Speed");
        rpm->setDescription(String("Engine speed; see <voption>Boost Enable</voption> &apos;first&apos;."));
        option = definition.add(
            new TestValue(definition.vyn.get(), String("Boost Enable"), {0x1010, 1, 0}, vorncom::kObjOption));
        definition.attach();
        ecu.setVyn(definition.vyn.get());
        ecu.setCalibration(definition.calibration.get());
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
    }
    vorncom::test::TestDefinition definition;
    TestValue* rpm;
    TestValue* option;
    vorncom::Ecu ecu;
    // Declared last, so it is destroyed first, while the ECU it was given a pointer to still
    // exists.
    std::unique_ptr<Session> session;
};

struct PanelFixture {
    PanelFixture() : frame("descriptions", wxSize(520, 480)) {
        panel = new DescriptionsPanel(frame.frame);
        panel->SetSize(frame.frame->GetClientSize());
        panel->setSession(values.session.get());
    }
    // The hooks are set through a free function and not on the panel, so they would outlive the
    // test. A test's lambdas capture its local variables by reference, and leaving them set would
    // leave dangling references behind.
    ~PanelFixture() { setDescriptionsPanelHooks({}); }
    bool enabled(int tool) const { return panel->toolBar()->GetToolEnabled(tool); }

    // Declared before the frame, so the session and its objects are destroyed after it.
    Definition values;
    TestFrame frame;
    DescriptionsPanel* panel;
};

bool contains(const String& html, const char* part) { return utf8(html).find(part) != std::string::npos; }

TEST(DescriptionsPanel, ShowsTheCurrentObjectAndFollowsTheLinkInItsDescription) {
    PanelFixture f;
    EXPECT_EQ(f.panel->GetName(), "DescriptionsPanel");
    EXPECT_EQ(f.panel->htmlView()->GetName(), "htmlWindow");
    // Giving the panel a session without a current object already produces a page, the
    // placeholder, but neither history button is enabled by it.
    EXPECT_TRUE(contains(f.panel->html(), "<font color=\"#777777\">No object selected.</font>"));
    EXPECT_FALSE(f.enabled(DescriptionsPanel::BackTool));
    EXPECT_FALSE(f.enabled(DescriptionsPanel::ForwardTool));

    f.values.session->setCurrentObject(f.values.rpm);
    const String page = f.panel->html();
    EXPECT_TRUE(contains(page, "<h2>RPM&nbsp;<font color=\"#777777\">Engine Speed</font></h2>")) << utf8(page);
    EXPECT_TRUE(contains(page, "<p><span>Engine speed; see <a href=\"voption://Boost Enable\">Boost Enable</a> "
                               "'first'.</span></p>"))
        << utf8(page);

    // ScreenPixels reads what is on the screen, so the frame is brought to the front and the event
    // loop gets time to paint it before the reading.
    f.frame.frame->Raise();
    testing_support::runLoopFor(std::chrono::milliseconds(100));
    testing_support::ScreenPixels pixels(f.panel->GetScreenRect());
    ASSERT_TRUE(pixels.ok());
    // SaveFile does not create missing folders.
    std::filesystem::create_directories(VORN_VIEWS_SCREENSHOT_FOLDER);
    pixels.image().SaveFile(std::string(VORN_VIEWS_SCREENSHOT_FOLDER) + "/descriptions-panel-rpm.png",
                            wxBITMAP_TYPE_PNG);

    // A click on the link, as the HTML window reports it.
    f.panel->htmlView()->linkClicked(String("voption://Boost Enable"));
    EXPECT_EQ(f.values.session->currentObject(), f.values.option);
    EXPECT_TRUE(contains(f.panel->html(), "<h2>Boost Enable&nbsp;"));
    EXPECT_TRUE(f.enabled(DescriptionsPanel::BackTool));
    EXPECT_FALSE(f.enabled(DescriptionsPanel::ForwardTool));

    // Links of unknown schemes or to objects the definition lacks do nothing.
    for (const char* ignored : {"vmap://RPM", "voption://Missing", "http2://x", "no link", "vparamx://RPM"}) {
        SCOPED_TRACE(ignored);
        f.panel->openLink(String(ignored));
        EXPECT_EQ(f.values.session->currentObject(), f.values.option);
    }

    // Going back sets the session's current object, the same change that normally adds an entry.
    // Here it must only move the position in the history.
    f.panel->back();
    EXPECT_EQ(f.values.session->currentObject(), f.values.rpm);
    EXPECT_TRUE(contains(f.panel->html(), "<h2>RPM&nbsp;"));
    EXPECT_FALSE(f.enabled(DescriptionsPanel::BackTool)) << "at the first entry";
    EXPECT_TRUE(f.enabled(DescriptionsPanel::ForwardTool));
    // The entries are RPM and Boost Enable. The placeholder page shown at the start is not one of
    // them.
    EXPECT_EQ(f.panel->historySize(), 2);
    f.panel->forward();
    EXPECT_EQ(f.values.session->currentObject(), f.values.option);
    EXPECT_FALSE(f.enabled(DescriptionsPanel::ForwardTool)) << "at the last entry";
    f.panel->back();
    // The position is at RPM again, so the empty selection replaces Boost Enable and the size
    // stays 2. Having no object is an entry of its own: going back and then forward returns to it.
    f.values.session->setCurrentObject(nullptr);
    EXPECT_EQ(f.panel->historySize(), 2) << "showing after going back drops what lay ahead";
    EXPECT_FALSE(f.enabled(DescriptionsPanel::ForwardTool));
    f.panel->back();
    f.panel->forward();
    EXPECT_EQ(f.values.session->currentObject(), nullptr);
    EXPECT_TRUE(contains(f.panel->html(), "No object selected."));
}

TEST(DescriptionsPanel, ANewSessionClearsTheHistoryAndCopyTakesTheWholeTextWithoutASelection) {
    PanelFixture f;
    f.values.session->setCurrentObject(f.values.rpm);
    f.values.session->setCurrentObject(f.values.option);
    // Declared after the fixture and therefore destroyed before it, which is why the test takes
    // this session away from the panel at its end.
    Definition other;
    // Made current before the panel gets the session, so the page for RPM has to come from
    // setSession itself and not from a later change.
    other.session->setCurrentObject(other.rpm);
    f.panel->setSession(other.session.get());
    EXPECT_TRUE(contains(f.panel->html(), "<h2>RPM&nbsp;"));
    EXPECT_FALSE(f.enabled(DescriptionsPanel::BackTool));
    f.values.session->setCurrentObject(f.values.rpm);
    // The object that was already current when the session was set counts as no entry, and the
    // change in the old session adds none, hence 0.
    EXPECT_EQ(f.panel->historySize(), 0) << "the old session is no longer followed";

    // Nothing is selected in the page, so the whole text goes to the clipboard.
    f.panel->copy();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    const bool got = wxTheClipboard->GetData(data);
    // Closed before the result is asserted, because a failing ASSERT leaves the test at once and
    // would leave the clipboard open.
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_NE(std::string(data.GetText().utf8_str()).find("Engine speed"), std::string::npos);

    gui::wx::MenuPopup menu;
    f.panel->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    // The count is unsigned, so with an empty menu the subtraction below would wrap around to a
    // huge position.
    ASSERT_GT(menu.GetMenuItemCount(), 0u);
    EXPECT_EQ(menu.FindItemByPosition(menu.GetMenuItemCount() - 1)->GetItemLabelText(), "Copy");
    // The other session is destroyed before the panel's fixture, so the panel must let go of it
    // first.
    f.panel->setSession(nullptr);
}

TEST(DescriptionsPanel, TheTechnicalLinesFollowTheObjectsMaskShiftAndRegion) {
    Definition d;
    // A region that moves addresses: 0x1000 in the file is 0x20 in the ECU.
    d.definition.vyn->regions().append(new vorncom::Region(d.definition.vyn.get(), 0x100, vorncom::EcuDataRef{0x2000, 1, 0},
                                                           vorncom::EcuDataRef{0x20, 1, 0}, String("moved"), 0));
    // The address lies 4 past the region's start at 0x2000, so its translated address is 0x20 + 4
    // = 0x24. RPM lies in the region "cal" and must show no translated address.
    auto* masked = d.definition.add(
        new TestValue(d.definition.vyn.get(), String("Flags"), {0x2004, 1, 0}, vorncom::kObjChannel));
    masked->setBitMask(0x30);
    // The sign gives the direction: -3 is printed as "Shift >> 3", and the left shift form must
    // not appear.
    masked->setBitShift(-3);
    // It shares address 0x1000 with RPM, which is what lists it as an alias on RPM's page, with
    // its mask in brackets. RPM has no mask itself, so its page must have no "Mask: " line.
    auto* low = d.definition.add(
        new TestValue(d.definition.vyn.get(), String("RPM Low"), {0x1000, 1, 0}, vorncom::kObjChannel));
    low->setBitMask(0xFF);
    // The angle brackets check that old names are escaped, since unescaped they would be read as a
    // tag.
    d.rpm->addAlias(String("Engine <RPM>"));
    // The constructor of Definition attached the definition before the region and the two extra
    // objects were there, so it is attached once more.
    d.definition.attach();
    const DescriptionColours colours{*wxWHITE, *wxBLACK, *wxBLUE};
    struct Case {
        TestValue* object;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {d.rpm,
         {"Address: 0x1000<br />", "Base Size: 0x2<br />", "Region: cal<br />", "Multiplier: ",
          "<br /><br /><b>Aliases</b><br /><ul><li><a href=\"vparam://RPM Low\">RPM Low </a> [0xFF]</li></ul>",
          "<br /><br /><b>Old Names</b><br /><ul><li>Engine &lt;RPM&gt;</li></ul>"},
         {"Mask: ", "Shift", "Translated Address"}},
        {masked,
         {"Mask: 0x30<br />", "Shift >> 3<br />", "Region: moved<br />", "Translated Address: 0x24<br />",
          "Code Name: <i>unavailable</i>"},
         {"Shift << "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.object->name()));
        // The page is built straight from the object and the colours, without a panel or a
        // session. The colours appear as six hex digits, white as #FFFFFF.
        const String html = descriptionHtml(c.object, colours);
        EXPECT_TRUE(contains(html, "<html><body bgcolor=\"#FFFFFF\" text=\"#000000\" link=\"#0000FF\">"));
        EXPECT_TRUE(contains(html, "<th></th><th>Lower</th><th>Upper</th>"));
        for (const char* part : c.present) EXPECT_TRUE(contains(html, part)) << part << "\n" << utf8(html);
        for (const char* part : c.absent) EXPECT_FALSE(contains(html, part)) << part;
        EXPECT_TRUE(utf8(html).ends_with("</body></html>"));
    }
}

// Without a hook a missing source file is told in the application's
// warning box, captioned with the panel's name; an automation call keeps
// the text and shows nothing.
TEST(DescriptionsPanelInput, AMissingSourceFileIsToldInTheApplicationsBox) {
    using BoxDriver = testing_support::ModalDriver<gui::wx::CustomDialog>;
    PanelFixture f;
    testing_support::TempFolder folder;
    f.panel->setSourceRoot(String(wxString::FromUTF8(folder.path().string())));
    setDescriptionsPanelHooks({});
    {
        // While the scope lives, the text is kept as the last automation error, and no dialog may
        // be running after the call.
        AutomationCallScope call;
        f.panel->openLink(String("code:///missing.c?line=1"));
        EXPECT_EQ(lastAutomationError(), String("File not found"));
        EXPECT_EQ(BoxDriver::running(), nullptr);
    }
    testing_support::ColourThemeMode dark(gui::wx::App::DarkColourTheme);
    String title, body;
    // Set up before the link is opened, because the box is modal: openLink does not return until
    // the box closes. The callback therefore reads the title and text while the box exists and
    // then ends it, or the test would hang.
    BoxDriver driver({[&](gui::wx::CustomDialog* box) {
        title = box->GetTitle();
        // Read without the line breaks that wrapping may have put in, so the comparison does not
        // depend on the width of the box.
        if (box->bodyLabel()) body = box->bodyLabel()->unwrappedText();
        box->EndModal(wxID_OK);
    }});
    f.panel->openLink(String("code:///missing.c?line=1"));
    EXPECT_EQ(body, String("File not found"));
    EXPECT_EQ(title, String("Descriptions"));
}

TEST(DescriptionsPanel, SourceLinksOpenTheFileUnderTheRootAtItsLineOrSayItIsMissing) {
    PanelFixture f;
    testing_support::TempFolder folder;
    const String root(wxString::FromUTF8(folder.path().string()));
    {
        // The inner block closes the file, so its text is written out before the panel looks for
        // it.
        wxFFile file(root + "/engine.c", "w");
        file.Write("int rpm;\n");
    }
    String opened, message;
    int line = 0;
    // The first hook gets the path and line of a file that was found, the second the text when it
    // was not.
    setDescriptionsPanelHooks({[&](const String& path, int at) { opened = path, line = at; },
                               [&](const String& text) { message = text; }});
    f.panel->setSourceRoot(root);
    f.panel->openLink(String("code:///engine.c?line=42"));
    // The path part of the link, "/engine.c", is appended to the source root, and the query gives
    // the line.
    EXPECT_EQ(opened, root + "/engine.c");
    EXPECT_EQ(line, 42);
    EXPECT_TRUE(message.empty());
    f.panel->openLink(String("code:///missing.c?line=1"));
    EXPECT_EQ(message, String("File not found"));

    // Without a hook the code viewer shows the file at the line.
    {
        wxFFile file(root + "/long.c", "w");
        for (int i = 1; i <= 60; ++i) file.Write(wxString::Format("int line%d;\n", i));
    }
    setDescriptionsPanelHooks({});
    f.panel->openLink(String("code:///long.c?line=30"));
    A2LScriptDialog* viewer = A2LScriptDialog::find(root + "/long.c");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->editor()->GetCurrentLine(), 29);
    viewer->editor()->GotoLine(3);
    f.panel->openLink(String("code:///long.c?line=30"));
    EXPECT_EQ(A2LScriptDialog::find(root + "/long.c"), viewer) << "one viewer per file";
    EXPECT_EQ(viewer->editor()->GetCurrentLine(), 3) << "an open viewer keeps its place";
    viewer->Destroy();
}

TEST(DescriptionsPanel, TheRegistryKeepsOnePanelAndMovesItUnderEachParent) {
    TestFrame first("descriptions one"), second("descriptions two");
    wxWindow* made = ViewRegistry::instance().create(String("DescriptionsPanel"), first.frame);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, DescriptionsPanel::instance());
    // Asking again with another parent must not build a second panel. The existing window is
    // moved, so pointers to it stay valid, and from then on it belongs to the second frame.
    wxWindow* again = ViewRegistry::instance().create(String("DescriptionsPanel"), second.frame);
    EXPECT_EQ(again, made);
    EXPECT_EQ(made->GetParent(), second.frame);
}

}  // namespace
}  // namespace vorn
