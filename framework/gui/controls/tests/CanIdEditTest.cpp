#include "framework/gui/controls/CanIdEdit.h"

#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

constexpr uint32_t kExt = CanId::kExtended;

struct CanIdEditFixture : testing::Test {
    void TearDown() override {
        if (frame) frame->Destroy();
        runLoopFor(10ms);
    }
    CanIdEdit* make(uint32_t word, uint8_t flags = 0) {
        if (!frame) frame = new wxFrame(nullptr, wxID_ANY, "can id", wxDefaultPosition, wxSize(300, 100));
        auto* edit = new CanIdEdit(frame, CanId(word), flags);
        edit->idChanged.connect([this](CanId id) { changed.push_back(id.value()); });
        edit->idEntered.connect([this](CanId id) { entered.push_back(id.value()); });
        return edit;
    }
    static std::string text(CanIdEdit* edit) { return edit->textField()->text().ToStdString(); }
    static std::string suffix(CanIdEdit* edit) { return edit->suffixButton()->GetLabel().ToStdString(); }
    static void type(CanIdEdit* edit, const char* text) {
        edit->textField()->setText(String(text));
        edit->textField()->enter();
    }

    wxFrame* frame = nullptr;
    std::vector<uint32_t> changed;
    std::vector<uint32_t> entered;
};

TEST_F(CanIdEditFixture, TextAndSuffixPerDisplayFlag) {
    struct Case {
        uint32_t word;
        uint8_t flags;
        const char* text;
        const char* suffix;
    };
    for (const Case& c : {Case{0x123, 0, "0x123", " S "}, Case{0x123 | kExt, 0, "0x00000123", " E "},
                          Case{0x123, CanIdEdit::RegisterLayout, "0x2460", " S "},
                          Case{0x12345 | kExt, CanIdEdit::RegisterLayout, "0x00091A28", " E "},
                          Case{0x123, CanIdEdit::Decimal, "291", " S "},
                          Case{0x800 | kExt, CanIdEdit::Decimal, "2048", " E "}, Case{CanId::kNone, 0, "", " - "}}) {
        CanIdEdit* edit = make(c.word, c.flags);
        EXPECT_EQ(text(edit), c.text) << std::hex << c.word;
        EXPECT_EQ(suffix(edit), c.suffix) << std::hex << c.word;
        // The suffix and clear buttons share one fixed size; clear stays hidden.
        EXPECT_EQ(edit->suffixButton()->GetMinSize(), edit->clearButton()->GetMinSize());
        EXPECT_EQ(edit->suffixButton()->GetMaxSize(), edit->suffixButton()->GetMinSize());
        EXPECT_FALSE(edit->clearButton()->IsShown());
        EXPECT_FALSE(edit->clearButton()->IsEnabled());
    }
    EXPECT_TRUE(changed.empty());
}

TEST_F(CanIdEditFixture, CommittedTextChoosesTheForm) {
    struct Case {
        uint32_t start;
        uint8_t flags;
        bool allowExtended;
        bool allowNone;
        const char* typed;
        uint32_t result;
        bool signalled;
        const char* shown;
    };
    const std::vector<Case> cases = {
        // Plain digits in a hexadecimal field are hexadecimal; beyond 0x7FF is extended.
        {0x123, 0, true, false, "800", 0x800 | kExt, true, "0x00000800"},
        {0x123, 0, true, false, "7FF", 0x7FF, true, "0x7FF"},
        {0x123, 0, true, false, "0x20000005", 0x5 | kExt, true, "0x00000005"},
        // An extended identifier stays extended, however small the number.
        {0x100 | kExt, 0, true, false, "5", 0x5 | kExt, true, "0x00000005"},
        {0x123, CanIdEdit::Decimal, true, false, "2048", 0x800 | kExt, true, "2048"},
        {0x123, CanIdEdit::Decimal, true, false, "0x10", 0x10, true, "16"},
        {0x1 | kExt, CanIdEdit::RegisterLayout, true, false, "0x00091A28", 0x12345 | kExt, true, "0x00091A28"},
        // Only the standard form: cut to 11 bits.
        {0x123, 0, false, false, "0x800", 0x0, true, "0x000"},
        {0x123, 0, true, true, "", CanId::kNone, true, ""},
        // Not a number: nothing changes and the typed text stays.
        {0x123, 0, true, false, "zz", 0x123, false, "zz"},
        {0x123, 0, true, false, "", 0x123, false, ""},
        {0x123, 0, true, false, "123", 0x123, false, "123"},
    };
    for (const Case& c : cases) {
        changed.clear();
        CanIdEdit* edit = make(c.start, c.flags);
        edit->setAllowExtended(c.allowExtended);
        edit->setAllowNone(c.allowNone);
        type(edit, c.typed);
        EXPECT_EQ(edit->id().value(), c.result) << c.typed;
        EXPECT_EQ(changed.size(), c.signalled ? 1u : 0u) << c.typed;
        EXPECT_EQ(text(edit), c.shown) << c.typed;
    }
}

