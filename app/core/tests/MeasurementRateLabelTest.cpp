// The frame's measurement-rate button relabels itself when the stored
// fastest rate changes, and only then.
#include "app/core/MeasurementRate.h"
#include "framework/core/Settings.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using vorn::String;

TEST(MeasurementRateLabel, AChangedIntervalRelabelsTheButtonAndAnUnchangedOneLeavesIt) {
    vorn::Settings settings;
    vorn::gui::wx::setAppSettings(&settings);
    const String key(MeasurementRateDialog::kSettingKey);
    settings.setValue(key, vorn::Variant(10.0));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rate", wxPoint(40, 40), wxSize(300, 120));
    auto* button = new MeasurementRateButton(frame);
    EXPECT_EQ(button->GetLabel(), "100 Hz");

    struct Case {
        double interval;
        const char* label;
    };
    for (const Case& c : {Case{3.0, "333.3 Hz"}, Case{4.0, "250 Hz"}, Case{0.0, "Max Rate"}, Case{10.0, "100 Hz"}}) {
        settings.setValue(key, vorn::Variant(c.interval));
        vorn::gui::wx::SettingsChangedEvent::broadcast(frame);
        EXPECT_EQ(button->GetLabel(), c.label) << c.interval;
    }

    // Another setting changed: the interval is as it was, the label is not
    // touched (a label set meanwhile stays).
    button->SetLabel("marker");
    settings.setValue(String("port/other"), vorn::Variant(1));
    vorn::gui::wx::SettingsChangedEvent::broadcast(frame);
    EXPECT_EQ(button->GetLabel(), "marker");

    vorn::gui::wx::setAppSettings(nullptr);
    frame->Destroy();
    vorn::testing_support::runLoopFor(20ms);
}

}  // namespace
