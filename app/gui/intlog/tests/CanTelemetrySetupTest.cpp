// The CAN telemetry set-up under Xvfb with the real toolkit, over fake
// telemetry channels whose settings are ECU objects of a small definition
// built in code.

#include "app/gui/intlog/CanTelemetrySetupPage.h"
#include "app/gui/intlog/CanTelemetrySetupView.h"
#include "app/gui/intlog/TelemetryWindowSeams.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/settings/UserSettings.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::test::TestDefinition;
using vorncom::test::TestValue;
namespace gw = vorn::gui::wx;

// Saves the window's screen image as a PNG, creating the folder with its parents. When the screen
// cannot be read nothing is saved and the test goes on.
void keepScreenshot(const wxWindow* window, const wxString& name) {
    wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    vorn::testing_support::ScreenPixels pixels(window);
    if (pixels.ok()) pixels.image().SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

// One entry of a message's layout. A channel object makes it a channel row; without one, a raw
// value such as 7 makes it a fixed value, and raw 0 leaves it unused.
struct Slot {
    int width = 1;
    vorncom::MetaObject* channel = nullptr;
    uint64_t raw = 0;
};

// A message whose identifier, flags and layout are plain members; its
// settings objects are the definition's.
struct FakeMessage : CANTeleMsg {
    int own = 1;
    // An empty value stands for a message without an identifier: hasIdentifier() is then false and
    // identifier() falls back to 0.
    std::optional<uint32_t> id = 0x100;
    bool extended = false;
    bool enabled = true;
    int bytes = 8;
    // What an automatic recount yields. It differs from the starting count of 8, so a test can see
    // from bytes alone whether a recount took place.
    int layoutBytes = 3;
    int autoUpdates = 0;
    std::vector<Slot> slots;
    // A null object means the message lacks that setting, and the page then shows no row for it.
    vorncom::MetaObject *extendedObj = nullptr, *rateObj = nullptr, *countObj = nullptr, *disableObj = nullptr;

    int number() const override { return own; }
    uint32_t identifier() const override { return id.value_or(0); }
    bool hasIdentifier() const override { return id.has_value(); }
    // Accepts any value without a range check, so an identifier that stays unchanged in a test was
    // refused before it got here.
    bool setIdentifier(uint32_t value) override {
        id = value;
        return true;
    }
    bool isExtended() const override { return extended; }
    bool isEnabled() const override { return enabled; }
    vorncom::MetaObject* extendedObject() const override { return extendedObj; }
    vorncom::MetaObject* rateObject() const override { return rateObj; }
    vorncom::MetaObject* byteCountObject() const override { return countObj; }
    vorncom::MetaObject* disableObject() const override { return disableObj; }
    int byteCount() const override { return bytes; }
    void updateAutoByteCount() override {
        ++autoUpdates;
        bytes = layoutBytes;
    }
    int slotCount() const override { return int(slots.size()); }
    // The slot methods index the vector unchecked; j must lie in 0 to slotCount() - 1.
    int slotWidth(int j) const override { return slots[std::size_t(j)].width; }
    vorncom::MetaObject* channelAt(int j) const override { return slots[std::size_t(j)].channel; }
    uint64_t commCodeValue(int j) const override { return slots[std::size_t(j)].raw; }
};

struct FakeChannel : CanTeleChannel {
    int own = 1;
    // The pages and the information text follow this order. An entry may be null, which the
    // information test uses.
    std::vector<std::shared_ptr<CANTeleMsg>> list;
    // Settings objects the channel offers. They belong to the definition, and a null one leaves
    // its property row or its note out.
    vorncom::MetaObject *speed = nullptr, *bitRate = nullptr, *rate = nullptr, *enable = nullptr;
    std::vector<String> dbcPaths, exportPaths, importPaths;
    // Names that importSetup() reports as not found, set by a test to play a setup made for
    // another ECU.
    std::vector<String> missingOnImport;
    bool failExport = false;
    // What the view's auto byte count was while the file was written.
    std::function<void()> whileWriting;

    int number() const override { return own; }
    const std::vector<std::shared_ptr<CANTeleMsg>>& messages() const override { return list; }
    vorncom::MetaObject* speedObject() const override { return speed; }
    vorncom::MetaObject* bitRateObject() const override { return bitRate; }
    vorncom::MetaObject* rateObject() const override { return rate; }
    vorncom::MetaObject* enableObject() const override { return enable; }
    // The hook runs first, so it sees the view's state even when the export then fails. The path
    // is recorded last, so a failed export leaves no entry in dbcPaths.
    bool exportDbc(const String& path) override {
        if (whileWriting) whileWriting();
        if (failExport) throw InvalidCTeleSetup("Cannot export values larger than 2 bytes");
        dbcPaths.push_back(path);
        return true;
    }
    // Adds to the caller's list instead of replacing it, so names already in it stay.
    void importSetup(const String& path, std::vector<String>& missing) override {
        importPaths.push_back(path);
        missing.insert(missing.end(), missingOnImport.begin(), missingOnImport.end());
    }
    void exportSetup(const String& path) override {
        if (whileWriting) whileWriting();
        if (failExport) throw InvalidCTeleSetup("Cannot export values larger than 2 bytes");
        exportPaths.push_back(path);
    }
    // The fake's rows carry the object's bare name, so the information test can look for simple
    // cell texts. Width 2 makes a word row; any other width makes a byte row.
    TeleInfoRow channelRow(const vorncom::MetaObject& channel, int width, int byteIndex) const override {
        TeleInfoRow row;
        row.kind = width == 2 ? TeleInfoRow::Word : TeleInfoRow::Byte;
        row.byteIndex = byteIndex;
        row.cells = {channel.name()};
        return row;
    }
    TeleInfoRow fixedValueRow(uint64_t raw, int width, int byteIndex) const override {
        TeleInfoRow row;
        row.byteIndex = byteIndex;
        row.cells = {String("fixed %1").arg(String(std::to_wstring(raw)))};
        return row;
    }
    TeleInfoRow emptyRow(int byteIndex) const override {
        TeleInfoRow row;
        row.byteIndex = byteIndex;
        row.cells = {String("unused")};
        return row;
    }
    // Gives access to the fake's plain members. The cast is unchecked: the entry must exist, be
    // non-null and be a FakeMessage.
    FakeMessage& at(int i) { return static_cast<FakeMessage&>(*list[std::size_t(i)]); }
};

std::shared_ptr<FakeMessage> message(int own, uint32_t id, bool extended = false) {
    auto m = std::make_shared<FakeMessage>();
    m->own = own;
    m->id = id;
    m->extended = extended;
    return m;
}

// The definition's objects: the channel's speed, bit rate, rate and enable
// and one message's byte count, rate, disable and extended flag, each one
// byte (the bit rate two) in the calibration region at 0x1000.
struct World {
    UserSettings settings{false};
    TestDefinition definition;
    vorncom::Ecu ecu;
    std::vector<std::shared_ptr<FakeChannel>> channels;
    // The loader and the file chooser are process-wide hooks. The ones found are kept here and put
    // back by the destructor, so a later test does not call into a dead World.
    TelemetrySetupLoader previous;
    gw::FileDialogChooser previousChooser;
    std::vector<String> dialogTitles;
    std::optional<String> chosenPath;  // empty: the dialog is cancelled
    bool loaderThrows = false;
    wxFrame* frame = nullptr;
    CanTelemetrySetupView* view = nullptr;
    vorncom::MetaObject *speed, *bitRate, *chRate, *enable, *count, *msgRate, *disable, *extendedFlag, *rpm;

    // Installs the settings and hooks first and makes the view last, since the view may use them
    // from its construction on. The view starts without an ECU; a test calls setEcu() after it has
    // filled the channels.
    explicit World(int channelCount = 1) {
        gw::setAppSettings(&settings);
        gw::installPropertyEditorHost();
        // The calibration region starts at 0x1000, so an object's address less 0x1000 is its index
        // in definition.bytes(): speed is byte 0 and enable is byte 5.
        speed = definition.add(new TestValue(definition.vyn.get(), String("CAN speed"), {0x1000, 1, 0}));
        bitRate = definition.add(new TestValue(definition.vyn.get(), String("CAN bit rate"), {0x1002, 2, 0}));
        chRate = definition.add(new TestValue(definition.vyn.get(), String("CAN rate"), {0x1004, 1, 0}));
        auto* onOff = static_cast<vorncom::Enumeration*>(
            definition.vyn->enumerations().append(new vorncom::Enumeration(definition.vyn.get())));
        onOff->addEntry(String("Off"), vorncom::Var(uint8_t(0)));
        onOff->addEntry(String("On"), vorncom::Var(uint8_t(1)));
        auto* option = definition.add(new vorncom::Option(definition.vyn.get(), String("CAN enable"), {0x1005, 1, 0}));
        // Ties the option to the first enumeration, the Off/On one added above, whose entries have
        // the values 0 and 1. This is what gives the enable row texts to pick from.
        option->setEnumerationIndex(0);
        enable = option;
        count = definition.add(new TestValue(definition.vyn.get(), String("CAN bytes"), {0x1006, 1, 0}));
        msgRate = definition.add(new TestValue(definition.vyn.get(), String("CAN msg rate"), {0x1007, 1, 0}));
        disable = definition.add(new TestValue(definition.vyn.get(), String("CAN disable"), {0x1008, 1, 0}));
        extendedFlag = definition.add(new TestValue(definition.vyn.get(), String("CAN ext"), {0x1009, 1, 0}));
        rpm = definition.add(new TestValue(definition.vyn.get(), String("RPM"), {0x1010, 2, 0}));
        definition.attach();
        ecu.setVyn(definition.vyn.get());

        for (int c = 0; c < channelCount; ++c) {
            auto channel = std::make_shared<FakeChannel>();
            channel->own = c + 1;
            channels.push_back(channel);
        }
        // Answers for this World's ECU with the current channel list, so a test can alter channels
        // and call setEcu() again. Any other ECU, null included, has no telemetry. With
        // loaderThrows set it acts as an invalid definition.
        previous = setTelemetrySetupLoader([this](vorncom::Ecu* e) {
            if (loaderThrows) throw InvalidCTeleSetup("Cannot export values larger than 2 bytes");
            CanTeleChannels out;
            if (e == &ecu)
                for (const auto& c : channels) out.push_back(c);
            return out;
        });
        // Stands in for the modal file dialog. The title is recorded before the cancel check, so
        // cancelled dialogs leave a title too.
        previousChooser = gw::setFileDialogChooser([this](gw::FileDialog& dialog, gw::FileDialogChoice& choice) {
            dialogTitles.push_back(String(dialog.GetMessage()));
            if (!chosenPath) return int(wxID_CANCEL);
            choice.paths = {*chosenPath};
            choice.directory = String(wxFileName(*chosenPath).GetPath());
            return int(wxID_OK);
        });
        frame = new wxFrame(nullptr, wxID_ANY, "layout", wxDefaultPosition, wxSize(900, 600));
        view = new CanTelemetrySetupView(frame);
        frame->Show();
    }
    // The windows go first, and the loop runs until the last top-level one is deleted, because
    // they may still use the settings and hooks while closing. Only then are the hooks put back
    // and the settings pointer cleared.
    ~World() {
        if (frame) frame->Destroy();
        runLoopUntil([] { return wxTopLevelWindows.empty(); });
        gw::setFileDialogChooser(previousChooser);
        setTelemetrySetupLoader(previous);
        gw::setAppSettings(nullptr);
    }
    FakeChannel& channel(int i = 0) { return *channels[std::size_t(i)]; }
    CanTelemetrySetupPage* page(int i = 0) { return view->page(i); }
    String tabLabel(int i) { return view->tabs()->pageInfo(view->tabs()->pageAt(i)).label; }
    // In wx, SetValue() changes a check box without sending an event. The event a real click would
    // cause is therefore built and delivered by hand.
    void clickHexIds(CanTelemetrySetupView* target, bool on) {
        target->hexIdsCheck()->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, target->hexIdsCheck()->GetId());
        event.SetEventObject(target->hexIdsCheck());
        event.SetInt(on ? 1 : 0);
        target->hexIdsCheck()->GetEventHandler()->ProcessEvent(event);
    }
    // Flattens the two-level property tree in display order: the category's name first, then
    // "category/child" for its rows, as in "channel", "channel/speed".
    std::vector<String> propertyNames(CanTelemetrySetupPage* p) {
        std::vector<String> names;
        const vorn::PropertyNode& root = p->properties().rootNode();
        for (const auto& category : root.children) {
            names.push_back(category->property->name());
            for (const auto& child : category->children) names.push_back(category->property->name() + "/" +
                                                                          child->property->name());
        }
        return names;
    }
};

