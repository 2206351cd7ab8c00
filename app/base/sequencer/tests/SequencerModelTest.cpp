// The sequence model and the steps' common part: columns, flags, check
// state and colours, descriptions that follow variables, name look-ups,
// moves, the state rules of pass and fail, the common properties, and the
// sequence archive (round trip, unknown kinds, the written form).

#include "app/base/sequencer/tests/SequencerFixture.h"

#include "app/base/core/ClassRegistries.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColour.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorn::seq_tests {
namespace {

std::string written(SequencerModel& model) {
    ArchiveXml archive(Archive::Save);
    {
        ArchiveElement items(archive, L"items");
        model.archive(archive);
    }
    String text;
    archive.toString(text, false);
    return utf8(text);
}

void read(SequencerModel& model, const std::string& xml) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(String::FromUTF8(xml.c_str()));
    ArchiveElement items(archive, L"items");
    model.archive(archive);
}

TEST(SequencerModel, CellsShowNameDescriptionAndStatusWithTheirFlagsAndColours) {
    Sequencer s;
    s.build({{0, "ok", "A"}, {0, "wait", "W", true, 0, SeqItemFailMode::FailSequence, "25"}});
    SequencerModel& m = *s.model;
    const ModelIndex a = m.index(0, 0, ModelIndex());
    EXPECT_EQ(m.columnCount(a), 3);
    EXPECT_EQ(utf8(m.columnHeaderText(0, ModelIndex())), "Name");
    EXPECT_EQ(utf8(m.columnHeaderText(1, ModelIndex())), "Description");
    EXPECT_EQ(utf8(m.columnHeaderText(2, ModelIndex())), "Status");
    EXPECT_EQ(utf8(m.columnHeaderText(3, ModelIndex())), "");
    EXPECT_EQ(utf8(m.text(m.index(0, 1, ModelIndex()), DisplayRole)), "Set A = 1");
    EXPECT_EQ(utf8(m.text(m.index(1, 1, ModelIndex()), DisplayRole)), "Wait for 25ms");
    EXPECT_EQ(utf8(m.text(m.index(1, 2, ModelIndex()), DisplayRole)), "Stopped");
    EXPECT_EQ(m.flags(a), 39u);
    EXPECT_EQ(m.flags(m.index(0, 1, ModelIndex())), 7u);
    EXPECT_EQ(m.flags(m.index(0, 2, ModelIndex())), 7u);

    // Unchecking the name disables the step.
    EXPECT_EQ(m.data(a, CheckStateRole).toInt64(), 1);
    ASSERT_TRUE(m.setData(a, CheckStateRole, Variant(int32_t(0))));
    EXPECT_FALSE(s.item("A")->enabled());
    EXPECT_EQ(m.data(a, CheckStateRole).toInt64(), 0);

    uint32_t colour = 0;
    const ModelIndex status = m.index(0, 2, ModelIndex());
    EXPECT_FALSE(m.colour(status, BackgroundColourRole, colour));
    struct Case {
        SeqItemState state;
        ColourRgba background;
        ColourRgba text;
    };
    const Case cases[] = {
        {SeqItemState::Running, {202, 81, 0, 255}, {255, 255, 255, 255}},
        {SeqItemState::Failed, {170, 51, 51, 255}, {255, 255, 255, 255}},
        {SeqItemState::Canceled, {85, 0, 0, 255}, {255, 255, 255, 255}},
        {SeqItemState::Passed, {51, 170, 51, 255}, {255, 255, 255, 255}},
        {SeqItemState::Skipped, {170, 170, 255, 255}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        s.item("A")->setState(c.state);
        ASSERT_TRUE(m.colour(status, BackgroundColourRole, colour));
        EXPECT_EQ(colour, packRgba(c.background));
        ASSERT_TRUE(m.colour(status, TextColourRole, colour));
        EXPECT_EQ(colour, packRgba(c.text));
        EXPECT_FALSE(m.colour(a, BackgroundColourRole, colour));
    }
}

TEST(SequencerModel, DescriptionsFollowVariablesAndKeepTextThatDoesNotExpand) {
    Sequencer s;
    s.build({{0, "ok", "A"}});
    SeqItem* item = s.item("A");
    int changes = 0;
    s.model->dataChanged->connect([&](const ModelSelection&, const Model*) { ++changes; });
    item->setDescription(String("Flash $(ecu)"));
    s.env->setVariable(String("ecu"), Variant(String("M1")));
    const ModelIndex description = s.model->index(0, 1, ModelIndex());
    EXPECT_EQ(utf8(s.model->text(description, DisplayRole)), "Flash M1");
    const int before = changes;
    s.env->setVariable(String("ecu"), Variant(String("M2")));
    EXPECT_GT(changes, before);
    EXPECT_EQ(utf8(s.model->text(description, DisplayRole)), "Flash M2");
    // A failing function and an unclosed macro leave the text as it stands.
    for (const char* text : {"Size $(@length(ecu))", "Open $(ecu"}) {
        item->setDescription(String(text));
        EXPECT_EQ(utf8(s.model->text(description, DisplayRole)), text);
    }
}

TEST(SequencerModel, FindsNamesDepthFirstAndRefusesMovesIntoTheMovedSteps) {
    Sequencer s;
    s.build({{0, "group", "G"}, {1, "ok", "X"}, {1, "group", "H"}, {2, "ok", "X"}, {0, "ok", "A"}, {0, "ok", "B"}});
    SequencerModel& m = *s.model;
    std::vector<ModelIndex> found;
    m.findByName(String("X"), found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(m.parent(found[0]), s.index("G"));
    EXPECT_EQ(m.parent(found[1]), s.index("H"));
    found.clear();
    m.findByName(String("x"), found);
    EXPECT_TRUE(found.empty());

    // Onto a child of the moved group, or into a step that takes none.
    EXPECT_FALSE(m.moveItems(ModelSelection(s.index("G")), s.index("H"), 2));
    EXPECT_FALSE(m.moveItems(ModelSelection(s.index("G")), s.index("G"), 0));
    EXPECT_FALSE(m.moveItems(ModelSelection(s.index("B")), s.index("A"), 2));
    EXPECT_EQ(s.statesText(), "G:Stopped X:Stopped H:Stopped X:Stopped A:Stopped B:Stopped");

    // After the last top-level step: appended at the end.
    ModelSelection moved;
    ASSERT_TRUE(m.moveItems(ModelSelection(s.index("G")), s.index("B"), 1, &moved));
    EXPECT_EQ(s.statesText(), "A:Stopped B:Stopped G:Stopped X:Stopped H:Stopped X:Stopped");
    EXPECT_EQ(moved.current(), s.index("G"));
    // Before a step, and into a group.
    ASSERT_TRUE(m.moveItems(ModelSelection(s.index("B")), s.index("A"), 0));
    ASSERT_TRUE(m.moveItems(ModelSelection(s.index("A")), s.index("H"), 2));
    EXPECT_EQ(s.statesText(), "B:Stopped G:Stopped X:Stopped H:Stopped X:Stopped A:Stopped");
    EXPECT_EQ(m.parent(s.index("A")), s.index("H"));
}

TEST(SeqItem, PassAndFailMoveOnlyFromRunningOrCancelingAndNotifyRealChanges) {
    struct Case {
        SeqItemState from;
        SeqItemState afterPass;
        SeqItemState afterFail;
    };
    const Case cases[] = {
        {SeqItemState::Stopped, SeqItemState::Stopped, SeqItemState::Stopped},
        {SeqItemState::Running, SeqItemState::Passed, SeqItemState::Failed},
        {SeqItemState::Canceling, SeqItemState::Canceled, SeqItemState::Canceled},
        {SeqItemState::Passed, SeqItemState::Passed, SeqItemState::Passed},
        {SeqItemState::Skipped, SeqItemState::Skipped, SeqItemState::Skipped},
    };
    Sequencer s;
    s.build({{0, "ok", "A"}});
    SeqItem* item = s.item("A");
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(seqItemStateText(c.from)));
        item->setState(c.from);
        item->pass();
        EXPECT_EQ(item->state(), c.afterPass);
        item->setState(c.from);
        item->fail(String("broken"));
        EXPECT_EQ(item->state(), c.afterFail);
    }
    int notified = 0;
    s.model->stateChanged.connect([&](SeqItem*, SeqItemState) { ++notified; });
    item->setState(SeqItemState::Running);
    item->setState(SeqItemState::Running);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(utf8(item->resultMessage()), "broken");
    EXPECT_TRUE(s.traced("Failed: broken"));
}

