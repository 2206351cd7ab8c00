// Aspect files: values read from a calibration, written to both aspect
// extensions and read back, damaged files refused without touching the
// aspect, and an aspect's values written into a session as one undo step.

#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vorncom {
namespace {

using test::Definition;
using vorn::String;

String wide(const std::string& utf8) { return vorn::fromNativePath(utf8); }

// The map "Fuel" (4 x 3, one byte a site) of the fixture's definition.
MetaObject* fuelMap(const Definition& def) { return def->findObject(kObjMap, String(L"Fuel")); }

void fillMap(const Definition& def, ICalibration* cal, int base) {
    MetaObject* map = fuelMap(def);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            ASSERT_TRUE(map->setReal(Var(double(base + int(x + 4 * y))), SiteIndex{x, y}, MetaObject::kSetterMode, cal));
}

std::vector<double> mapValues(const Definition& def, ICalibration* cal) {
    std::vector<double> out;
    MetaObject* map = fuelMap(def);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            Var real;
            map->getReal(real, SiteIndex{x, y}, nullptr, cal);
            out.push_back(real.toDouble());
        }
    return out;
}

std::vector<std::string> texts(const std::vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(vorn::toUtf8(s));
    return out;
}

TEST(CalibrationAspectFile, ValuesReadFromACalibrationSurviveBothExtensionsAndComeBackAsOneUndoStep) {
    Definition def;
    Ecu ecu;
    ecu.setVyn(def.get());
    ecu.newCalibration();
    fillMap(def, &ecu, 10);

    CalibrationAspect aspect;
    aspect.add(kObjMap, String(L"Fuel"));
    aspect.setIdentity(def->identity());
    aspect.setDescription(String(L"Warm idle & <cold> start"));
    aspect.setTabFile(String(L"<page title=\"Fuel\">\n  <view/>\n</page>"));
    std::vector<String> warnings;
    aspect.readValues(def.get(), &ecu, warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(aspect.entries().size(), 1u);
    ASSERT_TRUE(aspect.entries()[0].item);
    EXPECT_EQ(aspect.entries()[0].item->values.size(), 12u);
    EXPECT_EQ(aspect.entries()[0].item->dims.count(), 2);

    vorn::testing_support::TempFolder folder("aspect-file");
    for (const char* name : {"fuel.ZolAspectx", "fuel.ZolAspect"}) {
        SCOPED_TRACE(name);
        const String path = wide(folder.file(name));
        aspect.save(path);
        EXPECT_NE(folder.get(name).find("calibration_aspect"), std::string::npos);
        CalibrationAspect read;
        EXPECT_TRUE(read.load(path, warnings));
        EXPECT_TRUE(warnings.empty()) << vorn::toUtf8(warnings.empty() ? String() : warnings[0]);
        EXPECT_TRUE(read == aspect);
        EXPECT_EQ(read.description(), aspect.description());
        EXPECT_EQ(read.tabFile(), aspect.tabFile());
        EXPECT_TRUE(read.identity() == def->identity());

        // Another calibration state, then the aspect's values back.
        vorn::CommandHistory history;
        ecu.setUndoHandler(&history);
        fillMap(def, &ecu, 100);
        history.clear();
        EXPECT_EQ(read.applyTo(def.get(), &ecu, warnings, &history), 12);
        EXPECT_TRUE(warnings.empty());
        std::vector<double> expected;
        for (int i = 0; i < 12; ++i) expected.push_back(10 + i);
        EXPECT_EQ(mapValues(def, &ecu), expected);
        EXPECT_EQ(history.entries().size(), 1u);
        history.undo();
        EXPECT_EQ(mapValues(def, &ecu)[5], 105.0);
        history.redo();
        EXPECT_EQ(mapValues(def, &ecu), expected);
        ecu.setUndoHandler(nullptr);
    }
}

TEST(CalibrationAspectFile, UnknownNamesAndOtherShapesAreWarningsAndTheRestIsWritten) {
    Definition def;
    Ecu ecu;
    ecu.setVyn(def.get());
    ecu.newCalibration();
    fillMap(def, &ecu, 0);

    const auto item = [](const wchar_t* name, Dimensions dims, std::vector<double> values,
                         std::vector<String> alt = {}) {
        auto out = std::make_shared<CalibrationAspectItem>();
        out->name = String(name);
        out->dims = dims;
        out->altNames = std::move(alt);
        for (double v : values) {
            out->values.push_back(Var(v));
            out->valueTexts.push_back(Var(v).toString());
        }
        return out;
    };
    std::vector<double> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(50 + i);
    CalibrationAspect aspect;
    aspect.addItem(kObjMap, item(L"Missing", Dimensions{4, 3}, twelve));
    aspect.addItem(kObjMap, item(L"Fuel", Dimensions{2, 2}, {1, 2, 3, 4}));
    aspect.addItem(kObjTable, item(L"Fuel", Dimensions{4, 3}, twelve));
    // Found under its other name.
    aspect.addItem(kObjMap, item(L"OldFuel", Dimensions{4, 3}, twelve, {String(L"Gone"), String(L"Fuel")}));

    std::vector<String> warnings;
    EXPECT_EQ(aspect.applyTo(def.get(), &ecu, warnings), 12);
    const std::vector<std::string> seen = texts(warnings);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find("\"Missing\" is not in the calibration"), std::string::npos);
    EXPECT_NE(seen[1].find("\"Fuel\" has different dimensions"), std::string::npos);
    EXPECT_NE(seen[2].find("\"Fuel\" is not in the calibration"), std::string::npos);
    EXPECT_EQ(mapValues(def, &ecu), twelve);

    // Nothing to write into gives one warning, never a crash.
    warnings.clear();
    EXPECT_EQ(aspect.applyTo(def.get(), nullptr, warnings), 0);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(CalibrationAspectFile, DamagedFilesAreRefusedAndLeaveTheAspectAsItWas) {
    vorn::testing_support::TempFolder folder("aspect-damaged");
    struct Case {
        const char* what;
        const char* content;  // null: no file at all
    };
    const Case cases[] = {
        {"no file", nullptr},
        {"an empty file", ""},
        {"not XML", "values = [ 1 2 3 ]"},
        {"cut off", "<calibration_aspect version=\"1\"><group kind=\"10\"><item name=\"Fuel\""},
        {"another document", "<layout><page/></layout>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.content) folder.put("bad.ZolAspectx", c.content);
        else std::filesystem::remove(folder.file("bad.ZolAspectx"));
        CalibrationAspect aspect;
        aspect.add(kObjTable, String(L"Kept"));
        aspect.setDescription(String(L"before"));
        const CalibrationAspect before = aspect;
        std::vector<String> warnings;
        try {
            aspect.load(wide(folder.file("bad.ZolAspectx")), warnings);
            ADD_FAILURE() << "read without an error";
        } catch (const vorn::Exception& error) {
            EXPECT_NE(vorn::toUtf8(error.message()).find("bad.ZolAspectx"), std::string::npos)
                << vorn::toUtf8(error.message());
        }
        EXPECT_TRUE(aspect == before);
        EXPECT_EQ(aspect.description(), String(L"before"));
    }
    // A file that cannot be written says which, and nothing is left behind.
    CalibrationAspect aspect;
    aspect.add(kObjTable, String(L"Kept"));
    const String unwritable = wide(folder.file("no-such-folder/x.ZolAspectx"));
    try {
        aspect.save(unwritable);
        ADD_FAILURE() << "saved without an error";
    } catch (const vorn::Exception& error) {
        EXPECT_NE(vorn::toUtf8(error.message()).find("Cannot save the aspect file"), std::string::npos)
            << vorn::toUtf8(error.message());
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("no-such-folder")));
}

TEST(CalibrationAspectFile, OddPartsOfAReadableFileAreSkippedWithAWarningEach) {
    vorn::testing_support::TempFolder folder("aspect-odd");
    folder.put("odd.ZolAspectx",
               "<calibration_aspect version=\"1\">"
               "<identity>{not json</identity>"
               "<group kind=\"3\"><item name=\"Channel\"/></group>"
               "<group kind=\"10\">"
               "<item dims=\"[2]\"><values>[ 1 2 ]</values></item>"
               "<item name=\"Broken\" dims=\"[2]\"><values>[ 1 + 2 ]</values></item>"
               "<item name=\"Fuel\" dims=\"[2, 2]\" units=\"ms\" alt=\"F1;F2\"><values>[ 1 2;\n 3 4 ]</values></item>"
               "</group>"
               "<group kind=\"7\"><item name=\"Mode\"/></group>"
               "</calibration_aspect>");
    CalibrationAspect aspect;
    std::vector<String> warnings;
    EXPECT_TRUE(aspect.load(wide(folder.file("odd.ZolAspectx")), warnings));
    const std::vector<std::string> seen = texts(warnings);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NE(seen[0].find("identity"), std::string::npos);
    EXPECT_NE(seen[1].find("unknown kind (3)"), std::string::npos);
    EXPECT_NE(seen[2].find("without a name"), std::string::npos);
    EXPECT_NE(seen[3].find("\"Broken\" was skipped"), std::string::npos);

    ASSERT_EQ(aspect.entries().size(), 2u);
    const CalibrationAspect::Entry& fuel = aspect.entries()[0];
    EXPECT_EQ(fuel.kind, int(kObjMap));
    ASSERT_TRUE(fuel.item);
    EXPECT_EQ(fuel.item->units[0], String(L"ms"));
    EXPECT_EQ(fuel.item->altNames, (std::vector<String>{String(L"F1"), String(L"F2")}));
    ASSERT_EQ(fuel.item->values.size(), 4u);
    EXPECT_EQ(fuel.item->values[2].toDouble(), 3.0);
    EXPECT_EQ(aspect.entries()[1].kind, int(kObjOption));
    EXPECT_FALSE(aspect.entries()[1].item);
    EXPECT_TRUE(aspect.contains(kObjOption, String(L"Mode")));
}

// A small file whose item claims a shape of 16,777,215 values reads at once
// and takes room for its literals only; a place the list leaves empty, or
// fills with an empty text, keeps the cell's value when the aspect is
// applied.
TEST(CalibrationAspectFile, PartialListsReadBoundedAndEmptyPlacesWriteNothing) {
    vorn::testing_support::TempFolder folder("aspect-partial");
    const std::string huge =
        "<calibration_aspect version=\"1\"><group kind=\"10\">"
        "<item name=\"Huge\" dims=\"[5592405, 3]\"><values>[ 1 2 3;; 4 ]</values></item>"
        "</group></calibration_aspect>";
    ASSERT_LE(huge.size(), 185u);
    folder.put("huge.ZolAspectx", huge);
    folder.put("partial.ZolAspectx",
               "<calibration_aspect version=\"1\"><group kind=\"10\">"
               "<item name=\"Fuel\" dims=\"[4, 3]\"><values>[ 1 2 3 4; 5 \"\" 7; 9 10 11 12 ]</values></item>"
               "</group></calibration_aspect>");
    {
        CalibrationAspect aspect;
        std::vector<String> warnings;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(aspect.load(wide(folder.file("huge.ZolAspectx")), warnings));
        aspect.save(wide(folder.file("huge-again.ZolAspectx")));
        CalibrationAspect again;
        ASSERT_TRUE(again.load(wide(folder.file("huge-again.ZolAspectx")), warnings));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(warnings.empty());
        ASSERT_EQ(aspect.entries().size(), 1u);
        const CalibrationAspectItem& item = *aspect.entries()[0].item;
        EXPECT_EQ(item.values.size(), 16777215u);
        EXPECT_EQ(item.values.keptCount(), 4u);
        EXPECT_EQ(item.values[2 * 5592405].toDouble(), 4.0);
        EXPECT_TRUE(item.values[3].isUndefined());
        EXPECT_TRUE(again == aspect);
        EXPECT_LT(std::filesystem::file_size(folder.file("huge-again.ZolAspectx")), 1024u);
    }

    CalibrationAspect aspect;
    std::vector<String> warnings;
    ASSERT_TRUE(aspect.load(wide(folder.file("partial.ZolAspectx")), warnings));
    EXPECT_TRUE(warnings.empty());
    Definition def;
    Ecu ecu;
    ecu.setVyn(def.get());
    ecu.newCalibration();
    fillMap(def, &ecu, 100);
    EXPECT_EQ(aspect.applyTo(def.get(), &ecu, warnings), 10);
    EXPECT_TRUE(warnings.empty()) << vorn::toUtf8(warnings.front());
    const std::vector<double> expected = {1, 2, 3, 4, 5, 105, 7, 107, 9, 10, 11, 12};
    EXPECT_EQ(mapValues(def, &ecu), expected);
}

}  // namespace
}  // namespace vorncom