TEST_F(CanIdEditFixture, FormSwitchRestoresTheUpperBitsAndClearingFollowsAllowNone) {
    CanIdEdit* edit = make(0x12345678 | kExt);
    edit->suffixButton()->click();
    EXPECT_EQ(edit->id().value(), 0x678u);
    EXPECT_EQ(suffix(edit), " S ");
    edit->suffixButton()->click();
    EXPECT_EQ(edit->id().value(), 0x12345678u | kExt);
    EXPECT_EQ(changed, (std::vector<uint32_t>{0x678, 0x12345678 | kExt}));

    // A different standard identifier forgets the old upper bits.
    edit->suffixButton()->click();
    edit->setId(CanId(0x100));
    EXPECT_EQ(edit->extendedCounterpart().value(), 0x100u | kExt);
    edit->suffixButton()->click();
    EXPECT_EQ(edit->id().value(), 0x100u | kExt);

    changed.clear();
    edit->clearButton()->Enable();
    edit->clearButton()->click();
    EXPECT_EQ(edit->id().value(), 0u);
    EXPECT_EQ(changed, std::vector<uint32_t>{0});
    edit->setAllowNone(true);
    edit->clearButton()->click();
    EXPECT_TRUE(edit->id().isNone());
    EXPECT_EQ(text(edit), "");
    EXPECT_EQ(suffix(edit), " - ");
    // From no identifier the switch gives extended 0.
    edit->suffixButton()->click();
    EXPECT_EQ(edit->id().value(), kExt);
    // setId tells nobody and refuses an unchanged identifier.
    changed.clear();
    EXPECT_FALSE(edit->setId(CanId(kExt)));
    EXPECT_TRUE(edit->setId(CanId(0x7)));
    EXPECT_TRUE(changed.empty());
}

TEST_F(CanIdEditFixture, EnterAlwaysReportsTheIdentifier) {
    CanIdEdit* edit = make(0x123);
    type(edit, "123");
    type(edit, "0x124");
    EXPECT_EQ(entered, (std::vector<uint32_t>{0x123, 0x124}));
    EXPECT_EQ(changed, std::vector<uint32_t>{0x124});
    type(edit, "junk");
    EXPECT_EQ(entered.back(), 0x124u);
}

TEST_F(CanIdEditFixture, ReadOnlyFieldDisablesTheSuffixButton) {
    frame = new wxFrame(nullptr, wxID_ANY, "can id");
    auto* edit = new CanIdEdit(frame, CanId(0x55), 0, wxTE_READONLY);
    EXPECT_FALSE(edit->suffixButton()->IsEnabled());
    edit->SetToolTip("identifier");
    EXPECT_EQ(edit->textField()->GetToolTipText(), "identifier");
}

class CanIdEditSettings : public CanIdEditFixture {
protected:
    void SetUp() override {
        installSettingsServices();
        setAppSettings(&settings);
    }
    void TearDown() override {
        CanIdEditFixture::TearDown();
        setAppSettings(nullptr);
        setDeferredCallHandler(nullptr);
        setSettingsChangedBroadcast(nullptr);
        setAppSettingsAccessor(nullptr);
    }
    testing_support::TempFolder folder{"calvix-canid-settings"};
    Settings settings{fromNativePath(folder.file("user_settings.xml"))};
};

TEST_F(CanIdEditSettings, PreferenceChangeRedisplaysWithoutASignal) {
    uint8_t flags = CanIdEdit::RegisterLayout | CanIdEdit::Decimal;
    CanIdEdit::flagsFromSettings(flags);
    EXPECT_EQ(flags, 0) << "hexadecimal by default";

    CanIdEdit* edit = make(0x123, CanIdEdit::RegisterLayout);
    // Without the key nothing changes.
    SettingsChangedEvent::broadcast(frame);
    EXPECT_EQ(text(edit), "0x2460");

    settings.setValue(String("app/hex_can_ids"), Variant(false));
    SettingsChangedEvent::broadcast(frame);
    EXPECT_EQ(text(edit), "291");
    EXPECT_EQ(edit->displayFlags(), CanIdEdit::Decimal);
    EXPECT_TRUE(changed.empty());
    flags = 0;
    CanIdEdit::flagsFromSettings(flags);
    EXPECT_EQ(flags, CanIdEdit::Decimal);

    settings.setValue(String("app/hex_can_ids"), Variant(true));
    SettingsChangedEvent::broadcast(frame);
    EXPECT_EQ(text(edit), "0x123");
    EXPECT_TRUE(changed.empty());
    runLoopFor(20ms);
}

// Typing through the X server.
class CanIdEditInput : public CanIdEditFixture {};

TEST_F(CanIdEditInput, TypingAndEnter) {
    CanIdEdit* edit = make(0x123);
    frame->Show();
    frame->Raise();
    edit->textField()->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return edit->textField()->HasFocus(); }, 30s));
    edit->textField()->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("800");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return !entered.empty(); }, 30s));
    EXPECT_EQ(edit->id().value(), 0x800u | kExt);
    EXPECT_EQ(entered, std::vector<uint32_t>{0x800 | kExt});
    EXPECT_EQ(changed, std::vector<uint32_t>{0x800 | kExt});
}

}  // namespace
}  // namespace vorn::gui::wx
