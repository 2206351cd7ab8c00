// The sensor calibration view on a real work page under Xvfb, over a
// definition built in code (an 11-site coolant table over a volts axis
// table): the new view's description, the method combo and its block,
// the description saved with the calibration and read back, the table
// setting's reading, the resistance unit switch, a new table's keys, a
// linear law applied into the calibration, an unknown method met while a
// layout loads, and the work page's creator.

#include "app/gui/controls/SensorCalibrationView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/controls/SensorTableEditorPanel.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/graphs/TableEditorDialog.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/ScriptedView.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/extension/ExtensionHooks.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Variant.h"
#include "framework/gui/chart/Chart2D.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/gui/UnitSelector.h"
#include "logdata/maths/gui/MathScriptPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include <wx/filename.h>
#include <wx/sizer.h>

#include <chrono>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;
using vorncom::Var;
using Pairs = std::vector<std::pair<double, double>>;

// Turns the points into plain doubles so that a test can compare them with a literal list. The
// order of the entries is kept, so a comparison also checks how the view sorted them.
Pairs pairsOf(const vorncom::FunctionTable& table) {
    Pairs out;
    for (const auto& e : table.entries) out.emplace_back(e.key.toDouble(), e.value.toDouble());
    return out;
}

// Null and Empty both count as "no value". A string does not, so the "(absent)" text that stored()
// gives for a missing key is not taken for a stored null.
bool isNull(const Variant& v) { return v.type() == Variant::Null || v.type() == Variant::Empty; }

// The item-grid world with a coolant sensor: a table of temperatures (0.1 a
// step) over an axis table of volts (0.01 a step), 11 sites, and a second
// sensor table of its own name; the calibration is the session's.
struct SensorViewWorld {
    // The order matters: the axis table has to exist before sensorOver() can take its index as the
    // source of a sensor's axis, and both sensors share that one axis. An Apply through either
    // sensor view therefore works on the same breakpoints.
    SensorViewWorld() {
        vorncom::Vyn* d = w.definition.get();
        d->setUnitsModel(&units::builtinUnits());
        axis = table(L"Coolant Axis", 0x1300);
        axis->xAxis().setCount(11);
        axis->xAxis().setFixedStart(Var(0.0));
        axis->xAxis().setFixedOffset(Var(1.0));
        axis->xAxis().setSourceIndex(w.coolant->vynIndex());
        axis->setMultiplier(Var(0.01));
        axis->setFloatingPoint(true);
        axis->setUnits(units::UnitID("V", "voltage"));
        // The breakpoints are read through the sensor's channel: its
        // scaling gives them their volts.
        volts = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, String(L"Coolant Volts"), {0x8010, 2, 0})));
        volts->setMultiplier(Var(0.01));
        volts->setFloatingPoint(true);
        volts->setUnits(units::UnitID("V", "voltage"));
        // Replaces the coolant channel set as the source above, so the breakpoints are read with
        // the volts channel's 0.01 a step and its unit V.
        axis->xAxis().setSourceIndex(volts->vynIndex());
        sensor = sensorOver(L"Coolant", 0x1340);
        second = sensorOver(L"Intake Air", 0x1380);
        // Ties the definition to this world's calibration. The destructor takes the link back,
        // because the calibration goes away with the world.
        d->setCalibration(&w.ecu);

        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // The views go first, while the session, the definition and the calibration they work on still
    // exist: the members are destroyed only after this body has run.
    ~SensorViewWorld() {
        frame.frame->DestroyChildren();
        w.definition->setCalibration(nullptr);
    }

    // The definition's list receives the new table, and the pointer that append gives back is the
    // one to use. The addresses the callers pass lie 0x40 bytes apart, which keeps the tables
    // clear of each other.
    vorncom::Table* table(const wchar_t* name, uint32_t address) {
        vorncom::Vyn* d = w.definition.get();
        return static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, String(name), {address, 2, 0})));
    }
    // Needs the axis member to be set. The sensor has no breakpoints of its own: its x axis is
    // flagged as a table axis and points at the shared volts table, with the same 11 sites.
    vorncom::Table* sensorOver(const wchar_t* name, uint32_t address) {
        vorncom::Table* t = table(name, address);
        t->xAxis().setKind(vorncom::Axis::kFlagged | vorncom::Axis::kTableAxis);
        t->xAxis().setSourceIndex(axis->vynIndex());
        t->xAxis().setCount(11);
        t->setMultiplier(Var(0.1));
        t->setFloatingPoint(true);
        t->setUnits(units::UnitID("C", "temperature"));
        return t;
    }

    // A view made by its registered name, on the session and the page.
    SensorCalibrationView* make() {
        // Goes through the registry by name, as a loaded layout would have to, so a missing
        // registration shows here. The function returns a value, which rules out the ASSERT
        // macros; it reports the failure, returns null and leaves it to the caller to stop.
        auto* view =
            dynamic_cast<SensorCalibrationView*>(ViewRegistry::instance().create(String("SensorCalibrationView"), page));
        EXPECT_NE(view, nullptr) << "registered as \"SensorCalibrationView\"";
        if (!view) return nullptr;
        view->setSession(&session);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("Sensor"), view->icon(), 0));
        page->addWindow(docked.get());
        docked->setGeometry(10, 10, 500, 500, 3);
        page->dockArea().applyGeometry();
        return view;
    }
    // Binds the table only after make() has given the view its session and its place on the page.
    // A null from make() is passed on, so callers check the result before they use it.
    SensorCalibrationView* add(vorncom::MetaObject* object) {
        SensorCalibrationView* view = make();
        if (view) view->setChannel(object);
        return view;
    }

    // Reads a setting straight from the calibration, past the view, under "sensor_cal/", the
    // table's name and the setting's name, for example "sensor_cal/Coolant/method". The default
    // text "(absent)" tells a key that was never written from one written without a value.
    Variant stored(const char* table, const char* name) {
        return w.ecu.value(String("sensor_cal/") + table + "/" + name, Variant(String("(absent)")));
    }
    // Gives the stored steps, not the scaled value: 5 V in the axis table at 0.01 a step reads as
    // 500.
    double raw(vorncom::MetaObject* object, uint32_t site) {
        return object->getRaw(vorncom::SiteIndex({site}), nullptr, &w.ecu).toDouble();
    }

    // The order of the members is the order of their lifetimes: the session takes the address of
    // w.ecu, so w has to be built before it and destroyed after it.
    tables_test::ItemGridWorld w;
    Session session{&w.ecu, nullptr, Session::kPrivate};
    testing_support::TestFrame frame{"sensor calibration view", wxSize(560, 560)};
    WorkPage* page = nullptr;
    vorncom::Parameter* volts = nullptr;
    vorncom::Table* axis = nullptr;
    vorncom::Table* sensor = nullptr;
    vorncom::Table* second = nullptr;
};

