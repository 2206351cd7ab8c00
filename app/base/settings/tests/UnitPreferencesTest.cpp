// The user's display units per user scalar: the units file (the user's
// preferred over the common one), its version and elements, choices set,
// imported and exported, and the units a user scalar ends up with.

#include "app/base/settings/UnitPreferences.h"

#include "app/base/settings/tests/UserSettingsFixture.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"
#include "framework/services/units/Units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorn::String;
using vorn::UnitPreferences;
using vorn::units::UnitID;
using vorncom::UserScalar;

String s(const char* text) { return String(text); }

std::string unitsXml(const std::string& attributes, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<units" + attributes + ">" + body + "</units>\n";
}

class UnitPreferencesTest : public user_settings_test::UserSettingsTest {
protected:
    UnitPreferencesTest() {
        boost = scalar("Boost", "kPa");
        coolant = scalar("Coolant", "C");
        def.attach();
    }

    UserScalar* scalar(const char* name, const char* unit) {
        auto* us = def.add(new UserScalar(def.vyn.get()));
        us->setName(s(name));
        us->setUnits(UnitID(s(unit)));
        us->setEnabled(true);
        return us;
    }
    UnitPreferences make(bool withSession = true) {
        UnitPreferences::DefinitionSource source;
        if (withSession) source = [this] { return def.vyn.get(); };
        return UnitPreferences(source, units, [this](const String& text, int kind) {
            messages.push_back(text);
            kinds.push_back(kind);
        });
    }
    std::vector<std::pair<std::string, std::string>> listed(const UnitPreferences& prefs) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const vorn::UnitSelection& e : prefs.selections())
            out.emplace_back(e.scalarName.utf8_string(), e.unit.toString().utf8_string());
        return out;
    }
    String temp(const char* name) { return vorn::joinPath(vorn::appFolder(1, true), s(name)); }

    vorncom::test::TestDefinition def;
    vorn::units::UnitSystem units;
    UserScalar* boost = nullptr;
    UserScalar* coolant = nullptr;
    std::vector<String> messages;
    std::vector<int> kinds;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST_F(UnitPreferencesTest, TheUserFileWinsOverTheCommonOneAndSavingWritesTheUserFile) {
    UnitPreferences prefs = make();
    EXPECT_EQ(prefs.load(def.calibration.get()), UnitPreferences::NotLoaded) << "no file at all";
    EXPECT_TRUE(prefs.selections().empty());

    const std::string common = unitsXml(" version=\"2\"",
                                        "<selected length=\"1\"><item scalar=\"Boost\" id=\"pressure:psi\"/></selected>");
    write(UnitPreferences::commonFilePath(), common);
    EXPECT_EQ(prefs.load(def.calibration.get()), UnitPreferences::Loaded);
    EXPECT_EQ(listed(prefs), (Pairs{{"Boost", "pressure:psi"}}));

    write(UnitPreferences::userFilePath(),
          unitsXml(" version=\"2\"", "<selected length=\"1\"><item scalar=\"Boost\" id=\"pressure:bar\"/></selected>"));
    EXPECT_EQ(prefs.load(def.calibration.get()), UnitPreferences::Loaded);
    EXPECT_EQ(listed(prefs), (Pairs{{"Boost", "pressure:bar"}}));

    ASSERT_TRUE(prefs.setSelection(coolant, UnitID(s("temperature:F"))));
    prefs.saveUser();
    EXPECT_EQ(read(UnitPreferences::commonFilePath()), common) << "the common file is never written";
    UnitPreferences again = make();
    EXPECT_EQ(again.load(def.calibration.get()), UnitPreferences::Loaded);
    EXPECT_EQ(listed(again), (Pairs{{"Boost", "pressure:bar"}, {"Coolant", "temperature:F"}}));
}

