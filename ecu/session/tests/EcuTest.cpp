// The ECU session object without comms: delegation to its calibration, its
// answers without one, the signals it forwards and raises, and its writes.

#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/base/CalibrationExceptions.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace vorncom::test {
namespace {

// A default-constructed session holds neither a definition nor a calibration. Its answers then
// come in two kinds: plain queries and writes return null, false or a status code, while keyed
// values and `newCalibration` throw. Callers that use keyed values on an empty session must
// therefore be ready to catch.
TEST(Ecu, WithoutACalibration) {
    Ecu ecu;
    EXPECT_EQ(ecu.fileName(), vorn::String(L"Current ECU"));
    EXPECT_EQ(ecu.loadFile(vorn::String(L"/nowhere"), 0), kCalibrationNoCalibration);
    EXPECT_EQ(ecu.storage(), nullptr);
    EXPECT_EQ(ecu.aspects(), nullptr);
    EXPECT_EQ(ecu.asEcu(), &ecu);
    EXPECT_FALSE(ecu.write(EcuDataRef{0x1000, 1, 0}, EcuRaw(1, 1), kStateKeep, 1));
    const uint8_t byte = 1;
    EXPECT_FALSE(ecu.writeWithState(EcuDataRef{0x1000, 1, 0}, &byte, nullptr, 1));  // no definition
    EXPECT_FALSE(ecu.writeWithStateUnrecorded(EcuDataRef{0x1000, 1, 0}, &byte, nullptr));
    // Pairs a call with the exact text its exception must carry. The text names the called
    // function, so a message copied from one keyed accessor to another would fail here.
    struct Case {
        std::function<void()> call;
        const wchar_t* message;
    };
    const Case cases[] = {
        {[&] { ecu.setValueForKey(vorn::String(L"k"), vorn::Variant(int32_t(1))); },
         L"setValueForKey: ECU is not associated with a Calibration"},
        {[&] { ecu.valueForKey(vorn::String(L"k"), vorn::Variant()); },
         L"valueForKey: ECU is not associated with a Calibration"},
        {[&] { ecu.clearValueForKey(vorn::String(L"k")); },
         L"clearValueForKey: ECU is not associated with a Calibration"},
        {[&] { ecu.newCalibration(); }, L"Ecu object VYN pointer expired"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returned normally. It records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.message(), vorn::String(c.message));
        }
    }
    // The loop above catches by the base class and compares only the text; this pins the concrete
    // type. The message speaks of an expired pointer although no definition was ever set, so both
    // states are answered alike.
    EXPECT_THROW(ecu.newCalibration(), NullVynException);
}

