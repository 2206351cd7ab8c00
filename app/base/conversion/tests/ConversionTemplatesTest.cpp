// Conversion templates written with the real store library into temporary
// folders, read back, filtered and applied to real calibrations of
// definitions built in code.

#include "app/base/conversion/ConversionTemplates.h"

#include "ecu/definition/EcuObject.h"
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

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

using vorn::String;
using vorncom::Calibration;
using vorncom::EcuIdentity;
using vorncom::Vyn;

namespace {

using VynPtr = vorn::RefCountedGuardedPtr<Vyn>;

// Test paths come as UTF-8 std::string from TempFolder, while the library takes String. The
// conversion goes through c_str(), so text after an embedded null character would be dropped.
String S(const std::string& utf8) { return String::FromUTF8(utf8.c_str()); }

// A definition with "Main" at 0x1000 (1024 bytes), the options "Idle",
// "Boost", "Gain", "Trim" and the table "Spark" (1-byte cells x 0.5) of the
// given number of sites.
VynPtr makeDefinition(const wchar_t* name, const wchar_t* version, int sparkSites, uint32_t optionAt = 0x1010,
                      uint32_t mainSize = 1024) {
    VynPtr d(new Vyn());
    d->setName(String(name));
    d->setVersion(String(version));
    d->regions().append(new vorncom::Region(d.get(), mainSize, vorncom::EcuDataRef{0x1000, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    // optionAt advances one byte per option. With the default 0x1010, Idle is at 0x1010, Boost at
    // 0x1011, Gain at 0x1012 and Trim at 0x1013. Templates refer to options by their place in this
    // order, so reordering the names changes what the instructions in the tests mean.
    for (const wchar_t* option : {L"Idle", L"Boost", L"Gain", L"Trim"})
        d->options().append(new vorncom::Option(d.get(), String(option), {optionAt++, 1, 0}));
    // Spark starts 0x100 bytes into Main, so a 1024-byte region leaves 768 bytes for its cells.
    // The overrun cases further down are built on this number.
    auto* spark =
        static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d.get(), String(L"Spark"), {0x1100, 1, 0})));
    spark->xAxis().setCount(sparkSites);
    spark->xAxis().setFixedStart(vorncom::Var(0.0));
    spark->xAxis().setFixedOffset(vorncom::Var(1000.0));
    // With the factor 0.5 a real value is half its raw byte: real 2.0 is stored as raw 4, and raw
    // 8 reads as 4.0. Real values in the tests must be multiples of 0.5 to come back exactly.
    spark->setMultiplier(vorncom::Var(0.5));
    return d;
}

vorn::RefCountedGuardedPtr<Calibration> calibrationOf(Vyn* d) {
    vorn::RefCountedGuardedPtr<Calibration> c = Calibration::create(d);
    // Zeros are written over the whole 1024 bytes from 0x1000, so an option or cell that a test
    // never sets has a known raw value of 0.
    std::vector<uint8_t> blank(1024, 0);
    c->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
    return c;
}

int rawOf(const vorncom::MetaObject* object, Calibration* c, int site = -1) {
    // A negative site stands for an object without sites, such as an option, and selects the empty
    // index. The cast of -1 to unsigned is harmless there, because the array is then not passed
    // on.
    const uint32_t at[1] = {uint32_t(site)};
    return object->getRaw(site < 0 ? vorncom::SiteIndex::empty() : vorncom::SiteIndex(at, 1), nullptr, c).toInt();
}

double realOf(const vorncom::MetaObject* object, Calibration* c, int site) {
    const uint32_t at[1] = {uint32_t(site)};
    vorncom::Var v;
    // This reads through the object's scaling, unlike rawOf. A Spark cell holding raw 4 gives 2.0
    // here.
    object->getReal(v, vorncom::SiteIndex(at, 1), nullptr, c);
    return v.toDouble();
}

// Writes a template: the two slots, an optional description, optional
// embedded definitions, and what fill adds to the target slot.
struct TemplateSpec {
    // The defaults are the identities that the tests pass to makeDefinition for the source and the
    // target. The trailing space in each version belongs to the string, and both sides have to
    // spell it the same way to match.
    const wchar_t* fromName = L"SOURCE01";
    const wchar_t* fromVersion = L"1.00 ";
    const wchar_t* toName = L"TARGET01";
    const wchar_t* toVersion = L"2.00 ";
    const wchar_t* description = nullptr;
    // A borrowed pointer: the caller keeps the definition alive until writeTemplate has encoded
    // it. Changes made to the definition after that do not reach the template.
    Vyn* embedTarget = nullptr;
    // Bytes stored as the embedded definition just as they are, which lets a test embed something
    // that does not decode. When this is empty and embedTarget is null, no embedded item is
    // written.
    std::vector<uint8_t> rawBlob;
    std::function<void(Corvane5::Item& target)> fill;
};

// The function returns void because the ASSERT macros need it. A failed assertion leaves this
// function but not the calling test, which goes on with whatever file is there.
void writeTemplate(const std::string& path, const TemplateSpec& spec) {
    Corvane5::Session session;
    Corvane5::Item root = session.root();
    Corvane5::Item from = root.appendChild(110);
    from.setUtf16(1002, String(spec.fromName));
    from.setUtf16(1003, String(spec.fromVersion));
    // Both slots are items of kind 110 and only their order tells them apart: the first is the
    // source, the second the target. Swapping the two blocks would turn the template's direction
    // around.
    Corvane5::Item to = root.appendChild(110);
    to.setUtf16(1002, String(spec.toName));
    to.setUtf16(1003, String(spec.toVersion));
    std::vector<uint8_t> blob = spec.rawBlob;
    if (spec.embedTarget) {
        ASSERT_TRUE(qvcore::encodeDefinition(*spec.embedTarget, blob));
    }
    if (!blob.empty()) {
        // The embedded definition is a child of the target slot, beside the conversion
        // instructions, with its byte count in a field of its own next to the bytes.
        Corvane5::Item embedded = to.appendChild(174);
        embedded.setValue<int32_t>(1066, int32_t(blob.size()));
        embedded.setValue(1063, blob.data(), uint32_t(blob.size()));
    }
    if (spec.description) root.appendChild(170).setUtf16(1007, String(spec.description));
    // The callback receives the target slot, so the instructions it appends become children of
    // that slot. They have to be added before the save below.
    if (spec.fill) spec.fill(to);
    // Saving to an existing path replaces the template there, which the loop in the overrun test
    // depends on. A result of 0 means success.
    ASSERT_EQ(session.save(S(path)), 0);
}

}  // namespace