TEST_F(UnitPreferencesTest, VersionsAndTheSelectedElement) {
    struct Case {
        const char* what;
        std::string file;
        UnitPreferences::LoadResult result;
        Pairs after;
    };
    const std::string one = "<selected length=\"1\"><item scalar=\"Coolant\" id=\"temperature:K\"/></selected>";
    const Case cases[] = {
        {"version 2", unitsXml(" version=\"2\"", one), UnitPreferences::Loaded, {{"Coolant", "temperature:K"}}},
        {"version 3", unitsXml(" version=\"3\"", one), UnitPreferences::Loaded, {{"Coolant", "temperature:K"}}},
        {"version 1", unitsXml(" version=\"1\"", one), UnitPreferences::LoadedOldVersion, {{"Coolant", "temperature:K"}}},
        {"no version", unitsXml("", one), UnitPreferences::LoadedOldVersion, {{"Coolant", "temperature:K"}}},
        {"no selected element keeps the list", unitsXml(" version=\"2\"", "<base/>"), UnitPreferences::Loaded,
         {{"Boost", "pressure:psi"}}},
        {"an empty selected element empties it", unitsXml(" version=\"2\"", "<selected/>"), UnitPreferences::Loaded, {}},
        {"no units root", "<?xml version=\"1.0\"?>\n<other/>\n", UnitPreferences::NotLoaded, {{"Boost", "pressure:psi"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnitPreferences prefs = make();
        prefs.setSelection(boost, UnitID(s("pressure:psi")));
        write(UnitPreferences::userFilePath(), c.file);
        EXPECT_EQ(prefs.load(def.calibration.get()), c.result);
        EXPECT_EQ(listed(prefs), c.after);
    }
}

TEST_F(UnitPreferencesTest, TheFileFormatAndItsBaseTables) {
    write(UnitPreferences::userFilePath(),
          unitsXml(" version=\"2\"",
                   "<base><unit scalar=\"Boost\" id=\"pressure:Pa\"/><unit scalar=\"Boost\" id=\"pressure:kPa\"/>"
                   "<ecu name=\"ECU1\"><unit scalar=\"Coolant\" id=\"temperature:K\"/>"
                   "<version version=\"01B23\"><unit scalar=\"Boost\" id=\"pressure:bar\"/></version>"
                   "<version><unit scalar=\"X\" id=\"pressure:bar\"/></version></ecu>"
                   "<ecu><unit scalar=\"Y\" id=\"pressure:bar\"/></ecu></base>"));
    UnitPreferences prefs = make();
    ASSERT_EQ(prefs.load(def.calibration.get()), UnitPreferences::Loaded);
    EXPECT_EQ(prefs.baseUnits().at(s("Boost")).toString(), s("pressure:kPa")) << "a later entry wins";
    ASSERT_EQ(prefs.ecuBaseUnits().size(), 1u) << "an ECU without a name is skipped";
    const UnitPreferences::EcuBaseUnits& ecu = prefs.ecuBaseUnits().at(s("ECU1"));
    EXPECT_EQ(ecu.units.at(s("Coolant")).toString(), s("temperature:K"));
    ASSERT_EQ(ecu.versions.size(), 1u) << "a version without its text is skipped";
    EXPECT_EQ(ecu.versions.at(s("01B23")).at(s("Boost")).toString(), s("pressure:bar"));

    // An empty list is written without "length"; the tables come back as read.
    const String path = temp("saved.ZolUnits");
    prefs.save(path);
    const std::string text = read(path);
    EXPECT_NE(text.find("<units version=\"2\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<selected/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<ecu name=\"ECU1\">"), std::string::npos) << text;
    prefs.setSelection(boost, UnitID(s("pressure:psi")));
    prefs.save(path);
    EXPECT_NE(read(path).find("<selected length=\"1\"><item scalar=\"Boost\" id=\"pressure:psi\"/>"),
              std::string::npos)
        << read(path);
    UnitPreferences back = make();
    std::vector<vorn::UnitSelection> list;
    ASSERT_EQ(back.loadImpl(path, def.calibration.get(), list), UnitPreferences::Loaded);
    EXPECT_EQ(back.ecuBaseUnits().at(s("ECU1")).versions.at(s("01B23")).at(s("Boost")).toString(), s("pressure:bar"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].scalarName, s("Boost"));
    EXPECT_EQ(list[0].unit.toString(), s("pressure:psi"));
    EXPECT_TRUE(back.selections().empty()) << "the given list is filled, not the object's";
}

TEST_F(UnitPreferencesTest, AMalformedFileRaisesTheArchiveErrorAndKeepsTheChoices) {
    UnitPreferences prefs = make();
    prefs.setSelection(boost, UnitID(s("pressure:psi")));
    write(UnitPreferences::userFilePath(), "<units version=\"2\"><selected>");
    EXPECT_THROW(prefs.load(def.calibration.get()), vorn::Exception);
    EXPECT_EQ(listed(prefs), (Pairs{{"Boost", "pressure:psi"}}));
}

TEST_F(UnitPreferencesTest, SettingAChoiceReplacesInPlaceOrAppends) {
    UnitPreferences prefs = make();
    EXPECT_FALSE(prefs.setSelection(nullptr, UnitID(s("pressure:psi"))));
    EXPECT_TRUE(prefs.setSelection(boost, UnitID(s("pressure:psi"))));
    EXPECT_TRUE(prefs.setSelection(coolant, UnitID(s("temperature:F"))));
    EXPECT_TRUE(prefs.setSelection(boost, UnitID(s("pressure:bar"))));
    EXPECT_TRUE(prefs.setSelection(boost, UnitID(s("pressure:bar")))) << "also when unchanged";
    EXPECT_EQ(listed(prefs), (Pairs{{"Boost", "pressure:bar"}, {"Coolant", "temperature:F"}}));

    EXPECT_TRUE(prefs.setSelectionByName(s("Coolant"), UnitID(s("temperature:K"))));
    EXPECT_FALSE(prefs.setSelectionByName(s("Nothing"), UnitID(s("temperature:K"))));
    UnitPreferences orphan = make(false);
    EXPECT_FALSE(orphan.setSelectionByName(s("Coolant"), UnitID(s("temperature:K")))) << "no session";
    ASSERT_TRUE(prefs.findSelection(*coolant));
    EXPECT_EQ(prefs.findSelection(*coolant)->unit.toString(), s("temperature:K"));
    EXPECT_FALSE(prefs.findSelection(s("Nothing")));
}

TEST_F(UnitPreferencesTest, ImportUpdatesOnlyChosenScalarsOfTheDefinition) {
    UnitPreferences prefs = make();
    ASSERT_EQ(prefs.load(def.calibration.get()), UnitPreferences::NotLoaded);
    prefs.setSelection(boost, UnitID(s("pressure:psi")));
    const String file = temp("import.ZolUnits");
    write(file, unitsXml(" version=\"2\"",
                         "<selected length=\"3\"><item scalar=\"Boost\" id=\"pressure:bar\"/>"
                         "<item scalar=\"Coolant\" id=\"temperature:F\"/>"
                         "<item scalar=\"Elsewhere\" id=\"pressure:Pa\"/></selected>"));
    prefs.importFrom(file, def.calibration.get());
    EXPECT_EQ(listed(prefs), (Pairs{{"Boost", "pressure:bar"}})) << "no name is added";
    EXPECT_EQ(boost->displayUnits().toString(), s("pressure:bar")) << "applied to the definition";
}

TEST_F(UnitPreferencesTest, ExportKeepsTheDefinitionsScalarsOnceACalibrationWasLoaded) {
    vorncom::UserScalar stranger;
    stranger.setName(s("Elsewhere"));
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        UnitPreferences prefs = make();
        if (loaded) {
            write(UnitPreferences::userFilePath(), unitsXml(" version=\"2\"", ""));
            ASSERT_EQ(prefs.load(def.calibration.get()), UnitPreferences::Loaded);
        }
        prefs.setSelection(boost, UnitID(s("pressure:psi")));
        prefs.setSelection(&stranger, UnitID(s("pressure:Pa")));
        const String file = temp("export.ZolUnits");
        prefs.exportTo(file);
        const std::string text = read(file);
        EXPECT_NE(text.find("scalar=\"Boost\""), std::string::npos);
        EXPECT_EQ(text.find("scalar=\"Elsewhere\"") != std::string::npos, !loaded) << text;
    }
}

TEST_F(UnitPreferencesTest, TheUnitsAUserScalarEndsUpWith) {
    UnitPreferences prefs = make();
    // No base entry, the source unit known: only the display unit changes.
    prefs.applyUnit(*boost, UnitID(s("pressure:psi")));
    EXPECT_TRUE(UnitPreferences::isEmptyUnit(boost->unitsOverride()));
    EXPECT_EQ(boost->displayUnits().toString(), s("pressure:psi"));
    EXPECT_EQ(prefs.sourceUnit(*boost).toString(), s("pressure:kPa")) << "completed with its quantity";

    // "@Base" with a base entry K unlike the source S: both become K.
    prefs.baseUnits()[s("Coolant")] = UnitID(s("temperature:K"));
    prefs.applyUnit(*coolant, UnitID(s("@Base")));
    EXPECT_EQ(coolant->unitsOverride().toString(), s("temperature:K"));
    EXPECT_EQ(coolant->displayUnits().toString(), s("temperature:K"));

    // applyTo takes each scalar's first entry.
    prefs.setSelection(boost, UnitID(s("pressure:bar")));
    const int revision = def.vyn->revision();
    prefs.applyTo(*def.vyn);
    EXPECT_EQ(boost->displayUnits().toString(), s("pressure:bar"));
    EXPECT_GT(def.vyn->revision(), revision) << "the definition hears of it";
}

TEST_F(UnitPreferencesTest, ConvertibilityAndUnitRecords) {
    UnitPreferences prefs = make();
    EXPECT_TRUE(prefs.isSelectionConvertible(*boost)) << "no choice";
    struct Case {
        const char* unit;
        bool convertible;
    };
    const Case cases[] = {{"pressure:psi", true}, {"pressure:kPa", true}, {"@Base", true}, {"", true},
                          {"temperature:F", false}, {"pressure:furlongs", false}};
    for (const Case& c : cases) {
        prefs.setSelection(boost, UnitID(s(c.unit)));
        EXPECT_EQ(prefs.isSelectionConvertible(*boost), c.convertible) << c.unit;
    }
    ASSERT_TRUE(prefs.findUnitRecord(UnitID(s("pressure:psi"))));
    EXPECT_EQ(prefs.findUnitRecord(UnitID(s("pressure:psi")))->symbol, s("psi"));
    EXPECT_FALSE(prefs.findUnitRecord(UnitID(s("pressure:furlongs"))));
}

TEST_F(UnitPreferencesTest, UserDefinedUnitsTravelInTheUserElement) {
    UnitPreferences prefs = make();
    vorn::units::UnitsModel own;
    vorn::units::UnitQuantity& pressure = own.addQuantity(s("pressure"), s("Pressure"));
    pressure.addUnit(vorn::units::Unit(s("Hectopascal"), s("hPa"), s("hPa"), 0.01, 0.0));
    units.setUserUnits(own);
    const String file = temp("own.ZolUnits");
    prefs.save(file);
    const std::string text = read(file);
    EXPECT_NE(text.find("hPa"), std::string::npos) << text;
    EXPECT_EQ(text.find("Kilopascal"), std::string::npos) << "built-in units are not written";

    vorn::units::UnitSystem fresh;
    UnitPreferences other(UnitPreferences::DefinitionSource(), fresh);
    std::vector<vorn::UnitSelection> list;
    ASSERT_EQ(other.loadImpl(file, nullptr, list), UnitPreferences::Loaded);
    EXPECT_TRUE(fresh.current().findUnit(UnitID(s("pressure:hPa"))));
    EXPECT_TRUE(fresh.current().findUnit(UnitID(s("pressure:kPa")))) << "the built-in units stay";
    other.loadImpl(file, nullptr, list);
    int hpa = 0;
    for (const vorn::units::Unit& unit : fresh.current().findQuantity(s("pressure"))->units())
        if (unit.id.unit == s("hPa")) ++hpa;
    EXPECT_EQ(hpa, 1) << "a second load replaces, never duplicates";
}

}  // namespace
