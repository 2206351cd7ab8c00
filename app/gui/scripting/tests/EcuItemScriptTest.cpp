// The definition's objects as scripts see them: the Ecu object's finders,
// ecu.def with its collections, and the item objects' values, sites and
// metadata, over a definition built here (options with old names and two of
// one name, a 64-bit option, a 4 x 3 map on two axis channels, a user
// scalar, a category) with an in-memory calibration.
#include "app/gui/scripting/EcuScriptClass.h"

#include "app/base/scripting/AddrSnoop.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "ecu/testsupport/operations/FakeEcu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorncom::EcuDataRef;
using vorncom::SiteIndex;
using vorncom::Var;

// Builds the definition, then the ECU over it, then the context over both. The members are
// declared in that order so that they are destroyed in the opposite one: the context and the ECU
// keep plain pointers to what stands above them.
class EcuItemScript : public ::testing::Test {
protected:
    void SetUp() override {
        vorncom::Vyn* vyn = definition.vyn.get();
        vyn->setName(String(L"RX36_ECU"));
        vyn->setVersion(String(L"01v00"));
        // Appends at the end of the list, so the order of the calls below is the options' index:
        // "Idle Target" is 0, "Counter64" is 5, "Quarter" is 6. The tests name these numbers, so a
        // new option belongs at the end.
        auto option = [&](const wchar_t* name, uint32_t address, uint32_t size) {
            auto* made = new vorncom::Option(vyn, String(name), EcuDataRef{address, size, 0});
            vyn->options().append(made);
            return made;
        };
        option(L"Idle Target", 0x1000, 2)->addAlias(String(L"Idle Old"));
        option(L"Mode", 0x1002, 1);
        option(L"mode", 0x1003, 1);
        // Its old name is the present name of the next option. A search for "shared" can thus
        // match index 3 or index 4, which the finder test uses to show which one wins.
        option(L"Spark Trim", 0x1004, 1)->addAlias(String(L"Shared"));
        option(L"Shared", 0x1005, 1);
        counter = option(L"Counter64", 0x1008, 8);
        scaled = option(L"Quarter", 0x1010, 2);
        // Multiplier 1 over divisor 4 gives a factor of 0.25: raw 8 is real 2.
        scaled->setMultiplier(Var(int32_t(1)));
        scaled->setDivisor(Var(int32_t(4)));
        rpm = definition.add(new vorncom::test::TestValue(vyn, String(L"RPM"), EcuDataRef{0x10F0, 2, 0}));
        load = definition.add(new vorncom::test::TestValue(vyn, String(L"Load"), EcuDataRef{0x10F2, 2, 0}));
        definition.add(new vorncom::test::TestValue(vyn, String(L"Analog 03"), EcuDataRef{0x10F4, 2, 0}));
        // The axes are tied to the channels rpm and load, so these are made first. Four and three
        // breakpoints make the map 4 x 3, twelve cells of one byte from 0x1020.
        xAxis = std::make_unique<vorncom::test::TestAxis>(std::vector<double>{0, 1000, 2000, 3000}, rpm);
        yAxis = std::make_unique<vorncom::test::TestAxis>(std::vector<double>{0, 50, 100}, load);
        fuel = definition.add(new vorncom::test::TestMap(vyn, String(L"Fuel"), EcuDataRef{0x1020, 1, 0},
                                                         {xAxis.get(), yAxis.get()}));
        fuel->addAlias(String(L"Fuel Old"));
        auto* scalar = new vorncom::UserScalar(vyn);
        scalar->setName(String(L"Pressure"));
        scalar->setM(Var(2.0));
        scalar->setC(Var(1.0));
        scalar->setEnabled(true);
        vyn->userScalars().append(scalar);
        vorncom::Category* category = vyn->addCategory();
        category->setName(String(L"Fuel System"));
        category->setDisplayName(String(L"Fuel system"));
        definition.attach();
        // The map's values: 10 x + y at site (x, y).
        for (uint32_t x = 0; x < 4; ++x)
            for (uint32_t y = 0; y < 3; ++y) ASSERT_TRUE(fuel->setRaw(Var(uint8_t(10 * x + y)), SiteIndex{x, y}));

        // The ECU is given the definition and its calibration as plain pointers; both stay owned
        // by the fixture.
        ecu = std::make_unique<vorncom::Ecu>(std::make_unique<vorncom::testing::FakeComms>());
        ecu->setVyn(vyn);
        ecu->setCalibration(definition.calibration.get());
        // The classes are registered before the object "ecu" is defined by its class name. The
        // last call adds the globals through which scripts reach the definition directly, def and
        // vyn.
        jscript::registerEcuScriptClass();
        context = std::make_unique<jscript::JScriptContext>(jscript::JSMainThreadIsolate::get());
        context->defineApplicationObject(String(L"ecu"), String(L"Ecu"), ecu.get());
        jscript::defineDefinitionGlobals(*context);
    }
    void TearDown() override {
        context.reset();
        jscript::takePendingScriptErrors();
    }
    // Runs in the fixture's one context, so a var of one call can be used in the next. A script
    // that does not run gives "<failed>", which no expected value equals; otherwise the completion
    // value is returned as text.
    std::string run(const std::string& source) {
        v8::Isolate* isolate = context->isolate();
        v8::HandleScope scope(isolate);
        jscript::ContextScope entered(*context);
        jscript::Script script(context.get(), String::FromUTF8(source.c_str()), nullptr);
        v8::Local<v8::Value> result;
        if (!script.run(&result, nullptr)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }
    // Catches inside the script and returns the thrown value as text. An ordinary Error would read
    // "Error: ...", so the bare messages expected by the tests also fix what kind of value is
    // thrown. A statement that throws nothing gives "no throw".
    std::string thrown(const std::string& statement) {
        return run("(function(){ try { " + statement + "; return 'no throw'; } catch (e) { return String(e); } })()");
    }

    vorncom::test::TestDefinition definition;
    vorncom::Option* counter = nullptr;
    vorncom::Option* scaled = nullptr;
    vorncom::test::TestValue* rpm = nullptr;
    vorncom::test::TestValue* load = nullptr;
    vorncom::test::TestMap* fuel = nullptr;
    std::unique_ptr<vorncom::test::TestAxis> xAxis, yAxis;
    std::unique_ptr<vorncom::Ecu> ecu;
    std::unique_ptr<jscript::JScriptContext> context;
};

// What a running script touched, as a control's value script hears it.
struct RecordingSnoop : IAddrSnoop {
    std::vector<std::pair<EcuDataRef, bool>> heard;
    void snoop(const EcuDataRef& reference, bool isWrite) override { heard.emplace_back(reference, isWrite); }
};

TEST_F(EcuItemScript, EveryValueReadAndWriteIsReportedToTheInstalledSnoop) {
    const struct {
        const char* statement;
        uint32_t address, size;
        bool isWrite;
    } cases[] = {
        {"ecu.option('Idle Target').getRaw()", 0x1000, 2, false},
        {"ecu.option('Idle Target').getReal()", 0x1000, 2, false},
        {"ecu.option('Mode').getText()", 0x1002, 1, false},
        {"ecu.option('Mode').raw", 0x1002, 1, false},
        {"ecu.option('Mode').value", 0x1002, 1, false},
        {"ecu.option('Mode').text", 0x1002, 1, false},
        {"ecu.channel('RPM').getRaw()", 0x10F0, 2, false},
        {"ecu.option('Quarter').setRaw(8)", 0x1010, 2, true},
        {"ecu.option('Quarter').setReal(3)", 0x1010, 2, true},
        {"ecu.option('Mode').setText('4')", 0x1002, 1, true},
        {"ecu.option('Mode').raw = 6", 0x1002, 1, true},
        {"ecu.option('Mode').value = 7", 0x1002, 1, true},
        {"ecu.option('Mode').text = '2'", 0x1002, 1, true},
    };
    RecordingSnoop snoop;
    for (const auto& c : cases) {
        snoop.heard.clear();
        // The snoop is installed around the run alone and the previous one put back before the
        // checks: a failing ASSERT leaves the test at once, and the snoop is a local that must not
        // stay installed after that.
        IAddrSnoop* before = installAddrSnoop(&snoop);
        const std::string result = run(c.statement);
        installAddrSnoop(before);
        EXPECT_NE(result, "<failed>") << c.statement;
        // Exactly one report for one access. A setReal that read the old value through the
        // reporting path, or reported both its conversion and its write, would give two.
        ASSERT_EQ(snoop.heard.size(), 1u) << c.statement;
        EXPECT_EQ(snoop.heard[0].first.address, c.address) << c.statement;
        EXPECT_EQ(snoop.heard[0].first.size, c.size) << c.statement;
        EXPECT_EQ(snoop.heard[0].second, c.isWrite) << c.statement;
    }
    // The whole map is what a read of one of its cells touches.
    snoop.heard.clear();
    installAddrSnoop(&snoop);
    // Cell (2, 1) holds 10 * 2 + 1 = 21. The report names the map's start at 0x1020 and not the
    // cell's own address.
    EXPECT_EQ(run("ecu.map('Fuel').getRaw([2, 1])"), "21");
    installAddrSnoop(nullptr);
    ASSERT_EQ(snoop.heard.size(), 1u);
    EXPECT_EQ(snoop.heard[0].first.address, 0x1020u);
    EXPECT_GE(snoop.heard[0].first.size, 12u) << "all 4 x 3 cells";
    // Without a snoop the accesses work as before.
    EXPECT_EQ(run("ecu.option('Mode').raw = 3; ecu.option('Mode').raw"), "3");
}

TEST_F(EcuItemScript, FindersMatchCaseAndOldNamesAndTheLowerIndexWins) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"ecu.option('idle target').vynIndex", "0"},
        {"ecu.option('IDLE OLD').name", "Idle Target"},
        {"ecu.option('MODE').vynIndex", "1"},       // "Mode" and "mode": the first
        {"ecu.option('shared').vynIndex", "3"},     // an old name before a later name
        {"ecu.map('fuel old').name", "Fuel"},
        {"ecu.channel('load').address", "4338"},
        {"ecu.userScalar('PRESSURE').vynIndex", "0"},
        {"ecu.category('fuel system').displayName", "Fuel system"},
        {"ecu.table('Fuel')", "null"},
        {"ecu.channel('')", "null"},
        {"ecu.region('nowhere')", "null"},
        {"ecu.map({toString: function () { return 'FUEL'; }}).name", "Fuel"},  // text of any value
        {"ecu.map('fuel' + ' old').name", "Fuel"},                             // a string made at run time
        {"ecu.map('Fuel Old' + new Array(80).join(' '))", "null"},  // long: compared in full
        {"ecu.map('F\\u00fcel')", "null"},
    };
    // Addresses come out in decimal: 0x10F2 is 4338. The long case is the old name followed by 79
    // spaces, which must not match by its beginning. A name that is not found gives null, not an
    // exception.
    for (const auto& c : cases) EXPECT_EQ(run(c.expression), c.result) << c.expression;
    EXPECT_EQ(thrown("ecu.map()"), "Invalid number of arguments");
    // The finder is called on a plain object, so it has to check its receiver before it uses it as
    // an ECU.
    EXPECT_EQ(thrown("ecu.map.call({}, 'Fuel')"), "Invalid object type, expected class vorncom::Ecu");
}

