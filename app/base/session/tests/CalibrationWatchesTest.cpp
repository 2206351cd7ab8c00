// The window-free rules behind a new calibration and the limits of a value:
// the erased fill's pieces and states, and the limits table with extended
// limits off and on.

#include "app/base/session/CalibrationFill.h"
#include "ecu/definition/LimitsValidator.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using vorn::String;
using vorncom::EcuDataRef;
using vorncom::Var;

// Records the raw writes it receives, then stores them.
class RecordingCalibration : public vorncom::test::MemoryCalibration {
public:
    using MemoryCalibration::MemoryCalibration;
    // The fill reaches the calibration through this virtual method, so each piece can be noted as
    // it arrives. Passing the call on to the base class keeps the stored data real, which the test
    // inspects afterwards.
    bool writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) override {
        pieces.push_back(ref);
        // The &= makes a single wrong flag stick for the rest of the fill. The states array must
        // hold ref.size entries, one for each byte of the piece.
        allStates &= std::all_of(states, states + ref.size, [](uint8_t s) { return s == vorncom::kFillWriteFlags; });
        return MemoryCalibration::writeWithState(ref, bytes, states, origin);
    }
    std::vector<EcuDataRef> pieces;
    bool allStates = true;
};

TEST(CalibrationFill, EveryRegionIsWrittenInPiecesOfAtMost1024BytesInTheDefinitionsOrder) {
    // Declared before the calibration that uses it, so it is destroyed after it.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
    const EcuDataRef none{vorncom::kNoEcuAddress, 1, 0};
    // 2500 bytes are not a multiple of 1024 and split into 1024 + 1024 + 452. The pieces start at
    // 0x1000, 0x1400 and 0x1800, each 0x400 further on.
    definition->regions().append(
        new vorncom::Region(definition.get(), 2500, EcuDataRef{0x1000, 1, 0}, none, String("big"), 0));
    // Smaller than one piece, so it goes out whole. Its extension of 1 differs from the first
    // region's, which shows that the pieces carry the extension of their own region.
    definition->regions().append(
        new vorncom::Region(definition.get(), 100, EcuDataRef{0x8000, 1, 1}, none, String("small"), 0));
    RecordingCalibration calibration(definition.get());
    int deliveries = 0;
    // Counts signals, not changes: the four raw writes must arrive as one delivery, or listeners
    // would refresh once for each piece.
    calibration.calibrationDataChanged.connect([&](const std::vector<vorncom::ChangeDetail>&) { ++deliveries; });

    ASSERT_TRUE(vorncom::fillRegions(calibration, 0xFF));

    const std::vector<EcuDataRef> expected{{0x1000, 1024, 0}, {0x1400, 1024, 0}, {0x1800, 452, 0}, {0x8000, 100, 1}};
    // Ends the test on a wrong count, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(calibration.pieces.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calibration.pieces[i].address, expected[i].address) << i;
        EXPECT_EQ(calibration.pieces[i].size, expected[i].size) << i;
        EXPECT_EQ(calibration.pieces[i].extension, expected[i].extension) << i;
    }
    EXPECT_TRUE(calibration.allStates) << "the raw write's flags";
    // The pieces show what was asked for, the stored bytes show that nothing was left out between
    // them.
    for (int region : {0, 1})
        EXPECT_TRUE(std::all_of(calibration.data(region).begin(), calibration.data(region).end(),
                                [](uint8_t b) { return b == 0xFF; }))
            << region;
    EXPECT_EQ(deliveries, 1) << "one batch for the whole fill";

    vorncom::test::MemoryCalibration orphan(nullptr);
    EXPECT_FALSE(vorncom::fillRegions(orphan, 0xFF)) << "nothing to fill without a definition";
}