TEST(ConversionTemplates, FoldersAreReadWithTheUnreadableListedAndEntriesFiltered) {
    vorn::testing_support::TempFolder folder("templates");
    TemplateSpec named;
    named.description = L"Update to 2.00";
    writeTemplate(folder.file("a.cvt"), named);
    TemplateSpec plain;
    // This template has no description, so its list name must be built from the display names of
    // its two slots. The other version also lets keepTo tell it from a.cvt.
    plain.toVersion = L"3.00 ";
    writeTemplate(folder.file("b.cvt"), plain);
    // The .cvt file with foreign content has to show up in the report, while the .txt file must
    // appear neither in the list nor in the report: the extension decides which files are tried at
    // all.
    std::ofstream(folder.file("broken.cvt")) << "not a store document";
    std::ofstream(folder.file("notes.txt")) << "ignored";
    {
        // One slot only: unreadable too.
        Corvane5::Session half;
        half.root().appendChild(110).setUtf16(1002, String(L"LONELY01"));
        ASSERT_EQ(half.save(S(folder.file("half.cvt"))), 0);
    }

    qvcore::ConversionTemplateList list;
    std::vector<std::pair<String, String>> reported;
    qvcore::TemplateReadReports reports;
    reports.unreadable = [&](const String& text, const String& detail) { reported.emplace_back(text, detail); };
    qvcore::loadFolder(S(folder.path().string()), list, reports);
    ASSERT_EQ(list.entries.size(), 2u);
    // A description takes the place of the composed name, and listText adds the file name in
    // parentheses.
    EXPECT_EQ(list.entries[0].name, String(L"Update to 2.00"));
    EXPECT_EQ(list.entries[0].listText(), String(L"Update to 2.00 (a.cvt)"));
    EXPECT_EQ(list.entries[1].name, String(L"'") + list.entries[1].from.displayName() + L"' to '" +
                                        list.entries[1].to.displayName() + L"'");
    EXPECT_NE(list.entries[1].name.Find(L"TARGET01"), wxNOT_FOUND) << list.entries[1].name;
    ASSERT_EQ(reported.size(), 1u) << "one message per folder";
    EXPECT_EQ(reported[0].first, String(L"Failed to open/read the following conversion templates:"));
    // The unreadable files come as full paths joined by line breaks in one detail text, with
    // broken.cvt ahead of half.cvt.
    EXPECT_EQ(reported[0].second, S(folder.file("broken.cvt")) + L"\n" + S(folder.file("half.cvt")));

    // Nothing for a folder that does not exist.
    qvcore::loadFolder(S(folder.file("missing")), list, reports);
    // loadFolder adds to the list it is given and does not clear it, so the two entries of the
    // first call are still there.
    EXPECT_EQ(list.entries.size(), 2u);

    const EcuIdentity source = EcuIdentity::fromNameAndVersion(String(L"SOURCE01"), String(L"1.00 "));
    const EcuIdentity target = EcuIdentity::fromNameAndVersion(String(L"TARGET01"), String(L"3.00 "));
    // The keep functions remove entries that do not match and return how many went. Both templates
    // start from SOURCE01, so nothing goes here; keepTo then drops a.cvt, whose target is version
    // 2.00. The calls work on the same list, so the order of these checks matters.
    EXPECT_EQ(list.keepFrom(source), 0);
    EXPECT_EQ(list.keepTo(target), 1);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].path, S(folder.file("b.cvt")));
    EXPECT_EQ(list.keepFrom(EcuIdentity::fromNameAndVersion(String(L"OTHER001"), String(L"1.00 "))), 1);
    EXPECT_TRUE(list.entries.empty());
}

