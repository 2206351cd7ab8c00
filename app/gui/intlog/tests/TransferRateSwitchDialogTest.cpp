// The transfer-rate question of a log download on the real toolkit: what
// it preselects, what each button answers, and how a remembered choice
// answers later questions without a window.
#include "app/gui/intlog/TransferRateSwitchDialog.h"

#include "app/base/intlog/LogDownloadSupport.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

using vorn::String;
using vorncom::Var;
using Driver = vorn::testing_support::ModalDriver<TransferRateSwitchDialog>;

namespace {

// A definition whose rate channel names its rates, or is a plain number.
struct RateWorld {
    // Declared before the calibration, so it is destroyed after it, because members go in reverse
    // order.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    // A plain pointer to the option appended to the definition's list, so use it only while the
    // definition is alive.
    vorncom::Option* rate = nullptr;

    // The default name carries stray spaces on purpose for the checks: the tests look up settings
    // and labels under "Bench ECU", so they pass only when the dialog trims the name.
    explicit RateWorld(bool named, const wchar_t* name = L"  Bench ECU ") {
        vorncom::Vyn* d = definition.get();
        d->setName(String(name));
        calibration = vorncom::Calibration::create(d);
        d->setCalibration(calibration.get());
        rate = static_cast<vorncom::Option*>(
            d->options().append(new vorncom::Option(d, String(L"QVBaudEx"), vorncom::EcuDataRef{0x1400, 4, 0})));
        // Named rates get an enumeration whose texts are the digits of their values, "57600" for
        // 57600, and index 0 picks this first enumeration. The plain form gets limits of 9600 to
        // 230400 instead, which include each rate the tests put into the edit.
        if (named) {
            auto* rates = static_cast<vorncom::Enumeration*>(d->enumerations().append(new vorncom::Enumeration(d)));
            for (uint32_t r : {19200u, 57600u, 115200u}) rates->addEntry(String("%1").arg(int64_t(r)), Var(r));
            rate->setEnumerationIndex(0);
        } else {
            rate->setLimits(Var(uint32_t(9600)), Var(uint32_t(230400)));
        }
        // Differs from the 19200 in request(), so a preselected 57600 shows that the channel's
        // value was taken and not the request's.
        rate->setRaw(Var(uint32_t(57600)));
    }
    // Detaches the calibration while both objects are still held; the member pointers release them
    // only after this body has run.
    ~RateWorld() { definition->setCalibration(nullptr); }

    // Both rates start at 19200, a value no test expects back, so a result of 57600 or 0 must have
    // been written by the question itself.
    vorncom::TransferRateSwitchRequest request() const {
        vorncom::TransferRateSwitchRequest r;
        r.object = rate;
        r.definitionRate = 19200;
        r.rate = 19200;
        return r;
    }
};

class TransferRateSwitch : public ::testing::Test {
protected:
    // The settings object is installed before the accessor that hands it out. The remembered rate
    // is cleared too, since an entry left by an earlier test would answer the question without a
    // window and leave the driver's steps with no dialog.
    void SetUp() override {
        vorn::gui::wx::setAppSettings(&settings);
        vorn::setAppSettingsAccessor([] { return static_cast<vorn::ISettings*>(vorn::gui::wx::appSettingsObject()); });
        qvcore::forgetRate(String(L"Bench ECU"));
    }
    // Undoes SetUp in reverse: the accessor goes before the settings pointer it returns, so it is
    // not left handing out a null object.
    void TearDown() override {
        qvcore::forgetRate(String(L"Bench ECU"));
        vorn::setAppSettingsAccessor(nullptr);
        vorn::gui::wx::setAppSettings(nullptr);
    }
    int32_t stored() const {
        return settings.value(String(L"TransferRateSwitchDialog/Bench ECU/rate"), vorn::Variant()).toInt();
    }

    vorn::Settings settings;
    vorn::testing_support::TestFrame frame{"rate", wxSize(500, 400)};
};

// Only moves the pointer, to the middle of the control: a button at x 100 that is 80 wide is aimed
// at x 140. A failed ASSERT_NE leaves just this lambda, not the test that queued it. The name is
// kept as a bare pointer, so pass a literal.
Driver::Step clickNamed(const char* name) {
    return [name](TransferRateSwitchDialog* d) {
        wxWindow* w = d->FindWindowByName(name, d);
        ASSERT_NE(w, nullptr) << name;
        const wxRect r = w->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    };
}

// Move and press are two separate steps, so the dialog can handle the pointer's arrival before the
// button goes down.
std::vector<Driver::Step> click(const char* name) {
    return {clickNamed(name), [](TransferRateSwitchDialog*) { wxUIActionSimulator().MouseClick(); }};
}

// wxCheckBox::SetValue sends no event, so the choice counts only through the box's state at the
// time a button answers.
Driver::Step tickRemember(bool on) {
    return [on](TransferRateSwitchDialog* d) { d->rememberBox()->SetValue(on); };
}

}  // namespace

