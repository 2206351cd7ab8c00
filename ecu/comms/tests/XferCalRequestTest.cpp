// The calibration stream's pieces and blocks over active regions, the
// unsecure-data ranges and their merge, and the unsecure-data read giving
// up on a piece that never answers.

#include "ecu/comms/protocol/BlockXfer.h"
#include "ecu/comms/requests/XferCalRequest.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using comms::CalXferStream;
using comms::DownloadUnsecureDataRequest;

std::string refText(const EcuDataRef& r) {
    char text[48];
    std::snprintf(text, sizeof text, "%X/%u", unsigned(r.address), unsigned(r.size));
    return text;
}

// Region A (8 bytes, checksum last), an excluded region (kind 5) and a
// region without checksum (discontinuous layout).
vorn::RefCountedGuardedPtr<Vyn> regionDefinition() {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn());
    auto add = [&](uint32_t start, uint32_t size, int kind, int layout) {
        auto r = std::make_unique<Region>(vyn.get(), size, EcuDataRef{start, 1, 0}, EcuDataRef{kNoEcuAddress, 1, 0},
                                          vorn::String(L"r"), kind);
        r->setLayout(layout);
        vyn->regions().append(std::move(r));
    };
    add(0x100, 8, 0, 0);
    add(0x200, 16, 5, 0);
    add(0x300, 4, 0, Region::kLayoutDiscontinuous);
    vyn->finishLoad();
    return vyn;
}

TEST(CalXferStream, MovesActiveRegionsPieceByPieceWithTheChecksumApart) {
    auto vyn = regionDefinition();
    auto source = Calibration::create(vyn.get());
    for (uint32_t a = 0x100; a < 0x108; ++a) source->write(EcuDataRef{a, 1, 0}, EcuRaw(a & 0xFF, 1), 0, 1);
    for (uint32_t a = 0x300; a < 0x304; ++a) source->write(EcuDataRef{a, 1, 0}, EcuRaw(0x40 + (a & 0xF), 1), 0, 1);

    CalXferStream stream{vorn::RefCountedGuardedPtr<ICalibration>(source.get())};
    EXPECT_EQ(stream.size(), 12u);  // the excluded region moves nothing
    std::vector<std::string> pieces;
    EcuDataRef piece;
    while (stream.nextPiece(piece)) {
        pieces.push_back(refText(piece));
        stream.consume(piece.size);
        stream.advance();
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"100/7", "107/1", "300/4"}));
    EXPECT_FALSE(stream.wantsMore());

    // Blocks cross region ends; the last one is filled.
    CalXferStream reader{vorn::RefCountedGuardedPtr<ICalibration>(source.get())};
    SmallBuffer block;
    EXPECT_EQ(reader.readBlock(block, 10, 0xEE), 10u);
    EXPECT_EQ(hex(block), "00 01 02 03 04 05 06 07 40 41");
    EXPECT_EQ(reader.readBlock(block, 4, 0xEE), 2u);
    EXPECT_EQ(hex(block), "42 43 EE EE");

    // Written blocks land in the same places; the fill past the end is
    // dropped.
    auto target = Calibration::create(vyn.get());
    CalXferStream writer{vorn::RefCountedGuardedPtr<ICalibration>(target.get())};
    const std::vector<uint8_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 0x40, 0x41, 0x42, 0x43, 0xEE, 0xEE, 0xEE, 0xEE};
    writer.writeBlock(all.data(), 5);
    writer.writeBlock(all.data() + 5, 11);
    for (uint32_t a : {0x100u, 0x107u, 0x300u, 0x303u}) {
        uint8_t x = 0, y = 1;
        source->peek(EcuDataRef{a, 1, 0}, &x, nullptr);
        target->peek(EcuDataRef{a, 1, 0}, &y, nullptr);
        EXPECT_EQ(x, y) << std::hex << a;
    }
    uint8_t excluded = 0xAA;
    target->peek(EcuDataRef{0x200, 1, 0}, &excluded, nullptr);
    EXPECT_EQ(excluded, 0);
}

TEST(UnsecureRanges, SortAndMergeOverlappingAndTouchingRanges) {
    struct Case {
        std::vector<EcuDataRef> in;
        std::vector<std::string> out;
    } cases[] = {
        {{{0x280, 16, 0}, {0x100, 256, 0}, {0x180, 256, 0}}, {"100/400"}},
        {{{0x100, 256, 0}, {0x200, 256, 0}}, {"100/512"}},
        {{{0x100, 16, 0}, {0x111, 1, 0}}, {"100/16", "111/1"}},  // a gap keeps them apart
        {{{0x10, 4, 0}, {0x0, 0x100, 0}, {0x200, 8, 0}, {0x208, 8, 0}, {0x20F, 1, 0}}, {"0/256", "200/16"}},
    };
    for (auto& c : cases) {
        comms::mergeUnsecureRanges(c.in);
        std::vector<std::string> got;
        for (const auto& r : c.in) got.push_back(refText(r));
        EXPECT_EQ(got, c.out);
    }
}