TEST(ConversionTemplates, FormulasEvaluateWithXAndEmptyOrBrokenOnesFail) {
    const struct {
        const wchar_t* text;
        double x;
        bool ok;
        double result;
    } cases[] = {{L"x*2", 3.0, true, 6.0}, {L"x+0.5", 1.0, true, 1.5}, {L"", 3.0, false, 0.0},
                 {L"   ", 3.0, false, 0.0}, {L"x*", 3.0, false, 0.0}, {L"10", 3.0, true, 10.0}};
    for (const auto& c : cases) {
        // The flag starts as the opposite of what is expected, so a function that forgets to set
        // it fails the check below.
        bool ok = !c.ok;
        // A formula that fails must also return 0.0, not x or a partial result: "x*" with x = 3
        // gives 0.0 and false. A formula without x, such as "10", is valid.
        EXPECT_DOUBLE_EQ(qvcore::evaluateTemplateFormula(String(c.text), c.x, ok), c.result) << String(c.text);
        EXPECT_EQ(ok, c.ok) << String(c.text);
    }
}

namespace {

// The definitions a converter finds, by definition name.
struct Installed {
    std::map<String, VynPtr> byName;
    std::vector<String> asked;
    // The returned function holds a pointer to this object, so the Installed must outlive each
    // converter built from it. Definitions are matched by identity, not by the map key, and a null
    // result means that none is installed.
    qvcore::TemplateConverter::DefinitionSource source() {
        return [this](const EcuIdentity& identity) -> VynPtr {
            for (const auto& [name, vyn] : byName)
                if (vorncom::definitionIdentity(vyn.get()).matches(identity)) {
                    asked.push_back(name);
                    return vyn;
                }
            asked.push_back(String(L"?"));
            return {};
        };
    }
};

}  // namespace

