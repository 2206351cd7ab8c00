// The jog/shuttle unit's reports to signals on a fake clock, how units are
// told apart, and the pot box's encoder records to signals.

#include "app/base/controllers/PotBoxController.h"
#include "app/base/controllers/ShuttleXpressController.h"

#include <gtest/gtest.h>

#include <array>

namespace vorn {
namespace {

struct Recorder : ControllerDeviceListener {
    std::vector<ControllerSignal> signals;
    void deviceOpened(ControllerDevice*) override {}
    void signalReceived(ControllerDevice*, const ControllerSignal& s) override { signals.push_back(s); }
};

// The returned function reads `now` through this object, so the clock must outlive the decoder and
// stay where it is. Changing `now` takes effect at the next call.
struct FakeClock {
    double now = 100.0;
    std::function<double()> fn() {
        return [this] { return now; };
    }
};

// Report ID, shuttle, jog, unused, buttons 0-3 in the high nibble, button 4.
std::array<uint8_t, 6> report(int8_t shuttle, uint8_t jog, uint8_t b4 = 0, uint8_t b5 = 0) {
    return {0, static_cast<uint8_t>(shuttle), jog, 0, b4, b5};
}

// The result is empty for a report that is too short. The tests that use -> on it directly rely on
// report() building all six bytes.
std::optional<ShuttleXpressState> feed(ShuttleXpressDecoder& d, const std::array<uint8_t, 6>& r) {
    return d.report(r.data(), r.size());
}

TEST(ShuttleXpressDecoderTest, JogDeltaWrapsAroundTheDialByte) {
    struct Case {
        uint8_t from, to;
        int delta;
    };
    // The difference is taken modulo 256 and read as a signed byte: 3 - 250 = -247 becomes 9, and
    // 250 - 3 = 247 becomes -9. Half a turn is ambiguous and reads as -128 in both directions.
    const Case cases[] = {{250, 3, 9}, {3, 250, -9}, {0, 128, -128}, {128, 0, -128}, {10, 11, 1}, {77, 77, 0}, {255, 0, 1}};
    for (const Case& c : cases) {
        FakeClock clock;
        ShuttleXpressDecoder d(clock.fn());
        // A new decoder takes its first report as the starting position, so the delta under test
        // comes from the second one.
        feed(d, report(0, c.from));
        const auto s = feed(d, report(0, c.to));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->jog, c.delta) << int(c.from) << " to " << int(c.to);
    }
}

TEST(ShuttleXpressDecoderTest, FirstReportAfterOpeningNeverTurnsTheDial) {
    FakeClock clock;
    ShuttleXpressDecoder d(clock.fn());
    EXPECT_EQ(feed(d, report(0, 200))->jog, 0);
    EXPECT_EQ(feed(d, report(0, 202))->jog, 2);
    // After a reset the next dial byte is a new starting point. Without it, going from 202 to 10
    // would count as -192, which wraps to 64 steps.
    d.reset();
    EXPECT_EQ(feed(d, report(0, 10))->jog, 0);
    EXPECT_EQ(feed(d, report(0, 9))->jog, -1);
}

TEST(ShuttleXpressDecoderTest, HeldRingRepeatsEveryTenthOfASecond) {
    FakeClock clock;
    ShuttleXpressDecoder d(clock.fn());
    feed(d, report(0, 0));
    clock.now += 0.5;
    // Off centre after a rest: at once.
    EXPECT_EQ(feed(d, report(3, 0))->shuttle, 3);
    int repeats = 0;
    // In exact arithmetic ten ticks make one interval. Summed 0.01 steps can fall just short,
    // which pushes a repeat to the eleventh tick and leaves 9 in 100, so the test accepts a range
    // instead of one number.
    for (int tick = 0; tick < 100; ++tick) {  // one second of 10 ms read time-outs
        clock.now += 0.01;
        if (auto s = d.idle()) {
            EXPECT_EQ(s->shuttle, 3);
            EXPECT_EQ(s->jog, 0);
            ++repeats;
        }
    }
    EXPECT_GE(repeats, 8);
    EXPECT_LE(repeats, 10);
    // Back at centre: reported as nothing, and no repeat follows.
    EXPECT_EQ(feed(d, report(0, 0))->shuttle, 0);
    clock.now += 1.0;
    EXPECT_FALSE(d.idle());
}

TEST(ShuttleXpressDecoderTest, RingMovedSoonAfterCentreWaitsForTheRepeat) {
    FakeClock clock;
    ShuttleXpressDecoder d(clock.fn());
    feed(d, report(0, 0));
    clock.now += 0.05;
    // The ring was at centre only 0.05 s ago, so the move is held back and reads as 0. The
    // position is remembered: at 0.11 s idle() delivers -2 without a new report.
    EXPECT_EQ(feed(d, report(-2, 0))->shuttle, 0);
    clock.now += 0.06;
    const auto s = d.idle();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->shuttle, -2);
}