TEST(Ecu, DelegatesToItsCalibrationAndForwardsItsSignals) {
    Definition def;
    Ecu ecu;
    // The counters run from before the first definition is set, so a later expectation covers all
    // signals raised since then, not just those of the call above it.
    int definitionResets = 0, calibrationResets = 0, changes = 0;
    std::vector<ICalibration::Changes> delivered;
    ecu.definitionReset.connect([&] { ++definitionResets; });
    ecu.calibrationReset.connect([&] { ++calibrationResets; });
    ecu.changed.connect([&] { ++changes; });
    // The change list arrives by reference and is copied, so the vector's size counts deliveries
    // and their contents can be compared after the signal has returned.
    ecu.calibrationDataChanged.connect([&](const ICalibration::Changes& c) { delivered.push_back(c); });

    ecu.setVyn(def.get());
    EXPECT_EQ(definitionResets, 1);
    EXPECT_EQ(ecu.vyn(), def.get());
    auto cal = ecu.newCalibration();
    EXPECT_EQ(calibrationResets, 1);
    EXPECT_EQ(ecu.currentCalibration().get(), cal.get());
    EXPECT_EQ(ecu.storage(), cal.get());

    // Between `beginChanges` and `endChanges` the writes take effect but their signals are held
    // back. The closing call then delivers one list with both ranges in the order written, and
    // `changed` fires once rather than once per write.
    ecu.beginChanges();
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x12, 1), kStateKeep, 1));
    const uint8_t bytes[2] = {1, 2};
    ASSERT_TRUE(ecu.writeWithState(EcuDataRef{0x1002, 2, 0}, bytes, nullptr, 1));
    EXPECT_TRUE(delivered.empty());
    ecu.endChanges();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], (ICalibration::Changes{ChangeDetail(0x1000, 1, 0), ChangeDetail(0x1002, 2, 0)}));
    EXPECT_EQ(changes, 1);
    // One read spans both writes: offset 0 is the 0x12 written at 0x1000, and offset 2 is the
    // first of the two bytes written at 0x1002.
    uint8_t seen[3] = {};
    ecu.peek(EcuDataRef{0x1000, 3, 0}, seen, nullptr);
    EXPECT_EQ(seen[0], 0x12);
    EXPECT_EQ(seen[2], 1);
    // Masked writes (checksums among them) keep the states as asked.
    ecu.write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x12, 1), 0x02, 1);
    // The value comes first and the mask second. The byte held 0x12, so (0x12 & 0xF0) | (0x0F &
    // 0x0F) gives 0x1F, and `kStateKeep` leaves the state 0x02 set by the write before.
    ASSERT_TRUE(ecu.writeMasked(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x0F, 1), EcuRaw(0x0F, 1), kStateKeep, 1));
    uint8_t state = 0;
    ecu.peek(EcuDataRef{0x1000, 1, 0}, seen, &state);
    EXPECT_EQ(seen[0], 0x1F);
    EXPECT_EQ(state, 0x02);

    // Written through the session and read back from the calibration itself, which shows that the
    // session keeps no separate copy of keyed values. The notes and the data hash below are
    // compared the same way.
    EXPECT_TRUE(ecu.setValueForKey(vorn::String(L"k"), vorn::Variant(int32_t(5))));
    EXPECT_EQ(cal->valueForKey(vorn::String(L"k"), vorn::Variant()), vorn::Variant(int32_t(5)));
    ecu.setNotes(vorn::String(L"n"));
    EXPECT_EQ(cal->notes(), vorn::String(L"n"));
    EXPECT_EQ(ecu.getCalDataHash(), cal->getCalDataHash());

    vorn::testing_support::TempFolder folder{"calvix-ecu"};
    EXPECT_TRUE(ecu.saveToFile(vorn::fromNativePath(folder.file("ecu.ZolTune"))));

    // A calibration destroyed under the session is dropped.
    const int before = calibrationResets;
    ecu.setCalibration(nullptr);
    // Measured against the count taken just before, so resets raised earlier in the test do not
    // matter. Passing null must raise the signal as well as clear the pointer.
    EXPECT_EQ(calibrationResets, before + 1);
    EXPECT_EQ(ecu.storage(), nullptr);
}

TEST(Ecu, ADifferentDefinitionDropsAMismatchingCalibration) {
    // `a` and `c` are separate objects with the same default identity; `b` differs in identity. A
    // match is thus decided by identity and not by the address of the definition.
    Definition a, b("ZX10", "1.00"), c;
    Ecu ecu;
    ecu.setVyn(a.get());
    auto cal = ecu.newCalibration();
    ecu.setVyn(c.get(), true);  // same identity: kept
    EXPECT_EQ(ecu.currentCalibration().get(), cal.get());
    // With false the session takes the new definition and keeps a calibration that does not match
    // it.
    ecu.setVyn(b.get(), false);
    EXPECT_EQ(ecu.currentCalibration().get(), cal.get());
    // `b` is already the current definition here, yet the calibration is still compared and
    // dropped. Returning early because the definition did not change would break this.
    ecu.setVyn(b.get(), true);
    EXPECT_EQ(ecu.currentCalibration().get(), nullptr);
}

