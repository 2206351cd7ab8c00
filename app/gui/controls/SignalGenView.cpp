/*
 * Edits one period of a waveform and plays it either as a value written to an ECU object or on a
 * channel of an audio device. The waveform is a float table in a small definition, calibration and
 * ECU owned by the view, shown by a grid and a graph through a private session. Each change of
 * that table reaches handOverWaveform, which copies the samples to whichever output exists, while
 * applyFrequency does the same for the frequency. The frequency is stored as the knob's position,
 * so it depends on the sample rate. Audio devices are listed on a worker, and a saved choice that
 * arrives before the list waits in m_wanted. While m_loading is set, restoring state does not mark
 * the layout as modified.
 */
#include "app/gui/controls/SignalGenView.h"

#include "app/base/browser/DisplayRange.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/instruments/ScriptProperty.h"
#include "app/base/instruments/ViewPropertySets.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/tables/GridViews.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/KnobRenderer.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vorn {

namespace {

using vorncom::EcuDataRef;

// The waveform region and the table both start at this address, so cell 0 of the table is the
// first sample of the region.
constexpr uint32_t kWaveformAddress = 256;
// Tried for each device in this ascending order, which is also the order of the rows in the rate
// choice.
constexpr int kAudioRates[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000};

void signalGenTopic(const char* id, wxWindow* window) { AssignHelpId(HelpIds::instance().ensure(id), window); }

// Empty until setDeviceLister fills it. An empty lister sends fillDevices to the audio library on
// the worker instead.
SignalGenView::DeviceLister& listerStore() {
    static SignalGenView::DeviceLister lister;
    return lister;
}

// An empty source means the process-wide PortAudio binding, as portAudioDevices shows.
AudioBindingSource& bindingStore() {
    static AudioBindingSource source;
    return source;
}

// The audio library's output devices with the rates they take; none when
// the library cannot be loaded. The format checks open the devices, so
// this runs on the audio worker.
std::vector<SignalGenDevice> portAudioDevices(const AudioBindingSource& source) {
    std::vector<SignalGenDevice> out;
    const PortAudioBinding& binding = source ? source() : PortAudioBinding::instance();
    const PortAudioApi& api = binding.api();
    const PaDeviceIndex count = api.deviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = api.deviceInfo(i);
        if (!info) continue;
        SignalGenDevice device;
        // The library's own index is kept, because skipped devices make list positions differ from
        // it: if device 1 of 0 to 2 has no info, the list holds indices 0 and 2. Opening a stream
        // needs the index, not the position.
        device.index = i;
        device.name = String(info->name ? info->name : "");
        if (api.hostApiInfo)
            if (const PaHostApiInfo* host = api.hostApiInfo(info->hostApi); host && host->name)
                device.hostApi = String(host->name);
        device.inputs = info->maxInputChannels;
        device.outputs = info->maxOutputChannels;
        for (int rate : kAudioRates) {
            // A rate counts as supported unless the library says otherwise. With no format check
            // in the binding, or a device without outputs, all the rates are offered.
            bool supported = true;
            if (api.isFormatSupported && device.outputs > 0) {
                const GeneratorStreamParameters p = generatorStreamParameters(binding, i, double(rate));
                supported = api.isFormatSupported(nullptr, &p.output, p.sampleRate) == paFormatIsSupported;
            }
            if (supported) device.rates.push_back(rate);
        }
        out.push_back(std::move(device));
    }
    return out;
}

// The arguments are numbered, so the name given second lands last: host "Host", name "Out", 2
// inputs and 8 outputs give "[Host] (I:2 O:8) Out". Layouts save this text and chooseDevice looks
// it up again, so changing the format would lose the saved devices.
String signalGenDeviceText(const SignalGenDevice& device) {
    return String(L"[%1] (I:%3 O:%4) %2")
        .arg(device.hostApi)
        .arg(device.name)
        .arg(String(String::Format("%d", device.inputs)))
        .arg(String(String::Format("%d", device.outputs)));
}

// The samples as the archive's float list: space-separated, shortest exact text.
String waveformSampleText(const std::vector<float>& samples) {
    std::ostringstream out;
    // Nine significant digits are enough to read any finite 32-bit float back unchanged. 0.5 stays
    // "0.5", and the float nearest 0.1 becomes "0.100000001".
    out.precision(9);
    for (std::size_t i = 0; i < samples.size(); ++i) out << (i ? " " : "") << samples[i];
    return String(out.str().c_str());
}

// Reading ends at the limit or at the first text that is not a number, and what came before is
// kept: "0.5 x 1" gives the single sample 0.5. Empty text gives an empty list.
std::vector<float> parseWaveformSamples(const String& text, std::size_t limit) {
    std::istringstream in(text.utf8_string());
    std::vector<float> out;
    float v = 0.0f;
    while (out.size() < limit && in >> v) out.push_back(std::isfinite(v) ? v : 0.0f);
    return out;
}

}  // namespace

// fillDevices reads the lister while a view is being constructed, so a lister set later affects
// the views created after it.
void SignalGenView::setDeviceLister(DeviceLister lister) { listerStore() = std::move(lister); }
// Besides the listing, each opening of a stream reads the source, so a new one also applies to
// later openings in views that already exist.
void SignalGenView::setBindingSource(AudioBindingSource source) { bindingStore() = std::move(source); }

