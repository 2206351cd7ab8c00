/*
 * Pins down how a colour is written and read as text, how it follows other colours, and who is
 * told when a value moves. A SmartColour is either fixed or follows a source, which may be a group
 * entry, another colour or a tint of two sources; changes travel down that chain to the observers.
 * The System group is shared by all the tests here, so overrides are undone at the end of a scope
 * and observer counts are taken relative to a starting count. Firing systemColoursChanged is a
 * separate step: setting an override by itself notifies nobody.
 */
#include "framework/core/SmartColour.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/ColourGroups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

// The test library finds this by argument lookup, so it must be in the namespace of ColourRgba; it
// stays out of the unnamed namespace because the gradient tests declare and use it too. The casts
// to int keep the bytes from printing as characters.
void PrintTo(const ColourRgba& c, std::ostream* os) {
    *os << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha) << ")";
}

namespace {

// Positions in the System group, used both as constructor arguments and as entry indices. Position
// 15 is checked against the name ButtonFace further down.
constexpr int kButtonFace = 15;
constexpr int kWindow = 5;

ColourRgba rgba(int r, int g, int b, int a = 255) {
    return ColourRgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

IColourSource* systemEntry(int id) { return systemGroup().entry(id); }

// Writes the name of every colourChanged it hears into a shared log.
class Recorder : public IColourObserver {
public:
    Recorder(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // The name is logged before the callback runs, so a recorder that unsubscribes itself during a
    // notice still appears once in the log.
    void colourChanged(IColourSource*) override {
        m_log.push_back(m_name);
        if (onChange) onChange();
    }
    void sourceReplaced(IColourSource*, IColourSource*) override { m_log.push_back(m_name + " replaced"); }
    std::function<void()> onChange;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Gives a System entry a dark-theme colour for one test.
class ScopedOverride {
public:
    ScopedOverride(int id, ColourRgba value) : m_id(id) { setSystemColourOverride(id, value); }
    // An alpha of 0 counts as no override, so this brings the platform colour back. Colours that
    // have already read the override keep it until systemColoursChanged is fired again.
    ~ScopedOverride() { setSystemColourOverride(m_id, ColourRgba{0, 0, 0, 0}); }

private:
    int m_id;
};

TEST(ColourText, NumericFormsReadAsThePartsOfTheColour) {
    struct Case {
        const wchar_t* text;
        bool ok;
        ColourRgba value;
    } cases[] = {
        {L"#FF8000", true, rgba(255, 128, 0)},
        {L"#80FF8000", true, rgba(255, 128, 0, 128)},
        // Alpha last only where alpha first cannot have written it.
        {L"#FF1E64DC", true, rgba(0xFF, 0x1E, 0x64, 0xDC)},
        {L"#ff1e64dc", true, rgba(0xFF, 0x1E, 0x64, 0xDC)},
        {L"#801E64FF", true, rgba(0x1E, 0x64, 0xFF, 0x80)},
        {L"#FF1E64FF", true, rgba(0x1E, 0x64, 0xFF, 0xFF)},
        {L"#1E64DC80", true, rgba(0x64, 0xDC, 0x80, 0x1E)},  // either: alpha first
        {L"#ff8000", true, rgba(255, 128, 0)},
        {L"#FF80", false, {}},
        {L"#FF800", false, {}},
        {L"#FF8000Z", true, rgba(255, 128, 0)},
        {L"#FF8000ZZ", true, rgba(255, 128, 0)},
        {L"#", false, {}},
        {L"255, 128, 0", true, rgba(255, 128, 0)},
        {L"255,128,0,64", true, rgba(255, 128, 0, 64)},
        {L"1,2", false, {}},
        {L"1,2,3,4,5", true, rgba(1, 2, 3, 4)},
        {L"300,0,0", true, rgba(44, 0, 0)},
        {L"1,,2,,3", true, rgba(1, 2, 3)},
        {L"a,b,c", false, {}},
        {L"1,2,3x", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).ToStdString());
        // The colour starts out following an entry, so a failed parse can be seen to clear it and
        // not merely to leave it alone.
        SmartColour colour(systemEntry(kButtonFace));
        // An opaque colour is written with six digits, so eight digits starting with FF cannot be
        // alpha first: #FF1E64DC reads as red FF with alpha DC. If the last pair is FF as well,
        // alpha first wins. Characters after six good digits are dropped, as in #FF8000Z. In the
        // comma form empty parts are skipped, a fifth number is ignored and a number wraps to a
        // byte, so 300 becomes 300 - 256 = 44.
        EXPECT_EQ(parseSmartColour(String(c.text), colour), c.ok);
        if (c.ok) {
            EXPECT_TRUE(colour.isFixed());
            EXPECT_EQ(colour.value(), c.value);
        } else {
            EXPECT_FALSE(colour.isSet());
            EXPECT_EQ(colour.text(), String());
        }
    }
}

TEST(ColourText, FixedColoursWriteSixOrEightDigitsAndReadBack) {
    // The last value has red 255 and alpha 128. It is written as #80FF1020, whose leading 80 keeps
    // it clear of the alpha-last reading.
    for (ColourRgba value : {rgba(255, 128, 0), rgba(1, 2, 3, 0), rgba(0xAB, 0xCD, 0xEF, 0x80), rgba(255, 16, 32, 128)}) {
        SmartColour colour(value);
        const String text = colour.text();
        EXPECT_EQ(text.length(), value.alpha == 255 ? 7 : 9) << text;
        EXPECT_EQ(text, text.Upper());
        EXPECT_EQ(smartColourFromText(text).value(), value) << text;
    }
    EXPECT_EQ(SmartColour(rgba(0xAB, 0xCD, 0xEF, 0x80)).text(), String(L"#80ABCDEF"));
}

TEST(ColourText, ReferencesFindTheirGroupAndEntryIgnoringCase) {
    // The group may be left out, and the text written back uses the spelling and the group of the
    // entry, not those of the input.
    for (const wchar_t* text : {L"System/ButtonFace", L"system/buttonface", L"ButtonFace", L"SYSTEM/BUTTONFACE"}) {
        SmartColour colour;
        EXPECT_TRUE(parseSmartColour(String(text), colour)) << String(text);
        EXPECT_EQ(colour.source(), systemEntry(kButtonFace)) << String(text);
        EXPECT_EQ(colour.text(), String(L"System/ButtonFace"));
    }
    // The prefixed name is accepted on reading but never comes back: the colour writes the entry's
    // present name.
    SmartColour legacy;
    EXPECT_TRUE(parseSmartColour(String(L"Named/VornCharcoal"), legacy));
    EXPECT_EQ(legacy.text(), String(L"Named/Charcoal"));
    EXPECT_EQ(legacy.value(), rgba(0x2C, 0x3B, 0x3E));

    SmartColour red;
    EXPECT_TRUE(parseSmartColour(String(L"Red"), red));
    EXPECT_EQ(red.text(), String(L"Named/Red"));
    // Each of these has to unset the colour, which starts out following an entry. More than one
    // slash is refused, even where the middle part is a known name.
    for (const wchar_t* text : {L"Foo/Red", L"Named/NoSuchColour", L"a/b/c", L"", L"/Red/"}) {
        SmartColour colour(kWindow);
        EXPECT_FALSE(parseSmartColour(String(text), colour)) << String(text);
        EXPECT_FALSE(colour.isSet()) << String(text);
    }
}

TEST(ColourText, UnsetWritesNothingAndTintsDoNotReadBack) {
    SmartColour unset;
    EXPECT_EQ(unset.text(), String());
    EXPECT_FALSE(unset.isSet());

    // The text of a tint is for display. It names both sources and the share between them, but the
    // parser refuses it, so a tint does not survive being saved as text.
    SmartColour tint = tintColour(kButtonFace, 0.5, 16);
    EXPECT_EQ(tint.text(), String(L"tint(System/ButtonFace, System/ButtonShadow, 0.50)"));
    SmartColour back;
    EXPECT_FALSE(parseSmartColour(tint.text(), back));
    EXPECT_FALSE(back.isSet());
}

TEST(ColourGroups, NamesAndColoursAreFoundAsUsersWriteThem) {
    EXPECT_EQ(systemGroup().indexOfName(String(L"buttonface")), kButtonFace);
    EXPECT_EQ(systemGroup().indexOfName(String(L"BUTTONFACE")), kButtonFace);
    EXPECT_EQ(systemGroup().indexOfName(String(L"NoSuchEntry")), -1);
    const int golden = namedGroup().indexOfName(String(L"GoldenYellow"));
    ASSERT_GE(golden, 0);
    // The prefixed name leads to the same entry. Unlike the entry names themselves, the prefix is
    // matched with its case, so vornYellow finds nothing.
    EXPECT_EQ(namedGroup().indexOfName(String(L"VornYellow")), golden);
    EXPECT_EQ(namedGroup().indexOfName(String(L"vornYellow")), -1);

    // The counts are exact, so adding or removing an entry in either table means changing them
    // here.
    EXPECT_EQ(namedGroup().count(), 146);
    EXPECT_EQ(systemGroup().count(), 31);
    // CSS also knows these two colours as Cyan and Magenta. A search by colour has to settle on
    // one name, and these are the ones it must report.
    const int aqua = namedGroup().indexOfColour(rgba(0, 255, 255));
    String name;
    namedGroup().entry(aqua)->name(name);
    EXPECT_EQ(name, String(L"Aqua"));
    namedGroup().entry(namedGroup().indexOfColour(rgba(255, 0, 255)))->name(name);
    EXPECT_EQ(name, String(L"Fuchsia"));

    EXPECT_EQ(SmartColour("DarkSeaGreen").value(), rgba(0x8F, 0xBC, 0x8B));
    EXPECT_EQ(SmartColour("Navyblue").value(), rgba(0x9F, 0xAF, 0xDF));
    EXPECT_EQ(SmartColour("LightGoldenRodYellow").value(), rgba(0xFA, 0xFA, 0xD2));
    EXPECT_EQ(namedSourceForColour(rgba(0x16, 0x1D, 0x1F)), namedGroup().findEntry(String(L"CharcoalDark")));
    // A colour without a name gives the invalid source, so callers compare with that and not with
    // null.
    EXPECT_EQ(namedSourceForColour(rgba(1, 2, 3)), invalidColourSource());

    EXPECT_EQ(findGroup(String(L"named")), 1);
    EXPECT_EQ(findGroup(String(L"Custom")), -1);
}

TEST(ColourGroups, AnOverrideWithAlphaReplacesThePlatformColour) {
    // Made before any override, to show below that a colour already read does not move.
    SmartColour colour(kWindow);
    const ColourRgba platform = platformSystemColour(kWindow);
    {
        ScopedOverride none(kWindow, rgba(10, 20, 30, 0));
        EXPECT_EQ(SmartColour(kWindow).value(), platform);
    }
    {
        ScopedOverride dark(kWindow, rgba(10, 20, 30, 40));
        EXPECT_EQ(SmartColour(kWindow).value(), rgba(10, 20, 30, 40));
        // Overrides tell nobody: colours made earlier keep what they read.
        EXPECT_EQ(colour.value(), platform);
    }
}

TEST(SmartColourObservers, MostRecentHearsFirstAndMayLeaveDuringTheNotice) {
    std::vector<std::string> log;
    SmartColour colour(rgba(1, 1, 1));
    Recorder first(log, "first"), second(log, "second"), third(log, "third");
    colour.addObserver(&first);
    colour.addObserver(&second);
    colour.addObserver(&third);
    // The second unsubscribes itself and the first while it is being told.
    second.onChange = [&] {
        colour.removeObserver(&second);
        colour.removeObserver(&first);
    };
    // The third hears first, then the second, which logs itself and takes the first off the list
    // before its turn comes.
    colour.setColour(rgba(2, 2, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second"}));
    log.clear();
    colour.setColour(rgba(3, 3, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"third"}));
    log.clear();
    colour.setColour(rgba(3, 3, 3));  // unchanged
    EXPECT_TRUE(log.empty());
    // The recorders are declared after the colour and so are destroyed before it. They have to be
    // off its list by then, or it would hold dangling pointers.
    colour.removeObserver(&third);
}

// Short lists and lists long enough to be indexed keep the same rules:
// newest first, a double subscription heard twice and dropped whole, and
// observers that leave during a notice, themselves or others, not heard.
TEST(SmartColourObservers, LongListsKeepTheOrderAndTheRulesOfShortOnes) {
    for (const int length : {3, 40, 500}) {
        std::vector<std::string> log;
        SmartColour colour(rgba(1, 1, 1));
        std::vector<std::unique_ptr<Recorder>> recorders;
        for (int i = 0; i < length; ++i) {
            recorders.push_back(std::make_unique<Recorder>(log, std::to_string(i)));
            colour.addObserver(recorders.back().get());
        }
        // Recorder 0 now stands at both ends of the list, so it is heard first as the newest and
        // again last as the oldest.
        colour.addObserver(recorders[0].get());  // twice
        EXPECT_EQ(colour.observerCount(), length + 1);
        // The newest but one sends away every odd observer while it is told.
        recorders[std::size_t(length - 2)]->onChange = [&] {
            for (int i = 1; i < length; i += 2) colour.removeObserver(recorders[std::size_t(i)].get());
        };
        colour.setColour(rgba(2, 2, 2));
        // The first three are told before or while the odd ones are sent away; after them only
        // even numbers remain. With length 3 the caller is recorder 1, itself odd, and the log
        // reads 0, 2, 1, 0.
        std::vector<std::string> expected{"0", std::to_string(length - 1), std::to_string(length - 2)};
        for (int i = length - 3; i >= 0; --i)
            if (i % 2 == 0) expected.push_back(std::to_string(i));
        EXPECT_EQ(log, expected) << length;
        // There are length / 2 odd numbers below length. For 40 that leaves 41 - 20 = 21
        // subscriptions, with recorder 0 counted twice.
        EXPECT_EQ(colour.observerCount(), length + 1 - length / 2) << length;

        log.clear();
        recorders[std::size_t(length - 2)]->onChange = nullptr;
        // One removal drops both subscriptions of recorder 0, which is why the expected list below
        // stops before 0.
        colour.removeObserver(recorders[0].get());
        colour.setColour(rgba(3, 3, 3));
        expected.clear();
        for (int i = length - 1; i > 0; --i)
            if (i % 2 == 0) expected.push_back(std::to_string(i));
        EXPECT_EQ(log, expected) << length;
        // Recorder 0 and the odd ones are already gone, so this also relies on removing an absent
        // observer being harmless.
        for (auto& recorder : recorders) colour.removeObserver(recorder.get());
        EXPECT_EQ(colour.observerCount(), 0);
    }
}

TEST(SmartColourObservers, APlatformChangeReachesAChainOnceAndOnlyWhenValuesMove) {
    std::vector<std::string> log;
    SmartColour y(kButtonFace);
    // x hears of the entry only through y, so the notice has to pass along two links to reach the
    // recorder.
    SmartColour x(&y);
    SmartColour fixed(rgba(9, 9, 9));
    Recorder xr(log, "x"), fr(log, "fixed");
    x.addObserver(&xr);
    fixed.addObserver(&fr);

    // The first parentheses fetch the signal and the second fire it. The entries compare their
    // values, so an unchanged platform stays silent.
    systemColoursChanged()();  // nothing moved
    EXPECT_TRUE(log.empty());
    {
        ScopedOverride dark(kButtonFace, rgba(40, 40, 40));
        systemColoursChanged()();
        EXPECT_EQ(log, (std::vector<std::string>{"x"}));
        EXPECT_EQ(x.value(), rgba(40, 40, 40));
    }
    x.removeObserver(&xr);
    fixed.removeObserver(&fr);
}

TEST(SmartColourObservers, ADestroyedColourHandsItsFollowersToItsSource) {
    // Held on the heap so that it can be destroyed while x and the tint still follow it.
    auto y = std::make_unique<SmartColour>(kButtonFace);
    SmartColour x(y.get());
    IColourSource* tint = nullptr;
    SmartColour tinted = tintColour(y.get(), 0.5, systemEntry(kWindow));
    tint = tinted.source();
    const ColourRgba before = tinted.value();
    y.reset();
    // The follower moves up one link, to what y itself followed, and its default moves along. The
    // tint does the same for its first source, so its blended value does not change.
    EXPECT_EQ(x.source(), systemEntry(kButtonFace));
    EXPECT_EQ(x.defaultSource(), systemEntry(kButtonFace));
    auto* t = dynamic_cast<ColourSourceTint*>(tint);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sourceA(), systemEntry(kButtonFace));
    EXPECT_EQ(tinted.value(), before);
    {
        // Moving the entry proves that the new links are live and not just copied values.
        ScopedOverride dark(kButtonFace, rgba(0, 0, 0));
        systemColoursChanged()();
        EXPECT_EQ(x.value(), rgba(0, 0, 0));
        EXPECT_NE(tinted.value(), before);
    }
    // The override has ended, so this second notice returns the shared entry to its platform value
    // for later tests.
    systemColoursChanged()();
}

TEST(SmartColourObservers, ATintLivesExactlyAsLongAsItIsFollowed) {
    // The tint is the only observer it adds to the shadow entry.
    auto* shadow = dynamic_cast<SmartColourBase*>(systemEntry(16));
    // The shadow entry is shared, so other observers may already be on it; only the difference
    // from this count means anything.
    const int base = shadow->observerCount();
    {
        SmartColour a(kWindow);
        a.setSource(tintColour(kButtonFace, 0.25, 16).source());  // the temporary has gone
        EXPECT_EQ(shadow->observerCount(), base + 1);
        SmartColour b(kWindow);
        b.setSource(a.source());
        // Making a fixed is one way to let go of the tint. The default of a is the window entry,
        // so nothing else in a holds it.
        a.setColour(rgba(1, 2, 3));
        EXPECT_EQ(shadow->observerCount(), base + 1);  // b still follows it
        b.setSource(systemEntry(kButtonFace));         // the last follower moves: the tint goes
        EXPECT_EQ(shadow->observerCount(), base);
        // A colour made by tintColour has the tint as its default too.
        SmartColour c = tintColour(kButtonFace, 0.25, 16);
        // The colour no longer follows the tint, but its default still does, and a reset would
        // need it. The tint goes when c is destroyed at the end of the scope.
        c.setColour(rgba(1, 2, 3));
        EXPECT_EQ(shadow->observerCount(), base + 1);
    }
    EXPECT_EQ(shadow->observerCount(), base);
}

TEST(SmartColourObservers, TintsBlendTheirSourcesAndFollowThem) {
    SmartColour a(rgba(0, 0, 0, 255));
    SmartColour b(rgba(255, 100, 10, 55));
    SmartColour tint = tintColour(&a, 0.5, &b);
    // Halves are cut off, not rounded: 255 * 0.5 = 127.5 gives 127. Alpha is blended like the
    // other parts, (255 + 55) / 2 = 155.
    EXPECT_EQ(tint.value(), rgba(127, 50, 5, 155));
    b.setColour(rgba(200, 200, 200, 255));
    EXPECT_EQ(tint.value(), rgba(100, 100, 100, 255));
    // The parts are not weighted by alpha, so fully transparent colours still blend: 200 and 0
    // give 100.
    EXPECT_EQ(blendColour(rgba(10, 200, 0, 0), rgba(0, 0, 0, 0), 0.5), rgba(5, 100, 0, 0));
}

TEST(SmartColourCircles, AreRefusedWithTheStateUnchanged) {
    SmartColour x(rgba(1, 1, 1));
    SmartColour y(kWindow);
    x.setSource(&y);
    EXPECT_THROW(y.setSource(&x), CircularReferenceError);
    EXPECT_EQ(y.source(), systemEntry(kWindow));
    EXPECT_THROW(x.setSource(&x), CircularReferenceError);
    EXPECT_EQ(x.source(), &y);
    SmartColour z(&x);
    // z follows x and x follows y, so the circle runs through a tint. The search has to look into
    // the sources of a tint and accept that one of them is null.
    EXPECT_THROW(y.setSource(tintColour(&z, 0.5, nullptr).source()), CircularReferenceError);
    try {
        y.setSource(&z);
        FAIL() << "no exception";
    } catch (const CircularReferenceError& e) {
        EXPECT_EQ(e.message(), String(L"SmartColour: Circular reference detected."));
    }
}

TEST(SmartColourDefaults, ResetGoesBackAndAlwaysTellsTheObservers) {
    std::vector<std::string> log;
    Recorder r(log, "r");

    SmartColour unsetDefault;
    unsetDefault.addObserver(&r);
    // An unset colour already reads as opaque black, so fixing it to black moves no value. The
    // reset after it tells the observer all the same, even though the value is still black.
    unsetDefault.setColour(rgba(0, 0, 0));  // same value as the unset colour: nobody told
    EXPECT_TRUE(log.empty());
    unsetDefault.reset();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(unsetDefault.isFixed());
    EXPECT_EQ(unsetDefault.value(), kOpaqueBlack);
    unsetDefault.removeObserver(&r);

    SmartColour system(kButtonFace);
    EXPECT_TRUE(system.isDefault());
    system.setSource(systemEntry(kWindow));
    EXPECT_FALSE(system.isDefault());
    system.reset();
    EXPECT_EQ(system.source(), systemEntry(kButtonFace));
    EXPECT_TRUE(system.isDefault());

    SmartColour fixed(rgba(5, 6, 7));
    fixed.setColour(rgba(8, 8, 8));
    EXPECT_FALSE(fixed.isDefault());
    // The current value becomes the default and is returned, so a later reset would give (8, 8, 8)
    // and not (5, 6, 7).
    EXPECT_EQ(fixed.makeDefault(), rgba(8, 8, 8));
    EXPECT_TRUE(fixed.isDefault());

    // Reference texts, like sources, come back on reset.
    SmartColour named("Named/Red");
    named.setColour(rgba(1, 1, 1));
    named.reset();
    EXPECT_EQ(named.text(), String(L"Named/Red"));
}

TEST(SmartColourDefaults, AssignmentCopiesValueAndSourceButNotTheDefault) {
    SmartColour target(kWindow);
    SmartColour source(kButtonFace);
    // Giving the source a default that differs from what it follows lets the checks tell the two
    // apart after assignment and copy.
    source.setDefaultSource(systemEntry(16));
    target = source;
    EXPECT_EQ(target.source(), systemEntry(kButtonFace));
    EXPECT_EQ(target.defaultSource(), systemEntry(kWindow));

    SmartColour copy(source);  // a copy takes the default too
    EXPECT_EQ(copy.defaultSource(), systemEntry(16));
    EXPECT_EQ(copy.source(), systemEntry(kButtonFace));

    SmartColour fixed(rgba(1, 2, 3));
    target = fixed;
    EXPECT_TRUE(target.isFixed());
    EXPECT_EQ(target.value(), rgba(1, 2, 3));
}

TEST(SmartColourDefaults, EqualityComparesSourcesOfFollowersAndValuesOfFixedColours) {
    SmartColour a(kButtonFace), b(kButtonFace);
    EXPECT_TRUE(a == b);
    SmartColour fixed(a.value());
    // A fixed colour differs from a follower even when both show the same value, and it does so
    // from either side.
    EXPECT_FALSE(fixed == a);
    EXPECT_FALSE(a == fixed);
    EXPECT_TRUE(fixed == SmartColour(a.value()));
    SmartColour other(rgba(1, 2, 3));
    EXPECT_FALSE(fixed == other);
}

TEST(PreferenceColours, PreferenceEditsReachEveryFollower) {
    SmartColour auditBg(rgba(200, 210, 220));
    // Registers the colour under this name. Later lookups ignore case, but the text of a follower
    // keeps the spelling given here.
    definePreference(auditBg, String(L"TestAuditBg"));
    SmartColour follower("Preferences/TestAuditBg");
    SmartColour second = preferenceColour(String(L"testauditbg"));
    EXPECT_EQ(follower.value(), rgba(200, 210, 220));
    EXPECT_EQ(follower.text(), String(L"Preferences/TestAuditBg"));

    std::vector<std::string> log;
    Recorder r(log, "follower");
    follower.addObserver(&r);
    // The follower stays tied to the preference while the preference itself moves to another
    // source, so it hears one notice and needs no new link.
    auditBg.setSource(systemEntry(kWindow));
    EXPECT_EQ(follower.value(), SmartColour(kWindow).value());
    EXPECT_EQ(second.value(), SmartColour(kWindow).value());
    EXPECT_EQ(log.size(), 1u);
    follower.removeObserver(&r);

    // A colour that adopts what the preference follows follows the preference.
    SmartColour adopter;
    // The preference entry follows auditBg, so the adopter is tied to that entry. It gets a
    // reference text this way, which a direct link to auditBg would not give.
    adopter.adoptSource(&auditBg);
    EXPECT_EQ(adopter.text(), String(L"Preferences/TestAuditBg"));
    EXPECT_TRUE(adopter.isDefault());
    EXPECT_EQ(preferencesGroup().findFollowing(&auditBg), adopter.source());
    SmartColour plain;
    plain.adoptSource(systemEntry(kWindow));
    EXPECT_EQ(plain.source(), systemEntry(kWindow));

    EXPECT_FALSE(preferenceColour(String(L"NoSuchPreference")).isSet());
    EXPECT_THROW(preferencesGroup().add(nullptr), InternalException);
}

TEST(PreferenceColours, TheColourTableSetsDefaults) {
    SmartColour c;
    setDefaultFromSystem(c, String(L"ButtonShadow"));
    EXPECT_EQ(c.text(), String(L"System/ButtonShadow"));
    EXPECT_TRUE(c.isDefault());
    // An unknown entry name leaves the colour and its default as they were. Bad digits, tried
    // further down, turn it opaque black.
    setDefaultFromSystem(c, String(L"NoSuchEntry"));
    EXPECT_EQ(c.text(), String(L"System/ButtonShadow"));
    setDefaultFromNamedOrHex(c, String(L"#102030"));
    EXPECT_EQ(c.value(), rgba(0x10, 0x20, 0x30));
    EXPECT_TRUE(c.isDefault());
    setDefaultFromNamedOrHex(c, String(L"#zz"));
    EXPECT_EQ(c.value(), kOpaqueBlack);
    setDefaultFromNamedOrHex(c, String(L"Tomato"));
    EXPECT_EQ(c.text(), String(L"Named/Tomato"));
    setDefaultRgb(c, 1, 2, 3);
    EXPECT_EQ(c.value(), rgba(1, 2, 3));
    setDefaultFromText(String(L"System/Window"), c);
    EXPECT_EQ(c.text(), String(L"System/Window"));
    EXPECT_TRUE(c.isDefault());
}

// The recorder is declared before the colours and so outlives them, and the inner scope shows that
// the destructor unsubscribes just as clear does.
TEST(ColourSubscriptionsTest, ClearDropsEverySubscriptionInOrder) {
    std::vector<std::string> log;
    Recorder r(log, "r");
    SmartColour a(rgba(1, 1, 1)), b(rgba(2, 2, 2));
    {
        ColourSubscriptions subscriptions(&r);
        subscriptions.add(&a);
        subscriptions.add(&b);
        subscriptions.add(&a);
        a.setColour(rgba(3, 3, 3));
        EXPECT_EQ(log.size(), 2u);  // subscribed twice, told twice
        subscriptions.clear();
        log.clear();
        a.setColour(rgba(4, 4, 4));
        EXPECT_TRUE(log.empty());
        // The list can be filled again after clear. This last subscription is left for the
        // destructor, so the change to b below goes unheard.
        subscriptions.add(&b);
    }
    b.setColour(rgba(5, 5, 5));
    EXPECT_TRUE(log.empty());
}

String archived(SmartColour& colour) {
    ArchiveXml archive(Archive::Save);
    {
        ArchiveElement root(archive, L"colour");
        colour.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return text;
}

bool restored(const String& xml, SmartColour& colour) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(xml);
    ArchiveElement root(archive, L"colour");
    // True means that a value was present and could be read, and an empty one counts as such.
    return colour.serialize(archive);
}

TEST(SmartColourArchive, WritesTheValueElementAndReadsElementOrAttribute) {
    SmartColour system(kButtonFace);
    const String xml = archived(system);
    EXPECT_NE(xml.Find(L"<value>System/ButtonFace</value>"), wxNOT_FOUND) << xml;

    SmartColour back(rgba(1, 1, 1));
    EXPECT_TRUE(restored(xml, back));
    EXPECT_EQ(back.source(), systemEntry(kButtonFace));

    SmartColour older;
    EXPECT_TRUE(restored(String(L"<colour value=\"#80FF8000\"/>"), older));
    EXPECT_EQ(older.value(), rgba(255, 128, 0, 128));

    SmartColour unset;
    // An unset colour is saved as an empty value and loads as unset with success. An unreadable
    // reference also unsets the colour but fails, while a missing value fails and leaves the
    // colour alone.
    SmartColour fromUnset(rgba(1, 1, 1));
    EXPECT_TRUE(restored(archived(unset), fromUnset));
    EXPECT_FALSE(fromUnset.isSet());

    SmartColour bad(rgba(1, 1, 1));
    EXPECT_FALSE(restored(String(L"<colour><value>Foo/Bar</value></colour>"), bad));
    EXPECT_FALSE(bad.isSet());
    SmartColour absent(rgba(1, 1, 1));
    EXPECT_FALSE(restored(String(L"<colour/>"), absent));
    EXPECT_EQ(absent.value(), rgba(1, 1, 1));
}

TEST(ModelColours, PackRedInTheLowByteAndAlphaInTheHighByte) {
    // Red 0x11 ends up in the lowest byte and alpha 0x44 in the highest, hence 0x44332211.
    EXPECT_EQ(packRgba(rgba(0x11, 0x22, 0x33, 0x44)), 0x44332211u);
    EXPECT_EQ(unpackRgba(0x44332211u), rgba(0x11, 0x22, 0x33, 0x44));
}

}  // namespace
}  // namespace vorn
