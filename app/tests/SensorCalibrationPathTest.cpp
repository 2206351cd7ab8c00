// The sensor calibration view on the program's own start-up, end to end:
// the engineer installs a definition with a coolant sensor (the example's
// ECU with a sensor table over a volts axis table and a user scalar of two
// options shared with a fan threshold), connects to the simulated ECU
// through the real comms engine, reads its calibration and adds the view
// through the work page's Add View > Sensor Calibration, picking the sensor
// table in the object picker. The view shows the sensor's live volts; a
// linear law applied with "Do Not Optimize" puts the computed raw values
// into the simulated ECU's memory and leaves the scaling options alone; a
// preset saved, renamed and picked travels through a layout file of the
// page; and the same file edited by hand to an unknown method warns with
// the view's title while the rest of the page loads.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

// Before any header that brings in X11, whose NoValue macro the XML
// document's flags would meet.
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXmlDoc.h"

#include "app/base/core/StartUpServices.h"
#include "app/base/session/Session.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/controls/SensorCalibrationView.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseSimulatorPort;
using program_runs::clickCentre;
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::note;
using program_runs::runTransaction;
using vorn::String;
using vorn::Variant;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;
namespace fs = std::filesystem;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
constexpr const char* kLayoutVariable = "CALVIX_SENSOR_LAYOUT";

// The example's ECU under a name of its own, with a coolant sensor in the
// free half of its calibration region: 11 u16 volts (0.01 a step) on the
// axis table, 11 u16 temperatures on the sensor table through the user
// scalar "Temp" (its gain and offset two float options, shared with the
// option "Fan On"), and the sensor's live volts beside the example's
// readings.
vorn::RefCountedGuardedPtr<vorncom::Vyn> sensorDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vorncom::VynFileData data;
    vorncom::readVynFile(vorn::fromNativePath(kExampleFolder + "/Example.vyn"), *vyn, data);
    vorncom::Vyn* d = vyn.get();
    d->setName(String(L"SENSORS"));
    vorncom::setDefinitionIdentity(d, vorncom::EcuIdentity::fromNameAndVersion(d->name(), d->version()));
    d->setUnitsModel(&vorn::units::builtinUnits());

    auto* volts = static_cast<vorncom::Parameter*>(
        d->channels().append(new vorncom::Parameter(d, String(L"Coolant Volts"), {0x0066, 2, 0})));
    volts->setMultiplier(Var(0.01));
    volts->setFloatingPoint(true);
    volts->setUnits(vorn::units::UnitID("V", "voltage"));
    auto* axis =
        static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, String(L"Coolant Axis"), {0x1200, 2, 0})));
    axis->xAxis().setCount(11);
    axis->xAxis().setFixedStart(Var(0.0));
    axis->xAxis().setFixedOffset(Var(1.0));
    axis->xAxis().setSourceIndex(volts->vynIndex());
    axis->setMultiplier(Var(0.01));
    axis->setFloatingPoint(true);
    axis->setUnits(vorn::units::UnitID("V", "voltage"));
    auto* sensor =
        static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, String(L"Coolant"), {0x1240, 2, 0})));
    sensor->xAxis().setKind(vorncom::Axis::kFlagged | vorncom::Axis::kTableAxis);
    sensor->xAxis().setSourceIndex(axis->vynIndex());
    sensor->xAxis().setCount(11);
    sensor->setFloatingPoint(true);
    sensor->setUnits(vorn::units::UnitID("C", "temperature"));

    const auto floatOption = [d](const wchar_t* name, uint32_t address) {
        auto* o = static_cast<vorncom::Option*>(
            d->options().append(new vorncom::Option(d, String(name), vorncom::EcuDataRef{address, 4, 0})));
        o->setFloatingRaw(true);
        o->setFloatingPoint(true);
        return o;
    };
    vorncom::Option* gain = floatOption(L"Temp Gain", 0x1280);
    vorncom::Option* offset = floatOption(L"Temp Offset", 0x1284);
    auto* scalar = static_cast<vorncom::UserScalar*>(d->userScalars().append(new vorncom::UserScalar(d)));
    scalar->setName(String(L"Temp"));
    scalar->setEnabled(true);
    scalar->setScalarOptionIndex(gain->vynIndex());
    scalar->setOffsetOptionIndex(offset->vynIndex());
    auto* fan = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, String(L"Fan On"), {0x1288, 2, 0})));
    fan->setUserScalarIndex(scalar->vynIndex());
    fan->setFloatingPoint(true);
    sensor->setUserScalarIndex(scalar->vynIndex());
    d->finishLoad();
    return vyn;
}