TEST_F(TransferRateSwitch, ANamedRateChannelOffersItsNamesWithTheCurrentOrSavedRateChosen) {
    RateWorld w(true);
    int32_t shown = -1;
    // Shared by both blocks below. It writes to the outer variable by reference, so each block
    // reads back the rate its own dialog showed. The ASSERT_NE returns early, which keeps the
    // later lines from using a null combo box.
    std::vector<Driver::Step> look{[&](TransferRateSwitchDialog* d) {
        ASSERT_NE(d->rateCombo(), nullptr);
        EXPECT_EQ(d->rateEdit(), nullptr);
        EXPECT_EQ(d->rateCombo()->GetCount(), 3);
        // Works because the entries are named by their digits; std::stol would throw on a text
        // that does not start with a number.
        shown = int32_t(std::stol(vorn::toStdString(d->rateCombo()->getValueString())));
        EXPECT_EQ(d->GetName(), "TransferRateSwitchDialog");
        EXPECT_EQ(d->FindWindowByName("TransferRateSwitchDialog/mainLabel", d)->GetLabel(), "Switch Data Transfer Rate?");
        EXPECT_EQ(d->rememberBox()->GetLabel(),
                  wxString("Remember this choice for Bench ECU until ") + wxTheApp->GetAppDisplayName() + " is restarted");
        EXPECT_TRUE(d->GetWindowStyleFlag() & wxRESIZE_BORDER);
    }};
    {
        SCOPED_TRACE("nothing saved: the channel's value");
        // A copy, because the second block adds different steps to the same checks.
        std::vector<Driver::Step> steps = look;
        for (auto& s : click("TransferRateSwitchDialog/okButton")) steps.push_back(s);
        // Must exist before the question is asked: that call blocks in the dialog's modal loop,
        // and the driver's steps are what end it.
        Driver driver(steps);
        vorncom::TransferRateSwitchRequest r = w.request();
        EXPECT_TRUE(askTransferRateSwitch(frame.frame, r, w.calibration.get(), {}));
        EXPECT_EQ(shown, 57600);
        EXPECT_EQ(r.rate, 57600u);
        EXPECT_EQ(stored(), 57600);
    }
    {
        SCOPED_TRACE("a saved rate preselects, and the question is still asked");
        // The stored setting and the remembered table are separate memories. The setting only
        // changes the preselection, here 115200 over the channel's 57600, while the table would
        // suppress the question.
        settings.setValue(String(L"TransferRateSwitchDialog/Bench ECU/rate"), vorn::Variant(int32_t(115200)));
        std::vector<Driver::Step> steps = look;
        // Takes the picture before onSwitch() answers, while the dialog is still on screen.
        // wxPATH_MKDIR_FULL also creates missing parent folders.
        steps.push_back([](TransferRateSwitchDialog* d) {
            wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            vorn::testing_support::ScreenPixels(d).image().SaveFile(
                wxString(INTLOG_SCREENSHOT_FOLDER) + "/transfer-rate-switch.png", wxBITMAP_TYPE_PNG);
            d->onSwitch();
        });
        Driver driver(steps);
        vorncom::TransferRateSwitchRequest r = w.request();
        EXPECT_TRUE(askTransferRateSwitch(frame.frame, r, w.calibration.get(), {}));
        EXPECT_EQ(shown, 115200);
        EXPECT_EQ(r.rate, 115200u);
    }
}

TEST_F(TransferRateSwitch, APlainRateChannelShowsTheEditPresetToTheSavedOrCurrentRate) {
    RateWorld w(false);
    struct Case {
        const char* what;
        int32_t saved;  // 0: none stored
        double shown;
    };
    for (const Case c : {Case{"nothing saved", 0, 57600}, Case{"saved", 38400, 38400}}) {
        SCOPED_TRACE(c.what);
        // Each case sets or removes the entry itself, because answering with Switch stores a rate
        // that the next case would otherwise find.
        if (c.saved)
            settings.setValue(String(L"TransferRateSwitchDialog/Bench ECU/rate"), vorn::Variant(c.saved));
        else
            settings.remove(String(L"TransferRateSwitchDialog/Bench ECU/rate"));
        double shown = -1;
        Driver driver({[&](TransferRateSwitchDialog* d) {
            ASSERT_NE(d->rateEdit(), nullptr);
            EXPECT_EQ(d->rateCombo(), nullptr);
            shown = d->rateEdit()->number();
            // Differs from both presets, 57600 and 38400, so a result of 76800 can only have come
            // from the edit.
            d->rateEdit()->setNumber(76800);
            d->onSwitch();
        }});
        vorncom::TransferRateSwitchRequest r = w.request();
        EXPECT_TRUE(askTransferRateSwitch(frame.frame, r, w.calibration.get(), {}));
        EXPECT_DOUBLE_EQ(shown, c.shown);
        EXPECT_EQ(r.rate, 76800u) << "the edit's value";
    }
}

