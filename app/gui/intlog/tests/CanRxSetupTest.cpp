// The CAN receive set-up under Xvfb with the real toolkit, over fake
// receive channels whose words lie in ECU memory the test's comms facade
// is asked for.

#include "app/gui/intlog/CanRxChannelPage.h"
#include "app/gui/intlog/CanRxSetupView.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/ScrolledWindow.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <array>
#include <map>
#include <memory>
#include <optional>

namespace {

using vorn::testing_support::runLoopUntil;

// Creates missing parent folders as well. When the window cannot be captured nothing is saved, and
// the test does not fail for it.
void keepScreenshot(const wxWindow* window, const wxString& name) {
    wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    vorn::testing_support::ScreenPixels pixels(window);
    if (pixels.ok()) pixels.image().SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

struct FakeId : CANRxIdObject {
    // Writing succeeds for any value, so whether a typed identifier is stored depends only on the
    // panel's parsing.
    uint32_t stored = 0;
    uint32_t value() const override { return stored; }
    bool write(uint32_t v) override {
        stored = v;
        return true;
    }
};

// A slot whose identifiers, flag and words are plain members; word i of
// slot s of channel c lies at 0x4000 + 0x100 c + 0x10 s + 4 i.
struct FakeMessage : CANRxMessage {
    // Counted from zero; the panels show it plus one.
    int slot = 0;
    std::optional<FakeId> standard, extended;
    // No value means the slot has no flag at all, which differs from a flag of 0 that picks the
    // standard identifier.
    std::optional<uint64_t> flag;
    std::array<std::optional<CANRxWord>, kWords> words{};
    std::array<uint64_t, kWords> values{};

    int index() const override { return slot; }
    // The extended identifier needs both a nonzero flag and an extended object; otherwise the
    // standard one is used, or null if that is missing too. The pointer leads into the optional,
    // so it ends when that is reset.
    CANRxIdObject* identifier() override {
        if (flag && *flag != 0 && extended) return &*extended;
        return standard ? &*standard : nullptr;
    }
    bool hasExtendedFlag() const override { return flag.has_value(); }
    uint64_t extendedFlag() const override { return flag.value_or(0); }
    void setExtendedFlag(uint32_t v) override { flag = v; }
    std::optional<CANRxWord> word(int i) const override { return words[std::size_t(i)]; }
    // Independent of words: a value may be set for an absent word, which lets a test show that it
    // is ignored.
    uint64_t wordValue(int i) const override { return values[std::size_t(i)]; }
};

struct FakeChannel : CANRxChannel {
    std::vector<std::shared_ptr<CANRxMessage>> slots;
    const std::vector<std::shared_ptr<CANRxMessage>>& messages() const override { return slots; }
    // The cast holds because makeChannel fills the slots with FakeMessage objects only. The index
    // is not checked.
    FakeMessage& at(int i) { return static_cast<FakeMessage&>(*slots[std::size_t(i)]); }
};

// Channel 1, slot 2, word 3 lies at 0x4000 + 0x100 + 0x20 + 0xC = 0x412C. The spacing of 4 lets a
// word grow to four bytes without touching the next, and up to 16 slots fit before the next
// channel begins.
vorncom::EcuDataRef wordRef(int channel, int slot, int word, uint32_t size = 2) {
    return {uint32_t(0x4000 + 0x100 * channel + 0x10 * slot + 4 * word), size, 0};
}

// Every slot starts with both identifiers and a flag of 0, so the standard one is current: slot 1
// shows 0x701 and holds 0x18DA0001 in reserve. Words are two bytes wide and their values 0.
std::shared_ptr<FakeChannel> makeChannel(int channel, int slots) {
    auto c = std::make_shared<FakeChannel>();
    for (int s = 0; s < slots; ++s) {
        auto m = std::make_shared<FakeMessage>();
        m->slot = s;
        m->standard = FakeId{};
        m->standard->stored = 0x700u + uint32_t(s);
        m->extended = FakeId{};
        m->extended->stored = 0x18DA0000u + uint32_t(s);
        m->flag = 0;
        for (int w = 0; w < CANRxMessage::kWords; ++w) m->words[std::size_t(w)] = CANRxWord{wordRef(channel, s, w)};
        c->slots.push_back(m);
    }
    return c;
}

// Holds what a test needs for one set-up: settings, session, fake channels and the window. The
// settings and the loader are global, so two of these must not be alive at once.
struct RxWorld {
    vorn::Settings settings;
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    std::vector<std::shared_ptr<FakeChannel>> channels;
    CANRxLoader previous;
    wxFrame* frame = nullptr;
    CANRxSetupView* view = nullptr;

    // One number per channel, giving its slots: the default makes two channels with two and three
    // slots, {12} a single channel with twelve.
    explicit RxWorld(std::vector<int> slotsPerChannel = {2, 3}) {
        // Installed before the view is made, because a new view takes its hex choice from the
        // settings.
        vorn::gui::wx::setAppSettings(&settings);
        for (std::size_t c = 0; c < slotsPerChannel.size(); ++c)
            channels.push_back(makeChannel(int(c), slotsPerChannel[c]));
        // Reads the channels anew on each call, so what a test changes in them before setEcu is
        // what the pages see. Any other session, or null, gets no channels.
        previous = setCANRxLoader([this](vorncom::Ecu* e) {
            CANRxChannels out;
            if (e == &ecu)
                for (const auto& c : channels) out.push_back(c);
            return out;
        });
        frame = new wxFrame(nullptr, wxID_ANY, "layout", wxDefaultPosition, wxSize(500, 600));
        view = new CANRxSetupView(frame);
        frame->Show();
    }
    // Destroying a top-level window is deferred, so the event loop runs until none is left. Only
    // then are the loader and the settings taken away, which the windows may use until their end.
    ~RxWorld() {
        // A test that destroys the frame itself sets the pointer to null, so that it is not
        // destroyed twice.
        if (frame) frame->Destroy();
        vorn::testing_support::runLoopUntil([] { return wxTopLevelWindows.empty(); });
        setCANRxLoader(previous);
        vorn::gui::wx::setAppSettings(nullptr);
    }
    // Valid because the session was constructed with a CommsApi; with another facade the cast
    // would give null.
    vorncom::CommsApi& comms() { return *dynamic_cast<vorncom::CommsApi*>(ecu.comms()); }
    // Asks for the default two-byte range of the word, whatever size a test has given it.
    bool listened(int channel, int slot, int word) {
        const vorncom::EcuDataRef r = wordRef(channel, slot, word);
        return comms().listeners().covers(r.address, r.extension, r.size);
    }
    // at() throws for a missing page or panel, so a wrong index fails the test instead of reading
    // past the end.
    CANRxChannelPage* page(int i) { return view->pages().at(std::size_t(i)); }
    CANRxMessagePanel* panel(int channel, int slot) { return page(channel)->panels().at(std::size_t(slot)); }
};

// Hands the event straight to the window's handler and returns once it is processed. No real
// pointer moves, so the result does not depend on where the window lies on the screen.
void click(wxWindow* target, bool control) {
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.SetEventObject(target);
    event.m_controlDown = control;
    target->GetEventHandler()->ProcessEvent(event);
}

// ChangeValue sends no text event, so the commit is raised by hand, as if the user had finished
// the entry.
void type(vorn::gui::wx::TextEdit* edit, const char* text) {
    edit->ChangeValue(wxString(text));
    edit->committed(vorn::String(text));
}

// Labels come from the definition's CAN_CHANNEL_NAME rows where one fits, otherwise from the
// position.
TEST(CanRxSetup, TabsAreNamedByTheDefinitionOrCountedFromOne) {
    RxWorld w({1, 1, 1});
    EXPECT_EQ(w.view->tabs()->tabBar()->pageCount(), 0) << "no session object, no tabs";
    w.view->setEcu(&w.ecu);
    ASSERT_EQ(w.view->pages().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.view->tabs()->pageInfo(w.view->tabs()->pageAt(i)).label, vorn::String(wxString::Format("CAN %d", i + 1)));

    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn);
    // The middle field counts channels from one: "2" names the second tab, which is index 1 below.
    vyn->systemConstants().push_back({vorn::String("CAN_CHANNEL_NAME"), vorn::String("2"), vorn::String("Chassis")});
    // A row with an empty name names nothing.
    vyn->systemConstants().push_back({vorn::String("CAN_CHANNEL_NAME"), vorn::String("3"), vorn::String()});
    w.ecu.setVyn(vyn.get());
    // Set again for the same session, so that the tabs are named anew with the definition now
    // present.
    w.view->setEcu(&w.ecu);
    EXPECT_EQ(w.view->tabs()->pageInfo(w.view->tabs()->pageAt(0)).label, vorn::String("CAN 1"));
    EXPECT_EQ(w.view->tabs()->pageInfo(w.view->tabs()->pageAt(1)).label, vorn::String("Chassis"));
    EXPECT_EQ(w.view->tabs()->pageInfo(w.view->tabs()->pageAt(2)).label, vorn::String("CAN 3"));
    EXPECT_EQ(w.view->channelName(1), vorn::String("Chassis"));

    w.view->setEcu(nullptr);
    EXPECT_TRUE(w.view->pages().empty());
    EXPECT_TRUE(w.comms().listeners().isEmpty()) << "the dropped pages took their listeners with them";
    // The definition was declared after the world and goes first, so the session lets go of it
    // here.
    w.ecu.setVyn(nullptr);
}

// Covers the ways a panel can become hidden or shown: switching the tab, hiding the whole set-up
// and destroying it.
TEST(CanRxSetup, OnlyShownPanelsListenToTheirWords) {
    RxWorld w;
    w.view->setEcu(&w.ecu);
    // Listening depends on being shown, so the first page must be on the screen before the checks.
    runLoopUntil([&] { return w.page(0)->IsShownOnScreen(); });
    // The first tab is current: its five words of each slot are asked for,
    // the hidden tab's are not.
    for (int s = 0; s < 2; ++s)
        for (int word = 0; word < 4; ++word) EXPECT_TRUE(w.listened(0, s, word)) << s << "," << word;
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(w.listened(1, s, 0)) << s;
    EXPECT_EQ(w.panel(0, 0)->listeners().size(), 4u);
    EXPECT_TRUE(w.panel(1, 0)->listeners().empty());

    // Tab indexes start at zero, so this shows the second channel and hides the first.
    w.view->tabs()->select(1);
    EXPECT_FALSE(w.listened(0, 0, 0));
    EXPECT_FALSE(w.listened(0, 1, 3));
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(w.listened(1, s, 2)) << s;

    // Hiding the set-up drops every listener; showing it registers the
    // current page's once.
    w.view->Show(false);
    EXPECT_TRUE(w.comms().listeners().isEmpty());
    w.view->Show(true);
    // Three slots of four words make 12; the hidden first page would add another 8 if it listened
    // too.
    EXPECT_EQ(w.comms().listeners().nodeCount(), 3 * 4);
    for (CANRxMessagePanel* p : w.page(1)->panels()) EXPECT_EQ(p->listeners().size(), 4u);
    for (CANRxMessagePanel* p : w.page(0)->panels()) EXPECT_TRUE(p->listeners().empty());

    // Destroying the set-up leaves nothing behind in the facade.
    w.frame->Destroy();
    // Keeps the destructor of the world from destroying the frame a second time.
    w.frame = nullptr;
    runLoopUntil([] { return wxTopLevelWindows.empty(); });
    EXPECT_TRUE(w.comms().listeners().isEmpty());
}

TEST(CanRxSetup, TheDataTextShowsEachWordInItsWidthAndLeavesAbsentWordsEmpty) {
    RxWorld w({2});
    FakeMessage& m = w.channels[0]->at(0);
    // Words 1 and 3 are taken away while word 1 keeps the value 0xFFFF, which must not appear.
    m.words[1].reset();
    m.words[3].reset();
    // One byte wide, so 0x5 is shown with two digits as "05"; the four-byte word below gets eight,
    // "0000DEAD".
    m.words[2] = CANRxWord{wordRef(0, 0, 2, 1)};
    m.values = {0x1234, 0xFFFF, 0x5, 0};
    FakeMessage& full = w.channels[0]->at(1);
    full.words[3] = CANRxWord{wordRef(0, 1, 3, 4)};
    full.values = {0xA, 0xB0, 0, 0xDEAD};
    w.view->setEcu(&w.ecu);
    // Four fields joined by three blanks: "1234", nothing, "05", nothing. That gives two blanks in
    // the middle and one at the end.
    EXPECT_EQ(w.panel(0, 0)->dataLabel()->GetLabel(), "1234  05 ");
    EXPECT_EQ(w.panel(0, 1)->dataLabel()->GetLabel(), "000A 00B0 0000 0000DEAD");

    // New words reach the panel through its listener and show on the next
    // animation tick, not before.
    m.values[0] = 0xBEEF;
    w.panel(0, 0)->onAnimationTick();
    EXPECT_EQ(w.panel(0, 0)->dataLabel()->GetLabel(), "1234  05 ");
    // The delivered bytes are shown in the definition's byte order (big-endian
    // without one), whatever the word object holds.
    const uint8_t bytes[2] = {0xBE, 0xEF};
    // Delivered directly into the listeners, as no engine is connected here. The text changes only
    // with the tick that follows.
    w.comms().listeners().deliver(wordRef(0, 0, 0), 0, reinterpret_cast<uintptr_t>(bytes), 0, bytes);
    w.panel(0, 0)->onAnimationTick();
    EXPECT_EQ(w.panel(0, 0)->dataLabel()->GetLabel(), "BEEF  05 ");
    vorn::RefCountedGuardedPtr<vorncom::Vyn> little(new vorncom::Vyn);
    // With the low byte first the same bytes BE EF read as 0xEFBE. The one-byte word is the same
    // in either order.
    little->setBigEndian(false);
    w.ecu.setVyn(little.get());
    const uint8_t third[1] = {0x7F};
    w.comms().listeners().deliver(wordRef(0, 0, 2, 1), 0, reinterpret_cast<uintptr_t>(third), 0, third);
    w.comms().listeners().deliver(wordRef(0, 0, 0), 0, reinterpret_cast<uintptr_t>(bytes), 0, bytes);
    w.panel(0, 0)->onAnimationTick();
    EXPECT_EQ(w.panel(0, 0)->dataLabel()->GetLabel(), "EFBE  7F ");
    EXPECT_EQ(w.panel(0, 1)->dataLabel()->GetLabel(), "000A 00B0 0000 0000DEAD") << "nothing arrived for slot 2";

    // Without a listener there is nothing to show; shown again, the word
    // objects' values until new words arrive.
    w.view->Show(false);
    // Called directly, because the aim is the text a panel builds once its listeners are gone.
    w.panel(0, 0)->updateDataText();
    EXPECT_EQ(w.panel(0, 0)->dataLabel()->GetLabel(), "");
    w.view->Show(true);
    // The text comes from the word objects again: 0xBEEF was set above, and word 2 is back to 05
    // although 7F was delivered earlier.
    EXPECT_EQ(w.panel(0, 0)->dataLabel()->GetLabel(), "BEEF  05 ");
    w.ecu.setVyn(nullptr);
}

// Goes through hexadecimal entry, decimal entry and the extended flag in turn; each part builds on
// the values the one before has left.
TEST(CanRxSetup, AnIdentifierIsAppliedInTheShownBaseAndRestoredWhenItDoesNotParse) {
    RxWorld w({3});
    w.channels[0]->at(0).standard->stored = 0x7E8;
    // The same number as in the first slot, but as an extended identifier, so that only the
    // padding differs: eight hex digits instead of three.
    w.channels[0]->at(1).extended->stored = 0x7E8;
    w.channels[0]->at(1).flag = 1;
    FakeMessage& bare = w.channels[0]->at(2);
    // With neither identifiers nor a flag, identifier() returns null and both controls must be
    // disabled.
    bare.standard.reset();
    bare.extended.reset();
    bare.flag.reset();
    w.view->setEcu(&w.ecu);
    CANRxMessagePanel* standard = w.panel(0, 0);
    CANRxMessagePanel* extended = w.panel(0, 1);
    ASSERT_TRUE(w.view->isHexIds()) << "hex is the default";
    EXPECT_EQ(standard->identifierEdit()->GetValue(), "0x7E8");
    EXPECT_FALSE(standard->extendedCheck()->GetValue());
    EXPECT_EQ(extended->identifierEdit()->GetValue(), "0x000007E8");
    EXPECT_TRUE(extended->extendedCheck()->GetValue());
    EXPECT_FALSE(w.panel(0, 2)->identifierEdit()->IsEnabled());
    EXPECT_FALSE(w.panel(0, 2)->extendedCheck()->IsEnabled());
    EXPECT_EQ(standard->numberLabel()->GetLabel(), "1");
    EXPECT_EQ(w.panel(0, 2)->numberLabel()->GetLabel(), "3");

    struct Case {
        const char* typed;
        uint32_t stored;
        const char* shown;
    };
    // The cases run in order on one edit. "0x1a" stores 0x1A, and the two that do not parse must
    // leave that value and bring its text back.
    const Case hex[] = {{"123", 0x123, "0x123"}, {"0x1a", 0x1A, "0x01A"}, {"zz", 0x1A, "0x01A"}, {"", 0x1A, "0x01A"}};
    for (const Case& c : hex) {
        type(standard->identifierEdit(), c.typed);
        EXPECT_EQ(w.channels[0]->at(0).standard->stored, c.stored) << c.typed;
        EXPECT_EQ(standard->identifierEdit()->GetValue(), c.shown) << c.typed;
    }

    // Decimal: a hexadecimal text no longer parses.
    w.view->hexIdsCheck()->SetValue(false);
    // The signal is raised by hand after the box is set, as a user's click would do. The view then
    // rewrites its identifiers in the new base: 0x1A becomes 26.
    w.view->hexIdsCheck()->toggled(false);
    EXPECT_EQ(standard->identifierEdit()->GetValue(), "26");
    EXPECT_EQ(extended->identifierEdit()->GetValue(), "2024");
    // "7E8" must be refused as a whole, not read as 7 up to the first letter, so 2024 stays.
    const Case dec[] = {{"2024", 2024, "2024"}, {"0x10", 2024, "2024"}, {"7E8", 2024, "2024"}};
    for (const Case& c : dec) {
        type(standard->identifierEdit(), c.typed);
        EXPECT_EQ(w.channels[0]->at(0).standard->stored, c.stored) << c.typed;
        EXPECT_EQ(standard->identifierEdit()->GetValue(), c.shown) << c.typed;
    }

    // The flag is written as a number and picks the slot's other identifier.
    standard->extendedCheck()->SetValue(true);
    standard->extendedCheck()->toggled(true);
    EXPECT_EQ(w.channels[0]->at(0).flag, std::optional<uint64_t>(1));
    // The slot's extended identifier, 0x18DA0000, in decimal. The typed 2024 remains in the
    // standard one.
    EXPECT_EQ(standard->identifierEdit()->GetValue(), "416940032");
    extended->extendedCheck()->SetValue(false);
    extended->extendedCheck()->toggled(false);
    EXPECT_EQ(w.channels[0]->at(1).flag, std::optional<uint64_t>(0));
    // Back to the standard identifier of slot 1, 0x701, which is 1793.
    EXPECT_EQ(extended->identifierEdit()->GetValue(), "1793");
}

// The choice is shared through the settings, and set-ups already open follow it at once.
TEST(CanRxSetup, HexIdsIsRememberedAndFollowedByEveryOpenSetUp) {
    RxWorld w({1});
    // Owned by the frame as its child, so the test does not delete it.
    auto* other = new CANRxSetupDialog(w.frame);
    w.view->setEcu(&w.ecu);
    other->view()->setEcu(&w.ecu);
    other->Show();
    EXPECT_TRUE(other->view()->isHexIds());

    w.view->hexIdsCheck()->SetValue(false);
    w.view->hexIdsCheck()->toggled(false);
    // The default passed is true, so false proves that the choice was really stored.
    EXPECT_FALSE(w.settings.value(vorn::String("Preferences/Can/HexIDs"), vorn::Variant(true)).toBool());
    EXPECT_FALSE(other->view()->isHexIds());
    // 0x700 in decimal, shown in the other set-up although its own box was not touched.
    EXPECT_EQ(other->view()->pages().at(0)->panels().at(0)->identifierEdit()->GetValue(), "1792");
    EXPECT_EQ(w.panel(0, 0)->identifierEdit()->GetValue(), "1792");

    // A new set-up starts from the setting.
    auto* third = new CANRxSetupView(w.frame);
    EXPECT_FALSE(third->isHexIds());
    third->Destroy();
}

TEST(CanRxSetup, ClicksSelectOnePanelOrSeveralWithControl) {
    RxWorld w({5});
    w.view->setEcu(&w.ecu);
    CANRxChannelPage* page = w.page(0);
    ASSERT_EQ(page->panels().size(), 5u);
    ASSERT_EQ(page->dividers().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page->panels()[std::size_t(i)]->numberLabel()->GetLabel(), wxString::Format("%d", i + 1));

    // Returns the numbers shown on the selected panels, counted from one, while the clicks below
    // use indexes from zero.
    auto selected = [&] {
        std::vector<int> out;
        for (std::size_t i = 0; i < page->panels().size(); ++i)
            if (page->panels()[i]->isSelected()) out.push_back(int(i) + 1);
        return out;
    };
    click(page->panels()[1], false);
    // The click lands on a label inside the panel and must count as one on the panel itself. With
    // Control it adds number 4 to number 2.
    click(page->panels()[3]->numberLabel(), true);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
    // A click on the edit selects too, and leaves the focus to the edit.
    click(page->panels()[4]->identifierEdit(), true);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4, 5}));
    // Control on a panel already selected takes it out again, so 4 disappears and the others stay.
    click(page->panels()[3]->dataLabel(), true);
    EXPECT_EQ(selected(), (std::vector<int>{2, 5}));
    // Without Control the click replaces the whole selection.
    click(page->panels()[2]->idLabel(), false);
    EXPECT_EQ(selected(), (std::vector<int>{3}));

    EXPECT_EQ(page->panels()[2]->GetBackgroundColour(), vorn::gui::wx::themeColour(13));
    EXPECT_EQ(page->panels()[2]->dataLabel()->GetForegroundColour(), vorn::gui::wx::themeColour(14));
    EXPECT_EQ(page->panels()[1]->GetBackgroundColour(), vorn::gui::wx::themeColour(15));
    EXPECT_EQ(page->panels()[1]->numberLabel()->GetForegroundColour(), vorn::gui::wx::themeColour(18));

    // On the screen the selected panel shows the selection colour.
    runLoopUntil([&] { return page->panels()[2]->IsShownOnScreen(); });
    w.frame->Raise();
    w.frame->Update();
    CANRxMessagePanel* chosen = page->panels()[2];
    const wxColour selectedColour = vorn::gui::wx::themeColour(13);
    // Painting may lag behind the state, so captures are repeated until the colour appears. The
    // result is not checked here; the fresh capture below decides.
    runLoopUntil([&] {
        vorn::testing_support::ScreenPixels pixels(chosen);
        return pixels.ok() && pixels.at(chosen->GetSize().x - 3, 1) == selectedColour;
    });
    vorn::testing_support::ScreenPixels pixels(chosen);
    EXPECT_EQ(pixels.at(chosen->GetSize().x - 3, 1), selectedColour);
    keepScreenshot(w.frame, "canrx-setup-selection.png");
}