TEST(CalibrationFill, ResettingTheStatesLeavesValuesAndLocksAndAnnouncesOnlyChangedRegions) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
    const EcuDataRef none{vorncom::kNoEcuAddress, 1, 0};
    definition->regions().append(
        new vorncom::Region(definition.get(), 8, EcuDataRef{0x1000, 1, 0}, none, String("edited"), 0));
    definition->regions().append(
        new vorncom::Region(definition.get(), 4, EcuDataRef{0x2000, 1, 0}, none, String("untouched"), 0));
    auto calibration = vorncom::Calibration::create(definition.get());
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Changed, calibrated, locked and changed, pasted, optimised, unchanged, locked.
    const uint8_t states[8] = {2, 1, 0x82, 4, 5, 0, 0x80, 3};
    // Written before the listener is connected, so this change does not end up among the announced
    // ones.
    ASSERT_TRUE(calibration->writeWithState(EcuDataRef{0x1000, 8, 0}, bytes, states, 1));
    std::vector<vorncom::ChangeDetail> announced;
    calibration->calibrationDataChanged.connect(
        [&](const std::vector<vorncom::ChangeDetail>& changes) { announced.insert(announced.end(), changes.begin(), changes.end()); });

    ASSERT_TRUE(vorncom::resetModificationStates(*calibration));

    // Just the top bit survives: 0x82 becomes 0x80, a plain 0x80 stays, and the values 1 to 5
    // become 0. A locked byte thus stays locked while its modification is forgotten.
    EXPECT_EQ(calibration->state(0), (std::vector<uint8_t>{0, 0, 0x80, 0, 0, 0, 0x80, 0}));
    EXPECT_EQ(calibration->data(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8})) << "values unaffected";
    ASSERT_EQ(announced.size(), 1u) << "only the region whose states changed";
    EXPECT_EQ(announced.front().address, 0x1000);
    // The announcement covers the whole region of 8 bytes, although the states at offsets 5 and 6
    // were the same before and after.
    EXPECT_EQ(announced.front().size, 8);

    announced.clear();
    // A second reset still returns true. The result tells that the reset could be done, not that
    // something changed; that shows in the announcements alone.
    ASSERT_TRUE(vorncom::resetModificationStates(*calibration));
    EXPECT_TRUE(announced.empty()) << "nothing left to reset";
    vorncom::test::MemoryCalibration orphan(nullptr);
    EXPECT_FALSE(vorncom::resetModificationStates(orphan));
}

// Real value = raw / 2.
class HalfOption : public vorncom::Option {
public:
    using Option::Option;
    // Copies as a HalfOption, so the copy keeps the halving below. The caller receives a newly
    // allocated object.
    MetaObject* clone() const override { return new HalfOption(*this); }
    // Uses neither the site nor the calibration, so the object can be scaled without a calibration
    // behind it.
    Var realFromRaw(const Var& raw, const vorncom::SiteIndex&, vorncom::ICalibration*) const override {
        return Var(raw.toDouble() / 2.0);
    }
};

TEST(LimitsValidator, HardLimitsAlwaysHoldAndNormalOnesOnlyWithoutExtendedLimits) {
    HalfOption object(nullptr, String("Idle Target"), EcuDataRef{0x1000, 2, 0});
    // Limits and requests are both raw here. A raw 15 is 7.5 in real units, yet it is raised to 20
    // and not to 40, the raw value of a real 20.
    object.setLimits(Var(uint16_t(20)), Var(uint16_t(80)));         // normal
    object.setExtendedLimits(Var(uint16_t(10)), Var(uint16_t(90)));  // hard
    const vorncom::ObjectLimits limits = vorncom::objectLimits(object);
    struct Case {
        int requested;
        bool extended;
        int value;
        bool limited;
    };
    // The extended flag picks the range: 20 to 80 without it, 10 to 90 with it. A request of 5 is
    // lifted to 20 or to 10 accordingly. The bounds belong to the range, so 20 and 90 pass without
    // being reported as limited.
    const Case cases[] = {
        {50, false, 50, false}, {50, true, 50, false},
        // Below the normal minimum, above the hard one.
        {15, false, 20, true}, {15, true, 15, false},
        {5, false, 20, true}, {5, true, 10, true},
        {85, false, 80, true}, {85, true, 85, false},
        {95, false, 80, true}, {95, true, 90, true},
        {20, false, 20, false}, {90, true, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << (c.extended ? " extended" : ""));
        const Var requested(uint16_t(c.requested));
        const vorncom::LimitsValidatorResult result = vorncom::applyLimits(requested, object, limits, c.extended);
        EXPECT_EQ(result.value.toDouble(), double(c.value));
        EXPECT_EQ(result.limited, c.limited);
        // Worked out from the numbers instead of listed in the table: a value counts as changed
        // when it differs from the request.
        EXPECT_EQ(result.changed, c.value != c.requested);
    }

    // Without limits, and for a value the object cannot scale, the request
    // passes as it is.
    HalfOption free(nullptr, String("Free"), EcuDataRef{0x1002, 2, 0});
    // 1000 is far beyond the other object's limits, but this one was given none, so there is
    // nothing to hold it back.
    const auto open = vorncom::applyLimits(Var(uint16_t(1000)), free, vorncom::objectLimits(free), false);
    EXPECT_FALSE(open.limited);
    EXPECT_FALSE(open.changed);
    const auto undefined = vorncom::applyLimits(Var(), object, limits, false);
    EXPECT_FALSE(undefined.limited);
    EXPECT_FALSE(undefined.changed);
}

}  // namespace