TEST(ShuttleXpressDecoderTest, ButtonBitsAndShortReports) {
    struct Case {
        uint8_t b4, b5;
        uint32_t buttons;
    };
    // The high nibble of the fourth byte gives bits 0 to 3 and the lowest bit of the fifth gives
    // bit 4, so 0xF0 with 0x01 makes 0x0F + 0x10 = 0x1F. The rows 0x0F and 0xFE show that the
    // other bits are ignored.
    const Case cases[] = {{0x10, 0, 0x01}, {0x20, 0, 0x02}, {0x40, 0, 0x04}, {0x80, 0, 0x08},
                          {0x0F, 0, 0x00}, {0, 0x01, 0x10}, {0xF0, 0x01, 0x1F}, {0, 0xFE, 0x00}};
    for (const Case& c : cases) {
        ShuttleXpressDecoder d;
        EXPECT_EQ(feed(d, report(0, 0, c.b4, c.b5))->buttons, c.buttons) << int(c.b4) << "/" << int(c.b5);
    }
    ShuttleXpressDecoder d;
    const uint8_t shortReport[] = {0, 0, 5};
    EXPECT_FALSE(d.report(shortReport, sizeof shortReport));
}

TEST(ShuttleXpressControllerTest, StateBecomesDialThenRingThenHeldButtons) {
    ShuttleXpressController unit({"ShuttleXpress", ControllerDeviceType::ShuttleXpress, "7&1"});
    Recorder rec;
    unit.addListener(&rec);
    // The fields are dial, ring and button bits. 0x11 has bits 0 and 4 set, so two button signals
    // follow the two turns, four in all.
    unit.handleState({2, -5, 0x11});
    ASSERT_EQ(rec.signals.size(), 4u);
    EXPECT_EQ(rec.signals[0].id.type, ControllerSignalType::Encoder);
    EXPECT_EQ(rec.signals[0].delta, 2);
    EXPECT_EQ(rec.signals[1].id.type, ControllerSignalType::JogWheel);
    EXPECT_EQ(rec.signals[1].delta, -5);
    EXPECT_EQ(rec.signals[2].id, (ControllerSignalID{ControllerSignalType::Button, 0, 0, 0}));
    EXPECT_TRUE(rec.signals[2].pressed);
    EXPECT_EQ(rec.signals[2].delta, 0);
    EXPECT_EQ(rec.signals[3].id, (ControllerSignalID{ControllerSignalType::Button, 0, 4, 0}));
    rec.signals.clear();
    // Both buttons were down in the state before, yet an all-zero state sends nothing: letting go
    // of a button is not signalled.
    unit.handleState({});
    EXPECT_TRUE(rec.signals.empty());
    const ControllerDeviceInfo& info = unit.deviceInfo();
    EXPECT_EQ(info.encoders, 1);
    EXPECT_EQ(info.jogWheels, 1);
    EXPECT_EQ(info.buttons, 5);
}