TEST_F(EcuItemScript, EveryRouteToAnItemGivesTheSameObjectUntilItsEntryIsDeleted) {
    // Item objects are compared by identity: the finder, at and find of the collection and the
    // globals must share one cache. The last entry shows where it lives, as a property of the
    // collection named by index.
    EXPECT_EQ(run("var m = ecu.map('Fuel');"
                  "[m === ecu.map('FUEL'), m === ecu.def.maps.at(0), m === ecu.def.maps.find('fuel old'),"
                  " m === def.maps.at(0), def === ecu.def, vyn === def, ecu.vyn === ecu.def,"
                  " ecu.def.maps === ecu.def.maps, '_object_0' in ecu.def.maps].join()"),
              "true,true,true,true,true,true,true,true,true");
    // "Counter64" is option 5, hence the name of the entry. Once that is deleted the next lookup
    // makes a new object, so the old c differs from it, and the new one is cached in turn.
    EXPECT_EQ(run("var c = ecu.option('Counter64'); delete ecu.def.options._object_5;"
                  "[c !== ecu.option('Counter64'), ecu.option('Counter64') === ecu.option('counter64')].join()"),
              "true,true");
}

TEST_F(EcuItemScript, WithoutADefinitionEveryFinderThrowsAndDefIsUndefined) {
    // The context and its objects exist already, so the finders have to ask the ECU for its
    // definition on each call rather than keep the one they started with.
    ecu->setVyn(nullptr);
    for (const char* finder : {"channel", "option", "table", "map", "channelTable", "ecuString", "logMap",
                               "logMapTarget", "region", "category", "userScalar", "analogChannel"})
        EXPECT_EQ(thrown(std::string("ecu.") + finder + "('x')"), "ECU Definition File not loaded") << finder;
    EXPECT_EQ(thrown("ecu.waitForEEDone()"), "ECU Definition File not loaded");
    EXPECT_EQ(run("typeof ecu.def"), "undefined");
}