SignalGenView::SignalGenView(wxWindow* parent) : AppViewPanel(parent, "SignalGenView") {
    setBestSize(gui::wx::scaleSize(this, 640, 360));
    SetBackgroundColour(gui::wx::themeColour(15));

    auto label = [this](const String& text) { return new wxStaticText(this, wxID_ANY, text); };
    m_deviceSelect = new wxChoice(this, wxID_ANY);
    m_deviceSelect->SetToolTip(tr("Where the signal goes: an ECU object's value or an audio device"));
    m_channelSelect = new wxChoice(this, wxID_ANY);
    m_channelSelect->SetToolTip(tr("The audio channel that plays the signal"));
    m_objectSelect = new MetaObjectSelector(this);
    m_objectSelect->SetToolTip(tr("The ECU object the signal is written to"));
    m_rateSelect = new wxChoice(this, wxID_ANY);
    m_rateSelect->SetToolTip(tr("Samples a second"));
    m_numCells = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                kMinCells, kMaxCells, kInitialCells);
    m_numCells->SetToolTip(tr("The number of samples in one period of the waveform"));
    m_interpolate = new wxCheckBox(this, wxID_ANY, tr("Interpolate"));
    m_interpolate->SetToolTip(tr("Interpolate between the waveform's samples"));
    m_knob = new gui::wx::Knob(this, gui::gfx::KnobRendererPtr(new gui::gfx::EncoderKnobRenderer));
    m_knob->SetMinSize(gui::wx::scaleSize(this, 64, 64));
    m_knob->SetToolTip(tr("The frequency of the signal"));
    {
        gui::wx::UpdateSuppressionGuard<gui::wx::Knob> quiet(*m_knob);
        // The knob turns over a plain 0 to 1, and frequency() maps that to hertz on a logarithmic
        // scale. A new sample rate therefore changes the meaning of a position, not the knob's
        // range.
        m_knob->setRange(0.0, 1.0);
        m_knob->setPosition(0.5);
    }
    m_freqValue = new gui::wx::DoubleEdit(this);
    m_freqValue->SetToolTip(tr("The frequency of the signal in Hz"));
    // Two decimals match the rounding in frequency(), so the field shows exactly the value that
    // comparisons use.
    m_freqValue->setFixedDecimals(2);
    m_enableOutput = new wxCheckBox(this, wxID_ANY, tr("Enable output"));
    m_enableOutput->SetToolTip(tr("Play the waveform on the chosen output"));
    m_graph = new TableGraphPanelScrolled(this);
    m_grid = new TableGridPanel(this);
    m_channelLabel = label(tr("Channel"));
    m_audioStatus = label(String());
    m_audioStatus->SetToolTip(tr("The state of the audio output"));
    // Started once per opening by openStream. The handler checks that the device is still opening,
    // since an answer may have come just before the timer fires.
    m_openWatch = new wxTimer(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_audio && m_audio->isOpening())
            setAudioStatus(tr("The audio device does not answer; value output still works"));
    }, m_openWatch->GetId());
    // The listing task holds this shared ticket rather than the view. A list that arrives after
    // the view is gone finds a null pointer in it and is dropped.
    m_ticket = std::make_shared<Ticket>();
    m_ticket->view = this;

    signalGenTopic("SignalGenView/deviceSelect", m_deviceSelect);
    signalGenTopic("SignalGenView/channelSelect", m_channelSelect);
    signalGenTopic("SignalGenView/objectSelect", m_objectSelect);
    signalGenTopic("SignalGenView/samplerate", m_rateSelect);
    signalGenTopic("SignalGenView/numCells", m_numCells);
    signalGenTopic("SignalGenView/interpolateCheckbox", m_interpolate);
    signalGenTopic("SignalGenView/freqKnob", m_knob);
    signalGenTopic("SignalGenView/freqValue", m_freqValue);
    signalGenTopic("SignalGenView/enableOutputCheckbox", m_enableOutput);
    signalGenTopic("SignalGenView/grid", m_grid);
    signalGenTopic("SignalGenView/graph", m_graph);

    auto* controls = new wxFlexGridSizer(2, gui::wx::scaleSize(this, 4, 4));
    controls->AddGrowableCol(1);
    const auto row = [&](wxWindow* name, wxWindow* control) {
        controls->Add(name, 0, wxALIGN_CENTER_VERTICAL);
        controls->Add(control, 0, wxEXPAND);
    };
    row(label(tr("Output Device")), m_deviceSelect);
    row(m_channelLabel, m_channelSelect);
    // An empty first cell keeps the control in the second column. The channel and object selectors
    // have rows of their own, and deviceChosen shows one and hides the other.
    controls->AddSpacer(0);
    controls->Add(m_objectSelect, 0, wxEXPAND);
    row(label(tr("Sample Rate")), m_rateSelect);
    row(label(tr("Waveform Size")), m_numCells);
    controls->AddSpacer(0);
    controls->Add(m_interpolate);
    row(label(tr("Frequency")), m_knob);
    auto* value = new wxBoxSizer(wxHORIZONTAL);
    value->Add(m_freqValue, 1, wxALIGN_CENTER_VERTICAL);
    value->Add(label(tr("Hz")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    controls->AddSpacer(0);
    controls->Add(value, 0, wxEXPAND);
    controls->AddSpacer(0);
    controls->Add(m_enableOutput);
    controls->AddSpacer(0);
    controls->Add(m_audioStatus, 0, wxEXPAND);

    auto* waveform = new wxBoxSizer(wxVERTICAL);
    waveform->Add(m_graph, 2, wxEXPAND);
    waveform->Add(m_grid, 1, wxEXPAND | wxTOP, 4);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(controls, 0, wxEXPAND | wxALL, 6);
    sizer->Add(waveform, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);

    // wxWidgets sends these events for the user's actions but not for SetSelection or SetValue.
    // Code that changes a control itself must therefore call the matching handler too, as
    // chooseDevice and setOutputEnabled do.
    m_deviceSelect->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { deviceChosen(); });
    m_channelSelect->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { channelChosen(); });
    m_rateSelect->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { rateChosen(); });
    m_numCells->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { rebuild(); });
    m_interpolate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { setInterpolate(m_interpolate->GetValue()); });
    m_enableOutput->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { outputSwitched(); });
    const GuardedObject* receiver = static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this));
    m_knob->valueChanged.connect([this](double) { knobTurned(); }, receiver);
    m_freqValue->numberChanged.connect([this](double v) { setFrequency(v); }, receiver);
    m_objectSelect->objectChosen.connect([this](vorncom::MetaObject*) { objectChosen(); }, receiver);

    // No device is chosen yet, so neither the channel nor the object selector applies.
    m_channelSelect->Hide();
    m_channelLabel->Hide();
    m_objectSelect->Hide();
    fillDevices();
    rebuild();
    // With no rate selected, halfRate() is 0 and frequency() gives 0.1 * 0^0.5 = 0, so the field
    // starts at 0 until a device brings its rates.
    m_freqValue->setDoubleValue(frequency());
}

