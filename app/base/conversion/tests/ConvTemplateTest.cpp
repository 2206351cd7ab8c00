// The conversion template document with the real store library in a
// temporary folder: created from definitions built in code, assigned, saved,
// read back by the document and by the applier, and damaged files.

#include "app/base/conversion/ConvTemplate.h"

#include "app/base/conversion/ConversionTemplates.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using qvcore::ConvTemplate;
using vorn::String;
using vorncom::Var;
using vorncom::Vyn;

namespace {

using VynPtr = vorn::RefCountedGuardedPtr<Vyn>;
using Assigned = ConvTemplate::Assignment;

// Paths and file names reach the tests as UTF-8 std::string and pass through here before the
// document or a session gets them.
String S(const std::string& utf8) { return String::FromUTF8(utf8.c_str()); }

// Options sit at consecutive addresses in the tests, so an address must not be reused within a
// definition. The multiplier separates raw from real values: with 0.5, raw 20 reads as 10.0. The
// cast relies on append handing back the Option just passed in.
vorncom::Option* addOption(Vyn& d, const wchar_t* name, uint32_t address, double multiplier = 1.0) {
    auto* option = static_cast<vorncom::Option*>(d.options().append(new vorncom::Option(&d, String(name), {address, 1, 0})));
    option->setMultiplier(Var(multiplier));
    option->setFloatingPoint(true);
    return option;
}

// The axis gets fixed numbers instead of an address of its own, so only the table's cells occupy
// the region. Four sites at 0x1100 are meant to end well before the next table at 0x1200.
vorncom::Table* addTable(Vyn& d, const wchar_t* name, uint32_t address, int sites) {
    auto* table = static_cast<vorncom::Table*>(d.tables().append(new vorncom::Table(&d, String(name), {address, 1, 0})));
    table->xAxis().setCount(sites);
    table->xAxis().setFixedStart(Var(0.0));
    table->xAxis().setFixedOffset(Var(100.0));
    return table;
}

// "Main" at 0x1000 (1024 bytes); the options are given by the caller.
VynPtr makeDefinition(const wchar_t* name, const wchar_t* version) {
    // Item addresses have to fall inside the region, 0x1000 to 0x13FF; the highest one used is the
    // map at 0x1300.
    VynPtr d(new Vyn());
    d->setName(String(name));
    d->setVersion(String(version));
    d->regions().append(new vorncom::Region(d.get(), 1024, vorncom::EcuDataRef{0x1000, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    return d;
}

// The whole region is filled with zeros first, so a nonzero value found later was put there by a
// test or by the applier. The buffer length has to agree with the 1024 in the reference and with
// the region size in makeDefinition.
vorn::RefCountedGuardedPtr<vorncom::Calibration> calibrationOf(Vyn* d) {
    vorn::RefCountedGuardedPtr<vorncom::Calibration> c = vorncom::Calibration::create(d);
    std::vector<uint8_t> blank(1024, 0);
    c->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
    return c;
}

// Index for one axis, as tables need; the map test builds its own index with two entries.
vorncom::SiteIndex at(uint32_t i) { return vorncom::SiteIndex(&i, 1); }

// A negative site, the default, selects the empty index used for options; the cast to unsigned is
// reached only for sites from 0 up. The value comes back scaled, unlike in rawOf.
double realOf(const vorncom::MetaObject* item, vorncom::ICalibration* c, int site = -1) {
    Var v;
    item->getReal(v, site < 0 ? vorncom::SiteIndex::empty() : at(uint32_t(site)), nullptr, c);
    return v.toDouble();
}

// Reads the stored number without the multiplier, so a raw copy and a scaled copy can be told
// apart: 10.0 is raw 20 at multiplier 0.5 but raw 40 at 0.25.
int rawOf(const vorncom::MetaObject* item, vorncom::ICalibration* c, int site = -1) {
    return item->getRaw(site < 0 ? vorncom::SiteIndex::empty() : at(uint32_t(site)), nullptr, c).toInt();
}

// Both definitions, found by identity.
struct Installed {
    std::vector<VynPtr> definitions;
    // The returned function captures this object's address, so the Installed has to outlive every
    // document or applier that may still call it. The first match in list order wins, and an
    // unknown identity gives an empty pointer instead of an error.
    ConvTemplate::DefinitionSource source() {
        return [this](const vorncom::EcuIdentity& identity) -> VynPtr {
            for (const VynPtr& d : definitions)
                if (vorncom::definitionIdentity(d.get()).matches(identity)) return d;
            return {};
        };
    }
};

}  // namespace

TEST(ConvTemplate, EveryKindOfAssignmentSurvivesTheFileAndTheApplierCarriesIt) {
    vorn::testing_support::TempFolder folder("convtemplate");
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00");
    addOption(*from, L"Idle Speed", 0x1010);
    addOption(*from, L"Boost", 0x1011, 0.5);
    addOption(*from, L"Gain", 0x1012);
    addTable(*from, L"Spark", 0x1100, 4);
    addOption(*to, L"idlespeed", 0x1020);
    addOption(*to, L"Boost", 0x1021, 0.25);
    addOption(*to, L"Trim", 0x1022);
    addOption(*to, L"Fixed", 0x1023);
    addTable(*to, L"Spark", 0x1100, 4);
    addTable(*to, L"Warm", 0x1200, 3);
    Installed installed{{from, to}};

    ConvTemplate document(installed.source());
    // Creating already assigns by name: "idlespeed" takes "Idle Speed" and Spark takes Spark,
    // while Trim has no namesake and stays unassigned. The explicit assignments below come on top
    // of that.
    document.create(from.get(), to.get());
    EXPECT_TRUE(document.hasTemplate && document.modified);
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 0).kind, Assigned::RawFrom) << "spaces and case aside";
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 0).fromIndex, 0);
    EXPECT_EQ(document.assignment(ConvTemplate::kTables, 0).fromIndex, 0);
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 2).kind, Assigned::Unassigned);

    // The target index comes before the source index. Target 1, Boost, moves from the assignment
    // by name to a scaled one, which matters because the two Boost options have different
    // multipliers.
    document.assignScaledFrom(ConvTemplate::kOptions, 1, 1);
    // Trim is computed from source option 2, Gain, although their names differ.
    document.assignFunction(ConvTemplate::kOptions, 2, 2, String(L"x * 2 + 1"));
    document.assignValue(ConvTemplate::kOptions, 3, Var(uint8_t(42)));
    document.assignSiteValues(ConvTemplate::kTables, 1, {Var(uint8_t(7)), Var(uint8_t(8)), Var(uint8_t(9))});
    document.setDescription(String(L"Update to 2.00"));
    const std::string file = folder.file("update.cvt");
    ASSERT_TRUE(document.saveAs(S(file)));
    EXPECT_FALSE(document.modified);

    // A second document is used so that everything checked below has to come from the file and not
    // from the first one's memory.
    ConvTemplate reopened(installed.source());
    ASSERT_TRUE(reopened.open(S(file))) << reopened.errorText;
    EXPECT_EQ(reopened.description(), String(L"Update to 2.00"));
    ASSERT_TRUE(reopened.fromDefinition && reopened.toDefinition) << "the embedded copies";
    EXPECT_EQ(reopened.toDefinition->options().count(), 4);
    struct Expect {
        uint16_t kind;
        int index;
        Assigned::Kind assigned;
        int fromIndex;
    };
    // One row for each target item. Fixed and per-site assignments take nothing from a source
    // item, so their source index is -1.
    const Expect expected[] = {
        {ConvTemplate::kOptions, 0, Assigned::RawFrom, 0},   {ConvTemplate::kOptions, 1, Assigned::ScaledFrom, 1},
        {ConvTemplate::kOptions, 2, Assigned::Function, 2},  {ConvTemplate::kOptions, 3, Assigned::Fixed, -1},
        {ConvTemplate::kTables, 0, Assigned::RawFrom, 0},    {ConvTemplate::kTables, 1, Assigned::PerSite, -1},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(testing::Message() << e.kind << "/" << e.index);
        EXPECT_EQ(reopened.assignment(e.kind, e.index).kind, e.assigned);
        EXPECT_EQ(reopened.assignment(e.kind, e.index).fromIndex, e.fromIndex);
    }
    EXPECT_EQ(reopened.assignment(ConvTemplate::kOptions, 2).function, String(L"x * 2 + 1"));
    EXPECT_EQ(reopened.readValue(ConvTemplate::kOptions, 3), Var(uint8_t(42)));
    EXPECT_EQ(reopened.siteValue(ConvTemplate::kTables, 1, 2), Var(uint8_t(9)));

    // The applier reads the same file.
    auto source = calibrationOf(from.get());
    // The source values are set only after the template was saved. The results below can therefore
    // come only from the calibration handed to apply, not from anything stored in the file.
    from->options().at(0)->setRaw(Var(17), vorncom::SiteIndex::empty(), 0x1f, source.get());
    // At multiplier 0.5 this is stored as raw 20.
    from->options().at(1)->setReal(Var(10.0), vorncom::SiteIndex::empty(), 0x1f, source.get());
    from->options().at(2)->setRaw(Var(3), vorncom::SiteIndex::empty(), 0x1f, source.get());
    for (uint32_t i = 0; i < 4; ++i) from->tables().at(0)->setRaw(Var(int(20 + i)), at(i), 0x1f, source.get());
    qvcore::TemplateConverter applier(installed.source());
    ASSERT_TRUE(applier.open(S(file)));
    auto result = applier.apply(source.get());
    ASSERT_TRUE(result);
    // The target's own items read the result, so these checks also cover the move to new
    // addresses, here from 0x1010 to 0x1020.
    EXPECT_EQ(rawOf(to->options().at(0), result.get()), 17);
    EXPECT_DOUBLE_EQ(realOf(to->options().at(1), result.get()), 10.0) << "the scaled value";
    // 10.0 divided by the target multiplier 0.25 gives 40. A raw copy would have left 20, which
    // the target would read as 5.0.
    EXPECT_EQ(rawOf(to->options().at(1), result.get()), 40);
    // Gain holds 3, so the function gives 3 * 2 + 1 = 7.
    EXPECT_DOUBLE_EQ(realOf(to->options().at(2), result.get()), 7.0);
    EXPECT_EQ(rawOf(to->options().at(3), result.get()), 42);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rawOf(to->tables().at(0), result.get(), i), 20 + i);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rawOf(to->tables().at(1), result.get(), i), 7 + i);
}