TEST_F(EcuItemScript, SitesComeFromTheAxesArray) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"ecu.map('Fuel').getRaw([3, 2])", "32"},
        {"ecu.map('Fuel').getReal([2, 1, 0, 9])", "21"},  // coordinates past the axes are not read
        {"ecu.option('Idle Target').getRaw([4]) === ecu.option('Idle Target').getRaw()", "true"},
        {"typeof ecu.map('Fuel').getRaw([null, 1])", "undefined"},  // no index: refused, see below
        {"typeof ecu.map('Fuel').getRaw([undefined, -1])", "undefined"},
        {"typeof ecu.map('Fuel').getRaw([1])", "undefined"},  // too few indices: refused, see below
        {"typeof ecu.map('Fuel').getRaw('not an array')", "undefined"},
        {"ecu.map('Fuel').getString([2, 2])", "22"},
    };
    // Cell (3, 2) holds 32 and cell (2, 1) holds 21. A scalar has no axes, so the [4] given to
    // "Idle Target" is ignored and both reads agree.
    for (const auto& c : cases) EXPECT_EQ(run(c.expression), c.result) << c.expression;
    // The cell is one byte with no factor, so 12.5 cannot be kept: the write succeeds and stores
    // 13. The neighbour at (3, 2) must still read 32, which shows that a single byte was written.
    EXPECT_EQ(run("ecu.map('Fuel').setReal(12.5, [3, 1])"), "true");
    EXPECT_EQ(fuel->getReal(SiteIndex{3, 1}).toDouble(), 13.0) << "a byte holds the rounded value";
    EXPECT_EQ(fuel->getReal(SiteIndex{3, 2}).toDouble(), 32.0) << "its neighbour is unchanged";
    EXPECT_EQ(run("ecu.map('Fuel').setString('7', [0, 2])"), "true");
    EXPECT_EQ(fuel->getRaw(SiteIndex{0, 2}).toDouble(), 7.0);
}