SignalGenView::~SignalGenView() {
    // Cleared first, so that a device list still on its way finds no view while the rest is taken
    // down.
    m_ticket->view = nullptr;
    m_openWatch->Stop();
    // A timer's owner only receives its events and does not delete it, unlike a child window.
    delete m_openWatch;
    // The signal belongs to the private ECU and its handler reads the table and both outputs, so
    // it is cut before any of them go.
    m_calibrationChanged.disconnect();
    m_valueScript.reset();
    m_valueOutput.reset();
    releaseAudio();
    // The grid and graph go before the private session whose model they
    // show; detaching them instead would report a layout change while the
    // page is being torn down.
    delete m_grid;
    delete m_graph;
}

// ---- the frequency ----

double SignalGenView::halfRate() const { return double(sampleRate() >> 1); }

// Position 0 is 0.1 Hz, position 1 is half the sample rate, and equal turns multiply the frequency
// by equal factors. At 44100 samples a second the top is 22050 Hz, and position 0.5 gives 0.1 *
// sqrt(220500), rounded to 46.96 Hz.
double SignalGenView::frequency() const {
    const double f = 0.1 * std::pow(halfRate() / 0.1, m_knob->position());
    return std::round(f * 100.0) / 100.0;
}

void SignalGenView::setFrequency(double hertz) {
    // Equality is tested against the rounded frequency(). When frequencyChanged writes that value
    // into the number field and the field reports it back, the call ends here instead of going
    // round again.
    if (!std::isfinite(hertz) || hertz == frequency()) return;
    const double top = halfRate();
    // Without a selected rate the top is 0, and the logarithm of top / 0.1 below would not be a
    // usable divisor.
    if (top <= 0.1) return;
    // Below the range (0 or a negative value typed) is its minimum: the
    // logarithm of a negative ratio is no position.
    const double held = std::max(hertz, 0.1);
    {
        // The knob is kept quiet so that this move does not come back through knobTurned, which
        // would repeat the change and mark the layout modified even while loading.
        gui::wx::UpdateSuppressionGuard<gui::wx::Knob> quiet(*m_knob);
        // The inverse of frequency(). At 44100 samples a second, 1 Hz becomes ln(10) / ln(220500),
        // about 0.187. A request above half the rate is held at position 1, so 30000 Hz ends up as
        // 22050 Hz.
        m_knob->setPosition(std::clamp(std::log(held / 0.1) / std::log(top / 0.1), 0.0, 1.0));
    }
    frequencyChanged();
    if (!m_loading) markLayoutModified();
}

void SignalGenView::knobTurned() {
    // The knob has moved already: what is left is the change itself.
    frequencyChanged();
    markLayoutModified();
}

// Brings everything that depends on the frequency up to date: first the field and the outputs,
// then the view's script, then the script event. Callers have already moved the knob or changed
// the rate.
void SignalGenView::frequencyChanged() {
    const double f = frequency();
    m_freqValue->setDoubleValue(f);
    applyFrequency();
    // The script may close the view while it runs, so the guard is checked before another member
    // is touched.
    GuardedPtr<gui::wx::Panel> alive(this);
    if (m_valueScript) m_valueScript->callOptional(String(L"onFrequencyChanged"), {});
    if (!alive) return;
    emitScriptEvent("frequency_changed", {Variant(f)});
}

// Passes the frequency to whichever output exists and does nothing without one, so it can be
// called at any stage of switching. An output that refuses the value is reported to the user
// instead of throwing into an event handler.
void SignalGenView::applyFrequency() {
    const double f = frequency();
    try {
        if (m_audio && m_channel >= 0) m_audio->setFrequency(f, std::size_t(m_channel));
        if (m_valueOutput) m_valueOutput->setFrequency(f);
    } catch (const Exception& e) {
        report(e.message());
    }
}

// ---- the waveform ----

int SignalGenView::numCells() const { return m_numCells->GetValue(); }

// Counts outside the limits are clamped. An unchanged count ends early only once the table exists,
// because the first rebuild has to create it.
void SignalGenView::setNumCells(int cells) {
    cells = std::clamp(cells, kMinCells, kMaxCells);
    if (cells == numCells() && m_table) return;
    m_numCells->SetValue(cells);
    rebuild();
    if (!m_loading) markLayoutModified();
}

bool SignalGenView::interpolates() const { return m_interpolate->GetValue(); }

// Also the handler of the checkbox itself, where SetValue changes nothing and sends no event. The
// graph switches with it so that the drawn curve matches what the outputs play.
void SignalGenView::setInterpolate(bool on) {
    m_interpolate->SetValue(on);
    graph()->setInterpolationMode(on ? kTableInterpolationLinear : kTableInterpolationNone);
    handOverWaveform();
    if (!m_loading) markLayoutModified();
}

