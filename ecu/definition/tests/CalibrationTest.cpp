/*
 * Pins down what callers of ICalibration may rely on, using the in-memory calibration of
 * TestDefinition and the NullCalibration that has no data. Writes inside the region are
 * calibration data and advance the generation, while writes elsewhere are volatile and go out on a
 * signal of their own; dataChanged repeats both. A Recorder connected before the writes notes the
 * signals, so that order and contents can be compared. Where a test sets bytes through data() or
 * state() directly, it bypasses the signals and the caches behind them.
 */
#include "ecu/testsupport/definition/TestObjects.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::string text(const vorn::String& s) { return s.ToStdString(); }

// First address of the region, which is 0x100 bytes long: data(0)[i] and state(0)[i] belong to
// address kBase + i.
constexpr uint32_t kBase = 0x1000;

// Records every emission of the change signals in order.
struct Recorder {
    // The signals share this one list so that their order relative to each other can be checked,
    // which the separate lists below cannot show.
    std::vector<std::string> events;
    std::vector<ICalibration::Changes> calibration, volatileChanges, all;
    int settings = 0;

    // The lambdas hold this, so a recorder must stay at its address for as long as the calibration
    // can emit.
    explicit Recorder(ICalibration& cal) {
        cal.calibrationDataChanged.connect([this](const ICalibration::Changes& c) {
            events.push_back("calibration");
            calibration.push_back(c);
        });
        cal.volatileDataChanged.connect([this](const ICalibration::Changes& c) {
            events.push_back("volatile");
            volatileChanges.push_back(c);
        });
        cal.dataChanged.connect([this](const ICalibration::Changes& c) {
            events.push_back("data");
            all.push_back(c);
        });
        cal.settingsChanged.connect([this](ICalibration*) { ++settings; });
    }
};

EcuRaw byte(uint8_t b) { return EcuRaw(b, 1); }

}  // namespace

TEST(CalibrationInterface, BatchesNestAndDeliverOnce) {
    TestDefinition def;
    MemoryCalibration& cal = *def.calibration;
    Recorder rec(cal);
    const int generation = cal.generation();

    // The writes are queued until the outermost endChanges(). They are then delivered in two
    // groups, first the calibration ranges and then the volatile ones, each followed by
    // dataChanged with the same list. The range at 0x9000 therefore comes last, although it was
    // queued before the one at kBase + 8.
    cal.beginChanges();
    cal.write({kBase, 1, 0}, byte(1), 0, 1);
    cal.beginChanges();
    cal.write({kBase + 4, 2, 0}, EcuRaw(0x0202, 2), 0, 1);
    cal.write({0x9000, 1, 0}, byte(3), 0, 1);  // volatile memory
    cal.endChanges();
    EXPECT_TRUE(rec.events.empty()) << "nested batches deliver only when the outermost closes";
    cal.write({kBase + 8, 1, 0}, byte(4), 0, 1);
    cal.endChanges();

    EXPECT_EQ(rec.events, (std::vector<std::string>{"calibration", "data", "volatile", "data"}));
    ASSERT_EQ(rec.calibration.size(), 1u);
    EXPECT_EQ(rec.calibration[0], (ICalibration::Changes{ChangeDetail(kBase, 1, 0), ChangeDetail(kBase + 4, 2, 0),
                                                         ChangeDetail(kBase + 8, 1, 0)}))
        << "the ranges in the order they were queued";
    EXPECT_EQ(rec.volatileChanges[0], (ICalibration::Changes{ChangeDetail(0x9000, 1, 0)}));
    EXPECT_EQ(rec.all[0], rec.calibration[0]);
    EXPECT_EQ(rec.all[1], rec.volatileChanges[0]);
    EXPECT_EQ(cal.generation(), generation + 1) << "one delivery, one generation";

    // An unmatched end is ignored; writes outside a batch deliver at once.
    cal.endChanges();
    // The value differs from the 1 written before, since an equal one would be silent. That it is
    // delivered at once shows that the surplus endChanges() did not upset the nesting count.
    cal.write({kBase, 1, 0}, byte(9), 0, 1);
    EXPECT_EQ(rec.calibration.size(), 2u);
    EXPECT_EQ(cal.generation(), generation + 2);

    // A write that changes nothing delivers nothing.
    cal.write({kBase, 1, 0}, byte(9), 0, 1);
    EXPECT_EQ(rec.calibration.size(), 2u);

    // vorn::BatchScope drives the same brackets.
    {
        // The scope closes the batch when it is destroyed at the closing brace, which is why the
        // delivery is missing inside the block and present after it.
        vorn::BatchScope<ICalibration> scope(&cal);
        cal.write({kBase + 1, 1, 0}, byte(5), 0, 1);
        cal.write({kBase + 2, 1, 0}, byte(6), 0, 1);
        EXPECT_EQ(rec.calibration.size(), 2u);
    }
    EXPECT_EQ(rec.calibration.size(), 3u);
    // Two neighbouring bytes stay two entries; the ranges of a batch are not merged.
    EXPECT_EQ(rec.calibration.back().size(), 2u);
}