TEST(CanTelemetrySetup, OneTabPerChannelNamedFromTheDefinitionOrNumbered) {
    World world(3);
    EXPECT_EQ(world.view->pageCount(), 0);  // no ECU yet
    EXPECT_EQ(world.view->GetName(), "qvpanel");
    EXPECT_FALSE(world.view->closeButton()->IsShown());  // only inside the dialog
    EXPECT_EQ(vorn::helpIdOf(world.view->tabs()), "CanTelemetrySetupView/channelTabs");
    EXPECT_EQ(vorn::helpIdOf(world.view->hexIdsCheck()), "CanTelemetrySetupView/hexIdsCheck");
    EXPECT_EQ(vorn::helpIdOf(world.view->closeButton()), "CanTelemetrySetupView/closeButton");

    // The constant's fields are its name, the channel number and the label. " 2 " still matches
    // channel 2 despite its spaces, while an empty label (3) or a missing one (1) leaves the
    // numbered "CAN n".
    world.definition.vyn->systemConstants().push_back({String("CAN_CHANNEL_NAME"), String(" 2 "), String("Body")});
    world.definition.vyn->systemConstants().push_back({String("CAN_CHANNEL_NAME"), String("3"), String("")});
    world.definition.vyn->systemConstants().push_back({String("CAN_CHANNEL_NAME"), String("1")});
    world.view->setEcu(&world.ecu);
    ASSERT_EQ(world.view->pageCount(), 3);
    EXPECT_EQ(world.tabLabel(0), "CAN 1");
    EXPECT_EQ(world.tabLabel(1), "Body");
    EXPECT_EQ(world.tabLabel(2), "CAN 3");
    EXPECT_EQ(world.page(1)->channel(), &world.channel(1));
    EXPECT_EQ(world.page(0)->GetName(), "CanTelemetrySetupPage");

    // Without telemetry the ECU shows no tabs.
    world.channels.clear();
    // The same ECU is set again and still the list is read anew, as the vanished tabs show.
    world.view->setEcu(&world.ecu);
    EXPECT_EQ(world.view->pageCount(), 0);
    EXPECT_FALSE(HasCanTelemetry(&world.ecu));

    // An invalid description shows no tabs and is logged, as the
    // telemetry check logs it.
    {
        struct Recording : wxLog {
            std::vector<wxString> warnings;
            void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
                if (level == wxLOG_Warning) warnings.push_back(text);
            }
        };
        auto* log = new Recording;
        // The recorder becomes the active log target for this block. At the end
        // SetActiveTarget(before) returns the recorder, which is how it gets deleted while the
        // earlier target is back in place.
        wxLog* before = wxLog::SetActiveTarget(log);
        world.loaderThrows = true;
        EXPECT_NO_THROW(world.view->setEcu(&world.ecu));
        EXPECT_EQ(world.view->pageCount(), 0);
        world.loaderThrows = false;
        // Comparing the whole vector also checks that loading the tabs warns exactly once.
        EXPECT_EQ(log->warnings, std::vector<wxString>{"CAN Telemetry Definition in ECU Definition File is "
                                                       "Invalid:\n\nCannot export values larger than 2 bytes"});
        delete wxLog::SetActiveTarget(before);
    }

    // The view registry makes the view by its class name.
    wxWindow* made = vorn::ViewRegistry::instance().create(String("CanTelemetrySetupView"), world.frame);
    EXPECT_NE(dynamic_cast<CanTelemetrySetupView*>(made), nullptr);
    if (made) made->Destroy();
}