TableGraphPanel* SignalGenView::graph() const { return m_graph->graph(); }

// Keeps the grid and graph from reading the table while its cell count, storage or value range is
// being changed. attachModels connects them again.
void SignalGenView::detachModels() {
    m_grid->setMetaObjectModel(nullptr);
    m_graph->graph()->setModel(nullptr);
}

// Call this after updateValueRange, because m_low and m_high become the display range here.
// Without a session or table it attaches a null model, which leaves the views empty.
void SignalGenView::attachModels() {
    IMetaObjectModel* model = m_session && m_table ? m_session->metaObjectModel(m_table) : nullptr;
    // The session keeps its model of the table: the cell count and value
    // range it was built with may have changed.
    if (auto* built = dynamic_cast<MetaObjectModel*>(model)) built->reset();
    if (model) {
        // The grid and the graph span the waveform's value range.
        model->setDisplayRangeMode(kRangeUser);
        model->setDisplayMinimum(vorncom::Var(m_low));
        model->setDisplayMaximum(vorncom::Var(m_high));
    }
    m_grid->setSession(m_session.get());
    m_grid->setMetaObjectModel(model);
    m_graph->graph()->setModel(model);
}

// Makes the table match the cell count in the spin control. The first call creates the definition,
// calibration, ECU and session, and later calls resize them in place, so samples already entered
// are kept.
void SignalGenView::rebuild() {
    const int n = numCells();
    // Each sample is a 4-byte float, so 64 cells need 256 bytes.
    const uint32_t bytes = uint32_t(n) * 4;
    if (!m_definition) {
        m_definition = RefCountedGuardedPtr<vorncom::Vyn>(new vorncom::Vyn());
        vorncom::Vyn* d = m_definition.get();
        d->setName(String(L"Signal Generator"));
        d->regions().append(new vorncom::Region(d, bytes, EcuDataRef{kWaveformAddress, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Waveform"), 0));
        // Gives the table's x axis its source: the place within the period.
        auto* position = d->channels().append(new vorncom::Parameter(d, String(L"Position"), EcuDataRef{8, 8, 0}));
        m_table = static_cast<vorncom::Table*>(
            d->tables().append(new vorncom::Table(d, String(L"Waveform"), EcuDataRef{kWaveformAddress, 4, 0})));
        // The samples are raw 32-bit floats, unscaled: the real value is the
        // sample itself, fractions and negative values included.
        m_table->setFloatingRaw(true);
        m_table->setFloatingPoint(true);
        m_table->xAxis().setSourceIndex(position->vynIndex());
        m_table->xAxis().setFixedStart(vorncom::Var(0.0));
        m_table->xAxis().setCount(n);
        // The steps span 0 to 1 with both ends included: 5 cells lie at 0, 0.25, 0.5, 0.75 and 1.
        // The division needs at least 2 cells.
        m_table->xAxis().setFixedOffset(vorncom::Var(1.0 / double(n - 1)));
        m_calibration = vorncom::Calibration::create(d);
        m_ecu = std::make_unique<vorncom::Ecu>();
        m_ecu->setVyn(d);
        m_ecu->setCalibration(m_calibration.get());
        // This session belongs to the waveform alone. session() is a different one, where the
        // output object is found and its value written.
        m_session = std::make_unique<Session>(m_ecu.get(), nullptr, Session::kPrivate);
        const GuardedObject* receiver = static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this));
        // Edits made in the grid or graph change this ECU's data, and this connection is how they
        // reach a playing output.
        m_calibrationChanged = m_ecu->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes&) { handOverWaveform(); }, receiver);
    } else {
        detachModels();
        vorncom::VynItem* item = m_definition->regions().find(String(L"Waveform"));
        vorncom::Region* region = item ? item->asRegion() : nullptr;
        // The region and the calibration's images grow, never shrink.
        if (region && region->length() < bytes) {
            // The images grow together with the region so that every cell has bytes behind it. New
            // bytes are 0, which as a float is the sample 0.0. Since nothing shrinks, going from
            // 64 cells to 16 and back to 64 brings the old cells 16 to 63 back.
            region->setLength(bytes);
            for (std::vector<uint8_t>* image :
                 {m_calibration->mutableData(0), m_calibration->mutableState(0), m_calibration->mutableStored(0)})
                if (image && image->size() < bytes) image->resize(bytes, 0);
        }
        m_table->xAxis().setCount(n);
        m_table->xAxis().setFixedOffset(vorncom::Var(1.0 / double(n - 1)));
        m_definition->bumpRevision();
    }
    // The order matters: the range is worked out before the views attach with it, and the samples
    // are handed over last, when the table has its new size.
    updateValueRange();
    attachModels();
    applyFrequency();
    handOverWaveform();
}

// Extra samples are cut off at the cell count, and a shorter list leaves the remaining cells
// unchanged: 10 samples in a table of 64 set cells 0 to 9.
void SignalGenView::setWaveformSamples(const std::vector<float>& samples) {
    if (!m_table) return;
    const std::size_t n = std::min(samples.size(), std::size_t(numCells()));
    // Groups the writes into one change. Otherwise every sample written could set off
    // handOverWaveform, which reads all the cells again.
    m_ecu->beginChangeBatch();
    for (std::size_t i = 0; i < n; ++i)
        m_table->setRaw(vorncom::Var(double(samples[i])), vorncom::SiteIndex{uint32_t(i)}, 2, m_ecu.get());
    m_ecu->endChangeBatch();
    handOverWaveform();
}

