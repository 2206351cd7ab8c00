// The controller manager against a small definition in a calibration: how
// movements scale into raw writes, what linking frees, links that outlive a
// definition without their object, feedback after changes, devices that fail
// to open or come and go, and a replayed MIDI control moving a value.

#include "app/base/controllers/ControllerManager.h"
#include "app/base/controllers/MidiController.h"

#include "app/base/session/Session.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/Notification.h"
#include "framework/services/system/DeviceNotifier.h"

#include "framework/core/NativePath.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>

#include <cmath>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

namespace vorn {
namespace {

using vorncom::Var;

// A device whose signals the test sends and whose feedback it keeps.
struct FakeDevice : ControllerDevice {
    ControllerDeviceInfo info;
    ControllerListenerList listeners;
    std::vector<std::pair<ControllerSignalID, ControllerFeedback>> feedback;
    // Copied from the fixture by the device maker. It decides what the next open() answers, so a
    // device can be made that refuses to open.
    bool opens = true;
    bool opened = false;

    explicit FakeDevice(const ControllerDeviceName& name) {
        info.name = name;
        info.encoders = 8;
        info.encoderButtons = 4;
    }
    bool isOpen() const override { return opened; }
    // Assigns and returns in one step: with opens false the call fails and isOpen() stays false as
    // well.
    bool open() override { return opened = opens; }
    void close() override { opened = false; }
    const ControllerDeviceInfo& deviceInfo() const override { return info; }
    void addListener(ControllerDeviceListener* l) override { listeners.add(l); }
    void removeListener(ControllerDeviceListener* l) override { listeners.remove(l); }
    // Entries pile up in the order sent. A test that counts them clears the vector just before the
    // step it measures, because linking sends feedback of its own.
    void sendFeedback(const ControllerSignalID& id, const ControllerFeedback& f) override { feedback.emplace_back(id, f); }

    // A relative movement: only the delta is filled in. The listeners run within the call, so a
    // test can read the changed value on the next line.
    void turn(uint16_t index, int32_t delta) {
        ControllerSignal s;
        s.id = {ControllerSignalType::Encoder, 0, index, 0};
        s.delta = delta;
        listeners.notifySignal(this, s);
    }
    // An absolute movement. The centre travels along but counts only for a zero-centred scale:
    // value 100 with centre 64 gives 36 there and 100 otherwise.
    void move(uint16_t index, int value, int centre) {
        ControllerSignal s;
        s.id = {ControllerSignalType::CC, 0, index, 0};
        s.value = Var(int32_t(value));
        s.centre = Var(int32_t(centre));
        listeners.notifySignal(this, s);
    }
    void press(uint16_t index, bool pressed) {
        ControllerSignal s;
        s.id = {ControllerSignalType::Button, 0, index, 0};
        s.pressed = pressed;
        listeners.notifySignal(this, s);
    }
};

// These helpers must build the same ids as turn(), move() and press(), since a signal finds its
// link by its id. An encoder and its push button share the index: push(2) belongs to encoder(2).
ControllerSignalID encoder(uint16_t i) { return {ControllerSignalType::Encoder, 0, i, 0}; }
ControllerSignalID cc(uint16_t i) { return {ControllerSignalType::CC, 0, i, 0}; }
ControllerSignalID button(uint16_t i) { return {ControllerSignalType::Button, 0, i, 0}; }
ControllerSignalID push(uint16_t i) { return {ControllerSignalType::EncoderButton, 0, i, 0}; }
// Stands for the half of a link that is not wanted: link() takes one id for the value and one for
// the button.
const ControllerSignalID kNone{};

// "Idle" (unsigned 16-bit, 0..2000 raw) and "Gain" (floating point) in
// calibration memory; "Trim" a modifier channel of map 1. Without idle the
// second definition lacks "Idle".
struct Definition {
    RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn()};
    // The three pointers point at objects in the definition's channel list, so they are good only
    // while vyn holds them. idle stays null when the definition is made without it.
    vorncom::Parameter* idle = nullptr;
    vorncom::Parameter* gain = nullptr;
    vorncom::Parameter* trim = nullptr;
    // Declared after vyn, so its reference is dropped before the definition's own.
    RefCountedGuardedPtr<vorncom::Calibration> calibration;