// The view gives its tabs the focus once it is shown; a control focused in
// the view before that (an edit begun at once) keeps it.
TEST(CanTelemetrySetup, TheTabsTakeTheFocusOnlyWhenNothingInTheViewHasIt) {
    {
        // The inner scope ends this World before the next one starts, since both set the same
        // process-wide settings and hooks.
        World world;
        world.view->hexIdsCheck()->SetFocus();
        ASSERT_EQ(wxWindow::FindFocus(), world.view->hexIdsCheck());
        // The view's own request is a queued call.
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(wxWindow::FindFocus(), world.view->hexIdsCheck()) << "the focused control keeps the keys";
    }
    World world;
    // The focus may land on a child window inside the tab control, which counts as well.
    const auto tabsFocused = [&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == world.view->tabs() || world.view->tabs()->IsDescendant(focus));
    };
    EXPECT_TRUE(vorn::testing_support::runLoopUntil(tabsFocused, std::chrono::seconds(30))) << "the tabs take it";
}

TEST(CanTelemetrySetup, CanIdTextFollowsHexIdsInEveryOpenSetup) {
    World world;
    world.channel().list = {message(1, 0x123), message(2, 0x123, true)};
    world.view->setEcu(&world.ecu);
    // A second view over the same ECU. The loader hands both views the same channel objects, so an
    // identifier changed through one is what the other reads.
    auto* second = new CanTelemetrySetupView(world.frame);
    second->setEcu(&world.ecu);

    ASSERT_TRUE(world.view->hexIds());  // on while the setting is absent
    CanTelemetrySetupPage* page = world.page();
    // A standard identifier is padded to three hex digits; the extended one below, with the same
    // value 0x123, is padded to eight.
    EXPECT_EQ(page->canIdText(), "0x123");
    page->messageSelector()->SetSelection(1);
    page->selectMessage(1);
    EXPECT_EQ(page->canIdText(), "0x00000123");
    EXPECT_EQ(page->properties().findProperty(String("can_id"))->valueText(), "0x00000123");

    world.clickHexIds(world.view, false);
    // The fallback is true, so reading false proves that the click really stored the setting.
    EXPECT_FALSE(world.settings.value(String("Preferences/Can/HexIDs"), vorn::Variant(true)).toBool());
    EXPECT_EQ(page->canIdText(), "291");
    // The other set-up follows through the preferences announcement.
    EXPECT_FALSE(second->hexIds());
    EXPECT_EQ(second->page(0)->canIdText(), "291");

    // Typed text is read in the shown base; text that does not parse
    // leaves the identifier.
    page->setCanIdText(String("1000"));
    // With hex off, "1000" is taken as decimal. "0x10" is no decimal number, so the identifier
    // remains 1000 instead of becoming 16.
    EXPECT_EQ(*world.channel().at(1).id, 1000u);
    page->setCanIdText(String("0x10"));
    EXPECT_EQ(*world.channel().at(1).id, 1000u);
    // The change now starts from the second view, to show that the announcement works in both
    // directions.
    world.clickHexIds(second, true);
    EXPECT_TRUE(world.view->hexIds());
    // The property row takes the same route as the text field, including the base in which text is
    // read.
    page->properties().findProperty(String("can_id"))->setValue(String("0x1ABCDE"));
    EXPECT_EQ(*world.channel().at(1).id, 0x1ABCDEu);
    page->setCanIdText(String("not hex"));
    EXPECT_EQ(*world.channel().at(1).id, 0x1ABCDEu);
    EXPECT_EQ(second->page(0)->channel()->messages()[1]->identifier(), 0x1ABCDEu);
}