// Sets the limits of the table's values from the output. Audio uses -1 to 1; a chosen object with
// both limits defined uses its own, so one ranging from 0 to 5 makes a table from 0 to 5. With
// either limit undefined, -1 to 1 stays.
void SignalGenView::updateValueRange() {
    if (!m_table) return;
    double low = -1.0, high = 1.0;
    if (valueOutputChosen())
        if (vorncom::MetaObject* object = outputObject()) {
            const vorncom::Var minimum = object->minimum();
            const vorncom::Var maximum = object->maximum();
            if (minimum.isDefined() && maximum.isDefined()) {
                low = minimum.toDouble();
                high = maximum.toDouble();
            }
        }
    m_low = low;
    m_high = high;
    m_table->setMinimumOverride(vorncom::Var(low));
    m_table->setMaximumOverride(vorncom::Var(high));
    m_definition->bumpRevision();
}

// Takes a full snapshot of the table and gives it to the output that exists. The copy in
// m_waveform is also what serialize writes. Without an output only the copy is refreshed, and
// outputSwitched calls this again when one is made.
void SignalGenView::handOverWaveform() {
    GeneratorWaveform record;
    record.interpolate = interpolates();
    const int n = m_table ? numCells() : 0;
    for (int i = 0; i < n; ++i) {
        // The samples are stored unscaled: the real value is the raw float.
        vorncom::Var value;
        m_table->getReal(value, vorncom::SiteIndex{uint32_t(i)}, nullptr, m_ecu.get());
        record.samples.push_back(float(value.toDouble()));
    }
    // Outputs get at least one sample, so without a table they play a constant 0.
    if (record.samples.empty()) record.samples.push_back(0.0f);
    m_waveform = record;
    try {
        if (m_audio && m_channel >= 0) m_audio->setWaveform(std::size_t(m_channel), m_waveform);
        if (m_valueOutput) m_valueOutput->setWaveform(m_waveform);
    } catch (const Exception& e) {
        report(e.message());
    }
}

// ---- the output ----

void SignalGenView::fillDevices() {
    m_devices.clear();
    m_deviceSelect->Clear();
    // Value output is row 0, so the audio device at position i of m_devices is in row i + 1.
    // deviceChosen relies on this when it subtracts 1.
    m_deviceSelect->Append(tr("[QV] Value"));
    // A lister runs at once on the calling thread. If it throws, the list is simply empty and
    // value output remains.
    if (listerStore()) {
        try {
            devicesListed(listerStore()());
        } catch (const Exception&) {
            devicesListed({});
        }
        return;
    }
    // Loading the library and checking the devices' formats may not come
    // back; value output is offered meanwhile.
    const std::shared_ptr<Ticket> ticket = m_ticket;
    // The worker gets its own copy of the source and does not read the shared one from another
    // thread.
    const AudioBindingSource source = bindingStore();
    // m_listing records whether the task was accepted. serialize uses it to decide whether an
    // unknown device is worth waiting for.
    m_listing = AudioWorker::instance().post([ticket, source] {
        std::vector<SignalGenDevice> devices;
        try {
            devices = portAudioDevices(source);
        } catch (const Exception&) {
            // Without the audio library only value output is offered.
        }
        // The result is posted back instead of being used here, because the controls must not be
        // touched from the worker thread.
        postDelegate([ticket, devices] {
            if (SignalGenView* view = ticket->view) view->devicesListed(devices);
        });
    });
}

// Adds the devices below the value row and then carries out a saved choice that was loaded before
// the list existed.
void SignalGenView::devicesListed(std::vector<SignalGenDevice> devices) {
    m_listing = false;
    m_devices = std::move(devices);
    for (const SignalGenDevice& device : m_devices) m_deviceSelect->Append(signalGenDeviceText(device));
    if (m_wanted.device.empty()) return;
    const WantedOutput wanted = m_wanted;
    // Cleared before it is applied, so a saved choice is restored once.
    m_wanted = WantedOutput();
    // Restoring late is still loading: without the flag, opening a layout would mark it as
    // modified.
    const bool wasLoading = m_loading;
    m_loading = true;
    if (chooseDevice(wanted.device)) {
        if (wanted.channel >= 0 && unsigned(wanted.channel) < m_channelSelect->GetCount()) {
            m_channelSelect->SetSelection(wanted.channel);
            channelChosen();
        }
        const int rateRow = m_rateSelect->FindString(String::Format("%d", wanted.rate));
        if (rateRow != wxNOT_FOUND) {
            m_rateSelect->SetSelection(rateRow);
            rateChosen();
        }
        // The frequency comes after the rate, because a change of rate gives the knob's position a
        // new value in hertz.
        setFrequency(wanted.frequency);
    }
    m_loading = wasLoading;
}

std::vector<String> SignalGenView::deviceTexts() const {
    std::vector<String> out;
    for (unsigned i = 0; i < m_deviceSelect->GetCount(); ++i) out.emplace_back(m_deviceSelect->GetString(i));
    return out;
}

// The text must match a row exactly, including case. If none matches, the current choice stays and
// the caller gets false.
bool SignalGenView::chooseDevice(const String& text) {
    const int row = m_deviceSelect->FindString(text, true);
    if (row == wxNOT_FOUND) return false;
    m_deviceSelect->SetSelection(row);
    deviceChosen();
    return true;
}

// The rate is read from the text of the selected row. 0 means that no rate is selected, and
// setFrequency then ignores its argument.
int SignalGenView::sampleRate() const {
    const int row = m_rateSelect->GetSelection();
    if (row == wxNOT_FOUND) return 0;
    long rate = 0;
    return m_rateSelect->GetString(unsigned(row)).ToLong(&rate) ? int(rate) : 0;
}

vorncom::MetaObject* SignalGenView::outputObject() const { return m_objectSelect->currentObject(); }

bool SignalGenView::isOutputEnabled() const { return m_enableOutput->GetValue(); }

void SignalGenView::setOutputEnabled(bool on) {
    m_enableOutput->SetValue(on);
    outputSwitched();
}

