/*
 * Loads extension documents and checks the records, links and messages that result. loadSource
 * reads a text into the Ext object, merging records that share an id, choosing among conditional
 * entries and following includes as it meets them. It then links the records, which fills in
 * parents and makes functions from templates. Most errors gather in ext.reporter while loading
 * goes on, but some bad values throw instead. Tests that need a definition or version texts create
 * the Ext object first and set these before calling loadSource.
 */
#include "ecu/definition/extension/EcuDefExtension.h"

#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorncom;
using namespace vorncom::test;
using Ext = EcuDefExtension;

namespace {

std::vector<std::string> messages(const Ext& ext) {
    std::vector<std::string> out;
    for (const auto& r : ext.reporter.records()) out.push_back(r.message);
    return out;
}

// The name has no folder, so a text loaded this way cannot include files by relative path. The
// return value of loadSource is dropped; callers look at the reporter.
std::shared_ptr<Ext> load(const std::string& text, Vyn* vyn = nullptr) {
    auto ext = Ext::create(vyn);
    ext->loadSource(text, "memory.edx");
    return ext;
}

}  // namespace

TEST(EdxDocument, RecordsMergeByIdAndListsGrow) {
    // A key may occur several times, holding one record or a list, and the id may follow other
    // fields. C1 appears twice and stays one connector: its part is replaced, and section S gains
    // a second diagram entry. Unknown keys are skipped without a message.
    auto ext = load(R"J({
        connectors: {id: "C1", part: "p1", sections: {id: "S", pins: [{id: "1", a2d: 0}], diagram: {id: "d1"}}},
        connectors: [{part: "p2", id: "C1", sections: {id: "S", diagram: [{id: "d2", shape: "circle"}]}},
                     {id: "C2"}],
        timers: [{id: 3, channels: "a"}, {id: 3.9, channels: ["b"], valid: "yes"}, {id: 4, valid: 0}, {id: 5}],
        ecu_family: ["F", "F", "G"],
        functions: {id: "A", options: "o1"}, functions: {id: "A", options: ["o2"], name: "Alpha"},
        a2d_options: "Idle$*", a2d_options_exclude: ["Idle Bad"],
        default_pin: {size: [2, 3], shape: "rect"},
        unknown_key: {deep: [1, {x: 2}]}
    })J");
    EXPECT_TRUE(ext->reporter.ok()) << (messages(*ext).empty() ? "" : messages(*ext)[0]);
    ASSERT_EQ(ext->connectors.size(), 2u);
    const auto& c1 = *ext->connectors[0];
    EXPECT_EQ(c1.part, "p2");
    ASSERT_EQ(c1.sections.size(), 1u);
    ASSERT_EQ(c1.sections[0]->diagram.size(), 2u);
    EXPECT_EQ(c1.sections[0]->diagram[1]->id, "d2");
    EXPECT_EQ(c1.sections[0]->diagram[1]->shape, Ext::ShapeCircle);
    EXPECT_EQ(c1.sections[0]->diagram[0]->shape, Ext::ShapeRect);
    // Four timer entries make three records: 3.9 is cut to 3 and merges with the first, whose
    // channels become a and b.
    ASSERT_EQ(ext->timers.size(), 3u);
    EXPECT_EQ(ext->timers[0]->channels, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(ext->timers[0]->valid) << "a string is false";
    EXPECT_FALSE(ext->timers[1]->valid);
    // valid starts as true when the key is absent; 0 turns it off.
    EXPECT_TRUE(ext->timers[2]->valid);
    // Families are kept once each, so the second F adds nothing.
    EXPECT_EQ(ext->ecuFamilies.size(), 2u);
    ASSERT_EQ(ext->functions.size(), 1u);
    EXPECT_EQ(ext->functions[0]->options, (std::vector<std::string>{"o1", "o2"}));
    EXPECT_EQ(ext->functions[0]->name, "Alpha");
    EXPECT_EQ(ext->a2dOptions.include.size(), 1u);
    EXPECT_EQ(ext->defaultPin.size.width, 2.0);
    EXPECT_EQ(ext->defaultPin.size.height, 3.0);
    EXPECT_EQ(ext->defaultPin.shape, Ext::ShapeRect);
    // Linking gave the records their parents.
    EXPECT_EQ(c1.sections[0]->connector.lock().get(), &c1);
    EXPECT_EQ(c1.sections[0]->pins[0]->section.lock(), c1.sections[0]);
    ASSERT_EQ(ext->allFunctions.size(), 1u);
}