// The definition's objects reach the session through their definition
// while the session holds both; a definition it left, or whose calibration
// or session went, names no dead calibration.
TEST(Ecu, IsItsDefinitionsCalibrationWhileItHoldsBoth) {
    Definition a, b;
    // Held by pointer so that the session can be destroyed before the definitions, which is what
    // the last step needs.
    auto ecu = std::make_unique<Ecu>();
    ecu->setVyn(a.get());
    EXPECT_EQ(a->calibration(), nullptr);  // no calibration yet
    auto cal = ecu->newCalibration();
    // The link names the session, not the calibration inside it. Objects such as maps follow the
    // same link through their definition, so they reach whatever calibration the session holds at
    // the time.
    EXPECT_EQ(a->calibration(), ecu.get());
    ASSERT_NE(a->map(0), nullptr);
    EXPECT_EQ(a->map(0)->calibration(), ecu.get());

    ecu->setCalibration(nullptr);
    EXPECT_EQ(a->calibration(), nullptr);
    // The local `cal` kept the calibration alive while the session had let go of it, so the same
    // object can be put back and the link returns with it.
    ecu->setCalibration(cal.get());
    EXPECT_EQ(a->calibration(), ecu.get());

    // Another definition: the old one is left, the new one served.
    ecu->setVyn(b.get());
    EXPECT_EQ(a->calibration(), nullptr);
    EXPECT_EQ(b->calibration(), ecu.get());

    // A definition that names another calibration keeps it when the
    // session leaves.
    auto other = Calibration::create(b.get());
    // Entering and leaving treat a foreign link differently. While the session is away, `b` is
    // made to name `other`; when the session comes back to `b`, it takes the link over.
    ecu->setVyn(a.get());
    b->setCalibration(other.get());
    ecu->setVyn(b.get());
    EXPECT_EQ(b->calibration(), ecu.get());
    // Now `b` is changed while the session is still on it. On leaving, the session may clear the
    // link only if it still names the session; clearing it regardless would cut off `other`.
    b->setCalibration(other.get());
    ecu->setVyn(a.get());
    EXPECT_EQ(b->calibration(), other.get());
    EXPECT_EQ(a->calibration(), ecu.get());

    // The session goes: its definition names nothing.
    ecu.reset();
    EXPECT_EQ(a->calibration(), nullptr);
}

TEST(Ecu, ACalibrationDeletedUnderTheSessionIsDroppedWithoutTouchingItsCount) {
    Definition def;
    Ecu ecu;
    ecu.setVyn(def.get());
    int resets = 0;
    bool heldWhileReset = false;
    // The slot looks at the session while the signal is being raised. The pointer must already be
    // cleared by then, or a listener would pick up a calibration that is being destroyed.
    ecu.calibrationReset.connect([&] {
        ++resets;
        heldWhileReset = ecu.calibration().get() != nullptr;
    });
    // Deleted directly while the session counts it: giving that count back
    // would delete it a second time.
    Calibration* direct = new Calibration(def.get());
    ecu.setCalibration(direct);
    ASSERT_EQ(def->calibration(), &ecu);
    // `setCalibration` raised a reset of its own, so the counter starts again here and the one
    // expected below belongs to the deletion.
    resets = 0;
    delete direct;
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(heldWhileReset) << "the reset tells of no calibration";
    EXPECT_EQ(ecu.storage(), nullptr);
    // The session still holds its definition, but the link between them needs a calibration too,
    // so it goes with the deleted one and returns with the next.
    EXPECT_EQ(def->calibration(), nullptr);
    // The session goes on with a new one.
    auto next = ecu.newCalibration();
    EXPECT_EQ(ecu.storage(), next.get());
    EXPECT_EQ(def->calibration(), &ecu);
}

TEST(Ecu, ItsGenerationMovesWithEveryForwardedChangeAndReplacement) {
    Definition def;
    Ecu ecu;
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    vorn::RefCountedGuardedPtr<Calibration> cal;
    // The order matters, as the steps build on each other: `newCalibration` throws without a
    // definition, and the writes need a calibration. Two steps bypass the session and change `cal`
    // directly, so they pass only if the session hears of the calibration's own changes.
    const Step steps[] = {
        {"definition", [&] { ecu.setVyn(def.get()); }},
        {"calibration", [&] { cal = ecu.newCalibration(); }},
        {"write through the session", [&] { ecu.write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x12, 1), kStateKeep, 1); }},
        {"write into the calibration", [&] { cal->write(EcuDataRef{0x1001, 1, 0}, EcuRaw(0x34, 1), kStateKeep, 1); }},
        {"text property", [&] { cal->setTextProperty(vorn::String(L"k"), vorn::String(L"v")); }},
        {"calibration dropped", [&] { ecu.setCalibration(nullptr); }},
    };
    for (const Step& step : steps) {
        const int before = ecu.generation();
        step.run();
        // Only growth is required, not an increase by one, since a single step may move the
        // counter several times.
        EXPECT_GT(ecu.generation(), before) << step.what;
    }
}

