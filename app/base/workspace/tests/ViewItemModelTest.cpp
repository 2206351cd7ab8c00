// The views catalogue built from small definitions: its folders, grouping
// and order, renaming, refreshes and clones.

#include "app/base/workspace/ViewItemModel.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vorn;

namespace {

// A log map stand-in: the catalogue only lists what the definition holds.
class CatalogueLogMap : public vorncom::VynItem {
public:
    CatalogueLogMap(vorncom::Vyn* vyn, const String& name) : VynItem(vyn, name) {}
    vorncom::MetaObject* clone() const override { return new CatalogueLogMap(*this); }
    int objectId() const override { return vorncom::kObjVirtualObject; }
};

// Builds a small definition and keeps it alive by reference count. A test declares it before its
// Catalogue, so that it is destroyed after the model that lists its objects; the source in between
// holds a plain pointer.
struct Definition {
    RCPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    uint32_t address = 0x100;

    Definition() {
        vyn->setName(String(L"Demo"));
        vyn->setVersion(String(L"1.2"));
    }
    // The profile numbers are positions in the order of the profile() calls. An object with an
    // empty list counts as belonging to the main profile.
    template <class T>
    T* add(vorncom::EcuItemCollection& list, const wchar_t* name, std::vector<int32_t> profiles = {}) {
        auto* item = new T(vyn.get(), String(name), vorncom::EcuDataRef{address, 1, 0});
        // Gives the objects of one definition distinct addresses: 0x100, 0x110, 0x120 and so on.
        address += 0x10;
        item->profileList() = std::move(profiles);
        list.append(item);
        return item;
    }
    vorncom::Parameter* channel(const wchar_t* name, std::vector<int32_t> profiles = {}) {
        return add<vorncom::Parameter>(vyn->channels(), name, std::move(profiles));
    }
    vorncom::Option* option(const wchar_t* name, std::vector<int32_t> profiles = {}) {
        return add<vorncom::Option>(vyn->options(), name, std::move(profiles));
    }
    vorncom::Table* table(const wchar_t* name, std::vector<int32_t> profiles = {}) {
        return add<vorncom::Table>(vyn->tables(), name, std::move(profiles));
    }
    vorncom::Map* map(const wchar_t* name, std::vector<int32_t> profiles = {}) {
        return add<vorncom::Map>(vyn->maps(), name, std::move(profiles));
    }
    void profile(const wchar_t* name) { vyn->profiles().append(new vorncom::Profile(vyn.get(), String(name))); }
    // A log map gets no profile numbers, unlike the objects made by add().
    void logMap(const wchar_t* name) { vyn->logMaps().append(new CatalogueLogMap(vyn.get(), String(name))); }
};

// Assigning the pointer tells the model nothing. A test has to call definitionChanged() on the
// source or refresh() on the model afterwards.
class FixedSource : public ViewItemSource {
public:
    vorncom::Vyn* definition = nullptr;
    vorncom::Vyn* currentDefinition() const override { return definition; }
};

// Walks the tree depth first through rowCount, index and data, as a view would, and writes one
// line per entry with two spaces of indent per level. The parent itself is not written.
void dump(const ViewItemModel& model, const ModelIndex& parent, int depth, std::string& out) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const ModelIndex index = model.index(row, 0, parent);
        out += std::string(std::size_t(depth) * 2, ' ') + model.data(index, DisplayRole).toString().utf8_string() + "\n";
        dump(model, index, depth + 1, out);
    }
}

std::string dumpBelow(const ViewItemModel& model, const AbstractViewItem* entry) {
    std::string out;
    dump(model, model.indexOf(entry), 0, out);
    return out;
}

// Goes one level deep, so the long list of view kinds does not have to be repeated in tests that
// are about the folders.
std::string dumpFolderNames(const ViewItemModel& model) {
    std::string out;
    const ModelIndex top = model.indexOf(model.top());
    for (int row = 0; row < model.rowCount(top); ++row)
        out += model.data(model.index(row, 0, top), DisplayRole).toString().utf8_string() + "\n";
    return out;
}