TEST(CanRxSetup, OneScrollStepMovesByOneMessage) {
    RxWorld w({12});
    w.view->setEcu(&w.ecu);
    CANRxChannelPage* page = w.page(0);
    // Laid out by hand, because no event loop runs before the positions are read.
    page->GetParent()->Layout();
    page->Layout();
    vorn::gui::wx::ScrolledWindow* scrolled = page->scrolledWindow();
    int xStep = 0, yStep = 0;
    scrolled->GetScrollPixelsPerUnit(&xStep, &yStep);
    EXPECT_EQ(xStep, 1);
    // Measured from top to top, so it contains the divider between two panels as well as the
    // panel.
    const int pitch = page->panels()[1]->GetPosition().y - page->panels()[0]->GetPosition().y;
    EXPECT_EQ(yStep, pitch);
    // GetBottom is the last row inside the panel, hence the + 1: a panel in rows 0 to 39 has its
    // divider at row 40.
    EXPECT_EQ(page->dividers()[0]->GetPosition().y, page->panels()[0]->GetRect().GetBottom() + 1);
    EXPECT_LE(page->dividers()[0]->GetSize().y, 3);
}

TEST(CanRxSetup, TheDialogClosesOnCloseAndWhenTheCalibrationIsReplaced) {
    RxWorld w({1});
    EXPECT_FALSE(w.view->closeButton()->IsShown()) << "in a layout there is nothing to close";

    // The weak reference turns null when the window is destroyed, which is how the test sees that
    // a dialog has gone.
    wxWeakRef<wxWindow> first = new CANRxSetupDialog(w.frame);
    // Use this plain pointer only until the close button is pressed; afterwards the weak reference
    // is the one to ask.
    auto* dialog = static_cast<CANRxSetupDialog*>(first.get());
    dialog->view()->setEcu(&w.ecu);
    dialog->Show();
    EXPECT_EQ(dialog->GetTitle(), "CAN RX Setup");
    EXPECT_TRUE(dialog->view()->closeButton()->IsShown());
    dialog->view()->closeButton()->clicked();
    // The dialog goes away in the event loop, not inside the click, so the test has to wait for
    // it.
    EXPECT_TRUE(runLoopUntil([&] { return !first; }));

    wxWeakRef<wxWindow> second = new CANRxSetupDialog(w.frame);
    static_cast<CANRxSetupDialog*>(second.get())->view()->setEcu(&w.ecu);
    second->Show();
    EXPECT_FALSE(w.comms().listeners().isEmpty());
    // Raises the session's signal directly; no calibration needs to be loaded for it. The dialog
    // must close without any click.
    w.ecu.calibrationReset();
    EXPECT_TRUE(runLoopUntil([&] { return !second; }));

    wxWeakRef<wxWindow> third = new CANRxSetupDialog(w.frame);
    static_cast<CANRxSetupDialog*>(third.get())->view()->setEcu(&w.ecu);
    third->Show();
    w.ecu.definitionReset();
    EXPECT_TRUE(runLoopUntil([&] { return !third; }));
    // The layout's own view stays; its listeners are its own.
    EXPECT_TRUE(w.comms().listeners().isEmpty());
    EXPECT_FALSE(w.settings.value(vorn::String("CANRxSetupDialog/geometry"), vorn::Variant()).toString().isEmpty())
        << "the dialog keeps its geometry";
}

}  // namespace