TEST(ConvTemplate, GridValuesRepeatTheLastEntryAndMapEntriesRunFirstAxisOuter) {
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00");
    addTable(*from, L"Other", 0x1100, 5);
    addTable(*to, L"Warm", 0x1200, 5);
    // No definition source is needed here, since create receives both definitions directly and no
    // file is opened.
    ConvTemplate document;
    document.create(from.get(), to.get());
    // The document is captured by reference, so each call shows the assignment in force at that
    // moment.
    auto ints = [&](int count) {
        std::vector<int> out;
        for (const Var& v : document.gridValues(ConvTemplate::kTables, 0, count)) out.push_back(v.toInt());
        return out;
    };
    EXPECT_TRUE(ints(5).empty()) << "nothing assigned: the grid keeps its own values";
    document.assignValue(ConvTemplate::kTables, 0, Var(uint8_t(4)));
    EXPECT_EQ(ints(5), (std::vector<int>{4, 4, 4, 4, 4}));
    // Three values for five sites: sites 3 and 4 repeat the final 9. Asking for fewer sites than
    // there are values just drops the rest.
    document.assignSiteValues(ConvTemplate::kTables, 0, {Var(uint8_t(7)), Var(uint8_t(8)), Var(uint8_t(9))});
    EXPECT_EQ(ints(5), (std::vector<int>{7, 8, 9, 9, 9}));
    EXPECT_EQ(ints(2), (std::vector<int>{7, 8}));

    struct Case {
        int k, n;
        std::vector<uint32_t> site;
    };
    // The second number is the length of the inner axis: entry 5 of 3 gives 5 / 3 = 1 and 5 % 3 =
    // 2, so site {1, 2}. A length of 0 stands for a single axis, where the entry number is itself
    // the site and no division is possible.
    for (const Case& c : {Case{0, 3, {0, 0}}, Case{2, 3, {0, 2}}, Case{4, 3, {1, 1}}, Case{5, 3, {1, 2}},
                          Case{6, 3, {2, 0}}, Case{7, 4, {1, 3}}, Case{2, 0, {2}}}) {
        SCOPED_TRACE(std::to_string(c.k) + " of " + std::to_string(c.n));
        EXPECT_EQ(ConvTemplate::entrySite(c.k, c.n), c.site);
    }
}