// Address 0x20 lies below the region. The value is kept and can be read back, but the generation
// does not move, so code that watches the generation will not notice such a write.
TEST(CalibrationInterface, VolatileWritesLeaveTheGenerationAlone) {
    TestDefinition def;
    MemoryCalibration& cal = *def.calibration;
    Recorder rec(cal);
    const int generation = cal.generation();
    cal.write({0x20, 2, 0}, EcuRaw(0x1234, 2), 0, 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"volatile", "data"}));
    EXPECT_EQ(cal.generation(), generation);
    EcuRaw back;
    uint8_t status = 99;
    cal.readBytes(back, {0x20, 2, 0}, &status);
    EXPECT_EQ(back.value(), 0x1234u);
    // Another extension is other memory.
    cal.readBytes(back, {0x20, 2, 1}, &status);
    EXPECT_EQ(back.value(), 0u);
}

// Every byte has a state beside it, and the flags of a write decide what becomes of that state.
// Bit 5 is never stored: 0x24 becomes 0x04 here, and 0x23 becomes 0x03 in the writeWithState part.
TEST(CalibrationInterface, StatesAndLocks) {
    TestDefinition def;
    MemoryCalibration& cal = *def.calibration;
    std::vector<uint8_t>& data = cal.data(0);
    std::vector<uint8_t>& state = cal.state(0);

    struct Case {
        const char* what;
        int flags;
        uint8_t stateBefore;
        uint8_t stateAfter;
    } cases[] = {
        {"31 keeps the state", 31, 0x05, 0x05},
        {"bit 5 is cleared before storing", 0x24, 0x00, 0x04},
        {"a plain state is stored", 0x02, 0x07, 0x02},
        {"the lock bit is stored", 0x80, 0x00, 0x80},
    };
    for (const Case& c : cases) {
        state[0x10] = c.stateBefore;
        // The byte is reset each round so that finding 0x42 proves this round's write and not the
        // one before.
        data[0x10] = 0;
        cal.write({kBase + 0x10, 1, 0}, byte(0x42), c.flags, 1);
        EXPECT_EQ(data[0x10], 0x42) << c.what;
        EXPECT_EQ(state[0x10], c.stateAfter) << c.what;
    }

    {
        // Locked bytes are protected only while the site locking switch is on. The braces bound
        // the life of the object that sets it, so that the next block can run with the switch off.
        const SiteLockingRestore locking(true);
        std::fill(data.begin() + 0x20, data.begin() + 0x23, 0);
        state[0x20] = 0;
        state[0x21] = kStateLocked;
        state[0x22] = 0;
        // The raw value is laid out lowest byte first, as 1, 2, 3. The lock is checked byte by
        // byte, so the 2 is skipped and its neighbours are written. A caller cannot learn from the
        // result that a byte was left out.
        EXPECT_TRUE(cal.write({kBase + 0x20, 3, 0}, EcuRaw(0x030201, 3), 1, 1)) << "still true";
        EXPECT_EQ(data[0x20], 1);
        EXPECT_EQ(data[0x21], 0) << "the locked byte keeps its value";
        EXPECT_EQ(data[0x22], 3);
        EXPECT_EQ(state[0x21], kStateLocked);
    }
    {
        const SiteLockingRestore unlocked(false);
        cal.write({kBase + 0x21, 1, 0}, byte(2), 1, 1);
        EXPECT_EQ(data[0x21], 2) << "with the switch off locked bytes are written";
    }

    // writeWithState gives each byte its own state.
    const uint8_t bytes[] = {7, 8, 9};
    const uint8_t states[] = {1, kStateKeep, 0x23};
    state[0x31] = 0x11;
    // The middle byte takes its new value but keeps state 0x11, because its entry in the list is
    // kStateKeep.
    cal.writeWithState({kBase + 0x30, 3, 0}, bytes, states, 0);
    EXPECT_EQ(data[0x32], 9);
    EXPECT_EQ(state[0x30], 1);
    EXPECT_EQ(state[0x31], 0x11);
    EXPECT_EQ(state[0x32], 0x03);

    uint8_t peeked[3], peekedState[3];
    Recorder rec(cal);
    EXPECT_TRUE(cal.peek({kBase + 0x30, 3, 0}, peeked, peekedState));
    EXPECT_EQ(peeked[2], 9);
    EXPECT_EQ(peekedState[0], 1);
    EXPECT_TRUE(rec.events.empty()) << "peek notifies nobody";

    // A second recorder starts empty here, so that it holds the events of the fill alone.
    Recorder filled(cal);
    const int generation = cal.generation();
    // The fill covers the states as well as the data, and counts as one change over the whole
    // region instead of one for each byte.
    cal.fill(0xFF);
    EXPECT_EQ(state[0x55], 0xFF);
    EXPECT_EQ(cal.generation(), generation + 1);
    EXPECT_EQ(filled.calibration.at(0), (ICalibration::Changes{ChangeDetail(kBase, 0x100, 0)}));
    EXPECT_EQ(filled.events, (std::vector<std::string>{"calibration", "data"}));
}

