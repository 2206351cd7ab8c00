/*
 * Saves a history log with a calibration to a file, reads it back and compares both, then reads it
 * again with no way to find the definition. The load depends on two global hooks, the opener that
 * finds a definition by its identity and the calibration image loader. Both are cleared before the
 * test ends; the opener must not outlive def, which it captures by reference.
 */
#include "ecu/definition/gui/CalibrationImageLoader.h"

#include "ecu/definition/EngineHistoryLog.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorncom;

TEST(CalibrationImageLoader, HistoryFilesCarryARealCalibration) {
    test::Definition def;
    setVynOpener([&](const EcuIdentity& id) {
        return id.matches(def.identity) ? vorn::RefCountedGuardedPtr<Vyn>(def.get()) : vorn::RefCountedGuardedPtr<Vyn>();
    });
    installCalibrationImageLoader();

    vorn::RefCountedGuardedPtr<Calibration> cal = Calibration::create(def.get());
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(cal->writeWithState(EcuDataRef{0x1004, 4, 0}, bytes, nullptr, 1));
    // Taken before the log is saved, as the reference for the image of the reloaded calibration.
    std::vector<uint8_t> image;
    ASSERT_EQ(cal->saveToMemory(image, 0), kCalibrationOk);

    vorn::testing_support::TempFolder folder;
    const vorn::String path = vorn::fromNativePath(folder.file("engine.vehl"));
    EngineHistoryLog log;
    const uint8_t history[3] = {9, 8, 7};
    log.setHistory(history, 3);
    log.setCalibration(vorn::RefCountedGuardedPtr<ICalibration>(cal.get()));
    log.save(path, 0);

    EngineHistoryLog back;
    back.load(path, 0);
    ASSERT_TRUE(back.calibration());
    EXPECT_EQ(back.calibration()->vyn(), def.get());
    std::vector<uint8_t> again;
    ASSERT_EQ(back.calibration()->saveToMemory(again, 0), kCalibrationOk);
    EXPECT_EQ(again, image);
    EXPECT_EQ(back.history(), std::vector<uint8_t>({9, 8, 7}));

    // A calibration of a definition nobody knows does not load.
    setVynOpener(nullptr);
    EngineHistoryLog unknown;
    try {
        unknown.load(path, 0);
        // This records a failure without leaving the test, so the loader hook is still cleared
        // below.
        ADD_FAILURE() << "loaded without its definition";
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "Failed to load cal data");
    }
    // A refused load must not leave the file's history behind in the log.
    EXPECT_TRUE(unknown.history().empty());
    setCalibrationImageLoader(nullptr);
}