TEST(CanTelemetrySetup, WarningNamesTheFirstConflictInOrder) {
    World world;
    auto& list = world.channel().list;
    // Two conflicts at once: messages 1 and 3 share 0x200, and message 2 is extended among
    // standard ones. The shared identifier is named first.
    list = {message(1, 0x200), message(2, 0x300, true), message(3, 0x200), message(4, 0x400)};
    world.view->setEcu(&world.ecu);
    CanTelemetrySetupPage* page = world.page();
    EXPECT_EQ(page->warningText(), "Message 1 uses the same CAN ID as Message 3.");
    EXPECT_TRUE(page->warning()->IsShown());
    // The warning's icon is painted in warm colours beside its text (read
    // back from the screen once the frame has been painted).
    const bool warm = runLoopUntil([&] {
        // Each pass paints the warning again and reads the icon back, because the first images
        // from the screen may precede the painting.
        page->warning()->Refresh();
        page->warning()->Update();
        const vorn::testing_support::ScreenPixels pixels(page->warning()->image());
        if (!pixels.ok()) return false;
        for (int y = 0; y < pixels.image().GetHeight(); ++y)
            for (int x = 0; x < pixels.image().GetWidth(); ++x) {
                const wxColour c = pixels.at(x, y);
                // A pixel counts as warm when red exceeds blue by more than 80 and green by more
                // than 20. (255, 200, 0) passes, while a grey such as (200, 200, 200) cannot, so
                // plain background does not satisfy the check.
                if (c.Red() > c.Blue() + 80 && c.Green() > c.Blue() + 20) return true;
            }
        return false;
    });
    const wxRect shown = page->warning()->image()->GetScreenRect();
    // What the page and its frame were, should the icon not be found.
    EXPECT_TRUE(warm) << "icon at " << shown.x << "," << shown.y << " size " << shown.width << "x" << shown.height
                      << "; page " << page->GetSize().x << "x" << page->GetSize().y << " shown "
                      << page->IsShownOnScreen() << page->warning()->image()->IsShownOnScreen() << "; frame at "
                      << world.frame->GetScreenRect().x << "," << world.frame->GetScreenRect().y << " shown "
                      << world.frame->IsShownOnScreen();
    keepScreenshot(world.frame, "can-telemetry-warning.png");

    struct Step {
        std::function<void()> change;
        const char* warning;
    };
    // The steps build on each other and must stay in this order. After the third, message 1 has
    // 0x201 and is enabled again, messages 3 and 4 are standard with 0x200 and 0x400, and message
    // 2 is off. The last step then gives message 4 the 0x201 of message 1.
    const Step steps[] = {
        // Disabling one of the pair clears it; the mixed kinds come next,
        // the extended message named first.
        {[&] { world.channel().at(0).enabled = false; }, "Message 2 has an extended CAN ID, Message 3 does not."},
        // Nothing conflicts, but the current message (the first) is off.
        {[&] { world.channel().at(1).enabled = false; }, "Current message is not enabled."},
        {[&] {
             world.channel().at(0).enabled = true;
             world.channel().at(0).id = 0x201;
         },
         ""},
        {[&] { world.channel().at(2).enabled = false; }, ""},
        {[&] {
             world.channel().at(3).id = 0x201;
         },
         "Message 1 uses the same CAN ID as Message 4."},
    };
    for (const Step& step : steps) {
        step.change();
        // The steps write straight into the fakes, which announce nothing. The ECU's change notice
        // is what makes the page work out its warning again.
        world.ecu.changed();
        EXPECT_EQ(page->warningText(), String(step.warning)) << step.warning;
        // The warning line is hidden when its text is empty, so the two must change together.
        EXPECT_EQ(page->warning()->IsShown(), *step.warning != 0) << step.warning;
        if (*step.warning) {
            EXPECT_EQ(String(page->warning()->label()->GetLabel()), String(step.warning));
        }
    }
}