TEST(CalibrationInterface, MaskedWritesAndReads) {
    TestDefinition def;
    MemoryCalibration& cal = *def.calibration;
    cal.data(0)[0] = 0xA5;
    // Bits set in the mask come from the new value and the others stay: (0xA5 & 0xF0) | (0x3C &
    // 0x0F) = 0xA0 | 0x0C = 0xAC.
    EXPECT_TRUE(cal.writeMasked({kBase, 1, 0}, byte(0x3C), byte(0x0F), 0, 1));
    EXPECT_EQ(cal.data(0)[0], 0xAC);
    EXPECT_TRUE(cal.writeMasked({kBase, 1, 0}, byte(0x11), EcuRaw(), 0, 1)) << "an empty mask writes all";
    EXPECT_EQ(cal.data(0)[0], 0x11);

    struct Listener : ICalibration::ReadListener {
        std::vector<std::pair<EcuDataRef, bool>> reads;
        void rangeRead(const EcuDataRef& range, bool inRegion) override { reads.emplace_back(range, inRegion); }
    } listener;
    cal.addListener(&listener);
    // The second call is deliberate: if the listener were registered twice, the two reads below
    // would be reported four times.
    cal.addListener(&listener);
    EcuRaw raw;
    cal.readBytes(raw, {kBase, 1, 0}, nullptr);
    cal.readBytes(raw, {0x10, 1, 0}, nullptr);
    ASSERT_EQ(listener.reads.size(), 2u) << "a listener is added once";
    EXPECT_TRUE(listener.reads[0].second);
    EXPECT_FALSE(listener.reads[1].second);
    cal.removeListener(&listener);
    cal.readBytes(raw, {kBase, 1, 0}, nullptr);
    EXPECT_EQ(listener.reads.size(), 2u);

    // The stored image is separate from the current data. This byte is changed in the stored image
    // alone, so a read that returns 0x77 must have come from there.
    cal.stored(0)[1] = 0x77;
    bool found = false;
    cal.readStored(raw, {kBase + 1, 1, 0}, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(raw[0], 0x77);
    // The address has no stored data, so found becomes false, yet the raw value still gets the
    // requested length of two. Callers have to look at found, not at the length.
    cal.readStored(raw, {0x10, 2, 0}, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(raw.length(), 2);
    cal.read(raw, {kBase + 1, 1, 0});
    EXPECT_EQ(raw[0], 0x77) << "read is the stored read";
}

TEST(CalibrationInterface, TextsNotesAndSettings) {
    TestDefinition def;
    MemoryCalibration& cal = *def.calibration;
    Recorder rec(cal);
    // setNotes returns true even when the text is the same as before, so its result does not tell
    // whether anything changed; the signal does.
    EXPECT_TRUE(cal.setNotes(vorn::String()));
    EXPECT_EQ(rec.settings, 0) << "the current text emits nothing";
    EXPECT_TRUE(cal.setNotes(vorn::String(L"tuned")));
    EXPECT_EQ(rec.settings, 1);

    const int generation = cal.generation();
    // The second call with the same text is silent, so the pair counts as one generation.
    cal.setUserText(vorn::String(L"a"));
    cal.setUserText(vorn::String(L"a"));
    EXPECT_EQ(cal.generation(), generation + 1);
    ASSERT_EQ(rec.calibration.size(), 1u);
    // Receivers must not take an empty list for "nothing changed": it reports a change that
    // belongs to no address range.
    EXPECT_TRUE(rec.calibration[0].empty()) << "text changes carry an empty list";
    cal.setTextProperty(vorn::String(L"k"), vorn::String(L"v"));
    cal.setTextProperty(vorn::String(L"k"), vorn::String(L"v"));
    // Removing a key that does not exist is no change, so this group adds one generation, from the
    // first setTextProperty. Clearing follows the same rule: only the first of the two calls
    // counts.
    cal.removeTextProperty(vorn::String(L"missing"));
    EXPECT_EQ(cal.generation(), generation + 2);
    EXPECT_EQ(text(cal.textPropertyKey(0)), "k");
    cal.clearTextProperties();
    cal.clearTextProperties();
    EXPECT_EQ(cal.generation(), generation + 3);

    // Here the result does tell whether the value changed, unlike that of setNotes.
    EXPECT_TRUE(cal.setValueForKey(vorn::String(L"key"), vorn::Variant(int32_t(3))));
    EXPECT_EQ(rec.settings, 2);
    EXPECT_FALSE(cal.setValueForKey(vorn::String(L"key"), vorn::Variant(int32_t(3))));
    EXPECT_EQ(rec.settings, 2) << "an equal value emits nothing";
    EXPECT_EQ(cal.value(vorn::String(L"key")).toInt(), 3) << "the settings interface reads the same store";
    cal.remove(vorn::String(L"key"));
    // With the key removed, the lookup returns the default passed in, 7, and no longer the 3.
    EXPECT_EQ(cal.valueForKey(vorn::String(L"key"), vorn::Variant(int32_t(7))).toInt(), 7);
}

TEST(CalibrationInterface, NullCalibrationAnswers) {
    Vyn* definition = new Vyn;
    // The test keeps its own reference to the definition, so the plain pointer compared below
    // stays valid.
    vorn::RefCountedGuardedPtr<Vyn> hold(definition);
    vorn::RefCountedGuardedPtr<NullCalibration> null(new NullCalibration(definition));
    EXPECT_EQ(null->vyn(), definition);
    EcuRaw raw;
    uint8_t status = 0;
    null->readBytes(raw, {0x10, 2, 0}, &status);
    EXPECT_EQ(status, kStateNoCalibration);
    // A read still yields zeros of the requested length. What tells this apart from real zeros is
    // the status byte, kStateNoCalibration.
    EXPECT_EQ(raw, EcuRaw(0, 2));
    EXPECT_FALSE(null->write({0x10, 1, 0}, byte(1), 0, 1));
    EXPECT_FALSE(null->writeMasked({0x10, 1, 0}, byte(1), byte(1), 0, 1));
    EXPECT_EQ(null->loadFile(vorn::String(L"x"), 0), kCalibrationNotSupported);
    std::vector<uint8_t> image;
    EXPECT_EQ(null->saveToMemory(image, 0), kCalibrationNotSupported);
    // Both arrays start at 9 so that the zeros checked below must have been written by peek, which
    // reports success even without any memory.
    uint8_t data[2] = {9, 9}, state[2] = {9, 9};
    EXPECT_TRUE(null->peek({0x10, 2, 0}, data, state));
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(state[0], 0);
    EXPECT_TRUE(null->checksumsValid());
    EXPECT_TRUE(null->systemConstants().empty());
    EXPECT_EQ(&null->systemConstants(), &NullCalibration().systemConstants()) << "one shared empty map";
    // The list starts with an entry to show that profiles() empties it and does not merely add
    // nothing.
    std::vector<int> profiles{1};
    null->profiles(profiles);
    EXPECT_TRUE(profiles.empty());
    // Turns the exception of a call into its message, and gives "none" when nothing was thrown, so
    // one comparison covers both the throw and its text.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const vorn::Exception& e) {
            return e.message().ToStdString();
        }
        return std::string("none");
    };
    EXPECT_EQ(message([&] { null->valueForKey(vorn::String(L"k"), vorn::Variant()); }),
              "ICalibration::valueForKey Not implemented");
    EXPECT_EQ(message([&] { null->setValueForKey(vorn::String(L"k"), vorn::Variant(1)); }),
              "ICalibration::setValueForKey Not implemented");
    EXPECT_EQ(message([&] { null->clearValueForKey(vorn::String(L"k")); }),
              "ICalibration::clearValueForKey Not implemented");

    int posted = 0;
    null->post([&] { ++posted; });
    EXPECT_EQ(posted, 1) << "without an executor the work runs at once";
    std::vector<std::function<void()>> queue;
    // executor() returns the slot itself, so assigning to it installs the function that post()
    // hands its work to. From here on the work waits in the queue and posted stays at 1 until the
    // test runs the entry itself.
    null->executor() = [&](std::function<void()> work) { queue.push_back(std::move(work)); };
    null->post([&] { ++posted; });
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(queue.size(), 1u);
    queue[0]();
    EXPECT_EQ(posted, 2);
}

