#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/NameIndex.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::string text(const vorn::String& s) { return s.ToStdString(); }

TestValue* item(Vyn* vyn, const wchar_t* name, int kind = kObjChannel) {
    return new TestValue(vyn, vorn::String(name), {0x1000, 1, 0}, kind);
}

// An item that tells when it is destroyed.
struct Tracked : TestValue {
    std::vector<std::string>* log;
    Tracked(Vyn* vyn, const wchar_t* name, std::vector<std::string>* log)
        : TestValue(vyn, vorn::String(name), {0, 1, 0}), log(log) {}
    Tracked(const Tracked&) = default;
    MetaObject* clone() const override { return new Tracked(*this); }
    ~Tracked() override { log->push_back(plainName().ToStdString()); }
};

// An item whose construction fails when asked to.
struct Refusing : Tracked {
    Refusing(Vyn* vyn, const wchar_t* name, std::vector<std::string>* log, bool refuse) : Tracked(vyn, name, log) {
        if (refuse) throw std::runtime_error("refused");
    }
};

}  // namespace

TEST(NameIndex, KeysAndBuckets) {
    EXPECT_EQ(NameIndex::key(vorn::String(L"BOOST"), true), "boost");
    EXPECT_EQ(NameIndex::key(vorn::String(L"BOOST"), false), "BOOST");
    // Only unaccented letters fold: É stays as its UTF-8 bytes.
    EXPECT_EQ(NameIndex::key(vorn::String(L"\u00C9T\u00C9"), true), "\xC3\x89t\xC3\x89");
    const std::string key = "boost";
    EXPECT_EQ(NameIndex::bucketOf(key), int(XXH32(key.data(), key.size(), 0) & 1023));
    EXPECT_EQ(NameIndex::bucketOf(""), int(XXH32("", 0, 0) & 1023));
}

TEST(NameIndex, ExactFoldedAndOldNames) {
    Vyn vyn;
    NameIndex index;
    std::unique_ptr<TestValue> boost(item(&vyn, L"BOOST"));
    boost->addAlias(vorn::String(L"Turbo"));
    std::unique_ptr<TestValue> accented(item(&vyn, L"\u00C9tat"));
    index.add(boost.get());
    index.add(accented.get());
    EXPECT_EQ(index.find(vorn::String(L"boost"), {false, true}), boost.get());
    EXPECT_EQ(index.find(vorn::String(L"boost"), {true, true}), nullptr);
    EXPECT_EQ(index.find(vorn::String(L"BOOST"), {true, false}), boost.get());
    EXPECT_EQ(index.find(vorn::String(L"turbo"), {false, true}), boost.get());
    EXPECT_EQ(index.find(vorn::String(L"turbo"), {false, false}), nullptr) << "old names only when asked";
    EXPECT_EQ(index.find(vorn::String(L"Turbo"), {true, true}), boost.get());
    EXPECT_EQ(index.find(vorn::String(L"\u00E9tat"), {false, true}), nullptr) << "non-ASCII letters do not fold";
    EXPECT_EQ(index.find(vorn::String(L"\u00C9TAT"), {false, true}), accented.get());
    EXPECT_EQ(index.find(vorn::String(), {false, true}), nullptr);

    // The last item added under a name wins.
    std::unique_ptr<TestValue> later(item(&vyn, L"boost"));
    index.add(later.get());
    EXPECT_EQ(index.find(vorn::String(L"Boost"), {false, true}), later.get());
    EXPECT_EQ(index.find(vorn::String(L"BOOST"), {true, true}), boost.get()) << "exact keys differ";
    index.clear();
    EXPECT_EQ(index.find(vorn::String(L"boost"), {false, true}), nullptr);
}

TEST(NameIndex, KeysOfAsciiAndOtherTextsAreTheirUtf8) {
    const struct {
        const wchar_t* name;
        std::size_t length;
        std::string exact, folded;
    } cases[] = {
        {L"Boost_2 [kPa]", 13, "Boost_2 [kPa]", "boost_2 [kpa]"},
        {L"", 0, "", ""},
        {L"Z\u00C9a", 3, "Z\xC3\x89" "a", "z\xC3\x89" "a"},
        {L"\u4E2DX", 2, "\xE4\xB8\xAD" "X", "\xE4\xB8\xAD" "x"},
        {L"A\0B", 3, vorn::toUtf8(vorn::String(L"A\0B", 3)), vorn::toUtf8(vorn::String(L"a\0b", 3))},
    };
    for (const auto& c : cases) {
        const vorn::String name(c.name, c.length);
        EXPECT_EQ(NameIndex::key(name, false), c.exact) << c.exact;
        EXPECT_EQ(NameIndex::key(name, true), c.folded) << c.exact;
    }
}