TEST(Ecu, AnOriginOfZeroClearsTheUndoHistoryFirst) {
    // Counts the calls to `clear` and can refuse them. The refusal is tested first, so a refused
    // clear leaves the real history untouched.
    struct History : vorn::CommandHistory {
        int clears = 0;
        bool refuse = false;
        bool clear() override {
            ++clears;
            return !refuse && vorn::CommandHistory::clear();
        }
    } history;
    Definition def;
    Ecu ecu;
    ecu.setVyn(def.get());
    ecu.newCalibration();
    ecu.setUndoHandler(&history);
    const uint8_t byte = 7;
    // The origin is not compared as a whole number: 0x101 clears nothing, while 0x200 below clears
    // the history although it is not zero. The two differ in their low byte, 1 against 0.
    EXPECT_TRUE(ecu.writeWithState(EcuDataRef{0x1000, 1, 0}, &byte, nullptr, 0x101));
    EXPECT_EQ(history.clears, 0);
    // A write that changes a byte, so that it leaves an undo step behind.
    const uint8_t eight = 8;
    EXPECT_TRUE(ecu.writeWithState(EcuDataRef{0x1000, 1, 0}, &eight, nullptr, 0x200));
    EXPECT_EQ(history.clears, 1);
    // Kind 5 regions are never recorded, so nothing is cleared for them.
    EXPECT_TRUE(ecu.writeWithState(EcuDataRef{0x8000, 1, 0}, &byte, nullptr, 0));
    EXPECT_EQ(history.clears, 1);
    // Recorded writes undo and redo through the history.
    EXPECT_TRUE(history.canUndo());
    // The address has not been written before, so undo must bring back zero for bytes and states
    // alike, and redo must bring back 9 and 0x04.
    const uint8_t nine[2] = {9, 9};
    const uint8_t states[2] = {0x04, 0x04};
    ASSERT_TRUE(ecu.writeWithState(EcuDataRef{0x1010, 2, 0}, nine, states, 1));
    uint8_t seenBytes[2] = {}, seenStates[2] = {};
    history.undo();
    ecu.peek(EcuDataRef{0x1010, 2, 0}, seenBytes, seenStates);
    EXPECT_EQ(seenBytes[0], 0);
    EXPECT_EQ(seenStates[1], 0);
    history.redo();
    ecu.peek(EcuDataRef{0x1010, 2, 0}, seenBytes, seenStates);
    EXPECT_EQ(seenBytes[1], 9);
    EXPECT_EQ(seenStates[0], 0x04);

    // A history that cannot be cleared vetoes the write: it returns false and the byte keeps its
    // old value, so no change goes in beside undo steps that should have gone.
    history.refuse = true;
    EXPECT_FALSE(ecu.writeWithState(EcuDataRef{0x1001, 1, 0}, &eight, nullptr, 0));
    uint8_t seen = 0;
    ecu.peek(EcuDataRef{0x1001, 1, 0}, &seen, nullptr);
    EXPECT_EQ(seen, 0);
}