TEST(CanTelemetrySetup, PropertiesFollowTheObjectsTheChannelAndMessageHave) {
    // Two opposite channels: the first has every settings object, the second has none and no
    // messages.
    World world(2);
    FakeChannel& full = world.channel(0);
    full.speed = world.speed;
    full.bitRate = world.bitRate;
    full.rate = world.chRate;
    full.enable = world.enable;
    auto m = message(1, 0x10);
    m->countObj = world.count;
    m->rateObj = world.msgRate;
    m->disableObj = world.disable;
    m->extendedObj = world.extendedFlag;
    full.list = {m, message(2, 0x11)};
    world.view->setEcu(&world.ecu);

    CanTelemetrySetupPage* page = world.page(0);
    EXPECT_EQ(page->messageSelector()->GetCount(), 2);
    EXPECT_EQ(page->messageSelector()->itemText(1), "2");
    // The order is fixed: channel rows before message rows. Auto Byte Count has no ECU object of
    // its own; the bare second message below shows neither it nor the byte count.
    EXPECT_EQ(world.propertyNames(page),
              (std::vector<String>{"channel", "channel/speed", "channel/bit_rate", "channel/rate", "channel/enable",
                                   "message", "message/can_id", "message/byte_count", "message/auto_byte_count",
                                   "message/rate", "message/disable", "message/extended"}));
    vorn::Property* bitRate = page->properties().findProperty(String("bit_rate"));
    EXPECT_EQ(bitRate->label(), "Bit Rate");
    EXPECT_TRUE(bitRate->helpText().StartsWith("Bit rate for the current channel.\nCAN Bit Rate is hexadecimal"));
    EXPECT_TRUE(bitRate->helpText().EndsWith("See CANBTR0-1 in Freescale document MSCAN block guide V02.14"));
    EXPECT_EQ(page->properties().findProperty(String("byte_count"))->helpText(),
              "Number of bytes emitted in the CAN message.  0 is valid.");

    // A setting row edits the ECU value through the calibration.
    page->properties().findProperty(String("speed"))->setValue(String("42"));
    // The typed 42 has reached the calibration byte of the speed object, address 0x1000, and not
    // merely the property's text.
    EXPECT_EQ(world.definition.bytes()[0], 42);
    EXPECT_EQ(page->properties().findProperty(String("speed"))->valueText(), "42");

    // An option is picked from its texts; other objects are typed.
    vorn::Property* enable = page->properties().findProperty(String("enable"));
    EXPECT_EQ(enable->valueText(), "Off");
    // The editor is made by hand with the frame as its parent, so it must be handed back through
    // destroyEditor() with the same property editor.
    wxWindow* combo = enable->createEditor(&page->properties(), world.frame);
    auto* options = dynamic_cast<gw::ComboBox*>(combo);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->GetCount(), 2);
    EXPECT_EQ(options->itemText(1), "On");
    options->selectString(String("On"));
    // Picking "On" writes its value 1 to the option at 0x1005 at once, before the editor is
    // closed.
    EXPECT_EQ(world.definition.bytes()[5], 1);
    EXPECT_EQ(enable->valueText(), "On");
    enable->destroyEditor(&page->properties(), combo);
    wxWindow* text = page->properties().findProperty(String("rate"))->createEditor(&page->properties(), world.frame);
    EXPECT_EQ(dynamic_cast<gw::ComboBox*>(text), nullptr);
    page->properties().findProperty(String("rate"))->destroyEditor(&page->properties(), text);

    // The second message has no settings objects: only its identifier.
    page->messageSelector()->SetSelection(1);
    page->selectMessage(1);
    // The identifier being the last name means that no other row follows it for a message without
    // settings objects.
    EXPECT_EQ(world.propertyNames(page).back(), "message/can_id");

    // A channel without messages or objects: nothing to select or edit.
    CanTelemetrySetupPage* empty = world.page(1);
    EXPECT_EQ(empty->messageSelector()->GetCount(), 0);
    EXPECT_EQ(empty->currentMessage(), nullptr);
    EXPECT_EQ(world.propertyNames(empty), (std::vector<String>{"channel"}));
    EXPECT_EQ(empty->warningText(), "");

    // Auto Byte Count recomputes the current message's count on refresh.
    page->messageSelector()->SetSelection(0);
    page->selectMessage(0);
    page->properties().findProperty(String("auto_byte_count"))->setValue(String("1"));
    EXPECT_TRUE(world.view->autoByteCount());
    // The count went from 8 to the layout's 3, so the recount reached this message. The number of
    // recounts is checked as a minimum only, since a page may refresh more than once.
    EXPECT_EQ(world.channel().at(0).bytes, 3);
    EXPECT_GE(world.channel().at(0).autoUpdates, 1);
}