// With room made for the names first, and without (the chains are then
// rebuilt as the names outgrow them).
class ManyNames : public testing::TestWithParam<bool> {};

TEST_P(ManyNames, EachIsFoundAmongManySharingBuckets) {
    Vyn vyn;
    NameIndex index;
    std::vector<std::unique_ptr<TestValue>> items;
    for (int i = 0; i < 5000; ++i) {
        const std::wstring name = L"Name " + std::to_wstring(i);
        items.emplace_back(item(&vyn, name.c_str()));
        if (i % 7 == 0) items.back()->addAlias(vorn::String((L"Old " + std::to_wstring(i)).c_str()));
    }
    if (GetParam()) index.reserve(items.size());
    for (const auto& it : items) index.add(it.get());
    // A second item under a name that is there already: it wins, and the
    // name counts two entries.
    std::unique_ptr<TestValue> again(item(&vyn, L"NAME 42"));
    index.add(again.get());
    for (int i = 0; i < 5000; ++i) {
        const vorn::String name((L"name " + std::to_wstring(i)).c_str());
        TestValue* expected = i == 42 ? again.get() : items[std::size_t(i)].get();
        ASSERT_EQ(index.find(name, {false, false}), expected) << i;
        EXPECT_EQ(index.foldedEntryCount(name), i == 42 ? 2 : 1) << i;
        const vorn::String old((L"OLD " + std::to_wstring(i)).c_str());
        EXPECT_EQ(index.find(old, {false, true}), i % 7 == 0 ? items[std::size_t(i)].get() : nullptr) << i;
    }
    EXPECT_EQ(index.find(vorn::String(L"Name 42"), {true, false}), items[42].get());
    EXPECT_EQ(index.find(vorn::String(L"Name 5000"), {false, true}), nullptr);
    index.clear();
    EXPECT_EQ(index.find(vorn::String(L"name 1"), {false, true}), nullptr);
    EXPECT_EQ(index.foldedEntryCount(vorn::String(L"name 1")), 0);
    index.add(items[7].get());
    EXPECT_EQ(index.find(vorn::String(L"old 7"), {false, true}), items[7].get()) << "found again after a clear";
}

INSTANTIATE_TEST_SUITE_P(NameIndex, ManyNames, testing::Bool());

TEST(EcuItemCollection, ObjectsMadeInTheListsOwnStorage) {
    Vyn vyn;
    std::vector<std::string> destroyed;
    std::vector<std::string> expected;
    {
        EcuItemCollection list;
        // Enough objects to fill several blocks of the list's storage,
        // between objects appended from the heap.
        for (int i = 0; i < 600; ++i) {
            const std::wstring name = L"o" + std::to_wstring(i);
            Tracked* made = i % 7 == 3 ? static_cast<Tracked*>(list.append(new Tracked(&vyn, name.c_str(), &destroyed)))
                                       : list.emplace<Tracked>(&vyn, name.c_str(), &destroyed);
            ASSERT_EQ(made, list.at(i));
            EXPECT_EQ(made->vynIndex(), i);
            EXPECT_EQ(made->vyn(), &vyn);
        }
        EXPECT_EQ(list.find(vorn::String(L"o599")), list.at(599));
        EXPECT_EQ(list.find(vorn::String(L"o3")), list.at(3));

        list.removeAt(10);
        list.erase(list.at(2));
        EXPECT_EQ(destroyed, (std::vector<std::string>{"o10", "o2"}));
        EXPECT_EQ(text(list.at(2)->plainName()), "o3");
        EXPECT_EQ(list.at(9)->vynIndex(), 9);
        list.insertAt(0, std::unique_ptr<VynItem>(new Tracked(&vyn, L"first", &destroyed)));
        EXPECT_EQ(text(list.at(1)->plainName()), "o0");

        EXPECT_THROW(list.emplace<Refusing>(&vyn, L"no", &destroyed, true), std::runtime_error);
        EXPECT_EQ(list.count(), 599) << "a failed construction adds nothing";
        Refusing* after = list.emplace<Refusing>(&vyn, L"yes", &destroyed, false);
        EXPECT_EQ(list.at(599), after);
        EXPECT_EQ(after->vynIndex(), 599);

        for (int i = list.count() - 1; i >= 0; --i) expected.push_back(text(list.at(i)->plainName()));
        destroyed.clear();
        list.clear();
        EXPECT_EQ(destroyed, expected);
        EXPECT_EQ(list.count(), 0);
        // The list fills again after its storage was given back.
        list.emplace<Tracked>(&vyn, L"again", &destroyed);
        EXPECT_EQ(list.at(0)->vynIndex(), 0);
        EXPECT_EQ(list.find(vorn::String(L"again")), list.at(0));
    }
    EXPECT_EQ(destroyed.back(), "again");
}