// The model is given the address of the source, so the source is declared first and is destroyed
// last.
struct Catalogue {
    FixedSource source;
    ViewItemModel model;
    explicit Catalogue(vorncom::Vyn* vyn) {
        // Must come before setSession, which builds the tree from the current definition; nothing
        // here announces a later change.
        source.definition = vyn;
        model.setSession(nullptr, &source);
    }
};

}  // namespace

TEST(ViewItemModel, ADefinitionWithoutProfilesOrLogMapsHasTheFourFoldersAndTheSortedViewKinds) {
    Definition d;
    d.channel(L"RPM");
    d.channel(L"Load");
    d.option(L"Idle Control");
    d.table(L"Warmup");
    d.map(L"Fuel");
    Catalogue c(d.vyn.get());

    ASSERT_EQ(c.model.rowCount(ModelIndex()), 1);
    // The top entry's text is the name directly followed by the version, with no separator: "Demo"
    // and "1.2" give "Demo1.2".
    EXPECT_EQ(c.model.data(c.model.index(0, 0, ModelIndex()), DisplayRole).toString(), String(L"Demo1.2"));
    EXPECT_EQ(dumpFolderNames(c.model), "All\nAll (Grouped)\nCategorised\nViews\n");
    // Without profiles there is no such folder at all, so callers get null here and not an empty
    // folder.
    EXPECT_EQ(c.model.profilesFolder(), nullptr);
    EXPECT_EQ(dumpBelow(c.model, c.model.allFolder()),
              "Channels\n  Load\n  RPM\nMaps\n  Fuel\nOptions\n  Idle Control\nTables\n  Warmup\n");
    EXPECT_EQ(dumpBelow(c.model, c.model.viewsFolder()),
              "Aspect Selector\nAudit\nBar Gauge\nButton\nChannel List\nCheck Box\nDial\nGroup\nImage\nLabel\n"
              "Media\nNotes\nNumber Edit\nNumber Gauge\nOption Editor\nOption Selection List\nOptions Full List\n"
              "Radio Button\nScope\nSequencer\nSignal Generator\nTacho\nToggle Button\n");
    // The expanded state is asked from the entry and through its model index, and the two must
    // agree.
    EXPECT_TRUE(c.model.viewsFolder()->isExpanded());
    EXPECT_TRUE(c.model.isExpanded(c.model.indexOf(c.model.viewsFolder())));
}

TEST(ViewItemModel, ProfilesHoldOnlyTheirOwnObjectsAndEveryLogMap) {
    Definition d;
    d.profile(L"Race");
    d.profile(L"Street");
    d.channel(L"RPM");
    // Number 0 is Race and number 1 is Street, after the order of the two profile() calls above.
    // RPM and Fuel have no number and so end up below "Main Profile".
    d.channel(L"Boost", {0});
    d.option(L"Launch", {0});
    d.table(L"Warmup", {1});
    d.map(L"Fuel");
    d.map(L"Fuel Race", {0});
    // Listed three times in the profiles, once for each, but a single time under "All". For Street
    // it stands beside "Tables", the one other sub-folder that profile has.
    d.logMap(L"Lambda Log");
    Catalogue c(d.vyn.get());

    EXPECT_EQ(dumpFolderNames(c.model), "All\nAll (Grouped)\nCategorised\nProfiles\nViews\n");
    EXPECT_EQ(dumpBelow(c.model, c.model.profilesFolder()),
              "Main Profile\n"
              "  Channels\n    RPM\n  Log Maps\n    Lambda Log\n  Maps\n    Fuel\n"
              "Race\n"
              "  Channels\n    Boost\n  Log Maps\n    Lambda Log\n  Maps\n    Fuel Race\n  Options\n    Launch\n"
              "Street\n"
              "  Log Maps\n    Lambda Log\n  Tables\n    Warmup\n");
    EXPECT_EQ(dumpBelow(c.model, c.model.allFolder()),
              "Channels\n  Boost\n  RPM\nLog Maps\n  Lambda Log\nMaps\n  Fuel\n  Fuel Race\nOptions\n  Launch\n"
              "Tables\n  Warmup\n");
}