class RecordingEngine : public comms::RequestEngine {
public:
    void dropOperations(comms::VornCommsRequest&) override {}
    void requestOperation(uint64_t, const EcuOperation& op) override { operations.push_back(op.error); }
    void requestError(uint64_t, EcuError e) override { errors.push_back(e); }
    void requestMessage(uint64_t, const vorn::String& text, CommsMsgLevel level) override {
        messages.push_back(std::to_string(int(level)) + " " + text.ToStdString());
    }
    void requestProgress(uint64_t, double p) override { progress = p; }
    void requestFinished(uint64_t, EcuError e) override { finished.push_back(e); }
    std::vector<std::string> messages;
    std::vector<EcuError> errors, operations, finished;
    double progress = 0;
};

TEST(DownloadUnsecureData, ReadsPagesAndLogRateAndGivesUpOnADeadPieceAfterSixTries) {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn());
    vyn->systemConstants().push_back({vorn::String(L"UNSECURE_PAGES"), vorn::String(L"6")});  // 0x600
    vyn->options().append(std::make_unique<Option>(vyn.get(), vorn::String(L"LOG RATE"), EcuDataRef{0x500, 6, 0}));
    vyn->finishLoad();
    auto calibration = Calibration::create(vyn.get());
    const auto ranges = comms::unsecureDataRanges(vyn.get());
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(refText(ranges[0]), "500/6");  // found ignoring case, sorted first

    RecordingEngine engine;
    int rechecks = 0;
    DownloadUnsecureDataRequest request(
        &engine, 1, vorn::RefCountedGuardedPtr<ICalibration>(calibration.get()),
        [] { return ConnectionProtocol::fromCode(0); }, [&] { ++rechecks; });
    EXPECT_EQ(request.total(), 262u);
    std::vector<std::string> sent;
    for (int guard = 0; guard < 400 && request.hasWork(); ++guard) {
        Operation op;
        if (!request.nextOperation(op)) break;
        bool retry = true;
        while (retry) {
            sent.push_back(refText(op.message.dataRef));
            const uint32_t a = op.message.dataRef.address;
            if (a == 0x502) {
                op.error = ecu_error::kTimeout;
            } else {
                op.error = 0;
                std::vector<uint8_t> reply(op.message.dataRef.size);
                for (uint32_t i = 0; i < reply.size(); ++i) reply[i] = uint8_t(a + i);
                op.reply.assign(reply.data(), uint32_t(reply.size()));
            }
            request.onReply(op, retry);
            if (retry) ++op.retryCount;
        }
    }
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "502/2"), 6);
    EXPECT_EQ(rechecks, 6);
    EXPECT_EQ(engine.messages, std::vector<std::string>{"3 Failed to read address 0x00000502, size 2"});
    EXPECT_EQ(engine.errors, std::vector<EcuError>{DownloadUnsecureDataRequest::kReadFailed});
    EXPECT_EQ(engine.operations, std::vector<EcuError>{DownloadUnsecureDataRequest::kReadFailed});
    EXPECT_EQ(engine.finished, std::vector<EcuError>{0});
    EXPECT_DOUBLE_EQ(engine.progress, 1.0);
    uint8_t got[4] = {};
    calibration->peek(EcuDataRef{0x600, 4, 0}, got, nullptr);
    EXPECT_EQ(got[0], 0x00);
    EXPECT_EQ(got[3], 0x03);
    calibration->peek(EcuDataRef{0x504, 2, 0}, got, nullptr);
    EXPECT_EQ(got[1], 0x05);

    // Nothing to read: it completes at once and sends nothing.
    vorn::RefCountedGuardedPtr<Vyn> bare(new Vyn());
    bare->finishLoad();
    auto empty = Calibration::create(bare.get());
    RecordingEngine quiet;
    DownloadUnsecureDataRequest none(&quiet, 2, vorn::RefCountedGuardedPtr<ICalibration>(empty.get()),
                                     [] { return ConnectionProtocol::fromCode(0); }, {});
    ASSERT_TRUE(none.hasWork());
    Operation op;
    EXPECT_FALSE(none.nextOperation(op));
    EXPECT_EQ(quiet.finished, std::vector<EcuError>{0});
}

}  // namespace
}  // namespace vorncom::testing