    explicit Definition(bool withIdle) {
        vorncom::Vyn* d = vyn.get();
        d->setName(String(L"Bench"));
        // The region starts at the lowest channel address. The channels lie 16 bytes apart and
        // take 2, 4 and 2 bytes, so a write to one never changes the bytes of another; the
        // feedback test counts on that.
        d->regions().append(new vorncom::Region(d, 256, vorncom::EcuDataRef{0x1000, 1, 0},
                                                vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        if (withIdle) {
            idle = add(L"Idle", {0x1000, 2, 0});
            // The limits serve twice: relative steps stop at them, and feedback is the position
            // between them, so raw 500 reports 0.25.
            idle->setLimits(Var(uint16_t(0)), Var(uint16_t(2000)));
        }
        gain = add(L"Gain", {0x1010, 4, 0});
        gain->setFloatingRaw(true);
        trim = add(L"Trim", {0x1020, 2, 0});
        // The modifier map index is what lets a linked button program this channel; Idle has none,
        // and a press linked to it does nothing.
        trim->setModifierMapIndex(1);
        calibration = vorncom::Calibration::create(d);
    }
    // The cast relies on append() handing back the object just added, which is a Parameter.
    vorncom::Parameter* add(const wchar_t* name, const vorncom::EcuDataRef& ref) {
        vorncom::Vyn* d = vyn.get();
        return static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(d, String(name), ref)));
    }
};

// Puts a manager on a session whose ECU uses the first definition, with one open fake device,
// "Desk". Derived fixtures prepare their folder or MIDI backend first and then call this SetUp.
class ControllerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The definition goes into the ECU before the session is built on it. The device maker in
        // turn must be set before the first manager.device() call, since that call runs it.
        use(first);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        manager.setDeviceMaker([this](const ControllerDeviceName& name) -> ControllerManager::DevicePtr {
            auto made = std::make_shared<FakeDevice>(name);
            // The flag is read when a device is made, so a test changes opens before it asks the
            // manager for the device. Devices that exist already keep their own copy.
            made->opens = opens;
            ++made_;
            return made;
        });
        manager.setSession(session.get());
        // The cast holds because the maker set above creates nothing but FakeDevice objects.
        device = std::static_pointer_cast<FakeDevice>(manager.device(deskName));
        ASSERT_TRUE(device);
    }
    // Undoes the setup from the outside in: devices close first, the manager lets go of the
    // session before it is destroyed, and the definitions let go of the ECU before the ECU drops
    // its calibration and definition.
    void TearDown() override {
        manager.closeAll();
        manager.setSession(nullptr);
        session.reset();
        for (Definition* d : {&first, &second}) d->vyn->setCalibration(nullptr);
        ecu.setCalibration(nullptr);
        ecu.setVyn(nullptr);
        // The notification controller is shared by the whole process. An error left showing would
        // spoil the next test that counts notifications.
        for (const auto& n : gui::wx::NotificationController::instance().notifications())
            gui::wx::closeNotification(n);
    }
    // Switches the ECU to another definition. The old definition is detached first, and the new
    // one is pointed at the ECU only once the ECU has both definition and calibration. On the
    // first call there is no old definition, hence the check.
    void use(Definition& d) {
        if (ecu.definition().get()) ecu.definition()->setCalibration(nullptr);
        ecu.setCalibration(nullptr);
        ecu.setVyn(d.vyn.get());
        ecu.setCalibration(d.calibration.get());
        d.vyn->setCalibration(&ecu);
    }
    // Builds a new target on each call. It still finds entries in targets(), because targets are
    // compared by what they name and not by instance.
    ControllerTarget targetOf(vorncom::MetaObject* object) {
        ControllerTarget t;
        t.setObject(object);
        return t;
    }
    int64_t raw(vorncom::MetaObject* o) { return o->getRaw().signedPayload(); }

    // Declared before the ECU and the manager, and therefore destroyed after them, since members
    // go in reverse order.
    Definition first{true};
    Definition second{false};
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    ControllerManager manager;
    ControllerDeviceName deskName{"Desk", ControllerDeviceType::Midi, "desk-1"};
    std::shared_ptr<FakeDevice> device;
    bool opens = true;
    // Counts the maker's calls. It is 1 after SetUp, which lets a test show that nothing opened or
    // made a further device.
    int made_ = 0;
};