TEST(ViewItemModel, HiddenObjectsAndEmptySubFoldersAreLeftOut) {
    Definition d;
    d.channel(L"RPM");
    // This is the one table in the definition, so hiding it leaves "Tables" with nothing to show
    // and the sub-folder goes too.
    d.table(L"Secret")->setFlag(vorncom::EcuObject::kFlagHidden, true);
    Catalogue c(d.vyn.get());
    EXPECT_EQ(dumpBelow(c.model, c.model.allFolder()), "Channels\n  RPM\n");
}

TEST(ViewItemModel, GroupingGathersNamesByTheirFirstWord) {
    // name -> expected place in "All (Grouped)"'s "Tables"
    Definition d;
    // " Spaced" and "2D Table" begin with a space and a digit and share the empty key. "fuel base"
    // joins the Fuel group despite its small letter. Boost and Idle are each alone with their
    // first word.
    for (const wchar_t* name : {L"Fuel Trim 1", L"Fuel Trim 2", L"Idle", L"Ignition Angle", L"Ignition Trim 1",
                                L"Boost", L"2D Table", L" Spaced", L"fuel base"})
        d.table(name);
    Catalogue c(d.vyn.get());
    AbstractViewItem* grouped = c.model.allGroupedFolder();
    // Tables are the one kind defined. In the dump below, the group with the empty name is a line
    // of two spaces, and " Spaced" has five in front: four of indent and one of its own.
    ASSERT_EQ(grouped->childCount(), 1);
    // The empty key sorts first, keys without regard to case; a group keeps
    // its members in their earlier (sorted) order.
    EXPECT_EQ(dumpBelow(c.model, grouped),
              "Tables\n"
              "  \n     Spaced\n    2D Table\n"
              "  Boost\n"
              "  Fuel\n    fuel base\n    Fuel Trim 1\n    Fuel Trim 2\n"
              "  Idle\n"
              "  Ignition\n    Ignition Angle\n    Ignition Trim 1\n");
    // Row 2 is the Fuel group and row 1 is Boost, which stays a plain entry because no other name
    // shares its first word.
    EXPECT_TRUE(grouped->childAt(0)->childAt(2)->isFolder());
    EXPECT_FALSE(grouped->childAt(0)->childAt(1)->isFolder());
}

TEST(ViewItemModel, SortingIsCaseInsensitiveWithSpaceBeforeLetters) {
    RCPtr<ViewItemFolder> list(new ViewItemFolder(String(L"g")));
    // Used just to insert the entries: the list is never put into this model's own tree, and
    // sortChildren is static and needs no model.
    ViewItemModel scratch;
    for (const wchar_t* name : {L"Options Full List", L"option editor", L"Option Selection List", L"Option"})
        scratch.insertItem(list.get(), ViewItemPtr(new ViewItem(String(name))));
    // "Option" comes first as the start of the others. "Option Selection List" comes before
    // "Options Full List" because at the seventh character a space sorts before "s".
    ViewItemModel::sortChildren(*list);
    std::string names;
    for (const ViewItemPtr& child : list->children()) names += child->name().utf8_string() + "|";
    EXPECT_EQ(names, "Option|option editor|Option Selection List|Options Full List|");
}