TEST(ConvTemplate, PerSiteValuesOfANonSquareMapLandOnTheirSitesWhenApplied) {
    vorn::testing_support::TempFolder folder("convtemplate");
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00");
    auto* fuel = static_cast<vorncom::Map*>(to->maps().append(new vorncom::Map(to.get(), String(L"Fuel"), {0x1300, 1, 0})));
    // The axis lengths differ on purpose. With 3 and 4, entry 7 belongs at {1, 3}; dividing by the
    // wrong length would put it at {2, 1}. On a square map that mix-up would go unnoticed.
    fuel->xAxis().setCount(3);
    fuel->yAxis().setCount(4);
    for (vorncom::Axis* axis : {&fuel->xAxis(), &fuel->yAxis()}) {
        axis->setFixedStart(Var(0.0));
        axis->setFixedOffset(Var(10.0));
    }
    Installed installed{{from, to}};
    ConvTemplate document(installed.source());
    document.create(from.get(), to.get());
    std::vector<Var> values;
    // Each of the 12 entries gets its own value, 100 to 111, which still fits in a byte, so a
    // misplaced entry shows up at its site.
    for (int k = 0; k < 12; ++k) values.push_back(Var(uint8_t(100 + k)));
    document.assignSiteValues(ConvTemplate::kMaps, 0, values);
    const std::string file = folder.file("map.cvt");
    ASSERT_TRUE(document.saveAs(S(file)));

    qvcore::TemplateConverter applier(installed.source());
    ASSERT_TRUE(applier.open(S(file)));
    // The temporary calibration pointer lives until the end of this statement, so the raw pointer
    // stays valid throughout apply.
    auto result = applier.apply(calibrationOf(from.get()).get());
    ASSERT_TRUE(result);
    for (uint32_t x = 0; x < 3; ++x)
        for (uint32_t y = 0; y < 4; ++y) {
            // The x index goes first, matching the outer axis of the entry order: x 1, y 3 expects
            // 100 + 4 * 1 + 3 = 107.
            const uint32_t site[2] = {x, y};
            EXPECT_EQ(fuel->getRaw(vorncom::SiteIndex(site, 2), nullptr, result.get()).toInt(), int(100 + 4 * x + y))
                << x << ", " << y;
        }
}