// The channel is switched off before the reference is dropped, because the device is
// reference-counted and may live on with another holder. m_channel must still name the old channel
// at this point.
void SignalGenView::releaseAudio() {
    if (!m_audio) return;
    try {
        if (m_channel >= 0) m_audio->setChannelEnabled(std::size_t(m_channel), false);
    } catch (const Exception&) {
        // A channel the stream no longer has plays nothing anyway.
    }
    m_audio = RefCountedGuardedPtr<AudioDevice>();
}

void SignalGenView::deviceChosen() {
    const int row = m_deviceSelect->GetSelection();
    if (row == wxNOT_FOUND) return;
    // The old output stops before the new one is set up.
    releaseAudio();
    m_openWatch->Stop();
    setAudioStatus(String());
    // -1 stands for no channel. applyFrequency, handOverWaveform and outputSwitched all leave the
    // audio device alone while it is set.
    m_channel = -1;
    m_rateSelect->Clear();
    m_channelSelect->Clear();
    // Until a first device has been chosen, outputSwitched ignores the checkbox.
    m_deviceChosen = true;
    if (row == 0) {
        m_deviceIndex = -1;
        m_rateSelect->Append(String::Format("%d", kValueOutputRate));
        // Selected before outputSwitched runs below, because starting the value output reads the
        // rate from this row.
        m_rateSelect->SetSelection(0);
        m_channelSelect->Hide();
        m_channelLabel->Hide();
        m_objectSelect->Show();
        if (isOutputEnabled()) outputSwitched();
    } else {
        m_valueOutput.reset();
        const SignalGenDevice& device = m_devices[std::size_t(row - 1)];
        m_deviceIndex = device.index;
        for (int rate : device.rates) m_rateSelect->Append(String::Format("%d", rate));
        // 44100 is preferred when the device takes it. Otherwise the first row is used, which is
        // the lowest rate the lister reported first. A device without rates leaves nothing
        // selected.
        const int preferred = m_rateSelect->FindString("44100");
        if (m_rateSelect->GetCount() > 0) m_rateSelect->SetSelection(preferred != wxNOT_FOUND ? preferred : 0);
        for (int c = 0; c < device.outputs; ++c) m_channelSelect->Append(String::Format("%d", c + 1));
        // A device that has inputs only is listed as well. It gets no channels here, and m_channel
        // stays -1.
        if (device.outputs > 0) {
            m_channelSelect->SetSelection(0);
            m_channel = 0;
        }
        m_channelSelect->Show();
        m_channelLabel->Show();
        m_objectSelect->Hide();
    }
    // The value range depends on the kind of output, so the table and its views take it over
    // before the frequency is applied.
    updateValueRange();
    attachModels();
    applyFrequency();
    // The knob has not moved, but the rate may have: position 0.5 is 46.96 Hz at 44100 samples a
    // second and 69.28 Hz at 96000. The field and the script need the new figure.
    frequencyChanged();
    Layout();
    if (!m_loading) markLayoutModified();
}

// Starts opening the device in the background, so a driver that is slow to answer does not block
// the window. A stream that is open or being opened is left as it is.
void SignalGenView::openStream() {
    if (!m_audio || m_audio->isOpen() || m_audio->isOpening()) return;
    GuardedPtr<gui::wx::Panel> alive(this);
    AudioDevice* device = m_audio.get();
    // The answer can come after the view is gone or has moved to another device. The guard covers
    // the first case, and the device pointer lets audioOpened recognise the second.
    const bool started = m_audio->openInBackground(double(sampleRate()), bindingStore(), [this, alive, device](const String& error) {
        if (alive) audioOpened(device, error);
    });
    // Nothing was started, so no answer will come and the watch timer is not needed.
    if (!started) {
        setAudioStatus(tr("The audio library is busy; switch the output on again later"));
        return;
    }
    setAudioStatus(tr("Opening the audio device..."));
    m_openWatch->StartOnce(kOpenPatienceMs);
}

void SignalGenView::audioOpened(AudioDevice* device, const String& error) {
    // An answer for a device that has since been replaced is dropped. The pointer is compared and
    // not dereferenced, as that device may no longer exist.
    if (m_audio.get() != device) return;
    m_openWatch->Stop();
    if (error.empty()) {
        setAudioStatus(tr("Playing on the audio device"));
        // What changed while the stream was being opened.
        applyFrequency();
        return;
    }
    setAudioStatus(error);
    report(error);
}

// Unchanged text returns early, which saves a new layout of the whole view.
void SignalGenView::setAudioStatus(const String& text) {
    if (m_audioStatus->GetLabel() == wxString(text)) return;
    m_audioStatus->SetLabel(text);
    Layout();
}

String SignalGenView::audioStatus() const { return String(m_audioStatus->GetLabel()); }

