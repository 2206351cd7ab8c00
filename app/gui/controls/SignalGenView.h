#pragma once
// The signal generator view ("SignalGenView"): the user draws one period of
// a waveform in a grid and a graph over a private table, picks a frequency
// on a logarithmic knob and sends the signal to a channel of an audio
// device or, as value output, to the real value of an ECU object written on
// a timer. A script may define onFrequencyChanged; every frequency change
// also fires the view's "frequency_changed" event. GUI thread only.

#include "app/base/controls/AudioDevice.h"
#include "app/base/controls/GeneratorValueOutput.h"
#include "app/base/controls/ValueScript.h"
#include "app/base/scripting/Scriptable.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
#include <vector>

class MetaObjectSelector;
class Session;
class TableGraphPanel;
class TableGraphPanelScrolled;
class TableGridPanel;
class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTimer;

namespace vorncom {
class Calibration;
class Ecu;
class MetaObject;
class Table;
class Vyn;
}  // namespace vorncom

namespace vorn {

namespace gui::wx {
class DoubleEdit;
class Knob;
}  // namespace gui::wx

// One audio output device as the device chooser lists it.
struct SignalGenDevice {
    PaDeviceIndex index = -1;
    String hostApi;
    String name;
    int inputs = 0;
    int outputs = 0;
    // Those of the generator's rates the device can play.
    std::vector<int> rates;
};

class SignalGenView : public AppViewPanel, public IScriptable, public IValueScript {
public:
    explicit SignalGenView(wxWindow* parent);
    ~SignalGenView() override;

    // The audio devices the chooser offers, through the audio library by
    // default. Tests install their own list (an empty function restores
    // the library's).
    using DeviceLister = std::function<std::vector<SignalGenDevice>()>;
    static void setDeviceLister(DeviceLister lister);
    // The audio library the library's device list and the streams come
    // from, on the audio worker; the process's binding by default (an
    // empty function restores it).
    static void setBindingSource(AudioBindingSource source);
    // How long an open may take before the view says the device does not
    // answer.
    static constexpr int kOpenPatienceMs = 3000;

    static constexpr int kValueOutputRate = 100;
    static constexpr int kMinCells = 2;
    static constexpr int kMaxCells = 1024;
    static constexpr int kInitialCells = 37;

    // ---- operations the script class binds ----
    // 0.1 × (F / 0.1)^t, t the knob's position and F half the chosen rate,
    // rounded to two decimals.
    double frequency() const;
    void setFrequency(double hertz);
    int numCells() const;
    void setNumCells(int cells);
    bool isOutputEnabled() const;
    void setOutputEnabled(bool on);
    // Null while the private calibration does not exist.
    vorncom::Table* waveformTable() const { return m_table; }
    // Writes the first numCells samples into the table in one change batch
    // and hands the waveform over.
    void setWaveformSamples(const std::vector<float>& samples);

    // ---- the output ----
    // The chooser's rows: "[QV] Value" first, then the audio devices.
    std::vector<String> deviceTexts() const;
    // Chooses the row; false for a row that is not there.
    bool chooseDevice(const String& text);
    bool valueOutputChosen() const { return m_deviceIndex == -1 && m_deviceChosen; }
    // The chosen rate (the chooser's item data); 0 when none.
    int sampleRate() const;
    GeneratorValueOutput* valueOutput() const { return m_valueOutput.get(); }
    AudioDevice* audioDevice() const { return m_audio.get(); }
    int audioChannel() const { return m_channel; }
    vorncom::MetaObject* outputObject() const;
    // What the view says of its audio output: opening, playing, or why not.
    String audioStatus() const;
    // Whether the library's device list is still being made on the worker.
    bool listingDevices() const { return m_listing; }
    // The last waveform handed to the output.
    const GeneratorWaveform& waveform() const { return m_waveform; }
    bool interpolates() const;
    void setInterpolate(bool on);