TEST(ConversionTemplates, ATemplateCarriesOptionsAndTheCommonSitesOfTables) {
    vorn::testing_support::TempFolder folder("apply");
    Installed installed;
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ", 4);
    // The target's options start at 0x1020 instead of 0x1010, so a conversion that copied bytes by
    // address would miss the expected values. Its Spark has six sites against the source's four,
    // which leaves sites 4 and 5 without a counterpart.
    VynPtr to = makeDefinition(L"TARGET01", L"2.00 ", 6, 0x1020);
    installed.byName[String(L"SOURCE01")] = from;
    installed.byName[String(L"TARGET01")] = to;

    TemplateSpec spec;
    spec.fill = [](Corvane5::Item& target) {
        // Instructions of kind 179 belong to the target's options by position: the first is for
        // Idle, the second for Boost and so on. The number stored is the index of the source
        // option, so 1 reads Boost.
        target.appendChild(179).setValue<int32_t>(10000, 1);  // Idle <- Boost, raw
        Corvane5::Item formula = target.appendChild(179);      // Boost <- Gain x 2
        formula.setValue<int32_t>(10010, 2);
        formula.setUtf16(2002, String(L"x*2"));
        // This item names a source option but carries no formula text, so evaluation fails. It
        // still takes the third place; without it the constant below would go to Gain instead of
        // Trim.
        Corvane5::Item empty = target.appendChild(179);  // Gain: an empty formula
        empty.setValue<int32_t>(10010, 2);
        Corvane5::Item constant = target.appendChild(179);  // Trim: a constant 0x2A of type 2
        const uint64_t payload = 0x2A;
        constant.setValue(13502, &payload, 8);
        const uint8_t type = 2;
        constant.setValue(6056, &type, 1);
        // Tables have instructions of their own kind, 128, counted apart from those of the
        // options, so this first one is for the target's table 0.
        target.appendChild(128).setValue<int32_t>(10009, 0);  // Spark <- Spark, real
    };
    writeTemplate(folder.file("t.cvt"), spec);

    vorn::RefCountedGuardedPtr<Calibration> source = calibrationOf(from.get());
    const auto option = [](const VynPtr& d, int i) { return d->options().at(i); };
    // Boost's raw 17 is to arrive in Idle, and Gain's 5 is to become 5 * 2 = 10 in Boost. Each
    // expected number differs from its source's neighbours, so a mistaken index shows.
    option(from, 1)->setRaw(vorncom::Var(17), vorncom::SiteIndex::empty(), 1, source.get());
    option(from, 2)->setRaw(vorncom::Var(5), vorncom::SiteIndex::empty(), 1, source.get());
    vorncom::Table* sparkFrom = static_cast<vorncom::Table*>(from->tables().at(0));
    for (int i = 0; i < 4; ++i) {
        const uint32_t at[1] = {uint32_t(i)};
        sparkFrom->setReal(vorncom::Var(2.0 + i), vorncom::SiteIndex(at, 1), 1, source.get());
    }
    source->setNotes(String(L"Tuned on the dyno."));

    // The target calibration given, with the values the template leaves alone.
    vorn::RefCountedGuardedPtr<Calibration> given = calibrationOf(to.get());
    // Gain is set to 9 in the target calibration so that a failed formula can be told from one
    // that writes 0 or copies the source's 5.
    option(to, 2)->setRaw(vorncom::Var(9), vorncom::SiteIndex::empty(), 1, given.get());
    vorncom::Table* sparkTo = static_cast<vorncom::Table*>(to->tables().at(0));
    for (int i = 4; i < 6; ++i) {
        const uint32_t at[1] = {uint32_t(i)};
        // Sites 4 and 5 get 44.0 and 45.0, stored as raw 88 and 90. The source has no such sites,
        // so these values must survive the conversion.
        sparkTo->setReal(vorncom::Var(40.0 + i), vorncom::SiteIndex(at, 1), 1, given.get());
    }

    qvcore::TemplateConverter converter(installed.source());
    ASSERT_TRUE(converter.open(S(folder.file("t.cvt"))));
    // The template embeds no definition, so target and installedTarget are both the very object
    // that the lookup returned.
    EXPECT_EQ(converter.source.get(), from.get());
    EXPECT_EQ(converter.target.get(), to.get());
    EXPECT_EQ(converter.installedTarget.get(), to.get());
    vorn::RefCountedGuardedPtr<Calibration> result = converter.apply(source.get(), given.get());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->vyn(), to.get());
    EXPECT_EQ(rawOf(option(to, 0), result.get()), 17);
    EXPECT_EQ(rawOf(option(to, 1), result.get()), 10);
    EXPECT_EQ(rawOf(option(to, 2), result.get()), 9) << "a formula that gives nothing leaves the value";
    // The one message is for Gain's missing formula. The shorter source table is no reason for a
    // message, nor is the constant.
    ASSERT_EQ(converter.messages.size(), 1u);
    EXPECT_NE(converter.messages[0].Find(L"'Gain'"), wxNOT_FOUND) << converter.messages[0];
    EXPECT_EQ(rawOf(option(to, 3), result.get()), 0x2A);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(realOf(sparkTo, result.get(), i), 2.0 + i, 1e-9) << i;
    EXPECT_NEAR(realOf(sparkTo, result.get(), 4), 44.0, 1e-9) << "past the source's sites: kept";
    EXPECT_NEAR(realOf(sparkTo, result.get(), 5), 45.0, 1e-9);
    // The conversion line is appended straight after the source's notes, with no space or line
    // break between them, and it names the full template path.
    EXPECT_EQ(result->notes(), String(L"Tuned on the dyno.Calibration automatically converted using template file '") +
                                   S(folder.file("t.cvt")) + L"'");
}

TEST(ConversionTemplates, EmbeddedDefinitionsAreUsedAndAnIncompatibleInstalledTargetIsRefused) {
    vorn::testing_support::TempFolder folder("embedded");
    Installed installed;
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ", 4);
    installed.byName[String(L"SOURCE01")] = from;
    VynPtr embedded = makeDefinition(L"TARGET01", L"2.00 ", 4);
    // The installed target of the same identity has another layout.
    VynPtr other = makeDefinition(L"TARGET01", L"2.00 ", 4, 0x1030, 512);
    // The installed definition has the name and version of the embedded one, so the lookup finds
    // it, but its Main is 512 bytes instead of 1024.
    installed.byName[String(L"TARGET01")] = other;

    TemplateSpec spec;
    spec.embedTarget = embedded.get();
    spec.fill = [](Corvane5::Item& target) { target.appendChild(179).setValue<int32_t>(10000, 0); };
    writeTemplate(folder.file("e.cvt"), spec);

    vorn::RefCountedGuardedPtr<Calibration> source = calibrationOf(from.get());
    from->options().at(0)->setRaw(vorncom::Var(33), vorncom::SiteIndex::empty(), 1, source.get());
    qvcore::TemplateConverter converter(installed.source());
    ASSERT_TRUE(converter.open(S(folder.file("e.cvt"))));
    ASSERT_TRUE(converter.target);
    // An embedded definition wins over the installed one as the conversion target. The installed
    // one is still looked up and kept, because apply compares the two layouts.
    EXPECT_NE(converter.target.get(), other.get()) << "the embedded definition";
    EXPECT_EQ(converter.target->options().count(), 4);
    EXPECT_EQ(converter.installedTarget.get(), other.get());
    // open accepts the mismatch and apply is what refuses it. The error names the memory regions
    // as the difference, and no message is added for single items.
    EXPECT_FALSE(converter.apply(source.get())) << "not binary compatible: nothing converted";
    EXPECT_NE(converter.error.Find(L"installed target definition"), wxNOT_FOUND) << converter.error;
    EXPECT_NE(converter.error.Find(L"memory regions"), wxNOT_FOUND) << converter.error;
    EXPECT_TRUE(converter.messages.empty());

    // A blob that does not decode: the installed definition instead.
    TemplateSpec broken;
    broken.rawBlob = std::vector<uint8_t>(64, 0x5A);
    writeTemplate(folder.file("x.cvt"), broken);
    qvcore::TemplateConverter second(installed.source());
    ASSERT_TRUE(second.open(S(folder.file("x.cvt"))));
    EXPECT_EQ(second.target.get(), other.get());

    // Definitions that cannot be found: the template is not opened.
    Installed none;
    // With nothing installed neither slot resolves: the source is not found, and the target's
    // embedded bytes do not decode.
    qvcore::TemplateConverter third(none.source());
    EXPECT_FALSE(third.open(S(folder.file("x.cvt"))));
    // After a failed open, apply must return null and not work with missing definitions.
    EXPECT_FALSE(third.apply(source.get()));
    EXPECT_FALSE(third.open(S(folder.file("nothing.cvt"))));
}

