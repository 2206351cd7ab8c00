/*
 * Edits how a sensor turns its input into an output, as points, a line or a function, draws that
 * curve, and writes the computed table into the calibration. The controls hold the description;
 * one settings list, keyed by the bound table's name, carries it to and from the calibration's
 * store and the presets. makeEngine turns a description into a SensorCalibration, which is either
 * compared with the calibration or applied; a successful apply also stores the description.
 * m_updating holds back preset matching while many settings change, and m_presetLoading, while
 * set, keeps a selection from applying its preset.
 */
#include "app/gui/controls/SensorCalibrationView.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/session/Session.h"
#include "app/gui/controls/SensorTableEditorPanel.h"
#include "app/gui/graphs/TableEditorDialog.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/definition/gui/PinResolution.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Logger.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/chart/Chart2D.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/services/units/Units.h"
#include "logdata/config/gui/UnitSelector.h"
#include "logdata/maths/gui/MathScriptPanel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/wupdlock.h>

// The factory gets nothing but the parent window, so the constructor has to give a working view
// without a session or a table; both arrive later through setSession and setSensorTable or
// setChannel.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::SensorCalibrationView), "SensorCalibrationView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::SensorCalibrationView(parent); }))

namespace vorn {

namespace {

namespace defaults = sensor_calibration_defaults;

using Flag = PropertyPolicyWithDefault<bool, YesNoPolicy>;
using Text = PropertyPolicyWithDefault<String, StringPropertyPolicy>;

// Picks the list in modelsOf, where the parameters are the default branch: a kind added here
// without its own case would offer parameters.
enum ObjectKind { kTables, kOptions, kParameters };

// Null and Empty both count as no value, because saveToDefinition writes Empty where a getter gave
// null; the setters must treat the two alike when it is read back.
bool isNull(const Variant& value) { return value.type() == Variant::Null || value.type() == Variant::Empty; }

// Only a missing value takes the fallback. A stored 0 is a value and stays 0, so an offset or a
// lower limit of zero survives loading.
double numberOr(const Variant& value, double fallback) { return isNull(value) ? fallback : value.toDouble(); }

// A unit's text form as it is stored; empty for no unit.
Variant unitVariant(const units::UnitID& unit) {
    return unit.unit.IsEmpty() ? Variant() : Variant(unit.toString());
}

// A template because the getter and the setter callbacks receive different info types. The wrapped
// pointer is read as a GuardedObject and then narrowed with dynamic_cast, so an object of another
// class gives null instead of a wrong pointer.
template <class Info>
SensorCalibrationView* sensorViewOf(const Info& info) {
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<SensorCalibrationView*>(guarded) : nullptr;
}

// A script object with no view behind it reads as null, which a script can tell apart from a
// resistance of 0.
void readPullup(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (SensorCalibrationView* view = sensorViewOf(info))
        info.GetReturnValue().Set(view->pullupResistance());
    else
        info.GetReturnValue().SetNull();
}

void writePullup(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    SensorCalibrationView* view = sensorViewOf(info);
    if (!view) return;
    v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
    double ohms = 0.0;
    // A value that is no number leaves the edit as it is.
    if (!value->NumberValue(context).To(&ohms) || std::isnan(ohms)) return;
    view->setPullupResistance(ohms);
}

// The user scalar of the option's current choice: its own, else the one the
// enumeration entry of its current value names.
vorncom::MetaObject* choiceUserScalar(vorncom::MetaObject& option, vorncom::Vyn& vyn, vorncom::ICalibration* cal) {
    if (vorncom::MetaObject* own = option.activeUserScalar(cal)) return own;
    const vorncom::Enumeration* names = option.enumeration(cal);
    if (!names) return nullptr;
    // The raw value is looked up as a row of the enumeration, and the text of that row is the name
    // of the user scalar. A negative row means that the enumeration does not list the value, so
    // there is no name to search for.
    const int entry = names->indexOf(option.getRaw(vorncom::SiteIndex::empty(), nullptr, cal));
    if (entry < 0) return nullptr;
    return vyn.findObject(vorncom::kObjUserScalar, names->textAt(entry));
}

// The label's font, points larger.
void enlarge(wxWindow* window, double points) {
    wxFont font = window->GetFont();
    font.SetFractionalPointSize(font.GetFractionalPointSize() + points);
    window->SetFont(font);
}

}  // namespace

// Builds the controls with their defaults, lays them out, and only then connects the signals, so
// that filling the view does not count as an edit. No table is bound yet; the chart and the preset
// selection are brought up once at the end with what is there.
SensorCalibrationView::SensorCalibrationView(wxWindow* parent) : AppViewPanel(parent, wxString(kClassName)) {
    using gui::wx::Button;
    using gui::wx::DoubleEdit;
    using gui::wx::Label;
    auto* presetLabel = new Label(this, tr("Preset"));
    m_presetSelector = new gui::wx::ModelComboBox(this, wxCB_READONLY);
    m_presetSelector->SetMinSize(wxSize(gui::wx::scaleSize(this, 280, 10).GetWidth(), -1));
    m_presetSelector->SetToolTip(tr("The presets kept with the layout"));
    // The list is filled before the selector gets it and long before currentChanged is connected,
    // so the first selection applies no preset.
    rebuildPresetList();
    m_presetSelector->setModel(&m_presetList);
    auto* typeLabel = new Label(this, tr("Calibration Method"));
    m_typeSelector = new gui::wx::DataBoundComboBox<SensorCalibrationType>(this, wxCB_READONLY);
    for (const auto& [text, value] : SensorCalibrationTypeNames::instance().byName()) m_typeSelector->Append(text, value);
    m_typeSelector->setValue(SensorCalibrationTypeNames::instance().defaultValue());
    m_typeSelector->SetToolTip(tr("How the sensor's characteristic is described"));
    m_showTableButton =
        new Button(this, gui::wx::findThemedPng(String("table-grid.png")), tr("Calibration Table"));
    m_showTableButton->SetToolTip(tr("Opens the sensor table of the calibration"));

    auto* inputUnitLabel = new Label(this, tr("Input Unit"));
    m_inputUnitSelector = new yev::UnitSelector(this);
    m_inputUnitSelector->SetMinSize(wxSize(gui::wx::scaleSize(this, 200, 10).GetWidth(), -1));
    m_convertResistance = new gui::wx::CheckBox(this, tr("Resistance"));
    m_convertResistance->SetToolTip(tr("The input is a resistance read through the pull-up"));
    m_pullupLabel = new Label(this, tr("Pullup"));
    m_pullupResistance = new DoubleEdit(this, 0, 0.0);
    m_pullupResistance->SetToolTip(tr("The pull-up resistance of the input in ohms"));
    m_pullupOhms = new Label(this, wxString(wchar_t(0x2126)));
    auto* outputUnitLabel = new Label(this, tr("Output Unit"));
    m_outputUnitSelector = new yev::UnitSelector(this);
    m_outputUnitSelector->SetMinSize(wxSize(gui::wx::scaleSize(this, 200, 10).GetWidth(), -1));

    m_tableEditor = new SensorTableEditorPanel(this);
    m_inputMinLabel = new Label(this, tr("Input Minimum"));
    m_inputMin = new DoubleEdit(this, 0, defaults::kInputMin);
    m_inputMaxLabel = new Label(this, tr("Input Maximum"));
    m_inputMax = new DoubleEdit(this, 0, defaults::kInputMax);
    m_multiplierLabel = new Label(this, tr("Multiplier"));
    m_multiplier = new DoubleEdit(this, 0, defaults::kMultiplier);
    m_offsetLabel = new Label(this, tr("Offset"));
    m_offset = new DoubleEdit(this, 0, defaults::kOffset);
    m_codeLabel = new Label(this, tr("Transfer Function"));
    m_codeEditor = new yev::MathScriptPanel(this);
    m_codeEditor->SetMinSize(wxSize(gui::wx::scaleSize(this, 64, 10).GetWidth(), -1));
    m_codeEditor->setText(String(defaults::kFunction));
    m_codeErrorLabel = new Label(this, wxString());
    // Compiled by hand because the text signal is not connected yet; onFunctionEdited would
    // otherwise be the one to do it, and the chart would have no function to evaluate.
    m_mathData.compile(String(defaults::kFunction));

    m_chart = new gui::wx::Chart2DView(this);
    m_chart->SetMinSize(gui::wx::scaleSize(this, 200, 120));
    // The axes, the data set and the layer are shared with the chart. updateChart writes new
    // ranges and titles into these same objects, so they are created once and not replaced.
    m_xAxis = std::make_shared<gui::wx::ChartAxis>();
    m_xAxis->horizontal = true;
    m_yAxis = std::make_shared<gui::wx::ChartAxis>();
    m_yAxis->horizontal = false;
    m_chartData = std::make_shared<gui::wx::ChartDataSet>();
    // The curve is drawn over an index, not over the input itself. The input dimension has a way
    // back from value to index; the output has none, since several inputs can give the same
    // output.
    m_chartData->dimensions.push_back({[this](double s) { return indexToInput(s); },
                                       [this](double x) { return inputToIndex(x); }, m_xAxis});
    m_chartData->dimensions.push_back({[this](double s) { return indexToOutput(s); }, nullptr, m_yAxis});
    m_chartLayer = std::make_shared<gui::wx::ChartLayer2DLine>(m_chartData);
    m_chart->addLayer(m_chartLayer);
    m_reloadButton = new Button(this, gui::wx::findThemedPng(String("refresh.png")), tr("Reload"));
    m_reloadButton->SetToolTip(tr("Reads the description kept with the calibration again"));
    auto* inLabel = new Label(this, tr("In"));
    m_inputValue = new Label(this, wxString("0"));
    auto* outLabel = new Label(this, tr("Out"));
    m_outputValue = new Label(this, wxString("0"));
    enlarge(m_inputValue, 10);
    enlarge(m_outputValue, 10);
    m_applyButton = new Button(this, tr("Apply"));
    m_applyButton->SetToolTip(tr("Writes the computed sensor table into the calibration"));

    // Each control answers for its entry of the help; its own tool tip stays.
    const std::pair<wxWindow*, const char*> helped[] = {
        {presetLabel, "presetLabel"},
        {m_presetSelector, "presetSelector"},
        {typeLabel, "typeLabel"},
        {m_typeSelector, "typeSelector"},
        {m_showTableButton, "showTableButton"},
        {inputUnitLabel, "inputUnitLabel"},
        {m_inputUnitSelector, "inputUnitSelector"},
        {m_convertResistance, "convertResistance"},
        {m_pullupLabel, "pullupLabel"},
        {m_pullupResistance, "pullupResistance"},
        {m_pullupOhms, "pullupOhms"},
        {outputUnitLabel, "outputUnitLabel"},
        {m_outputUnitSelector, "outputUnitSelector"},
        {m_tableEditor, "tableEditor"},
        {m_inputMinLabel, "inputMinLabel"},
        {m_inputMin, "inputMin"},
        {m_inputMaxLabel, "inputMaxLabel"},
        {m_inputMax, "inputMax"},
        {m_multiplierLabel, "multiplierLabel"},
        {m_multiplier, "multiplier"},
        {m_offsetLabel, "offsetLabel"},
        {m_offset, "offset"},
        {m_codeLabel, "codeLabel"},
        {m_codeEditor, "codeEditor"},
        {m_codeErrorLabel, "codeErrorLabel"},
        {m_chart, "chart"},
        {m_reloadButton, "reloadButton"},
        {inLabel, "inputValueLabel"},
        {m_inputValue, "inputValue"},
        {outLabel, "outputValueLabel"},
        {m_outputValue, "outputValue"},
        {m_applyButton, "applyButton"},
    };
    // Each handler captures its own copy of the id, because the table above and the loop's
    // variables are gone when help is asked for. The id must be known to HelpIds before a window
    // can answer with it.
    for (const auto& [window, name] : helped) {
        const std::string id = std::string(kClassName) + "/" + name;
        HelpIds::instance().ensure(id);
        window->Bind(EVT_GET_HELP_ID, [id](GetHelpIdEvent& event) { event.helpId = id; });
    }

    const int gap = FromDIP(4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
    presetRow->Add(presetLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    presetRow->Add(m_presetSelector, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(presetRow, 0, wxEXPAND | wxBOTTOM, gap);
    auto* methodRow = new wxBoxSizer(wxHORIZONTAL);
    methodRow->Add(typeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    methodRow->Add(m_typeSelector, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    methodRow->Add(m_showTableButton, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(methodRow, 0, wxEXPAND | wxBOTTOM, gap);
    auto* resistanceRow = new wxBoxSizer(wxHORIZONTAL);
    resistanceRow->Add(m_convertResistance, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    resistanceRow->Add(m_pullupLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    resistanceRow->Add(m_pullupResistance, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    resistanceRow->Add(m_pullupOhms, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(resistanceRow, 0, wxEXPAND | wxBOTTOM, gap);
    auto* units = new wxFlexGridSizer(2, gap, gap);
    units->AddGrowableCol(1);
    units->Add(inputUnitLabel, 0, wxALIGN_CENTER_VERTICAL);
    units->Add(m_inputUnitSelector, 1, wxEXPAND);
    units->Add(outputUnitLabel, 0, wxALIGN_CENTER_VERTICAL);
    units->Add(m_outputUnitSelector, 1, wxEXPAND);
    top->Add(units, 0, wxEXPAND | wxBOTTOM, gap);
    // Stays empty here: rebuildMethodBlock puts in the controls of the chosen method and takes
    // them out again, so the rest of the layout never has to be rebuilt.
    m_methodSizer = new wxBoxSizer(wxVERTICAL);
    top->Add(m_methodSizer, 1, wxEXPAND | wxBOTTOM, gap);
    top->Add(m_chart, 1, wxEXPAND | wxBOTTOM, gap);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxBOTTOM, gap);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_reloadButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    bottom->Add(inLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    bottom->Add(m_inputValue, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    bottom->Add(outLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    bottom->Add(m_outputValue, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    bottom->Add(m_applyButton, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(bottom, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, FromDIP(5));
    SetSizer(outer);

    // The resistance row starts hidden and appears through setShowResistance; the controls exist
    // all the same, so their values can be set and read at any time.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_convertResistance, m_pullupLabel, m_pullupResistance, m_pullupOhms})
        w->Hide();
    setBestSize(gui::wx::scaleSize(this, 500, 500));
    rebuildMethodBlock();

    GuardedObject* guard = static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this));
    m_typeSelector->valueChanged.connect([this](SensorCalibrationType) { onMethodChanged(); }, guard);
    m_tableEditor->changed.connect([this] { onValueEdited(); }, guard);
    for (DoubleEdit* edit : {m_inputMin, m_inputMax, m_multiplier, m_offset})
        edit->numberChanged.connect([this](double) { onValueEdited(); }, guard);
    m_codeEditor->textChangedSignal().connect([this] { onFunctionEdited(); }, guard);
    m_convertResistance->toggled.connect(
        [this](bool) {
            updateInputUnit();
            updateChart();
            markLayoutModified();
        },
        guard);
    // The unit goes to the field of the present mode, so each mode keeps its own choice. With the
    // resistance box ticked a new unit lands in m_inputUnitResistance; clearing the box brings
    // back the one in m_inputUnitVoltage.
    m_inputUnitSelector->unitsSelected.connect(
        [this](const units::UnitID& unit) {
            (resistanceMode() ? m_inputUnitResistance : m_inputUnitVoltage) = unitVariant(unit);
            onValueEdited();
        },
        guard);
    m_outputUnitSelector->unitsSelected.connect([this](const units::UnitID&) { onValueEdited(); }, guard);
    m_applyButton->clicked.connect([this] { onApplyClicked(); }, guard);
    m_showTableButton->clicked.connect([this] { showTableEditor(); }, guard);
    m_presetSelector->currentChanged.connect([this](const ModelIndex&) { onPresetSelected(); }, guard);
    // Both listeners only ask for a refresh that runs later, so a burst of values from the ECU
    // costs one update of the labels.
    m_inputListener.changed.connect([this] { postLiveRefresh(); }, guard);
    m_outputListener.changed.connect([this] { postLiveRefresh(); }, guard);
    m_reloadButton->clicked.connect(
        [this] {
            try {
                reloadFromCalibration();
            } catch (const Exception& e) {
                appErrorBox(e.message(), wxOK | wxICON_ERROR, this);
            }
        },
        guard);
    selectMatchingPreset();
    updateChart();

    // Measured after the method block is filled and the resistance row hidden, since hidden
    // windows take no room in a sizer. The sizes become style defaults rather than fixed limits of
    // the window.
    const wxSize minimum = GetSizer()->CalcMin();
    gui::wx::StyleSheet* styles = defaultStyleSheet();
    styles->setLength("min_width", minimum.x);
    styles->setLength("min_height", minimum.y);
    styles->setLength("best_width", bestSize().x);
    styles->setLength("best_height", bestSize().y);
    // With no table bound nothing is known to match the calibration, so the button starts
    // highlighted.
    setApplyChanged(true);
}

SensorCalibrationView::~SensorCalibrationView() {
    // The listeners call back into the view: they stop first.
    m_inputListener.setObject(nullptr);
    m_outputListener.setObject(nullptr);
    m_sessionConnections.clear();
    // The settings were built around this view and refer to it, so they go while the view is still
    // whole.
    m_settings.clear();
}

// ---- properties -------------------------------------------------------------------------------------------

std::vector<AbstractMetaObjectListModel*> SensorCalibrationView::modelsOf(int kind) const {
    // Gives at most one list. It is empty without a session, a definition, a model manager or a
    // model of that kind, and the callers take that as nothing to choose from.
    std::vector<AbstractMetaObjectListModel*> out;
    Session* s = session();
    ModelManager* manager = s && s->vyn() ? s->modelManager() : nullptr;
    if (!manager) return out;
    AbstractMetaObjectListModel* model = nullptr;
    switch (kind) {
    case kTables: model = manager->vynObjectModelFor<vorncom::Table>(); break;
    case kOptions: model = manager->vynObjectModelFor<vorncom::Option>(); break;
    default: model = manager->vynObjectModelFor<vorncom::Parameter>(); break;
    }
    if (model) out.push_back(model);
    return out;
}

// Most of the properties read and write the view's fields directly and mark the layout modified;
// those whose change has further effects go through a setter. The set depends on the session,
// which is why setSession asks for it to be defined again.
void SensorCalibrationView::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    const auto add = [&model](RCPtr<Property> property, PropertyCategory* category) {
        model.addProperty(std::move(property), category);
    };
    // Takes a pointer to the member, so the getter reads the field when asked and not the value it
    // had when the property was made.
    const auto object = [&](const char* key, const char* label, const char* help, int kind,
                            ModelIdMetaObject SensorCalibrationView::*member,
                            std::function<void(const ModelIdMetaObject&)> setter) {
        const std::vector<AbstractMetaObjectListModel*> lists = modelsOf(kind);
        // Without a list there is nothing to pick from, so the property is left out until a
        // session with a definition is set.
        if (lists.empty()) return;
        add(makeObjectProperty(key, tr(label), tr(help), MultiMetaObjectPropertyPolicy(lists, true),
                               [this, member] { return this->*member; },
                               std::move(setter)),
            edit);
    };
    object("sensor_table", "Sensor Table", "Sets the sensor table that is calibrated by this view.", kTables,
           &SensorCalibrationView::m_sensorTable, [this](const ModelIdMetaObject& v) { setSensorTable(v); });
    object("input_a2d_option", "Input A2D Option",
           "Sets the option that selects the input to this table.  For A2Ds this may mean that the pullup value can be "
           "automatically configured when offering conversion from resistance to voltage",
           kOptions, &SensorCalibrationView::m_inputA2dOption,
           [this](const ModelIdMetaObject& v) { setInputA2dOption(v); });
    object("output_channel", "Output Channel",
           "Indicates the output channel of this table for dependency checking purposes.", kParameters,
           &SensorCalibrationView::m_outputChannel, [this](const ModelIdMetaObject& v) { setOutputChannel(v); });
    // This channel is only handed to the engine. It needs no refresh of the live values, since the
    // output label follows the first output channel.
    object("output_channel2", "Output Channel 2",
           "Indicates a secondary output channel of this table for dependency checking purposes.", kParameters,
           &SensorCalibrationView::m_outputChannel2, [this](const ModelIdMetaObject& v) {
               m_outputChannel2 = v;
               markLayoutModified();
           });

    const auto flag = [&](const char* key, const char* label, const char* help, bool& field, bool defaultValue) {
        // The lambdas keep the address of the field and not the parameter, which ends with this
        // call; the field belongs to the view.
        bool* f = &field;
        add(makeFunctionProperty<bool, Flag>(key, tr(label), tr(help), Flag(defaultValue, PropertyPolicy::SaveAlways),
                                             [f] { return *f; },
                                             [this, f](const bool& v) {
                                                 *f = v;
                                                 markLayoutModified();
                                             }),
            edit);
    };
    flag("interpolate_output", "Interpolate Output",
         "If set, user specified lookup table will be re-interpolated to match the site count of the underlying "
         "table.  Otherwise the sites will be entered exactly and any remaining cells in the table will be filled "
         "with the last value.",
         interpolateOutput, true);
    flag("optimize_scaling", "Optimize Scaling",
         "If set, and the table has associated scalar/offset options for scaling its output value, then optimize the "
         "scalar/offset options to give as close to full-scale resolution on table values as possible.",
         optimizeScaling, true);
    // The text is kept as typed. makeEngine parses it for each engine, because its form (whole
    // number, decimal point or percent sign) decides what it means.
    const auto headroom = [&](const char* key, const char* label, const char* end, String& field) {
        String* f = &field;
        const String help = tr(String("When optimizing scaling, this provides some headroom at the ") + end +
                               " end of the table output values.\nIn some cases this is needed for detecting sensor "
                               "errors.\nIf the value is an integer, the headroom is expressed in raw units.\nIf the "
                               "value has a decimal point then this is a real value in the user defined output units "
                               "for the calibration.\nIf the value has a % postfix then this is a percentage of the "
                               "total possible raw range of the table.");
        add(makeFunctionProperty<String, Text>(key, tr(label), help, Text(String(), PropertyPolicy::SaveAlways),
                                               [f] { return *f; },
                                               [this, f](const String& v) {
                                                   *f = v;
                                                   markLayoutModified();
                                               }),
            edit);
    };
    headroom("lower_headroom", "Lower Headroom", "lower", lowerHeadroom);
    headroom("upper_headroom", "Upper Headroom", "upper", upperHeadroom);
    // Unlike the plain flags this one goes through its setter, which also has to show or hide the
    // row and pick the unit of the new mode.
    add(makeFunctionProperty<bool, Flag>(
            "show_resistance", tr("Show Resistance Conversion"),
            tr("For tables specified in voltage, options to convert from resistance values can be provided."),
            Flag(false, PropertyPolicy::SaveAlways), [this] { return m_showResistance; },
            [this](const bool& v) { setShowResistance(v); }),
        edit);

    PropertyCategory* tolerance =
        model.findOrAddCategory(String("conversion_error_tolerance"), tr("Conversion Error Tolerance"));
    const auto real = [&](const char* key, const char* label, const char* help, double& field) {
        double* f = &field;
        add(makeFunctionProperty<double, RealPropertyPolicy>(key, tr(label), tr(help),
                                                             RealPropertyPolicy(5.0, PropertyPolicy::SaveAlways),
                                                             [f] { return *f; },
                                                             [this, f](const double& v) {
                                                                 *f = v;
                                                                 markLayoutModified();
                                                             }),
            tolerance);
    };
    real("acceptable_axis_error", "Acceptable Axis Error %",
         "When applying the calibration, if the real value error (set on the axis table) is larger than this "
         "percentage then an error shall be raised",
         acceptableAxisError);
    real("acceptable_table_error", "Acceptable Table Error %",
         "When applying the calibration, if the real value error (set on the sensor table itself) is larger than "
         "this percentage then an error shall be raised",
         acceptableTableError);
}

// ---- the session and the bound objects --------------------------------------------------------------------

void SensorCalibrationView::setSession(Session* session) {
    // The base takes the session first, because unitsModel() and calibration() below ask session()
    // and must see the new one.
    AppViewPanel::setSession(session);
    // Dropping the old connections before making new ones keeps the former ECU from reporting its
    // changes to a view that now shows another.
    m_sessionConnections.clear();
    const units::UnitsModel& model = unitsModel();
    m_inputUnitSelector->setUnitsModel(model);
    m_outputUnitSelector->setUnitsModel(model);
    // Without an ECU there is no source of changes. With one, stored and volatile data lead to the
    // same handler, as the input option may lie in either.
    if (vorncom::Ecu* ecu = session ? session->ecu() : nullptr) {
        GuardedObject* guard = static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this));
        const auto changed = [this](const vorncom::ICalibration::Changes& changes) { calibrationChanged(changes); };
        m_sessionConnections.emplace_back(ecu->calibrationDataChanged.connect(changed, guard));
        m_sessionConnections.emplace_back(ecu->volatileDataChanged.connect(changed, guard));
    }
    m_inputListener.setSession(session);
    m_outputListener.setSession(session);
    redefineProperties();
    refreshLiveValues();
}

// Tries three catalogues in turn: the current one of the session's unit system, the definition's
// own, and the built-in one. There is thus a catalogue even without a session. The result is a
// reference, so it should be asked for again after a session change.
const units::UnitsModel& SensorCalibrationView::unitsModel() const {
    Session* s = session();
    if (units::UnitSystem* system = s ? s->unitsModel() : nullptr) return system->current();
    if (const units::UnitsModel* own = s && s->vyn() ? s->vyn()->unitsModel() : nullptr) return *own;
    return units::builtinUnits();
}

// A connected ECU comes first, being itself a calibration with the data in use; without one the
// definition's calibration serves. Null means that there is neither, and the callers test for it.
vorncom::ICalibration* SensorCalibrationView::calibration() const {
    Session* s = session();
    if (vorncom::Ecu* ecu = s ? s->ecu() : nullptr) return ecu;
    vorncom::Vyn* vyn = s ? s->vyn() : nullptr;
    return vyn ? vyn->calibration() : nullptr;
}

// An object that is no table is ignored and leaves the present binding alone. The id of the list
// that holds the table goes into the reference; a table found in no list gets the plain id
// "Table".
void SensorCalibrationView::setChannel(vorncom::MetaObject* table) {
    if (!table || !table->asTable()) return;
    MetaObjectListModels lists;
    for (AbstractMetaObjectListModel* model : modelsOf(kTables)) lists.emplace_back(model);
    const auto [model, id] = modelHolding(lists, table);
    setSensorTable(ModelIdMetaObject(model ? id : String("Table"), table, MetaObjectRef::fromObject(table)));
}

vorncom::MetaObject* SensorCalibrationView::currentObject() { return m_table.get(); }

vorncom::Table* SensorCalibrationView::sensorTable() const {
    vorncom::MetaObject* bound = m_table.get();
    return bound ? bound->asTable() : nullptr;
}

// The unit is taken by value because resolving changes it. It must be resolved before use: the
// filter needs its quantity, and with the filter set the user can pick only units of the same
// quantity.
void SensorCalibrationView::restrictTo(yev::UnitSelector& selector, units::UnitID unit) {
    unitsModel().resolveUnitId(unit);
    selector.setQuantityFilter(unit.quantity);
    selector.setUnits(unit);
}

// Binds the view to a table. The order matters: the units of the table come first as defaults, and
// the stored description is loaded after them so that it can replace them. Binding nothing ends
// early and leaves the controls as they are.
void SensorCalibrationView::setSensorTable(const ModelIdMetaObject& table) {
    m_sensorTable = table;
    // An object that is not a table leaves nothing bound, although the reference itself is kept
    // for the property and the layout.
    m_table = table.object && table.object->asTable() ? table.object : nullptr;
    // The keys of the settings start with a prefix made from the table's name, so the old list
    // would read and write the former table's entries.
    m_settings.clear();
    vorncom::Table* bound = sensorTable();
    // An editor opened for the former table would show the wrong data beside this view, so it is
    // closed, also when nothing is bound now. An editor of the same table stays open.
    if (TableEditorDialog* open = m_tableEditorDialog.get(); open && open->table() != bound) open->Destroy();
    if (!bound) return;
    vorncom::ICalibration* cal = calibration();
    if (vorncom::MetaObject* axis = bound->axis(0, cal)) restrictTo(*m_inputUnitSelector, axis->unit(cal));
    restrictTo(*m_outputUnitSelector, bound->unit(cal));
    loadPullup();
    loadFromDefinition();
    updateChart();
    setApplyChanged(true);
    refreshLiveValues();
}

void SensorCalibrationView::setInputA2dOption(const ModelIdMetaObject& option) {
    m_inputA2dOption = option;
    markLayoutModified();
    loadPullup();
}

// Sets the pull-up from the chosen input, trying two sources: the hardware pin behind the input
// first, then a "pullup" attribute on the user scalar of the option's current choice. If neither
// gives a number, the resistance in the edit stays as the user left it.
void SensorCalibrationView::loadPullup() {
    vorncom::ICalibration* cal = calibration();
    vorncom::Vyn* vyn = cal ? cal->vyn() : nullptr;
    if (!vyn) return;
    // A layout read before the definition names the option only.
    if (!m_inputA2dOption.object && !m_inputA2dOption.ref.name.IsEmpty())
        m_inputA2dOption.object = vyn->findObject(vorncom::kObjOption, m_inputA2dOption.ref.name);
    vorncom::MetaObject* option = m_inputA2dOption.object;
    if (!option) return;
    const auto* role = dynamic_cast<const vorncom::ComType*>(option);
    vorncom::EcuDefExtension* extension = cal->extension();
    // The option's value can be read as an input number only when the extension knows it as such
    // an option or its role is an analog input; for other options the number would name an
    // unrelated pin.
    if (extension && (extension->isA2dOption(option) || (role && role->isAnalogInput()))) {
        vorncom::Var input;
        option->getReal(input, vorncom::SiteIndex::empty(), nullptr, cal);
        if (const auto pin = extension->findPinByA2d(input.toInt())) {
            vorncom::PinUsage usage;
            vorncom::resolvePinUsage(usage, cal, *pin);
            // An unresolved pin or a pull-up of 0 ohms is not taken as an answer, and the search
            // goes on with the attribute below.
            if (usage.resolved && usage.pullUpOhms != 0.0) {
                setPullupResistance(usage.pullUpOhms);
                return;
            }
        }
    }
    vorncom::MetaObject* scalar = choiceUserScalar(*option, *vyn, cal);
    if (!scalar || !scalar->hasAttribute(String("pullup"))) return;
    double ohms = 0.0;
    const String text = scalar->getAttribute(String("pullup"));
    // ToCDouble expects a decimal point whatever the user's locale, so "2490.5" reads the same
    // everywhere. Empty or unreadable text changes nothing.
    if (!text.IsEmpty() && text.ToCDouble(&ohms)) setPullupResistance(ohms);
}

ScriptClassTemplatePtr SensorCalibrationView::scriptTemplate(jscript::JScriptContext& context) {
    const char* name = "SensorCalibrationView";
    // Asked before the template is fetched, because fetching creates and caches it. Only the first
    // call for a context may add the accessor; later ones return the finished template.
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"pullupResistance"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    // Local handles need an entered isolate and an open handle scope, so both come before the
    // instance template is asked for.
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (!instance.IsEmpty())
        instance->SetAccessor(jscript::toV8String(isolate, "pullupResistance"), readPullup, writePullup);
    return made;
}

void SensorCalibrationView::setOutputChannel(const ModelIdMetaObject& channel) {
    m_outputChannel = channel;
    markLayoutModified();
    // Moves the output listener to the new channel at once; without it the label would go on
    // showing the former one.
    refreshLiveValues();
}

double SensorCalibrationView::pullupResistance() const { return m_pullupResistance->value(); }
void SensorCalibrationView::setPullupResistance(double ohms) { m_pullupResistance->setValue(ohms); }

// The tick of the resistance box survives hiding the row but stops counting, so the mode can
// change here and the input unit has to be chosen anew.
void SensorCalibrationView::setShowResistance(bool on) {
    m_showResistance = on;
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_convertResistance, m_pullupLabel, m_pullupResistance, m_pullupOhms})
        w->Show(on);
    updateInputUnit();
    Layout();
}

// Both conditions are needed: a box that is ticked but hidden must not turn the input into a
// resistance.
bool SensorCalibrationView::resistanceMode() const { return m_showResistance && m_convertResistance->GetValue(); }

// Shows the unit that belongs to the present mode. In resistance mode that is the remembered one
// or else ohm; otherwise it is the remembered input unit or else the unit of the table's axis.
// Without a table nothing is shown or changed.
void SensorCalibrationView::updateInputUnit() {
    vorncom::Table* bound = sensorTable();
    if (!bound) return;
    units::UnitID unit;
    if (resistanceMode()) {
        unit = isNull(m_inputUnitResistance) ? units::UnitID(String("ohm"), String("resistance"))
                                              : units::UnitID(m_inputUnitResistance.toString());
    } else if (!isNull(m_inputUnitVoltage)) {
        unit = units::UnitID(m_inputUnitVoltage.toString());
    } else if (vorncom::MetaObject* axis = bound->axis(0, calibration())) {
        unit = axis->unit(calibration());
    }
    restrictTo(*m_inputUnitSelector, unit);
}

// Points the listeners at the right objects and rewrites the two labels. The input is the channel
// on the table's first axis, the output the channel set as a property. Either may be null, and its
// label is then emptied.
void SensorCalibrationView::refreshLiveValues() {
    vorncom::Table* bound = sensorTable();
    vorncom::MetaObject* input = bound ? bound->axisChannel(0, calibration()) : nullptr;
    vorncom::MetaObject* output = m_outputChannel.object;
    // A listener is moved only when its object differs, so a plain refresh does not disturb one
    // that is already following the right object.
    if (m_inputListener.object() != input) m_inputListener.setObject(input);
    if (m_outputListener.object() != output) m_outputListener.setObject(output);
    const auto show = [this](gui::wx::Label* label, ::MetaObjectListener& listener) {
        vorncom::MetaObject* object = listener.object();
        String text;
        if (object) {
            // The live value while the ECU sends one, else the calibration's.
            text = listener.valueText();
            if (text.IsEmpty()) object->getText(text, vorncom::SiteIndex::empty(), nullptr, calibration());
            const String units = object->units(calibration());
            if (!units.IsEmpty()) text += String(" ") + units;
        }
        // Compared first because this runs for each burst of live values, and setting the same
        // text again would repaint the label for nothing.
        if (label->GetLabel() != wxString(text)) label->SetLabel(text);
    };
    show(m_inputValue, m_inputListener);
    show(m_outputValue, m_outputListener);
}

// Once per burst of changes, after the event that made them.
void SensorCalibrationView::postLiveRefresh() {
    if (m_livePending) return;
    m_livePending = true;
    GuardedPtr<gui::wx::Panel> alive(this);
    postDeferred([this, alive] {
        if (!alive) return;
        // Cleared before the refresh and only after the check that the view still exists. A change
        // that arrives while the labels are rewritten can then post a further refresh instead of
        // being lost.
        m_livePending = false;
        refreshLiveValues();
    });
}

void SensorCalibrationView::calibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    // Only changes that touch the data of the input option matter here, since its value decides
    // which pull-up applies. A write to any other item leaves a resistance typed by the user
    // alone.
    if (m_inputA2dOption.object && vorncom::dataRefOverlapsAny(*m_inputA2dOption.object, changes)) loadPullup();
}

// ---- the method block and the edits -----------------------------------------------------------------------

void SensorCalibrationView::rebuildMethodBlock() {
    const SensorCalibrationType method = m_typeSelector->value();
    // Holds back painting until the function ends, so the user does not see the controls disappear
    // and come back one by one.
    wxWindowUpdateLocker freeze(this);
    wxWindow* const all[] = {m_tableEditor, m_inputMinLabel,   m_inputMin,  m_inputMaxLabel, m_inputMax,
                             m_multiplierLabel, m_multiplier, m_offsetLabel, m_offset,     m_codeLabel,
                             m_codeEditor,  m_codeErrorLabel};
    for (wxWindow* w : all) w->Hide();
    // False keeps the windows alive: the sizer only lets go of them, and they are added again when
    // their method is chosen. The grid sizers made below belong to this sizer and go with it.
    m_methodSizer->Clear(false);
    const int gap = FromDIP(4);
    const auto grid = [&](std::initializer_list<std::pair<wxWindow*, wxWindow*>> rows) {
        auto* g = new wxFlexGridSizer(2, gap, gap);
        g->AddGrowableCol(1);
        for (const auto& [label, edit] : rows) {
            g->Add(label, 0, wxALIGN_CENTER_VERTICAL);
            g->Add(edit, 1, wxEXPAND);
            label->Show();
            edit->Show();
        }
        m_methodSizer->Add(g, 0, wxEXPAND | wxBOTTOM, gap);
    };
    switch (method) {
    case SensorCalibrationLinear:
        grid({{m_inputMinLabel, m_inputMin}, {m_inputMaxLabel, m_inputMax}, {m_multiplierLabel, m_multiplier},
              {m_offsetLabel, m_offset}});
        break;
    case SensorCalibrationFunction:
        grid({{m_inputMinLabel, m_inputMin}, {m_inputMaxLabel, m_inputMax}});
        m_methodSizer->Add(m_codeLabel, 0, wxBOTTOM, gap);
        m_methodSizer->Add(m_codeEditor, 1, wxEXPAND | wxBOTTOM, gap);
        m_methodSizer->Add(m_codeErrorLabel, 0, wxEXPAND);
        m_codeLabel->Show();
        m_codeEditor->Show();
        m_codeErrorLabel->Show();
        break;
    // The points editor also serves as the block for a method that has no case of its own.
    default:
        m_methodSizer->Add(m_tableEditor, 1, wxEXPAND);
        m_tableEditor->Show();
        break;
    }
    // Remembers what is on screen, so that onMethodChanged can tell a real change from a repeated
    // notice.
    m_shownMethod = method;
    Layout();
}

// Can be reached twice for one change, from the selector's signal and from setType. The comparison
// with the shown method lets the second call return before it rebuilds anything.
void SensorCalibrationView::onMethodChanged() {
    if (m_typeSelector->value() == m_shownMethod) return;
    rebuildMethodBlock();
    markLayoutModified();
    updateChart();
    selectMatchingPreset();
    // The function text may have been set while another method was shown, so it is compiled again
    // to bring its error label up to date.
    if (m_typeSelector->value() == SensorCalibrationFunction) onFunctionEdited();
}

// The common end of an edit to the points, the numbers or a unit. While settings are being loaded
// the same path runs, but m_updating then keeps it from searching for a preset at every step.
void SensorCalibrationView::onValueEdited() {
    updateChart();
    markLayoutModified();
    selectMatchingPreset();
    setApplyChanged(true);
    refreshLiveValues();
}

void SensorCalibrationView::onFunctionEdited() {
    const yev::MathCompileResult compiled = m_mathData.compile(m_codeEditor->text());
    const String message = compiled.ok ? String() : compiled.message;
    // A message can change the height the label needs, so the layout is redone, but only when the
    // text differs; this runs on each change of the function.
    if (m_codeErrorLabel->GetLabel() != wxString(message)) {
        m_codeErrorLabel->SetLabel(message);
        Layout();
    }
    // A text that does not compile shows its message but neither redraws the chart nor marks the
    // layout, so a half-typed function does not blank the curve.
    if (compiled.ok) {
        updateChart();
        markLayoutModified();
    }
    selectMatchingPreset();
    setApplyChanged(true);
    refreshLiveValues();
}

// ---- the description as settings --------------------------------------------------------------------------

RCPtr<vorncom::FunctionTable> SensorCalibrationView::functionTable() { return m_tableEditor->table(); }

Variant SensorCalibrationView::outputUnit() { return unitVariant(m_outputUnitSelector->units()); }

// The value is remembered in either mode, but the selector follows only outside resistance mode,
// where it shows this unit. A null clears the memory and leaves the selector alone;
// updateInputUnit then falls back to the axis unit.
void SensorCalibrationView::setInputUnit(const Variant& value) {
    m_inputUnitVoltage = value;
    if (!resistanceMode() && !isNull(value)) restrictTo(*m_inputUnitSelector, units::UnitID(value.toString()));
    markLayoutModified();
}

// The counterpart of setInputUnit: this unit is shown only in resistance mode and is otherwise
// kept for when the box is ticked.
void SensorCalibrationView::setInputUnitResistance(const Variant& value) {
    m_inputUnitResistance = value;
    if (resistanceMode() && !isNull(value)) restrictTo(*m_inputUnitSelector, units::UnitID(value.toString()));
    markLayoutModified();
}

// There is one output unit for both modes and no field behind it: the selector itself holds the
// value, so a null changes nothing.
void SensorCalibrationView::setOutputUnit(const Variant& value) {
    if (!isNull(value)) restrictTo(*m_outputUnitSelector, units::UnitID(value.toString()));
    markLayoutModified();
}

// The getters give null for whatever the present method does not use. Two descriptions of the same
// line therefore compare equal even when the hidden points editor holds different points.
Variant SensorCalibrationView::table() {
    if (type() != SensorCalibrationTable) return Variant();
    return Variant(sensorTableText(*functionTable()));
}

void SensorCalibrationView::setTable(const Variant& value) {
    if (isNull(value)) return;
    RCPtr<vorncom::FunctionTable> read = parseSensorTableText(value.toString());
    // A characteristic needs two points to have a slope. Text that gives none or only one is
    // ignored, and the points already in the editor stay.
    if (!read || read->entries.size() < 2) return;
    m_tableEditor->setTable(read);
    markLayoutModified();
}

SensorCalibrationType SensorCalibrationView::type() { return m_typeSelector->value(); }

// Calls onMethodChanged itself, so the block is rebuilt before this returns and the setters that
// follow meet the right method.
void SensorCalibrationView::setType(SensorCalibrationType value) {
    if (!m_typeSelector->setValue(value)) return;
    onMethodChanged();
}

Variant SensorCalibrationView::method() { return Variant(sensorCalibrationTypeName(type())); }

void SensorCalibrationView::setMethod(const Variant& value) {
    const String text = value.toString();
    SensorCalibrationType kind = SensorCalibrationTable;
    // An unknown name throws instead of falling back to a method. While loading,
    // loadFromDefinition catches it, reports it and leaves out the settings that follow.
    if (!sensorCalibrationTypeFromName(text, kind)) {
        String message = tr(kUnknownMethodText);
        message.Replace("%0", text);
        throw Exception(message);
    }
    setType(kind);
}

// With the points method the range comes from the first and last point, so the two limits count as
// not set.
Variant SensorCalibrationView::inputMin() {
    return type() == SensorCalibrationTable ? Variant() : Variant(m_inputMin->value());
}
Variant SensorCalibrationView::inputMax() {
    return type() == SensorCalibrationTable ? Variant() : Variant(m_inputMax->value());
}
// No value means the default, not the present number. This is how a stored but empty setting puts
// the control back instead of leaving a number from the table bound before.
void SensorCalibrationView::setInputMin(const Variant& value) {
    m_inputMin->setDoubleValue(numberOr(value, defaults::kInputMin));
    markLayoutModified();
}
void SensorCalibrationView::setInputMax(const Variant& value) {
    m_inputMax->setDoubleValue(numberOr(value, defaults::kInputMax));
    markLayoutModified();
}

Variant SensorCalibrationView::function() {
    return type() == SensorCalibrationFunction ? Variant(m_codeEditor->text()) : Variant();
}
void SensorCalibrationView::setFunction(const Variant& value) {
    m_codeEditor->setText(isNull(value) ? String(defaults::kFunction) : value.toString());
    // Compiled here as well, so that the chart evaluates the new text whether or not the editor
    // announces a change made by code.
    m_mathData.compile(m_codeEditor->text());
    markLayoutModified();
}

// Multiplier and offset belong to the linear method alone; for the others they are null and go
// back to their defaults when loaded.
Variant SensorCalibrationView::multiplier() {
    return type() == SensorCalibrationLinear ? Variant(m_multiplier->value()) : Variant();
}
void SensorCalibrationView::setMultiplier(const Variant& value) {
    m_multiplier->setDoubleValue(numberOr(value, defaults::kMultiplier));
    markLayoutModified();
}
Variant SensorCalibrationView::offset() {
    return type() == SensorCalibrationLinear ? Variant(m_offset->value()) : Variant();
}
void SensorCalibrationView::setOffset(const Variant& value) {
    m_offset->setDoubleValue(numberOr(value, defaults::kOffset));
    markLayoutModified();
}

Variant SensorCalibrationView::convertResistance() { return Variant(m_convertResistance->GetValue()); }
void SensorCalibrationView::setConvertResistance(const Variant& value) {
    m_convertResistance->SetValue(!isNull(value) && value.toBool());
    // With the row hidden the tick has no effect on the mode, so the unit needs no change until
    // the row is shown.
    if (m_showResistance) updateInputUnit();
}

// ---- the calibration's store --------------------------------------------------------------------------------

SettingsProperties& SensorCalibrationView::settingsList() {
    // Built on first use, once a table gives the key prefix, and kept until setSensorTable clears
    // it. Without a table it stays empty, and loops over it do nothing.
    if (m_settings.empty())
        if (vorncom::Table* bound = sensorTable())
            m_settings = sensorCalibrationSettingsList(sensorCalibrationKeyPrefix(bound->name()), *this);
    return m_settings;
}

// Gives each setting the value the calibration stores for it. A failure is reported and not
// thrown, so a bad entry does not keep the view or its layout from opening; the settings before
// the bad one stay applied.
void SensorCalibrationView::loadFromDefinition() {
    vorncom::ICalibration* store = calibration();
    if (!store || !sensorTable()) return;
    const bool was = m_updating;
    m_updating = true;
    try {
        // A key that is present is applied even when it holds no value, so
        // that the setter puts its default back.
        const Variant absent(String(L"\x01absent"));
        for (const auto& setting : settingsList()) {
            // The marker comes back only for a key that the store does not have. Such a setting is
            // skipped and its control keeps what it shows.
            const Variant v = store->value(setting->key, absent);
            if (v.type() == Variant::String && v.toString() == absent.toString()) continue;
            setting->set(v);
        }
    } catch (const Exception& e) {
        reportLoadFailure(e.message());
    }
    // Must be put back before the call below, which returns at once while the flag is set. The
    // preset is searched once, when all settings are in.
    m_updating = was;
    selectMatchingPreset();
}

void SensorCalibrationView::saveToDefinition() {
    vorncom::ICalibration* store = calibration();
    if (!store || !sensorTable()) return;
    // The store drops a key given a null, so a null is kept as an empty
    // value: what one method does not use still resets on loading.
    for (const auto& setting : settingsList()) {
        // With the linear method, function() gives null. It is stored as an empty value, and on
        // loading setFunction then puts the default function back.
        const Variant v = setting->get();
        store->setValue(setting->key, isNull(v) ? Variant::empty() : v);
    }
}

// While a layout is read the message goes to its archive, where it joins the other warnings of
// that layout; at other times it goes to the log.
void SensorCalibrationView::reportLoadFailure(const String& message) {
    const String text = title() + String(": ") + message;
    if (m_loadingArchive)
        m_loadingArchive->reportWarning(text);
    else
        logging::warning(text);
}

void SensorCalibrationView::serialize(Archive& ar) {
    // The archive belongs to the caller, so the pointer to it must not outlast this call. It is
    // put back on both ways out, by return and by exception.
    Archive* was = m_loadingArchive;
    if (ar.isLoading()) m_loadingArchive = &ar;
    try {
        AppViewPanel::serialize(ar);
        serializePresets(ar);
    } catch (...) {
        m_loadingArchive = was;
        throw;
    }
    m_loadingArchive = was;
}

// ---- presets ----------------------------------------------------------------------------------------------

void SensorCalibrationView::serializePresets(Archive& ar) {
    // Held while the presets are read and the selector is refilled. It has a second effect through
    // reloadFromCalibration: a preset that matches is selected, but its settings are not applied
    // on top of those the layout has just restored.
    const bool was = m_presetLoading;
    m_presetLoading = true;
    struct Restore {
        bool& flag;
        bool value;
        // Puts the flag back on every way out, including an exception from the archive; a flag
        // left set would make the selector ignore the user.
        ~Restore() { flag = value; }
    } restore{m_presetLoading, was};
    if (!ar.isLoading()) {
        ArchiveElement presets(ar, L"presets");
        for (const SensorCalibrationPresetPtr& p : m_presetStore.items) {
            ArchiveElement element(ar, L"preset");
            {
                ArchiveAttribute name(ar, String("name"));
                Archive::transferValue(ar, p->name);
            }
            Archive::serializeNamed(ar, L"data", p->data);
        }
        return;
    }
    // A layout without the element leaves the present presets alone, whereas one with an empty
    // element removes them all.
    if (!ar.hasChild(L"presets")) return;
    // Read into a local list first, so an error half way through throws before the kept presets
    // are touched.
    std::vector<SensorCalibrationPresetPtr> read;
    if (ArchiveElement presets{ar, L"presets"}) {
        ArchiveElementIterator it(ar, String("preset"));
        while (it.next()) {
            auto p = std::make_shared<SensorCalibrationPreset>();
            {
                ArchiveAttribute name(ar, String("name"));
                Archive::transferValue(ar, p->name);
            }
            Archive::serializeNamed(ar, L"data", p->data);
            read.push_back(std::move(p));
        }
    }
    m_presetStore.clear();
    for (const SensorCalibrationPresetPtr& p : read) m_presetStore.insert(m_presetStore.count(), p);
    rebuildPresetList();
    try {
        // Looks for the preset that gives what the calibration holds now. A failure becomes a
        // warning, since the layout itself has been read.
        reloadFromCalibration();
    } catch (const Exception& e) {
        reportLoadFailure(e.message());
    }
    updateApplyState();
}

// Two lists are kept: the store holds the layout's own presets, which are saved and managed, while
// this one is what the selector shows, made from the store and the blank preset. It must be
// rebuilt after each change to the store.
void SensorCalibrationView::rebuildPresetList() {
    const std::vector<SensorCalibrationPresetPtr> kept(m_presetStore.items.begin(), m_presetStore.items.end());
    const bool was = m_presetLoading;
    // Emptying and refilling the list can move the selection, which must not count as a choice by
    // the user. The callers select the proper row afterwards.
    m_presetLoading = true;
    m_presetList.clear();
    for (const SensorCalibrationPresetPtr& p : sensorPresetChoices(kept, m_blankPreset))
        m_presetList.insert(m_presetList.count(), p);
    m_presetLoading = was;
}

// Uses the same settings and keys as the calibration's store, so a preset and a stored description
// hold the same entries.
void SensorCalibrationView::storeDescription(SensorCalibrationPresetData& data) {
    data.clear();
    for (const auto& setting : settingsList()) data.setValue(setting->key, setting->get());
}

// This text is also the form in which presets are compared, so two descriptions are the same
// exactly when their texts are.
String SensorCalibrationView::descriptionJson() {
    SensorCalibrationPresetData data;
    storeDescription(data);
    return data.toJson();
}

// Shows the preset that equals the present description, or the row without a name if none does. It
// changes only the selection, never the settings. While m_updating is set it returns at once,
// because a half-loaded description could match the wrong preset.
void SensorCalibrationView::selectMatchingPreset() {
    if (m_updating || !m_presetSelector) return;
    String text;
    try {
        text = sensorTable() ? descriptionJson() : String();
    } catch (const Exception&) {
        text.clear();
    }
    int match = -1;
    // The first match wins. An empty text, which stands for no table or a failed description,
    // matches nothing, not even a preset whose own data is empty.
    for (int row = 0; row < m_presetList.count() && match < 0; ++row)
        if (!text.IsEmpty() && m_presetList.items[std::size_t(row)]->data == text) match = row;
    const bool was = m_presetLoading;
    m_presetLoading = true;
    if (match >= 0)
        m_presetSelector->setCurrentIndex(m_presetList.index(match, 0, rootIndex()));
    else
        selectPresetByName(String());
    m_presetLoading = was;
}

// Selects the first row of that name without applying it, and gives false when there is none.
bool SensorCalibrationView::selectPresetByName(const String& name) {
    for (int row = 0; row < m_presetList.count(); ++row) {
        if (m_presetList.items[std::size_t(row)]->name != name) continue;
        const bool was = m_presetLoading;
        m_presetLoading = true;
        m_presetSelector->setCurrentIndex(m_presetList.index(row, 0, rootIndex()));
        m_presetLoading = was;
        return true;
    }
    return false;
}

// Null when nothing is selected or when the row no longer lies in the list, which can be shorter
// after a rebuild.
SensorCalibrationPresetPtr SensorCalibrationView::currentPreset() const {
    const ModelIndex index = m_presetSelector->currentIndex();
    if (index.isInvalid() || index.row() < 0 || index.row() >= m_presetList.count()) return nullptr;
    return m_presetList.items[std::size_t(index.row())];
}

// Only a choice made by the user gets past the first line; selections made by code run with
// m_presetLoading set when they must not apply anything.
void SensorCalibrationView::onPresetSelected() {
    if (m_presetLoading) return;
    if (SensorCalibrationPresetPtr p = currentPreset()) {
        try {
            applyPresetJson(p->data);
        } catch (const Exception& e) {
            appErrorBox(e.message(), wxOK | wxICON_ERROR, this);
        }
    }
}

void SensorCalibrationView::applyPresetJson(const String& text) {
    SensorCalibrationPresetData data;
    data.fromJson(text);
    applyPresetData(data);
}

void SensorCalibrationView::applyPresetData(SensorCalibrationPresetData& data) {
    // A preset without data, such as a blank entry, is no description. Choosing it leaves the
    // controls alone instead of resetting them.
    if (data.isEmpty()) return;
    const bool was = m_updating;
    m_updating = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_updating, was};
    SettingsProperties& list = settingsList();
    // Resistance is switched off before loading, as presetDiffers does, so that comparing and
    // applying a preset start from the same state.
    setConvertResistance(Variant(false));
    list.load(data);
    // The flag is still set here: the chart and the button are refreshed, but the preset the user
    // has just chosen is not searched for again.
    updateChart();
    updateApplyState();
}

bool SensorCalibrationView::addPresetNamed(const String& name) {
    if (name.IsEmpty()) return false;
    auto p = std::make_shared<SensorCalibrationPreset>();
    p->name = name;
    // The description is taken before the store changes, so the new preset holds exactly what the
    // controls show and matches them from the start.
    p->data = descriptionJson();
    const bool was = m_presetLoading;
    m_presetLoading = true;
    m_presetStore.insert(m_presetStore.count(), p);
    rebuildPresetList();
    selectPresetByName(name);
    m_presetLoading = was;
    markLayoutModified();
    return true;
}

void SensorCalibrationView::addPreset() {
    String name = tr("Enter a name for the preset");
    gui::wx::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.label = tr("&OK");
    ok.flags = gui::wx::CustomDialogButton::Default;
    gui::wx::CustomDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("&Cancel");
    if (gui::wx::textPrompt(this, tr("Preset Name"), name, gui::wx::findThemedPng(String("rename.png")), {ok, cancel}) !=
        wxID_OK)
        return;
    // The prompt edits the name in place. Blanks are cut from both ends, so "  Sender 2 " becomes
    // "Sender 2", and a name of blanks alone becomes empty and is refused by addPresetNamed.
    addPresetNamed(name.Trim(true).Trim(false));
}

// Called from the menu and from the preset manager. It turns every kind of exception into a
// message box, so none gets out into the event loop.
void SensorCalibrationView::guardedAddPreset() {
    String message;
    try {
        addPreset();
        return;
    } catch (const Exception& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = vorn::exceptionText(e);
    } catch (...) {
        message = tr("Unspecified Exception");
    }
    appErrorBox(message, wxOK | wxICON_ERROR, this);
}

void SensorCalibrationView::removePresets(const std::vector<int>& rows) {
    std::vector<int> sorted(rows);
    // Rows are removed from the highest down, so those still to go keep their numbers. For 1, 3
    // and 3 the sorted list is 3, 3, 1 and then 3, 1; removing row 1 first would have turned row 3
    // into row 2. Sorting also puts repeats side by side, as unique needs.
    std::sort(sorted.rbegin(), sorted.rend());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int row : sorted)
        if (row >= 0 && row < m_presetStore.count()) m_presetStore.removeAt(row);
    rebuildPresetList();
    selectMatchingPreset();
    markLayoutModified();
}

// The row counts in the store, not in the selector's list. False means that nothing changed: a bad
// row, an empty name or the name it already has.
bool SensorCalibrationView::renamePreset(int row, const String& name) {
    if (row < 0 || row >= m_presetStore.count() || name.IsEmpty()) return false;
    // Store and selector share the preset object, so the new name reaches both; the list is
    // rebuilt for the selector to notice it.
    SensorCalibrationPresetPtr p = m_presetStore.items[std::size_t(row)];
    if (p->name == name) return false;
    p->name = name;
    rebuildPresetList();
    selectMatchingPreset();
    markLayoutModified();
    return true;
}

void SensorCalibrationView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    IViewPage* page = workPage();
    // These entries change the layout or the view's settings, so a locked page does not offer
    // them.
    if (page && page->isPageLayoutLocked()) return;
    // Each handler captures this guard and tests it first, since the view may be gone by the time
    // a menu entry runs.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    menu.append(tr("Add Preset to Layout"), [this, alive] {
        if (alive) guardedAddPreset();
    });
    menu.append(tr("Manage Presets..."), [this, alive] {
        if (alive) showPresetManager();
    });
    menu.append(tr("Reload from Calibration..."), [this, alive] {
        if (!alive) return;
        try {
            reloadFromCalibration();
        } catch (const Exception& e) {
            appErrorBox(e.message(), wxOK | wxICON_ERROR, this);
        }
    });
}

// ---- the chart ----------------------------------------------------------------------------------------------

double SensorCalibrationView::indexToInput(double s) {
    // Turns a chart index into an input. Points sit at whole indexes with straight lines between
    // them, and one index more on either side covers the margin. With inputs 0, 10 and 30, index
    // 1.5 gives 10 + 20 * 0.5 = 20.
    if (type() == SensorCalibrationTable) {
        const auto& points = functionTable()->entries;
        const int n = int(points.size());
        if (n == 0) return 0.0;
        const double whole = std::floor(s);
        const int i = int(whole);
        const double f = s - whole;
        // Rounding down, not towards zero, puts -0.5 at whole -1 with a fraction of 0.5. With a
        // first input of 0 and a margin of 3 that gives 0 - 3 + 1.5 = -1.5, and index -1 gives -3.
        if (i < 0) return m_xFirst - m_xMargin + m_xMargin * f;
        // Past the last point the input runs on through the margin. With three points ending at 30
        // and a margin of 3, index 2.5 gives 31.5. Index 3 has a fraction of 0, so 1 is added to
        // reach the end at 33.
        if (i >= n - 1) return m_xLast + m_xMargin * (i < n ? f : f + 1);
        const double x0 = points[std::size_t(i)].key.toDouble();
        if (f == 0.0 || i + 1 >= n) return x0;
        return x0 + (points[std::size_t(i) + 1].key.toDouble() - x0) * f;
    }
    vorncom::Table* bound = sensorTable();
    // Line and function have no points, so the index counts sites from one limit to the other.
    // With 10 sites and limits 0 and 5, index 4 gives 2. At least one site is assumed, which keeps
    // the division valid, and two without a table.
    const double sites = bound ? double(std::max<int64_t>(bound->siteCount(calibration()), 1)) : 2.0;
    return m_inputMin->value() + s / sites * (m_inputMax->value() - m_inputMin->value());
}

// The way back from indexToInput, used by the chart. With inputs 0, 10 and 30 and a margin of 3,
// an input of 20 gives 1.5, 31.5 gives 2.5 and -1.5 gives -0.5.
double SensorCalibrationView::inputToIndex(double x) {
    if (type() == SensorCalibrationTable) {
        const auto& points = functionTable()->entries;
        const int n = int(points.size());
        // The margin is zero when all points share one input or there is only one; the divisions
        // below need it to be non-zero.
        if (n == 0 || m_xMargin == 0.0) return 0.0;
        if (x < m_xFirst) return (x - m_xFirst) / m_xMargin;
        if (x > m_xLast) return (n - 1) + (x - m_xLast) / m_xMargin;
        for (int i = 0; i + 1 < n; ++i) {
            const double x0 = points[std::size_t(i)].key.toDouble();
            const double x1 = points[std::size_t(i) + 1].key.toDouble();
            // Two neighbouring points with the same input have no width and would divide by zero;
            // an input there belongs to the next segment.
            if (x1 == x0) continue;
            const double f = (x - x0) / (x1 - x0);
            if (f >= 0.0 && f < 1.0) return i + f;
        }
        // Reached for the last input itself, whose fraction in the final segment is 1 and so falls
        // outside the half-open range.
        return n - 1;
    }
    const double span = m_inputMax->value() - m_inputMin->value();
    // Equal limits give a span of zero, and every input then maps to index 0.
    const double e = span == 0.0 ? 0.0 : (x - m_inputMin->value()) / span;
    vorncom::Table* bound = sensorTable();
    return bound ? double(std::max<int64_t>(bound->siteCount(calibration()), 1)) * e : 2.0 * e;
}

double SensorCalibrationView::indexToOutput(double s) {
    switch (type()) {
    case SensorCalibrationTable: {
        RCPtr<vorncom::FunctionTable> points = functionTable();
        const int n = int(points->entries.size());
        if (n == 0) return 0.0;
        // The index is held between the first and last point, so the curve runs flat through the
        // margins at the end values instead of being extended.
        const double x = indexToInput(std::clamp(s, 0.0, double(n - 1)));
        return points->lookup(vorncom::Var(x)).toDouble();
    }
    case SensorCalibrationLinear: return indexToInput(s) * m_multiplier->value() + m_offset->value();
    // The function may give no number for some inputs, for example a logarithm below zero;
    // updateChart leaves such values out of the axis range.
    case SensorCalibrationFunction: return m_mathData.evaluate(indexToInput(s));
    default: return 0.0;
    }
}

// Recomputes the range of both axes from the description and redraws. It also sets m_xFirst,
// m_xLast and m_xMargin, which indexToInput and inputToIndex rely on, so it has to run after every
// change to the points or the limits.
void SensorCalibrationView::updateChart() {
    if (!m_chart) return;
    const SensorCalibrationType method = type();
    vorncom::Table* bound = sensorTable();
    const int sites = bound ? std::max(vorncom::intSites(bound->siteCount(calibration())), 1) : 2;
    double yLow = 0.0, yHigh = 0.0;
    int points = 0;
    if (method == SensorCalibrationTable) {
        RCPtr<vorncom::FunctionTable> table = functionTable();
        points = int(table->entries.size());
        bool first = true;
        for (const auto& e : table->entries) {
            const double x = e.key.toDouble(), y = e.value.toDouble();
            // The first point sets all four bounds. Starting from zero would force 0 into the
            // range, even for inputs that run from 100 to 200.
            if (first) {
                m_xFirst = m_xLast = x;
                yLow = yHigh = y;
                first = false;
            }
            m_xFirst = std::min(m_xFirst, x);
            m_xLast = std::max(m_xLast, x);
            yLow = std::min(yLow, y);
            yHigh = std::max(yHigh, y);
        }
        if (first) m_xFirst = m_xLast = 0.0;
    } else {
        // The limits may be entered the wrong way round, so the axis takes the smaller and the
        // larger one.
        m_xFirst = std::min(m_inputMin->value(), m_inputMax->value());
        m_xLast = std::max(m_inputMin->value(), m_inputMax->value());
        if (method == SensorCalibrationLinear) {
            // A straight line has its extremes at its ends, so two values are enough.
            yLow = m_inputMin->value() * m_multiplier->value() + m_offset->value();
            yHigh = m_inputMax->value() * m_multiplier->value() + m_offset->value();
        } else {
            yLow = yHigh = m_mathData.evaluate(m_inputMin->value());
            // A function can peak between its limits, so it is sampled once per site. With five
            // sites the samples lie at 0, 0.25, 0.5, 0.75 and 1 of the range; with one site only
            // the lower limit is used.
            for (int i = 0; i < sites; ++i) {
                const double x = m_inputMin->value() +
                                 (sites > 1 ? double(i) / (sites - 1) : 0.0) * (m_inputMax->value() - m_inputMin->value());
                const double y = m_mathData.evaluate(x);
                if (std::isnan(y)) continue;
                // The first value may have been no number. The range then starts anew at the first
                // sample that is one, because min and max would not replace it reliably.
                if (std::isnan(yLow)) yLow = yHigh = y;
                yLow = std::min(yLow, y);
                yHigh = std::max(yHigh, y);
            }
            if (std::isnan(yLow)) yLow = yHigh = 0.0;
        }
        // A negative multiplier turns the ends round. Inputs 0 to 5 with multiplier -2 and offset
        // 10 give 10 and 0, which become 0 and 10.
        if (yLow > yHigh) std::swap(yLow, yHigh);
    }
    // A tenth of the input range is added on each side: inputs 0 to 5 give a margin of 0.5 and an
    // axis from -0.5 to 5.5.
    m_xMargin = (m_xLast - m_xFirst) / 10.0;
    m_xAxis->min = m_xFirst - m_xMargin;
    m_xAxis->max = std::max(m_xLast + m_xMargin, m_xAxis->min);
    m_yAxis->min = yLow;
    m_yAxis->max = yHigh;

    const auto title = [this, bound](const char* pattern, const char* fallback, const units::UnitID& unit) {
        // The unit is named only when a table is bound and the catalogue knows the unit; otherwise
        // the axis has its plain title.
        const units::Unit* found = bound ? unitsModel().findUnit(unit) : nullptr;
        const String name = found ? found->name : String();
        if (name.IsEmpty()) return tr(fallback);
        String text = tr(pattern);
        text.Replace("%0", name);
        return text;
    };
    m_xAxis->title = title("In [%0]", "Input", m_inputUnitSelector->units());
    m_yAxis->title = title("Out [%0]", "Output", m_outputUnitSelector->units());
    // The curve starts one index before the first point or site. For points it ends one index past
    // the last, where indexToInput reaches the end of the axis; for the other methods it ends at
    // the number of sites, which is the upper limit. The whole is drawn in 400 steps.
    m_chartData->tStart = -1.0;
    m_chartData->tEnd = method == SensorCalibrationTable ? (points > 0 ? double(points) : 1.0) : double(sites);
    m_chartData->tStep = (m_chartData->tEnd - m_chartData->tStart) / 400.0;
    m_chart->chart().invalidate();
    m_chart->refreshChart();
}

// ---- the preset manager -------------------------------------------------------------------------------------

class SensorCalibrationPresetManager::Editor : public gui::wx::GenericModelEditor {
public:
    explicit Editor(SensorCalibrationPresetManager& manager) : m_manager(manager) {}
    void onAdd() override;
    void onRemove() override { m_manager.removeSelected(); }

private:
    SensorCalibrationPresetManager& m_manager;
};

// The manager keeps a guard and a plain pointer to the view. The guard tells whether the view
// still exists, and the pointer is used only after that.
void SensorCalibrationPresetManager::Editor::onAdd() {
    if (m_manager.m_view) m_manager.m_viewPtr->guardedAddPreset();
}

SensorCalibrationPresetManager::SensorCalibrationPresetManager(SensorCalibrationView& view)
    : gui::wx::Dialog(&view, tr("Sensor Calibration Presets"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_view(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(&view))),
      m_viewPtr(&view),
      m_editor(std::make_unique<Editor>(*this)) {
    auto* tabs = new gui::wx::TabControl(this);
    auto* page = new gui::wx::Panel(tabs);
    auto* grid = new gui::wx::ModelGridAuto(page);
    m_editor->setExtraIcon1(gui::wx::findThemedPng(String("rename.png")));
    wxSizer* built = m_editor->build(page, grid,
                                     gui::wx::GenericModelEditor::ShowAdd | gui::wx::GenericModelEditor::ShowRemove |
                                         gui::wx::GenericModelEditor::ShowExtra1 | gui::wx::GenericModelEditor::ShowHeader);
    // Shows the layout's own presets and not the selector's list, so the blank entry cannot be
    // renamed or removed. Changes go through the view's methods, which also refresh the selector
    // and mark the layout.
    m_editor->setModel(&view.presetStore());
    page->SetSizer(built);
    gui::wx::TabBarPage info;
    info.label = tr("Presets");
    tabs->addPage(page, info);
    if (gui::wx::Button* rename = m_editor->extraButton1()) {
        rename->SetToolTip(tr("Renames the current preset"));
        rename->clicked.connect([this] { renameCurrent(); }, this);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tabs, 1, wxEXPAND | wxALL, FromDIP(5));
    SetSizer(sizer);
    SetSize(gui::wx::scaleSize(this, 500, 500));
    Centre(wxBOTH);
}

// Defined here because the unique_ptr needs the complete Editor class to delete it, and that class
// exists only in this source.
SensorCalibrationPresetManager::~SensorCalibrationPresetManager() = default;

gui::wx::GenericModelEditor& SensorCalibrationPresetManager::editor() { return *m_editor; }
gui::wx::Button* SensorCalibrationPresetManager::renameButton() const { return m_editor->extraButton1(); }

void SensorCalibrationPresetManager::removeSelected() {
    if (!m_view) return;
    std::vector<int> rows;
    // Collects all selected rows in one go; removePresets sorts them, so the order in which they
    // were selected does not matter.
    m_editor->rootSelection().rows(rows);
    m_viewPtr->removePresets(rows);
}

void SensorCalibrationPresetManager::renameCurrent() {
    if (!m_view) return;
    const int row = m_editor->grid() ? m_editor->grid()->currentRow() : -1;
    SensorCalibrationPresetModel& store = m_viewPtr->presetStore();
    // No current row gives -1, and the prompt is not opened for it.
    if (row < 0 || row >= store.count()) return;
    String name = store.items[std::size_t(row)]->name;
    gui::wx::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.label = tr("&OK");
    ok.flags = gui::wx::CustomDialogButton::Default;
    gui::wx::CustomDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("&Cancel");
    if (gui::wx::textPrompt(this, tr("Rename Preset"), name, gui::wx::findThemedPng(String("rename.png")), {ok, cancel}) !=
        wxID_OK)
        return;
    m_viewPtr->renamePreset(row, name.Trim(true).Trim(false));
}

// There is one editor for each view. A second request brings the open one to the front, and it is
// known to show the right table because setSensorTable closes an editor of any other.
void SensorCalibrationView::showTableEditor() {
    vorncom::Table* bound = sensorTable();
    if (!bound) return;
    if (TableEditorDialog* open = m_tableEditorDialog.get()) {
        open->Show();
        open->Raise();
        open->SetFocus();
        return;
    }
    auto* dialog = new TableEditorDialog(this, bound, session());
    m_tableEditorDialog = dialog;
    dialog->Show();
}

void SensorCalibrationView::showPresetManager() {
    if (SensorCalibrationPresetManager* open = m_presetManager.get()) {
        open->Show();
        open->Raise();
        open->SetFocus();
        return;
    }
    auto* manager = new SensorCalibrationPresetManager(*this);
    m_presetManager = manager;
    // By default wxWidgets only hides a dialog that is closed; destroying it here means that a
    // closed manager does not linger behind the view.
    manager->Bind(wxEVT_CLOSE_WINDOW, [manager](wxCloseEvent&) { manager->Destroy(); });
    manager->Show();
}

// Sets the highlight of the Apply button by comparing the description with the calibration. No
// table, no calibration or a comparison that fails all count as changed, so the button looks
// settled only when a match was found.
void SensorCalibrationView::updateApplyState() {
    if (!sensorTable() || !calibration()) {
        setApplyChanged(true);
        return;
    }
    try {
        SensorCalibration engine = makeEngine();
        setApplyChanged(engine.differsFromCalibration());
    } catch (const Exception&) {
        setApplyChanged(true);
    }
}

// ---- applying ---------------------------------------------------------------------------------------------

SensorCalibration SensorCalibrationView::makeEngine() { return makeEngine(*this); }

// Builds an engine from any description: the view itself, whose controls are live, or settings
// read from a preset. A table and a calibration must be there, which the callers check first. The
// engine is meant for use at once, since it refers to the unit catalogue without owning it.
SensorCalibration SensorCalibrationView::makeEngine(ISensorCalibrationSettings& settings) {
    // The session's catalogue outlives the short-lived engine.
    std::shared_ptr<const units::UnitsModel> catalogue(std::shared_ptr<void>(), &unitsModel());
    SensorCalibration engine(sensorTable(), catalogue, calibration());
    // At least two sites are used, so that a computed line or function has both of its ends even
    // for a table with a single cell.
    const int sites = std::max(vorncom::intSites(sensorTable()->siteCount(calibration())), 2);
    const SensorCalibrationType kind = settings.type();
    // The limits are null for the points method, and the defaults then only fill the variables;
    // the points bring their own range.
    const double lo = numberOr(settings.inputMin(), defaults::kInputMin);
    const double hi = numberOr(settings.inputMax(), defaults::kInputMax);
    switch (kind) {
    case SensorCalibrationLinear:
        engine.setFunctionTable(linearCharacteristic(sites, lo, hi, numberOr(settings.multiplier(), defaults::kMultiplier),
                                                     numberOr(settings.offset(), defaults::kOffset)));
        break;
    case SensorCalibrationFunction: {
        const Variant text = settings.function();
        engine.setFunctionTable(
            functionCharacteristic(sites, lo, hi, isNull(text) ? String(defaults::kFunction) : text.toString()));
        break;
    }
    default:
        if (RCPtr<vorncom::FunctionTable> points = settings.functionTable()) engine.setFunctionTable(points);
        break;
    }
    // The description's tick counts only while the view offers resistance at all, so a preset
    // saved with the tick is read as a plain input when the row is hidden.
    const bool ohms = m_showResistance && !isNull(settings.convertResistance()) && settings.convertResistance().toBool();
    const auto unitOf = [this](const Variant& text) {
        units::UnitID unit = isNull(text) ? units::UnitID() : units::UnitID(text.toString());
        unitsModel().resolveUnitId(unit);
        return unit;
    };
    // The view's selectors already hold resolved units for the present mode. Other settings give
    // only texts, which must be resolved first, and the input unit has to be picked by mode.
    if (&settings == this) {
        engine.setInputUnit(m_inputUnitSelector->units());
        engine.setOutputUnit(m_outputUnitSelector->units());
    } else {
        engine.setInputUnit(unitOf(ohms ? settings.inputUnitResistance() : settings.inputUnit()));
        engine.setOutputUnit(unitOf(settings.outputUnit()));
    }
    // What follows comes from the view even when a preset is judged: channels, scaling, headroom,
    // tolerances and the pull-up value are not part of the description.
    engine.outputChannel = m_outputChannel.object;
    engine.outputChannel2 = m_outputChannel2.object;
    engine.interpolateOutput = interpolateOutput;
    engine.optimizeScaling = optimizeScaling;
    engine.lowerHeadroom = SensorMargin::parse(lowerHeadroom);
    engine.upperHeadroom = SensorMargin::parse(upperHeadroom);
    engine.acceptableAxisError = acceptableAxisError;
    engine.acceptableTableError = acceptableTableError;
    engine.pullup = ohms;
    engine.pullupResistance = m_pullupResistance->value();
    return engine;
}

// With nothing bound there is nothing to differ from, so the answer is false, whereas
// updateApplyState highlights the button in that case.
bool SensorCalibrationView::calibrationDiffers() {
    if (!sensorTable() || !calibration()) return false;
    SensorCalibration engine = makeEngine();
    return engine.differsFromCalibration();
}

bool SensorCalibrationView::presetDiffers(const SensorCalibrationPreset& preset) {
    if (!sensorTable() || !calibration()) return false;
    SensorCalibrationPresetData data;
    data.fromJson(preset.data);
    // An empty preset describes nothing and so cannot match; without this the blank entry would be
    // compared with default settings.
    if (data.isEmpty()) return true;
    // The preset is loaded into separate settings, so judging it leaves the controls and the
    // selection alone.
    SensorCalibrationSettings settings;
    settings.setConvertResistance(Variant(false));
    SettingsProperties list = sensorCalibrationSettingsList(sensorCalibrationKeyPrefix(sensorTable()->name()), settings);
    list.load(data);
    // A preset that names no method is taken as one with points, the same choice
    // reloadFromCalibration makes for a bare table.
    if (settings.type() == SensorCalibrationNone) settings.setType(SensorCalibrationTable);
    SensorCalibration engine = makeEngine(settings);
    return engine.differsFromCalibration();
}

namespace {

// Four significant digits, half away from zero; whole numbers stay.
double fourDigits(double x) {
    // Zero must leave here because its logarithm is not finite. Whole numbers leave unrounded, so
    // 12345 stays 12345 and does not become 12350.
    if (x == 0.0 || !std::isfinite(x) || x == std::trunc(x)) return x;
    // The scale is the power of ten just above the number. For 123.456 it is 1000: 0.123456 times
    // 10000 is 1234.56, which rounds to 1235 and gives 123.5. For 0.0123456 the scale is 0.1 and
    // the result 0.01235.
    const double scale = std::pow(10.0, std::floor(std::log10(std::fabs(x))) + 1.0);
    return std::round(x / scale * 10000.0) / 10000.0 * scale;
}

}  // namespace

// Works out a description from what the calibration holds. A preset that would produce the same
// table is preferred, since it keeps the method and its settings; if there is none, the cells of
// the table are read as points.
void SensorCalibrationView::reloadFromCalibration() {
    vorncom::Table* bound = sensorTable();
    if (!bound) return;
    selectMatchingPreset();
    const SensorCalibrationPresetPtr remembered = currentPreset();
    SensorCalibrationPresetPtr found;
    for (const SensorCalibrationPresetPtr& p : m_presetList.items) {
        bool differs = true;
        // A preset that cannot be computed for this table counts as different, so one bad entry
        // does not end the search.
        try {
            differs = presetDiffers(*p);
        } catch (const Exception&) {
            differs = true;
        }
        if (!differs) {
            found = p;
            break;
        }
    }
    // The preset that fits is the one already selected, so the controls need no change.
    if (found && found == remembered) return;
    if (found) {
        for (int row = 0; row < m_presetList.count(); ++row)
            if (m_presetList.items[std::size_t(row)] == found) {
                m_presetSelector->setCurrentIndex(m_presetList.index(row, 0, rootIndex()));
                break;
            }
        // While a layout is read, the match is shown in the selector but not loaded into the
        // controls.
        if (!m_presetLoading) applyPresetJson(found->data);
        return;
    }
    vorncom::ICalibration* cal = calibration();
    const bool was = m_updating;
    // Set before the method and the points change, as either would otherwise start a search for a
    // preset with only part of the new description in place.
    m_updating = true;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_updating, was};
    m_presetSelector->setCurrentIndex(ModelIndex());
    // Cells read from a table are points; the line or function that may have made them cannot be
    // recovered.
    setType(SensorCalibrationTable);
    RCPtr<vorncom::FunctionTable> points(new vorncom::FunctionTable());
    vorncom::MetaObject* axis = bound->axis(0, cal);
    const int sites = vorncom::intSites(bound->siteCount(cal));
    for (int i = 0; i < sites; ++i) {
        const vorncom::SiteIndex at({uint32_t(i)});
        vorncom::Var x, y;
        if (axis) axis->getReal(x, at, nullptr, cal);
        bound->getReal(y, at, nullptr, cal);
        // Stored cells are scaled raw numbers, so a value entered as 2.5 may come back as 2.50003;
        // four digits turn it into 2.5 again.
        points->entries.push_back({vorncom::Var(fourDigits(x.toDouble())), vorncom::Var(fourDigits(y.toDouble()))});
    }
    points->interpolate = true;
    points->isSigned = true;
    points->simplify();
    points->updateRanges();
    if (!points->entries.empty()) {
        // The limits take the first and last input, so a user who changes to a line or a function
        // starts with the range of this table.
        m_inputMin->setDoubleValue(points->entries.front().key.toDouble());
        m_inputMax->setDoubleValue(points->entries.back().key.toDouble());
    }
    m_tableEditor->setTable(points);
    // The points are in the table's own units, so the resistance conversion is off and both
    // selectors go back to the units of the axis and the table.
    m_convertResistance->SetValue(false);
    if (axis) restrictTo(*m_inputUnitSelector, axis->unit(cal));
    restrictTo(*m_outputUnitSelector, bound->unit(cal));
    updateChart();
}

// Runs in a fixed order: build the engine, ask about dependent items, write the table, then store
// the description. An exception becomes a failed result, so callers only have to look at the
// result.
SensorCalibrationResult SensorCalibrationView::apply() {
    if (!sensorTable() || !calibration()) return SensorCalibrationResult::failure(tr("No sensor table is bound."));
    SensorCalibrationResult result;
    try {
        SensorCalibration engine = makeEngine();
        if (engine.optimizeScaling) {
            // Other items that use the same scaling would change their meaning when it is
            // optimized, so the user is asked before anything is written.
            const std::vector<vorncom::MetaObject*> items = engine.itemsToRescale();
            if (!items.empty()) {
                switch (askRescale(items)) {
                case kRescaleAll: engine.dependents = items; break;
                case kDoNotOptimize: engine.optimizeScaling = false; break;
                // Cancelling returns a failure without a message, which onApplyClicked takes as a
                // reason to stay silent.
                default: return SensorCalibrationResult::failure(String());
                }
            }
        }
        result = engine.apply();
    } catch (const Exception& e) {
        result = SensorCalibrationResult::failure(e.message());
    }
    // After a failure the description is not stored and the button keeps its highlight, so the
    // stored settings go on describing the last table that was written.
    if (!result.ok) return result;
    saveToDefinition();
    setApplyChanged(false);
    refreshLiveValues();
    return result;
}

// The result is the id of the chosen button. The two command buttons have ids of their own; apply
// treats any other id as cancelling.
int SensorCalibrationView::askRescale(const std::vector<vorncom::MetaObject*>& items) {
    gui::wx::TaskDialogParams params;
    params.title = tr("Sensor Calibration");
    params.mainInstruction = tr("Rescale dependent items?");
    String content = tr("Optimizing the scaling of the sensor table will affect the meaning of values in some other "
                        "calibration items.\n\n") +
                     tr("The following items will be rescaled:\n\n");
    for (vorncom::MetaObject* item : items)
        if (item) content += item->name() + "\n";
    params.content = content;
    params.icon = gui::wx::findThemedPng(String("question.48x48.png"));
    gui::wx::TaskDialogButton all;
    all.id = kRescaleAll;
    all.label = tr("Rescale All");
    all.icon = gui::wx::findThemedPng(String("tick.png"));
    all.note = tr("Rescale items to retain physical values as closely as possible.");
    gui::wx::TaskDialogButton keep;
    keep.id = kDoNotOptimize;
    keep.label = tr("Do Not Optimize");
    keep.icon = gui::wx::findThemedPng(String("cross.png"));
    keep.note = tr("Try to calibrate the sensor table without optimizing scaling.");
    gui::wx::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    params.commandButtons = {all, keep};
    params.footerButtons = {cancel};
    gui::wx::TaskDialog dialog(this, params);
    dialog.SetName("SensorRescaleDialog");
    return dialog.ShowModal();
}

void SensorCalibrationView::onApplyClicked() {
    const SensorCalibrationResult result = apply();
    // An empty message marks the user's own cancel, which needs no error box.
    if (result.ok || result.message.IsEmpty()) return;
    appErrorBox(tr("Error applying sensor calibration\n\n") + result.message, wxOK | wxICON_ERROR, this);
}

void SensorCalibrationView::setApplyChanged(bool changed) {
    // An unchanged state costs no repaint, unless one of the button's colours is not valid yet;
    // then they are set all the same.
    if (changed == m_applyChanged && m_applyButton->GetBackgroundColour().IsOk() && m_applyButton->GetForegroundColour().IsOk())
        return;
    m_applyChanged = changed;
    // Background and text are taken as a pair from the system's colours, so the label stays
    // readable under a dark or a high-contrast theme.
    m_applyButton->SetBackgroundColour(
        wxSystemSettings::GetColour(changed ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNFACE));
    m_applyButton->SetForegroundColour(
        wxSystemSettings::GetColour(changed ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_BTNTEXT));
    m_applyButton->Refresh();
}

gui::wx::Icon SensorCalibrationView::icon() const { return gui::wx::findThemedPng(String(kIcon)); }

}  // namespace vorn
