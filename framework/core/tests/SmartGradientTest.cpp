/*
 * Checks the table of predefined gradients, the building of gradients from definitions, and smart
 * gradients that are either fixed or follow a source. References are resolved through named
 * groups, so the predefined table has to be registered before it is looked up; the predefined
 * helper does this on each call, which makes the tests independent of their order. Followers hear
 * of changes through observers and move to the next source when theirs is destroyed. Archiving
 * writes a reference for a follower and the stops for a fixed gradient.
 */
#include "framework/core/SmartGradient.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/ColourGroups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

// Defined in SmartColourTest.cpp, so both files have to be linked into the same test program.
void PrintTo(const ColourRgba& c, std::ostream* os);

namespace {

ColourRgba rgba(int r, int g, int b, int a = 255) {
    return ColourRgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

class Recorder : public IGradientObserver {
public:
    explicit Recorder(std::vector<std::string>& log) : m_log(log) {}
    // Notices are logged without a name, as these tests count them and use a single recorder at a
    // time.
    void gradientChanged(IGradientSource*) override { m_log.push_back("changed"); }
    void sourceReplaced(IGradientSource*, IGradientSource*) override { m_log.push_back("replaced"); }

private:
    std::vector<std::string>& m_log;
};

IGradientSource* predefined(const wchar_t* name) {
    definePredefinedGradients();
    return gradientGroup(findGradientGroup(String(L"Predefined")))->findEntry(String(name));
}

Gradient blackWhite() { return Gradient(SmartColour(rgba(0, 0, 0)), SmartColour(rgba(255, 255, 255))); }

TEST(PredefinedGradients, AreTheTableInItsOrder) {
    definePredefinedGradients();
    definePredefinedGradients();  // the second call adds nothing
    const int g = findGradientGroup(String(L"predefined"));
    ASSERT_GE(g, 1);
    GradientGroup* group = gradientGroup(g);
    struct Entry {
        const wchar_t* name;
        int stops;
        const wchar_t* invalid;
    } expected[] = {
        {L"Black", 2, L""}, {L"White", 2, L""}, {L"CharcoalDark", 2, L""}, {L"CharcoalBlend", 2, L""},
        {L"WhiteToCharcoal", 2, L""}, {L"YellowToRed", 2, L""}, {L"RedYellowGreen", 3, L""},
        {L"GreenOrangeRed", 3, L""}, {L"BlackWhite", 2, L""}, {L"FadedBlue", 2, L""}, {L"WhiteToRed", 2, L""},
        {L"WhiteToDarkSeaGreen", 2, L""}, {L"HueShift", 5, L""}, {L"LightHueShift", 5, L""},
        {L"BlueWhiteRed", 3, L""}, {L"Temperature", 5, L""}, {L"TemperatureDark", 5, L""},
        {L"TemperatureLight", 4, L""}, {L"BlueGreenOrange", 3, L""}, {L"DefaultActiveCaption", 2, L""},
        {L"DefaultInactiveCaption", 2, L""}, {L"OSActiveCaption", 2, L""}, {L"OSInactiveCaption", 2, L""},
        {L"WindowActiveCaption", 2, L""}, {L"WindowInactiveCaption", 2, L""}, {L"ButtonFace", 2, L""},
        {L"AppWorkspace", 2, L""}, {L"ControlLight", 2, L""}, {L"Margin", 2, L""}, {L"Sunset", 11, L"#FFFFFF"},
        {L"BuRd", 9, L"#FFEE99"}, {L"PRGn", 9, L"#FFEE99"}, {L"YlOrBr", 9, L"#888888"},
        {L"Iridescent", 23, L"#999999"}, {L"Incandescent", 11, L"#999999"},
    };
    // Stops the test here on a mismatch, since the loop uses the same index for the group and for
    // the expected table.
    ASSERT_EQ(group->count(), int(std::size(expected)));
    for (int i = 0; i < group->count(); ++i) {
        String name;
        group->entry(i)->name(name);
        EXPECT_EQ(name, String(expected[i].name));
        const Gradient& gradient = group->entry(i)->gradient();
        EXPECT_EQ(gradient.stopCount(), expected[i].stops) << name;
        EXPECT_EQ(gradient.invalidColour().text(), String(expected[i].invalid)) << name;
        String reference;
        group->entry(i)->reference(reference);
        EXPECT_EQ(reference, String(L"Predefined/") + String(expected[i].name));
    }
    const Gradient& sunset = group->entry(group->indexOfName(String(L"Sunset")))->gradient();
    EXPECT_EQ(sunset.colourAt(0.0), rgba(0x36, 0x4B, 0x9A));
    // Eleven stops lie 0.1 apart, so this position falls on the second stop and gives its colour
    // unblended.
    EXPECT_EQ(sunset.colourAt(0.1), rgba(0x4A, 0x7B, 0xB7));
    EXPECT_EQ(sunset.colourAt(1.0), rgba(0xA5, 0x00, 0x26));
    const Gradient& temperature = predefined(L"Temperature")->gradient();
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(temperature.stopPosition(i), i / 4.0);
    EXPECT_EQ(temperature.colourAt(0.5), rgba(255, 0, 0));
    // A bias of 0.2 on the first stop: half-way at 0.8.
    EXPECT_EQ(predefined(L"YellowToRed")->gradient().colourAt(0.8), rgba(255, 127, 0));
}

TEST(PredefinedGradients, StopsThatFollowSystemColoursTakeTheTheme) {
    const Gradient& buttonFace = predefined(L"ButtonFace")->gradient();
    EXPECT_EQ(buttonFace.stop(0).colour.text(), String(L"System/ButtonFace"));
    // The stop holds a reference to the System entry, not a copied value. The gradient object
    // fetched above therefore shows the new colour once the notice is fired.
    setSystemColourOverride(15, rgba(30, 31, 32));
    systemColoursChanged()();
    EXPECT_EQ(buttonFace.colourAt(0.5), rgba(30, 31, 32));
    // An alpha of 0 takes the override away, and the notice after it brings the shared entries
    // back for later tests.
    setSystemColourOverride(15, rgba(0, 0, 0, 0));
    systemColoursChanged()();
}

TEST(GradientDefinitions, SpreadTheStopsEvenly) {
    const int added = addGradientGroup(String(L"DefinitionTests"));
    ASSERT_GE(added, 0);
    // The index returned for an added group is one less than the index gradientGroup takes, so 0
    // there is 1 here.
    auto* group = static_cast<GradientGroupCustom*>(gradientGroup(added + 1));
    // Names clash without regard to case, with added groups and with the built-in preferences
    // group alike; a clash gives -1.
    EXPECT_EQ(addGradientGroup(String(L"definitiontests")), -1);
    EXPECT_EQ(addGradientGroup(String(L"PREFERENCES")), -1);

    GradientDefinition flat;
    flat.name = String(L"Flat");
    flat.stops.emplace_back(SmartColour(rgba(10, 20, 30)));
    // A single stop is doubled into two equal ends, so the gradient has the same colour
    // throughout.
    defineGradient(flat, group);
    const Gradient& f = group->entry(0)->gradient();
    EXPECT_EQ(f.stopCount(), 2);
    EXPECT_EQ(f.colourAt(0.0), rgba(10, 20, 30));
    EXPECT_EQ(f.colourAt(0.7), rgba(10, 20, 30));

    GradientDefinition three;
    three.name = String(L"Three");
    // The 0.7 is the bias of the middle stop, not its position. Positions come from the count:
    // three stops lie at 0, 0.5 and 1.
    three.stops = {GradientDefinitionStop(SmartColour(rgba(0, 0, 0))), GradientDefinitionStop(SmartColour(rgba(1, 1, 1)), 0.7),
                   GradientDefinitionStop(SmartColour(rgba(2, 2, 2)))};
    defineGradient(three, group);
    const Gradient& t = group->entry(1)->gradient();
    EXPECT_EQ(t.stopCount(), 3);
    EXPECT_EQ(t.stopPosition(1), 0.5);
    EXPECT_EQ(t.stop(1).bias, 0.7);

    GradientDefinition none;
    none.name = String(L"None");
    // Even a definition without stops yields a gradient with two, so it is still added to the
    // group.
    defineGradient(none, group);
    EXPECT_EQ(group->entry(2)->gradient().stopCount(), 2);
    EXPECT_THROW(group->add(nullptr), InternalException);
}

TEST(GradientReferences, NameAGroupAndAnEntry) {
    IGradientSource* temperature = predefined(L"Temperature");
    // A part after a second slash is ignored here, whereas the colour parser refuses such a text.
    for (const wchar_t* text : {L"Predefined/temperature", L"PREDEFINED/Temperature", L"Predefined/Temperature/x"}) {
        SmartGradient g;
        EXPECT_TRUE(parseSmartGradient(String(text), g)) << String(text);
        EXPECT_EQ(g.source(), temperature) << String(text);
    }
    // The group cannot be left out as it can for colours, so Temperature alone fails. Failure also
    // clears the gradient, which starts out following an entry.
    for (const wchar_t* text : {L"Temperature", L"Nothing/Temperature", L"Predefined/Nothing", L""}) {
        SmartGradient g(temperature);
        EXPECT_FALSE(parseSmartGradient(String(text), g)) << String(text);
        EXPECT_FALSE(g.isSet()) << String(text);
    }
    // A fixed gradient has a placeholder for a name and no reference, so a caller can tell from an
    // empty reference that there is nothing to look up.
    SmartGradient fixed(blackWhite());
    String name, reference;
    fixed.name(name);
    fixed.reference(reference);
    EXPECT_EQ(name, String(L"{Gradient}"));
    EXPECT_EQ(reference, String());
    SmartGradient following(temperature);
    following.name(name);
    EXPECT_EQ(name, String(L"Temperature"));
    EXPECT_EQ(following.text(), String(L"Predefined/Temperature"));
}

TEST(SmartGradientObservers, HearOnlyOfRealChanges) {
    std::vector<std::string> log;
    Recorder r(log);
    SmartGradient g(blackWhite());
    g.addObserver(&r);
    g.setGradient(blackWhite());  // equal
    EXPECT_TRUE(log.empty());
    g.setSource(predefined(L"Temperature"));
    EXPECT_EQ(log.size(), 1u);
    g.reset();  // back to the fixed default: a real change
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(g.isDefault());
    // The gradient already equals its default, so this second reset is silent. A SmartColour tells
    // its observers on every reset.
    g.reset();
    EXPECT_EQ(log.size(), 2u);
    g.removeObserver(&r);

    SmartGradient x(blackWhite());
    SmartGradient y(&x);
    // y already follows x, so this would close a circle. The throw leaves x fixed, with a null
    // source.
    EXPECT_THROW(x.setSource(&y), CircularReferenceError);
    EXPECT_EQ(x.source(), nullptr);
    try {
        x.setSource(&x);
        FAIL() << "no exception";
    } catch (const CircularReferenceError& e) {
        EXPECT_EQ(e.message(), String(L"SmartGradient: Circular reference detected."));
    }
}

TEST(SmartGradientObservers, PreferenceGradientsPassOnEveryEdit) {
    SmartGradient owned(blackWhite());
    definePreferenceGradient(owned, L"TestScale");
    SmartGradient follower;
    EXPECT_TRUE(parseSmartGradient(String(L"Preferences/testscale"), follower));
    EXPECT_EQ(follower.text(), String(L"Preferences/TestScale"));
    std::vector<std::string> log;
    Recorder r(log);
    follower.addObserver(&r);
    // The follower is tied to the preference entry, not to the old gradient, so one edit of the
    // owner gives one notice and the new stops.
    owned.setSource(predefined(L"HueShift"));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(follower.gradient() == predefined(L"HueShift")->gradient());
    follower.removeObserver(&r);
    EXPECT_THROW(preferencesGradientGroup().add(nullptr), InternalException);
}

TEST(SmartGradientObservers, ADestroyedGradientHandsItsFollowersToItsSource) {
    auto middle = std::make_unique<SmartGradient>(predefined(L"Sunset"));
    SmartGradient follower(middle.get());
    // The follower and its default both move to the entry that the destroyed gradient followed, so
    // no pointer to it is left behind.
    middle.reset();
    EXPECT_EQ(follower.source(), predefined(L"Sunset"));
    EXPECT_EQ(follower.defaultSource(), predefined(L"Sunset"));
}

String saveSmart(SmartGradient& g) {
    ArchiveXml archive(Archive::Save);
    {
        ArchiveElement root(archive, L"scale");
        g.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return text;
}

void loadSmart(const String& xml, SmartGradient& g) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(xml);
    ArchiveElement root(archive, L"scale");
    g.serialize(archive);
}

TEST(SmartGradientArchive, FollowingWritesItsReferenceAndFixedItsGradient) {
    SmartGradient following(predefined(L"Temperature"));
    const String followingXml = saveSmart(following);
    EXPECT_NE(followingXml.Find(L"<value>Predefined/Temperature</value>"), wxNOT_FOUND) << followingXml;
    // A follower saves its reference without the stops, so the gradient it gets on loading is
    // whatever the group then holds under that name.
    EXPECT_EQ(followingXml.Find(L"<node"), wxNOT_FOUND) << followingXml;

    Gradient own = blackWhite();
    own.addStop(0.3, SmartColour("Named/Red"));
    SmartGradient fixed(own);
    const String fixedXml = saveSmart(fixed);
    EXPECT_EQ(fixedXml.Find(L"<scale><value>"), wxNOT_FOUND) << fixedXml;
    EXPECT_NE(fixedXml.Find(L"<node"), wxNOT_FOUND) << fixedXml;

    // Each object starts as the kind it is not about to load, so the load has to replace a fixed
    // gradient by a follower and the reverse. The null source of b shows that its old link is
    // gone.
    SmartGradient a(blackWhite()), b(predefined(L"Temperature"));
    loadSmart(followingXml, a);
    loadSmart(fixedXml, b);
    EXPECT_TRUE(a == following);
    EXPECT_TRUE(b == fixed);
    EXPECT_EQ(b.source(), nullptr);

    SmartGradient unreadable(blackWhite());
    // A reference that cannot be found unsets the gradient, while an element without content
    // leaves it as it was.
    loadSmart(String(L"<scale><value>Predefined/Nothing</value></scale>"), unreadable);
    EXPECT_FALSE(unreadable.isSet());
    SmartGradient empty(predefined(L"Temperature"));
    loadSmart(String(L"<scale/>"), empty);
    EXPECT_EQ(empty.source(), predefined(L"Temperature"));
}

}  // namespace
}  // namespace vorn