TEST_F(ControllerManagerTest, MovementsScaleIntoRawValues) {
    struct Case {
        const char* what;
        bool floating;
        ControllerScale scale;
        bool relative;
        // Signed detents for a relative case, where centre is ignored, or the control's position
        // for an absolute one.
        int delta_or_value;
        int centre;
        double start;
        double expected;
    };
    // The product is cut towards zero: 3 x 2.5 = 7.5 gives 7 steps, 1 x 0.2 gives none. Absolute
    // values on a floating object keep the fraction, 101 x 0.5 = 50.5, but relative movement goes
    // in whole steps even there: 3 x 0.5 = 1.5 is one step, so 2 becomes 3. From 10, going back 50
    // stops at 0 and does not wrap around the unsigned value.
    const Case cases[] = {
        {"3 detents x 2.5 truncate to 7 steps", false, {2.5, false}, true, 3, 0, 100, 107},
        {"one detent x 0.2 is no step", false, {0.2, false}, true, 1, 0, 100, 100},
        {"steps back", false, {1.0, false}, true, -4, 0, 100, 96},
        {"steps stop at the lower limit", false, {1.0, false}, true, -50, 0, 10, 0},
        {"absolute, zero-centred", false, {1.0, true}, false, 100, 64, 5, 36},
        {"absolute", false, {1.0, false}, false, 100, 64, 5, 100},
        {"absolute, scaled and truncated", false, {0.5, false}, false, 101, 64, 5, 50},
        {"absolute to a floating object", true, {0.5, false}, false, 101, 64, 5, 50.5},
        {"relative on a floating object", true, {0.5, false}, true, 3, 0, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorncom::Parameter* object = c.floating ? first.gain : first.idle;
        // The start value is given in the object's own raw type, double for Gain and uint16_t for
        // Idle.
        ASSERT_TRUE(object->setRaw(c.floating ? Var(c.start) : Var(uint16_t(c.start))));
        const ControllerSignalID id = c.relative ? encoder(5) : cc(5);
        manager.link(device, id, kNone, targetOf(object), c.scale);
        if (c.relative)
            device->turn(5, c.delta_or_value);
        else
            device->move(5, c.delta_or_value, c.centre);
        EXPECT_DOUBLE_EQ(object->getRaw().toDouble(), c.expected);
        // Each case links anew with its own scale, so the link is removed before the next one uses
        // the same index.
        manager.unlinkTarget(targetOf(object));
    }
}

TEST_F(ControllerManagerTest, LinkingAnEncoderFreesItsPushButtonFromOtherTargets) {
    // The push button is Trim's only link, so freeing it must also remove Trim from the targets.
    manager.link(device, kNone, push(2), targetOf(first.trim), {});
    manager.link(device, cc(9), push(3), targetOf(first.gain), {});
    std::vector<std::pair<ControllerSignalID, String>> unlinked;
    // The connection object is kept in a local so that recording lasts for the rest of the test.
    SignalConnection recording = manager.unlinked.connect([&](ControllerManager::DevicePtr, ControllerSignalID id, ControllerTarget t) {
        unlinked.emplace_back(id, t.name);
    });
    // The new link names button 7 as its button, not the encoder's own push button. push(2) is
    // freed all the same, because its encoder now belongs to Idle.
    manager.link(device, encoder(2), button(7), targetOf(first.idle), {});
    ASSERT_EQ(unlinked.size(), 1u);
    EXPECT_EQ(unlinked[0].first, push(2));
    EXPECT_EQ(unlinked[0].second, String("Trim"));
    EXPECT_EQ(manager.targets().count(targetOf(first.trim)), 0u);
    // Other encoders' buttons stay where they are.
    EXPECT_EQ(manager.targets().count(targetOf(first.gain)), 1u);
    // A reference to the manager's own map, not a copy.
    const auto& links = manager.devices().at(ControllerDeviceKey::of(deskName)).links;
    EXPECT_EQ(links.count(push(3)), 1u);
    EXPECT_EQ(links.count(encoder(2)), 1u);
    EXPECT_EQ(links.count(button(7)), 1u);

    // The target loses its entry only with its last link.
    manager.unlinkSignal(ControllerDeviceKey::of(deskName), button(7));
    EXPECT_EQ(manager.targets().count(targetOf(first.idle)), 1u);
    manager.unlinkSignal(ControllerDeviceKey::of(deskName), encoder(2));
    EXPECT_EQ(manager.targets().count(targetOf(first.idle)), 0u);
}

TEST_F(ControllerManagerTest, ALinkWithoutItsObjectWaitsForADefinitionThatHasIt) {
    ASSERT_TRUE(first.idle->setRaw(Var(uint16_t(100))));
    // Taken while Idle is in use. It later serves as the key to look the target up after the
    // object itself has gone.
    const ControllerTarget idle = targetOf(first.idle);
    manager.link(device, encoder(1), kNone, idle, {});
    device->turn(1, 1);
    EXPECT_EQ(raw(first.idle), 101);

    use(second);
    // The reference is read again after the definition comes back, so it also shows that the
    // switch keeps the device's entry and its link.
    const auto& links = manager.devices().at(ControllerDeviceKey::of(deskName)).links;
    ASSERT_EQ(links.count(encoder(1)), 1u);
    EXPECT_FALSE(links.at(encoder(1))->target.isBound());
    EXPECT_EQ(manager.targets().count(idle), 1u);
    device->turn(1, 5);  // nothing to move, nothing breaks

    use(first);
    EXPECT_TRUE(links.at(encoder(1))->target.isBound());
    device->turn(1, 2);
    // 101 + 2 = 103. The five detents turned while the object was missing are dropped, not saved
    // up, and the first calibration kept its 101 while the other was in use.
    EXPECT_EQ(raw(first.idle), 103);
}

TEST_F(ControllerManagerTest, FeedbackFollowsEveryChangeOfALinkedObject) {
    manager.link(device, cc(4), kNone, targetOf(first.idle), {1.0, false});
    manager.link(device, cc(6), kNone, targetOf(first.gain), {2.0, true});
    // Linking has already sent feedback for both controls; from here on only the changes count.
    device->feedback.clear();
    ASSERT_TRUE(first.idle->setRaw(Var(uint16_t(500))));
    // One entry, not two: Gain is linked as well, but its bytes did not change.
    ASSERT_EQ(device->feedback.size(), 1u);
    EXPECT_EQ(device->feedback[0].first, cc(4));
    EXPECT_NEAR(device->feedback[0].second.value, 0.25, 1e-9);
    EXPECT_FALSE(device->feedback[0].second.zeroCentred);

    // A value the device moved comes back too.
    device->feedback.clear();
    // The fake is not bound to 7-bit values, so 1000 arrives whole, becomes raw 1000 of 2000, and
    // returns as 0.5.
    device->move(4, 1000, 64);
    ASSERT_EQ(device->feedback.size(), 1u);
    EXPECT_NEAR(device->feedback[0].second.value, 0.5, 1e-9);

    // Memory no link watches sends nothing.
    device->feedback.clear();
    ASSERT_TRUE(first.trim->setRaw(Var(uint16_t(3))));
    EXPECT_TRUE(device->feedback.empty());
}

TEST(ControllerFeedbackTest, FractionsScaleAndCentre) {
    struct Case {
        double fraction;
        ControllerScale scale;
        double value;
        bool centred;
    };
    // The result is (fraction - 0.5 if centred) / multiplier: (0 - 0.5) / 2 = -0.25, and 0.75 /
    // 0.5 = 1.5, which is not cut off at 1. A multiplier of zero counts as 1, so nothing is
    // divided by zero.
    const Case cases[] = {{0.0, {1.0, false}, 0.0, false}, {0.0, {1.0, true}, -0.5, true},
                          {0.0, {2.0, true}, -0.25, true}, {1.0, {0.0, false}, 1.0, false},
                          {0.75, {0.5, false}, 1.5, false}, {0.75, {1.0, true}, 0.25, true}};
    for (const Case& c : cases) {
        const ControllerFeedback f = controllerFeedback(c.fraction, c.scale);
        EXPECT_DOUBLE_EQ(f.value, c.value);
        EXPECT_EQ(f.zeroCentred, c.centred);
    }
}

// The feedback sent on linking already carries the link's scale.
TEST_F(ControllerManagerTest, AnObjectWithAnEmptyRangeGetsTheBottomOfTheScale) {
    // Equal limits leave a range of zero, over which no position can be computed. The fraction is
    // then taken as 0, and the centred scale turns it into (0 - 0.5) / 1 = -0.5.
    first.gain->setLimits(Var(1.0), Var(1.0));
    device->feedback.clear();
    manager.link(device, cc(6), kNone, targetOf(first.gain), {1.0, true});
    ASSERT_EQ(device->feedback.size(), 1u);
    EXPECT_DOUBLE_EQ(device->feedback[0].second.value, -0.5);
}

TEST_F(ControllerManagerTest, ButtonsProgramModifierChannelsOnPressOnly) {
    std::vector<vorncom::Parameter*> programmed;
    // The programmer is set through a free function, not on the manager, and this one refers to a
    // local vector. It is therefore taken out again at the end of the test.
    setControllerMapProgrammer([&](vorncom::Parameter* p) { programmed.push_back(p); });
    manager.link(device, kNone, button(1), targetOf(first.trim), {});
    manager.link(device, kNone, button(2), targetOf(first.idle), {});
    // Neither may program anything: the first is the release of a button linked to a modifier
    // channel, the second a press linked to a channel without a modifier map.
    device->press(1, false);
    device->press(2, true);
    EXPECT_TRUE(programmed.empty());
    device->press(1, true);
    ASSERT_EQ(programmed.size(), 1u);
    EXPECT_EQ(programmed[0], first.trim);
    setControllerMapProgrammer(nullptr);
}

TEST_F(ControllerManagerTest, ADeviceThatFailsToOpenIsReportedOnceAndKeepsItsLinks) {
    // A link on a device that works. It is there to show at the end that Unlink touches only the
    // device the error is about.
    manager.link(device, encoder(1), kNone, targetOf(first.idle), {});
    const ControllerDeviceName other{"Box", ControllerDeviceType::Midi, "box-9"};
    opens = false;
    EXPECT_FALSE(manager.device(other));
    std::shared_ptr<Notification> shown = manager.errorNotification();
    // Held for the whole test, since both of its actions are called later: actions[0] unlinks and
    // actions[1] retries.
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->message.Find("Failed to open controller: Box"), wxNOT_FOUND);
    EXPECT_NE(shown->message.Find("Unique ID: box-9"), wxNOT_FOUND);
    ASSERT_EQ(shown->actions.size(), 2u);
    // A second failure for the same device must not add a second notification.
    EXPECT_FALSE(manager.device(other));
    EXPECT_EQ(gui::wx::NotificationController::instance().notifications().size(), 1u);

    // Retry opens it once it can be opened.
    opens = true;
    shown->actions[1].callback();
    EXPECT_TRUE(manager.devices().at(ControllerDeviceKey::of(other)).device);

    // Unlink forgets the device's links; the entry stays.
    manager.link(manager.device(other), encoder(3), kNone, targetOf(first.gain), {});
    // The saver is set only after the link was made, so the single save counted below comes from
    // the Unlink action.
    int saves = 0;
    manager.setSaver([&] { ++saves; });
    shown->actions[0].callback();
    EXPECT_TRUE(manager.devices().at(ControllerDeviceKey::of(other)).links.empty());
    EXPECT_EQ(manager.targets().count(targetOf(first.gain)), 0u);
    EXPECT_EQ(manager.targets().count(targetOf(first.idle)), 1u);
    EXPECT_EQ(saves, 1);
}