TEST(SensorCalibrationView, ANewViewDescribesTheDefaultTable) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.make();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->type(), SensorCalibrationTable);
    EXPECT_EQ(view->method().toString(), String("Table"));
    EXPECT_EQ(pairsOf(*view->functionTable()), (Pairs{{0, 0}, {100, 100}}));
    // Asks the edits and not inputMin() or multiplier(): under the Table method those report null,
    // while the hidden edits already hold the defaults that the Linear and Function methods start
    // from.
    EXPECT_DOUBLE_EQ(view->inputMinEdit()->value(), 0.0);
    EXPECT_DOUBLE_EQ(view->inputMaxEdit()->value(), 10.0);
    EXPECT_DOUBLE_EQ(view->multiplierEdit()->value(), 1.0);
    EXPECT_DOUBLE_EQ(view->offsetEdit()->value(), 0.0);
    EXPECT_EQ(view->codeEditor()->text(), String("(1.0 * X) + 0.0"));
    EXPECT_FALSE(view->showResistance());
    EXPECT_FALSE(view->convertResistanceBox()->IsShown());
    EXPECT_FALSE(view->pullupEdit()->IsShown());
    EXPECT_DOUBLE_EQ(view->acceptableAxisError, 5.0);
    EXPECT_DOUBLE_EQ(view->acceptableTableError, 5.0);
    PropertyModel& model = *view->propertyModel();
    // The two limits can be reached as fields and as properties; both ways have to give the same
    // 5.0.
    for (const char* key : {"acceptable_axis_error", "acceptable_table_error"}) {
        Property* p = model.findProperty(String(key));
        ASSERT_NE(p, nullptr) << key;
        EXPECT_DOUBLE_EQ(p->valueVariant().toDouble(), 5.0) << key;
    }
    for (const char* key : {"sensor_table", "input_a2d_option", "output_channel", "output_channel2", "interpolate_output",
                            "optimize_scaling", "lower_headroom", "upper_headroom", "show_resistance"})
        EXPECT_NE(model.findProperty(String(key)), nullptr) << key;

    // The combo lists the methods by name in alphabetical order, so the default, Table, is its
    // last entry and a row number says nothing about the method's type value.
    std::vector<String> listed;
    for (int i = 0; i < view->typeSelector()->GetCount(); ++i) listed.push_back(view->typeSelector()->itemText(i));
    EXPECT_EQ(listed, (std::vector<String>{String("Function"), String("Linear"), String("Table")}));
    EXPECT_TRUE(view->tableEditor()->IsShown());
    EXPECT_FALSE(view->codeEditor()->IsShown());
}

// Every control answers for its entry of the help ("SensorCalibrationView/"
// and its name) and keeps its own tool tip.
TEST(SensorCalibrationView, EachControlAnswersForItsHelpEntry) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.make();
    ASSERT_NE(view, nullptr);
    std::set<std::string> answered;
    // A std::function, because the walk calls itself: the controls may sit in nested panels, so
    // the direct children alone would not do. Windows without a help id are passed over but still
    // searched.
    std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            const std::string id = helpIdOf(child);
            if (!id.empty()) answered.insert(id);
            collect(child);
        }
    };
    collect(view);
    const char* names[] = {"presetLabel", "presetSelector", "typeLabel", "typeSelector", "showTableButton",
                           "inputUnitLabel", "inputUnitSelector", "convertResistance", "pullupLabel",
                           "pullupResistance", "pullupOhms", "outputUnitLabel", "outputUnitSelector", "tableEditor",
                           "inputMinLabel", "inputMin", "inputMaxLabel", "inputMax", "multiplierLabel", "multiplier",
                           "offsetLabel", "offset", "codeLabel", "codeEditor", "codeErrorLabel", "chart",
                           "reloadButton", "inputValueLabel", "inputValue", "outputValueLabel", "outputValue",
                           "applyButton"};
    for (const char* name : names) {
        const std::string id = std::string("SensorCalibrationView/") + name;
        // Two separate conditions: some control in the view carries the id, and the help's own
        // table knows it. Either can fail alone, for instance when a control is renamed on one
        // side only.
        EXPECT_TRUE(answered.count(id)) << id;
        EXPECT_NE(HelpIds::instance().find(id), nullptr) << id;
    }
    EXPECT_FALSE(view->convertResistanceBox()->GetToolTipText().empty()) << "the control keeps its tip";
}

TEST(SensorCalibrationView, EachMethodShowsItsBlockAndReadsNullOutsideIt) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.make();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* method;
        bool table, minMax, line, code;
    };
    // A new view starts with Table, so Linear comes first to make each row a real change of
    // method. Table comes last because the check after the loop expects the view to be left on it.
    const Case cases[] = {
        {"Linear", false, true, true, false},
        {"Function", false, true, false, true},
        {"Table", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        view->setMethod(Variant(String(c.method)));
        EXPECT_EQ(view->method().toString(), String(c.method));
        EXPECT_EQ(view->tableEditor()->IsShown(), c.table);
        EXPECT_EQ(view->inputMinEdit()->IsShown(), c.minMax);
        EXPECT_EQ(view->multiplierEdit()->IsShown(), c.line);
        EXPECT_EQ(view->codeEditor()->IsShown(), c.code);
        // The getters answer null for a setting that the current method does not use. This is what
        // later lets a saved description hold nulls for the blocks that are hidden.
        EXPECT_EQ(isNull(view->table()), !c.table);
        EXPECT_EQ(isNull(view->inputMin()), !c.minMax);
        EXPECT_EQ(isNull(view->inputMax()), !c.minMax);
        EXPECT_EQ(isNull(view->multiplier()), !c.line);
        EXPECT_EQ(isNull(view->offset()), !c.line);
        EXPECT_EQ(isNull(view->function()), !c.code);
    }
    // The name is matched exactly: "linear " differs from "Linear" in its case and its trailing
    // blank. The throw has to come before any change, so the view is still on Table afterwards.
    EXPECT_THROW(view->setMethod(Variant(String("linear "))), Exception);
    EXPECT_EQ(view->type(), SensorCalibrationTable) << "an unknown name leaves the method";
}