// A map written with value and site swapped, or without a site, and values
// that are no number: nothing is written, the methods answer false, the
// value properties keep their value, and a missing site is a script error.
TEST_F(EcuItemScript, WritesWithoutASiteOrANumberWriteNothing) {
    // Option 1 is "Mode". It is set to 7 so that the cases can show the property kept its value; a
    // 0 written by mistake would differ.
    vorncom::MetaObject* mode = definition.vyn->options().at(1);
    ASSERT_TRUE(mode->setRaw(Var(uint8_t(7))));
    // The queue is emptied first, because the loop asserts exactly one error for each call.
    jscript::takeQueuedScriptErrors();
    // The whole calibration is compared, not just the cell addressed, so a write that strayed to
    // another place is caught as well.
    const std::vector<uint8_t> before = definition.bytes();
    const char* site = "\"Fuel\": the site must be an array of 2 indices";
    // Every refused write says why at the caller's line; a read of a bad
    // site too.
    const struct {
        const char* call;
        const char* answer;
        const char* error;
    } cases[] = {
        {"ecu.map('Fuel').setReal(0, 5)", "false", site},
        {"ecu.map('Fuel').setReal(5)", "false", site},
        {"ecu.map('Fuel').setRaw(5, 'x')", "false", site},
        {"ecu.map('Fuel').setString('5', {x: 1})", "false", site},
        {"typeof ecu.map('Fuel').getReal(0)", "undefined", site},
        {"typeof ecu.map('Fuel').getString()", "undefined", site},
        {"ecu.map('Fuel').setReal(5, [])", "false", site},
        {"ecu.map('Fuel').setRaw(5, [1])", "false", site},
        {"typeof ecu.map('Fuel').getRaw([3])", "undefined", site},
        {"typeof ecu.map('Fuel').getReal([])", "undefined", site},
        {"ecu.map('Fuel').setReal('1,5', [0, 0])", "false",
         "setReal of \"Fuel\": \"1,5\" is not a number; nothing was written."},
        {"ecu.map('Fuel').setReal('12abc', [0, 0])", "false",
         "setReal of \"Fuel\": \"12abc\" is not a number; nothing was written."},
        {"ecu.option('Mode').value = '12abc'; ecu.option('Mode').raw", "7",
         "real of \"Mode\": \"12abc\" is not a number; nothing was written."},
        {"ecu.map('Fuel').setReal('abc', [0, 0])", "false", "setReal of \"Fuel\": \"abc\" is not a number"},
        {"ecu.map('Fuel').setReal(undefined, [0, 0])", "false", "setReal of \"Fuel\": undefined is not a number"},
        {"ecu.map('Fuel').setReal(NaN, [1, 1])", "false", "setReal of \"Fuel\": NaN is not a number"},
        {"ecu.map('Fuel').setRaw('abc', [0, 0])", "false", "setRaw of \"Fuel\": \"abc\" is not a number"},
        {"ecu.map('Fuel').setRaw('12abc', [0, 0])", "false",
         "setRaw of \"Fuel\": \"12abc\" is not a number; nothing was written."},
        {"ecu.map('Fuel').setString('12abc', [0, 0])", "false",
         "setString of \"Fuel\": \"12abc\" is not a value of \"Fuel\"; nothing was written."},
        {"ecu.option('Mode').setReal('abc')", "false", "setReal of \"Mode\": \"abc\" is not a number"},
        {"ecu.option('Mode').value = 'abc'; ecu.option('Mode').raw", "7", "real of \"Mode\": \"abc\" is not a number"},
        {"ecu.option('Mode').real = undefined; ecu.option('Mode').raw", "7",
         "real of \"Mode\": undefined is not a number"},
        {"ecu.option('Mode').raw = '7x'; ecu.option('Mode').raw", "7", "raw of \"Mode\": \"7x\" is not a number"},
    };
    // An assignment to a property has no answer of its own, so those cases read raw afterwards and
    // expect 7. The error is searched for a part of its text, since the message also carries where
    // it happened.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.call), c.answer) << c.call;
        const std::vector<vorn::String> errors = jscript::takeQueuedScriptErrors();
        ASSERT_EQ(errors.size(), 1u) << c.call;
        EXPECT_NE(errors[0].Find(String::FromUTF8(c.error)), wxNOT_FOUND) << errors[0] << "\n" << c.call;
        EXPECT_EQ(definition.bytes(), before) << c.call;
    }
    // An option has no axes, so a missing site is complete for it, while the same call on the map
    // is refused.
    EXPECT_EQ(run("ecu.option('Mode').setReal(3)"), "true") << "a scalar's empty site is its value";
    EXPECT_EQ(run("ecu.map('Fuel').setReal('12', [0, 1])"), "true") << "a text that is a number is one";
    EXPECT_EQ(fuel->getRaw(SiteIndex{0, 1}).toDouble(), 12.0);
}