TEST(EdxDocument, PinsReadEveryFieldAndInferTheirDirection) {
    auto ext = load(R"J({connectors: {id: "C", sections: {id: "S", pins: [
        {a2d: 0, id: "p1", pullup: "R12"},
        {id: "p2", pwm: 0},
        {id: "p3", out_pin: 2, a2d: 1, pullup: 1000, wire: {colour: ["#FF0000", "#8000FF00"], widths: 2}},
        {id: "p3", wire: {colour: "#0000FF", pattern: "d", text: "t"}, dir: "io"},
        {id: "p4", swt: 1, size: {w: 3, width: 4, h: 1}, pos: [5], shape: "hexagon", a2d: null},
        {id: "p5", timer: 2, used_if: [{func: "f", expr: "1 + 1", option: "O"}, {func: "g"}], colour: "red",
         wire: {colour: "red"}}
    ]}}})J");
    EXPECT_TRUE(ext->reporter.ok()) << (messages(*ext).empty() ? "" : messages(*ext)[0]);
    const auto& pins = ext->connectors[0]->sections[0]->pins;
    // Six entries, five pins: the two p3 entries merge.
    ASSERT_EQ(pins.size(), 5u);
    EXPECT_EQ(pins[0]->dir, Ext::DirInput);
    // A quoted pull-up goes into pullupText, while a number goes into pullup, as for p3.
    EXPECT_EQ(pins[0]->pullupText, "R12");
    EXPECT_EQ(pins[1]->dir, Ext::DirNotGiven);
    // out_pin together with a2d already means both directions, and the later dir "io" says the
    // same.
    EXPECT_EQ(pins[2]->dir, Ext::DirInputOutput);
    EXPECT_EQ(pins[2]->pullup, 1000.0);
    // A wire colour list is replaced as a whole by a later occurrence, unlike the lists that grow.
    // Widths are not given again and stay.
    EXPECT_EQ(pins[2]->wire.colours, (std::vector<uint32_t>{0xFFFF0000u})) << "only the last occurrence's blue";
    EXPECT_EQ(pins[2]->wire.widths, (std::vector<int32_t>{2}));
    EXPECT_EQ(pins[2]->wire.pattern, Ext::WireDiagonal);
    // Only swt counts here: a null a2d is read as not given.
    EXPECT_EQ(pins[3]->dir, Ext::DirInput);
    // Both w and width are present, and the later one, 4, wins.
    EXPECT_EQ(pins[3]->size.width, 4.0);
    EXPECT_EQ(pins[3]->size.height, 1.0);
    EXPECT_EQ(pins[3]->pos.x, 5.0);
    // An unknown shape name gives ShapeNone without a message, while an unknown dir or wire
    // pattern throws.
    EXPECT_EQ(pins[3]->shape, Ext::ShapeNone);
    EXPECT_FALSE(pins[3]->a2d.present);
    ASSERT_EQ(pins[4]->usedIf.size(), 2u);
    EXPECT_EQ(pins[4]->usedIf[0].expr.text, "1 + 1");
    // Expressions keep their place in the source for later messages; p5 begins on the seventh line
    // of the text.
    EXPECT_EQ(pins[4]->usedIf[0].expr.location.line, 7u);
    // A colour that is not written as # and hex digits becomes opaque black.
    EXPECT_EQ(pins[4]->wire.colours, (std::vector<uint32_t>{0xFF000000u}));
    EXPECT_EQ(pins[4]->dir, Ext::DirNotGiven) << "the timer takes no part";

    auto two = load(R"J({connectors: {id: "C", sections: {id: "S", pins:
        {id: "p", wire: {colour: ["#FF0000", "#8000FF00"]}}}}})J");
    // Texts are written as red, green, blue with optional alpha in front, but stored as alpha,
    // blue, green, red. "#FF0000" gets full alpha and becomes 0xFF0000FF.
    EXPECT_EQ(two->connectors[0]->sections[0]->pins[0]->wire.colours,
              (std::vector<uint32_t>{0xFF0000FFu, 0x8000FF00u})) << "red, then half-transparent green";
}