TEST(CalibrationInterface, CopiesNotifyTheListenersOfTheSource) {
    TestDefinition def;
    int heard = 0;
    def.calibration->calibrationDataChanged.connect([&](const ICalibration::Changes&) { ++heard; });
    def.calibration->write({kBase, 1, 0}, byte(1), 0, 1);
    EXPECT_EQ(heard, 1);
    // Copying takes over the data, the generation and the connections that exist at this moment.
    // After that the two have separate lists: the connection made on the copy below is not known
    // to the source.
    vorn::RefCountedGuardedPtr<MemoryCalibration> copy(new MemoryCalibration(*def.calibration));
    EXPECT_EQ(copy->generation(), def.calibration->generation());
    EXPECT_EQ(copy->data(0)[0], 1);
    copy->write({kBase, 1, 0}, byte(2), 0, 1);
    EXPECT_EQ(heard, 2) << "the copy reaches the source's listener";
    int copyOnly = 0;
    copy->calibrationDataChanged.connect([&](const ICalibration::Changes&) { ++copyOnly; });
    def.calibration->write({kBase, 1, 0}, byte(3), 0, 1);
    EXPECT_EQ(copyOnly, 0) << "later connections stay apart";
}

TEST(CalibrationInterface, DefinitionForgetsADestroyedCalibration) {
    TestDefinition def;
    def.attach();
    EXPECT_EQ(def.vyn->calibration(), def.calibration.get());
    ICalibration* seen = nullptr;
    def.calibration->aboutToBeDestroyed.connect([&](ICalibration* c) { seen = c; });
    // The address is noted before the reset and afterwards serves for comparison only; the object
    // behind it is gone by then.
    MemoryCalibration* raw = def.calibration.get();
    // Destroying the calibration announces it through aboutToBeDestroyed and clears both pointers
    // in the definition, with no detach call from the test.
    def.calibration.reset();
    EXPECT_EQ(seen, raw);
    EXPECT_EQ(def.vyn->calibration(), nullptr);
    EXPECT_EQ(def.vyn->fileBackedCalibration(), nullptr);
}

