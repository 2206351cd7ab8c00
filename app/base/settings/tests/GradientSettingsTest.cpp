#include "app/base/settings/GradientSettings.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/FsPath.h"
#include "framework/core/PropertyModel.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::TempFolder;

Gradient twoStops(ColourRgba a, ColourRgba b) { return Gradient(SmartColour(a), SmartColour(b)); }

// What a view bound to the preference sees.
Gradient bound(const wchar_t* name) {
    SmartGradient gradient;
    EXPECT_TRUE(parseSmartGradient(String(L"Preferences/") + name, gradient)) << String(name);
    return gradient.gradient();
}

Gradient predefined(const wchar_t* name) {
    SmartGradient gradient;
    EXPECT_TRUE(parseSmartGradient(String(L"Predefined/") + name, gradient)) << String(name);
    return gradient.gradient();
}

class GradientSettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.set("HOME", m_folder.str());
        m_env.set("XDG_CONFIG_HOME", m_folder.file(".config"));
        m_env.set("XDG_DATA_HOME", m_folder.file(".local/share"));
    }

    std::string write(GradientSettings& table, const std::string& name = "user.xml") {
        {
            ArchiveXml archive(vorn::fromNativePath(m_folder.file(name)), Archive::Save);
            {
                ArchiveElement root(archive, L"user_colours");
                ArchiveElement gradients(archive, L"gradients");
                table.serialize(archive);
            }
            archive.finish();
        }
        return m_folder.get(name);
    }

    void read(GradientSettings& table, const std::string& file) {
        ArchiveXml archive(vorn::fromNativePath(m_folder.file(file)), Archive::Load);
        ArchiveElement root(archive, L"user_colours");
        ArchiveElement gradients(archive, L"gradients");
        table.serialize(archive);
    }

    void readText(GradientSettings& table, const std::string& inner) {
        m_folder.put("in.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<user_colours><gradients>" + inner +
                                   "</gradients></user_colours>\n");
        read(table, "in.xml");
    }

    TempFolder m_folder;
    ScopedEnvironment m_env;
};

TEST_F(GradientSettingsFiles, DefaultsFollowTheirReferences) {
    GradientSettings table;
    const struct {
        const wchar_t* entry;
        const wchar_t* text;
    } references[] = {
        {L"MapGraph", L"Predefined/LightHueShift"}, {L"MapGrid", L"Preferences/MapGraph"},
        {L"MapGridAxis", L"Predefined/ButtonFace"}, {L"TableGraph", L"Preferences/MapGraph"},
        {L"TableGrid", L"Preferences/MapGrid"},     {L"TableGridAxis", L"Preferences/MapGridAxis"},
        {L"TachoFace", L"Predefined/ButtonFace"},   {L"GaugeFill", L"Predefined/YellowToRed"},
    };
    for (const auto& r : references) {
        EXPECT_EQ(table.gradient(r.entry).text(), String(r.text)) << String(r.entry);
        EXPECT_TRUE(table.gradient(r.entry).isDefault()) << String(r.entry);
    }
    EXPECT_EQ(bound(L"TableGrid"), predefined(L"LightHueShift"));
    EXPECT_EQ(bound(L"GaugeFill"), predefined(L"YellowToRed"));

    // The two-stop defaults: first stop's colour and midpoint, then the last.
    const Gradient& bezel = table.gradient(L"TachoBezel").gradient();
    ASSERT_EQ(bezel.stopCount(), 2);
    EXPECT_EQ(bezel.stop(0).colour.value(), (ColourRgba{0x5A, 0x78, 0x7E, 255}));
    EXPECT_DOUBLE_EQ(bezel.stop(0).bias, 0.8);
    EXPECT_DOUBLE_EQ(bezel.stop(0).curve, 1.0 - 1.0 / 0.8);
    EXPECT_EQ(bezel.stop(1).colour.text(), String(L"Named/CharcoalDark"));
    EXPECT_DOUBLE_EQ(bezel.stopPosition(1), 1.0);
    const Gradient& inner = table.gradient(L"TachoBezelInner").gradient();
    EXPECT_EQ(inner.stop(0).colour.text(), String(L"Named/White"));
    EXPECT_DOUBLE_EQ(inner.stop(0).bias, 0.9);
    EXPECT_DOUBLE_EQ(table.gradient(L"TachoArmatureBase").gradient().stop(0).bias, 0.1);
    EXPECT_EQ(table.gradient(L"TachoArmatureBase").gradient().stop(1).colour.value(), (ColourRgba{0x7C, 0x9C, 0xA3, 255}));
}

