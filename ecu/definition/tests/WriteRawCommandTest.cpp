/*
 * Exercises the undo step for raw calibration writes: it holds the difference between old and new
 * bytes and states, and applies it for both undo and redo. The fixture builds a small definition
 * with a calibration in memory, and its write helper records a command before it changes the
 * bytes. The tests then cover merging, locked bytes, a calibration that is gone, the description
 * text and writeRecorded, which decides whether a write becomes a history step at all.
 */
#include "ecu/definition/WriteRawCommand.h"
#include "ecu/definition/Parameter.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/Command.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorncom;
using namespace vorncom::test;

namespace {

using Bytes = std::vector<uint8_t>;

// A definition with one stored region at 0x1000 and a calibration over it.
struct RawWrites : ::testing::Test {
    // Declared before the calibration so that it is destroyed after it, as the calibration is
    // built on a pointer to this definition.
    Vyn vyn;
    std::unique_ptr<MemoryCalibration> cal;

    // The merging test calls this again for each case: the calibration is replaced and a further
    // region with the same range is appended.
    void SetUp() override {
        vyn.regions().append(std::make_unique<Region>(&vyn, 0x100, EcuDataRef{0x1000, 1, 0},
                                                      EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"cal"), 0));
        cal = std::make_unique<MemoryCalibration>(&vyn);
        vyn.setCalibration(cal.get());
    }
    // The locking switch lives outside the fixture, so a test that turns it on would otherwise
    // pass it on to the next one.
    void TearDown() override { setSiteLockingEnabled(false); }

    Bytes bytes(uint32_t address, uint32_t n) {
        Bytes out(n);
        cal->peek({address, n, 0}, out.data(), nullptr);
        return out;
    }
    // The data buffer is filled as well but dropped; just the states are returned.
    Bytes states(uint32_t address, uint32_t n) {
        Bytes data(n), out(n);
        cal->peek({address, n, 0}, data.data(), out.data());
        return out;
    }
    // Records a command, then writes, as the ECU session does.
    std::unique_ptr<WriteRawCommand> write(uint32_t address, Bytes data, Bytes state = {}) {
        // Without explicit states each byte is written with state 1.
        if (state.empty()) state.assign(data.size(), 1);
        const EcuDataRef ref{address, uint32_t(data.size()), 0};
        // The command must be built before the write, because it takes its difference from what
        // the calibration holds at that moment. Built afterwards it would compare the new bytes
        // with themselves and undo nothing.
        auto command = std::make_unique<WriteRawCommand>(cal.get(), ref, data.data(), state.data());
        cal->writeWithState(ref, data.data(), state.data(), 1);
        return command;
    }
};

}  // namespace