TEST(ConvTemplate, NamesAssignFirstComeFirstAndClearingAFixedValueLeavesItsType) {
    vorn::testing_support::TempFolder folder("convtemplate");
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00");
    // Three source options share a name while only two targets match it, counting "B oost" because
    // spaces are ignored. Each source is taken once, so the third stays unused.
    for (uint32_t i = 0; i < 3; ++i) addOption(*from, L"Boost", 0x1010 + i);
    addOption(*to, L"Boost", 0x1020);
    addOption(*to, L"B oost", 0x1021);
    addOption(*to, L"Other", 0x1022);
    ConvTemplate document;
    document.create(from.get(), to.get());
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 0).fromIndex, 0);
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 1).fromIndex, 1) << "the next From item of the name";
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 2).kind, Assigned::Unassigned) << "the third finds all taken";

    // 300 needs two bytes, so the assignment carries a wider type than the byte values in the
    // other tests.
    document.assignValue(ConvTemplate::kOptions, 2, Var(uint16_t(300)));
    document.clearAssignment(ConvTemplate::kOptions, 2);
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 2).kind, Assigned::Unassigned);
    const std::string file = folder.file("cleared.cvt");
    ASSERT_TRUE(document.saveAs(S(file)));
    {
        // The saved file is read at store level, because the document itself reports only
        // Unassigned and would not show what clearing left behind.
        Corvane5::Session session;
        ASSERT_EQ(session.open(S(file)), 0);
        const Corvane5::Item item = session.root().childAt(110, 1).childAt(179, 2);
        EXPECT_TRUE(item.hasValue(6056)) << "the type code stays";
        EXPECT_FALSE(item.hasValue(13502) || item.hasValue(1089));
    }
    // Assigning again after a clear has to work even though the type code is still in place.
    document.assignValue(ConvTemplate::kOptions, 2, Var(uint16_t(301)));
    EXPECT_EQ(document.readValue(ConvTemplate::kOptions, 2), Var(uint16_t(301)));
}

