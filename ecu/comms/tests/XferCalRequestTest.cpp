// The calibration stream's pieces and blocks over active regions, the
// unsecure-data ranges and their merge, and the unsecure-data read giving
// up on a piece that never answers.

#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/protocol/BlockXfer.h"
#include "ecu/comms/requests/XferCalRequest.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/comms/tests/ScriptedPort.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;
using comms::CalXferStream;
using comms::XferCalRequest;
using comms::DownloadUnsecureDataRequest;

// Address in hex, size in decimal: 0x100 with 256 bytes gives "100/256".
std::string refText(const EcuDataRef& r) {
    char text[48];
    std::snprintf(text, sizeof text, "%X/%u", unsigned(r.address), unsigned(r.size));
    return text;
}

// Region A (8 bytes, checksum last), an excluded region (kind 5) and a
// region without checksum (discontinuous layout).
vorn::RefCountedGuardedPtr<Vyn> regionDefinition() {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn());
    // The kind decides whether a region takes part in a transfer, and the layout whether its last
    // byte is treated as a checksum. The tests vary just these two besides position and size.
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
    // Each byte's value is derived from its address, 00 to 07 in the first region and 40 to 43 in
    // the second, so a misplaced byte shows up in the block dumps.
    for (uint32_t a = 0x100; a < 0x108; ++a) source->write(EcuDataRef{a, 1, 0}, EcuRaw(a & 0xFF, 1), 0, 1);
    for (uint32_t a = 0x300; a < 0x304; ++a) source->write(EcuDataRef{a, 1, 0}, EcuRaw(0x40 + (a & 0xF), 1), 0, 1);

    CalXferStream stream{vorn::RefCountedGuardedPtr<ICalibration>(source.get())};
    // 8 bytes from the first region plus 4 from the last; the 16 bytes at 0x200 are left out.
    EXPECT_EQ(stream.size(), 12u);  // the excluded region moves nothing
    std::vector<std::string> pieces;
    EcuDataRef piece;
    // Each round asks for a piece, consumes its full size and then advances, in that order, until
    // no piece is left.
    while (stream.nextPiece(piece)) {
        pieces.push_back(refText(piece));
        stream.consume(piece.size);
        stream.advance();
    }
    // The first region is cut into seven data bytes and its checksum byte at 0x107. The region at
    // 0x300 has no checksum and moves whole.
    EXPECT_EQ(pieces, (std::vector<std::string>{"100/7", "107/1", "300/4"}));
    EXPECT_FALSE(stream.wantsMore());

    // Blocks cross region ends; the last one is filled.
    CalXferStream reader{vorn::RefCountedGuardedPtr<ICalibration>(source.get())};
    SmallBuffer block;
    // The return value counts calibration bytes, not the block length. Ten bytes take all 8 of the
    // first region and 2 of the next; the following block of 4 finds 2 left, returns 2 and is
    // padded with the fill byte.
    EXPECT_EQ(reader.readBlock(block, 10, 0xEE), 10u);
    EXPECT_EQ(hex(block), "00 01 02 03 04 05 06 07 40 41");
    EXPECT_EQ(reader.readBlock(block, 4, 0xEE), 2u);
    EXPECT_EQ(hex(block), "42 43 EE EE");

    // A copy taken before the calibration changes is what the blocks carry.
    CalXferStream copied{vorn::RefCountedGuardedPtr<ICalibration>(source.get())};
    copied.snapshot();
    // Changes the source after the snapshot; the block must still carry 01 at this place and not
    // 99.
    source->write(EcuDataRef{0x101, 1, 0}, EcuRaw(0x99, 1), 0, 1);
    EXPECT_EQ(copied.readBlock(block, 16, 0xEE), 12u);
    EXPECT_EQ(hex(block), "00 01 02 03 04 05 06 07 40 41 42 43 EE EE EE EE");
    // Puts the old value back, so the source again matches the bytes written to the target below.
    source->write(EcuDataRef{0x101, 1, 0}, EcuRaw(0x01, 1), 0, 1);

    // Written blocks land in the same places; the fill past the end is
    // dropped.
    auto target = Calibration::create(vyn.get());
    CalXferStream writer{vorn::RefCountedGuardedPtr<ICalibration>(target.get())};
    const std::vector<uint8_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 0x40, 0x41, 0x42, 0x43, 0xEE, 0xEE, 0xEE, 0xEE};
    // The split at 5 falls inside the first region, so the second call must resume at 0x105. Its
    // 11 bytes are 3 for that region, 4 for the one at 0x300 and 4 of fill.
    writer.writeBlock(all.data(), 5);
    writer.writeBlock(all.data() + 5, 11);
    // First and last byte of both active regions, where an offset error would show.
    for (uint32_t a : {0x100u, 0x107u, 0x300u, 0x303u}) {
        // The two start values differ, so the comparison fails if neither peek stores anything.
        uint8_t x = 0, y = 1;
        source->peek(EcuDataRef{a, 1, 0}, &x, nullptr);
        target->peek(EcuDataRef{a, 1, 0}, &y, nullptr);
        EXPECT_EQ(x, y) << std::hex << a;
    }
    // Starts as 0xAA so that the 0 must come from the peek; it shows that neither data nor fill
    // landed in the excluded region.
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
        // Works in place, so the input vector holds the result afterwards.
        comms::mergeUnsecureRanges(c.in);
        std::vector<std::string> got;
        for (const auto& r : c.in) got.push_back(refText(r));
        EXPECT_EQ(got, c.out);
    }
}