TEST(ViewItemModel, CategoriesHoldTheirObjectsAndListsOfTheirChannelsAndOptions) {
    Definition d;
    auto* engine = d.vyn->addCategory();
    engine->setName(String(L"Engine"));
    auto* fuel = d.vyn->addCategory();
    fuel->setName(String(L"Fuel"));
    // The parent is given as a position in the category list: 0 is Engine, so Fuel is nested below
    // it. The addCategory calls on the objects below use the same numbers.
    fuel->setParentIndex(0);
    d.channel(L"RPM")->addCategory(0);
    d.option(L"Injector Type")->addCategory(1);
    auto* map = d.map(L"Fuel Base");
    map->addCategory(1);
    map->addCategory(7);  // outside the list: ignored
    // Has no category and so is missing from the expected tree, which has no folder for such
    // objects.
    d.table(L"Warmup");
    Catalogue c(d.vyn.get());

    // The lists stand among the category's children, sorted with them.
    EXPECT_EQ(dumpBelow(c.model, c.model.categorisedFolder()),
              "Engine\n  Channels\n  Fuel\n    Fuel Base\n    Options\n");
    // Row 0 is Engine; Fuel is not beside it but is its child. The cast gives null for another
    // entry type, which the assertion catches before the entry is used.
    auto* engineEntry = dynamic_cast<ViewItemCategory*>(c.model.categorisedFolder()->childAt(0));
    ASSERT_NE(engineEntry, nullptr);
    // A category has the icon of a folder but is not one by isFolder(), so the icon cannot be used
    // to tell them apart.
    EXPECT_FALSE(engineEntry->isFolder());
    EXPECT_EQ(engineEntry->icon().name, String(L"folder.png"));
    ASSERT_NE(engineEntry->parameterList(), nullptr);
    // The list is an ordinary child as well: parameterList() and the first child are the same
    // object, not two copies.
    EXPECT_EQ(engineEntry->parameterList(), engineEntry->childAt(0));
    EXPECT_EQ(engineEntry->parameterList()->objects().size(), 1u);
    EXPECT_EQ(engineEntry->parameterList()->viewTitle(), String(L"Channels: Engine"));
    EXPECT_EQ(engineEntry->parameterList()->icon().name, String(L"parameter.png"));
    // A list exists only where the category has objects for it: Engine has a channel and no
    // option, Fuel has it the other way round.
    EXPECT_EQ(engineEntry->optionList(), nullptr);
    // Row 0 of Engine is its "Channels" list, so the nested category is at row 1.
    auto* fuelEntry = dynamic_cast<ViewItemCategory*>(engineEntry->childAt(1));
    ASSERT_NE(fuelEntry, nullptr);
    ASSERT_NE(fuelEntry->optionList(), nullptr);
    EXPECT_EQ(fuelEntry->optionList()->objects().size(), 1u);
    EXPECT_EQ(fuelEntry->optionList()->viewTitle(), String(L"Options: Fuel"));
    // With a single option in the list, object() gives that option itself.
    EXPECT_EQ(fuelEntry->optionList()->object(), fuelEntry->optionList()->objects().front()) << "one option";
    EXPECT_EQ(fuelEntry->parameterList(), nullptr);
    // The category's map entry is a clone, not the "All" entry itself.
    EXPECT_NE(fuelEntry->childAt(0), c.model.allFolder()->childAt(0)->childAt(0));

    // A copy of a category holds lists of its own.
    RCPtr<ViewItemCategory> copy(static_cast<ViewItemCategory*>(engineEntry->clone()));
    ASSERT_NE(copy->parameterList(), nullptr);
    EXPECT_NE(copy->parameterList(), engineEntry->parameterList());
    // The copy's parameterList() must lead to the copy's own child. If it still led to the
    // original's list, the channel added next would appear in the catalogue.
    EXPECT_EQ(copy->parameterList(), copy->childAt(0));
    // The channel is added to the definition too, but the model is not refreshed, so the tree
    // still shows the state from before.
    copy->addParameter(d.channel(L"Boost"));
    EXPECT_EQ(copy->parameterList()->objects().size(), 2u);
    EXPECT_EQ(engineEntry->parameterList()->objects().size(), 1u);
    EXPECT_EQ(copy->childCount(), engineEntry->childCount()) << "the list is made once";
}

TEST(ViewItemModel, RenamingNeedsTheNameFlagAndAnnouncesTheChange) {
    Definition d;
    d.channel(L"RPM");
    Catalogue c(d.vyn.get());
    int layouts = 0, changes = 0;
    SignalConnection a = c.model.layoutChanged->connect([&] { ++layouts; });
    SignalConnection b = c.model.dataChanged->connect([&](const ModelSelection&, const Model*) { ++changes; });

    const ModelIndex all = c.model.indexOf(c.model.allFolder());
    // Without the flag the call returns false, keeps the name and sends neither signal.
    EXPECT_FALSE(c.model.setData(all, DisplayRole, Variant(String(L"Everything"))));
    EXPECT_EQ(c.model.allFolder()->name(), String(L"All"));
    EXPECT_EQ(layouts + changes, 0);

    c.model.allFolder()->setFlags(AbstractViewItem::kNameEditable);
    // The flag covers the display text, not the tool tip. The counts of 1 below also prove that
    // this refused call announced nothing.
    EXPECT_FALSE(c.model.setData(all, ToolTipRole, Variant(String(L"x"))));
    EXPECT_TRUE(c.model.setData(all, DisplayRole, Variant(String(L"Everything"))));
    // The index was taken before the renaming and still leads to the same entry.
    EXPECT_EQ(c.model.data(all, DisplayRole).toString(), String(L"Everything"));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(changes, 1);
}