TEST(CalibrationInterface, TouchAllChecksumsAndHash) {
    TestDefinition def;
    def.attach();
    MemoryCalibration& cal = *def.calibration;
    Recorder rec(cal);
    // An open batch would hold back an ordinary write, so the delivery seen right after touchAll()
    // shows that it bypasses the queue.
    cal.beginChanges();
    cal.touchAll();
    EXPECT_EQ(rec.calibration.size(), 1u) << "delivered at once, also inside a batch";
    EXPECT_EQ(rec.calibration[0], (ICalibration::Changes{ChangeDetail(kBase, 0x100, 0)}));
    cal.endChanges();

    const vorn::String emptyHash = cal.getCalDataHash();
    EXPECT_EQ(text(emptyHash).size(), 64u);
    // These bytes are set directly and not through a write, so the hash computed earlier is still
    // returned although the data differs. The checksum is worked out from the current bytes and no
    // longer matches.
    cal.data(0)[5] = 3;
    cal.data(0)[6] = 4;
    EXPECT_EQ(cal.getCalDataHash(), emptyHash) << "kept until the data changes through a write";
    EXPECT_FALSE(cal.checksumsValid());
    // The sum 3 + 4 = 7 goes into the last byte, 0xFF. The update also counts as a change of the
    // data, so the next request computes the hash anew and takes in the two bytes set above.
    cal.updateChecksums();
    EXPECT_EQ(cal.data(0)[0xFF], 7) << "the region's last byte holds the byte sum";
    EXPECT_TRUE(cal.checksumsValid());
    EXPECT_NE(cal.getCalDataHash(), emptyHash);
    const Region* region = def.vyn->region(0);
    // Read as a value, the region gives its checksum byte, here an unsigned 8-bit 7.
    EXPECT_EQ(region->readValue(), Var::fromPayload(kTypeUInt8, 7));
}