TEST(SensorCalibrationView, ALinearDescriptionIsKeptWithTheCalibrationUnderTheTablesName) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->setMethod(Variant(String("Linear")));
    view->setMultiplier(Variant(2.0));
    view->setOffset(Variant(1.0));
    // Sets a function although the method is Linear. The save must not keep it: below, the stored
    // "function" is null and not "x * 3".
    view->setFunction(Variant(String("x * 3")));
    view->saveToDefinition();
    EXPECT_EQ(f.stored("Coolant", "method").toString(), String("Linear"));
    EXPECT_DOUBLE_EQ(f.stored("Coolant", "multiplier").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(f.stored("Coolant", "offset").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(f.stored("Coolant", "input_max").toDouble(), 10.0);
    // The keys of the unused blocks are written too, with a null. A key that was not written would
    // come back as the text "(absent)", which isNull() refuses, so the check tells the two apart.
    for (const char* name : {"table", "function"}) {
        const Variant v = f.stored("Coolant", name);
        EXPECT_TRUE(isNull(v)) << name << " is written, without a value";
    }

    // A second view over the same table reads it all back; the nulls leave
    // its points and give the default function.
    SensorCalibrationView* copy = f.make();
    ASSERT_NE(copy, nullptr);
    // The copy gets points and a function of its own before it is bound, so the checks can tell
    // what a stored null does: the points stay as set here, while "x + 7" gives way to the default
    // function.
    copy->setTable(Variant(String("[[1,2],[3,4],[5,6]]")));
    copy->setFunction(Variant(String("x + 7")));
    copy->setChannel(f.sensor);
    EXPECT_EQ(copy->type(), SensorCalibrationLinear);
    EXPECT_DOUBLE_EQ(copy->multiplierEdit()->value(), 2.0);
    EXPECT_DOUBLE_EQ(copy->offsetEdit()->value(), 1.0);
    EXPECT_EQ(pairsOf(*copy->functionTable()), (Pairs{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(copy->codeEditor()->text(), String("(1.0 * X) + 0.0"));
}

TEST(SensorCalibrationView, ATableSettingNeedsTwoUsablePoints) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.make();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* text;
        Pairs expected;
    };
    // Points put back before each case, so that a refused text is seen to leave {0, 0}, {100, 100}
    // and not the result of the case before.
    RCPtr<vorncom::FunctionTable> defaultPoints(new vorncom::FunctionTable());
    defaultPoints->entries = {{Var(0.0), Var(0.0)}, {Var(100.0), Var(100.0)}};
    // An entry counts only if it is a pair of numbers, and at least two must remain. In
    // "[[1,1],7,[2,2,2],[3,3]]" the 7 and the triple are dropped and two pairs are left, so the
    // text is taken; "[[5,5]]" leaves one and changes nothing. Accepted points end up sorted by
    // input, as {0, 2} before {10, 1} shows.
    const Case cases[] = {
        {"[[10,1],[0,2]]", {{0, 2}, {10, 1}}},
        {"[[5,5]]", {{0, 0}, {100, 100}}},
        {"[[1,1],7,[2,2,2],[3,3]]", {{1, 1}, {3, 3}}},
        {"not json", {{0, 0}, {100, 100}}},
        {"{\"a\":1}", {{0, 0}, {100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        view->tableEditor()->setTable(defaultPoints);
        view->setTable(Variant(String(c.text)));
        EXPECT_EQ(pairsOf(*view->functionTable()), c.expected);
    }
}

TEST(SensorCalibrationView, TheResistanceSwitchSwapsTheRememberedInputUnits) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->inputUnitSelector()->units().unit, String("V")) << "the axis's unit";
    // Showing the resistance controls and converting are two switches. This one only reveals the
    // box and the pull-up edit; the input unit changes when setConvertResistance() is called.
    view->propertyModel()->findProperty(String("show_resistance"))->setValueVariant(Variant(true));
    EXPECT_TRUE(view->convertResistanceBox()->IsShown());
    EXPECT_TRUE(view->pullupEdit()->IsShown());
    EXPECT_EQ(view->inputUnitSelector()->units().unit, String("V")) << "the box is still off";

    view->setConvertResistance(Variant(true));
    EXPECT_EQ(view->inputUnitSelector()->units().unit, String("ohm"));
    EXPECT_EQ(view->inputUnitSelector()->units().quantity, String("resistance"));
    view->setConvertResistance(Variant(false));
    EXPECT_EQ(view->inputUnitSelector()->units().unit, String("V")) << "back to the axis's unit";

    // The view remembers one input unit for each state of the box. With the box off, setting both
    // shows only the voltage unit, mV; kohm waits until the box is switched on. The text is the
    // quantity and the unit, with a colon between them.
    view->setInputUnit(Variant(String("voltage:mV")));
    view->setInputUnitResistance(Variant(String("resistance:kohm")));
    EXPECT_EQ(view->inputUnitSelector()->units().unit, String("mV"));
    view->setConvertResistance(Variant(true));
    EXPECT_EQ(view->inputUnitSelector()->units().unit, String("kohm"));
    view->setConvertResistance(Variant(false));
    EXPECT_EQ(view->inputUnitSelector()->units().unit, String("mV")) << "the remembered voltage unit";
}

TEST(SensorCalibrationView, ANewTableUsesItsOwnKeys) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->saveToDefinition();
    EXPECT_EQ(f.stored("Coolant", "method").toString(), String("Table"));
    // Saving for one table must not touch the other's keys. At this point nothing has been saved
    // for "Intake Air", so even its method key is missing.
    EXPECT_EQ(f.stored("Intake Air", "method").toString(), String("(absent)"));
    view->setChannel(f.second);
    view->setMethod(Variant(String("Function")));
    view->saveToDefinition();
    EXPECT_EQ(f.stored("Intake Air", "method").toString(), String("Function"));
    EXPECT_EQ(f.stored("Coolant", "method").toString(), String("Table")) << "the first table's keys are left";
}

TEST(SensorCalibrationView, ALinearLawIsAppliedIntoTheCalibrationAndKeptWithIt) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    // A freshly bound view already counts as changed: its default description is not what the
    // calibration holds. Only a successful Apply clears this.
    EXPECT_TRUE(view->applyShownChanged());
    // With the optimization on, Apply could choose other multipliers, and the raw values expected
    // below hold only for 0.01 and 0.1 a step.
    view->propertyModel()->findProperty(String("optimize_scaling"))->setValueVariant(Variant(false));
    view->setMethod(Variant(String("Linear")));
    view->setMultiplier(Variant(2.0));
    view->setOffset(Variant(1.0));
    const SensorCalibrationResult result = view->apply();
    ASSERT_TRUE(result.ok) << result.message.ToStdString();
    // The default input range of 0 to 10 over 11 sites puts site i at i volts. For i = 3 that is 3
    // V, raw 300, and 2 * 3 + 1 = 7 degrees, raw 70.
    for (uint32_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.raw(f.axis, i), 100.0 * i) << "volts at 0.01 a step";
        EXPECT_EQ(f.raw(f.sensor, i), 10.0 * (2 * i + 1)) << "degrees at 0.1 a step";
    }
    EXPECT_FALSE(view->applyShownChanged());
    EXPECT_EQ(f.stored("Coolant", "method").toString(), String("Linear")) << "saved after the Apply";

    // "abc" is no headroom. The failure comes back in the result with the offending text in its
    // message, and site 10 still holds the 210 steps, 21 degrees, of the first Apply.
    view->propertyModel()->findProperty(String("lower_headroom"))->setValueVariant(Variant(String("abc")));
    const SensorCalibrationResult bad = view->apply();
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.message.Find("abc"), wxNOT_FOUND) << bad.message.ToStdString();
    EXPECT_EQ(f.raw(f.sensor, 10), 210.0) << "a refused Apply writes nothing";
}

TEST(SensorCalibrationView, AnUnknownStoredMethodWarnsWithTheTitleAndTheLayoutGoesOn) {
    SensorViewWorld f;
    testing_support::TempFolder folder{"sensor-view-layout"};
    const String path = String::FromUTF8((folder.path() / "page.xml").string().c_str());
    {
        SensorCalibrationView* view = f.add(f.sensor);
        ASSERT_NE(view, nullptr);
        // A title of its own, so that the warning can be checked to name the view it is about.
        view->setTitle(String("Coolant Sensor"));
        view->propertyModel()->findProperty(String("upper_headroom"))->setValueVariant(Variant(String("5%")));
        // The archive and its root element live only to the end of this block, so the writing is
        // finished before the file is looked for and opened again.
        ArchiveXmlDoc out(path, Archive::Save);
        ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    ASSERT_TRUE(wxFileName::FileExists(path));
    // As a hand edit of the store would leave it.
    f.w.ecu.setValue(String("sensor_cal/Coolant/method"), Variant(String("Cubic")));
    // A value that differs from the default 0.0. Had the load gone on to the settings behind the
    // unknown method, the edit would show 3.0 at the end of the test.
    f.w.ecu.setValue(String("sensor_cal/Coolant/input_min"), Variant(3.0));

    SensorCalibrationView* copy = f.make();
    ASSERT_NE(copy, nullptr);
    std::vector<String> warnings;
    {
        // The warning handler and the session have to be in place before serialize(): the one to
        // hear the warning, the other so that the stored reference to the table can be resolved.
        // Both are tied to objects that live to the end of this block.
        ArchiveXmlDoc in(path, Archive::Load);
        SignalConnection heard = in.warnings().connect([&warnings](const String& text) { warnings.push_back(text); });
        SessionArchiveScope scope(in, &f.session);
        ASSERT_TRUE(in.openChild(L"view"));
        // Unlike setMethod(), which throws for an unknown name, loading a layout turns the same
        // error into a warning. The table and the headroom property are still read, so one bad
        // setting does not cost the user the page.
        ASSERT_NO_THROW(copy->serialize(in));
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].Find("Coolant Sensor"), wxNOT_FOUND) << warnings[0].ToStdString();
    EXPECT_NE(warnings[0].Find("Unknown calibration type: Cubic"), wxNOT_FOUND) << warnings[0].ToStdString();
    EXPECT_EQ(copy->sensorTable(), f.sensor) << "the layout went on loading";
    EXPECT_EQ(copy->upperHeadroom, String("5%"));
    EXPECT_DOUBLE_EQ(copy->inputMinEdit()->value(), 0.0) << "the load stopped at the method";
}

