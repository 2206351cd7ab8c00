/*
 * Tests a library that lists channel definitions and math functions through shared pointers, and a
 * model that shows those functions as rows. Much of it turns on the difference between the same
 * object and an equal copy, so pointers are compared as well as contents. Channels go in, are
 * looked up by position or identifier, and are then shared or cloned into a second library.
 * Functions reach the model through the library, which hands over copies that keep their identity.
 * The tests share no state.
 */
#include "logdata/formats/MathLibrary.h"

#include "logdata/files/LogChannelInfo.h"
#include "framework/core/Signal.h"
#include "logdata/files/MathInfo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using vorn::String;
using yev::LogChannelInfo;
using yev::LogChannelInfoPtr;
using yev::MathLibrary;

// Makes a new object on each call, so two calls with the same texts give definitions that are
// equal in name and script but differ as pointers.
LogChannelInfoPtr definition(const char* name, const char* script) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = String(name);
    info->script = String(script);
    return info;
}

TEST(MathLibraryTest, ListOperationsGoByIdentity) {
    MathLibrary library;
    EXPECT_TRUE(library.name.isEmpty());
    EXPECT_FALSE(library.libraryId.isNull());
    EXPECT_FALSE(library.channelById(vorn::Uuid(vorn::Uuid::Create)));

    const LogChannelInfoPtr speed = definition("Speed2", "Speed*2");
    EXPECT_TRUE(library.addChannel(speed));
    EXPECT_FALSE(library.addChannel(speed));  // the same object again
    ASSERT_EQ(library.channels.size(), 1u);

    // An equal copy is another definition, identifier included.
    const LogChannelInfoPtr twin = LogChannelInfo::cloneBare(*speed);
    EXPECT_TRUE(library.addChannel(twin));
    EXPECT_EQ(library.channels.size(), 2u);
    EXPECT_TRUE(library.containsChannel(twin.get()));
    // The texts equal those of a listed channel, yet the pointer is new, so the lookup must fail.
    // The temporary lives until the end of the full expression, which keeps get() valid during the
    // call.
    EXPECT_FALSE(library.containsChannel(definition("Speed2", "Speed*2").get()));

    const LogChannelInfoPtr rpm = definition("Rpm", "Rpm/60");
    library.addChannel(rpm);
    // Pushing straight into the vector goes around the duplicate check in addChannel. The order is
    // now speed, twin, rpm, speed.
    library.channels.push_back(speed);  // listed twice, as a loaded file may
    EXPECT_EQ(library.channelAt(2).get(), rpm.get());
    EXPECT_EQ(library.channelById(rpm->channelId).get(), rpm.get());
    // The twin carries the same identifier, so entries 0, 1 and 3 all match; the lookup must
    // return the first.
    EXPECT_EQ(library.channelById(speed->channelId).get(), library.channelAt(0).get());

    // Removal compares pointers and takes out both entries of this object: four entries become
    // two. The twin stays despite its equal identifier, and the rest keep their order.
    library.removeChannel(speed.get());
    ASSERT_EQ(library.channels.size(), 2u);
    EXPECT_EQ(library.channelAt(0).get(), twin.get());
    EXPECT_EQ(library.channelAt(1).get(), rpm.get());

    library.clearChannels();
    EXPECT_TRUE(library.channels.empty());
}

TEST(MathLibraryTest, UpdateReplacesSettingsSeenByEverySharer) {
    MathLibrary working;
    const LogChannelInfoPtr speed = definition("Speed2", "Speed*2");
    working.addChannel(speed);
    MathLibrary input;
    // Copies the pointers, not the definitions, so both libraries now list the same object.
    input.assign(working);

    const LogChannelInfoPtr edited = LogChannelInfo::cloneBare(*speed);
    edited->script = String("Speed*3");
    // The new settings are written into the object already listed. Swapping the pointer instead
    // would leave the other library with the old script.
    EXPECT_TRUE(working.updateChannel(*edited));
    EXPECT_EQ(input.channelAt(0)->script, "Speed*3");  // shared object

    const LogChannelInfoPtr stranger = definition("Other", "1");
    // A definition that matches no entry is neither added nor written over an existing one; the
    // return value is the only sign of it.
    EXPECT_FALSE(working.updateChannel(*stranger));
    EXPECT_EQ(working.channelAt(0)->name, "Speed2");
}

