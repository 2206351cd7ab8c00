// The object value steps over a definition built in code and an in-memory
// calibration behind an ECU session object: Set writes through macros,
// Get reads text, raw and real numbers into variables, Wait follows the
// session's change signals with one or two comparisons, a change or a
// timeout; the failures of each, the descriptions and a saved step read
// back.
#include "app/base/sequencer/SeqObjectItems.h"
#include "app/base/sequencer/tests/SequencerFixture.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveXml.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vorn::seq_tests {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;
using vorncom::Var;

// Runs the set, get and wait steps in a real sequencer against one object of an in-memory session.
// ObjectWorld joins the two: its constructor hands the session to the sequencer's environment, and
// the probe step then offers the object lists from which idle() makes a reference. Tests add a
// step, set it up, run it while pumping the event loop, and then check its state, message, output
// variable or the object's value. Waits that must see a change are started directly through the
// controller, because run() would not return before they had ended.
struct ObjectWorld {
    ObjectWorld() {
        // "Idle Control" reads as half its stored byte.
        w.idle->setMultiplier(Var(0.5));
        // Written after the multiplier is in place, so 10 is the real value and the stored byte
        // becomes 20.
        w.idle->setText(String("10"), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
        s.env->setSession(w.session.get(), w.session.get());
    }
    template <class T>
    T* add(const char* name) {
        // The returned plain pointer stays usable after the local SeqItemPtr is gone because the
        // model keeps the appended item.
        auto* step = new T(s.model.get());
        step->setName(String(name));
        SeqItemPtr item(step);
        s.model->appendItem(item);
        return step;
    }
    // The first of the probe's lists that resolves the object wins. The environment must have its
    // session by then: without one the probe has no lists, and the result is an empty reference.
    ModelIdMetaObject idle() const {
        for (AbstractMetaObjectListModel* list : probe->objectModels()) {
            const ModelIdMetaObject found = MultiMetaObjectPropertyPolicy({list}).resolve(
                metaObjectModelId(*list), MetaObjectRef::fromObject(w.idle));
            if (found.object) return found;
        }
        return ModelIdMetaObject();
    }
    double idleReal() const {
        Var v;
        w.idle->getReal(v, vorncom::SiteIndex::empty(), nullptr, &w.ecu);
        return v.toDouble();
    }
    void setIdle(const char* text) {
        // A failed ASSERT here leaves only this helper. The calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(w.idle->setText(String(text), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu));
    }
    // Runs the step alone; true once the run has ended.
    bool run(SeqItem* step, std::chrono::milliseconds limit = 10s) {
        // runSingle only starts the step, and the loop is then pumped until the controller is
        // idle. A false result means the limit passed with the step still running; nothing here
        // cancels it.
        s.controller->runSingle(s.model->indexOf(step));
        return runLoopUntil([this] { return !s.controller->running(); }, limit);
    }

    // Members are destroyed in reverse order, so the sequencer goes before the world whose session
    // and objects its steps refer to.
    tables_test::ItemGridWorld w;
    Sequencer s;
    // Must stay below the sequencer: its initializer calls add(), which already uses the model.
    SeqItemGetObjectValue* probe = add<SeqItemGetObjectValue>("Probe");
};

TEST(SeqObjectValue, TheStepsPickFromTheSessionsParametersAndOptionsAndAreRegistered) {
    ObjectWorld world;
    const std::vector<AbstractMetaObjectListModel*> lists = world.probe->objectModels();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(utf8(metaObjectModelId(*lists[0])), "Channel");
    EXPECT_EQ(utf8(metaObjectModelId(*lists[1])), "Option");
    EXPECT_EQ(world.idle().object, world.w.idle);
    for (const char* kind : {"SeqItemSetObjectValue", "SeqItemGetObjectValue", "SeqItemWaitObjectValue"}) {
        SeqItem* made = SeqItemFactory::instance().create(String(kind), world.s.model.get());
        ASSERT_NE(made, nullptr) << kind;
        // Holds the created step for the rest of the pass, since it is not appended to a model
        // that would keep it.
        SeqItemPtr held(made);
        EXPECT_NE(dynamic_cast<SeqObjectValueItem*>(made), nullptr) << kind;
    }
    // Without a session there is nothing to pick from.
    world.s.env->setSession(nullptr, nullptr);
    EXPECT_TRUE(world.probe->objectModels().empty());
}

TEST(SeqObjectValue, SetWritesTheExpandedTextOrSaysWhyNot) {
    struct Case {
        const char* value;
        bool withObject;
        SeqItemState state;
        const char* message;
        // Each case starts from 5, so 5.0 here means that the failed step wrote nothing.
        double idleAfter;
    };
    // "$(speed)" expands to 12 and is written. "$(speed" is not closed, so it fails as a macro
    // before the object is touched, while "fast" expands to itself and is turned down by the
    // object.
    const Case cases[] = {
        {"$(speed)", true, SeqItemState::Passed, "", 12.0},
        {"7", true, SeqItemState::Passed, "", 7.0},
        {"$(speed", true, SeqItemState::Failed, "Macro processing failed.", 5.0},
        {"12", false, SeqItemState::Failed, "No object selected", 5.0},
        {"fast", true, SeqItemState::Failed, "Failed to set object value to: fast", 5.0},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the value, variable and reference of one case out of the
        // next.
        ObjectWorld world;
        world.setIdle("5");
        world.s.env->setVariable(String("speed"), Variant(12));
        auto* set = world.add<SeqItemSetObjectValue>("Set");
        if (c.withObject) set->setObjectReference(world.idle());
        set->setValueText(String(c.value));
        ASSERT_TRUE(world.run(set)) << c.value;
        EXPECT_EQ(set->state(), c.state) << c.value;
        EXPECT_EQ(utf8(set->resultMessage()), c.message) << c.value;
        EXPECT_DOUBLE_EQ(world.idleReal(), c.idleAfter) << c.value;
    }
}

TEST(SeqObjectValue, GetStoresTheTextOrTheRawOrRealNumber) {
    ObjectWorld world;
    world.setIdle("100");  // stored as 200
    auto* get = world.add<SeqItemGetObjectValue>("Get");
    get->setObjectReference(world.idle());
    get->setOutputVariable(String("out"));
    struct Case {
        SeqObjectValueType type;
        Variant expected;
    };
    String text;
    // The expected text comes from the object itself; the check after the loop pins it to "100".
    world.w.idle->getText(text, vorncom::SiteIndex::empty(), nullptr, &world.w.ecu);
    const Case cases[] = {
        {SeqObjectValueType::String, Variant(text)},
        {SeqObjectValueType::Raw, Variant(200.0)},
        {SeqObjectValueType::Real, Variant(100.0)},
    };
    for (const Case& c : cases) {
        get->setOutputType(c.type);
        ASSERT_TRUE(world.run(get));
        EXPECT_EQ(get->state(), SeqItemState::Passed);
        const Variant stored = world.s.env->variable(String("out"));
        // The type is compared as well as the text, because a string and a number can print alike.
        EXPECT_EQ(stored.type(), c.expected.type()) << int(c.type);
        EXPECT_EQ(utf8(stored.toString()), utf8(c.expected.toString())) << int(c.type);
    }
    EXPECT_EQ(utf8(text), "100");

    get->setOutputVariable(String());
    ASSERT_TRUE(world.run(get));
    EXPECT_EQ(utf8(get->resultMessage()), "No output variable name specified.");
    // The output variable is still empty here, so this message also shows that the object is
    // checked before the variable name.
    get->setObjectReference(ModelIdMetaObject());
    ASSERT_TRUE(world.run(get));
    EXPECT_EQ(utf8(get->resultMessage()), "No object selected.");
    EXPECT_EQ(get->state(), SeqItemState::Failed);
}

// The session the steps work on: the one set (the view's), none when a view
// owns the environment without one, and otherwise the main frame's.
TEST(SeqObjectValue, WithoutAViewTheStepsWorkOnTheMainFramesSession) {
    ObjectWorld world;
    world.setIdle("100");
    // A second world with its own object. The values 100 and 40 tell which session a step has read
    // from.
    tables_test::ItemGridWorld main;
    main.idle->setText(String("40"), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &main.ecu);
    // The source is static and holds a reference to a local, so it has to be cleared before this
    // test returns.
    SequencerEnv::setMainSessionSource([&main]() -> ObjectModelSession* { return main.session.get(); });
    GuardedObject view;
    struct Case {
        bool sessionSet;
        bool withView;
        ObjectModelSession* expected;
        const char* read;  // the Get step's text of "Idle Control", or its failure
    } cases[] = {
        {true, false, world.w.session.get(), "100"},
        {true, true, world.w.session.get(), "100"},
        {false, false, main.session.get(), "40"},
        {false, true, nullptr, "No object selected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sessionSet ? "set" : "unset") + (c.withView ? ", a view" : ", no view"));
        // Has to come before the reference is built below, because the step's lists are those of
        // the session in force.
        world.s.env->setSession(c.sessionSet ? world.w.session.get() : nullptr, c.sessionSet ? world.w.session.get() : nullptr);
        world.s.env->setOwnerView(c.withView ? &view : nullptr);
        EXPECT_EQ(world.s.env->session(), c.expected);
        // The step looks the object up in the session it finds at its run.
        auto* get = world.add<SeqItemGetObjectValue>("Get");
        ModelIdMetaObject reference;
        for (AbstractMetaObjectListModel* list : get->objectModels())
            if (vorncom::MetaObject* idle = list->objectByName(String("Idle Control")); idle && !reference.object)
                reference = ModelIdMetaObject(metaObjectModelId(*list), idle, MetaObjectRef::fromObject(idle));
        get->setObjectReference(reference);
        get->setOutputVariable(String("out"));
        get->setOutputType(SeqObjectValueType::String);
        ASSERT_TRUE(world.run(get));
        if (get->state() == SeqItemState::Passed)
            EXPECT_EQ(utf8(world.s.env->variable(String("out")).toString()), c.read);
        else
            EXPECT_EQ(utf8(get->resultMessage()), c.read);
    }
    SequencerEnv::setMainSessionSource({});
    // With the view gone the main frame's source is asked again. It was just emptied, so the null
    // session below comes from the source and not from the view.
    world.s.env->setOwnerView(nullptr);
    EXPECT_EQ(world.s.env->session(), nullptr);
}

TEST(SeqObjectValue, WaitPassesWhenTheComparisonsHoldAsTheValueChanges) {
    using M = SeqValueCheckMethod;
    using Op = SeqValueCheckOperator;
    struct Case {
        M c1;
        const char* v1;
        Op op;
        M c2;
        const char* v2;
        SeqObjectValueType type;
        const char* start;   // idle's value when the wait starts
        const char* change;  // the value written while it waits
        bool passesAtOnce;
        bool passesOnChange;
    };
    // In the Raw row, 20 and 60 are stored as 40 and 120, and only 120 lies between 100 and 200. A
    // comparison of None leaves the other one to decide, even under And. An operator of None drops
    // the second comparison, so a change to 6 does not pass. With both comparisons None the wait
    // is for a change: writing 1 over 1 is none, writing 2 is one.
    const Case cases[] = {
        {M::GreaterThan, "100", Op::And, M::LessThan, "200", SeqObjectValueType::Real, "50", "150", false, true},
        {M::GreaterThan, "100", Op::And, M::LessThan, "200", SeqObjectValueType::Real, "50", "100", false, false},
        {M::GreaterThan, "100", Op::And, M::LessThan, "200", SeqObjectValueType::Raw, "20", "60", false, true},
        {M::GreaterThan, "100", Op::Or, M::LessThan, "200", SeqObjectValueType::Real, "50", "60", true, true},
        {M::None, "", Op::And, M::EqualTo, "5", SeqObjectValueType::Real, "1", "5", false, true},
        {M::EqualTo, "5", Op::None, M::EqualTo, "6", SeqObjectValueType::Real, "1", "5", false, true},
        {M::EqualTo, "5", Op::None, M::EqualTo, "6", SeqObjectValueType::Real, "1", "6", false, false},
        {M::None, "0", Op::And, M::None, "0", SeqObjectValueType::Raw, "1", "1", false, false},
        {M::None, "0", Op::And, M::None, "0", SeqObjectValueType::Raw, "1", "2", false, true},
        {M::EqualTo, "7", Op::And, M::None, "0", SeqObjectValueType::String, "7", "7", true, true},
        // Ordinal: "100" orders before "15", "20" after it.
        {M::LessThan, "15", Op::And, M::None, "0", SeqObjectValueType::String, "20", "30", false, false},
        {M::LessThan, "15", Op::And, M::None, "0", SeqObjectValueType::String, "20", "100", false, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.start) + "->" + c.change + " " + c.v1 + "/" + c.v2;
        ObjectWorld world;
        world.setIdle(c.start);
        auto* wait = world.add<SeqItemWaitObjectValue>("Wait");
        wait->setObjectReference(world.idle());
        wait->setComparison1(c.c1);
        wait->setValue1(String(c.v1));
        wait->setLogicOperator(c.op);
        wait->setComparison2(c.c2);
        wait->setValue2(String(c.v2));
        wait->setValueType(c.type);
        // No timeout may end the wait, so a wait that goes on does so because its comparisons
        // don't hold.
        wait->setTimeout(0);
        world.s.controller->runSingle(world.s.model->indexOf(wait));
        // A wait that should go on is given a short look; one that should
        // end, the full deadline.
        const auto ended = [&] { return !world.s.controller->running(); };
        runLoopUntil(ended, c.passesAtOnce ? 5000ms : 50ms);
        // The value is judged when the wait starts, not just on a change: 50 is already below 200
        // in the Or row and passes with nothing written.
        EXPECT_EQ(wait->state() == SeqItemState::Passed, c.passesAtOnce) << label;
        if (c.passesAtOnce) continue;
        // Not having passed is too little, as a failed step would meet that too; the wait must
        // still be listening when the change comes.
        EXPECT_EQ(wait->state(), SeqItemState::Running) << label;
        world.setIdle(c.change);
        runLoopUntil(ended, c.passesOnChange ? 5000ms : 100ms);
        EXPECT_EQ(wait->state() == SeqItemState::Passed, c.passesOnChange) << label;
        // Waits that were not to pass are still running and have no timeout, so they are ended
        // here before their world goes.
        world.s.controller->cancel();
        ASSERT_TRUE(runLoopUntil([&] { return !world.s.controller->running(); }, 30s)) << label;
    }
}

TEST(SeqObjectValue, WaitEndsOnTimeoutCancelOrBadSettingsAndThenListensNoMore) {
    ObjectWorld world;
    world.setIdle("1");
    auto* wait = world.add<SeqItemWaitObjectValue>("Wait");
    EXPECT_EQ(wait->timeout(), 10000u);
    EXPECT_EQ(wait->comparison1(), SeqValueCheckMethod::EqualTo);
    EXPECT_EQ(wait->comparison2(), SeqValueCheckMethod::None);
    EXPECT_EQ(wait->logicOperator(), SeqValueCheckOperator::And);
    ASSERT_TRUE(world.run(wait));
    EXPECT_EQ(utf8(wait->resultMessage()), "No object selected");

    wait->setObjectReference(world.idle());
    // Value 1 is in use through the default EqualTo, so an empty text ends the step before it
    // waits.
    wait->setValue1(String());
    ASSERT_TRUE(world.run(wait));
    EXPECT_EQ(utf8(wait->resultMessage()), "No value for [Value 1] specified");
    wait->setValue1(String("9"));
    wait->setComparison2(SeqValueCheckMethod::EqualTo);
    wait->setValue2(String());
    ASSERT_TRUE(world.run(wait));
    EXPECT_EQ(utf8(wait->resultMessage()), "No value for [Value 2] specified");
    // Value 2 stays empty, yet the next run gets as far as its timeout: a value is required only
    // while its comparison is in use.
    wait->setComparison2(SeqValueCheckMethod::None);

    wait->setTimeout(50);
    ASSERT_TRUE(world.run(wait));
    EXPECT_EQ(wait->state(), SeqItemState::Failed);
    EXPECT_EQ(utf8(wait->resultMessage()), "Timeout");
    // The ended wait no longer follows the value.
    world.setIdle("9");
    EXPECT_EQ(wait->state(), SeqItemState::Failed);

    // Back to a value that doesn't match; left at 9, the next wait would pass at once.
    world.setIdle("1");
    wait->setTimeout(0);
    world.s.controller->runSingle(world.s.model->indexOf(wait));
    // Checked without pumping the loop: the step is already running when runSingle returns.
    EXPECT_EQ(wait->state(), SeqItemState::Running);
    world.s.controller->cancel();
    ASSERT_TRUE(runLoopUntil([&] { return !world.s.controller->running(); }, 30s));
    EXPECT_EQ(wait->state(), SeqItemState::Canceled);
    EXPECT_EQ(utf8(wait->resultMessage()), "Canceled.");
    world.setIdle("9");
    EXPECT_EQ(wait->state(), SeqItemState::Canceled);

    // A session without an ECU object: no change could ever arrive.
    struct NoEcu : GuardedObject, ObjectModelSession {
        explicit NoEcu(ModelManager* manager) : manager(manager) {}
        vorncom::Ecu* ecu() const override { return nullptr; }
        ModelManager* modelManager() const override { return manager; }
        ModelManager* manager;
    } noEcu(world.w.session->modelManager());
    world.s.env->setSession(&noEcu, &noEcu);
    ASSERT_TRUE(world.run(wait));
    EXPECT_EQ(wait->state(), SeqItemState::Failed);
    EXPECT_EQ(utf8(wait->resultMessage()), "ECU not available.");
}

TEST(SeqObjectValue, DescriptionsFollowTheSettingsAndASavedStepReadsBack) {
    ObjectWorld world;
    auto* set = world.add<SeqItemSetObjectValue>("Set");
    EXPECT_EQ(utf8(set->description()), "Set Object Value");
    set->setValueText(String("$(x)"));
    // The empty brackets stand for an object not yet picked.
    EXPECT_EQ(utf8(set->description()), "Set <> = $(x)");
    set->setObjectReference(world.idle());
    EXPECT_EQ(utf8(set->description()), "Set Idle Control = $(x)");
    world.probe->setOutputVariable(String("v"));
    EXPECT_EQ(utf8(world.probe->description()), "Get v = <>");

    auto* wait = world.add<SeqItemWaitObjectValue>("Wait");
    EXPECT_EQ(utf8(wait->description()), "Wait for Object Value");
    wait->setObjectReference(world.idle());
    wait->setComparison1(SeqValueCheckMethod::GreaterThan);
    wait->setValue1(String("100"));
    EXPECT_EQ(utf8(wait->description()), "Wait for (\"Idle Control\" > 100)");
    wait->setComparison2(SeqValueCheckMethod::LessOrEqual);
    wait->setValue2(String("200"));
    wait->setLogicOperator(SeqValueCheckOperator::Or);
    EXPECT_EQ(utf8(wait->description()), "Wait for (\"Idle Control\" > 100) OR (\"Idle Control\" <= 200)");
    wait->setComparison1(SeqValueCheckMethod::None);
    // The operator is still Or, but with one comparison left neither it nor the unused side is
    // shown.
    EXPECT_EQ(utf8(wait->description()), "Wait for (\"Idle Control\" <= 200)");
    wait->setComparison2(SeqValueCheckMethod::None);
    EXPECT_EQ(utf8(wait->description()), "Wait for Idle Control to change");
    // Both comparisons, the operator and the timeout now differ from a new step's defaults, so
    // reading them back shows that they were really saved.
    wait->setComparison1(SeqValueCheckMethod::NotEqualTo);
    wait->setComparison2(SeqValueCheckMethod::EqualTo);
    wait->setValueType(SeqObjectValueType::Raw);
    wait->setTimeout(250);

    ArchiveXml out(Archive::Save);
    {
        // The inner block closes the element before the archive is turned into text.
        ArchiveElement items(out, L"items");
        world.s.model->archive(out);
    }
    String text;
    out.toString(text, false);
    Sequencer other;
    // Both sequencers share one session, so the saved reference can be resolved to the very same
    // object pointer.
    other.env->setSession(world.w.session.get(), world.w.session.get());
    ArchiveXml in(Archive::Load);
    in.fromString(text);
    {
        ArchiveElement items(in, L"items");
        other.model->archive(in);
    }
    auto* back = dynamic_cast<SeqItemWaitObjectValue*>(other.item("Wait"));
    ASSERT_NE(back, nullptr) << utf8(text);
    EXPECT_EQ(back->object(), world.w.idle);
    EXPECT_EQ(back->comparison1(), SeqValueCheckMethod::NotEqualTo);
    EXPECT_EQ(back->comparison2(), SeqValueCheckMethod::EqualTo);
    EXPECT_EQ(back->logicOperator(), SeqValueCheckOperator::Or);
    EXPECT_EQ(back->valueType(), SeqObjectValueType::Raw);
    EXPECT_EQ(back->timeout(), 250u);
    EXPECT_EQ(utf8(back->description()), utf8(wait->description()));
}

TEST(SeqObjectValue, TextsCompareOrdinallyAndCaseSensitive) {
    using M = SeqValueCheckMethod;
    struct Case {
        M method;
        const char* a;
        const char* b;
        bool result;
    };
    // "10" is less than "9" because '1' orders before '9', and "B" is not at or after "a" because
    // capitals order before small letters. None is false even for equal texts.
    const Case cases[] = {
        {M::EqualTo, "ON", "on", false},    {M::EqualTo, "on", "on", true},  {M::LessThan, "10", "9", true},
        {M::GreaterThan, "ab", "a", true},  {M::LessOrEqual, "a", "a", true}, {M::None, "a", "a", false},
        {M::NotEqualTo, "a", "b", true},    {M::GreaterOrEqual, "B", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareTexts(c.method, String(c.a), String(c.b)), c.result) << c.a << " " << c.b;
    EXPECT_TRUE(compareVars(M::GreaterThan, Var(uint8_t(150)), Var::parse(String("100"))));
    // None never holds as a comparison, so a wait has to leave it out instead of joining its
    // result with And.
    EXPECT_FALSE(compareVars(M::None, Var(1), Var(1)));
    // The byte is taken as unsigned, giving 200 and not -56, while the signed type below keeps its
    // minus.
    EXPECT_EQ(objectValueNumber(Var(uint8_t(200))), 200.0);
    EXPECT_EQ(objectValueNumber(Var(int16_t(-3))), -3.0);
    EXPECT_EQ(objectValueNumber(Var(2.5f)), 2.5);
}

}  // namespace
}  // namespace vorn::seq_tests