std::string number(double value) { return std::to_string(value); }

vorncom::MetaObject* objectNamed(vorncom::Ecu* ecu, const wchar_t* name) {
    return ecu && ecu->vyn() ? ecu->vyn()->findObjectByName(String(name)) : nullptr;
}

double sessionReal(vorncom::Ecu* ecu, const vorncom::MetaObject& object) {
    Var out;
    object.getReal(out, vorncom::SiteIndex::empty(), nullptr, ecu);
    return out.toDouble();
}

// The simulated ECU's memory: the raw big-endian u16 at a site of an
// object, and an object's value written as a raw value.
double simulatorU16(vorncom::Ecu* ecu, const vorncom::MetaObject& object, uint32_t site) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return NAN;
    vorncom::EcuDataRef ref = object.fullDataRef(ecu);
    ref.address += 2 * site;
    ref.size = 2;
    const std::vector<uint8_t> bytes = sim->image().readRange(ref);
    return bytes.size() == 2 ? double((bytes[0] << 8) | bytes[1]) : NAN;
}

double simulatorValue(vorncom::Ecu* ecu, const vorncom::MetaObject& object) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return NAN;
    const std::vector<uint8_t> bytes = sim->image().readRange(object.fullDataRef(ecu));
    return bytes.empty() ? NAN : decodeLiveValue(object, bytes.data(), uint32_t(bytes.size()), ecu).toDouble();
}

void setSimulatorU16(vorncom::Ecu* ecu, const vorncom::MetaObject& object, uint16_t raw) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return;
    const uint8_t bytes[2] = {uint8_t(raw >> 8), uint8_t(raw & 0xFF)};
    sim->image().writeRange(object.fullDataRef(ecu), bytes);
}

// The boxes of the run answered as the engineer answers them; the object
// picker and the rescale question are the steps' own while they drive them.
class SensorAnswers : public program_runs::PromptAnswers {
public:
    static bool& taskDriven() {
        static bool driven = false;
        return driven;
    }

protected:
    bool drivenByStep(wxDialog* dialog) override {
        return (taskDriven() && dynamic_cast<vorn::gui::wx::TaskDialog*>(dialog)) || PromptAnswers::drivenByStep(dialog);
    }
};

vorn::gui::wx::MenuItem* entryLabelled(wxMenu& menu, const std::string& label) {
    for (wxMenuItem* item : menu.GetMenuItems())
        if (program_runs::plain(item->GetItemLabel()) == label) return dynamic_cast<vorn::gui::wx::MenuItem*>(item);
    return nullptr;
}

std::vector<vorn::SensorCalibrationView*> sensorViewsOn(vorn::WorkPage* page) {
    std::vector<vorn::SensorCalibrationView*> out;
    std::vector<vorn::DockComponent*> children;
    page->dockArea().getChildren(children);
    for (vorn::DockComponent* c : children)
        if (auto* docked = dynamic_cast<vorn::DockedWindow*>(c))
            for (const vorn::RCPtr<vorn::DockedWindowInfo>& info : docked->windows().infos())
                if (auto* view = dynamic_cast<vorn::SensorCalibrationView*>(info->window())) out.push_back(view);
    return out;
}