// Brings the chosen output in line with the checkbox. An output is created when it is first
// switched on, so switching off one that was never made returns at once.
void SignalGenView::outputSwitched() {
    if (!m_deviceChosen) return;
    const bool on = isOutputEnabled();
    try {
        if (valueOutputChosen()) {
            if (!m_valueOutput) {
                if (!on) return;
                m_valueOutput = std::make_unique<GeneratorValueOutput>();
                // Written through the session's ECU, so the value goes on to a
                // connected ECU (write mode 2, as every control view writes).
                GuardedPtr<gui::wx::Panel> alive(this);
                // The value output keeps this writer, so it holds a guard and not just the bare
                // view. The session is looked up at each write, and a later setSession takes
                // effect without a new writer. With no view or no ECU, the value is dropped.
                m_valueOutput->device().setWriter([this, alive](vorncom::MetaObject& object, double value) {
                    vorncom::Ecu* ecu = alive && session() ? session()->ecu() : nullptr;
                    if (ecu) object.setReal(vorncom::Var(value), vorncom::SiteIndex::empty(), 2, ecu);
                });
            }
            // The target is set before the start, so the first value already goes to the chosen
            // object.
            m_valueOutput->setTarget(outputObject());
            if (on) {
                m_valueOutput->start(double(sampleRate()));
                // A new value output knows neither waveform nor frequency, so both follow the
                // start.
                handOverWaveform();
                applyFrequency();
            } else {
                m_valueOutput->stop();
            }
        } else {
            if (!m_audio) {
                if (!on) return;
                m_audio = AudioDevice::forDevice(m_deviceIndex);
            }
            if (m_channel < 0) return;
            // The channel has its frequency before it is switched on, and the stream is opened
            // last, when channel, waveform and frequency are all in place.
            applyFrequency();
            m_audio->setChannelEnabled(std::size_t(m_channel), on);
            handOverWaveform();
            applyFrequency();
            openStream();
        }
    } catch (const Exception& e) {
        report(e.message());
    }
    if (!m_loading) markLayoutModified();
}

void SignalGenView::channelChosen() {
    const int row = m_channelSelect->GetSelection();
    try {
        // The old channel is silenced while m_channel still holds its number. After the assignment
        // below nothing here would know which one to stop.
        if (m_audio && m_channel >= 0) m_audio->setChannelEnabled(std::size_t(m_channel), false);
        m_channel = row;
        // The new channel gets its samples and frequency before it is switched on, so it does not
        // begin with whatever it held before.
        handOverWaveform();
        applyFrequency();
        if (m_audio && m_channel >= 0 && isOutputEnabled()) m_audio->setChannelEnabled(std::size_t(m_channel), true);
    } catch (const Exception& e) {
        report(e.message());
    }
}

void SignalGenView::objectChosen() {
    // A stopped output is left alone, since outputSwitched sets the target again before each
    // start.
    if (m_valueOutput && m_valueOutput->isRunning()) m_valueOutput->setTarget(outputObject());
    detachModels();
    // The new object may have other limits, so the table takes them over while the grid and graph
    // are detached.
    updateValueRange();
    attachModels();
    handOverWaveform();
    applyFrequency();
    if (!m_loading) markLayoutModified();
}

// A running output keeps the rate it was started with, so an open stream is closed and opened
// again and a running value output is started anew. A stopped output reads the rate when it
// starts.
void SignalGenView::rateChosen() {
    try {
        if (m_audio && m_audio->isOpen()) {
            m_audio->close();
            openStream();
        } else if (m_valueOutput && m_valueOutput->isRunning()) {
            m_valueOutput->start(double(sampleRate()));
        }
    } catch (const Exception& e) {
        report(e.message());
    }
    // The knob keeps its position, so the frequency in hertz follows the new rate.
    frequencyChanged();
}

// A saved object name may be loaded before there is a session whose definition contains it. The
// name waits in m_pendingObject, and both serialize and setSession try it, so either may come
// first.
void SignalGenView::chooseNamedObject() {
    if (m_pendingObject.empty()) return;
    vorncom::Ecu* ecu = session() ? session()->ecu() : nullptr;
    vorncom::MetaObject* found = ecu && ecu->vyn() ? ecu->vyn()->findObjectByName(m_pendingObject) : nullptr;
    if (!found) return;
    m_pendingObject.clear();
    m_objectSelect->chooseObject(found);
}

void SignalGenView::report(const String& text) { appMessageBox(text, wxOK | wxICON_ERROR, this); }

// ---- the view ----

void SignalGenView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    AbstractMetaObjectSelector::ListModels lists;
    ModelManager* manager = session ? session->modelManager() : nullptr;
    if (manager && session->ecu() && session->ecu()->definition()) {
        lists.emplace_back(manager->vynObjectModelFor<vorncom::Parameter>());
        lists.emplace_back(manager->vynObjectModelFor<vorncom::Option>());
    }
    // Read before the lists are replaced, so that the same object can be put back afterwards.
    vorncom::MetaObject* kept = m_objectSelect->currentObject();
    m_objectSelect->setModels(lists);
    m_objectSelect->setObject(kept);
    chooseNamedObject();
    if (m_valueScript) m_valueScript->setSession(session);
    // Works out the value range from the object now selected and attaches the models again.
    rebuild();
}

void SignalGenView::defineProperties(PropertyModel& model) {
    model.findOrAddCategory(String("appearance"), tr("Appearance"));
    AppViewPanel::defineProperties(model);
    PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    // The property's functions can outlive the view. Reading then gives empty text, and writing
    // does nothing.
    GuardedPtr<gui::wx::Panel> alive(this);
    // The script is saved with the view's own element.
    ScriptPropertyPolicy policy(tr("Script"), this);
    policy.saveMode = PropertyPolicy::SaveNever;
    model.addProperty(makeFunctionProperty<String, ScriptPropertyPolicy>(
                          "script", tr("Script"), tr("Edit the signal generator script."), policy,
                          [this, alive] { return alive ? script() : String(); },
                          [this, alive](const String& text) {
                              if (alive) setScript(text);
                          }),
                      edit);
}