TEST(SeqItem, CommonPropertiesFollowTheFailModeAndReachTheModel) {
    Sequencer s;
    s.build({{0, "ok", "A"}});
    SeqItem* item = s.item("A");
    PropertyModel properties;
    item->defineProperties(properties);
    const char* keys[] = {"name", "enabled", "description", "repeat_count", "condition_script", "fail_mode",
                          "fail_goto", "result", "var_name", "var_value"};
    for (const char* key : keys) EXPECT_NE(properties.findProperty(String(key)), nullptr) << key;
    EXPECT_EQ(utf8(properties.findProperty(String("fail_mode"))->valueText()), "Fail Sequence");
    EXPECT_FALSE(properties.findProperty(String("fail_goto"))->isEnabled());

    int rebuilt = 0;
    s.model->itemPropertySetChanged.connect([&](SeqItem*) { ++rebuilt; });
    properties.findProperty(String("fail_mode"))->setValue(String("Goto"));
    EXPECT_EQ(item->failMode(), SeqItemFailMode::Goto);
    EXPECT_EQ(rebuilt, 1);
    PropertyModel again;
    item->defineProperties(again);
    EXPECT_TRUE(again.findProperty(String("fail_goto"))->isEnabled());
    EXPECT_EQ(utf8(item->conditionScriptTitle()), "A - Condition Script");
}