TEST(EdxDocument, ErrorsReportTheirSymbolAndPosition) {
    // Positions count from 1 and point at the offending token, or at the opening brace of the
    // record when its id is missing. The last row concerns the document as a whole and has
    // position 0, 0.
    const struct {
        const char* text;
        const char* message;
        int code;
        uint32_t line, column;
    } cases[] = {
        {"{connectors: [{part: 1}]}", "\"id\" key not found in object", 3005, 1, 15},
        {"{connectors: [5]}", "Unexpected symbol: IntegerLiteral \"5\". Expected BeginObject", 1001, 1, 15},
        {"{connectors: {id: C, size: 3}}", "Unexpected symbol: IntegerLiteral \"3\". Expected ObjectOrArray", 1001,
         1, 28},
        {"{connectors: {id: C, pos: ['a']}}", "Unexpected symbol: StringLiteral \"a\". Expected NumericLiteral", 1001,
         1, 28},
        {"{connectors: {id: C, sections: {id: S, pins: {id: P, pullup: true}}}}",
         "Unexpected symbol: True \"true\". Expected StringLiteralOrNumber", 1001, 1, 62},
        {"{conditional: {}}", "Unexpected symbol: BeginObject \"{\". Expected BeginArray", 1001, 1, 15},
        {"{ecu_family: {}}", "Unexpected symbol: BeginObject \"{\". Expected Value", 1001, 1, 14},
        {"[1]", "Expected object at root of file", 1, 0, 0},
    };
    for (const auto& c : cases) {
        auto ext = load(c.text);
        ASSERT_FALSE(ext->reporter.records().empty()) << c.text;
        const auto& r = ext->reporter.records()[0];
        EXPECT_EQ(r.message, c.message) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.location.line, c.line) << c.text;
        EXPECT_EQ(r.location.column, c.column) << c.text;
        // One mistake must give one message, with no follow-up errors from the rest of the record.
        EXPECT_EQ(ext->reporter.records().size(), 1u) << c.text;
    }
    // What came before an error stays; a syntax error ends the document.
    auto ext = load("{timers: {id: 1}, timers: {id: 2} timers: {id: 3, : }, timers: {id: 4}}");
    EXPECT_FALSE(ext->reporter.ok());
    // The missing comma before the third timer does not stop the reading. The stray colon inside
    // it does, so id 4 is not reached.
    EXPECT_EQ(ext->timers.size(), 3u);
    EXPECT_THROW(load("{connectors: {id: C, sections: {id: S, pins: {id: P, dir: 'X'}}}}"), vorn::Exception);
    EXPECT_THROW(load("{connectors: {id: C, sections: {id: S, pins: {id: P, wire: {pattern: 'zig'}}}}}"),
                 vorn::Exception);
}