TEST(CanTelemetrySetup, ExportsSwitchAutoByteCountOffAndGiveItBackOnError) {
    World world;
    world.channel().list = {message(1, 0x10)};
    world.view->setEcu(&world.ecu);
    CanTelemetrySetupPage* page = world.page();
    std::vector<bool> during;
    // Notes the flag at the moment of writing. Looking at it after the export could not show
    // whether it was switched off before or after the file was written.
    world.channel().whileWriting = [&] { during.push_back(world.view->autoByteCount()); };
    const String folder = String(wxFileName::GetTempDir());

    // A cancelled dialog changes nothing.
    world.view->setAutoByteCount(true);
    // chosenPath is still empty, so the chooser cancels: the flag stays on and nothing is written.
    world.view->exportDbc();
    EXPECT_TRUE(world.view->autoByteCount());
    EXPECT_TRUE(world.channel().dbcPaths.empty());

    // One row for each export, with the list in which the fake records a successful path and the
    // title its file dialog must carry. The DBC export is started through the page's action, the
    // setup export through the view.
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<String>* written;
        const char* title;
    };
    const Case cases[] = {
        {"dbc", [&] {
             gw::ActionEventArgs args;
             page->dbcAction.trigger(args);
         }, &world.channel().dbcPaths, "Export DBC"},
        {"setup", [&] { world.view->exportSetup(); }, &world.channel().exportPaths, "Export CAN Telemetry Setup"},
    };
    for (const Case& c : cases) {
        world.chosenPath = folder + "/out." + c.name;
        world.view->setAutoByteCount(true);
        during.clear();
        c.run();
        EXPECT_EQ(world.dialogTitles.back(), c.title) << c.name;
        // One entry shows that the export wrote once and, for the DBC case, that the cancelled
        // attempt before left nothing behind.
        ASSERT_EQ(c.written->size(), 1u) << c.name;
        EXPECT_EQ(c.written->back(), *world.chosenPath);
        // A single false: one write, made with the flag already off. After a success it stays off,
        // as the next check shows.
        EXPECT_EQ(during, std::vector<bool>{false}) << c.name;
        EXPECT_FALSE(world.view->autoByteCount()) << c.name;

        // A failed write: the error is told, the flag comes back.
        world.channel().failExport = true;
        world.view->setAutoByteCount(true);
        {
            // The scope catches the text of the message box, so the error can be compared and no
            // modal box stops the test.
            vorn::AutomationCallScope scope;
            c.run();
            EXPECT_EQ(scope.text(), "Cannot export values larger than 2 bytes") << c.name;
        }
        EXPECT_TRUE(world.view->autoByteCount()) << c.name;
        // Reset so that the next case begins with an export that works.
        world.channel().failExport = false;
    }
    // The folder of the chosen file is remembered separately for DBC files and for setups; both
    // exports used the temporary folder here.
    EXPECT_EQ(world.settings.lastDbc, folder);
    EXPECT_EQ(world.settings.lastCts, folder);
}