// A site with an index that is no whole number within its axis of the 4 x 3
// map: every method that takes a site reads and writes nothing, answers
// false or undefined, and lists the method, the item and the index.
TEST_F(EcuItemScript, ASiteIndexThatIsNoneWithinItsAxisReadsAndWritesNothing) {
    jscript::takeQueuedScriptErrors();
    // Compared after each call below; the list of refused calls must leave these bytes as they
    // are.
    const std::vector<uint8_t> before = definition.bytes();
    const struct {
        const char* site;
        const char* error;
    } sites[] = {
        {"[-1, 0]", "index 1 of the site, -1, is not a whole number from 0 to 3"},
        {"[0, -1]", "index 2 of the site, -1, is not a whole number from 0 to 2"},
        {"[4294967296, 0]", "index 1 of the site, 4294967296, is not"},
        {"[4294967295, 5]", "index 1 of the site, 4294967295, is not"},
        {"[4294967297, 1]", "index 1 of the site, 4294967297, is not"},
        {"['1x', 1]", "index 1 of the site, \"1x\", is not"},
        {"[NaN, 1]", "index 1 of the site, NaN, is not"},
        {"[, 1]", "index 1 of the site, undefined, is not"},
        {"[1.5, 1]", "index 1 of the site, 1.5, is not"},
        {"[null, 1]", "index 1 of the site, null, is not"},
        {"[4, 0]", "index 1 of the site, 4, is not a whole number from 0 to 3"},
        {"[0, 3]", "index 2 of the site, 3, is not a whole number from 0 to 2"},
    };
    const struct {
        const char* method;
        const char* call;  // %s: the site
        const char* answer;
    } calls[] = {
        {"setReal", "ecu.map('Fuel').setReal(24, %s)", "false"},
        {"setRaw", "ecu.map('Fuel').setRaw(24, %s)", "false"},
        {"setString", "ecu.map('Fuel').setString('24', %s)", "false"},
        {"setString", "ecu.map('Fuel').setText('24', %s)", "false"},
        {"getReal", "typeof ecu.map('Fuel').getReal(%s)", "undefined"},
        {"getRaw", "typeof ecu.map('Fuel').getRaw(%s)", "undefined"},
        {"getString", "typeof ecu.map('Fuel').getString(%s)", "undefined"},
        {"realFromRaw", "typeof ecu.map('Fuel').realFromRaw(5, %s)", "undefined"},
        {"rawFromReal", "typeof ecu.map('Fuel').rawFromReal(5, %s)", "undefined"},
    };
    // Crosses the nine calls with the twelve sites, 108 runs. The placeholder is two characters
    // long and is replaced in a fresh copy of the call each time.
    for (const auto& c : calls) {
        for (const auto& s : sites) {
            std::string call = c.call;
            call.replace(call.find("%s"), 2, s.site);
            EXPECT_EQ(run(call), c.answer) << call;
            const std::vector<String> errors = jscript::takeQueuedScriptErrors();
            ASSERT_EQ(errors.size(), 1u) << call;
            const String expected = String(c.method) + L" of \"Fuel\": " + String::FromUTF8(s.error);
            EXPECT_NE(errors[0].Find(expected), wxNOT_FOUND) << errors[0] << "\n" << call;
            EXPECT_EQ(definition.bytes(), before) << call;
        }
    }
    // Whole numbers within the axes address their cell, also as decimal
    // text; indices past the map's two are not read.
    EXPECT_EQ(run("ecu.map('Fuel').getRaw([3, 2])"), "32");
    // "3" as text counts as 3 and 2.0 is the whole number 2, so this is the same cell as above. In
    // the next line the third index, -1, is past the map's two axes and so is not checked either.
    EXPECT_EQ(run("ecu.map('Fuel').getRaw(['3', 2.0])"), "32");
    EXPECT_EQ(run("ecu.map('Fuel').getRaw([1, 2, -1])"), "12");
    EXPECT_EQ(run("ecu.map('Fuel').setRaw(77, [3, 2])"), "true");
    EXPECT_EQ(fuel->getRaw(SiteIndex{3, 2}).toDouble(), 77.0);
    // An index wrongly turned into 0 would have put the 77 here.
    EXPECT_EQ(fuel->getRaw(SiteIndex{0, 0}).toDouble(), 0.0) << "the first cell keeps its value";
    EXPECT_TRUE(jscript::takeQueuedScriptErrors().empty());
}