TEST_F(RawWrites, UndoAndRedoAreTheSameDifference) {
    write(0x1010, {1, 2, 3, 4}, {0, 0, 0, 0});
    auto command = write(0x1010, {9, 2, 7, 0}, {1, 2, 3, 4});
    // The difference is old XOR new: 1 and 9 give 8, and an unchanged 2 gives 0. Applying 8 to 9
    // brings back 1, and applying it to 1 gives 9 again, so one delta serves both directions.
    EXPECT_EQ(command->dataDelta(), (Bytes{1 ^ 9, 0, 3 ^ 7, 4}));
    EXPECT_EQ(command->stateDelta(), (Bytes{1, 2, 3, 4}));
    command->undo();
    EXPECT_EQ(bytes(0x1010, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(states(0x1010, 4), (Bytes{0, 0, 0, 0}));
    command->redo();
    EXPECT_EQ(bytes(0x1010, 4), (Bytes{9, 2, 7, 0}));
    EXPECT_EQ(states(0x1010, 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(RawWrites, ThroughTheUndoHistory) {
    vorn::CommandHistory history;
    for (const Bytes& value : {Bytes{5, 5}, Bytes{6, 6}, Bytes{7, 8}}) {
        std::unique_ptr<vorn::Command> command = write(0x1020, value);
        history.addCommand(command);
    }
    // Differences restore the right bytes only when undone newest first: 7,8 goes to 6,6, then
    // 5,5, then the 0,0 from before the first write.
    history.undo();
    EXPECT_EQ(bytes(0x1020, 2), (Bytes{6, 6}));
    history.undo();
    history.undo();
    EXPECT_EQ(bytes(0x1020, 2), (Bytes{0, 0}));
    history.redo();
    history.redo();
    history.redo();
    EXPECT_EQ(bytes(0x1020, 2), (Bytes{7, 8}));
}

TEST_F(RawWrites, MergingRangesInEitherOrder) {
    // A merged span runs from the lower start to the higher end: four bytes at 0x1042 and four at
    // 0x1040 end at 0x1046, which makes six from 0x1040. A second write at 0x1045 leaves 0x1044
    // uncovered, so the pair stays separate.
    struct Case {
        uint32_t first, second;
        uint32_t firstSize, secondSize;
        bool merges;
        EcuDataRef merged;
    } cases[] = {
        {0x1040, 0x1040, 4, 4, true, {0x1040, 4, 0}},
        {0x1040, 0x1042, 4, 4, true, {0x1040, 6, 0}},
        {0x1042, 0x1040, 4, 4, true, {0x1040, 6, 0}},
        {0x1040, 0x1044, 4, 2, true, {0x1040, 6, 0}},  // touching spans merge
        {0x1044, 0x1040, 2, 4, true, {0x1040, 6, 0}},
        {0x1040, 0x1045, 4, 2, false, {}},
        {0x1040, 0x1041, 4, 1, true, {0x1040, 4, 0}},
    };
    for (const Case& c : cases) {
        // Starts each case on a new calibration, so bytes written by the case before cannot hide a
        // wrong result.
        SetUp();
        const Bytes before = bytes(0x1040, 8);
        Bytes a(c.firstSize), b(c.secondSize);
        for (uint32_t i = 0; i < c.firstSize; ++i) a[i] = uint8_t(0x10 + i);
        for (uint32_t i = 0; i < c.secondSize; ++i) b[i] = uint8_t(0x80 + i);
        auto earlier = write(c.first, a);
        auto later = write(c.second, b);
        const Bytes after = bytes(0x1040, 8);
        // The newer command takes in the older one, and its difference must then span both writes.
        // For a byte that goes from 0 to 0x12 to 0x80, the differences 0x12 and 0x92 combine to
        // 0x80, which leads straight back to 0.
        ASSERT_EQ(later->merge(earlier.get()), c.merges) << std::hex << c.first << " " << c.second;
        if (!c.merges) continue;
        EXPECT_EQ(later->ref(), c.merged);
        EXPECT_EQ(later->dataDelta().size(), c.merged.size);
        later->undo();
        EXPECT_EQ(bytes(0x1040, 8), before) << "one merged step undoes both writes";
        later->redo();
        EXPECT_EQ(bytes(0x1040, 8), after);
    }
}

TEST_F(RawWrites, MergeRefusals) {
    auto a = write(0x1040, {1});
    // Shares the definition with the fixture's calibration, so the refusal below rests on the
    // calibration object alone.
    MemoryCalibration other(&vyn);
    const uint8_t one = 1;
    WriteRawCommand elsewhere(&other, {0x1040, 1, 0}, &one, &one);
    EXPECT_FALSE(a->merge(&elsewhere)) << "another target";
    // Adds nothing to its base and has the same target and range, so the type of the object is the
    // one thing that can cause the refusal.
    struct Derived : WriteRawCommand {
        using WriteRawCommand::WriteRawCommand;
    } derived(cal.get(), {0x1040, 1, 0}, &one, &one);
    EXPECT_FALSE(a->merge(&derived)) << "only exactly this type merges";
    vorn::MacroCommand macro;
    EXPECT_FALSE(a->merge(&macro));
    auto otherSpace = std::make_unique<WriteRawCommand>(cal.get(), EcuDataRef{0x1040, 1, 1}, &one, &one);
    EXPECT_FALSE(a->merge(otherSpace.get())) << "another address extension is far away";
}

TEST_F(RawWrites, LockedBytesAndAGoneTarget) {
    write(0x1060, {1, 2}, {0x80, 0});
    setSiteLockingEnabled(true);
    // The stored state 0x80 locks the first byte, so it keeps its 1 and its difference is 0. The
    // second goes from 2 to 8, a difference of 10, which the undo applies to 8 to get 2.
    auto command = write(0x1060, {7, 8}, {0, 3});
    EXPECT_EQ(command->dataDelta(), (Bytes{0, 2 ^ 8})) << "the locked byte does not change";
    EXPECT_EQ(bytes(0x1060, 2), (Bytes{1, 8}));
    command->undo();
    EXPECT_EQ(bytes(0x1060, 2), (Bytes{1, 2}));
    EXPECT_TRUE(siteLockingEnabled()) << "the switch is back after the undo";

    // The command outlives its calibration from here on. Its undo has to notice that the target is
    // gone, and its description falls back to the unspecified text.
    auto orphan = write(0x1070, {4});
    vyn.setCalibration(nullptr);
    cal.reset();
    orphan->undo();  // nothing happens
    EXPECT_TRUE(orphan->description().EndsWith(L": Modified \"Unspecified\""));
}

TEST_F(RawWrites, DescriptionNamesTheObjectWritten) {
    // Both values start at 0x1080, so the address alone cannot tell them apart. Without a key the
    // first one gives the name; the key of the second picks Idle Trim.
    auto* first = vyn.options().append(std::make_unique<TestValue>(&vyn, vorn::String(L"Idle Speed"),
                                                                   EcuDataRef{0x1080, 2, 0}, kObjOption));
    auto* second = vyn.options().append(std::make_unique<TestValue>(&vyn, vorn::String(L"Idle Trim"),
                                                                    EcuDataRef{0x1080, 1, 0}, kObjOption));
    const uint8_t v[2] = {1, 2};
    WriteRawCommand plain(cal.get(), {0x1080, 1, 0}, v, v);
    WriteRawCommand keyed(cal.get(), {0x1080, 1, 0}, v, v, ObjectKey::of(second));
    WriteRawCommand none(cal.get(), {0x10F0, 1, 0}, v, v);
    // Fixes the time shown at 00:00:42.000 so that whole descriptions can be compared. The mode is
    // static and must be switched off again before a command's own time can show.
    WriteRawCommand::setHelpGenerationMode(true);
    const vorn::String type = first->text(2);
    EXPECT_EQ(plain.description(), vorn::String(L"00:00:42.000: Modified \"Idle Speed ") + type + L"\"");
    EXPECT_EQ(keyed.description(), vorn::String(L"00:00:42.000: Modified \"Idle Trim ") + type + L"\"");
    EXPECT_EQ(none.description(), vorn::String(L"00:00:42.000: Modified \"Unspecified\""));
    WriteRawCommand::setHelpGenerationMode(false);
    plain.setTimeOfDay((14 * 3600 + 3 * 60 + 27) * 1000 + 215);
    EXPECT_TRUE(plain.description().StartsWith(L"14:03:27.215: Modified"));
}

TEST(WriteRawCommand, FormatTimeOfDay) {
    EXPECT_EQ(WriteRawCommand::formatTimeOfDay(42000), vorn::String(L"00:00:42.000"));
    EXPECT_EQ(WriteRawCommand::formatTimeOfDay(0), vorn::String(L"00:00:00.000"));
    // 50521 whole seconds are 14 hours (50400) plus 121 seconds, that is 2 minutes and 1 second,
    // with 215 milliseconds left.
    EXPECT_EQ(WriteRawCommand::formatTimeOfDay(50521215), vorn::String(L"14:02:01.215"));
    EXPECT_EQ(WriteRawCommand::formatTimeOfDay(100u * 3600000u + 7), vorn::String(L"100:00:00.007"))
        << "hours are not reduced";
}

TEST_F(RawWrites, RecordedWritesGoThroughTheHistory) {
    vyn.regions().append(std::make_unique<Region>(&vyn, 0x100, EcuDataRef{0x2000, 1, 0},
                                                  EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"ram"), 5));
    // Built anew after the second region is added, so that it is created from a definition with
    // both.
    cal = std::make_unique<MemoryCalibration>(&vyn);
    vorn::CommandHistory history;
    const uint8_t one[2] = {1, 1}, two[2] = {2, 2}, state[2] = {1, 1};
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x1000, 2, 0}, one, state, 1));
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x1000, 2, 0}, two, state, 1));
    EXPECT_EQ(history.entries().size(), 2u);
    history.undo();
    EXPECT_EQ(bytes(0x1000, 2), (Bytes{1, 1}));

    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x2000, 2, 0}, two, state, 1));
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x9000, 2, 0}, two, state, 1));
    EXPECT_TRUE(writeRecorded(cal.get(), nullptr, {0x1004, 2, 0}, two, state, 1));
    EXPECT_EQ(history.entries().size(), 2u) << "memory a calibration does not keep, and writes without a history, "
                                                "are not recorded";
    // The count alone would not show a new step that took the place of the undone one; the
    // position would then have moved from 1 to 2.
    EXPECT_EQ(history.position(), 1);
    EXPECT_EQ(bytes(0x1004, 2), (Bytes{2, 2}));

    // 0x100 has a low byte of 0, so the earlier entries go and this write is the single one left.
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x1008, 2, 0}, two, state, 0x100));
    EXPECT_EQ(history.entries().size(), 1u) << "an origin with a low byte of 0 starts a new history";
    EXPECT_FALSE(writeRecorded(nullptr, &history, {0x1008, 2, 0}, two, state, 1));
    MemoryCalibration orphan(nullptr);
    EXPECT_FALSE(writeRecorded(&orphan, &history, {0x1008, 2, 0}, two, state, 1)) << "no definition, no write";
}