TEST(EcuItemCollection, PositionsAreIndices) {
    Vyn vyn;
    std::vector<std::string> destroyed;
    EcuItemCollection list;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) list.append(new Tracked(&vyn, name, &destroyed));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.at(i)->vynIndex(), i);
    EXPECT_EQ(list.at(4), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);

    list.removeAt(1);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b"}));
    ASSERT_EQ(list.count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.at(i)->vynIndex(), i);
    EXPECT_EQ(text(list.at(1)->plainName()), "c");
    list.removeAt(7);
    EXPECT_EQ(list.count(), 3) << "a position outside the list removes nothing";

    VynItem* c = list.at(1);
    list.erase(c);
    EXPECT_EQ(list.count(), 2);
    auto message = [&](VynItem* target) {
        try {
            list.erase(target);
        } catch (const vorn::Exception& e) {
            return text(e.message());
        }
        return std::string("none");
    };
    Tracked stranger(&vyn, L"x", &destroyed);
    stranger.setVynIndex(5);
    EXPECT_EQ(message(&stranger), "EcuItemCollection::erase: Object index was not valid.");
    stranger.setVynIndex(0);
    EXPECT_EQ(message(&stranger), "EcuItemCollection::erase: Object index was not valid.")
        << "the position holds another object";
    EXPECT_EQ(list.count(), 2);

    list.insertAt(1, std::unique_ptr<VynItem>(new Tracked(&vyn, L"m", &destroyed)));
    EXPECT_EQ(text(list.at(1)->plainName()), "m");
    EXPECT_EQ(list.at(2)->vynIndex(), 2);
}

TEST(EcuItemCollection, FreesItsObjectsFromTheLastToTheFirst) {
    Vyn vyn;
    std::vector<std::string> destroyed;
    {
        EcuItemCollection list;
        for (const wchar_t* name : {L"a", L"b", L"c"}) list.append(new Tracked(&vyn, name, &destroyed));
        list.clear();
        EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "b", "a"}));
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.find(vorn::String(L"a")), nullptr);
        for (const wchar_t* name : {L"d", L"e"}) list.append(new Tracked(&vyn, name, &destroyed));
        EXPECT_EQ(list.at(1)->vynIndex(), 1) << "a cleared list fills from the start";
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "b", "a", "e", "d"}));
}

TEST(EcuItemCollection, RemoveIfKeepsOrder) {
    Vyn vyn;
    EcuItemCollection list;
    for (const wchar_t* name : {L"alpha", L"COMOK", L"beta"}) list.append(item(&vyn, name));
    list.removeIf([](const VynItem& i) { return i.plainName().CmpNoCase(L"comok") == 0; });
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(text(list.at(0)->plainName()), "COMOK");
    EXPECT_EQ(list.at(0)->vynIndex(), 0);
}

TEST(EcuItemCollection, RenumbersReferences) {
    Vyn vyn;
    EcuItemCollection channels, tables;
    for (int i = 0; i < 5; ++i) channels.append(item(&vyn, L"ch"));
    tables.append(item(&vyn, L"t1", kObjTable));
    tables.append(item(&vyn, L"t2", kObjTable));
    channels.removeAt(2);
    std::vector<std::tuple<std::string, int, int>> calls;
    channels.renumberReferences(tables, 2, [&](VynItem& object, int oldIndex, int newIndex) {
        calls.emplace_back(text(object.plainName()), oldIndex, newIndex);
    });
    const std::vector<std::tuple<std::string, int, int>> expected{
        {"t1", 2, -1}, {"t2", 2, -1}, {"t1", 3, 2}, {"t2", 3, 2}, {"t1", 4, 3}, {"t2", 4, 3}};
    EXPECT_EQ(calls, expected);
}

