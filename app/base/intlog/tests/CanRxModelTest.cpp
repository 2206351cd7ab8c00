#include "app/base/intlog/CanRxModel.h"

#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <optional>

namespace {

struct StoredId : CANRxIdObject {
    uint32_t stored = 0x123;
    bool refuse = false;
    int writes = 0;
    uint32_t value() const override { return stored; }
    bool write(uint32_t v) override {
        ++writes;
        if (refuse) return false;
        stored = v;
        return true;
    }
};

TEST(CanRxIdText, ShowsBothBasesWithTheWidthOfTheIdentifierKind) {
    struct Case {
        uint32_t value;
        bool extended;
        int base;
        const char* text;
    };
    const Case cases[] = {
        {0x7E8, false, 16, "0x7E8"},      {0x7E8, true, 16, "0x000007E8"}, {0x5, false, 16, "0x005"},
        {0x1FFFFFFF, true, 16, "0x1FFFFFFF"}, {0x7E8, false, 10, "2024"},  {0x7E8, true, 10, "2024"},
        {0, false, 10, "0"},
    };
    for (const Case& c : cases) {
        StoredId id;
        id.stored = c.value;
        EXPECT_EQ(id.toText(c.extended, c.base), vorn::String(c.text)) << c.text;
    }
}

TEST(CanRxIdText, ParsesOnlyWholeNumbersOfTheBase) {
    struct Case {
        const char* text;
        int base;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"7E8", 16, 0x7E8u},      {"0x7e8", 16, 0x7E8u},   {"0X000007E8", 16, 0x7E8u}, {" 2024 ", 10, 2024u},
        {"4294967295", 10, 0xFFFFFFFFu}, {"FFFFFFFF", 16, 0xFFFFFFFFu},
        // Not numbers of the base: nothing is written.
        {"0x7E8", 10, std::nullopt}, {"7E8", 10, std::nullopt},   {"12zz", 16, std::nullopt},
        {"", 16, std::nullopt},      {"0x", 16, std::nullopt},    {"-1", 10, std::nullopt},
        {"4294967296", 10, std::nullopt}, {"100000000", 16, std::nullopt}, {"1 2", 10, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCanRxId(vorn::String(c.text), c.base), c.value) << c.text << " in base " << c.base;
        StoredId id;
        EXPECT_EQ(id.fromText(vorn::String(c.text), c.base), c.value.has_value()) << c.text;
        EXPECT_EQ(id.stored, c.value.value_or(0x123)) << c.text;
        EXPECT_EQ(id.writes, c.value ? 1 : 0) << c.text;
    }
}

TEST(CanRxIdText, AnIdentifierThatRefusesTheNumberAnswersFalse) {
    StoredId id;
    id.refuse = true;
    EXPECT_FALSE(id.fromText(vorn::String("0x10"), 16));
    EXPECT_EQ(id.stored, 0x123u);
}

struct OneChannel : CANRxChannel {
    std::vector<std::shared_ptr<CANRxMessage>> slots;
    const std::vector<std::shared_ptr<CANRxMessage>>& messages() const override { return slots; }
};

TEST(CanRxModel, HasCanRxFollowsTheLoaderAndLogsAnInvalidDescription) {
    const CANRxLoader previous = setCANRxLoader({});
    vorncom::Ecu ecu;
    vorncom::Ecu* anyEcu = &ecu;
    // No loader and no object: nothing to offer.
    EXPECT_FALSE(HasCanRX(anyEcu));
    EXPECT_FALSE(HasCanRX(nullptr));

    int mode = 0;
    setCANRxLoader([&mode](vorncom::Ecu*) -> CANRxChannels {
        if (mode == 2) throw vorn::Exception(vorn::String("bad slot 3"));
        if (mode == 1) return {std::make_shared<OneChannel>()};
        return {};
    });
    EXPECT_FALSE(HasCanRX(anyEcu));
    mode = 1;
    EXPECT_TRUE(HasCanRX(anyEcu));
    EXPECT_FALSE(HasCanRX(nullptr)) << "no object, no channels";

    mode = 2;
    struct Capture : wxLog {
        wxString text;
        wxLogLevel level = 0;
        wxString function;
        void DoLogRecord(wxLogLevel l, const wxString& msg, const wxLogRecordInfo& info) override {
            level = l;
            text = msg;
            function = info.func;
        }
    };
    auto* capture = new Capture;
    wxLog* old = wxLog::SetActiveTarget(capture);
    EXPECT_FALSE(HasCanRX(anyEcu));
    wxLog::SetActiveTarget(old);
    EXPECT_EQ(capture->level, wxLogLevel(wxLOG_Warning));
    EXPECT_EQ(capture->text, wxString("CAN Telemetry Definition in ECU Definition File is Invalid:\n\nbad slot 3"));
    EXPECT_EQ(capture->function, wxString("HasCanRX"));
    delete capture;
    setCANRxLoader(previous);
}

}  // namespace