TEST_F(ControllerManagerTest, OnlyControllerHardwareComingOrGoingChangesTheLists) {
    int changes = 0;
    SignalConnection counting = manager.changed.connect([&] { ++changes; });
    struct Case {
        uint16_t vendor, product;
        bool changes;
    };
    // Vendor and product must match together: 0x0B33 counts with 0x0020 but not with 0x0021.
    const Case cases[] = {{0x0B33, 0x0020, true}, {0x16D0, 6, true}, {0x0B33, 0x0021, false}, {0x0403, 0x6001, false}};
    for (const Case& c : cases) {
        changes = 0;
        manager.onUsbDeviceChange(c.vendor, c.product);
        EXPECT_EQ(changes > 0, c.changes) << std::hex << c.vendor << ":" << c.product;
    }
    // Still the one device from SetUp: a change in the lists makes no new device.
    EXPECT_EQ(made_, 1);
}

// Turns the model into "name/kind" strings, from display columns 0 and 1, so that order and
// content are compared in one go.
std::vector<std::string> rows(const LinkedControllersModel& model) {
    std::vector<std::string> out;
    for (int r = 0; r < model.count(); ++r)
        out.push_back(toUtf8(model.traits.getDisplayText(model.items[size_t(r)], 0)) + "/" +
                      toUtf8(model.traits.getDisplayText(model.items[size_t(r)], 1)));
    return out;
}

