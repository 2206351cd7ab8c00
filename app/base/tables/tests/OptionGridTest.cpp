// The option grids' models and their set-state rule.

#include "app/base/tables/OptionGridModels.h"

#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

using vorn::ModelIndex;
using vorn::String;

namespace {

// getRaw fills one byte, of which the state is the low five bits: 0x1f keeps 0 to 31, so a byte of
// 0xE2 would give 2.
int stateOf(const vorncom::MetaObject& object, vorncom::Ecu& ecu) {
    uint8_t status = 0;
    object.getRaw(vorncom::SiteIndex::empty(), &status, &ecu);
    return status & 0x1f;
}

}  // namespace

TEST(OptionGrids, SetStateSkipsOptionsThatCannotBeWritten) {
    tables_test::ItemGridWorld w;
    const int launchBefore = stateOf(*w.launch, w.ecu);
    // Six entries give 2: idle and boost are set; launch, the rpm channel and the null are
    // skipped, and the second idle is not counted again.
    EXPECT_EQ(setOptionStates({w.idle, w.launch, w.boost, w.rpm, nullptr, w.idle}, 2, &w.ecu), 2);
    EXPECT_EQ(stateOf(*w.idle, w.ecu), 2);
    EXPECT_EQ(stateOf(*w.boost, w.ecu), 2);
    EXPECT_EQ(stateOf(*w.launch, w.ecu), launchBefore);
    EXPECT_EQ(setOptionStates({w.idle}, 5, &w.ecu), 1);
    EXPECT_EQ(stateOf(*w.idle, w.ecu), 5);
}

TEST(OptionGrids, TheFullListHasEveryOptionAndNoInsertionRow) {
    tables_test::ItemGridWorld w;
    OptionFullGridModel model;
    model.setSession(w.session.get());
    EXPECT_FALSE(model.isInsertable());
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 3);
    EXPECT_EQ(model.rememberedName(1), String(L"boost control"));
    model.insertItemBefore(0);
    model.setObjectAt(0, nullptr);
    EXPECT_EQ(model.rowCount(vorn::rootIndex()), 3) << "the list is the definition's";
    // A small b has a higher character code than the capitals that start the other options' names,
    // so a comparison with case would put row 1 after row 0, not before it.
    EXPECT_LT(model.compare(ModelIndex(1, 0), ModelIndex(0, 0)), 0) << "names compare without case";
}

TEST(OptionGrids, TheSelectionListKeepsOptionsOnlyAndMissingOnesByName) {
    tables_test::ItemGridWorld w;
    OptionGridModel model;
    model.setSession(w.session.get());
    model.addOptions({w.idle, w.boost});
    model.setObjectAt(-1, w.launch);
    EXPECT_EQ(model.referenceCount(), 3);
    // The rows are idle, boost and launch here, as index -1 appended launch. Removing row 1 moves
    // launch up into it.
    model.setObjectAt(1, w.rpm);
    EXPECT_EQ(model.referenceCount(), 2) << "a channel on a row removes it";
    EXPECT_EQ(model.rememberedName(1), String(L"Launch"));
    // 7 lies past the end, so the empty row is appended at index 2; it also survives the saving
    // and reading below.
    model.insertItemBefore(7);
    EXPECT_EQ(model.referenceCount(), 3);
    EXPECT_EQ(model.objectAt(2), nullptr);

    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"objects");
        model.serializeObjects(writer);
    }
    String text;
    writer.toString(text, false);
    // Renaming in the saved text gives a name the definition lacks: the row read back keeps that
    // name and has no object.
    text.Replace(L"Idle Control", L"Idle Gone");
    OptionGridModel read;
    read.setSession(w.session.get());
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(text);
    {
        vorn::ArchiveElement root(reader, L"objects");
        read.serializeObjects(reader);
    }
    ASSERT_EQ(read.referenceCount(), 3);
    EXPECT_EQ(read.objectAt(0), nullptr);
    EXPECT_EQ(read.rememberedName(0), String(L"Idle Gone"));
    EXPECT_EQ(read.objectAt(1), w.launch);
    read.setSession(nullptr);
    EXPECT_EQ(read.objectAt(1), nullptr) << "no ECU object, no option";
}