// Keeps reported errors, failed operations and finish codes in separate lists, since giving up on
// one piece and ending the request are different events. Progress holds just the latest value.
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
    // The last callback stands where the engine would have comms OK checked again; here it only
    // counts its calls.
    DownloadUnsecureDataRequest request(
        &engine, 1, vorn::RefCountedGuardedPtr<ICalibration>(calibration.get()),
        [] { return ConnectionProtocol::fromCode(0); }, [&] { ++rechecks; });
    // 6 bytes at 0x500 plus one page of 256 bytes, where page 6 begins at 6 * 256 = 0x600.
    EXPECT_EQ(request.total(), 262u);
    std::vector<std::string> sent;
    // The guard ends the test if the request stops making progress; even single-byte reads would
    // need just 262 rounds.
    for (int guard = 0; guard < 400 && request.hasWork(); ++guard) {
        Operation op;
        if (!request.nextOperation(op)) break;
        bool retry = true;
        // Does the engine's share of a retry: the same operation is sent again, with its retry
        // count raised, for as long as onReply asks for it.
        while (retry) {
            sent.push_back(refText(op.message.dataRef));
            const uint32_t a = op.message.dataRef.address;
            if (a == 0x502) {
                op.error = ecu_error::kTimeout;
            } else {
                op.error = 0;
                std::vector<uint8_t> reply(op.message.dataRef.size);
                // Each reply byte is the low byte of its own address, which lets the peeks below
                // tell where a byte came from.
                for (uint32_t i = 0; i < reply.size(); ++i) reply[i] = uint8_t(a + i);
                op.reply.assign(reply.data(), uint32_t(reply.size()));
            }
            request.onReply(op, retry);
            if (retry) ++op.retryCount;
        }
    }
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "502/2"), 6);
    // One recheck for each failed try, the last one included.
    EXPECT_EQ(rechecks, 6);
    EXPECT_EQ(engine.messages, std::vector<std::string>{"3 Failed to read address 0x00000502, size 2"});
    EXPECT_EQ(engine.errors, std::vector<EcuError>{DownloadUnsecureDataRequest::kReadFailed});
    EXPECT_EQ(engine.operations, std::vector<EcuError>{DownloadUnsecureDataRequest::kReadFailed});
    // The request itself ends with 0 although one piece was lost. The loss is visible through the
    // error, the operation report and the message, so a caller looking at the finish code alone
    // would miss it.
    EXPECT_EQ(engine.finished, std::vector<EcuError>{0});
    // Bytes of the abandoned piece count as done, otherwise progress would stop short of 1.
    EXPECT_DOUBLE_EQ(engine.progress, 1.0);
    uint8_t got[4] = {};
    calibration->peek(EcuDataRef{0x600, 4, 0}, got, nullptr);
    EXPECT_EQ(got[0], 0x00);
    EXPECT_EQ(got[3], 0x03);
    // 0x504 comes after the dead piece and was still read, so giving up skips that piece and goes
    // on. This peek overwrites the first two bytes of the buffer, so the page checks have to come
    // before it.
    calibration->peek(EcuDataRef{0x504, 2, 0}, got, nullptr);
    EXPECT_EQ(got[1], 0x05);

    // Nothing to read: it completes at once and sends nothing.
    vorn::RefCountedGuardedPtr<Vyn> bare(new Vyn());
    bare->finishLoad();
    auto empty = Calibration::create(bare.get());
    RecordingEngine quiet;
    DownloadUnsecureDataRequest none(&quiet, 2, vorn::RefCountedGuardedPtr<ICalibration>(empty.get()),
                                     [] { return ConnectionProtocol::fromCode(0); }, {});
    // An empty request must still claim work: its completion is reported when it is served, and a
    // request without work would have no reason to be served.
    ASSERT_TRUE(none.hasWork());
    Operation op;
    EXPECT_FALSE(none.nextOperation(op));
    EXPECT_EQ(quiet.finished, std::vector<EcuError>{0});
}