TEST_F(ControllerManagerTest, TheLinkedModelListsTargetsByNameThenKind) {
    LinkedControllersModel& model = manager.linkedModel();
    std::vector<std::pair<int, int>> inserted;
    // Inside the lambda, first and last are row numbers; first hides the fixture's definition of
    // the same name.
    SignalConnection watching =
        model.rowsInserted->connect([&](const ModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    // Two links, one for the value and one for the button, but a single row: the model lists
    // targets, not links.
    manager.link(device, encoder(1), button(1), targetOf(first.idle), {});
    manager.link(device, encoder(2), kNone, targetOf(first.trim), {});
    // A name before every other one goes in as row 0, touching no other row.
    inserted.clear();
    manager.link(device, cc(3), kNone, targetOf(first.gain), {});
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0], std::make_pair(0, 0));
    // One name of two kinds: two rows, ordered by kind number.
    ControllerTarget sameName;
    sameName.name = String("Idle");
    sameName.type = vorncom::kObjMap;
    manager.link(device, cc(4), kNone, sameName, {});
    // The expected texts come from the same function that names the kinds, so the test does not
    // depend on their wording.
    const std::string channel = toUtf8(vorncom::vynObjectTypeName(vorncom::kObjChannel));
    const std::string map = toUtf8(vorncom::vynObjectTypeName(vorncom::kObjMap));
    EXPECT_EQ(rows(model), (std::vector<std::string>{"Gain/" + channel, "Idle/" + channel, "Idle/" + map,
                                                     "Trim/" + channel}));
    // The map of that name does not exist: listed all the same.
    EXPECT_FALSE(manager.devices().at(ControllerDeviceKey::of(deskName)).links.at(cc(4))->target.isBound());

    // The button goes, the value stays: the row stays; the last link takes it.
    manager.unlinkSignal(ControllerDeviceKey::of(deskName), button(1));
    EXPECT_EQ(model.count(), 4);
    manager.unlinkSignal(ControllerDeviceKey::of(deskName), encoder(1));
    EXPECT_EQ(rows(model), (std::vector<std::string>{"Gain/" + channel, "Idle/" + map, "Trim/" + channel}));
    manager.clear();
    EXPECT_EQ(model.count(), 0);
}

namespace fs = boost::filesystem;