TEST(ViewItemModel, RefreshRebuildsOnlyForAnotherDefinition) {
    Definition d;
    d.channel(L"RPM");
    Catalogue c(d.vyn.get());
    int rebuilt = 0;
    // Connected after the catalogue was built, so the first build is not counted.
    SignalConnection a = c.model.rebuilt.connect([&] { ++rebuilt; });
    // Becomes null when the entry is destroyed, which shows whether a refresh kept the old tree or
    // replaced it.
    GuardedPtr<AbstractViewItem> all(c.model.allFolder());

    c.source.definitionChanged();
    // The signal is sent even though the definition is the same and the entries are kept, so a
    // listener cannot take it to mean that its entries are gone.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(all.get(), c.model.allFolder());  // kept

    Definition other;
    other.map(L"Spark");
    c.source.definition = other.vyn.get();
    c.source.definitionChanged();
    EXPECT_EQ(rebuilt, 2);
    // The old entries are destroyed with the change; a plain pointer to one of them would now
    // dangle.
    EXPECT_EQ(all.get(), nullptr);
    EXPECT_EQ(dumpBelow(c.model, c.model.allFolder()), "Maps\n  Spark\n");

    // Having no definition is a valid state: the model then has no rows and top() is null, so
    // top() needs a check before use.
    c.source.definition = nullptr;
    c.source.definitionChanged();
    EXPECT_EQ(c.model.rowCount(ModelIndex()), 0);
    EXPECT_EQ(c.model.top(), nullptr);
}

TEST(ViewItemModel, AnExpiredDefinitionOrSourceEmptiesTheTree) {
    Catalogue c(nullptr);
    EXPECT_EQ(c.model.rowCount(ModelIndex()), 0);
    {
        Definition d;
        d.channel(L"RPM");
        c.source.definition = d.vyn.get();
        c.source.definitionChanged();
        EXPECT_EQ(c.model.rowCount(ModelIndex()), 1);
        // Clears the plain pointer before the definition dies at the end of this block. The model
        // hears nothing of it until refresh() asks the source again.
        c.source.definition = nullptr;
    }
    c.model.refresh();
    EXPECT_EQ(c.model.rowCount(ModelIndex()), 0);

    Definition d;
    d.channel(L"RPM");
    {
        FixedSource passing;
        passing.definition = d.vyn.get();
        // Replaces the earlier source and builds from the new one at once, with no refresh in
        // between.
        c.model.setSession(nullptr, &passing);
        EXPECT_EQ(c.model.rowCount(ModelIndex()), 1);
    }
    // The source has been destroyed while the model was still set to it, but the definition is
    // alive. What empties the tree is therefore the end of the source alone.
    c.model.refresh();
    EXPECT_EQ(c.model.rowCount(ModelIndex()), 0);
}

TEST(ViewItemModel, IndexesOutOfRangeGiveNoEntry) {
    Definition d;
    d.channel(L"RPM");
    Catalogue c(d.vyn.get());
    const ModelIndex top = c.model.index(0, 0, ModelIndex());
    // The top entry has four rows here, so row 9 does not exist. Either an invalid index or one
    // without an entry is accepted.
    EXPECT_FALSE(c.model.index(9, 0, top).row() >= 0 && c.model.itemAt(c.model.index(9, 0, top)));
    // An index made by hand skips the range check of index(), so itemAt() and data() have to cope
    // with a row that does not exist by themselves.
    EXPECT_EQ(c.model.itemAt(ModelIndex(9, 0, c.model.top())), nullptr);
    EXPECT_TRUE(c.model.data(ModelIndex(9, 0, c.model.top()), DisplayRole).toString().empty());
    // The top entry is a row of the invisible root, which is represented by the default index.
    EXPECT_EQ(c.model.parent(top), ModelIndex());
    EXPECT_EQ(c.model.parent(c.model.indexOf(c.model.allFolder())), top);
    EXPECT_EQ(c.model.flags(top), 7u);
    EXPECT_TRUE(c.model.iconAt(ModelIndex()).isEmpty());
    EXPECT_EQ(c.model.iconAt(top).name, String(L"view-explorer.png"));
    EXPECT_EQ(c.model.expandedIconAt(c.model.indexOf(c.model.allFolder())).name, String(L"folder-expanded.png"));
}

