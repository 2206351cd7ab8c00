#pragma once
// The sensor calibration view of a work page: one sensor table of the ECU
// definition, the sensor's characteristic described as a table of points,
// a straight line or a transfer function of X, the input given in volts or
// (through a pull-up) in ohms, and Apply writing the computed table into
// the session's calibration. The description lives in the view's controls,
// which the view reads and writes as ISensorCalibrationSettings; it is
// saved in the calibration's keyed settings under the table's name after
// every successful Apply and brought back whenever the table is bound.
//
// GUI thread only.

#include "app/base/controls/SensorCalibration.h"
#include "app/base/controls/SensorCalibrationPreset.h"
#include "app/base/controls/SensorCalibrationSettings.h"
#include "app/base/instruments/ObjectProperty.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class TableEditorDialog;
class wxBoxSizer;

namespace vorncom {
struct ChangeDetail;
class ICalibration;
class MetaObject;
class Table;
}  // namespace vorncom
namespace yev {
class MathScriptPanel;
class UnitSelector;
}  // namespace yev

namespace vorn {

class Archive;
class SensorTableEditorPanel;
namespace gui::wx {
class Button;
class Chart2DView;
class ChartDataSet;
class ChartLayer2DLine;
struct ChartAxis;
class CheckBox;
class ModelComboBox;
class DoubleEdit;
class Label;
}  // namespace gui::wx

class SensorCalibrationView;

// The modeless list of a view's kept presets: add (as the view's "Add
// Preset to Layout"), remove the selected rows, rename the current one.
class SensorCalibrationPresetManager : public gui::wx::Dialog {
public:
    explicit SensorCalibrationPresetManager(SensorCalibrationView& view);
    ~SensorCalibrationPresetManager() override;

    gui::wx::GenericModelEditor& editor();
    gui::wx::Button* renameButton() const;
    void removeSelected();
    void renameCurrent();

private:
    class Editor;
    GuardedPtr<GuardedObject> m_view;
    SensorCalibrationView* m_viewPtr;
    std::unique_ptr<Editor> m_editor;
};

class SensorCalibrationView : public AppViewPanel, public ISensorCalibrationSettings, public ICreatedView {
public:
    static constexpr const char* kClassName = "SensorCalibrationView";
    static constexpr const char* kIcon = "sensor.png";
    // The message of a method name no kind is registered under.
    static constexpr const char* kUnknownMethodText = "Unknown calibration type: %0";

    explicit SensorCalibrationView(wxWindow* parent);
    ~SensorCalibrationView() override;

    // ---- the view ----
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    void serialize(Archive& ar) override;
    gui::wx::Icon icon() const override;
    vorncom::MetaObject* currentObject() override;
    // The work page's creator hands the picked table here.
    void setChannel(vorncom::MetaObject* table) override;

    // ---- the bound objects ----
    // Binds the table (null unbinds): units, pull-up and the description
    // stored for it follow; the stored settings' keys are those of the new
    // table from then on.
    void setSensorTable(const ModelIdMetaObject& table);
    vorncom::Table* sensorTable() const;
    void setInputA2dOption(const ModelIdMetaObject& option);
    void setOutputChannel(const ModelIdMetaObject& channel);

    bool interpolateOutput = true;
    bool optimizeScaling = true;
    String lowerHeadroom, upperHeadroom;
    double acceptableAxisError = 5.0;
    double acceptableTableError = 5.0;
    bool showResistance() const { return m_showResistance; }
    void setShowResistance(bool on);

    // The pull-up edit's value in ohms; scripts read and write it as the
    // view's "pullupResistance".
    double pullupResistance() const;
    void setPullupResistance(double ohms);
    // Takes the pull-up of the input the A2D option selects into the edit:
    // the pin's pull-up from the definition's pin list when it has one,
    // else the attribute "pullup" of the user scalar of the option's
    // current choice; otherwise the edit keeps its value.
    void loadPullup();
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;

    // ---- the description as settings ----
    RCPtr<vorncom::FunctionTable> functionTable() override;
    Variant inputUnit() override { return m_inputUnitVoltage; }
    Variant inputUnitResistance() override { return m_inputUnitResistance; }
    Variant outputUnit() override;
    void setInputUnit(const Variant& value) override;
    void setInputUnitResistance(const Variant& value) override;
    void setOutputUnit(const Variant& value) override;
    Variant table() override;
    void setTable(const Variant& value) override;
    SensorCalibrationType type() override;
    void setType(SensorCalibrationType value) override;
    Variant method() override;
    // Throws vorn::Exception "Unknown calibration type: <text>" for a name
    // no kind is registered under.
    void setMethod(const Variant& value) override;
    Variant inputMin() override;
    Variant inputMax() override;
    void setInputMin(const Variant& value) override;
    void setInputMax(const Variant& value) override;
    Variant function() override;
    void setFunction(const Variant& value) override;
    Variant multiplier() override;
    void setMultiplier(const Variant& value) override;
    Variant offset() override;
    void setOffset(const Variant& value) override;
    Variant convertResistance() override;
    void setConvertResistance(const Variant& value) override;