TEST(MathLibraryTest, AssignSharesAndAssignDeepCopies) {
    MathLibrary source;
    source.name = String("Track maths");
    const LogChannelInfoPtr parent = definition("Speed2", "Speed*2");
    const LogChannelInfoPtr output = definition("Speed2 km/h", "");
    // The output points back to its parent, which gives the deep copy below a link that it has to
    // rebuild.
    parent->addOutput(output);
    source.addChannel(parent);
    source.functions.emplace_back(new yev::MathFunction(String("abs"), String("abs(x)"), 1, String("Absolute value")));

    MathLibrary shallow;
    shallow.assign(source);
    EXPECT_EQ(shallow.name, "Track maths");
    EXPECT_EQ(shallow.channelAt(0).get(), parent.get());
    ASSERT_EQ(shallow.functions.size(), 1u);
    // The identifier belongs to the library itself, so assign leaves it alone while taking over
    // the name and contents.
    EXPECT_NE(shallow.libraryId, source.libraryId);
    // Assigning to itself must keep the entries; emptying the target before reading the source
    // would lose them.
    shallow.assign(shallow);
    EXPECT_EQ(shallow.channels.size(), 1u);

    MathLibrary deep;
    deep.assignDeep(source);
    EXPECT_EQ(deep.name, "Track maths");
    ASSERT_EQ(deep.channels.size(), 1u);
    const LogChannelInfoPtr copy = deep.channelAt(0);
    EXPECT_NE(copy.get(), parent.get());
    EXPECT_EQ(copy->script, "Speed*2");
    ASSERT_EQ(copy->outputs().size(), 1u);
    EXPECT_NE(copy->outputs()[0].get(), output.get());
    EXPECT_EQ(copy->outputs()[0]->linkedSource().get(), copy.get());  // re-pointed to the new copy
    EXPECT_EQ(deep.functions.size(), 1u);

    std::vector<LogChannelInfoPtr> list{definition("First", "1")};
    // Appends after what is already there, so with one entry present the copied channel lands at
    // index 1.
    source.appendDeepCopiesTo(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[1].get(), parent.get());
    EXPECT_EQ(list[1]->name, "Speed2");
}

TEST(MathFunctionModelTest, OnlyCallFormAndHelpShowText) {
    MathLibrary library;
    library.functions.emplace_back(
        new yev::MathFunction(String("abs"), String("abs(x)"), 1, String("Returns the absolute value of 'x', |x|.")));
    library.functions.emplace_back(
        new yev::MathFunction(String("max"), String("max(a, b)"), 2, String("The larger of 'a' and 'b'.")));
    yev::ConstMathFunctionModel model;
    library.addFunctionsTo(model);
    ASSERT_EQ(model.count(), 2);
    // Copies of their own, with the functions' identities.
    EXPECT_NE(model.at(0).get(), library.functions[0].get());
    EXPECT_EQ(model.at(0)->identity, library.functions[0]->identity);

    const vorn::ModelIndex first = model.index(0, 0, vorn::rootIndex()), second = model.index(1, 0, vorn::rootIndex());
    EXPECT_EQ(model.text(second, vorn::DisplayRole), "max(a, b)");
    EXPECT_EQ(model.text(first, vorn::ToolTipRole), "Returns the absolute value of 'x', |x|.");
    // The casts give the braced list a single element type, and streaming the role tells which one
    // failed.
    for (const int role : {int(vorn::StatusTipRole), int(vorn::DescriptionRole), int(vorn::UserTextRole)})
        EXPECT_TRUE(model.text(first, role).isEmpty()) << role;
    EXPECT_TRUE(model.text(model.index(2, 0, vorn::rootIndex()), vorn::DisplayRole).isEmpty());  // no row 2
    // The model is read-only, so even a role that shows text refuses a new value.
    EXPECT_FALSE(model.setData(first, vorn::DisplayRole, vorn::Variant(String("x"))));

    // The arguments after the role are the first row, the last row, which is included, and whether
    // case matters. With 0 to 1 the search reaches row 1; with 0 to 0 it stops before it. No match
    // gives -1.
    EXPECT_EQ(model.findRow(String("MAX(A, B)"), vorn::DisplayRole, 0, 1, false), 1);
    EXPECT_EQ(model.findRow(String("MAX(A, B)"), vorn::DisplayRole, 0, 1, true), -1);
    EXPECT_EQ(model.findRow(String("max"), vorn::DisplayRole, 0, 1, false), -1);  // the whole cell must match
    EXPECT_EQ(model.findRow(String("max(a, b)"), vorn::DisplayRole, 0, 0, true), -1);  // outside the range
    EXPECT_EQ(model.findRow(String("the larger of 'a' and 'b'."), vorn::ToolTipRole, 0, 1, false), 1);

    std::vector<std::pair<int, int>> removed;
    // Records the first and last row of each announcement, both included, so clearing two rows
    // must yield the single pair (0, 1).
    const vorn::SignalConnection watch = model.rowsRemoved->connect(
        [&removed](const vorn::ModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    model.clear();
    EXPECT_EQ(model.count(), 0);
    ASSERT_EQ(removed.size(), 1u);  // one announcement for all rows
    EXPECT_EQ(removed[0], std::make_pair(0, 1));
}

TEST(MathFunctionModelTest, EachFunctionHasItsOwnIdentityAndCopiesKeepIt) {
    // Both get the same arguments, so only the generated identity can tell them apart.
    const yev::MathFunction a(String("abs"), String("abs(x)"), 3, String("help"));
    const yev::MathFunction b(String("abs"), String("abs(x)"), 3, String("help"));
    EXPECT_EQ(a.argumentCount, 3);
    EXPECT_EQ(a.name, "abs");
    EXPECT_EQ(a.flags, 0u);
    EXPECT_FALSE(a.body);
    EXPECT_EQ(a.enabled, 1);
    EXPECT_NE(a.identity, b.identity);
    EXPECT_FALSE(a.identity.isNull());
    // The copy constructor carries the identity over, whereas building from texts makes a new one.
    // Matching a model's copy to the library's function depends on this.
    EXPECT_EQ(yev::MathFunction(a).identity, a.identity);
}

}  // namespace