// Sorts what the engine reports by request id. A second finish for the same id would overwrite the
// result unnoticed, so the ends are counted as well.
class Mediator : public IEcuMediator {
public:
    void onRequestFinished(uint64_t id, EcuError e) override {
        results[id] = e;
        ++ends[id];
    }
    void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) override {
        (level == MsgStatus ? status : texts)[id].push_back(vorn::toUtf8(text));
    }
    // Ids start at 1, which leaves 0 free; the engine reports the end of the link itself under 0.
    uint64_t nextRequestId() override { return ++last; }
    std::map<uint64_t, EcuError> results;
    std::map<uint64_t, int> ends;
    std::map<uint64_t, std::vector<std::string>> texts, status;
    uint64_t last = 0;
};

// One 6-byte region without checksum.
vorn::RefCountedGuardedPtr<Vyn> smallRegionDefinition(uint32_t start = 0x40) {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn());
    auto r = std::make_unique<Region>(vyn.get(), 6, EcuDataRef{start, 1, 0}, EcuDataRef{kNoEcuAddress, 1, 0},
                                      vorn::String(L"r"), 0);
    r->setLayout(Region::kLayoutDiscontinuous);
    vyn->regions().append(std::move(r));
    vyn->finishLoad();
    return vyn;
}

TEST(XferCalScripted, ReadsRegionByRegionInTwoByteReadsAndSendsFailedChunksAgain) {
    // The 13-bit ECU answers each read with its low address byte twice;
    // the first exchange holding the read of 0x42 gets no answer.
    std::atomic<bool> dropped{false};
    std::atomic<int> readsOf42{0};
    auto factory = std::make_shared<ScriptedFactory>();
    factory->script = [&](const std::vector<uint8_t>& frame) -> std::vector<uint8_t> {
        // Steps through the frame two bytes at a time, a command byte followed by the low address
        // byte. The bound is written as i + 1 so that an empty or odd-sized frame is not read past
        // its end.
        for (std::size_t i = 0; i + 1 < frame.size(); i += 2)
            if ((frame[i] & 0xC0) == 0xC0 && frame[i + 1] == 0x42) {
                ++readsOf42;
                // exchange returns the previous value, so only the first matching frame goes
                // unanswered and later ones fall through to the normal answer.
                if (!dropped.exchange(true)) return {};
            }
        return answer13bit(frame);
    };
    Mediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    comms::VornComms engine(settings, factory);
    ASSERT_EQ(engine.connect(), 0u);
    auto definition = smallRegionDefinition();
    engine.onEcuDefinitionLoaded(definition.get());
    auto calibration = Calibration::create(definition.get());
    const uint64_t id = engine.readCalibration(calibration.get());
    // The transfer runs in the background and reports through the event loop, so the loop has to
    // be run until the result for this id arrives.
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
    EXPECT_EQ(mediator.results[id], 0u);
    // At least two, because the unanswered read has to be sent again for the transfer to end with
    // 0.
    EXPECT_GE(readsOf42.load(), 2);
    EXPECT_EQ(mediator.texts[id], (std::vector<std::string>{"Reading calibration...", "Read calibration completed."}));
    // Progress lines grow by one two-byte read each; the failed exchange leaves no line and no
    // gap.
    EXPECT_EQ(mediator.status[id], (std::vector<std::string>{"2 of 6 bytes", "4 of 6 bytes", "6 of 6 bytes"}));
    uint8_t got[6] = {};
    calibration->peek(EcuDataRef{0x40, 6, 0}, got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), (std::vector<uint8_t>{0x40, 0x40, 0x42, 0x42, 0x44, 0x44}));
    // Ends the link while the definition and the calibration still exist; both are declared after
    // the engine and are destroyed before it.
    engine.disconnect(true);
}