TEST(ConversionTemplates, ACalibrationTheTemplateDoesNotFitIsRefusedAndLeftAsItWas) {
    vorn::testing_support::TempFolder folder("misfit");
    Installed installed;
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ", 4);
    VynPtr to = makeDefinition(L"TARGET01", L"2.00 ", 4, 0x1020);
    installed.byName[String(L"SOURCE01")] = from;
    installed.byName[String(L"TARGET01")] = to;
    TemplateSpec spec;
    spec.fill = [](Corvane5::Item& target) { target.appendChild(179).setValue<int32_t>(10000, 0); };
    writeTemplate(folder.file("t.cvt"), spec);

    // The same option address in each: a wrong reading would carry 33.
    VynPtr stranger = makeDefinition(L"OTHER001", L"1.00 ", 4);
    // Name, version and option addresses equal those of the installed source; the region size
    // alone differs. Matching identity is therefore not enough for a calibration to be accepted.
    VynPtr relaid = makeDefinition(L"SOURCE01", L"1.00 ", 4, 0x1010, 512);
    VynPtr relaidTarget = makeDefinition(L"TARGET01", L"2.00 ", 4, 0x1020, 512);
    struct Case {
        const char* what;
        Vyn* sourceOf;
        Vyn* targetOf;  // null: none given
        // A part of the error text expected for the case, so that a refusal for some other reason
        // does not pass.
        const wchar_t* said;
    };
    for (const Case& c : {Case{"another definition", stranger.get(), nullptr, L"not of"},
                          Case{"the same name and version, other regions", relaid.get(), nullptr, L"memory regions"},
                          Case{"a target of other regions", from.get(), relaidTarget.get(), L"memory regions"}}) {
        SCOPED_TRACE(c.what);
        vorn::RefCountedGuardedPtr<Calibration> source = calibrationOf(c.sourceOf);
        c.sourceOf->options().at(0)->setRaw(vorncom::Var(33), vorncom::SiteIndex::empty(), 1, source.get());
        source->setNotes(String(L"Tuned."));
        // The copy is taken after the option and the notes are set, so the comparison after apply
        // covers the final state of the source.
        const std::vector<uint8_t> before = source->data(0);
        vorn::RefCountedGuardedPtr<Calibration> given;
        std::vector<uint8_t> givenBefore;
        if (c.targetOf) {
            // calibrationOf is not used here because it writes 1024 zero bytes and this region has
            // 512. The fill value 7 makes a stray write visible, whether it carried 33 or 0.
            given = Calibration::create(c.targetOf);
            std::vector<uint8_t> blank(512, 7);
            given->writeWithState(vorncom::EcuDataRef{0x1000, 512, 0}, blank.data(), nullptr, 1);
            givenBefore = given->data(0);
        }
        qvcore::TemplateConverter converter(installed.source());
        ASSERT_TRUE(converter.open(S(folder.file("t.cvt"))));
        EXPECT_FALSE(converter.apply(source.get(), given.get()));
        EXPECT_NE(converter.error.Find(String(c.said)), wxNOT_FOUND) << converter.error;
        EXPECT_NE(converter.error.Find(L"t.cvt"), wxNOT_FOUND) << converter.error;
        EXPECT_TRUE(converter.messages.empty());
        EXPECT_EQ(source->data(0), before);
        EXPECT_EQ(source->notes(), String(L"Tuned."));
        if (given) {
            EXPECT_EQ(given->data(0), givenBefore);
            EXPECT_TRUE(given->notes().empty()) << given->notes();
        }
    }

    // A fitting calibration converts and the error is cleared.
    vorn::RefCountedGuardedPtr<Calibration> fitting = calibrationOf(from.get());
    from->options().at(0)->setRaw(vorncom::Var(33), vorncom::SiteIndex::empty(), 1, fitting.get());
    qvcore::TemplateConverter converter(installed.source());
    ASSERT_TRUE(converter.open(S(folder.file("t.cvt"))));
    // The refused call comes first on purpose: it leaves an error in the converter, and the
    // successful call on the same converter must clear it. It also shows that a converter stays
    // usable after a refusal.
    EXPECT_FALSE(converter.apply(calibrationOf(stranger.get()).get()));
    vorn::RefCountedGuardedPtr<Calibration> result = converter.apply(fitting.get());
    ASSERT_TRUE(result);
    EXPECT_TRUE(converter.error.empty()) << converter.error;
    EXPECT_EQ(rawOf(to->options().at(0), result.get()), 33);
}