TEST(EdxDocument, PinLabelsAndPullupExchange) {
    // A pin and the a2ds entry with its channel number fill in each other's missing pull-up. Pin 2
    // takes 4700 from entry 2, and entry 7 takes 220 from pin 4.
    auto ext = load(R"J({
        connectors: {id: C, sections: {id: S, pins: [{id: 1, a2d: 5, pwm: 3}, {id: 2, a2d: 2}, {id: 3},
                                                      {id: 4, a2d: 7, pullup: 220}]}},
        a2ds: [{id: 2, pullup: 4700}, {id: 7}]
    })J");
    const auto& pins = ext->connectors[0]->sections[0]->pins;
    // Analog channels are padded to two digits, PWM channels are not, and a pin without any
    // channel has an empty label.
    EXPECT_EQ(vorn::toUtf8(pins[0]->longLabel()), "A2D A05, PWM P3");
    EXPECT_EQ(vorn::toUtf8(pins[0]->shortLabel()), "A05, P3");
    EXPECT_TRUE(pins[2]->longLabel().isEmpty());
    EXPECT_EQ(pins[1]->pullup, 4700.0);
    EXPECT_EQ(ext->a2ds[1]->pullup, 220.0);
    EXPECT_EQ(ext->findPinByA2d(2), pins[1]);
    EXPECT_EQ(ext->findPinByPwm(3), pins[0]);
    EXPECT_EQ(ext->findPinBySwitch(3), nullptr);
}

TEST(EdxLoader, ConditionalEntriesApplyTheFirstThatPasses) {
    TestDefinition def;
    def.add(new TestValue(def.vyn.get(), vorn::String("Boost Enable"), {0x1000, 1, 0}, kObjOption));
    auto ext = Ext::create(def.vyn.get());
    // Must come before loadSource, because the version tests are decided while the text is read.
    ext->setVersionTexts({"3.10", "3.10", "EPK1"});
    // A flat list is one choice and applies its first passing entry; a list of lists holds several
    // independent choices. ">=4" fails for 3.10, so the first choice takes 2. Timer 3 passes and
    // hides 4, although its test stands after its value. All tests of an entry must pass, as for
    // 7, whose value holds a further choice that adds 8. An entry whose pattern or condition is in
    // error does not apply: 9 gives way to 10, and 12 is left out.
    ext->loadSource(R"J({
        conditional: [{version: ">=4", value: {timers: {id: 1}}}, {value: {timers: {id: 2}}}],
        conditional: [[{value: {timers: {id: 3}}, version: "3.*"}, {value: {timers: {id: 4}}}],
                      [{condition: "exists option('Boost Enable')", value: {timers: {id: 5}}}],
                      [{condition: "exists option('Nope')", value: {timers: {id: 6}}}],
                      [{epk: "EPK1", version_extension: ".3.10", version_raw: "3.10", value: {timers: {id: 7},
                        conditional: [{value: {timers: {id: 8}}}]}}],
                      [{version: "=*", value: {timers: {id: 9}}}, {value: {timers: {id: 10}}}],
                      [{version: "(3.10", value: {timers: {id: 11}}}],
                      [{condition: "1 +", value: {timers: {id: 12}}}]]
    })J", "memory.edx");
    std::vector<int> ids;
    for (const auto& t : ext->timers) ids.push_back(t->id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 5, 7, 8, 10, 11}));
    EXPECT_FALSE(ext->reporter.ok()) << "pattern and condition errors are reported";

    auto gone = Ext::create(nullptr);
    gone->loadSource(R"J({conditional: [{version: "*", value: {timers: {id: 1}}}, {value: {timers: {id: 2}}}]})J",
                     "m");
    ASSERT_EQ(gone->timers.size(), 1u);
    // Even the pattern "*" fails when there is no version to compare, so the entry without tests
    // applies.
    EXPECT_EQ(gone->timers[0]->id, 2) << "without a definition a test fails";
}