// The definition is "Bench" at 2v10; its folder holds the files a test
// writes.
class ControllerFilesTest : public ControllerManagerTest {
protected:
    // The folder, the files' place and the version are set before the base SetUp puts the
    // definition to use. The unique name keeps test runs that overlap apart.
    void SetUp() override {
        root = fs::temp_directory_path() / fs::unique_path("controllers-%%%%-%%%%");
        fs::create_directories(root / "Bench");
        ControllerManager::setControllersFolder(nativepath::fromPath(root));
        first.vyn->setVersion(String("2v10"));
        ControllerManagerTest::SetUp();
    }
    // The controllers folder is static and outlives the manager, so it is reset here. The files go
    // last, after the manager has closed its devices.
    void TearDown() override {
        ControllerManagerTest::TearDown();
        ControllerManager::setControllersFolder(String());
        fs::remove_all(root);
    }
    // The stream is a temporary: it closes at the end of the statement, so the whole text is in
    // the file when this returns.
    void write(const std::string& name, const std::string& text) { std::ofstream(root / "Bench" / name) << text; }
    // A file that does not exist gives an empty string, so a check for non-empty text also checks
    // that the file was written.
    std::string read(const std::string& name) {
        std::ifstream in(root / "Bench" / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path root;
};

// Covers what loading has to cope with: the type in either case ("midi", "Midi"), a stored name
// that differs from the device's, a device without a name, a link without a scale, an object that
// no definition has, and a device type that is unknown.
constexpr const char* kTwoDevices = R"(<?xml version="1.0"?>
<ctrl><cm>
  <device type="midi" dev="desk-1" name="Old name">
    <link type="Encoder" index="1" channel="0"><object name="Idle" type="Channel"/><scale multiplier="2.5" zero_center="false"/></link>
    <link type="CC" index="3" channel="0"><object name="Gone" type="Channel"/></link>
  </device>
  <device type="Midi" dev="unplugged">
    <link type="CC" index="9" channel="1"><object name="Gain" type="Channel"/><scale multiplier="1" zero_center="true"/></link>
  </device>
  <device type="Foo" dev="x"><link type="CC" index="1" channel="0"><object name="Idle" type="Channel"/></link></device>
</cm></ctrl>
)";

TEST_F(ControllerFilesTest, AVersionWithoutAFileBorrowsTheNearestAndKeepsItAsItsOwn) {
    write("2v05.xml", "<ctrl><cm/></ctrl>");
    // The links expected below stand only in this file, so it is the one borrowed, although 2v05
    // is nearer by number; that file lists no devices.
    write("2v20.xml", kTwoDevices);
    opens = true;
    manager.loadConfiguration();
    EXPECT_FALSE(manager.errorNotification());
    // Unknown types are skipped; the unplugged device keeps its links.
    ASSERT_EQ(manager.devices().size(), 2u);
    const auto& desk = manager.devices().at({ControllerDeviceType::Midi, "desk-1"});
    ASSERT_TRUE(desk.device);
    ASSERT_EQ(desk.links.size(), 2u);
    EXPECT_TRUE(desk.links.at(encoder(1))->target.isBound());
    EXPECT_FALSE(desk.links.at(cc(3))->target.isBound());  // listed, waiting for its object
    // Idle, Gone and Gain. The link under the unknown type names Idle too but is not read.
    EXPECT_EQ(manager.targets().size(), 3u);

    // The loaded link works at its stored scale.
    ASSERT_TRUE(first.idle->setRaw(Var(uint16_t(10))));
    std::static_pointer_cast<FakeDevice>(desk.device)->turn(1, 3);
    // 3 x 2.5 = 7.5, cut to 7 steps, and 10 + 7 = 17.
    EXPECT_EQ(raw(first.idle), 17);

    // Saved under its own version, the other versions untouched.
    const std::string own = read("2v10.xml");
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own.find("dev=\"unplugged\""), std::string::npos) << own;
    EXPECT_NE(own.find("name=\"Gone\""), std::string::npos) << own;
    EXPECT_EQ(own.find("Foo"), std::string::npos) << own;
    EXPECT_EQ(read("2v05.xml"), "<ctrl><cm/></ctrl>");
}

TEST_F(ControllerFilesTest, UnplugAndReloadLosesNoLink) {
    write("2v10.xml", kTwoDevices);
    manager.loadConfiguration();
    manager.saveConfiguration();
    // A second manager reads what the first one saved, so nothing can survive merely by staying in
    // memory.
    ControllerManager again;
    again.setDeviceMaker([](const ControllerDeviceName& name) {
        auto d = std::make_shared<FakeDevice>(name);
        d->opens = false;  // every device gone now
        return d;
    });
    again.setSession(session.get());
    again.loadConfiguration();
    ASSERT_EQ(again.devices().size(), 2u);
    // Both entries exist without a device. Their links must be written back by the save that
    // follows.
    for (const auto& [key, entry] : again.devices()) EXPECT_FALSE(entry.device);
    again.saveConfiguration();
    // Detached from the session by hand, because this manager is not covered by the fixture's
    // TearDown.
    again.setSession(nullptr);
    const std::string saved = read("2v10.xml");
    // The multiplier is matched without its closing quote, so further digits after 2.5 would pass.
    for (const char* text : {"desk-1", "unplugged", "Idle", "Gone", "Gain", "multiplier=\"2.5"})
        EXPECT_NE(saved.find(text), std::string::npos) << text << " in " << saved;
}

TEST_F(ControllerFilesTest, NoLinksAndNoFileWritesNothingAndClearingEmptiesTheFile) {
    manager.saveConfiguration();
    EXPECT_FALSE(fs::exists(root / "Bench" / "2v10.xml"));
    manager.link(device, encoder(1), kNone, targetOf(first.idle), {});
    manager.saveConfiguration();
    EXPECT_NE(read("2v10.xml").find("Idle"), std::string::npos);
    manager.clear();
    // Once a file exists, an empty set of links must be saved too; otherwise the next load would
    // bring the cleared links back.
    manager.saveConfiguration();
    const std::string empty = read("2v10.xml");
    EXPECT_NE(empty.find("<cm"), std::string::npos);
    EXPECT_EQ(empty.find("device"), std::string::npos) << empty;
}