// The page's context menu, Add View > Sensor Calibration, with the table
// picked in the object picker.
vorn::SensorCalibrationView* addThroughThePage(vorn::WorkPage* page, vorncom::MetaObject* table) {
    vorn::gui::wx::MenuPopup menu;
    page->addPageMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    vorn::gui::wx::MenuItem* add = entryLabelled(menu, "Add View");
    wxMenu* views = add ? add->GetSubMenu() : nullptr;
    vorn::gui::wx::MenuItem* entry = views ? entryLabelled(*views, "Sensor Calibration") : nullptr;
    if (!expect(entry && entry->callback(), "the page's Add View menu has Sensor Calibration")) return nullptr;
    using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    program_runs::PromptAnswers::objectPickerDriven() = true;
    bool picked = false;
    {
        Picker driver({[&](VynObjectSelectDialog* d) {
            d->selectObject(table);
            if (!d->hasSelection()) return Picker::stayOnThisStep();
            picked = true;
            clickCentre(d->okButton());
        }});
        entry->callback()();
        runLoopUntil([] { return !Picker::running(); }, 10s);
    }
    program_runs::PromptAnswers::objectPickerDriven() = false;
    expect(picked, "the object picker picks the sensor table");
    vorn::SensorCalibrationView* view = nullptr;
    expect(runLoopUntil([&] {
               const auto views = sensorViewsOn(page);
               view = views.empty() ? nullptr : views.front();
               return view && view->IsShownOnScreen();
           }, 20s),
           "the sensor calibration view shows on the page");
    return view;
}

void savePage(vorn::WorkPage* page, const std::string& path) {
    vorn::ArchiveXmlDoc doc(String::FromUTF8(path.c_str()), vorn::Archive::Save);
    vorn::ArchiveElement element(doc, L"page");
    page->serializeContent(doc);
}

// A new page read from the layout file; the warnings its reading gave.
vorn::WorkPage* readPage(AppMainFrame* frame, const std::string& path, const String& title,
                         std::vector<String>& warnings) {
    vorn::WorkPage* page = frame->documentArea()->addWorkPage(title);
    vorn::ArchiveXmlDoc doc(String::FromUTF8(path.c_str()), vorn::Archive::Load);
    vorn::SignalConnection heard = doc.warnings().connect([&warnings](const String& text) { warnings.push_back(text); });
    vorn::SessionArchiveScope session(doc, frame->session());
    vorn::WindowArchiveScope window(doc, static_cast<wxWindow*>(page));
    if (!expect(doc.openChild(L"page"), "the layout file holds the page")) return page;
    page->serializeContent(doc);
    return page;
}