// A write of what is already there is made but recorded as no step; a
// change of a site's state alone is one.
TEST_F(RawWrites, AWriteThatChangesNothingLeavesNoStep) {
    vorn::CommandHistory history;
    const uint8_t one[2] = {1, 1}, state[2] = {1, 1}, otherState[2] = {2, 2};
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x1000, 2, 0}, one, state, 1));
    ASSERT_EQ(history.entries().size(), 1u);
    // Reads bytes and states from a place not written so far, so that writing them back changes
    // neither.
    const Bytes there = bytes(0x1010, 2), thereStates = states(0x1010, 2);
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x1010, 2, 0}, there.data(), thereStates.data(), 1));
    EXPECT_EQ(history.entries().size(), 1u) << "elsewhere, what is there already";
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x1000, 2, 0}, one, state, 1));
    EXPECT_EQ(history.entries().size(), 1u) << "the same bytes and states again";
    // The byte difference is 0 here, but the states go from 1 to 2, and that alone makes a step.
    EXPECT_TRUE(writeRecorded(cal.get(), &history, {0x1000, 2, 0}, one, otherState, 1));
    EXPECT_EQ(history.entries().size(), 2u) << "the same bytes under another state";
    // Takes back the change of state, so the bytes stay at 1,1 until the next undo removes the
    // first write.
    history.undo();
    EXPECT_EQ(bytes(0x1000, 2), (Bytes{1, 1}));
    history.undo();
    EXPECT_EQ(bytes(0x1000, 2), (Bytes{0, 0}));
}