// Values the target cannot hold, or outside its limits, are written as
// they can be, with one line each naming the item, the site, the value
// asked for and the value written.
TEST(ConversionTemplates, AValueTheTargetCannotHoldIsFittedAndSaid) {
    vorn::testing_support::TempFolder folder("fit");
    Installed installed;
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ", 4);
    VynPtr to = makeDefinition(L"TARGET01", L"2.00 ", 4, 0x1020);
    installed.byName[String(L"SOURCE01")] = from;
    installed.byName[String(L"TARGET01")] = to;
    auto* wide = static_cast<vorncom::EcuObject*>(from->options().at(0));
    // Idle becomes two bytes wide in the source so that it can hold 300. It moves to 0x1040
    // because at 0x1010 its second byte would fall on Boost.
    wide->setDataRef(vorncom::EcuDataRef{0x1040, 2, 0});
    // The source's Boost is signed and the target's is not, so -5 can be stored on one side but
    // lies below the other's lowest value, 0.
    static_cast<vorncom::EcuObject*>(from->options().at(1))->setSigned(true);
    static_cast<vorncom::EcuObject*>(to->options().at(3))->setLimits(vorncom::Var(uint8_t(0)), vorncom::Var(uint8_t(100)));
    TemplateSpec spec;
    spec.fill = [](Corvane5::Item& target) {
        target.appendChild(179).setValue<int32_t>(10009, 0);  // Idle <- Idle (300), real
        target.appendChild(179).setValue<int32_t>(10009, 1);  // Boost <- Boost (-5), real
        // Raw 300 does not fit Gain's single byte. It has to be limited to 255; simply cutting off
        // the high byte would leave 300 - 256 = 44.
        target.appendChild(179).setValue<int32_t>(10000, 0);  // Gain <- Idle, raw
        target.appendChild(179).setValue<int32_t>(10009, 3);  // Trim (0..100) <- Trim (150), real
        Corvane5::Item constant = target.appendChild(128);   // Spark: raw 300 everywhere
        const uint64_t payload = 300;
        constant.setValue(13502, &payload, 8);
        const uint8_t type = 2;
        constant.setValue(6056, &type, 1);
    };
    writeTemplate(folder.file("t.cvt"), spec);
    vorn::RefCountedGuardedPtr<Calibration> source = calibrationOf(from.get());
    // Boost became signed after it was built, so its codec is rebuilt for this calibration before
    // the loop stores -5. The loop asserts each setRaw, since a value already altered in the
    // source would make the later checks meaningless.
    from->options().at(1)->rebuildCodec(source.get());
    for (const auto& [i, raw] : std::vector<std::pair<int, int>>{{0, 300}, {1, -5}, {3, 150}})
        ASSERT_TRUE(from->options().at(i)->setRaw(vorncom::Var(raw), vorncom::SiteIndex::empty(), 1, source.get()));

    qvcore::TemplateConverter converter(installed.source());
    ASSERT_TRUE(converter.open(S(folder.file("t.cvt"))));
    vorn::RefCountedGuardedPtr<Calibration> result = converter.apply(source.get());
    ASSERT_TRUE(result) << converter.error;
    // Idle goes from 300 to 255, Boost from -5 to 0, Gain from raw 300 to 255. Trim's 150 would
    // fit its byte but passes the upper limit of 100, so it becomes 100.
    const int options[] = {255, 0, 255, 100};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rawOf(to->options().at(i), result.get()), options[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rawOf(to->tables().at(0), result.get(), i), 255) << i;
    // Messages follow the order of writing, options first and then the table's sites. Raw copies
    // and constants are reported with the word "raw", and an option shows an empty site as []. A
    // broken limit is worded differently from a value the cell cannot hold.
    std::vector<String> expected = {
        String(L"Option \"Idle\" at []: 300 cannot be held; 255 was written instead"),
        String(L"Option \"Boost\" at []: -5 cannot be held; 0 was written instead"),
        String(L"Option \"Gain\" at []: raw 300 cannot be held; raw 255 was written instead"),
        String(L"Option \"Trim\" at []: 150 is outside its limits; 100 was written instead"),
    };
    for (int i = 0; i < 4; ++i)
        expected.push_back(String(L"Table \"Spark\" at [") + String::number(i) +
                           L"]: raw 300 cannot be held; raw 255 was written instead");
    EXPECT_EQ(converter.messages, expected);
}