TEST(EdxLoader, IncludesResolveFromTheirParentAndStopAtTheLimit) {
    vorn::testing_support::TempFolder folder("edx");
    std::filesystem::create_directory(folder.path() / "sub");
    folder.put("sub/inner.edx", R"J({timers: {id: 2}, includes: "leaf.edx"})J");
    folder.put("sub/leaf.edx", R"J({timers: {id: 3}})J");
    // leaf.edx, named inside sub/inner.edx, is looked up in sub and not beside root.edx. A file
    // that cannot be opened is reported, and the includes after it are still read.
    folder.put("root.edx", R"J({timers: {id: 1}, includes: ["sub/inner.edx", "missing.edx", "sub/leaf.edx"],
                               timers: {id: 1, name: "after"}})J");
    folder.put("self.edx", R"J({includes: "self.edx", ecu_family: "x", timers: {id: 1, channels: "c"}})J");

    auto ext = Ext::create(nullptr);
    ext->loadSource(folder.get("root.edx"), folder.file("root.edx"));
    std::vector<int> ids;
    for (const auto& t : ext->timers) ids.push_back(t->id);
    // Includes are read where they stand, so 2 and 3 come before the second timers key, which then
    // only renames timer 1. Reading leaf.edx again merges into timer 3.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ext->timers[0]->name, "after");
    EXPECT_EQ(ext->includedFiles.size(), 4u);
    ASSERT_EQ(messages(*ext).size(), 1u);
    EXPECT_EQ(messages(*ext)[0], "Failed to open file " + folder.file("missing.edx"));
    // Each file entered must also be left again, even after a failed include.
    EXPECT_TRUE(ext->fileStack.empty());

    auto self = Ext::create(nullptr);
    self->loadSource(folder.get("self.edx"), folder.file("self.edx"));
    EXPECT_EQ(messages(*self), (std::vector<std::string>{"EDX include recursion limit reached (255)"}));
    // The outermost text and 255 nested includes each add one channel to timer 1. The limit is
    // reported once, and the outer levels then finish reading.
    EXPECT_EQ(self->timers[0]->channels.size(), 256u);

    auto memory = Ext::create(nullptr);
    // A relative name needs a parent with a folder, which "bare.edx" lacks; the absolute path
    // works without one.
    memory->loadSource("{includes: [\"x.edx\", \"" + folder.file("sub/leaf.edx") + "\"]}", "bare.edx");
    EXPECT_EQ(messages(*memory), (std::vector<std::string>{"EDX include: parent file is not on disk"}));
    EXPECT_EQ(memory->timers.size(), 1u);

    // A folder or a device is not a file to read.
    auto special = Ext::create(nullptr);
    // Reading /dev/zero would never reach an end, so it must be refused before any reading starts.
    special->loadSource(R"J({includes: ["/dev/zero", "sub"]})J", folder.file("root.edx"));
    EXPECT_EQ(messages(*special).size(), 2u);
}

TEST(EdxLoader, TemplatesMakeFunctionsForReferencedNames) {
    // Templates are applied to names that functions refer to. "Boost3" fits Boost$N, and its 3
    // replaces $1 in the texts. That yields a reference to Stage3, which makes a function in turn.
    // "boost4" differs in case and "Other" fits no template; both are left without a message.
    auto ext = load(R"J({
        functions: [{id: "Main", functions: ["Boost3", "boost4", "Other"]}],
        function_templates: {id: "Boost$N", name: "Boost Control $1", options: ["Opt $1"], inputs: "in",
                             locals: "l", functions: "Stage$1", enable_if: {option: "Enable $1", expr: "$1"}},
        function_templates: {id: "Stage$N", name: "Stage $1"}
    })J");
    EXPECT_TRUE(ext->reporter.ok());
    std::vector<std::string> ids;
    for (const auto& f : ext->allFunctions) ids.push_back(f->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"Main", "Boost3", "Stage3"}));
    const auto& boost = *ext->allFunctions[1];
    EXPECT_EQ(boost.name, "Boost Control 3");
    EXPECT_EQ(boost.options, (std::vector<std::string>{"Opt 3"}));
    // Inputs and locals of a template are not carried over to the functions made from it.
    EXPECT_TRUE(boost.inputs.empty());
    EXPECT_TRUE(boost.locals.empty());
    EXPECT_EQ(boost.enableIf.option, "Enable 3");
    EXPECT_EQ(boost.enableIf.expr.text, "3");
    EXPECT_EQ(ext->allFunctions[2]->name, "Stage 3");
    // Each outermost source links again.
    ext->loadSource("{}", "second.edx");
    // Linking appends to allFunctions without clearing it, so the same three functions are there
    // twice.
    EXPECT_EQ(ext->allFunctions.size(), 6u);
    EXPECT_THROW(load(R"J({function_templates: {id: "Bad$X"}})J"), vorn::Exception);
}