TEST(XferCalScripted, ATransferCutOffWhenTheLinkEndsCompletesWithDisconnected) {
    // The ECU answers the engine's keep-alive probes but none of the
    // transfer's pieces, which go out again and again; then the link ends:
    // the comms thread stops on a failing port, or the session is
    // disconnected without waiting.
    struct Case {
        bool write;
        bool portFails;
        const char* ending;
    } cases[] = {
        {false, true, "Read calibration completed with error code 00000015."},
        {true, true, "Write calibration completed with error code 00000015."},
        {false, false, "Read calibration completed with error code 00000015."},
        {true, false, "Write calibration completed with error code 00000015."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.write) + std::to_string(c.portFails));
        // Atomic because the script runs on the comms thread while the test thread reads the count
        // and sets the failure flag.
        std::atomic<int> unanswered{0};
        std::atomic<bool> fail{false};
        auto factory = std::make_shared<ScriptedFactory>();
        factory->script = [&](const std::vector<uint8_t>& frame) -> std::vector<uint8_t> {
            if (fail.load()) throw std::runtime_error("port failed");
            // Matches the keep-alive probe, a two-byte frame whose address bits give 0x1F00. It is
            // answered so that the link stays up and the transfer is cut off by the ending under
            // test, not by silent probes.
            if (frame.size() == 2 && (frame[0] & 0x1F) == 0x1F && frame[1] == 0x00) return answer13bit(frame);
            ++unanswered;
            return {};
        };
        Mediator mediator;
        EngineSettings settings;
        settings.mediator = &mediator;
        comms::VornComms engine(settings, factory);
        ASSERT_EQ(engine.connect(), 0u);
        auto definition = smallRegionDefinition();
        engine.onEcuDefinitionLoaded(definition.get());
        auto calibration = Calibration::create(definition.get());
        const uint64_t id = c.write ? engine.writeCalibration(calibration.get(), false)
                                    : engine.readCalibration(calibration.get());
        // Two unanswered frames show that the transfer is under way and being repeated; ending the
        // link earlier could hit a transfer that had not started.
        ASSERT_TRUE(runLoopUntil([&] { return unanswered.load() >= 2; }, 20s));
        EXPECT_EQ(mediator.results.count(id), 0u);
        if (c.portFails)
            fail = true;
        else
            engine.disconnect(false);
        // The end of the link arrives under id 0 and the end of the transfer under its own id, so
        // each is waited for separately.
        ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(0) != 0; }, 20s)) << "the link did not end";
        ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 30s)) << "the transfer never ended";
        EXPECT_EQ(mediator.results[id], ecu_error::kDisconnected);
        // The transfer must be ended exactly once, whichever side notices the lost link.
        EXPECT_EQ(mediator.ends[id], 1);
        ASSERT_FALSE(mediator.texts[id].empty());
        EXPECT_EQ(mediator.texts[id].back(), c.ending);
        EXPECT_EQ(mediator.results[0], ecu_error::kDisconnected);
        EXPECT_FALSE(engine.status() & comms_status::kConnected);
    }
}