std::vector<std::string> presetNames(vorn::SensorCalibrationView& view) {
    std::vector<std::string> out;
    for (const auto& p : view.presetStore().items) out.push_back(p->name.utf8_string());
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Picks the preset as the user does, in the combo.
bool pickPreset(vorn::SensorCalibrationView& view, const String& name) {
    vorn::SensorCalibrationPresetModel& list = view.presetList();
    for (int row = 0; row < list.count(); ++row)
        if (list.items[std::size_t(row)]->name == name) {
            view.presetSelector()->setCurrentIndex(list.index(row, 0, vorn::rootIndex()));
            view.presetSelector()->notifyCurrent();
            return true;
        }
    return false;
}

void sensorRun(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(sensorDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read");
    vorncom::Ecu* ecu = mediator->calibration();
    vorncom::MetaObject* sensor = objectNamed(ecu, L"Coolant");
    vorncom::MetaObject* axis = objectNamed(ecu, L"Coolant Axis");
    vorncom::MetaObject* volts = objectNamed(ecu, L"Coolant Volts");
    vorncom::MetaObject* gain = objectNamed(ecu, L"Temp Gain");
    vorncom::MetaObject* fan = objectNamed(ecu, L"Fan On");
    if (!expect(sensor && axis && volts && gain && fan, "the definition has the coolant sensor")) return;
    // The sensor's scaling starts as one degree a count, the fan at 90.
    gain->setReal(Var(1.0), vorncom::SiteIndex::empty(), 2, ecu);
    fan->setRaw(Var(uint16_t(90)), vorncom::SiteIndex::empty(), 2, ecu);
    expect(runLoopUntil([&] { return simulatorValue(ecu, *gain) == 1.0; }, 20s),
           "the gain reaches the simulated ECU: " + number(simulatorValue(ecu, *gain)));

    vorn::MainDocumentPanel* area = frame->documentArea();
    if (!expect(area != nullptr, "the document area is there")) return;
    vorn::WorkPage* page = area->addWorkPage(String("Sensors"));
    if (!expect(runLoopUntil([&] { return area->currentWorkPage() == page && page->IsShownOnScreen(); }, 10s),
                "the new page is shown"))
        return;
    vorn::SensorCalibrationView* view = addThroughThePage(page, sensor);
    if (!view) return;
    expect(view->sensorTable() == sensor, "the view calibrates the picked table");
    expect(view->title() == String("Coolant Calibration"), "the view is titled by its table: " +
                                                                view->title().utf8_string());

    // The sensor's live volts, as the simulated ECU reads them.
    setSimulatorU16(ecu, *volts, 123);
    expect(runLoopUntil([&] { return view->inputValueLabel()->GetLabel().Contains("1.23"); }, 30s),
           "In shows the simulated ECU's 1.23 V: " + view->inputValueLabel()->GetLabel().utf8_string());

    // A line of 32 degrees a volt from 40 at 0 V, over 0 to 5 V.
    view->setMethod(Variant(String("Linear")));
    view->setInputMax(Variant(5.0));
    view->setMultiplier(Variant(32.0));
    view->setOffset(Variant(40.0));
    String question;
    SensorAnswers::taskDriven() = true;
    {
        using TaskDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::TaskDialog>;
        std::vector<TaskDriver::Step> steps{
            [&question](vorn::gui::wx::TaskDialog* d) { question = d->contentLabel()->GetLabel(); }};
        for (TaskDriver::Step& step : TaskDriver::clickId(vorn::SensorCalibrationView::kDoNotOptimize))
            steps.push_back(std::move(step));
        TaskDriver driver(std::move(steps));
        clickCentre(view->applyButton());
        runLoopUntil([&] { return !question.IsEmpty() && !TaskDriver::running(); }, 20s);
    }
    SensorAnswers::taskDriven() = false;
    expect(question.Contains("Fan On"), "Apply asks before rescaling the fan threshold: " + question.utf8_string());
    expect(runLoopUntil([&] { return !view->applyShownChanged(); }, 20s), "the Apply went through");
    const auto written = [&] {
        for (uint32_t i = 0; i < 11; ++i)
            if (simulatorU16(ecu, *axis, i) != 50.0 * i || simulatorU16(ecu, *sensor, i) != 40.0 + 16.0 * i) return false;
        return true;
    };
    expect(runLoopUntil(written, 30s), "the simulated ECU holds the computed raw values: axis site 10 " +
                                           number(simulatorU16(ecu, *axis, 10)) + ", sensor site 10 " +
                                           number(simulatorU16(ecu, *sensor, 10)));
    expect(sessionReal(ecu, *gain) == 1.0 && simulatorValue(ecu, *gain) == 1.0,
           "Do Not Optimize leaves the gain: session " + number(sessionReal(ecu, *gain)) + ", ECU " +
               number(simulatorValue(ecu, *gain)));
    expect(std::abs(sessionReal(ecu, *fan) - 90.0) < 1e-9, "the fan threshold keeps its degrees");

    // A preset kept, renamed and picked, through a layout file of the page.
    expect(view->addPresetNamed(String("linear")), "the description is kept as a preset");
    view->setMultiplier(Variant(30.0));
    expect(view->addPresetNamed(String("flatter")), "a second preset is kept");
    expect(view->renamePreset(0, String("coolant 32")), "the first preset is renamed");
    expect(pickPreset(*view, String("coolant 32")) && view->multiplierEdit()->value() == 32.0,
           "picking the renamed preset brings its line back: " + number(view->multiplierEdit()->value()));
    const std::string layout = program_runs::environment(kLayoutVariable);
    savePage(page, layout);
    std::vector<String> warnings;
    vorn::WorkPage* reread = readPage(frame, layout, String("Reread"), warnings);
    const std::vector<vorn::SensorCalibrationView*> copies = sensorViewsOn(reread);
    if (!expect(copies.size() == 1, "the layout brings the view back")) return;
    vorn::SensorCalibrationView* copy = copies.front();
    expect(warnings.empty(), "the layout reads without warnings");
    expect(copy->sensorTable() == sensor, "the view is bound to the sensor table again");
    expect(presetNames(*copy) == std::vector<std::string>{"coolant 32", "flatter"},
           "the presets come back in order: " + joined(presetNames(*copy)));
    expect(pickPreset(*copy, String("flatter")) && copy->type() == vorn::SensorCalibrationLinear &&
               copy->multiplierEdit()->value() == 30.0,
           "the read preset loads its line: " + number(copy->multiplierEdit()->value()));

    // The file edited by hand: the stored method of the table and the first
    // preset's an unknown one; another view beside it on the page.
    std::ifstream in(layout);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The preset's text is JSON, its quotes escaped or not.
    std::string linear = "\"Linear\"", cubic = "\"Cubic\"";
    size_t at = text.find(linear);
    if (at == std::string::npos) {
        linear = "&quot;Linear&quot;";
        cubic = "&quot;Cubic&quot;";
        at = text.find(linear);
    }
    if (!expect(at != std::string::npos, "the layout holds the preset's method: " + text.substr(0, 2000))) return;
    text.replace(at, linear.size(), cubic);
    std::ofstream(layout, std::ios::trunc) << text;
    ecu->setValue(String("sensor_cal/Coolant/method"), Variant(String("Cubic")));
    warnings.clear();
    vorn::WorkPage* edited = readPage(frame, layout, String("Edited"), warnings);
    const std::vector<vorn::SensorCalibrationView*> editedViews = sensorViewsOn(edited);
    if (!expect(editedViews.size() == 1, "the edited layout brings the view back")) return;
    vorn::SensorCalibrationView* hand = editedViews.front();
    std::string heard;
    for (const String& w : warnings) heard += w.utf8_string() + " | ";
    expect(warnings.size() == 1 && warnings[0].Contains("Coolant Calibration") &&
               warnings[0].Contains("Unknown calibration type: Cubic"),
           "one warning names the view and the method: " + heard);
    expect(hand->sensorTable() == sensor && presetNames(*hand).size() == 2,
           "the rest of the layout loads: table bound, " + std::to_string(presetNames(*hand).size()) + " presets");
    const vorn::SensorCalibrationType before = hand->type();
    pickPreset(*hand, String("coolant 32"));
    expect(hand->type() == before, "the edited preset stops loading at its method");
    program_runs::saveScreenshot(frame, "sensor-calibration-path.png");
    note("the sensor run reached its end");
    mediator->setModified(false);
}

class SensorApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<SensorAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) sensorRun(frame);
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(program_runs::chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(SensorCalibrationPath, ALinearLawReachesTheSimulatedEcuAndPresetsTravelWithTheLayout) {
    vorn::testing_support::TempFolder home{"sensor-path"};
    fs::create_directories(home.file("files"));
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = sensorDefinition();
    const std::vector<uint8_t> bytes = vorncom::writeVyn(*definition, vorncom::VynFileData());
    const std::string vyn = home.file("files/sensors.vyn");
    std::ofstream(vyn, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string archive = home.file("files/sensors.ZolEcudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(vyn), vorn::fromNativePath(archive)));
    const program_runs::RunResult result = program_runs::runChild(
        home, "sensor", {archive}, {std::string(kLayoutVariable) + "=" + home.file("files/sensor-page.xml")});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the sensor run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        // The program's scripts run on V8, as the calvix executable has them.
        setScriptPlatform(&engineScriptPlatform());
        wxApp::SetInstance(new SensorApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