TEST(SensorCalibrationView, ThePagesCreatorBindsThePickedTable) {
    SensorViewWorld f;
    AppView* made = nullptr;
    // The creator does in one call what make(), setChannel() and a title would do: the title is
    // built from the table's name, and the output unit comes from the table, C here.
    DockedViewPtr docked = createSensorCalibrationView(&f.session, f.page, f.sensor, &made);
    ASSERT_TRUE(docked);
    auto* view = dynamic_cast<SensorCalibrationView*>(made);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->sensorTable(), f.sensor);
    EXPECT_EQ(view->title(), String("Coolant Calibration"));
    EXPECT_EQ(view->outputUnitSelector()->units().unit, String("C"));
    EXPECT_TRUE(view->icon().hasSource());
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Works for the store and for the combo's list alike, and keeps the model's order, so the tests
// can compare both against literal names.
std::vector<String> presetNames(SensorCalibrationPresetModel& model) {
    std::vector<String> out;
    for (const auto& p : model.items) out.push_back(p->name);
    return out;
}

// "(none)" means that no entry is current at all. The blank entry is a preset too, with an empty
// name, and comes back as "".
String shownPreset(SensorCalibrationView& view) {
    SensorCalibrationPresetPtr p = view.currentPreset();
    return p ? p->name : String("(none)");
}

// Picks the entry as the user's choice in the combo does.
void pick(SensorCalibrationView& view, const String& name) {
    // Looks in the combo's list, where a name occurs once, and not in the store, where it may
    // occur several times.
    SensorCalibrationPresetModel& list = view.presetList();
    for (int row = 0; row < list.count(); ++row) {
        if (list.items[std::size_t(row)]->name != name) continue;
        // Setting the index only moves the combo; notifyCurrent() then reports the choice, which
        // is what makes the view load the preset. Without the second call the description would
        // stay as it was.
        view.presetSelector()->setCurrentIndex(list.index(row, 0, rootIndex()));
        view.presetSelector()->notifyCurrent();
        return;
    }
    // Marks the test as failed but lets it go on, as the caller has no result to check.
    ADD_FAILURE() << "no preset " << name.ToStdString();
}

TEST(SensorCalibrationPresets, TheStoreKeepsTheOrderAndTheComboListsNamesOnceInOrder) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(presetNames(view->presetList()), (std::vector<String>{String("")})) << "the blank entry alone";
    // An empty name is refused, since the blank entry of the combo already uses it.
    EXPECT_FALSE(view->addPresetNamed(String()));
    ASSERT_TRUE(view->addPresetNamed(String("b")));
    view->setMethod(Variant(String("Linear")));
    ASSERT_TRUE(view->addPresetNamed(String("a")));
    EXPECT_EQ(shownPreset(*view), String("a")) << "the new preset is shown";
    // Changes the description before the name "a" is used again, so the two presets called "a" are
    // kept from different states of the view.
    view->setMultiplier(Variant(3.0));
    ASSERT_TRUE(view->addPresetNamed(String("a")));
    // The store holds b, a, a as they were added. The list puts the blank entry first, sorts the
    // names and takes the last of equal ones, so its row 1 is the very object at index 2 of the
    // store.
    EXPECT_EQ(presetNames(view->presetStore()), (std::vector<String>{String("b"), String("a"), String("a")}));
    EXPECT_EQ(presetNames(view->presetList()), (std::vector<String>{String(""), String("a"), String("b")}));
    EXPECT_EQ(view->presetList().items[1], view->presetStore().items[2]) << "the later a is listed";
}

TEST(SensorCalibrationPresets, PickingAPresetLoadsItAndEditsFollowTheCombo) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->setMethod(Variant(String("Linear")));
    view->setMultiplier(Variant(2.0));
    view->setOffset(Variant(1.0));
    ASSERT_TRUE(view->addPresetNamed(String("two and one")));
    // Moves away from the stored description, so that picking the preset has something to bring
    // back.
    view->setMethod(Variant(String("Table")));
    EXPECT_EQ(shownPreset(*view), String("")) << "a description no preset holds shows the blank entry";

    pick(*view, String("two and one"));
    EXPECT_EQ(view->type(), SensorCalibrationLinear);
    EXPECT_DOUBLE_EQ(view->multiplierEdit()->value(), 2.0);
    EXPECT_DOUBLE_EQ(view->offsetEdit()->value(), 1.0);
    EXPECT_EQ(shownPreset(*view), String("two and one"));

    // An edit through the control moves the combo to the blank entry.
    view->offsetEdit()->setValue(4.0);
    EXPECT_EQ(shownPreset(*view), String(""));
    // The combo follows a comparison of the whole description with the presets, not a mark that
    // something was edited: offset 4 matches none, and going back to 1 matches "two and one"
    // again.
    view->offsetEdit()->setValue(1.0);
    EXPECT_EQ(shownPreset(*view), String("two and one")) << "back to the preset's description";
}

TEST(SensorCalibrationPresets, APresetOfAnotherTableTurnsOnlyTheResistanceOff) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->setMethod(Variant(String("Linear")));
    view->setMultiplier(Variant(7.0));
    // The keys in the text carry the table's name, "sensor_cal/Coolant/...", which is why a view
    // over another table finds none of its own settings in it. Settings that are null under the
    // current method are missing, here the table's points.
    const String coolantJson = view->descriptionJson();
    EXPECT_NE(coolantJson.Find("sensor_cal/Coolant/multiplier"), wxNOT_FOUND) << coolantJson.ToStdString();
    EXPECT_EQ(coolantJson.Find("sensor_cal/Coolant/table"), wxNOT_FOUND) << "null settings are left out";

    SensorCalibrationView* other = f.add(f.second);
    ASSERT_NE(other, nullptr);
    other->propertyModel()->findProperty(String("show_resistance"))->setValueVariant(Variant(true));
    // The box has to be on beforehand, or its being switched off by the foreign preset could not
    // be seen.
    other->setConvertResistance(Variant(true));
    const String before = other->descriptionJson();
    other->applyPresetJson(coolantJson);
    EXPECT_FALSE(other->convertResistance().toBool());
    // The expected text is the earlier one with this single setting flipped, so any other setting
    // that the preset altered would make the comparison fail.
    String expected = before;
    expected.Replace("\"sensor_cal/Intake Air/convert_resistance\":true", "\"sensor_cal/Intake Air/convert_resistance\":false");
    EXPECT_EQ(other->descriptionJson(), expected) << "nothing else changed";
    EXPECT_EQ(other->type(), SensorCalibrationTable);
    // Valid JSON, but an array where an object of settings is needed. It is refused with an
    // exception and not quietly ignored like the foreign keys above.
    EXPECT_THROW(other->applyPresetJson(String("[1]")), ArchiveException);
}

TEST(SensorCalibrationPresets, RenamingNeedsANewName) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->addPresetNamed(String("first")));
    // The name must differ from those in the store, and the preset's own current name counts as
    // taken. An empty name and a row beyond the single preset are refused as well, without
    // changing the store.
    EXPECT_FALSE(view->renamePreset(0, String("first")));
    EXPECT_FALSE(view->renamePreset(0, String()));
    EXPECT_FALSE(view->renamePreset(3, String("x")));
    EXPECT_EQ(presetNames(view->presetStore()), (std::vector<String>{String("first")}));
    EXPECT_TRUE(view->renamePreset(0, String("second")));
    EXPECT_EQ(presetNames(view->presetList()), (std::vector<String>{String(""), String("second")}));
    EXPECT_EQ(shownPreset(*view), String("second")) << "the description still matches it";
    // Takes rows of the store, where the blank entry does not exist: row 0 is the preset "second",
    // although the combo lists it in row 1.
    view->removePresets({0});
    EXPECT_EQ(presetNames(view->presetList()), (std::vector<String>{String("")}));
}