platform::HidDeviceRecord unitRecord(const std::string& path, const std::wstring& product, uint16_t vendor = 0x0B33) {
    platform::HidDeviceRecord r;
    r.path = path;
    r.vendorId = vendor;
    r.productId = 0x0020;
    r.productName = product;
    return r;
}

TEST(ShuttleXpressControllerTest, UnitsAreToldApartByTheirInstance) {
    // For the two long paths the third part between # signs becomes the device ID, which tells two
    // units of the same product apart. The path without such parts falls back to the product name.
    // The last record has the same product number but another vendor, and is left out.
    RCPtr<HidDeviceInfoList> devices(new HidDeviceInfoList({
        unitRecord("\\\\?\\hid#vid_0b33&pid_0020#7&2a&0&0000#{guid}", L"ShuttleXpress"),
        unitRecord("\\\\?\\hid#vid_0b33&pid_0020#7&3b&0&0000#{guid}", L"ShuttleXpress"),
        unitRecord("/dev/hidraw4", L"Contour ShuttleXpress"),
        unitRecord("\\\\?\\hid#vid_1234&pid_0020#9#{guid}", L"Other", 0x1234),
    }));
    std::vector<ControllerDeviceName> names;
    shuttleXpressNames(names, devices);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].dev, String("7&2a&0&0000"));
    EXPECT_EQ(names[1].dev, String("7&3b&0&0000"));
    EXPECT_EQ(names[2].dev, String("Contour ShuttleXpress"));
    for (const auto& n : names) EXPECT_EQ(n.type, ControllerDeviceType::ShuttleXpress);
    EXPECT_EQ(names[0].name, String("ShuttleXpress"));

    // The listed paths do not exist here: opening fails cleanly.
    ShuttleXpressController unit(names[1], devices);
    EXPECT_FALSE(unit.open());
    EXPECT_FALSE(unit.isOpen());
    // Closing a unit that did not open has to be harmless.
    unit.close();
}

TEST(PotBoxControllerTest, RecordGivesButtonThenTurn) {
    // No box has this serial, so open() fails. The records below are handed in directly and still
    // reach the listener.
    PotBoxController box({"Pot box", ControllerDeviceType::VornPotBox, "NO-SUCH-SERIAL"});
    EXPECT_FALSE(box.isOpen());
    EXPECT_FALSE(box.open());
    Recorder rec;
    box.addListener(&rec);
    VSBRotaryEncoder record;
    // The low 16 bits are the encoder number: 0x10002 is encoder 2.
    record.index = 0x10002;
    record.delta = -3;
    record.button = 1;
    // The 64-bit time is split over two 32-bit extras, low half first, giving 7 and then 5.
    record.timeUs = 0x0000000500000007ull;
    box.handleEncoder(record);
    ASSERT_EQ(rec.signals.size(), 2u);
    EXPECT_EQ(rec.signals[0].id, (ControllerSignalID{ControllerSignalType::EncoderButton, 0, 2, 0}));
    EXPECT_TRUE(rec.signals[0].pressed);
    EXPECT_EQ(rec.signals[1].id, (ControllerSignalID{ControllerSignalType::Encoder, 0, 2, 0}));
    EXPECT_EQ(rec.signals[1].delta, -3);
    EXPECT_TRUE(rec.signals[1].pressed);
    EXPECT_EQ(rec.signals[1].extra[0], 7u);
    EXPECT_EQ(rec.signals[1].extra[1], 5u);

    rec.signals.clear();
    record.button = 0;
    record.delta = 1;
    box.handleEncoder(record);
    // With the button up there is just the turn, and no separate signal for the release.
    ASSERT_EQ(rec.signals.size(), 1u);
    EXPECT_EQ(rec.signals[0].id.type, ControllerSignalType::Encoder);
    EXPECT_FALSE(rec.signals[0].pressed);
    EXPECT_EQ(box.deviceInfo().encoderButtons, 4);
}

}  // namespace
}  // namespace vorn