// A definition's name and version become one folder and one file below the
// controllers folder, whatever they hold; the file written is read back.
TEST_F(ControllerFilesTest, NameAndVersionStayInsideTheControllersFolder) {
    // Slashes and dots each become an underscore, so "../escaped" turns into three underscores and
    // the word, and "../../out" begins with six. Outer spaces are dropped, and an empty version
    // gives controllers.xml.
    const struct {
        const wchar_t* name;
        const wchar_t* version;
        const char* file;  // relative to the controllers folder
    } cases[] = {
        {L"../escaped", L"1v00", "___escaped/1v00.xml"},
        {L"a/b/c", L"2v10", "a_b_c/2v10.xml"},
        {L"Bench", L"../../out", "Bench/______out.xml"},
        {L"..", L"sub/x", "__/sub_x.xml"},
        {L" Bench ", L"2.10", "Bench/2_10.xml"},
        {L"Bench", L"", "Bench/controllers.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(String(c.name)) + " " + toUtf8(String(c.version)));
        first.vyn->setName(String(c.name));
        first.vyn->setVersion(String(c.version));
        manager.link(device, encoder(1), kNone, targetOf(first.idle), {});
        manager.saveConfiguration();
        const fs::path expected = root / c.file;
        EXPECT_TRUE(fs::is_regular_file(expected)) << expected;
        EXPECT_EQ(toUtf8(manager.configurationPath()), expected.string());
        // With memory emptied first, the link found after loading can only have come from the
        // file.
        manager.clear();
        manager.loadConfiguration();
        EXPECT_EQ(manager.targets().count(targetOf(first.idle)), 1u);
        manager.clear();
        // With an error code, removing a file that was not written does not throw, and the
        // remaining cases still run.
        boost::system::error_code ec;
        fs::remove(expected, ec);
    }
    // Each file was the one written: none is left below the folder.
    std::size_t files = 0;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) files += fs::is_regular_file(it->path());
    EXPECT_EQ(files, 0u);
}

TEST_F(ControllerFilesTest, ACorruptFileIsShownAndKeepsWhatWasRead) {
    // The cut falls inside the start tag of the second link, so the parser meets a complete
    // Encoder link before the text breaks off.
    write("2v10.xml", std::string(kTwoDevices).substr(0, 260));
    EXPECT_NO_THROW(manager.loadConfiguration());
    std::shared_ptr<Notification> shown = manager.errorNotification();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->message.Find("An error occurred whilst loading controllers:"), wxNOT_FOUND);
    // The program goes on: linking and saving still work.
    ControllerManager::DevicePtr d = manager.device(deskName);
    manager.link(d, encoder(4), kNone, targetOf(first.gain), {});
    EXPECT_EQ(manager.targets().count(targetOf(first.gain)), 1u);
}

// The program's own MIDI devices over the replaying backend.
class ControllerManagerMidiTest : public ControllerManagerTest {
protected:
    // The backend, the clock and both ports are in place before the base SetUp runs. That still
    // makes its "Desk" device with the fake maker; the maker is taken out afterwards, so later
    // devices are real MIDI controllers.
    void SetUp() override {
        setMidiBackend(&backend);
        MidiControllerTimer::instance().setClock([this] { return now; });
        in = backend.addPort("Knobs", true);
        out = backend.addPort("Knobs", false);
        ControllerManagerTest::SetUp();
        manager.setDeviceMaker(nullptr);
    }
    // The base closes the devices while the backend still exists. Clock and backend come out next,
    // since both refer to this fixture, which is about to be destroyed.
    void TearDown() override {
        ControllerManagerTest::TearDown();
        MidiControllerTimer::instance().setClock(nullptr);
        setMidiBackend(nullptr);
    }
    ReplayMidiBackend backend;
    // The time the MIDI timer sees. It stands still unless a test changes it.
    double now = 50.0;
    int in = -1, out = -1;
    const ControllerDeviceName knobs{"Knobs", ControllerDeviceType::Midi, "Knobs"};
};

TEST_F(ControllerManagerMidiTest, AReplayedControlChangeMovesTheValueAndTheKnobFollows) {
    ControllerManager::DevicePtr midi = manager.device(knobs);
    ASSERT_TRUE(midi);
    // The channel in the id counts from zero, as in the status byte: 0xB2 below is a control
    // change on channel 2, controller 7.
    manager.link(midi, ControllerSignalID{ControllerSignalType::CC, 2, 7, 0}, kNone, targetOf(first.idle), {10.0, false});
    backend.port(out).shorts.clear();
    backend.queue(in, {midiWord(0xB2, 7, 50)});
    // Queued input is handled only when polled, so the test decides when the message arrives: 50 x
    // 10 = 500.
    MidiControllerTimer::instance().pollAll();
    EXPECT_EQ(raw(first.idle), 500);
    // 500 of 2000 is a quarter; the scale's 1/10 brings it to 0.025 of 127.
    ASSERT_FALSE(backend.port(out).shorts.empty());
    EXPECT_EQ(backend.port(out).shorts.back(), midiWord(0xB2, 7, feedbackValue7({0.025, false})));
}