TEST(SensorCalibrationPresets, PresetsTravelWithTheLayoutFile) {
    SensorViewWorld f;
    testing_support::TempFolder folder{"sensor-presets-layout"};
    const String path = String::FromUTF8((folder.path() / "page.xml").string().c_str());
    const String noPresets = String::FromUTF8((folder.path() / "none.xml").string().c_str());
    std::vector<String> kept;
    {
        SensorCalibrationView* view = f.add(f.sensor);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->addPresetNamed(String("table")));
        view->setMethod(Variant(String("Function")));
        view->setFunction(Variant(String("x * x")));
        ASSERT_TRUE(view->addPresetNamed(String("square")));
        // Name and data are joined into one text per preset, so the comparison after loading
        // covers the contents and the order together.
        for (const auto& p : view->presetStore().items) kept.push_back(p->name + "=" + p->data);
        ArchiveXmlDoc out(path, Archive::Save);
        ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    {
        // A second layout whose view element holds a title and nothing else, so it has no place
        // for presets at all. That is not the same as a layout with an empty list of them.
        ArchiveXmlDoc out(noPresets, Archive::Save);
        ArchiveElement root(out, L"view");
        ArchiveElement title(out, L"title");
    }
    SensorCalibrationView* copy = f.make();
    ASSERT_NE(copy, nullptr);
    {
        ArchiveXmlDoc in(path, Archive::Load);
        SessionArchiveScope scope(in, &f.session);
        ASSERT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
    }
    std::vector<String> read;
    for (const auto& p : copy->presetStore().items) read.push_back(p->name + "=" + p->data);
    EXPECT_EQ(read, kept);
    EXPECT_EQ(presetNames(copy->presetList()), (std::vector<String>{String(""), String("square"), String("table")}));
    // Picking a loaded preset shows that its data still works as a description, beyond being equal
    // as text.
    pick(*copy, String("square"));
    EXPECT_EQ(copy->type(), SensorCalibrationFunction);
    EXPECT_EQ(copy->codeEditor()->text(), String("x * x"));

    {
        ArchiveXmlDoc in(noPresets, Archive::Load);
        SessionArchiveScope scope(in, &f.session);
        ASSERT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
    }
    EXPECT_EQ(copy->presetStore().count(), 2) << "no presets element leaves the presets";
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The coolant table shown in degrees through a user scalar whose gain and
// offset are float options, shared with a fan threshold.
struct ScaledSensorWorld : SensorViewWorld {
    // Runs after the base world is complete, so the sensor exists and the calibration is already
    // linked when the values are written. The sensor's multiplier goes from 0.1 to 1.0, which
    // leaves the scaling to the user scalar alone.
    ScaledSensorWorld() {
        vorncom::Vyn* d = w.definition.get();
        // The raw data of these options is floating point too, so a gain as small as 160 / 65535
        // can be stored. The two addresses lie four bytes apart, and the fan threshold follows
        // directly after them.
        const auto floatOption = [d](const char* name, uint32_t address) {
            auto* o = static_cast<vorncom::Option*>(
                d->options().append(new vorncom::Option(d, String(name), vorncom::EcuDataRef{address, 4, 0})));
            o->setFloatingRaw(true);
            o->setFloatingPoint(true);
            return o;
        };
        gain = floatOption("Temp Gain", 0x13C0);
        offset = floatOption("Temp Offset", 0x13C4);
        scalar = static_cast<vorncom::UserScalar*>(d->userScalars().append(new vorncom::UserScalar(d)));
        scalar->setName(String("Temp"));
        scalar->setEnabled(true);
        scalar->setScalarOptionIndex(gain->vynIndex());
        scalar->setOffsetOptionIndex(offset->vynIndex());
        fan = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, String("Fan On"), {0x13C8, 2, 0})));
        fan->setUserScalarIndex(scalar->vynIndex());
        fan->setFloatingPoint(true);
        sensor->setMultiplier(Var(1.0));
        sensor->setUserScalarIndex(scalar->vynIndex());
        // Gain 1 and offset 0 make the user scalar neutral at the start, so the fan threshold's
        // raw 90 reads as 90 degrees. Changing the scalar without rewriting the raw value would
        // move that threshold.
        gain->setReal(Var(1.0), vorncom::SiteIndex::empty(), 2, &w.ecu);
        offset->setReal(Var(0.0), vorncom::SiteIndex::empty(), 2, &w.ecu);
        fan->setRaw(Var(uint16_t(90)), vorncom::SiteIndex::empty(), 2, &w.ecu);
    }
    // For items without sites, such as the options, hence the empty site index. The value comes
    // back after scaling by the user scalar.
    double real(const vorncom::MetaObject& o) {
        Var v;
        o.getReal(v, vorncom::SiteIndex::empty(), nullptr, &w.ecu);
        return v.toDouble();
    }
    vorncom::UserScalar* scalar = nullptr;
    vorncom::Option* gain = nullptr;
    vorncom::Option* offset = nullptr;
    vorncom::Option* fan = nullptr;
};

using TaskDriver = testing_support::ModalDriver<gui::wx::TaskDialog>;

// Describes a line from 40 degrees at 0 V to 32 * 5 + 40 = 200 degrees at 5 V. The span of 160
// degrees is what the rescaled gain in the test is derived from. Returns null if the view could
// not be made.
SensorCalibrationView* linearOverFive(ScaledSensorWorld& f) {
    SensorCalibrationView* view = f.add(f.sensor);
    if (!view) return nullptr;
    view->setMethod(Variant(String("Linear")));
    view->setInputMax(Variant(5.0));
    view->setMultiplier(Variant(32.0));
    view->setOffset(Variant(40.0));
    return view;
}