// The error of a bad site is the calling script's: at its line, for the
// owner of the run, or told to the run's sink.
TEST_F(EcuItemScript, ASiteErrorIsPlacedAtTheCallersLineForTheRunsOwner) {
    jscript::takePendingScriptErrors();
    v8::Isolate* isolate = context->isolate();
    v8::HandleScope scope(isolate);
    jscript::ContextScope entered(*context);
    // Only the address of this variable matters: it identifies the owner of the run and comes back
    // in the error.
    const int owner = 0;
    const String source(L"var m = ecu.map('Fuel');\n\nvar answer = m.setReal(5, []);\n");
    jscript::Script owned(context.get(), source, &owner);
    // The run itself succeeds: a bad site is reported and answered with false, not thrown, so the
    // script goes on.
    ASSERT_TRUE(owned.run(nullptr, &owner));
    std::vector<jscript::JSError> errors = jscript::takePendingScriptErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].owner, &owner);
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_NE(errors[0].message.Find(L"setReal of \"Fuel\": the site must be an array of 2 indices"), wxNOT_FOUND)
        << errors[0].message;

    // A run given a sink hands its errors to it directly, and they must not reach the pending list
    // too, or they would be shown twice.
    struct Sink : jscript::ErrorSink {
        std::vector<jscript::JSError> heard;
        void scriptError(const jscript::JSError& error) override { heard.push_back(error); }
    } sink;
    jscript::Script sunk(context.get(), String(L"\n  ecu.map('Fuel').getRaw([2]);"), nullptr);
    jscript::ScriptValue completion;
    ASSERT_TRUE(sunk.run(completion, &sink));
    ASSERT_EQ(sink.heard.size(), 1u);
    EXPECT_EQ(sink.heard[0].line, 2);
    EXPECT_GT(sink.heard[0].column, 0);
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty()) << "the sink names the owner itself";
}

TEST_F(EcuItemScript, ScriptValuesBecomeVarsAndBack) {
    const uint64_t limit = 281474976710655ull;  // 2^48 - 1
    // One below the limit is still a number; the limit itself comes back as text. The variable c
    // is made in the first script and read again in the second, so the second value also shows
    // that raw is read anew each time.
    ASSERT_TRUE(counter->setRaw(Var(uint64_t(limit - 1))));
    EXPECT_EQ(run("var c = ecu.option('Counter64'); typeof c.raw + ' ' + c.raw"), "number 281474976710654");
    ASSERT_TRUE(counter->setRaw(Var(uint64_t(limit))));
    EXPECT_EQ(run("typeof c.raw + ' ' + c.raw"), "string 281474976710655");
    const struct {
        const char* write;
        double stored;
    } writes[] = {{"ecu.option('Mode').setReal(true)", 1.0}, {"ecu.option('Mode').raw = '5'", 5.0},
                  {"ecu.option('Mode').raw = null", 0.0}, {"ecu.option('Mode').value = 9", 9.0}};
    vorncom::MetaObject* mode = definition.vyn->options().at(1);
    // The conversions are those of the script language: true is 1, "5" is 5 and null is 0. null is
    // thus a number here, unlike undefined, which the test of refused writes covers.
    for (const auto& w : writes) {
        run(w.write);
        EXPECT_EQ(mode->getRaw().toDouble(), w.stored) << w.write;
    }
    // The region does have the method, taken here from an option, but no value behind it, so the
    // read is undefined rather than an exception.
    EXPECT_EQ(run("typeof ecu.option('Mode').getRaw.call(ecu.def.regions.at(0))"), "undefined")
        << "an item without values gives the empty Var";
}

TEST_F(EcuItemScript, ConversionsWriteNothing) {
    const std::vector<uint8_t> before = definition.bytes();
    // With the factor 1/4, raw 8 gives 8 * 0.25 = 2 and real 2 gives 2 / 0.25 = 8. The bytes are
    // compared afterwards because both methods only calculate.
    EXPECT_EQ(run("var q = ecu.option('Quarter'); [q.realFromRaw(8), q.rawFromReal(2), q.m].join()"), "2,8,0.25");
    EXPECT_EQ(definition.bytes(), before);
    // The divisor is set to 0 and the multiplier to 3, so that the expected 3 cannot come from the
    // old factor or from a division.
    scaled->setDivisor(Var(int32_t(0)));
    scaled->setMultiplier(Var(int32_t(3)));
    EXPECT_EQ(run("ecu.option('Quarter').m"), "3") << "a zero divisor gives the multiplier";
}

TEST_F(EcuItemScript, TheMaskIsANumberBelowTwoToTheFortyEightElseItsText) {
    scaled->setMask(0xFFFF);
    EXPECT_EQ(run("var q = ecu.option('Quarter'); typeof q.mask + ' ' + q.mask + ' ' + q.isMasked"), "number 65535 true");
    // All 64 bits set is 2^64 - 1, which a script number cannot hold exactly; as text it keeps its
    // digits. q is the object of the first script, and its mask is read anew.
    scaled->setMask(~uint64_t(0));
    EXPECT_EQ(run("typeof q.mask + ' ' + q.mask"), "string 18446744073709551615");
}