TEST_F(TransferRateSwitch, EachButtonAnswersAndOnlyCancelAbortsTheDownload) {
    RateWorld w(true);
    struct Case {
        const char* what;
        std::vector<Driver::Step> steps;
        bool switched;
        // Expected both in the request and in the settings afterwards. Don't Switch and Cancel
        // both give 0, so only the abort callback tells them apart.
        unsigned rate;
        bool aborted;
    };
    const std::vector<Case> cases{
        {"Switch", click("TransferRateSwitchDialog/okButton"), true, 57600, false},
        {"Don't Switch", click("TransferRateSwitchDialog/dontSwitch"), false, 0, false},
        {"Cancel", click("TransferRateSwitchDialog/cancelButton"), false, 0, true},
        {"close box", {[](TransferRateSwitchDialog* d) { d->Close(); }}, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Switch case stores 57600; removing it lets every case start from the channel's
        // value.
        settings.remove(String(L"TransferRateSwitchDialog/Bench ECU/rate"));
        bool aborted = false;
        Driver driver(c.steps);
        vorncom::TransferRateSwitchRequest r = w.request();
        EXPECT_EQ(askTransferRateSwitch(frame.frame, r, w.calibration.get(), [&] { aborted = true; }), c.switched);
        EXPECT_EQ(r.rate, c.rate);
        EXPECT_EQ(aborted, c.aborted);
        EXPECT_EQ(stored(), int32_t(c.rate)) << "the last choice is stored, 0 after a cancel";
        EXPECT_FALSE(qvcore::findRememberedRate(String(L"Bench ECU"))) << "the box was not ticked";
    }
    // Checked once after the loop, as the geometry key does not contain the ECU name.
    EXPECT_FALSE(settings.value(String(L"TransferRateSwitchDialog/geometry"), vorn::Variant()).toString().empty());
}

// The blocks run in order on one remembered entry: it becomes 0, then 115200, survives a question
// about another ECU, and is finally forgotten. Moving a block changes what the next one finds.
TEST_F(TransferRateSwitch, ARememberedChoiceAnswersWithoutAWindowUntilItIsUnticked) {
    RateWorld w(true);
    {
        SCOPED_TRACE("Don't Switch remembered");
        std::vector<Driver::Step> steps{tickRemember(true)};
        for (auto& s : click("TransferRateSwitchDialog/dontSwitch")) steps.push_back(s);
        Driver driver(steps);
        vorncom::TransferRateSwitchRequest r = w.request();
        EXPECT_FALSE(askTransferRateSwitch(frame.frame, r, w.calibration.get(), {}));
        // A remembered 0 means "don't switch" and is distinct from an empty optional, which means
        // that nothing is remembered and the question is asked.
        EXPECT_EQ(qvcore::findRememberedRate(String(L"Bench ECU")), std::optional<int32_t>(0));
    }
    {
        SCOPED_TRACE("answered from the table: no dialog, the rate kept");
        // No driver exists in this block, so a dialog opened by mistake would have nobody to
        // answer it.
        vorncom::TransferRateSwitchRequest r = w.request();
        EXPECT_FALSE(askTransferRateSwitch(frame.frame, r, w.calibration.get(), {}));
        EXPECT_EQ(r.rate, 0u);
        qvcore::rememberRate(String(L"Bench ECU"), 115200);
        // A fresh request is needed because the previous answer overwrote the rate with 0.
        r = w.request();
        EXPECT_TRUE(askTransferRateSwitch(frame.frame, r, w.calibration.get(), {}));
        EXPECT_EQ(r.rate, 115200u);
    }
    {
        SCOPED_TRACE("another ECU type is still asked");
        RateWorld other(true, L"Other ECU");
        Driver driver(click("TransferRateSwitchDialog/dontSwitch"));
        vorncom::TransferRateSwitchRequest r = other.request();
        EXPECT_FALSE(askTransferRateSwitch(frame.frame, r, other.calibration.get(), {}));
        EXPECT_EQ(Driver::running(), nullptr);
        EXPECT_EQ(qvcore::findRememberedRate(String(L"Bench ECU")), std::optional<int32_t>(115200));
    }
    {
        SCOPED_TRACE("choosing with the box unticked forgets the entry");
        // Built directly, since askTransferRateSwitch would answer from the remembered 115200 and
        // show no box to untick.
        TransferRateSwitchDialog dialog(frame.frame, w.request(), w.calibration.get());
        dialog.rememberBox()->SetValue(false);
        dialog.onDontSwitch();
        EXPECT_FALSE(qvcore::findRememberedRate(String(L"Bench ECU")));
    }
}

TEST_F(TransferRateSwitch, ARequestWithoutARateChannelIsRefused) {
    RateWorld w(true);
    vorncom::TransferRateSwitchRequest r = w.request();
    r.object = nullptr;
    try {
        // The constructor itself must throw, so the failure line after it is reached only when a
        // dialog was made. Another exception type would pass this handler and fail the test.
        TransferRateSwitchDialog dialog(frame.frame, r, w.calibration.get());
        ADD_FAILURE() << "made without a rate channel";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), String("No rate channel provided."));
    }
}