TEST(SensorCalibrationApply, TheRescaleQuestionNamesTheItemsAndEachAnswerIsKept) {
    struct Case {
        const char* name;
        int answer;
        bool written;
        double gain;  // after the Apply
    };
    // Only "Rescale All" changes the gain: 160 degrees over the 65535 steps of a 16-bit value
    // gives about 0.00244 a step. "Do Not Optimize" still writes the table, with the gain left at
    // 1, and a cancel writes nothing.
    const Case cases[] = {
        {"Rescale All", SensorCalibrationView::kRescaleAll, true, 160.0 / 65535.0},
        {"Do Not Optimize", SensorCalibrationView::kDoNotOptimize, true, 1.0},
        {"Cancel", wxID_CANCEL, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScaledSensorWorld f;
        SensorCalibrationView* view = linearOverFive(f);
        ASSERT_NE(view, nullptr);
        String content;
        // The text has to be read in the first step, as the steps appended after it press the
        // button and end the dialog. The string is captured by reference and so is declared before
        // the driver that fills it.
        std::vector<TaskDriver::Step> steps{
            [&content](gui::wx::TaskDialog* d) { content = d->contentLabel()->GetLabel(); }};
        for (TaskDriver::Step& step : TaskDriver::clickId(c.answer)) steps.push_back(std::move(step));
        // Has to be set up before apply(), which does not return until the question is answered:
        // nothing after that call could press a button.
        TaskDriver driver(std::move(steps));
        const SensorCalibrationResult result = view->apply();
        EXPECT_NE(content.Find("The following items will be rescaled:"), wxNOT_FOUND) << content.ToStdString();
        EXPECT_NE(content.Find("Fan On\n"), wxNOT_FOUND) << content.ToStdString();
        EXPECT_EQ(result.ok, c.written) << result.message.ToStdString();
        EXPECT_NEAR(f.real(*f.gain), c.gain, 1e-6);
        // The fan option shares the scalar but not the table. After a rescale its raw value must
        // have been rewritten to keep 90 degrees; 0.01 leaves room for rounding to a step of about
        // 0.0024.
        EXPECT_NEAR(f.real(*f.fan), 90.0, 0.01) << "the threshold keeps its degrees";
        // "Do Not Optimize" answers for this one Apply. The property is left on, so the next Apply
        // may ask again.
        EXPECT_TRUE(view->optimizeScaling) << "the property stays on";
        if (c.written) {
            EXPECT_EQ(f.raw(f.axis, 10), 500.0) << "5 V at 0.01 a step";
            Var top;
            f.sensor->getReal(top, vorncom::SiteIndex({10}), nullptr, &f.w.ecu);
            // Site 10 is the 5 V end of the line, 200 degrees. Unscaled, 200 is a whole number of
            // steps and must be met exactly; after a rescale it may fall slightly beside it.
            EXPECT_NEAR(top.toDouble(), 200.0, c.answer == SensorCalibrationView::kRescaleAll ? 1.0 : 1e-9);
            EXPECT_FALSE(view->applyShownChanged());
        } else {
            // The caller can tell a cancel from a failure only by the message: both have ok false,
            // but a failure explains itself.
            EXPECT_TRUE(result.message.IsEmpty()) << "a cancel is no error";
            EXPECT_EQ(f.raw(f.sensor, 10), 0.0) << "nothing written";
            EXPECT_TRUE(view->applyShownChanged());
        }
    }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(SensorCalibrationChart, RangesFollowTheDescription) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.make();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        std::function<void(SensorCalibrationView&)> describe;
        double xMin, xMax, yMin, yMax;
    };
    const Case cases[] = {
        {"the default table", [](SensorCalibrationView&) {}, -10, 110, 0, 100},
        {"a line", [](SensorCalibrationView& v) {
             v.setMethod(Variant(String("Linear")));
             v.setMultiplier(Variant(2.0));
             v.setOffset(Variant(1.0));
         }, -1, 11, 1, 21},
        {"a falling line with swapped ends", [](SensorCalibrationView& v) {
             // The method is still Linear from the case before. The ends are given the wrong way
             // round and the slope is negative, yet both axes must run from low to high: -1 to 11,
             // and -10 to 0.
             v.setInputMin(Variant(10.0));
             v.setInputMax(Variant(0.0));
             v.setMultiplier(Variant(-1.0));
             v.setOffset(Variant(0.0));
         }, -1, 11, -10, 0},
        {"a function", [](SensorCalibrationView& v) {
             // The span of 4 gives a margin of 0.4 on each side. The outputs run from 1 - 2 * 3 =
             // -5 to 1 + 2 * 3 = 7, and the lower-case x is accepted as the input.
             v.setMethod(Variant(String("Function")));
             v.setInputMin(Variant(-2.0));
             v.setInputMax(Variant(2.0));
             v.setFunction(Variant(String("1 - x * 3")));
         }, -2.4, 2.4, -5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.describe(*view);
        view->updateChart();
        EXPECT_NEAR(view->chartXAxis().min, c.xMin, 1e-9);
        EXPECT_NEAR(view->chartXAxis().max, c.xMax, 1e-9);
        EXPECT_NEAR(view->chartYAxis().min, c.yMin, 1e-9);
        EXPECT_NEAR(view->chartYAxis().max, c.yMax, 1e-9);
    }
    // With a bound table the titles take the form "In [" and a unit, as the next test checks; this
    // view was made without one.
    EXPECT_EQ(view->chartXAxis().title, String("Input")) << "no table, no unit";
}

TEST(SensorCalibrationChart, TheTableMappingsInvertEachOtherOverTheWholeDomain) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    // The gaps of 40 and 60 are unequal on purpose: with even spacing, a mapping that just scaled
    // the index would pass as well.
    view->setTable(Variant(String("[[0,5],[40,25],[100,85]]")));
    view->updateChart();
    // An index counts points: 0, 1 and 2 are the inputs 0, 40 and 100, and fractions lie between
    // neighbours. The list also covers one whole step beyond either end, where the inverse has to
    // hold too.
    for (double s : {-1.0, -0.5, 0.0, 0.25, 1.0, 1.5, 2.0, 2.5, 3.0}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(view->inputToIndex(view->indexToInput(s)), s, 1e-9);
    }
    // The steps beyond the ends cover the chart's margin, a tenth of the span of 100: index -1 is
    // input -10 and index 3 is 110. Inside, 1.5 is halfway from 40 to 100, input 70 and output 25
    // + 30 = 55.
    EXPECT_DOUBLE_EQ(view->indexToInput(-1.0), -10.0);
    EXPECT_DOUBLE_EQ(view->indexToInput(1.5), 70.0);
    EXPECT_DOUBLE_EQ(view->indexToInput(3.0), 110.0);
    EXPECT_DOUBLE_EQ(view->indexToOutput(1.5), 55.0);
    EXPECT_DOUBLE_EQ(view->indexToOutput(-1.0), 5.0) << "outside the points the ends hold";
    EXPECT_NE(view->chartXAxis().title.Find("In ["), wxNOT_FOUND) << view->chartXAxis().title.ToStdString();
    EXPECT_NE(view->chartYAxis().title.Find("Out ["), wxNOT_FOUND) << view->chartYAxis().title.ToStdString();
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(SensorCalibrationReload, AMatchingPresetIsShownAndOtherwiseTheTableIsReadBack) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->propertyModel()->findProperty(String("optimize_scaling"))->setValueVariant(Variant(false));
    view->setMethod(Variant(String("Linear")));
    view->setMultiplier(Variant(2.0));
    view->setOffset(Variant(1.0));
    ASSERT_TRUE(view->apply().ok);
    ASSERT_TRUE(view->addPresetNamed(String("written")));
    view->setMultiplier(Variant(5.0));
    ASSERT_TRUE(view->addPresetNamed(String("other")));
    // The presets are compared with what the calibration holds, not with what the view shows.
    // "written" is the applied line; "other" has multiplier 5 and was kept but not applied, and it
    // is also the view's present description, hence the difference below.
    EXPECT_FALSE(view->presetDiffers(*view->presetStore().items[0]));
    EXPECT_TRUE(view->presetDiffers(*view->presetStore().items[1]));
    EXPECT_TRUE(view->calibrationDiffers());

    // The current preset already matches: nothing changes.
    pick(*view, String("written"));
    // The whole description is kept as text, so a reload that changed any setting would show, not
    // only one that changed the preset's name.
    const String before = view->descriptionJson();
    view->reloadFromCalibration();
    EXPECT_EQ(shownPreset(*view), String("written"));
    EXPECT_EQ(view->descriptionJson(), before);

    // Another preset matches: it is shown and loaded.
    pick(*view, String("other"));
    EXPECT_DOUBLE_EQ(view->multiplierEdit()->value(), 5.0);
    // The view shows "other" while the calibration still holds the line of "written", so the
    // reload has to search the store and not only look at the current preset.
    view->reloadFromCalibration();
    EXPECT_EQ(shownPreset(*view), String("written"));
    EXPECT_DOUBLE_EQ(view->multiplierEdit()->value(), 2.0);
    EXPECT_FALSE(view->calibrationDiffers());

    // None matches: the table comes back as points, a straight line
    // simplified to its ends.
    view->removePresets({0, 1});
    view->reloadFromCalibration();
    EXPECT_EQ(view->type(), SensorCalibrationTable);
    // The 11 sites all lie on 2x + 1, so the points between the ends carry nothing and are
    // dropped. What stays is 0 to 1 and 10 to 21, enough to reproduce each site.
    EXPECT_EQ(pairsOf(*view->functionTable()), (Pairs{{0, 1}, {10, 21}}));
    EXPECT_DOUBLE_EQ(view->inputMaxEdit()->value(), 10.0);
    EXPECT_FALSE(view->calibrationDiffers()) << "the points read back reproduce the table";
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Whether a pixel within one of the point has the curve's colour (the
// grid lines are grey and blue, the curve red).
bool drawnNear(const testing_support::ScreenPixels& pixels, wxPoint at) {
    // Looks at the nine pixels around the point, since rounding and the smoothing of the line's
    // edge can shift the colour by a pixel.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const wxColour c = pixels.at(at.x + dx, at.y + dy);
            // Red has to exceed both green and blue by more than 80. Grey has all three about
            // equal, and blue fails on its blue part, so the grid lines do not count.
            if (c.IsOk() && c.Red() > c.Green() + 80 && c.Red() > c.Blue() + 80) return true;
        }
    return false;
}