    // ---- the calibration's store ----
    // The eleven settings under "sensor_cal/<table>/"; empty without a bound
    // table. Built on first need, dropped when the table changes.
    SettingsProperties& settingsList();
    // Nothing without a session's calibration or a bound table. A stored
    // method no kind is registered under stops the load there and becomes
    // an archive warning while a layout is read, else a logged warning.
    void loadFromDefinition();
    void saveToDefinition();

    // The answers of the rescale question.
    static constexpr int kRescaleAll = 5100;
    static constexpr int kDoNotOptimize = 5104;
    // Computes and writes the description into the sensor table; saves the
    // description with the calibration on success. When optimising the
    // scaling would change the meaning of other items, asks first: rescale
    // them, apply without optimising this once, or cancel (a failure with
    // an empty message, nothing written).
    SensorCalibrationResult apply();
    // The engine set up with a description (the view's own by default) and
    // the view's properties.
    SensorCalibration makeEngine();
    SensorCalibration makeEngine(ISensorCalibrationSettings& settings);

    // ---- presets ----
    // Kept in the order added or read: what the layout holds.
    SensorCalibrationPresetModel& presetStore() { return m_presetStore; }
    // What the preset combo lists: the blank preset, then one per name.
    SensorCalibrationPresetModel& presetList() { return m_presetList; }
    void rebuildPresetList();
    // The view's description under its full keys; nothing without a table.
    void storeDescription(SensorCalibrationPresetData& data);
    String descriptionJson();
    // Shows the preset whose data is the view's description, else the blank
    // entry; nothing while the view loads a description itself.
    void selectMatchingPreset();
    bool selectPresetByName(const String& name);
    // The preset of the combo's current entry; null when none is current.
    SensorCalibrationPresetPtr currentPreset() const;
    // Loads the description of the text (absent keys keep the view's
    // values, the resistance conversion turns off unless named).
    void applyPresetJson(const String& text);
    void applyPresetData(SensorCalibrationPresetData& data);
    // Keeps the description under the name and shows it; false for an
    // empty name.
    bool addPresetNamed(const String& name);
    // Asks for the name ("Preset Name"); a failure is shown, nothing added.
    void guardedAddPreset();
    // The manager's edits of the kept presets.
    void removePresets(const std::vector<int>& rows);
    // False (nothing changes) for an empty or unchanged name.
    bool renamePreset(int row, const String& name);
    gui::wx::ModelComboBox* presetSelector() const { return m_presetSelector; }
    // The "Calibration Table" button: shows the open table dialog, or opens
    // one for the bound table; nothing without one.
    void showTableEditor();
    TableEditorDialog* tableEditorDialog() const { return m_tableEditorDialog.get(); }
    // Shows the open manager, or opens one.
    void showPresetManager();
    SensorCalibrationPresetManager* presetManager() const { return m_presetManager.get(); }

    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;

    // ---- reload ----
    // Whether applying the view's description, or a preset's, would change
    // the sensor table; false without a session's calibration or a table.
    bool calibrationDiffers();
    bool presetDiffers(const SensorCalibrationPreset& preset);
    // Shows the first listed preset that reproduces the table (the current
    // one kept when it does); without one, reads the table back as points.
    void reloadFromCalibration();

    // ---- the chart ----
    // The curve of the description over a site index s: for Table the
    // index of a point (the chart's x range [-1, n] spans a tenth of the
    // inputs' distance beyond both ends), else of a sensor table site.
    double indexToInput(double s);
    double inputToIndex(double x);
    double indexToOutput(double s);
    // Ranges, titles and the index domain from the current description.
    void updateChart();
    gui::wx::Chart2DView* chart() const { return m_chart; }
    const gui::wx::ChartAxis& chartXAxis() const { return *m_xAxis; }
    const gui::wx::ChartAxis& chartYAxis() const { return *m_yAxis; }