TEST_F(EcuItemScript, OutputValueIsInterpolatedAtTheAxisChannels) {
    // 1500 lies halfway between the breakpoints 1000 and 2000, sites 1 and 2, so the position is
    // 1.5. 25 lies halfway between 0 and 50, so it is 0.5.
    ASSERT_TRUE(rpm->setRaw(Var(uint16_t(1500))));
    ASSERT_TRUE(load->setRaw(Var(uint16_t(25))));
    // Between sites 1 and 2 of x and 0 and 1 of y: 10 * 1.5 + 0.5.
    EXPECT_EQ(run("var m = ecu.map('Fuel'); [m.getAxisPosition(0), m.getAxisPosition(1), m.outputValue].join()"),
              "1.5,0.5,15.5");
    // Unlike the finders, getAxisChannel makes a new object for each call, hence the false. An
    // axis the map does not have gives an empty entry in the joined text.
    EXPECT_EQ(run("[m.getAxisChannel(0).name, m.getAxisChannel(1).name, m.getAxisChannel(0) === m.getAxisChannel(0),"
                  " m.getAxisChannel(2)].join()"),
              "RPM,Load,false,");
    // The array of axes, by contrast, is the same object each time. siteCount is the product of
    // the axes' counts: 4 * 3 = 12.
    EXPECT_EQ(run("[m.axes.length, m.axes[0].siteCount, m.axes[1].siteCount, m.axes === m.axes, m.axisCount,"
                  " m.siteCount].join()"),
              "2,4,3,true,2,12");
}

TEST_F(EcuItemScript, AnalogChannelsAreNamedByTheirWholeNumber) {
    // 3.9 is cut to 3, not rounded to 4, and 3 finds the channel named "Analog 03". No channel has
    // the number 4, so that entry is empty. Two calls give two objects, as with the axis channels.
    EXPECT_EQ(run("[ecu.analogChannel(3).name, ecu.analogChannel(3.9).name, ecu.analogChannel(4),"
                  " ecu.analogChannel(3) === ecu.analogChannel(3)].join()"),
              "Analog 03,Analog 03,,false");
    EXPECT_EQ(thrown("ecu.analogChannel(undefined)"), "Invalid argument");
}

TEST_F(EcuItemScript, TheDefinitionCountsAndCollections) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"def.fullName", "RX36_ECU01v00"},
        {"[def.optionCount, def.options.length, def.channelCount, def.parameterCount, def.parameters.length].join()",
         "7,7,3,3,3"},
        {"[def.mapCount, def.maps.length, def.tableCount, def.userScalarCount, def.regionCount].join()", "1,1,0,1,1"},
        {"[def.logMapCount, def.logmaptargets.length].join()", "0,0"},
        {"[def.maps.at(-1), def.maps.at(1), typeof def.maps.at(), typeof def.maps.find()].join()", ",,undefined,undefined"},
        {"def.channels.at(2).name === def.parameters.at(2).name", "true"},
        {"def.regions.at(0).name + ' ' + def.categories.at(0).displayName", "cal Fuel system"},
        {"[def.options.indexOf(def.options.at(3)), def.tables.indexOf(def.options.at(3)),"
         " def.maps.indexOf(def.options.at(0)), def.maps.indexOf({}), def.maps.indexOf(7)].join()",
         "3,-1,-1,-1,-1"},
        {"[def.isBigEndian, def.isSecurable, def.usesNewModifiers].join()", "false,false,false"},
    };
    // The counts follow from SetUp: seven options, three channels, one map, one scalar. parameters
    // shows the same three items as channels. An index outside a collection gives an empty entry,
    // and indexOf gives -1 for items of another list and for values that are no item.
    for (const auto& c : cases) EXPECT_EQ(run(c.expression), c.result) << c.expression;
    EXPECT_EQ(thrown("def.maps.indexOf()"), "Invalid argument");
}

TEST_F(EcuItemScript, ALogMapsTargetIsFoundThroughTheLogMapAndIsOneObject) {
    // The log map is added after the context was made, so the counts and finders must read the
    // definition as it is now and not as it was at the start.
    auto* learn = new vorncom::LogMap(definition.vyn.get(), String(L"Fuel Learn"));
    learn->addAlias(String(L"Learn Old"));
    definition.vyn->logMaps().append(learn);
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"[def.logMapCount, def.logmaptargets.length].join()", "1,1"},
        {"var t = ecu.logMapTarget('FUEL LEARN'); [t.name, t.vynIndex, t.typeName, t.axisCount].join()",
         "Fuel Learn,0,Log Map Target,2"},
        {"[t === ecu.logMapTarget('learn old'), t === def.logmaptargets.at(0),"
         " t === def.logmaptargets.find('fuel learn'), t === ecu.logMap('Fuel Learn'),"
         " ecu.logMap('Fuel Learn').typeName].join()",
         "true,true,true,false,Log Map"},
        {"[def.logmaptargets.indexOf(t), def.logmaps.indexOf(t),"
         " def.logmaptargets.indexOf(ecu.logMap('Fuel Learn'))].join()",
         "0,-1,-1"},
        {"[ecu.logMapTarget('Fuel'), def.logmaptargets.at(1), def.logmaptargets.at(-1)].join()", ",,"},
    };
    // The target carries the log map's name, old names and index, yet is a separate object with
    // its own type. So t differs from the log map, and each is unknown to the other's collection.
    // The plain map "Fuel" is no target, although its name exists.
    for (const auto& c : cases) EXPECT_EQ(run(c.expression), c.result) << c.expression;
    EXPECT_EQ(learn->target()->vynIndex(), 0);
}