TEST(CanTelemetrySetup, ImportListsTheChannelsTheEcuLacks) {
    World world;
    world.channel().list = {message(1, 0x10)};
    world.view->setEcu(&world.ecu);
    // The file does not have to exist, because the fake channel records the path without opening
    // it.
    world.chosenPath = String(wxFileName::GetTempDir()) + "/in.cts";

    {
        vorn::AutomationCallScope scope;
        world.view->importSetup();
        EXPECT_EQ(scope.text(), "");  // nothing missing, nothing told
    }
    world.channel().missingOnImport = {String("EGT 1"), String("Boost")};
    {
        // A fresh scope for the second import, so its text cannot be mixed up with that of the
        // first.
        vorn::AutomationCallScope scope;
        world.view->importSetup();
        EXPECT_EQ(scope.text(), "The following channels could not be found when loading the setup:\n\nEGT 1\nBoost\n");
    }
    // Both imports reached the channel: missing names are reported afterwards and do not stop the
    // import.
    EXPECT_EQ(world.channel().importPaths.size(), 2u);
    EXPECT_EQ(world.dialogTitles.back(), "Import CAN Telemetry Setup");
}

// Keeps the pages it is shown instead of opening a frame.
struct RecordingHtmlWindow : HtmlWindow {
    wxWindow* frame = nullptr;
    String title;
    std::vector<String> pages;
    bool shown = false;
    void show() override { shown = true; }
    // Keeps the pages in order, so the test can check the interim page as well as the final one.
    void setHtml(const String& html) override { pages.push_back(html); }
    wxWindow* window() override { return frame; }
};

TEST(CanTelemetrySetup, InformationWindowShowsNotesHeadingsAndByteRows) {
    World world;
    world.definition.vyn->systemConstants().push_back({String("CAN_CHANNEL_NAME"), String("1"), String("Body")});
    FakeChannel& channel = world.channel();
    channel.speed = world.speed;
    channel.bitRate = world.bitRate;
    world.speed->setRaw(vorncom::Var(uint8_t(50)));
    // 49481 is 0xC149, the form in which the bit rate appears in the notes below.
    world.bitRate->setRaw(vorncom::Var(uint16_t(49481)));
    auto first = message(1, 0x123);
    first->bytes = 3;
    // Four slots against a byte count of 3: a channel word, a fixed 7 and an unused byte get rows,
    // and the last slot gets none.
    first->slots = {{2, world.rpm, 0}, {1, nullptr, 7}, {1, nullptr, 0}, {1, nullptr, 0}};
    auto empty = message(2, 0x1ABCDE, true);
    empty->bytes = 0;
    // The headings count places in this list, not the messages' own numbers. The extended message
    // has number 2 but is the third entry, so its heading reads "CAN message 3", and the null
    // entry leaves a gap at 2.
    channel.list = {first, nullptr, empty};
    world.view->setEcu(&world.ecu);

    RecordingHtmlWindow recorder;
    // The maker returns the address of a local, so the recorder stays owned by this test. The
    // earlier maker is put back right after the command has run.
    HtmlWindowMaker previous = setHtmlWindowMaker([&](wxWindow* parent, const String& title) -> HtmlWindow* {
        recorder.title = title;
        return &recorder;
    });
    // The tool bar's tool reaches the page's command through the view.
    wxCommandEvent tool(wxEVT_TOOL, world.page()->infoAction.id());
    tool.SetEventObject(world.page()->toolbar());
    world.page()->toolbar()->GetEventHandler()->ProcessEvent(tool);
    setHtmlWindowMaker(previous);

    EXPECT_TRUE(recorder.shown);
    EXPECT_EQ(recorder.title, String("CAN Telemetry Info - ") + String(wxTheApp->GetAppDisplayName()));
    // First the notice that the information is being built, then the finished page.
    ASSERT_EQ(recorder.pages.size(), 2u);
    EXPECT_EQ(recorder.pages[0], "<html><body>Building telemetry info...</body></html>");
    const std::wstring html = recorder.pages[1].ToStdWstring();
    const wchar_t* const expected[] = {
        L"<p>Telemetry information for CAN channel 1: Body</p>",
        L"<p>CAN message 1<br />CAN ID: 0x123 (291) - standard</p>",
        L"<td valign=\"top\">Word 0</td><td valign=\"top\">RPM</td>",
        L"<td valign=\"top\">Byte 1</td><td valign=\"top\">fixed 7</td>",
        L"<td valign=\"top\">Byte 2</td><td valign=\"top\">unused</td>",
        L"<p>CAN message 3<br />CAN ID: 0x001ABCDE (1752286) - extended</p>",
        L"No Data",
        L"<p>CAN Speed: 50<br />CAN Bit Rate: 0xC149<br />All CAN codes are displayed as 16 or 32 bit values.<br />"
        L"A '*' indicates that the value transmitted is the most significant byte of a 2 byte value.</p>",
    };
    std::size_t at = 0;
    for (const wchar_t* part : expected) {
        // Each search starts where the previous part was found, so the parts must also appear in
        // this order.
        const std::size_t found = html.find(part, at);
        ASSERT_NE(found, std::wstring::npos) << std::wstring(part) << "\n" << html;
        at = found;
    }
    // Rows stop at the byte count, and the null message has no entry text.
    EXPECT_EQ(html.find(L"<td valign=\"top\">Byte 3</td>"), std::wstring::npos);
    EXPECT_EQ(html.find(L"CAN message 2"), std::wstring::npos);

    // Without speed and bit rate the two fixed notes remain.
    channel.speed = nullptr;
    channel.bitRate = nullptr;
    // Builds the text directly, without a window, and shows that the channel's objects are looked
    // up again on each build.
    const std::wstring plain = world.page()->buildInfoHtml().ToStdWstring();
    EXPECT_EQ(plain.find(L"CAN Speed"), std::wstring::npos);
    EXPECT_EQ(plain.find(L"CAN Bit Rate"), std::wstring::npos);
    EXPECT_NE(plain.find(L"<p>All CAN codes are displayed as 16 or 32 bit values.<br />A '*'"), std::wstring::npos);
}