// A definition whose objects claim more sites than their region holds, or
// whose regions are not those of the installed one, is refused, naming the
// object or the definition, before anything is written or made; an object the
// calibration's regions do not hold is passed over and said; an object that
// just fits its region converts.
TEST(ConversionTemplates, ObjectsRunningPastTheirRegionAreRefusedByName) {
    vorn::testing_support::TempFolder folder("overrun");
    const auto constant = [](Corvane5::Item instruction, uint64_t payload) {
        instruction.setValue(13502, &payload, 8);
        const uint8_t type = 2;
        instruction.setValue(6056, &type, 1);
    };
    // The map starts at 0x1200, which is 0x200 into Main, so 512 bytes remain for it. 16 x 32
    // one-byte cells fill them exactly, and 16 x 33 = 528 run over.
    const auto withMap = [](Vyn& d, int32_t xSites, int32_t ySites) {
        auto* map = static_cast<vorncom::Map*>(d.maps().append(new vorncom::Map(&d, String(L"Fuel"), {0x1200, 1, 0})));
        map->xAxis().setCount(xSites);
        map->yAxis().setCount(ySites);
    };
    const auto spark = [](Vyn& d) { return static_cast<vorncom::Table*>(d.tables().at(0)); };
    struct Case {
        const char* what;
        // Changes to the source and the (embedded) target definition.
        std::function<void(Vyn& from, Vyn& to)> shape;
        std::function<void(Corvane5::Item& target)> fill;
        const wchar_t* refusal;  // null: converted
        std::vector<String> messages;
    };
    const auto constantMap = [constant](Corvane5::Item& target) { constant(target.appendChild(129), 7); };
    const auto copySpark = [](Corvane5::Item& target) { target.appendChild(128).setValue<int32_t>(10009, 0); };
    // Two sizes probe the arithmetic. 65536 x 65536 is 2^32, which becomes 0 in 32 bits, so a
    // check in that width would take the map for an empty one. 769 cells for Spark are one more
    // than the 768 bytes left from 0x1100 to the region's end.
    const Case cases[] = {
        {"a 65536 x 65536 map", [&](Vyn&, Vyn& to) { withMap(to, 65536, 65536); }, constantMap,
         L"the map 'Fuel' of TARGET01", {}},
        {"a map one row past the region", [&](Vyn&, Vyn& to) { withMap(to, 16, 33); }, constantMap,
         L"the map 'Fuel' of TARGET01", {}},
        {"a target table past the region", [&](Vyn&, Vyn& to) { spark(to)->xAxis().setCount(769); }, copySpark,
         L"the table 'Spark' of TARGET01", {}},
        {"a source table past the region", [&](Vyn& from, Vyn&) { spark(from)->xAxis().setCount(2000); }, copySpark,
         L"the table 'Spark' of SOURCE01", {}},
        {"padded cells past the region",
         [&](Vyn&, Vyn& to) {
             // One byte of padding makes each cell take two, so the 385th cell starts at byte 768
             // of the space left, just past the region, although 385 cells without padding would
             // fit.
             spark(to)->setPadding(1);
             spark(to)->xAxis().setCount(385);
         },
         copySpark, L"the table 'Spark' of TARGET01", {}},
        // Refused before a calibration of that region is made.
        {"a region of 3.75 GB", [&](Vyn&, Vyn& to) { to.region(0)->setLength(0xF0000000u); }, copySpark,
         L"the memory regions of TARGET01", {}},
        {"a map that fills the rest of its region", [&](Vyn&, Vyn& to) { withMap(to, 16, 32); }, constantMap,
         nullptr, {}},
        {"padded cells that just fit",
         [&](Vyn&, Vyn& to) {
             spark(to)->setPadding(1);
             // With 384 cells two bytes apart, the last one starts at byte 766 of the 768
             // available, so the table must be accepted.
             spark(to)->xAxis().setCount(384);
         },
         copySpark, nullptr, {}},
        {"an option outside every region",
         [](Vyn&, Vyn& to) { static_cast<vorncom::EcuObject*>(to.options().at(0))->setDataRef({0x9000, 1, 0}); },
         [constant](Corvane5::Item& target) {
             // The first constant is for Idle, which was moved to 0x9000, far outside Main, and
             // must be skipped with a message. The second is for Boost and shows that the
             // remaining instructions still run.
             constant(target.appendChild(179), 5);
             constant(target.appendChild(179), 6);
         },
         nullptr, {String(L"'Idle' lies outside the calibration's memory; its value is not converted.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installed installed;
        VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ", 4);
        VynPtr embedded = makeDefinition(L"TARGET01", L"2.00 ", 4, 0x1020);
        VynPtr to = makeDefinition(L"TARGET01", L"2.00 ", 4, 0x1020);
        // The change is made before the target is encoded into the template and before the source
        // calibration is created. The installed target keeps its plain form, so a changed region
        // length in the embedded one appears as a mismatch between the two.
        c.shape(*from, *embedded);
        installed.byName[String(L"SOURCE01")] = from;
        installed.byName[String(L"TARGET01")] = to;
        TemplateSpec spec;
        spec.embedTarget = embedded.get();
        spec.fill = c.fill;
        writeTemplate(folder.file("t.cvt"), spec);

        vorn::RefCountedGuardedPtr<Calibration> source = calibrationOf(from.get());
        const uint32_t first[1] = {0};
        spark(*from)->setRaw(vorncom::Var(8), vorncom::SiteIndex(first, 1), 1, source.get());
        vorn::RefCountedGuardedPtr<Calibration> given = calibrationOf(to.get());
        given->setNotes(String(L"Kept."));
        const std::vector<uint8_t> before = given->data(0);
        qvcore::TemplateConverter converter(installed.source());
        ASSERT_TRUE(converter.open(S(folder.file("t.cvt"))));
        // If the embedded definition failed to decode, open would fall back to the installed one,
        // which lacks the change under test. This stops the case from judging the wrong
        // definition.
        ASSERT_NE(converter.target.get(), to.get()) << "the embedded definition";
        vorn::RefCountedGuardedPtr<Calibration> result = converter.apply(source.get(), given.get());
        // Checked ahead of the branch below, so a refused conversion must also have left the
        // message list empty.
        EXPECT_EQ(converter.messages, c.messages);
        if (c.refusal) {
            EXPECT_FALSE(result);
            EXPECT_NE(converter.error.Find(String(c.refusal)), wxNOT_FOUND) << converter.error;
            EXPECT_NE(converter.error.Find(L"t.cvt"), wxNOT_FOUND) << converter.error;
            EXPECT_EQ(given->data(0), before);
            EXPECT_EQ(given->notes(), String(L"Kept.")) << "the calibration given is left as it was";
            continue;
        }
        ASSERT_TRUE(result) << converter.error;
        EXPECT_TRUE(converter.error.empty()) << converter.error;
        const std::vector<uint8_t> data = result->data(0);
        ASSERT_EQ(data.size(), 1024u);
        // The check is chosen by whether the case added a map and otherwise by the word "option"
        // in its label. Renaming a case can therefore send it to the wrong branch.
        if (embedded->maps().count()) {
            // Every one of its 512 cells, up to the region's last byte.
            EXPECT_EQ(std::count(data.begin() + 0x200, data.end(), 7), 512);
        } else if (std::string(c.what).find("option") != std::string::npos) {
            // Offset 0x21 is Boost at 0x1021, holding the second constant. Offset 0x20, where Idle
            // normally lies, must still be 0: the skipped 5 may not land there.
            EXPECT_EQ(data[0x21], 6) << "the option after the one outside";
            EXPECT_EQ(data[0x20], 0);
        } else {
            // The source's first Spark cell is raw 8, or 4.0 in real terms. The copy by real value
            // through the same factor gives raw 8 again at offset 0x100.
            EXPECT_EQ(data[0x100], 8);
        }
    }
}

// A template's own target definition, with no installed one to match it,
// gets a calibration only when its regions are of a size a calibration can
// hold: one of gigabytes is refused, saying why, and nothing is converted.
TEST(ConversionTemplates, ATargetDefinitionTooLargeToHoldIsRefused) {
    vorn::testing_support::TempFolder folder("oversized");
    Installed installed;
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ", 4);
    installed.byName[String(L"SOURCE01")] = from;
    // 0xC0000000 bytes are 3 GiB. The size exists only as a number in the definition and in the
    // template; the test itself creates no calibration for it.
    VynPtr embedded = makeDefinition(L"TARGET01", L"2.00 ", 4, 0x1010, 0xC0000000u);
    TemplateSpec spec;
    spec.embedTarget = embedded.get();
    writeTemplate(folder.file("big.cvt"), spec);

    vorn::RefCountedGuardedPtr<Calibration> source = calibrationOf(from.get());
    qvcore::TemplateConverter converter(installed.source());
    ASSERT_TRUE(converter.open(S(folder.file("big.cvt"))));
    ASSERT_TRUE(converter.target);
    // With no installed target there are no regions to compare, so this case rests on the size
    // limit alone. open does not apply that limit; the refusal comes from apply, which would
    // otherwise have to create the calibration.
    EXPECT_FALSE(converter.installedTarget);
    EXPECT_FALSE(converter.apply(source.get()));
    EXPECT_NE(converter.error.Find(L"does not fit a calibration: its memory regions hold more than 64 MiB"), wxNOT_FOUND)
        << converter.error;
}