TEST(XferCalScripted, RegionsBeyondTheProtocolsAddressesAreRefusedBeforeAnythingIsSent) {
    // The 13-bit frames carry 13 address bits: a region ending at 0x2001
    // would alias 0x0000, one ending at 0x1FFF is reachable.
    struct Case {
        uint32_t start;
        bool write;
        EcuError result;
        std::vector<std::string> texts;
    } cases[] = {
        {0x1FFC, false, 38,
         {"Reading calibration...", "Calibration memory up to address 0x00002001 is beyond the protocol's reach (0x00001FFF)",
          "Read calibration completed with error code 00000026."}},
        {0x1FFC, true, 38,
         {"Writing calibration...", "Calibration memory up to address 0x00002001 is beyond the protocol's reach (0x00001FFF)",
          "Write calibration completed with error code 00000026."}},
        {0x1FFA, true, 0, {"Writing calibration...", "Write calibration completed."}},
    };
    for (const Case& c : cases) {
        // The sum is a different label for each case: 8188, 8189 and 8187.
        SCOPED_TRACE(c.start + c.write);
        auto factory = std::make_shared<ScriptedFactory>();
        factory->script = answer13bit;
        Mediator mediator;
        EngineSettings settings;
        settings.mediator = &mediator;
        comms::VornComms engine(settings, factory);
        ASSERT_EQ(engine.connect(), 0u);
        auto definition = smallRegionDefinition(c.start);
        engine.onEcuDefinitionLoaded(definition.get());
        auto calibration = Calibration::create(definition.get());
        const uint64_t id = c.write ? engine.writeCalibration(calibration.get(), false)
                                    : engine.readCalibration(calibration.get());
        ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
        EXPECT_EQ(mediator.results[id], c.result);
        EXPECT_EQ(mediator.texts[id], c.texts);
        // Refused: no frame went to the region or to the low memory it
        // would alias.
        int touched = 0;
        for (const auto& f : factory->last.load()->sentFrames())
            for (std::size_t i = 0; i + 1 < f.size(); ++i) {
                // A set top bit marks a command byte; other bytes are passed over one at a time.
                if (!(f[i] & 0x80)) continue;
                // Five high bits from the command byte and eight from the next: 0x9F 0xFC gives
                // 0x1FFC.
                const uint32_t address = uint32_t(f[i] & 0x1F) << 8 | f[i + 1];
                // Addresses 0x2000 and 0x2001 would lose their top bit and arrive as 0 and 1,
                // hence the test for below 2. The keep-alive probe at 0x1F00 lies under both start
                // addresses and is not counted.
                if (address >= (c.start & 0x1FFF) || address < 2) ++touched;
                // Skips the rest of the command, together with the loop's own increment: two bytes
                // in all with bit 0x40 set, four without. Otherwise a data byte with its top bit
                // set would be taken for a command.
                i += (f[i] & 0x40) ? 1 : 3;
            }
        if (c.result != 0)
            EXPECT_EQ(touched, 0);
        else
            EXPECT_GE(touched, 3);  // 6 bytes in writes of at most 2
        engine.disconnect(true);
    }
}