TEST(ViewItemModel, MergingChannelListsLeavesTheCatalogueAlone) {
    Definition d;
    auto* rpm = d.channel(L"RPM");
    auto* load = d.channel(L"Load");
    ViewItemParameterList a(String(L"RPM"), rpm), b(String(L"Load"), load);
    ViewItemOptionSelectionList option(String(L"Opt"));
    // Merging needs two lists of the same kind: channels with channels. The refusal of an option
    // list is checked from both sides.
    EXPECT_TRUE(a.canMerge(&b));
    EXPECT_FALSE(a.canMerge(&option));
    EXPECT_FALSE(option.canMerge(&a));
    // Merging changes the entry it is called on, so it is done on a clone; the list it was cloned
    // from must still hold one object afterwards.
    RCPtr<ViewItemParameterList> merged(static_cast<ViewItemParameterList*>(a.clone()));
    EXPECT_TRUE(merged->merge(&b));
    EXPECT_EQ(merged->objects().size(), 2u);
    EXPECT_EQ(a.objects().size(), 1u);
    EXPECT_TRUE(merged->refersTo(load));
    std::vector<std::pair<String, std::vector<String>>> data;
    merged->addDragData(data);
    // Both channels travel in one drag entry with two values, not in two entries.
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].second.size(), 2u);
}

TEST(ViewItemModel, PastingACopyTwiceGivesTwoIndependentEntries) {
    ViewItemModel model;
    RCPtr<ViewItemFolder> user(new ViewItemFolder(String(L"User")));
    // With a null parent the entry becomes a top-level row of the model.
    model.insertItem(nullptr, user);
    RCPtr<ViewItemFolder> source(new ViewItemFolder(String(L"Group")));
    // The source folder is not part of the model's tree; insertItem merely links the two entries.
    model.insertItem(source.get(), ViewItemPtr(new ViewItem(String(L"Inner"))));

    ViewItemPtr first(source->clone()), second(source->clone());
    // Marks the children too: the inner entry is checked below for being removable and renamable.
    // The source was cloned before this and keeps its flags at 0.
    first->markUserEntry();
    second->markUserEntry();
    model.insertItem(user.get(), first);
    model.insertItem(user.get(), second);
    ASSERT_EQ(user->childCount(), 2);
    // Would show in the second copy and in the source if clone() shared the children.
    first->childAt(0)->setName(String(L"Changed"));
    EXPECT_EQ(second->childAt(0)->name(), String(L"Inner"));
    EXPECT_EQ(source->childAt(0)->name(), String(L"Inner"));
    EXPECT_EQ(first->childAt(0)->parentItem(), first.get());
    EXPECT_TRUE(first->childAt(0)->hasFlag(AbstractViewItem::kRemovable | AbstractViewItem::kNameEditable));
    EXPECT_EQ(source->flags(), 0u);

    // The local pointer still holds the entry, so it can be examined after its removal; its parent
    // link must be cleared by then.
    model.removeItem(first.get());
    EXPECT_EQ(user->childCount(), 1);
    EXPECT_EQ(first->parentItem(), nullptr);
}

TEST(ViewItemModel, InsertingMovesAnEntryFromItsOldParent) {
    ViewItemModel model;
    RCPtr<ViewItemFolder> a(new ViewItemFolder(String(L"A"))), b(new ViewItemFolder(String(L"B")));
    model.insertItem(nullptr, a);
    model.insertItem(nullptr, b);
    ViewItemPtr entry(new ViewItem(String(L"E")));
    model.insertItem(a.get(), entry);
    std::vector<std::string> events;
    SignalConnection x = model.rowsRemoved->connect(
        [&](const ModelIndex& p, int f, int l) { events.push_back("removed " + std::to_string(p.row()) + ":" + std::to_string(f)); });
    SignalConnection y = model.rowsInserted->connect(
        [&](const ModelIndex& p, int f, int l) { events.push_back("inserted " + std::to_string(p.row()) + ":" + std::to_string(f)); });
    // The entry still has its old parent, and the caller does not take it out first. The removal
    // from A (row 0) must be announced before the insertion into B (row 1), each with the parent's
    // row, a colon and the first row concerned.
    model.insertItem(b.get(), entry);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(b->childCount(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"removed 0:0", "inserted 1:0"}));
}