TEST(SensorCalibrationChart, TheDefaultTableIsDrawnFromEndToEnd) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.make();
    ASSERT_NE(view, nullptr);
    gui::wx::Chart2DView* chart = view->chart();
    gui::wx::Chart2D& model = chart->chart();
    // Until the chart has been laid out and its layer filled, the offsets and scales used below do
    // not describe a drawn curve, and front() must not be called on an empty list.
    ASSERT_TRUE(runLoopUntil([&] {
        return chart->IsShownOnScreen() && model.hasPlotArea() && !model.layers.empty() &&
               !model.layers.front()->points.empty();
    }));
    // Lets events that are still pending, such as a repaint, be handled before the pixels are
    // taken.
    wxYield();
    const gui::wx::ChartLayer2D& layer = *model.layers.front();
    // Uses the layer's own mapping from data to pixels, so the test needs no knowledge of margins
    // or of the window's size.
    const auto pixelOf = [&layer](double x, double y) {
        return wxPoint(int(std::lround(layer.xOffset + layer.xScale * x)), int(std::lround(layer.yOffset + layer.yScale * y)));
    };
    testing_support::ScreenPixels pixels(chart);
    ASSERT_TRUE(pixels.ok());
    {
        const wxString folder(VORN_CONTROLS_SCREENSHOT_FOLDER);
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        pixels.image().SaveFile(folder + "/sensor-calibration-default-chart.png", wxBITMAP_TYPE_PNG);
    }
    EXPECT_TRUE(drawnNear(pixels, pixelOf(0, 0))) << "the curve starts at (0, 0)";
    EXPECT_TRUE(drawnNear(pixels, pixelOf(100, 100))) << "and ends at (100, 100)";
    EXPECT_TRUE(drawnNear(pixels, pixelOf(50, 50))) << "a straight line between";
    // The counterpart of the checks above: at input 50 the line is at 50, so 90 must be free of
    // the curve's colour. Without it, a plot filled with red would pass.
    EXPECT_FALSE(drawnNear(pixels, pixelOf(50, 90))) << "nothing above the line";
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Searches the top level of the menu only and compares the whole label, including any mnemonic or
// shortcut text in it. Returns null when the entry is missing or is a plain wxWidgets item, so the
// caller checks before asking for a callback.
gui::wx::MenuItem* menuEntry(wxMenu& menu, const char* label) {
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->GetItemLabel().utf8_string() == label) return dynamic_cast<gui::wx::MenuItem*>(item);
    return nullptr;
}

TEST(SensorCalibrationView, ThePagesAddMenuPlacesAViewOnThePickedTable) {
    SensorViewWorld f;
    std::vector<String> asked;
    WorkPageHooks pageHooks;
    pageHooks.currentSession = [&f] { return &f.session; };
    setWorkPageHooks(pageHooks);
    AddViewHooks hooks;
    // The object picker's answer.
    hooks.pickObjects = [&](wxWindow*, vorncom::Vyn*, const String& title, AddViewPick) {
        asked.push_back(title);
        return std::vector<vorncom::MetaObject*>{f.sensor};
    };
    setAddViewHooks(hooks);
    // The hooks are global and capture this test's locals by reference. The guard is declared
    // after them and so runs first when the test ends, also when an ASSERT leaves it early.
    struct Reset {
        ~Reset() {
            setAddViewHooks(AddViewHooks());
            setWorkPageHooks(WorkPageHooks());
        }
    } reset;

    gui::wx::MenuPopup menu;
    addAddViewMenuItems(*f.page, menu);
    gui::wx::MenuItem* entry = menuEntry(menu, "Sensor Calibration");
    ASSERT_TRUE(entry && entry->callback());
    // Calls the entry's action directly, without opening the menu on the screen. The picker hook
    // answers at once, so the view has been placed when the call returns.
    entry->callback()();
    EXPECT_EQ(asked, (std::vector<String>{String("Pick Table")}));

    std::vector<DockComponent*> children;
    f.page->dockArea().getChildren(children);
    SensorCalibrationView* view = nullptr;
    // The creator called by the menu gives nothing back here, so the view is searched for among
    // the docked windows. Children of other kinds, windows without an active entry and other views
    // are skipped.
    for (DockComponent* c : children)
        if (auto* docked = dynamic_cast<DockedWindow*>(c))
            if (RCPtr<DockedWindowInfo> info = docked->activeInfo())
                if (auto* v = dynamic_cast<SensorCalibrationView*>(info->window())) view = v;
    ASSERT_NE(view, nullptr) << "the entry placed the view";
    EXPECT_EQ(view->sensorTable(), f.sensor);
    EXPECT_EQ(view->title(), String("Coolant Calibration"));
    EXPECT_TRUE(view->tableEditor()->IsShownOnScreen() || runLoopUntil([&] { return view->tableEditor()->IsShownOnScreen(); }));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(SensorCalibrationPresets, TheManagerListsTheKeptPresetsAndRemovesTheSelectedOnes) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->addPresetNamed(String("b")));
    view->setMethod(Variant(String("Linear")));
    ASSERT_TRUE(view->addPresetNamed(String("a")));
    view->showPresetManager();
    SensorCalibrationPresetManager* manager = view->presetManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return manager->IsShownOnScreen(); }));
    view->showPresetManager();
    // A second request must bring back the same window. Two managers on one store could each show
    // rows that the other had already removed.
    EXPECT_EQ(view->presetManager(), manager) << "one manager per view";
    EXPECT_EQ(manager->GetTitle(), wxString("Sensor Calibration Presets"));
    gui::wx::AbstractModelGrid* grid = manager->editor().grid();
    ASSERT_NE(grid, nullptr);
    // The manager works on the store: there is no blank entry, and the order is the one in which
    // the presets were added, so "b" is in row 0 although the combo sorts "a" first.
    ASSERT_EQ(grid->model()->rowCount(rootIndex()), 2);
    EXPECT_EQ(grid->model()->text(grid->model()->index(0, 0, rootIndex()), DisplayRole), String("b"));
    ASSERT_NE(manager->renameButton(), nullptr);
    EXPECT_FALSE(manager->renameButton()->GetToolTipText().empty());

    grid->setSelection(ModelSelection(grid->model()->index(0, 0, rootIndex())));
    // The button's event is built by hand with its id and source and is handled before the call
    // returns, so no real pointer is needed and the result can be checked straight away.
    wxCommandEvent click(wxEVT_BUTTON, manager->editor().removeButton()->GetId());
    click.SetEventObject(manager->editor().removeButton());
    manager->editor().removeButton()->ProcessWindowEvent(click);
    EXPECT_EQ(presetNames(view->presetStore()), (std::vector<String>{String("a")}));
    EXPECT_EQ(presetNames(view->presetList()), (std::vector<String>{String(""), String("a")}));

    manager->Close();
    // wxWidgets destroys a closed top-level window later, from the event loop, so the view's
    // pointer to it clears only after some turns.
    ASSERT_TRUE(runLoopUntil([&] { return view->presetManager() == nullptr; }));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(SensorCalibrationView, TheTableButtonOpensOneDialogForTheBoundTable) {
    SensorViewWorld f;
    SensorCalibrationView* unbound = f.make();
    ASSERT_NE(unbound, nullptr);
    // Without a bound table there is nothing to edit. The request is ignored and no empty dialog
    // is opened.
    unbound->showTableEditor();
    EXPECT_EQ(unbound->tableEditorDialog(), nullptr) << "nothing without a table";

    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->showTableEditor();
    TableEditorDialog* dialog = view->tableEditorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->table(), f.sensor);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShown(); }));
    view->showTableEditor();
    EXPECT_EQ(view->tableEditorDialog(), dialog) << "the open one is raised";
    // The dialog belongs to the table it was opened for. Left open after the change, it would go
    // on editing the coolant table from a view that now describes another one.
    view->setChannel(f.second);
    ASSERT_TRUE(runLoopUntil([&] { return view->tableEditorDialog() == nullptr; })) << "another table closes it";
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The coolant sensor's input chosen by an option: "Coolant Input" names
// one of two user scalars through its enumeration (one with a "pullup"
// attribute, one without), "Coolant A2D" selects an analogue input whose
// pin carries a pull-up in the definition's extension.
struct PullupWorld : SensorViewWorld {
    PullupWorld() {
        // The program builds a calibration's extension from its sources
        // through these hooks.
        vorncom::installCalibrationExtensionHooks();
        vorncom::Vyn* d = w.definition.get();
        // A null pull-up leaves the attribute out altogether, which is not the same as a value of
        // 0: the view then has nothing to take and keeps its edit.
        const auto scalar = [d](const char* name, const wchar_t* pullup) {
            auto* s = static_cast<vorncom::UserScalar*>(d->userScalars().append(new vorncom::UserScalar(d)));
            s->setName(String(name));
            if (pullup) s->setAttribute(String("pullup"), String(pullup));
            return s;
        };
        scalar("NTC 2k2", L"2200");
        scalar("NTC plain", nullptr);
        scalar("NTC 1k", L"1000");
        // The entries carry the same names as the user scalars, and that is the link between them:
        // option value 1 is "NTC 2k2", and the scalar of that name has the attribute 2200.
        names = static_cast<vorncom::Enumeration*>(d->enumerations().append(new vorncom::Enumeration(d)));
        names->addEntry(String("NTC 2k2"), Var(uint8_t(1)));
        names->addEntry(String("NTC plain"), Var(uint8_t(2)));
        names->addEntry(String("NTC 1k"), Var(uint8_t(3)));
        input = static_cast<vorncom::Option*>(
            d->options().append(new vorncom::Option(d, String("Coolant Input"), {0x13D0, 1, 0})));
        input->setEnumerationIndex(names->vynIndex());
        a2d = static_cast<vorncom::Option*>(
            d->options().append(new vorncom::Option(d, String("Coolant A2D"), {0x13D1, 1, 0})));
        a2d->setAttribute(String("a2d_in"), String("1"));
        // The pins are matched by their a2d number: value 2 leads to pin A2 with a pull-up of
        // 4700, while 3 leads to A3, which has none. The sources come last, as the hooks that
        // build the extension from them have to be installed already.
        w.calibration->setExtensionSources(
            {{String("pins.edx"), String(), R"J({connectors: {id: "C", sections: {id: "S", pins: [
                {id: "A2", a2d: 2, pullup: 4700}, {id: "A3", a2d: 3}]}}})J"}});
    }
    // The hooks are global as well, so they are cleared here, before the base world is taken down
    // and the next test starts.
    ~PullupWorld() { vorncom::setCalibrationExtensionHooks({}); }
    // Writes through the calibration, as an edit by the user would, so a view that watches the
    // option gets to know of the change.
    void setInput(vorncom::Option* option, uint8_t value) {
        option->setRaw(Var(value), vorncom::SiteIndex::empty(), 2, &w.ecu);
    }
    ModelIdMetaObject idOf(vorncom::Option* option) {
        return ModelIdMetaObject(String("Option"), option, MetaObjectRef::fromObject(option));
    }
    vorncom::Enumeration* names = nullptr;
    vorncom::Option* input = nullptr;
    vorncom::Option* a2d = nullptr;
};