TEST(XferCalScripted, BlockModeFromTheIdentityFlagsAndCompletionTextsByKindAndCode) {
    Mediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    comms::VornComms engine(settings, std::make_shared<ScriptedFactory>());
    auto definition = smallRegionDefinition();
    auto calibration = Calibration::create(definition.get());
    const vorn::RefCountedGuardedPtr<ICalibration> cal(calibration.get());

    struct ModeCase {
        uint8_t flags;
        int kind;
        bool block;
        uint16_t transferKind;
        uint8_t checksum;
    } modes[] = {
        {0x91, XferCalRequest::kWrite, true, 6, 2},  {0x91, XferCalRequest::kRead, true, 5, 2},
        {0x93, XferCalRequest::kClear, true, 6, 3},  {0x93, XferCalRequest::kRead, true, 5, 3},
        {0x81, XferCalRequest::kRead, false, 0, 0},  {0x92, XferCalRequest::kWrite, false, 0, 0},
    };
    // In these cases block mode needs both bit 0x10 and bit 0x01: 0x81 lacks the first and 0x92
    // the second. Bit 0x02 then moves the checksum mode from 2 to 3. Clearing uses the same
    // transfer kind as writing.
    for (const ModeCase& c : modes) {
        SCOPED_TRACE(int(c.flags));
        comms::IdentityBlock header{};
        header[comms::kIdentityFlagsByte] = c.flags;
        // The identity has to be stored before the request is built, as the request takes its mode
        // from the engine and not from an argument.
        engine.storeIdentity(header, EcuIdentity(), EcuIdentity());
        XferCalRequest request(&engine, mediator.nextRequestId(), cal, c.kind);
        EXPECT_EQ(request.blockMode(), c.block);
        // Without block mode the last two columns of the case have no meaning and are not
        // compared.
        if (!c.block) continue;
        Operation op;
        ASSERT_TRUE(request.nextOperation(op));  // the handler's first probe
        EXPECT_EQ(request.handler().kind(), c.transferKind);
        EXPECT_EQ(request.handler().checksumMode(), c.checksum);
    }

    struct TextCase {
        int kind;
        EcuError code;
        const char* text;
    } texts[] = {
        {XferCalRequest::kWrite, 0, "Write calibration completed."},
        {XferCalRequest::kRead, ecu_error::kAborted, "Read calibration aborted."},
        {XferCalRequest::kWriteAfterClear, 0x04000008, "Clear calibration aborted."},  // "Aborted by user"
        {XferCalRequest::kClear, 0x04002012, "Clear calibration completed with error code 04002012."},
        {XferCalRequest::kRead, 36, "Read calibration completed with error code 00000024."},
    };
    // The wording depends on kind and code together: a write after a clear is reported as a clear,
    // and 0x04000008 reads as aborted like kAborted, while 0x04002012 is printed as a plain error
    // code in hex.
    for (const TextCase& c : texts) {
        XferCalRequest request(&engine, mediator.nextRequestId(), cal, c.kind);
        // Completes the request directly, without taking an operation first, so only the result
        // and the closing text are under test.
        request.completeTransfer(c.code);
        EXPECT_EQ(mediator.results[request.id()], c.code);
        ASSERT_FALSE(mediator.texts[request.id()].empty());
        EXPECT_EQ(mediator.texts[request.id()].back(), c.text);
    }
    // Nothing to move: completed with 0 at the first serving.
    vorn::RefCountedGuardedPtr<Vyn> bare(new Vyn());
    bare->finishLoad();
    auto empty = Calibration::create(bare.get());
    // Clears the flags left by the mode cases, so the empty request takes the path without block
    // mode.
    engine.storeIdentity(comms::IdentityBlock{}, EcuIdentity(), EcuIdentity());
    XferCalRequest none(&engine, mediator.nextRequestId(), vorn::RefCountedGuardedPtr<ICalibration>(empty.get()),
                        XferCalRequest::kWrite);
    Operation op;
    // Serving returns no operation, and the result and closing text are already with the mediator
    // when it returns; no event loop has to run.
    EXPECT_FALSE(none.nextOperation(op));
    EXPECT_EQ(mediator.results[none.id()], 0u);
    EXPECT_EQ(mediator.texts[none.id()].back(), "Write calibration completed.");
}

}  // namespace
}  // namespace vorncom::testing
