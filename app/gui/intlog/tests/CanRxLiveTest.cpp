// The CAN receive panels on the simulated ECU through the real comms
// engine: the shown panels ask the engine for their words and show what
// the simulated ECU holds; hidden, they ask for nothing.

#include "app/gui/intlog/CanRxChannelPage.h"
#include "app/gui/intlog/CanRxSetupView.h"

#include "app/base/simulator/EcuSimCal.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;
namespace fx = vorncom::simfixture;

// A slot whose words are read from the session's ECU object, as the
// definition's word objects are.
struct SessionWordsMessage : CANRxMessage {
    // Borrowed from the fixture, which must outlive the message.
    vorncom::Ecu* ecu = nullptr;
    int slot = 0;
    std::array<std::optional<CANRxWord>, kWords> words{};
    int index() const override { return slot; }
    CANRxIdObject* identifier() override { return nullptr; }
    bool hasExtendedFlag() const override { return false; }
    uint64_t extendedFlag() const override { return 0; }
    void setExtendedFlag(uint32_t) override {}
    // An empty optional stands for a word the slot does not have.
    std::optional<CANRxWord> word(int i) const override { return words[std::size_t(i)]; }
    // Reads the bytes through the session's peek at the time of the call. Call it only for a word
    // that exists, since the optional is dereferenced unchecked.
    uint64_t wordValue(int i) const override {
        const vorncom::EcuDataRef ref = words[std::size_t(i)]->ref;
        // Room for words of up to eight bytes; a larger size in the reference would overrun it.
        uint8_t bytes[8] = {};
        ecu->peek(ref, bytes, nullptr);
        uint64_t value = 0;
        // The first byte ends up highest: 0x12, 0x34 becomes 0x12 << 8 | 0x34 = 0x1234.
        for (uint32_t b = 0; b < ref.size; ++b) value = value << 8 | bytes[b];  // the fixture is big-endian
        return value;
    }
};

struct OneChannel : CANRxChannel {
    std::vector<std::shared_ptr<CANRxMessage>> slots;
    const std::vector<std::shared_ptr<CANRxMessage>>& messages() const override { return slots; }
};

// Follows words from the simulated memory through the engine to the labels, then checks that the
// listeners come and go with the view's visibility.
TEST(CanRxSetupEndToEnd, ShownPanelsReadTheSimulatedWordsAndHiddenOnesAskForNothing) {
    // Declared first, so the settings outlive the windows that use them; the global pointer is
    // cleared at the end of the test.
    vorn::Settings settings;
    vorn::gui::wx::setAppSettings(&settings);
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    fx::SimEcu sim(definition);
    ASSERT_EQ(sim.open(), 0u);
    vorncom::Ecu& ecu = sim.ecu();
    vorncom::CommsApi& api = sim.api();

    // Slot 1 takes words 0, 1 and 3 of the log buffer; slot 2 its words 4 to 7.
    auto channel = std::make_shared<OneChannel>();
    // Slots are 8 bytes apart and words 2 bytes: word 3 of the first slot lies at offset 6, word 0
    // of the second at offset 8. The first slot lacks word 2.
    for (int s = 0; s < 2; ++s) {
        auto m = std::make_shared<SessionWordsMessage>();
        m->ecu = &ecu;
        m->slot = s;
        for (int w = 0; w < CANRxMessage::kWords; ++w)
            if (s == 1 || w != 2) m->words[std::size_t(w)] = CANRxWord{{fx::kLogBuffer + uint32_t(8 * s + 2 * w), 2, 0}};
        channel->slots.push_back(m);
    }
    // The two 0xEE bytes lie where the missing word 2 would be, so they would show up in the label
    // if it were read after all.
    const uint8_t image[16] = {0x12, 0x34, 0xAB, 0xCD, 0xEE, 0xEE, 0x00, 0x07,
                               0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    sim.simulation()->image().writeRange({fx::kLogBuffer, 16, 0}, image);
    // The loader must be in place before setEcu, which builds the pages from the channels it
    // returns. It holds references to locals of this test.
    const CANRxLoader previous = setCANRxLoader([&](vorncom::Ecu* e) {
        return e == &ecu ? CANRxChannels{channel} : CANRxChannels{};
    });
    {
        vorn::testing_support::TestFrame frame{"can rx end to end", wxSize(500, 400)};
        auto* view = new CANRxSetupView(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        view->setEcu(&ecu);
        CANRxChannelPage* page = view->pages().at(0);
        EXPECT_EQ(api.listeners().nodeCount(), 7) << "three words of slot 1, four of slot 2";

        // The animation timer's ticks bring the words the engine read.
        auto timer = vorn::gui::wx::AnimTimer::instance();
        // The two blanks in a row before "0007" are the separators on either side of the missing
        // word. The wait ends as soon as both labels match; on timeout the message prints what
        // they showed.
        EXPECT_TRUE(runLoopUntil(
            [&] {
                return page->panels()[0]->dataLabel()->GetLabel() == "1234 ABCD  0007" &&
                       page->panels()[1]->dataLabel()->GetLabel() == "0102 0304 0506 0708";
            },
            10s))
            << page->panels()[0]->dataLabel()->GetLabel() << " / " << page->panels()[1]->dataLabel()->GetLabel();

        // New words in the ECU reach the shown panel.
        const uint8_t changed[2] = {0xBE, 0xEF};
        // Only the first word changes, so the rest of the label must stay as it was.
        sim.simulation()->image().writeRange({fx::kLogBuffer, 2, 0}, changed);
        EXPECT_TRUE(runLoopUntil([&] { return page->panels()[0]->dataLabel()->GetLabel() == "BEEF ABCD  0007"; }, 10s))
            << page->panels()[0]->dataLabel()->GetLabel();

        view->Show(false);
        EXPECT_TRUE(api.listeners().isEmpty()) << "a hidden set-up asks the engine for nothing";
        view->Show(true);
        EXPECT_EQ(api.listeners().nodeCount(), 7);
        // Destroys the view at once, without the event loop, so the listeners can be checked on
        // the next line.
        frame.frame->DestroyChildren();
        EXPECT_TRUE(api.listeners().isEmpty());
    }
    // Restored before the locals captured by the test's loader go out of scope.
    setCANRxLoader(previous);
    api.disconnect(true);
    vorn::gui::wx::setAppSettings(nullptr);
}

}  // namespace