TEST(SensorCalibrationView, ThePullupComesFromTheInputsPinElseFromTheChosenUserScalar) {
    PullupWorld f;
    ASSERT_NE(f.w.ecu.extension(), nullptr) << "the extension is built from its source";
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->setShowResistance(true);
    struct Case {
        const char* name;
        vorncom::Option* option;
        uint8_t value;
        double before, expected;
    };
    // The column before is what the edit holds when the option is chosen. A value other than 0
    // there, such as 330, proves that the edit was kept and not merely reset.
    const Case cases[] = {
        {"the enumeration entry's user scalar", f.input, 1, 0.0, 2200.0},
        {"a user scalar without the attribute keeps the edit", f.input, 2, 330.0, 330.0},
        {"the analogue input's pin", f.a2d, 2, 0.0, 4700.0},
        {"a pin without a pull-up and no user scalar keeps the edit", f.a2d, 3, 150.0, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The option is written before the edit is preset: it may still be bound from the previous
        // case, and its change could then bring a pull-up that would overwrite the starting value.
        f.setInput(c.option, c.value);
        view->setPullupResistance(c.before);
        view->setInputA2dOption(f.idOf(c.option));
        EXPECT_DOUBLE_EQ(view->pullupResistance(), c.expected);
    }

    // A change of the option's value in the calibration brings the new pull-up.
    view->setInputA2dOption(f.idOf(f.input));
    // The option is already bound, so the write alone must bring the new value: 3 is the entry
    // "NTC 1k", whose user scalar has 1000.
    f.setInput(f.input, 3);
    EXPECT_DOUBLE_EQ(view->pullupResistance(), 1000.0);
    // Other data leaves it alone.
    view->setPullupResistance(12.0);
    f.w.idle->setRaw(Var(uint8_t(4)), vorncom::SiteIndex::empty(), 2, &f.w.ecu);
    EXPECT_DOUBLE_EQ(view->pullupResistance(), 12.0);
}

TEST(SensorCalibrationView, ScriptsReadAndWriteThePullupResistance) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->setPullupResistance(2200.0);
    // The cast goes to the panel base first, which settles the path by which the view is turned
    // into the guarded object that the script side needs.
    testing_support::ScriptedView s(view, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(view)), "sensor");
    EXPECT_EQ(s.text("sensor.pullupResistance"), "2200");
    EXPECT_EQ(s.text("sensor.pullupResistance = 1500; sensor.pullupResistance"), "1500");
    EXPECT_DOUBLE_EQ(view->pullupEdit()->value(), 1500.0);
    // The refused text leaves the value from the line before, so a script error in a number does
    // not reset the pull-up to 0.
    EXPECT_EQ(s.text("sensor.pullupResistance = 'many'; sensor.pullupResistance"), "1500") << "not a number";
}

TEST(SensorCalibrationView, TheLiveValuesFollowTheAxisChannelAndTheOutputChannel) {
    SensorViewWorld f;
    SensorCalibrationView* view = f.add(f.sensor);
    ASSERT_NE(view, nullptr);
    view->setOutputChannel(ModelIdMetaObject(String("Parameter"), f.w.coolant, MetaObjectRef::fromObject(f.w.coolant)));
    // Lets the work put off by choosing the channel run first, so the view is listening before any
    // bytes are delivered.
    f.w.runDeferred();
    const auto shows = [](gui::wx::Label* label, const char* text) {
        return label->GetLabel().ToStdString().find(text) != std::string::npos;
    };
    // Live bytes of the volts channel and of the coolant channel, in the
    // world's little-endian order.
    f.w.deliver(0x8010, {0x7B, 0x00});
    f.w.deliver(0x8004, {0x50, 0x00});
    // The labels are brought up to date in deferred work, so they are read only after it has run.
    // The low byte comes first: 0x007B is 123, at 0.01 a step 1.23 V, and the coolant channel's
    // raw 0x50, 80, reads as 40.
    f.w.runDeferred();
    EXPECT_TRUE(shows(view->inputValueLabel(), "1.23")) << view->inputValueLabel()->GetLabel().ToStdString();
    EXPECT_TRUE(shows(view->outputValueLabel(), "40")) << view->outputValueLabel()->GetLabel().ToStdString();
    // 0x01F4 is 500, at 0.01 a step 5 V. A second value shows that the label follows the channel
    // and does not stop at its first reading.
    f.w.deliver(0x8010, {0xF4, 0x01});
    f.w.runDeferred();
    EXPECT_TRUE(shows(view->inputValueLabel(), "5")) << view->inputValueLabel()->GetLabel().ToStdString();
    EXPECT_FALSE(shows(view->inputValueLabel(), "1.23"));
}

}  // namespace
}  // namespace vorn