TEST_F(GradientSettingsFiles, ChangesReachFollowersOnly) {
    GradientSettings table;
    const Gradient red = twoStops(ColourRgba{255, 0, 0, 255}, ColourRgba{0, 0, 0, 255});
    table.gradient(L"MapGraph").setGradient(red);
    for (const wchar_t* name : {L"MapGrid", L"TableGraph", L"TableGrid"}) EXPECT_EQ(bound(name), red) << String(name);
    EXPECT_NE(bound(L"TableGridAxis"), red);

    const Gradient blue = twoStops(ColourRgba{0, 0, 255, 255}, ColourRgba{0, 0, 0, 255});
    table.gradient(L"MapGridAxis").setGradient(blue);
    EXPECT_EQ(bound(L"TableGridAxis"), blue);

    // Set itself, MapGrid no longer follows MapGraph, and TableGrid follows it.
    table.gradient(L"MapGrid").setGradient(blue);
    table.gradient(L"MapGraph").setGradient(twoStops(ColourRgba{1, 1, 1, 255}, ColourRgba{2, 2, 2, 255}));
    EXPECT_EQ(bound(L"TableGrid"), blue);

    const Gradient innerBefore = bound(L"TachoBezelInner");
    table.gradient(L"TachoBezel").setGradient(red);
    EXPECT_EQ(bound(L"TachoBezelInner"), innerBefore);
    EXPECT_EQ(bound(L"TachoBezel"), red);
}

TEST_F(GradientSettingsFiles, AFreshTableWritesAnEmptyElementAndChangesRoundTrip) {
    {
        GradientSettings fresh;
        const std::string xml = write(fresh);
        EXPECT_TRUE(xml.find("<gradients/>") != std::string::npos || xml.find("<gradients></gradients>") != std::string::npos)
            << xml;
    }
    std::string xml;
    {
        GradientSettings table;
        table.gradient(L"GaugeFill").setSource(gradientGroup(findGradientGroup(String(L"Predefined")))->findEntry(String(L"HueShift")));
        table.gradient(L"TachoFace").setGradient(twoStops(ColourRgba{10, 20, 30, 255}, ColourRgba{40, 50, 60, 255}));
        xml = write(table);
        EXPECT_NE(xml.find("<GaugeFill><value>Predefined/HueShift</value></GaugeFill>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<TachoFace>"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<MapGraph>"), std::string::npos) << xml;
        EXPECT_LT(xml.find("<TachoFace>"), xml.find("<GaugeFill>"));
    }
    m_folder.put("copy.xml", xml);
    GradientSettings again;
    again.gradient(L"MapGraph").setGradient(twoStops(ColourRgba{9, 9, 9, 255}, ColourRgba{9, 9, 9, 255}));
    read(again, "copy.xml");
    EXPECT_EQ(again.gradient(L"GaugeFill").text(), String(L"Predefined/HueShift"));
    EXPECT_EQ(again.gradient(L"TachoFace").gradient(), twoStops(ColourRgba{10, 20, 30, 255}, ColourRgba{40, 50, 60, 255}));
    EXPECT_TRUE(again.gradient(L"MapGraph").isDefault());
    EXPECT_EQ(write(again, "second.xml"), xml);
}

TEST_F(GradientSettingsFiles, LoadingResetsFirstAndIgnoresUnknownOrUnreadable) {
    GradientSettings table;
    int broadcasts = 0;
    table.setChangeBroadcast([&] { ++broadcasts; });
    table.gradient(L"TachoBezel").setGradient(twoStops(ColourRgba{1, 1, 1, 255}, ColourRgba{2, 2, 2, 255}));
    table.gradient(L"MapGraph").setGradient(twoStops(ColourRgba{3, 3, 3, 255}, ColourRgba{4, 4, 4, 255}));
    broadcasts = 0;
    readText(table,
             "<TachoFace><value>Predefined/White</value></TachoFace>"
             "<GaugeFill><value>Predefined/NoSuchGradient</value></GaugeFill>"
             "<Unknown><value>Predefined/Black</value></Unknown>");
    EXPECT_EQ(broadcasts, 1);
    EXPECT_EQ(table.gradient(L"TachoFace").text(), String(L"Predefined/White"));
    EXPECT_FALSE(table.gradient(L"GaugeFill").isSet());
    for (const wchar_t* name : {L"TachoBezel", L"MapGraph", L"MapGrid", L"TableGrid"})
        EXPECT_TRUE(table.gradient(name).isDefault()) << String(name);
    EXPECT_EQ(bound(L"TableGrid"), predefined(L"LightHueShift"));
}

TEST(GradientSettings, PropertiesShareCategoriesWithTheColours) {
    GradientSettings table;
    ASSERT_EQ(table.entries().size(), 12u);
    PropertyModel model;
    model.findOrAddCategory(String(L"map_graph"), String(L"Map Graph"));
    table.defineProperties(model);
    // map_graph existed; map_grid, table_graph, table_grid, tacho_base, gauge are new.
    EXPECT_EQ(model.rowCount(ModelIndex()), 6);
    Property* face = model.findProperty(String(L"tacho_face"));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->helpText(), String(L"Tacho Face"));
    EXPECT_THROW(table.gradient(L"NoSuchEntry"), InternalException);
}

}  // namespace
}  // namespace vorn