TEST(ConvTemplate, SavingMovesThePathOnlyWhenItWorks) {
    vorn::testing_support::TempFolder folder("convtemplate");
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00");
    addOption(*from, L"Idle", 0x1010);
    addOption(*to, L"Idle", 0x1010);
    ConvTemplate document;
    document.create(from.get(), to.get());
    const String first = S(folder.file("first.cvt"));
    ASSERT_TRUE(document.saveAs(first));
    EXPECT_EQ(document.path, first);
    EXPECT_EQ(document.folder, S(folder.path().string()));
    // This repeats the assignment that create already made by name, and still marks the document
    // as modified. The mark is needed so that the failed save below can be seen to leave it set.
    document.assignRawFrom(ConvTemplate::kOptions, 0, 0);
    EXPECT_TRUE(document.modified);
    // The folder "missing" was never created, so the file cannot be written. Path, folder and
    // modified mark must all stay as the last successful save and the later edit left them.
    EXPECT_FALSE(document.saveAs(S(folder.file("missing/second.cvt"))));
    EXPECT_EQ(document.path, first);
    EXPECT_EQ(document.folder, S(folder.path().string()));
    EXPECT_TRUE(document.modified);
    document.reset();
    EXPECT_FALSE(document.hasTemplate);
    EXPECT_TRUE(document.path.empty());
    EXPECT_EQ(document.folder, S(folder.path().string())) << "the folder stays for the next file dialog";
}