TEST(EcuItemCollection, FindRebuildsAfterChanges) {
    Vyn vyn;
    EcuItemCollection& options = vyn.options();
    options.append(item(&vyn, L"Boost", kObjOption));
    EXPECT_NE(options.find(vorn::String(L"boost")), nullptr);
    VynItem* added = options.append(item(&vyn, L"Fuel", kObjOption));
    EXPECT_EQ(options.find(vorn::String(L"FUEL")), added) << "append marks the index for rebuilding";
    added->setName(vorn::String(L"Fuel trim"));
    EXPECT_EQ(options.find(vorn::String(L"fuel")), nullptr) << "a rename marks it too";
    EXPECT_EQ(options.find(vorn::String(L"fuel trim")), added);
    EXPECT_EQ(vyn.findObject(kObjOption, vorn::String(L"fuel trim")), added);
    EXPECT_EQ(vyn.findObject(kObjDataStream, vorn::String(L"fuel trim")), nullptr);
    EXPECT_EQ(vyn.findObject(20, vorn::String(L"fuel trim")), nullptr);
    EXPECT_EQ(vyn.option(-1), nullptr);
    EXPECT_EQ(vyn.option(2), nullptr);
    options.removeAt(0);
    EXPECT_EQ(options.find(vorn::String(L"boost")), nullptr);
}

TEST(EcuItemCollection, CopyFromClonesIntoAnotherDefinition) {
    Vyn source, target;
    EcuItemCollection from, to;
    from.append(item(&source, L"one"));
    from.append(item(&source, L"two"));
    to.append(item(&target, L"old"));
    to.copyFrom(from, &target);
    ASSERT_EQ(to.count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(to.at(i)->vyn(), &target);
        EXPECT_EQ(to.at(i)->vynIndex(), i);
        EXPECT_NE(to.at(i), from.at(i));
    }
    EXPECT_EQ(text(to.find(vorn::String(L"two"))->plainName()), "two");
    EXPECT_EQ(to.find(vorn::String(L"old")), nullptr);
}

TEST(EcuItemCollection, FindFirstTakesTheLowestIndexOfANameOrOldName) {
    Vyn vyn;
    EcuItemCollection list;
    for (const wchar_t* name : {L"Boost", L"Spark", L"BOOST", L"Turbo", L"\u00C9tat", L"Fuel"})
        list.append(item(&vyn, name));
    static_cast<VynItem*>(list.at(1))->addAlias(vorn::String(L"Turbo"));
    static_cast<VynItem*>(list.at(5))->addAlias(vorn::String(L"\u00C9tAT"));
    list.markDirty();
    const struct {
        const wchar_t* name;
        int index;
    } cases[] = {
        {L"boost", 0},        // two of one name: the first, where the index keeps the second
        {L"turbo", 1},        // an old name before a later item's name
        {L"fuel", 5},         // unambiguous: the hashed answer
        {L"\u00C9TAT", 4},    // a non-ASCII name: compared item by item, in list order
        {L"nothing", -1},
        {L"", -1},
    };
    for (const auto& c : cases) {
        VynItem* found = list.findFirst(vorn::String(c.name));
        EXPECT_EQ(found ? found->vynIndex() : -1, c.index) << vorn::String(c.name).ToStdString();
    }
    EXPECT_EQ(list.find(vorn::String(L"boost"))->vynIndex(), 2) << "the hashed lookup keeps its own rule";
}

TEST(EcuItemCollection, FindFirstByAFoldedKeyAnswersAsFindFirstOrLeavesItTo) {
    Vyn vyn;
    EcuItemCollection list;
    for (const wchar_t* name : {L"Boost", L"Spark", L"BOOST", L"Turbo", L"Fuel"}) list.append(item(&vyn, name));
    static_cast<VynItem*>(list.at(1))->addAlias(vorn::String(L"Turbo"));
    static_cast<VynItem*>(list.at(4))->addAlias(vorn::String(L"Fuel Old"));
    list.markDirty();
    const struct {
        const char* folded;
        bool decided;
        int index;
    } cases[] = {
        {"fuel", true, 4},
        {"fuel old", true, 4},
        {"spark", true, 1},
        {"nothing", true, -1},
        {"boost", false, -1},  // two items of the name: findFirst walks the list
        {"turbo", false, -1},  // a name and an old name
    };
    for (const auto& c : cases) {
        VynItem* found = nullptr;
        EXPECT_EQ(list.findFirstFolded(c.folded, found), c.decided) << c.folded;
        if (!c.decided) continue;
        EXPECT_EQ(found ? found->vynIndex() : -1, c.index) << c.folded;
        VynItem* first = list.findFirst(vorn::String::FromUTF8(c.folded));
        EXPECT_EQ(found, first) << c.folded;
    }
}
