// The definition of a calibration file for a conversion: the texts of the
// failures and the error box of a file that does not load.

#include "app/gui/install/ConversionSources.h"

#include "app/base/core/AutomationBoxes.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

using vorn::String;

TEST(ConversionSources, FailuresToLoadADefinitionAreNamed) {
    const auto text = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return vorn::exceptionText(std::current_exception());
        }
        return String();
    };
    EXPECT_EQ(text([] { throw vorn::Exception(String(L"Definition not installed")); }),
              String(L"Definition not installed"));
    EXPECT_EQ(text([] { throw std::runtime_error("caf\xC3\xA9 broken"); }), String(L"caf\u00E9 broken"));
    EXPECT_EQ(text([] { throw 42; }), String(L"Unspecified Exception"));

    // A file that does not exist: the error box says what its loading threw,
    // and there is no definition.
    const String missing(L"/nonexistent/cal.qcal");
    String loadFailure;
    try {
        vorncom::CalibrationMessages messages;
        vorncom::Calibration::loadFile(missing, messages);
    } catch (...) {
        loadFailure = vorn::exceptionText(std::current_exception());
    }
    ASSERT_FALSE(loadFailure.empty());
    vorn::AutomationCallScope quiet;
    EXPECT_FALSE(vorncom::loadDefinitionOfCalibrationFile(missing, nullptr));
    EXPECT_EQ(vorn::lastAutomationError(), loadFailure);
}