TEST(EdxLoader, OptionListsMatchNamesOldNamesAndSharedData) {
    TestDefinition def;
    // The first number in the braces decides who shares data: Idle Valve with Shares at 0x1000,
    // and Idle Bad with Twin at 0x1001.
    auto* valve = def.add(new TestValue(def.vyn.get(), vorn::String("Idle Valve"), {0x1000, 1, 0}, kObjOption));
    auto* bad = def.add(new TestValue(def.vyn.get(), vorn::String("Idle Bad"), {0x1001, 1, 0}, kObjOption));
    auto* twin = def.add(new TestValue(def.vyn.get(), vorn::String("Twin"), {0x1001, 1, 0}, kObjOption));
    auto* other = def.add(new TestValue(def.vyn.get(), vorn::String("Other"), {0x1002, 1, 0}, kObjOption));
    auto* shares = def.add(new TestValue(def.vyn.get(), vorn::String("Shares"), {0x1000, 1, 0}, kObjOption));
    auto* renamed = def.add(new TestValue(def.vyn.get(), vorn::String("Valve Two"), {0x1003, 1, 0}, kObjOption));
    renamed->addAlias(vorn::String("Idle Control Valve"));
    auto ext = Ext::create(def.vyn.get());
    // Matching ignores case in both lists: "idle$*" covers Idle Valve and Idle Bad, and "IDLE BAD"
    // takes the second out again.
    ext->loadSource(R"J({out_pin_options: ["idle$*"], out_pin_options_exclude: "IDLE BAD", a2d_options: "Other"})J",
                    "m.edx");
    EXPECT_TRUE(ext->isOutPinOption(valve));
    EXPECT_FALSE(ext->isOutPinOption(bad));
    EXPECT_FALSE(ext->isOutPinOption(twin)) << "its twin is excluded, which does not list it";
    EXPECT_FALSE(ext->isOutPinOption(other));
    EXPECT_TRUE(ext->isOutPinOption(shares)) << "through the object at the same data reference";
    EXPECT_TRUE(ext->isA2dOption(other));
    EXPECT_TRUE(ext->isOutPinOption(renamed)) << "through its old name";
    // With no PWM list in the document nothing counts as a PWM option, and a null object is in no
    // list.
    EXPECT_FALSE(ext->isPwmOption(valve));
    EXPECT_FALSE(ext->isTimerOption(nullptr));
}

TEST(EdxLoader, FileSourcesCarryTheDigestOfTheirName) {
    auto source = ExtensionFileSource::create(vorn::String(L"B\u00f6ost.edx"), "{timers: {id: 9}}");
    // The name has a letter outside ASCII, so this value also fixes how the name is turned into
    // bytes before hashing.
    EXPECT_EQ(source->digest, "ef42e2014c799128c1549e83323140fd8575936a11dbc039fd59c210bdeae78c");
    EXPECT_EQ(source->path, source->name);
    auto ext = Ext::create(nullptr);
    EXPECT_TRUE(ext->loadSource(*source));
    ASSERT_EQ(ext->timers.size(), 1u);
    source->path = vorn::String();
    // The name takes over when no path is set, so a source always has something to load under.
    EXPECT_EQ(source->loadPath(), source->name);
}