// A kind nobody registered.
class UnregisteredStep : public SeqItem {
public:
    using SeqItem::SeqItem;
    void run() override { pass(); }
    void cancel() override {}
};

TEST(SequencerArchive, AGroupWithConditionsRoundTripsAndUnknownKindsAreDropped) {
    Sequencer s;
    s.build({{0, "group", "G", true, 2}, {1, "ok", "X", false}, {1, "wait", "W", true, 0, SeqItemFailMode::Goto, "30"}});
    s.item("W")->setFailGoto(String("X"));
    s.item("X")->setConditionScript(String("function run() { return false; }"));
    s.item("G")->setDescription(String("Everything"));
    s.item("W")->setState(SeqItemState::Passed);
    const std::string text = written(*s.model);

    Sequencer back;
    read(*back.model, text);
    EXPECT_EQ(back.statesText(), "G:Stopped X:Stopped W:Stopped");
    EXPECT_EQ(back.model->parent(back.index("X")), back.index("G"));
    EXPECT_EQ(back.item("G")->repeatCount(), 2u);
    EXPECT_EQ(utf8(back.item("G")->description()), "Everything");
    EXPECT_FALSE(back.item("X")->enabled());
    EXPECT_EQ(utf8(back.item("X")->description()), "Set X = 1");
    ASSERT_NE(back.item("X")->conditionScriptObject(), nullptr);
    EXPECT_EQ(utf8(back.item("X")->conditionScript()), "function run() { return false; }");
    EXPECT_EQ(back.item("W")->conditionScriptObject(), nullptr);
    EXPECT_EQ(back.item("W")->failMode(), SeqItemFailMode::Goto);
    EXPECT_EQ(utf8(back.item("W")->failGoto()), "X");
    EXPECT_EQ(written(*back.model), text);

    // An unknown kind goes with its nested steps; its siblings are read.
    Sequencer partial;
    read(*partial.model,
         "<items><test><class>SeqItemNoSuchKind</class><test><class>SeqItemGroup</class></test>"
         "<test><class>SeqItemWait</class></test></test>"
         "<test><class>SeqItemWait</class><properties><test><name value=\"After\"/></test></properties></test>"
         "</items>");
    EXPECT_EQ(partial.statesText(), "After:Stopped");

    // A kind without a registered name cannot be written.
    Sequencer odd;
    odd.model->appendItem(SeqItemPtr(new UnregisteredStep(odd.model.get())));
    try {
        written(*odd.model);
        ADD_FAILURE() << "written without a class name";
    } catch (const ArchiveException& error) {
        EXPECT_NE(utf8(error.message()).find("Unrecognized type when writing, '"), std::string::npos);
    }
}

TEST(SequencerArchive, CopiedStepsCarryTheirSubtreesAndPasteBeforeAStep) {
    Sequencer s;
    s.build({{0, "ok", "A"}, {0, "group", "G"}, {1, "ok", "X"}, {1, "ok", "Y"}, {0, "ok", "B"}});
    ModelSelection selection(s.index("G"));
    selection.setCurrent(s.index("X"));  // inside the group: goes with it
    selection.setCurrent(s.index("B"));
    ArchiveXml clipboard(Archive::Save);
    {
        ArchiveElement items(clipboard, L"items");
        s.model->archiveSelection(clipboard, selection);
    }
    String text;
    clipboard.toString(text, false);

    Sequencer target;
    target.build({{0, "ok", "First"}, {0, "ok", "Last"}});
    ArchiveXml pasted(Archive::Load);
    pasted.fromString(text);
    ArchiveElement items(pasted, L"items");
    const std::vector<SeqItemPtr> inserted = target.model->pasteItems(pasted, target.index("Last"));
    ASSERT_EQ(inserted.size(), 2u);
    EXPECT_EQ(target.statesText(), "First:Stopped G:Stopped X:Stopped Y:Stopped B:Stopped Last:Stopped");
    EXPECT_EQ(target.model->parent(target.index("Y")), target.index("G"));
    // The pasted steps are the model's own: they run with it.
    target.controller->runAll();
    EXPECT_EQ(target.startedText(), "First,G,X,Y,B,Last");
}

TEST(SequencerArchive, WritesTheSequenceFormOfTheFixture) {
    Sequencer s;
    s.build({{0, "group", "Setup"}, {1, "ok", "ecu"}, {1, "wait", "Settle", true, 1, SeqItemFailMode::Continue, "50"}});
    auto* set = static_cast<SeqItemSetVariable*>(s.item("ecu"));
    set->setValueText(String("\"M1\""));
    set->setConditionScript(String("function run() { return true; }"));
    std::ifstream file("fixtures/sequence.xml");
    ASSERT_TRUE(file.good());
    std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    EXPECT_EQ(written(*s.model), expected);
}

}  // namespace
}  // namespace vorn::seq_tests