TEST(ViewItemModel, TheNameIsAPropertyEditableOnlyWithTheFlag) {
    ViewItem entry(String(L"Entry"));
    {
        PropertyModel properties;
        entry.defineProperties(properties);
        Property* name = properties.findProperty(String(L"name"));
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->isEditable());
    }
    entry.setFlags(AbstractViewItem::kNameEditable);
    // A new property model is filled after the flag is set. The test does not show that one filled
    // earlier would follow the flag.
    PropertyModel properties;
    entry.defineProperties(properties);
    Property* name = properties.findProperty(String(L"name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isEditable());
}

TEST(ViewItemModel, AnEntryArchiveReadsBackItsChildrenAndSkipsUnknownOnes) {
    ViewItemServices services;
    services.className = [](const AbstractViewItem& e) {
        return String(dynamic_cast<const ViewItemFolder*>(&e) ? L"ViewItemFolder" : L"ViewItem");
    };
    // Null for an unknown name is how the reader learns that it has to skip the entry.
    services.createEntry = [](const String& name) -> AbstractViewItem* {
        if (name == L"ViewItemFolder") return new ViewItemFolder;
        if (name == L"ViewItem") return new ViewItem;
        return nullptr;
    };
    // The services are set for the whole program, not for one model, so they are put back further
    // down. The names given by className when saving must be ones that createEntry knows when
    // loading.
    setViewItemServices(services);
    // Entries live by reference count: indexes of their rows hold them.
    RCPtr<ViewItemFolder> holder(new ViewItemFolder(String(L"User")));
    ViewItemFolder& folder = *holder;
    folder.setFlags(AbstractViewItem::kUserFolder);
    folder.setIcon(ViewItemIcon(String(L"star.png")));
    ViewItemModel model;
    model.insertItem(&folder, ViewItemPtr(new ViewItem(String(L"One"))));
    RCPtr<ViewItemFolder> inner(new ViewItemFolder(String(L"Inner")));
    model.insertItem(&folder, inner);
    model.insertItem(inner.get(), ViewItemPtr(new ViewItem(String(L"Two"))));

    String xml;
    {
        ArchiveXml out(Archive::Save);
        {
            // The element must be closed by the end of this block before the text is taken from
            // the archive.
            ArchiveElement root(out, L"entry");
            folder.serialize(out);
        }
        out.toString(xml, false);
    }
    // An entry of an unknown class among them is skipped without a word.
    xml.Replace(L"class=\"ViewItem\"", L"class=\"Nonsense\"", false);
    // The closing quote in the text replaced above keeps "ViewItemFolder" from matching.
    ArchiveXml in(Archive::Load);
    in.fromString(xml);
    std::vector<String> warnings;
    // Connected before the entries are read, so a warning about the unknown class would be caught.
    SignalConnection w = in.warnings().connect([&](const String& text) { warnings.push_back(text); });
    ViewItemFolder read;
    {
        ArchiveElement root(in, L"entry");
        read.serialize(in);
    }
    // Done before the checks, so that a failing assertion that leaves the test early does not
    // leave these services set for later tests.
    setViewItemServices({});
    EXPECT_EQ(read.name(), String(L"User"));
    EXPECT_EQ(read.flags(), AbstractViewItem::kUserFolder);
    EXPECT_EQ(read.ownIcon().name, String(L"star.png"));
    // "One" is missing because its class was the one made unknown. "Inner" after it is read all
    // the same, and "Two" inside it kept its class, so skipping an entry does not stop the reading
    // of those that follow.
    ASSERT_EQ(read.childCount(), 1);
    EXPECT_EQ(read.childAt(0)->name(), String(L"Inner"));
    EXPECT_EQ(read.childAt(0)->childCount(), 1);
    EXPECT_TRUE(warnings.empty());
}