TEST(CanTelemetrySetup, DialogKeepsItsGeometryClosesOnResetAndStaysSingle) {
    World world;
    world.channel().list = {message(1, 0x10)};

    auto* dialog = new CanTelemetrySetupDialog(world.frame);
    dialog->view()->setEcu(&world.ecu);
    dialog->Show();
    EXPECT_EQ(dialog->GetTitle(), "CAN Telemetry Setup");
    EXPECT_TRUE(dialog->view()->closeButton()->IsShown());
    EXPECT_EQ(dialog->view()->pageCount(), 1);
    // A size set by hand, so that the same size in a later dialog can only come from the stored
    // geometry.
    dialog->SetSize(wxSize(640, 520));
    keepScreenshot(dialog, "can-telemetry-setup.png");

    // The close button closes and destroys the frame, which keeps its
    // geometry in "cts/geometry".
    wxWeakRef<wxWindow> alive(dialog);
    wxCommandEvent click(wxEVT_BUTTON, dialog->view()->closeButton()->GetId());
    click.SetEventObject(dialog->view()->closeButton());
    dialog->view()->closeButton()->GetEventHandler()->ProcessEvent(click);
    // The weak reference turns null when the frame is really deleted, which happens in the event
    // loop. The stored geometry is read only after that, since the frame may write it as late as
    // on closing.
    ASSERT_TRUE(runLoopUntil([&] { return alive.get() == nullptr; }));
    // The fallback is an empty variant, so any text found here was written by the dialog.
    const String geometry = world.settings.value(String("cts/geometry"), vorn::Variant()).toString();
    EXPECT_FALSE(geometry.isEmpty());

    auto* again = new CanTelemetrySetupDialog(world.frame);
    // The new dialog has the size before it is shown, so the geometry is restored during
    // construction.
    EXPECT_EQ(again->GetSize(), wxSize(640, 520));
    again->Destroy();

    // Opening twice leaves one; a calibration reset closes it.
    CanTelemetrySetupDialog* one = CanTelemetrySetupDialog::open(world.frame, nullptr);
    wxWeakRef<wxWindow> first(one);
    CanTelemetrySetupDialog* two = CanTelemetrySetupDialog::open(world.frame, nullptr);
    // Opening the second dialog gets rid of the first. The weak reference allows the wait without
    // touching the deleted window.
    ASSERT_TRUE(runLoopUntil([&] { return first.get() == nullptr; }));
    wxWeakRef<wxWindow> second(two);
    // The dialog was opened without an ECU. It is given one here so that the reset below comes
    // from the ECU it is showing.
    two->view()->setEcu(&world.ecu);
    EXPECT_EQ(two->view()->pageCount(), 1);
    world.ecu.calibrationReset();
    EXPECT_TRUE(runLoopUntil([&] { return second.get() == nullptr; }));
}

}  // namespace