TEST_F(ControllerManagerMidiTest, ASoundDeviceChangeReopensTheMidiDevicesAndDismissesTheError) {
    ControllerManager::DevicePtr midi = manager.device(knobs);
    ASSERT_TRUE(midi);
    manager.link(midi, ControllerSignalID{ControllerSignalType::CC, 0, 1, 0}, kNone, targetOf(first.idle), {});
    // No port has this name, so opening fails and leaves an error showing.
    EXPECT_FALSE(manager.device({"Gone", ControllerDeviceType::Midi, "Gone"}));
    ASSERT_TRUE(manager.errorNotification());
    const int inits = backend.initializeCalls;
    std::weak_ptr<ControllerDevice> before = midi;
    // The test gives up its own reference; otherwise the old device would live on and the expiry
    // check further down could not succeed.
    midi.reset();
    manager.onSoundDeviceChange();
    EXPECT_GT(backend.initializeCalls, inits);
    // Holds if no error is left or if the one showing mentions "Gone". It fails if the reopening
    // reports some other device, such as the knobs.
    EXPECT_FALSE(manager.errorNotification() && manager.errorNotification()->message.Find("Gone") == wxNOT_FOUND);
    ControllerManager::DevicePtr again = manager.devices().at(ControllerDeviceKey::of(knobs)).device;
    ASSERT_TRUE(again);
    EXPECT_TRUE(before.expired());
    backend.queue(in, {midiWord(0xB0, 1, 42)});
    MidiControllerTimer::instance().pollAll();
    // The link was never made again by the test, yet it moves the value through the new device: 42
    // at the default scale of 1.
    EXPECT_EQ(raw(first.idle), 42);
}

// Device events a test queues; readable while one waits.
class QueuedDeviceEvents : public IDeviceEventSource {
public:
    QueuedDeviceEvents() {
        int fds[2];
        // Non-blocking, so a read with nothing waiting returns at once instead of hanging the
        // test.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_read = fds[0];
            m_write = fds[1];
        }
    }
    ~QueuedDeviceEvents() override {
        ::close(m_read);
        ::close(m_write);
    }
    int descriptor() const override { return m_read; }
    // Each event has one byte in the pipe, and both are taken together. The descriptor therefore
    // stops being readable exactly when the queue is empty.
    bool next(platform::DeviceEvent& event) override {
        char byte = 0;
        if (m_events.empty() || ::read(m_read, &byte, 1) != 1) return false;
        event = m_events.front();
        m_events.pop_front();
        return true;
    }
    void push(const platform::DeviceEvent& event) {
        // The event is queued before its byte is written, so a readable descriptor has an event
        // behind it.
        m_events.push_back(event);
        const char byte = 1;
        EXPECT_EQ(::write(m_write, &byte, 1), 1);
    }

private:
    std::deque<platform::DeviceEvent> m_events;
    int m_read = -1;
    int m_write = -1;
};

TEST_F(ControllerManagerMidiTest, DevicesComingAndGoingReachTheManagerThroughTheNotifier) {
    // The factory hands the queue over to the manager and keeps only this plain pointer for
    // pushing events. It is valid as long as the manager keeps the source.
    QueuedDeviceEvents* events = nullptr;
    manager.watchDevices([&] {
        auto queue = std::make_unique<QueuedDeviceEvents>();
        events = queue.get();
        return queue;
    });
    ASSERT_TRUE(manager.deviceNotifier() && events);
    ControllerManager::DevicePtr midi = manager.device(knobs);
    ASSERT_TRUE(midi);
    manager.link(midi, ControllerSignalID{ControllerSignalType::CC, 0, 1, 0}, kNone, targetOf(first.idle), {});
    std::weak_ptr<ControllerDevice> before = midi;
    midi.reset();
    int changes = 0;
    SignalConnection counting = manager.changed.connect([&] { ++changes; });

    // A jog/shuttle unit plugged in: the lists are told, MIDI stays open.
    platform::DeviceEvent unit;
    unit.action = platform::DeviceAction::Add;
    unit.subsystem = "usb";
    unit.deviceType = "usb_device";
    unit.hasUsbIds = true;
    unit.vendorId = 0x0B33;
    unit.productId = 0x0020;
    events->push(unit);
    // Noted so that the two events can be told apart: the first must leave the count alone, the
    // second must raise it.
    const int inits = backend.initializeCalls;
    ASSERT_TRUE(manager.deviceNotifier()->pumpMessages());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(backend.initializeCalls, inits);
    EXPECT_FALSE(before.expired());

    // A sound card removed: the MIDI devices are made again, links kept.
    platform::DeviceEvent card;
    // No USB ids are set here: the subsystem alone marks this as a sound change.
    card.action = platform::DeviceAction::Remove;
    card.subsystem = "sound";
    events->push(card);
    ASSERT_TRUE(manager.deviceNotifier()->pumpMessages());
    EXPECT_GT(backend.initializeCalls, inits);
    EXPECT_TRUE(before.expired());
    backend.queue(in, {midiWord(0xB0, 1, 77)});
    MidiControllerTimer::instance().pollAll();
    EXPECT_EQ(raw(first.idle), 77);
}

TEST_F(ControllerManagerMidiTest, AFailedReopenIsShownAndThrowsNothing) {
    ASSERT_TRUE(manager.device(knobs));
    // Set after the device has opened, so only the reopening fails.
    backend.initializeResult = -10000;
    EXPECT_NO_THROW(manager.onSoundDeviceChange());
    std::shared_ptr<Notification> shown = manager.errorNotification();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->message.Find("Controller Error"), wxNOT_FOUND);
    // Put back so that TearDown closes the devices on a backend that works.
    backend.initializeResult = 0;
}

}  // namespace
}  // namespace vorn