TEST(Ecu, ValueWritesAreUndoStepsToo) {
    Definition def;
    Ecu ecu;
    ecu.setVyn(def.get());
    ecu.newCalibration();
    // Returns byte and state together, so one comparison catches an undo that restores the data
    // but forgets the state.
    const auto at = [&](uint32_t address) {
        uint8_t byte = 0, state = 0;
        ecu.peek(EcuDataRef{address, 1, 0}, &byte, &state);
        return std::pair<int, int>(byte, state);
    };
    // Without an undo handler nothing is kept, and the write still lands.
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x11, 1), 0x02, 1));
    EXPECT_EQ(at(0x1000), (std::pair<int, int>(0x11, 0x02)));

    vorn::CommandHistory history;
    ecu.setUndoHandler(&history);
    struct Step {
        const char* name;
        std::function<bool()> write;
        uint32_t address;
        std::pair<int, int> after;
    };
    // Each write starts from 0x11 with state 0x02 at its address.
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1008, 1, 0}, EcuRaw(0x11, 1), 0x02, 1));
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1010, 1, 0}, EcuRaw(0x11, 1), 0x02, 1));
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1018, 1, 0}, EcuRaw(0x11, 1), 0x02, 1));
    // The preparing writes were recorded too. They are dropped here so that the history starts
    // with the steps under test.
    history.clear();
    // Expected values by example: state 0x24 loses bit 5 (0x20) and is stored as 0x04; the masked
    // write gives (0x11 & 0xF0) | (0xF0 & 0x0F) = 0x10. Each step has an address of its own, so
    // none starts from another's result.
    const Step steps[] = {
        {"a plain write with its state", [&] { return ecu.write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x40, 1), 0x04, 1); },
         0x1000, {0x40, 0x04}},
        {"a write that keeps the state (31)",
         [&] { return ecu.write(EcuDataRef{0x1008, 1, 0}, EcuRaw(0x41, 1), kStateKeep, 1); }, 0x1008, {0x41, 0x02}},
        {"a state with bit 5, which is never stored",
         [&] { return ecu.write(EcuDataRef{0x1010, 1, 0}, EcuRaw(0x42, 1), 0x24, 1); }, 0x1010, {0x42, 0x04}},
        {"a masked write changes the masked bits only",
         [&] { return ecu.writeMasked(EcuDataRef{0x1018, 1, 0}, EcuRaw(0xF0, 1), EcuRaw(0x0F, 1), 0x04, 1); },
         0x1018, {0x10, 0x04}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Redo leaves the history at the position the write had reached, so the next step can
        // again expect exactly one more.
        const int before = history.position();
        ASSERT_TRUE(step.write());
        EXPECT_EQ(at(step.address), step.after);
        ASSERT_EQ(history.position(), before + 1) << "one undo step per write";
        history.undo();
        EXPECT_EQ(at(step.address), (std::pair<int, int>(0x11, 0x02))) << "undo restores the bytes and their states";
        history.redo();
        EXPECT_EQ(at(step.address), step.after);
    }
    // Two writes of one group merge; undoing the group restores the state
    // the first write kept, not the one the second set.
    history.beginUndoMacro(vorn::String(L"group"));
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1020, 1, 0}, EcuRaw(0x01, 1), 0x02, 1));
    history.endUndoMacro();
    // The second group bears the same name as the first but stays a step of its own: one undo
    // returns to 0x01 with 0x02, not to the empty byte. Within it, the states go from 0x02 (kept)
    // to 0x04, and redo goes straight to the final pair.
    history.beginUndoMacro(vorn::String(L"group"));
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1020, 1, 0}, EcuRaw(0x02, 1), kStateKeep, 1));
    ASSERT_TRUE(ecu.write(EcuDataRef{0x1020, 1, 0}, EcuRaw(0x03, 1), 0x04, 1));
    history.endUndoMacro();
    EXPECT_EQ(at(0x1020), (std::pair<int, int>(0x03, 0x04)));
    history.undo();
    EXPECT_EQ(at(0x1020), (std::pair<int, int>(0x01, 0x02)));
    history.redo();
    EXPECT_EQ(at(0x1020), (std::pair<int, int>(0x03, 0x04)));

    // Memory the calibration does not keep is written, not recorded.
    const int before = history.position();
    // The write must succeed and leave the history position alone, so an undo afterwards would not
    // touch this address.
    ASSERT_TRUE(ecu.write(EcuDataRef{0x8000, 1, 0}, EcuRaw(0x55, 1), 0x04, 1));
    EXPECT_EQ(history.position(), before);
    EXPECT_EQ(at(0x8000).first, 0x55);
}

}  // namespace
}  // namespace vorncom::test
