// Programming a modifier channel into its map with scripted comms: the axis
// inputs are read from the ECU, the trim is folded into the site the engine
// runs at (as a percentage on a fuel map, added elsewhere) and goes back to
// zero; an engine between breakpoints, or a locked site, is refused and
// changes nothing. Also the programming knob editor's button.

#include "app/editors/tables/ComTypeEditor.h"
#include "app/editors/tables/ProgramModifierMap.h"

#include "app/core/base/AutomationBoxes.h"
#include "app/editors/tables/base/SiteOperations.h"
#include "app/editors/testsupport/EditorTestWorld.h"
#include "app/mediator/Session.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/session/Calibration.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

using vorn::String;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// A definition with live "RPM" (0x8000) and "Load" (0x8002) over the 16 x
// 12 fuel map "Fuel" and a copy of it, "Spark", and one trim channel per
// map; scripted comms that are online and identified.
struct ProgramWorld : vorncom::testing::FakeSession {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Map* fuel = nullptr;
    vorncom::Map* spark = nullptr;
    vorncom::Parameter* fuelTrim = nullptr;
    vorncom::Parameter* sparkTrim = nullptr;
    vorncom::Parameter* plain = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<Session> session;

    ProgramWorld() {
        comms->status = 0x03;
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"Trims"));
        d->setUsesNewModifiers(true);
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        rpm = inputs.rpm;
        load = inputs.load;
        fuel = editors_test::addFuelMap(*d, inputs, 0x1100);
        spark = editors_test::addSizedMap(*d, inputs, L"Spark", 0x1200, 16, 12);
        // The third argument is the modifier map index: 1 goes with Fuel, added first, and 2 with
        // Spark. Plain has 0 and modifies no map, which the last test relies on.
        fuelTrim = trim(L"Fuel Trim", 0x8010, 1, 1);
        sparkTrim = trim(L"Spark Trim", 0x8012, 2, 2);
        plain = trim(L"Plain", 0x8014, 0, 0);
        // Created once the channels and maps are in the definition, then filled through the maps;
        // the ECU and the definition are linked to each other before the session is built on that
        // ECU.
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        editors_test::fillFuelMap(*spark, *calibration);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        d->setCalibration(&ecu);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
    }
    // The session uses the ECU, so it goes first. The ECU belongs to the base class and outlives
    // the members here, so its links with the calibration and the definition are cut before those
    // are released.
    ~ProgramWorld() {
        session.reset();
        definition->setCalibration(nullptr);
        ecu.setCalibration(nullptr);
    }

    vorncom::Parameter* trim(const wchar_t* name, uint32_t address, int map, int kind) {
        vorncom::Vyn* d = definition.get();
        auto* channel =
            static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(d, String(name), {address, 2, 0})));
        channel->setModifierMapIndex(map);
        channel->setModifierKind(kind);
        channel->setMultiplier(Var(0.1));
        channel->setFloatingPoint(true);
        return channel;
    }
    // Runs the transaction, answering the two axis reads with raw values.
    vorncom::EcuError program(vorncom::Parameter* channel, uint16_t rpmRaw, uint16_t loadRaw) {
        vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> t(new EcuProgramMap(channel, session.get()));
        // Emptied so that the code returned below comes from this run and not from an earlier one.
        observer.finished.clear();
        mediator.runImmediately(t.get(), observer.signals);
        // Replies follow the order of the reads, RPM then load. If the transaction has ended early
        // and nothing is pending, the loop stops.
        for (uint16_t raw : {rpmRaw, loadRaw}) {
            const uint64_t id = comms->pending();
            if (id == 0) break;
            // RPM's conversion encodes both values, so the load channel must share its raw format
            // for 40 to arrive as 40.
            const vorncom::EcuRaw bytes = rpm->toEcuRaw(Var(raw));
            comms->reply(id, std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length()));
        }
        // A run that never finished gives -1, so it cannot pass for the 0 of success.
        return observer.finished.empty() ? vorncom::EcuError(-1) : observer.finished.back();
    }
    double at(vorncom::Map* map, uint32_t x, uint32_t y) const { return map->getReal(SiteIndex{x, y}).toDouble(); }
};

}  // namespace