// One pass serves both directions. The locals start with the current state, saving writes them,
// and loading overwrites them before the isLoading blocks apply them to the controls.
void SignalGenView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    ArchiveElement element(ar, L"signalgen");
    if (!element) return;
    const bool wasLoading = m_loading;
    m_loading = ar.isLoading();
    try {
        String device = m_deviceSelect->GetSelection() == wxNOT_FOUND ? String() : String(m_deviceSelect->GetStringSelection());
        String object;
        // The object is saved as its kind and name joined by a colon. Loading uses the part after
        // the first colon, so a name that contains a colon itself survives.
        if (vorncom::MetaObject* chosen = outputObject())
            object = m_objectSelect->currentValue().kindName + L":" + chosen->text(0);
        double freq = frequency();
        bool interpolate = interpolates();
        archiveStringAttribute(ar, L"device", device);
        archiveStringAttribute(ar, L"qvobject", object);
        archiveDoubleAttribute(ar, L"freq", freq);
        archiveBoolAttribute(ar, L"interpolate", interpolate);
        int channel = m_channelSelect->GetSelection();
        int rate = sampleRate();
        {
            ArchiveElement e(ar, L"channel");
            if (e) Archive::transferValue(ar, channel);
        }
        {
            ArchiveElement e(ar, L"samplerate");
            if (e) Archive::transferValue(ar, rate);
        }
        String script = m_scriptText;
        Archive::serializeNamed(ar, L"script", script);
        // The device comes first because choosing one clears and refills the channel and rate
        // lists. The frequency comes after the rate, since the same knob position means another
        // frequency at another rate.
        if (ar.isLoading()) {
            // A device of the library's list, which may still be coming.
            if (!device.empty() && !chooseDevice(device) && m_listing) m_wanted = WantedOutput{device, channel, rate, freq};
            // A saved channel that the current device does not have is skipped, and the one
            // deviceChosen picked stays.
            if (channel >= 0 && unsigned(channel) < m_channelSelect->GetCount()) {
                m_channelSelect->SetSelection(channel);
                channelChosen();
            }
            if (!object.empty()) {
                // "Parameter:Speed" gives "Speed". Text without a colon is taken as the name
                // itself.
                const int colon = object.Find(L':');
                m_pendingObject = colon == wxNOT_FOUND ? object : String(object.Mid(colon + 1));
                chooseNamedObject();
            }
            const int rateRow = m_rateSelect->FindString(String::Format("%d", rate));
            if (rateRow != wxNOT_FOUND) {
                m_rateSelect->SetSelection(rateRow);
                rateChosen();
            }
            m_interpolate->SetValue(interpolate);
            graph()->setInterpolationMode(interpolate ? kTableInterpolationLinear : kTableInterpolationNone);
            // The script is in place before the frequency is set, so its onFrequencyChanged can
            // run for the loaded value.
            setScript(script);
            setFrequency(freq);
        }
        // The waveform last, once its range and output are set.
        ArchiveElement wave(ar, L"waveform");
        if (wave) {
            int size = int(m_waveform.samples.size());
            String data = waveformSampleText(m_waveform.samples);
            bool interp = m_waveform.interpolate;
            {
                ArchiveElement e(ar, L"size");
                if (e) Archive::transferValue(ar, size);
            }
            Archive::serializeNamed(ar, L"data", data);
            archiveBoolAttribute(ar, L"interp", interp);
            if (ar.isLoading()) {
                // The size is set before the samples, because the sample list is cut at the
                // current cell count: with a size of 64, a list of 100 numbers fills 64 cells.
                setNumCells(size);
                setWaveformSamples(parseWaveformSamples(data, std::size_t(numCells())));
            }
        }
    } catch (...) {
        // The flag is put back on failure too. If it stayed set, later edits would no longer mark
        // the layout as modified.
        m_loading = wasLoading;
        throw;
    }
    m_loading = wasLoading;
}

void SignalGenView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<gui::wx::Panel> alive(this);
    menu.append(tr("Edit Script..."), gui::wx::findThemedPng(String("script.png")), [this, alive] {
        // Posted, so that the editor opens after the menu's own handler has returned. The view may
        // be closed in between, which is why the guard is checked again inside.
        postDelegate([this, alive] {
            if (!alive) return;
            // An empty script is filled with the default text first, so the editor opens on a
            // working example.
            if (m_scriptText.empty()) setScript(defaultScriptText());
            openScriptEditor(*this);
        });
    });
}

gui::wx::Icon SignalGenView::icon() const { return gui::wx::findThemedPng(String(kSignalGenViewIcon)); }

// ---- the script ----

const String& SignalGenView::defaultScriptText() {
    // The function name must match the one frequencyChanged calls, or the default script would not
    // react to the knob.
    static const String text(L"function onFrequencyChanged() {\n    trace(view.frequency);\n}\n");
    return text;
}

// Empty text removes the script object and with it the context that scriptContext returns. Other
// text goes to the existing object, or to one made on first use.
void SignalGenView::setScript(const String& text) {
    m_scriptText = text;
    if (text.empty()) {
        m_valueScript.reset();
    } else {
        if (!m_valueScript) {
            m_valueScript =
                std::make_unique<ValueScript>(this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
            // The session is set before the text, so the script has it from its first run. Later
            // sessions come through setSession.
            m_valueScript->setSession(session());
        }
        m_valueScript->setScript(text);
    }
    if (!m_loading) markLayoutModified();
    scriptChanged();
}

String SignalGenView::title() const {
    // The base class's title() is not const, so the cast is needed to call it from this const
    // method.
    return const_cast<SignalGenView*>(this)->AppView::title() + tr(" - Script");
}

// Null while the view has no script.
jscript::Context* SignalGenView::scriptContext() const { return m_valueScript ? m_valueScript->context() : nullptr; }

jscript::ScriptValue SignalGenView::valueForScript() const { return jscript::ScriptValue::of(frequency()); }

void SignalGenView::scriptError(const jscript::JSError& error) {
    postValueScriptError(error, static_cast<const IScriptable*>(this));
}

}  // namespace vorn

// Registers the factory during static initialisation, under the same name that the constructor
// passes to AppViewPanel. The new view belongs to its parent window, which deletes it.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::SignalGenView), "SignalGenView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::SignalGenView(parent); }))