TEST_F(EcuItemScript, MembersCheckTheirReceiversClass) {
    // apply here is the scalar's own method, not the language's. It is called on a map, which is
    // an item too, so the check has to look at the exact class.
    EXPECT_EQ(thrown("ecu.userScalar('Pressure').apply.call(ecu.map('Fuel'), 1)"),
              "Invalid object type, expected class vorncom::UserScalar");
    // With m = 2 and c = 1, apply(3) is 2 * 3 + 1 = 7, and the inverse of 7 is (7 - 1) / 2 = 3.
    EXPECT_EQ(run("var p = ecu.userScalar('Pressure'); [p.apply(3), p.applyInverse(7), p.m, p.c].join()"), "7,3,2,1");
    // The object inherits from an item without being one. Its members are found through the
    // prototype, but the receiver is wrong, so they read undefined instead of another object's
    // values.
    EXPECT_EQ(run("var o = Object.create(ecu.map('Fuel')); [typeof o.name, o.vynIndex, typeof o.isBit].join()"),
              "undefined,,undefined");
    EXPECT_EQ(run("typeof ecu.def.regions.at(0).isBit + ' ' + typeof ecu.def.regions.at(0).getRaw"),
              "undefined function")
        << "a region is no ECU object";
}

TEST_F(EcuItemScript, TheEEWaitEndsAtOnceWithoutAChecksumChannelAndOnAZeroChecksum) {
    // There is no checksum channel yet, so there is nothing to wait for and even a negative time
    // answers true.
    EXPECT_EQ(run("ecu.waitForEEDone(-1)"), "true");
    // Added to the definition in use; the next call has to find it by name.
    auto* checksum = definition.add(
        new vorncom::test::TestValue(definition.vyn.get(), String(L"error ee checksum"), EcuDataRef{0x10F8, 1, 0}));
    ASSERT_TRUE(checksum->setRaw(Var(uint8_t(1))));
    // With a time of 0 the channel is looked at without a real wait: a checksum of 1 gives false,
    // and 0 below gives true.
    EXPECT_EQ(run("ecu.waitForEEDone(0)"), "false");
    ASSERT_TRUE(checksum->setRaw(Var(uint8_t(0))));
    EXPECT_EQ(run("ecu.waitForEEDone(0)"), "true");
}

}  // namespace

// The editor's member lists are the bindings' own: every object of a class
// has exactly the members registered for it, its bases' included.
TEST_F(EcuItemScript, TheRegisteredMembersOfEachClassAreTheMembersItsObjectsHave) {
    const struct {
        const char* object;
        const char* scriptClass;
    } cases[] = {
        {"ecu", "Ecu"},
        {"ecu.def", "EcuDefinition"},
        {"ecu.def.maps", "EcuItemCollection"},
        {"ecu.map('Fuel')", "EcuMap"},
        {"ecu.channel('RPM')", "EcuChannel"},
        {"ecu.option('Mode')", "EcuOption"},
        {"ecu.userScalar('Pressure')", "EcuUserScalar"},
        {"ecu.category('Fuel System')", "EcuCategory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> registered;
        for (const jscript::ScriptMemberInfo& m : jscript::scriptClassMembers(c.scriptClass)) registered.push_back(m.name);
        // Both sides are sorted, since neither order is promised. A name missing on one side, or
        // registered twice, makes the joined texts differ.
        std::sort(registered.begin(), registered.end());
        std::string expected;
        for (const std::string& name : registered) expected += (expected.empty() ? "" : ",") + name;
        // getOwnPropertyNames sees what the object itself holds, not what its prototype has, so
        // inherited class members must be present on the object as well.
        EXPECT_EQ(run(std::string("Object.getOwnPropertyNames(") + c.object + ").sort().join()"), expected) << c.object;
    }
    jscript::ScriptMemberInfo map;
    // The result class lets an editor go on from ecu.map(...) to the members of "EcuMap".
    ASSERT_TRUE(jscript::findScriptMember("Ecu", "map", map));
    EXPECT_EQ(map.resultClass, "EcuMap");
    jscript::ScriptMemberInfo setReal;
    ASSERT_TRUE(jscript::findScriptMember("EcuMap", "setReal", setReal)) << "found through the bases";
    // The brackets mark the argument that may be left out, as it is for a scalar.
    EXPECT_EQ(jscript::memberSignature(setReal), "setReal(value, [axes])");
}