    // ---- the controls ----
    MetaObjectSelector* objectSelector() const { return m_objectSelect; }
    TableGraphPanel* graph() const;
    TableGridPanel* grid() const { return m_grid; }
    gui::wx::Knob* knob() const { return m_knob; }
    gui::wx::DoubleEdit* frequencyEdit() const { return m_freqValue; }
    wxCheckBox* outputSwitch() const { return m_enableOutput; }
    wxChoice* deviceChooser() const { return m_deviceSelect; }

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    // The common archive, then the element "signalgen".
    void serialize(Archive& ar) override;
    // The common entries, then "Edit Script..." where scripts may run.
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    gui::wx::Icon icon() const override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;

    // ---- IScriptable ----
    void setScript(const String& text) override;
    const String& script() const override { return m_scriptText; }
    const String& defaultScript() const override { return defaultScriptText(); }
    String title() const override;
    jscript::Context* scriptContext() const override;
    static const String& defaultScriptText();
    ValueScript* valueScript() const { return m_valueScript.get(); }

    // ---- IValueScript ----
    jscript::ScriptValue valueForScript() const override;
    void takeScriptValue(const jscript::ScriptValue&) override {}
    void scriptLoaded() override {}
    void scriptUnloaded() override {}
    void scriptError(const jscript::JSError& error) override;

private:
    void rebuild();
    void attachModels();
    void detachModels();
    void updateValueRange();
    void handOverWaveform();
    void applyFrequency();
    void frequencyChanged();
    void knobTurned();
    void deviceChosen();
    void outputSwitched();
    void channelChosen();
    void objectChosen();
    void rateChosen();
    void fillDevices();
    void devicesListed(std::vector<SignalGenDevice> devices);
    void openStream();
    void audioOpened(AudioDevice* device, const String& error);
    void setAudioStatus(const String& text);
    void releaseAudio();
    void report(const String& text);
    // The object a layout named, chosen once a session has it.
    void chooseNamedObject();
    // The half rate F of the knob's law.
    double halfRate() const;

    // The private waveform table and its session.
    RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
    std::unique_ptr<vorncom::Ecu> m_ecu;
    std::unique_ptr<Session> m_session;
    vorncom::Table* m_table = nullptr;
    // The waveform's value range.
    double m_low = -1.0;
    double m_high = 1.0;
    SignalConnection m_calibrationChanged;

    std::vector<SignalGenDevice> m_devices;
    // The view as the worker's results find it; cleared when it goes.
    struct Ticket {
        SignalGenView* view = nullptr;
    };
    std::shared_ptr<Ticket> m_ticket;
    bool m_listing = false;
    // The output a layout named before the library's list came.
    struct WantedOutput {
        String device;
        int channel = -1;
        int rate = 0;
        double frequency = 0.0;
    };
    WantedOutput m_wanted;
    bool m_deviceChosen = false;
    PaDeviceIndex m_deviceIndex = -1;
    RefCountedGuardedPtr<AudioDevice> m_audio;
    std::unique_ptr<GeneratorValueOutput> m_valueOutput;
    GeneratorWaveform m_waveform;
    int m_channel = -1;

    String m_pendingObject;
    String m_scriptText;
    std::unique_ptr<ValueScript> m_valueScript;
    bool m_loading = false;

    wxChoice* m_deviceSelect;
    wxChoice* m_channelSelect;
    MetaObjectSelector* m_objectSelect;
    wxChoice* m_rateSelect;
    wxSpinCtrl* m_numCells;
    wxCheckBox* m_interpolate;
    gui::wx::Knob* m_knob;
    gui::wx::DoubleEdit* m_freqValue;
    wxCheckBox* m_enableOutput;
    TableGridPanel* m_grid;
    TableGraphPanelScrolled* m_graph;
    wxWindow* m_channelLabel;
    wxStaticText* m_audioStatus;
    wxTimer* m_openWatch;
};

}  // namespace vorn