TEST(ConvTemplate, AMissingDefinitionLeavesTheSideEmptyAndDamagedFilesOpenNothing) {
    vorn::testing_support::TempFolder folder("convtemplate");
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00");
    addOption(*from, L"Idle", 0x1010);
    addOption(*to, L"Idle", 0x1010);
    const std::string file = folder.file("plain.cvt");
    {
        // The document is gone before the session edits the same file, and that session is gone
        // before the next document opens it.
        ConvTemplate document;
        document.create(from.get(), to.get());
        ASSERT_TRUE(document.saveAs(S(file)));
    }
    {
        // Without the embedded copies (group 174).
        Corvane5::Session session;
        ASSERT_EQ(session.open(S(file)), 0);
        // Both sides lose their copy, so opening has to fall back on the definition source for
        // each of them.
        for (uint32_t side = 0; side < 2; ++side) session.root().childAt(110, side).deleteChildren(174);
        ASSERT_EQ(session.save(S(file)), 0);
    }
    // Only the source definition can be found, which lets one file show both outcomes: a side
    // resolved to the installed object itself and a side left empty.
    Installed onlyFrom{{from}};
    ConvTemplate document(onlyFrom.source());
    ASSERT_TRUE(document.open(S(file)));
    EXPECT_EQ(document.fromDefinition.get(), from.get()) << "found by identity";
    EXPECT_FALSE(document.toDefinition) << "none installed";
    EXPECT_EQ(document.assignment(ConvTemplate::kOptions, 0).kind, Assigned::RawFrom) << "the rest opens";
    vorncom::EcuIdentity identity;
    // Side 1 is the target. Its identity is still readable without a definition, so a caller can
    // tell which one is needed.
    ASSERT_TRUE(document.readIdentity(1, identity));
    EXPECT_EQ(identity.name(), "TARGET01");

    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the document opens it.
    std::ofstream(folder.file("broken.cvt")) << "not a store document at all";
    // The same document is reused while it still holds the template opened above, so the checks
    // that follow prove that a failed open clears it.
    EXPECT_FALSE(document.open(S(folder.file("broken.cvt"))));
    EXPECT_FALSE(document.hasTemplate);
    EXPECT_FALSE(document.fromDefinition) << "nothing of the previous template is kept";
    EXPECT_NE(document.errorText.Find(wxT("cannot be read")), wxNOT_FOUND) << document.errorText;
    {
        Corvane5::Session half;
        // The file is a readable store document but has only one side, so it gets past the store
        // and is refused for its content, with a different message from the one above.
        half.root().appendChild(110).setUtf16(1002, String(L"LONELY01"));
        ASSERT_EQ(half.save(S(folder.file("half.cvt"))), 0);
    }
    EXPECT_FALSE(document.open(S(folder.file("half.cvt"))));
    EXPECT_EQ(document.errorText, String(L"The conversion template \"") + S(folder.file("half.cvt")) +
                                      L"\" is damaged: it does not name a From and a To definition.");
}

TEST(ConvTemplate, LongTextsAreCutAtACharacterBoundaryWithAWarning) {
    // The single-byte "a" shifts the two-byte characters to odd offsets. Of the 301 bytes, 1 + 126
    // * 2 = 253 are kept, which is 127 characters; one more would make 255. Without the "a", the
    // cut would fall between two characters and prove nothing.
    String text(L"a");
    for (int i = 0; i < 150; ++i) text += L"\u00e9";  // two bytes each
    bool cut = false;
    const std::string stored = ConvTemplate::shortText(text, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(stored.size(), 253u) << "the limit falls inside a character";
    EXPECT_EQ(String::FromUTF8(stored.c_str()), text.Left(127));
    // The flag is still true from the call before, so this also checks that it is written when
    // nothing is cut.
    EXPECT_EQ(ConvTemplate::shortText(String(L"short"), &cut), "short");
    EXPECT_FALSE(cut);

    VynPtr from = makeDefinition(L"SOURCE01", L"1.00");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00");
    ConvTemplate document;
    document.create(from.get(), to.get());
    // The setter shortens the text in the same way and records one warning instead of refusing it.
    document.setDescription(text);
    EXPECT_EQ(document.description(), text.Left(127));
    ASSERT_EQ(document.warnings.size(), 1u);

    struct Case {
        const wchar_t* text;
        bool valid;
    };
    // An empty text is not a valid function, and neither is one with an unknown sign or an
    // operator lacking its right-hand operand.
    const Case functions[] = {{L"x * 2", true}, {L"$1F + x", true}, {L"", false}, {L"x # 2", false}, {L"x*", false}};
    for (const Case& c : functions) EXPECT_EQ(ConvTemplate::isValidFunction(String(c.text)), c.valid) << String(c.text);
}