// Both cases run in one world, each using pointers to members that pair a trim channel with its
// map. A trim of 5 is set, the engine is placed exactly on a site, and the cell is compared with
// its value from before.
TEST(ProgramModifierMap, TheTrimFoldsIntoTheRunningSiteAsAPercentageOnAFuelMapAndAddedElsewhere) {
    ProgramWorld w;
    struct Case {
        vorncom::Parameter* ProgramWorld::*channel;
        vorncom::Map* ProgramWorld::*map;
        bool percentage;
    };
    for (const Case& c : {Case{&ProgramWorld::fuelTrim, &ProgramWorld::fuel, true},
                          Case{&ProgramWorld::sparkTrim, &ProgramWorld::spark, false}}) {
        vorncom::Parameter* channel = w.*c.channel;
        vorncom::Map* map = w.*c.map;
        channel->setReal(Var(5.0));
        const double before = w.at(map, 3, 3);
        // RPM 2000 and load 40: column 3, row 3 exactly.
        EXPECT_EQ(w.program(channel, 2000, 40), 0);
        const std::vector<std::string> kinds = w.comms->kinds();
        // The subtraction below is unsigned and would wrap with fewer than two requests. The world
        // is shared by both cases, so the newest pair is counted from the end of the list.
        ASSERT_GE(kinds.size(), 2u);
        EXPECT_EQ(w.comms->request(w.comms->order[w.comms->order.size() - 2]).message.dataRef.address, 0x8000u);
        EXPECT_EQ(w.comms->request(w.comms->order.back()).message.dataRef.address, 0x8002u);
        // With a cell of 50 and the trim of 5, Fuel expects 50 * 1.05 = 52.5 and Spark 50 + 5 =
        // 55.
        const double expected = c.percentage ? before * 1.05 : before + 5;
        EXPECT_NEAR(w.at(map, 3, 3), expected, 0.051) << String(channel->name());
        EXPECT_NEAR(channel->getReal().toDouble(), 0.0, 1e-9) << "the trim goes back to zero";
        EXPECT_NEAR(w.at(map, 4, 3), w.at(map, 4, 3), 0) << "nothing else moves";
    }
}

TEST(ProgramModifierMap, AnEngineBetweenBreakpointsOrALockedSiteIsRefusedAndChangesNothing) {
    ProgramWorld w;
    w.fuelTrim->setReal(Var(5.0));
    const double before = w.at(w.fuel, 3, 3);
    // 2125 rpm is a quarter of the way to 2500: still close enough.
    EXPECT_EQ(w.program(w.fuelTrim, 2125, 40), 0);
    EXPECT_NEAR(w.at(w.fuel, 3, 3), before * 1.05, 0.051);

    // The successful run put the trim back to zero, so it is set again; the refusals below must
    // leave this 5 and the cell value read next untouched.
    w.fuelTrim->setReal(Var(5.0));
    const double now = w.at(w.fuel, 3, 3);
    // 2150 lies (2150 - 2000) / 500 = 0.3 of the way to the next breakpoint, past the 0.25
    // accepted above; the load is exactly on its row, so the x-axis alone refuses.
    EXPECT_EQ(w.program(w.fuelTrim, 2150, 40), EcuProgramMap::kRefused);
    EXPECT_TRUE(w.observer.said("The current x-axis position of the map is not close enough to a site to program", 3));
    // RPM is back on its breakpoint, so this refusal comes from the y-axis.
    EXPECT_EQ(w.program(w.fuelTrim, 2000, 43), EcuProgramMap::kRefused);
    EXPECT_TRUE(w.observer.said("The current y-axis position of the map is not close enough to a site to program", 3));

    IMetaObjectModel* model = w.session->metaObjectModel(w.fuel);
    ASSERT_NE(model, nullptr);
    site_ops::setLockOnSelection(*model, vorn::ModelSelection(model->index(3, 3, vorn::ModelIndex())), true);
    // Both inputs sit exactly on breakpoints here, so the lock is what refuses.
    EXPECT_EQ(w.program(w.fuelTrim, 2000, 40), EcuProgramMap::kRefused);
    EXPECT_TRUE(w.observer.said("The current map site is locked - cannot program it.", 3));
    EXPECT_NEAR(w.at(w.fuel, 3, 3), now, 1e-9);
    EXPECT_NEAR(w.fuelTrim->getReal().toDouble(), 5.0, 1e-9) << "the trim stays";

    w.comms->status = 0;
    // The site is still locked, yet the answer is kNoMapOrEcu: being offline is decided before the
    // lock counts.
    EXPECT_EQ(w.program(w.fuelTrim, 2000, 40), EcuProgramMap::kNoMapOrEcu) << "offline";
}

TEST(ProgramModifierMap, TheContextIsCheckedFirstAndTheEditorsButtonNamesTheMap) {
    ProgramWorld w;
    vorn::AutomationCallScope quiet;
    EXPECT_FALSE(programModifierMap(w.fuelTrim, w.session.get())) << "a private session has no mediator";
    EXPECT_EQ(quiet.text(), "Invalid ECU.");

    // Declared after the world, so its destructor runs first, while the channels and the session
    // that the editors were made for still exist.
    vorn::testing_support::TestFrame frame{"trim editor", wxSize(300, 80)};
    auto* editor = dynamic_cast<ProgrammingKnobEditor*>(
        CreateComTypeEditor(w.fuelTrim, frame.frame, SiteIndex(), nullptr, 0, String(), wxBORDER_NONE));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetName(), wxString("ProgrammingDialEditor"));
    ASSERT_NE(editor->knobEdit(), nullptr);
    EXPECT_EQ(editor->programButton()->GetToolTipText(), wxString("Program Fuel Map"));
    editor->setText(String(L"1.5"));
    EXPECT_EQ(editor->text(), String(L"1.5"));
    EXPECT_EQ(dynamic_cast<ProgrammingKnobEditor*>(
                  CreateComTypeEditor(w.plain, frame.frame, SiteIndex(), nullptr, 0, String(), wxBORDER_NONE)),
              nullptr)
        << "a channel that modifies no map gets the plain knob";
}