    // ---- the window's parts ----
    gui::wx::DataBoundComboBox<SensorCalibrationType>* typeSelector() const { return m_typeSelector; }
    yev::UnitSelector* inputUnitSelector() const { return m_inputUnitSelector; }
    yev::UnitSelector* outputUnitSelector() const { return m_outputUnitSelector; }
    gui::wx::CheckBox* convertResistanceBox() const { return m_convertResistance; }
    gui::wx::DoubleEdit* pullupEdit() const { return m_pullupResistance; }
    SensorTableEditorPanel* tableEditor() const { return m_tableEditor; }
    gui::wx::DoubleEdit* inputMinEdit() const { return m_inputMin; }
    gui::wx::DoubleEdit* inputMaxEdit() const { return m_inputMax; }
    gui::wx::DoubleEdit* multiplierEdit() const { return m_multiplier; }
    gui::wx::DoubleEdit* offsetEdit() const { return m_offset; }
    yev::MathScriptPanel* codeEditor() const { return m_codeEditor; }
    gui::wx::Label* codeErrorLabel() const { return m_codeErrorLabel; }
    gui::wx::Button* applyButton() const { return m_applyButton; }
    gui::wx::Label* inputValueLabel() const { return m_inputValue; }
    gui::wx::Label* outputValueLabel() const { return m_outputValue; }
    // Whether Apply is shown as having something to write.
    bool applyShownChanged() const { return m_applyChanged; }

private:
    void rebuildMethodBlock();
    void onMethodChanged();
    void onValueEdited();
    void onFunctionEdited();
    void updateInputUnit();
    void restrictTo(yev::UnitSelector& selector, units::UnitID unit);
    bool resistanceMode() const;
    void refreshLiveValues();
    void setApplyChanged(bool changed);
    void onApplyClicked();
    int askRescale(const std::vector<vorncom::MetaObject*>& items);
    void calibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);
    void postLiveRefresh();
    void reportLoadFailure(const String& message);
    const units::UnitsModel& unitsModel() const;
    vorncom::ICalibration* calibration() const;
    std::vector<AbstractMetaObjectListModel*> modelsOf(int kind) const;
    void onPresetSelected();
    void addPreset();
    void serializePresets(Archive& ar);
    void updateApplyState();

    wxBoxSizer* m_methodSizer = nullptr;
    gui::wx::ModelComboBox* m_presetSelector = nullptr;
    gui::wx::DataBoundComboBox<SensorCalibrationType>* m_typeSelector = nullptr;
    gui::wx::Button* m_showTableButton = nullptr;
    yev::UnitSelector* m_inputUnitSelector = nullptr;
    yev::UnitSelector* m_outputUnitSelector = nullptr;
    gui::wx::CheckBox* m_convertResistance = nullptr;
    gui::wx::Label* m_pullupLabel = nullptr;
    gui::wx::DoubleEdit* m_pullupResistance = nullptr;
    gui::wx::Label* m_pullupOhms = nullptr;
    SensorTableEditorPanel* m_tableEditor = nullptr;
    gui::wx::Label *m_inputMinLabel = nullptr, *m_inputMaxLabel = nullptr;
    gui::wx::DoubleEdit *m_inputMin = nullptr, *m_inputMax = nullptr;
    gui::wx::Label *m_multiplierLabel = nullptr, *m_offsetLabel = nullptr;
    gui::wx::DoubleEdit *m_multiplier = nullptr, *m_offset = nullptr;
    gui::wx::Label* m_codeLabel = nullptr;
    yev::MathScriptPanel* m_codeEditor = nullptr;
    gui::wx::Label* m_codeErrorLabel = nullptr;
    gui::wx::Chart2DView* m_chart = nullptr;
    std::shared_ptr<gui::wx::ChartAxis> m_xAxis, m_yAxis;
    std::shared_ptr<gui::wx::ChartDataSet> m_chartData;
    std::shared_ptr<gui::wx::ChartLayer2DLine> m_chartLayer;
    double m_xFirst = 0.0, m_xLast = 0.0, m_xMargin = 0.0;
    gui::wx::Button* m_reloadButton = nullptr;
    gui::wx::Label* m_inputValue = nullptr;
    gui::wx::Label* m_outputValue = nullptr;
    gui::wx::Button* m_applyButton = nullptr;

    ModelIdMetaObject m_sensorTable, m_inputA2dOption, m_outputChannel, m_outputChannel2;
    GuardedPtr<vorncom::MetaObject> m_table;
    bool m_showResistance = false;
    Variant m_inputUnitVoltage, m_inputUnitResistance;
    SensorCalibrationMathData m_mathData;
    SettingsProperties m_settings;
    SensorCalibrationType m_shownMethod = SensorCalibrationNone;
    bool m_updating = false;
    bool m_presetLoading = false;
    GuardedPtr<SensorCalibrationPresetManager> m_presetManager;
    GuardedPtr<TableEditorDialog> m_tableEditorDialog;
    SensorCalibrationPresetModel m_presetStore, m_presetList;
    SensorCalibrationPresetPtr m_blankPreset = std::make_shared<SensorCalibrationPreset>();
    bool m_applyChanged = true;
    Archive* m_loadingArchive = nullptr;
    std::vector<SignalConnection> m_sessionConnections;
    // The live values of the table's axis channel and the output channel.
    ::MetaObjectListener m_inputListener, m_outputListener;
    bool m_livePending = false;
};

}  // namespace vorn
