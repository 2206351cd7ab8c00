#include "logdata/config/gui/PaletteGeneratorDialog.h"

#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/shell/ButtonSupport.h"
#include "logdata/config/Palette.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include <stdexcept>

namespace yev {

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

wxSizer* PaletteVarianceControls::build(wxWindow* parent, const String& title, int lower, int upper,
                                         const VarianceRange& start) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(title));
    auto* grid = new wxFlexGridSizer(2, wxSize(6, 4));
    grid->AddGrowableCol(1);
    minimumLabel = new gw::Label(parent, wxString(tr("Minimum")));
    minimum = new gw::SpinBox(parent, lower, upper, start.minimum);
    maximumLabel = new gw::Label(parent, wxString(tr("Maximum")));
    maximum = new gw::SpinBox(parent, lower, upper, start.maximum);
    stepLabel = new gw::Label(parent, wxString(tr("Step")));
    step = new gw::SpinBox(parent, 1, upper - lower, start.step);
    sequential = new gw::CheckBox(parent, wxString(tr("Sequential")));
    sequential->SetValue(start.sequential);
    grid->Add(minimumLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(minimum, 1, wxEXPAND);
    grid->Add(maximumLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(maximum, 1, wxEXPAND);
    grid->Add(stepLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(step, 1, wxEXPAND);
    box->Add(grid, 0, wxEXPAND | wxALL, 4);
    box->Add(sequential, 0, wxALL, 4);

    minimum->valueChanged.connect(
        [this](int v) {
            if (v > maximum->intValue()) maximum->setIntValue(v);
            changed();
        },
        this);
    maximum->valueChanged.connect(
        [this](int v) {
            if (v < minimum->intValue()) minimum->setIntValue(v);
            changed();
        },
        this);
    step->valueChanged.connect([this](int) { changed(); }, this);
    sequential->toggled.connect([this](bool) { changed(); }, this);
    return box;
}

VarianceRange PaletteVarianceControls::read() const {
    return VarianceRange{minimum->intValue(), maximum->intValue(), step->intValue(), sequential->GetValue()};
}

PaletteGeneratorDialog::PaletteGeneratorDialog(wxWindow* parent, Palette& palette)
    : gw::Dialog(parent, wxString(tr("Generate Palette"))), m_palette(&palette), m_palettePointer(&palette) {
    setDestroyOnClose(true);
    m_savedText = palette.toText();

    m_mode = new gw::DataBoundComboBoxNative<ColourRestrictions::Mode>(this);
    m_mode->Append(tr("All"), ColourRestrictions::All);
    m_mode->Append(tr("Grayscale"), ColourRestrictions::Grayscale);
    m_mode->Append(tr("Red = Green"), ColourRestrictions::RedEqualsGreen);
    m_mode->Append(tr("Green = Blue"), ColourRestrictions::GreenEqualsBlue);
    m_mode->Append(tr("Red = Blue"), ColourRestrictions::RedEqualsBlue);
    m_mode->setValue(ColourRestrictions::All);
    m_seed = new gw::SpinBox(this, 0, 99999, 0);
    m_newSeed = new gw::Button(this, wxString(tr("New Seed")));
    m_error = new gw::Label(this, wxString());
    m_ok = gw::createOkButton(this, wxString());
    m_cancel = gw::createCancelButton(this, wxString());

    const PaletteGeneratorSettings defaults;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* form = new wxFlexGridSizer(3, wxSize(6, 4));
    form->AddGrowableCol(1);
    form->Add(new gw::Label(this, wxString(tr("Channel Mode"))), 0, wxALIGN_CENTER_VERTICAL);
    form->Add(m_mode, 1, wxEXPAND);
    form->AddSpacer(0);
    form->Add(new gw::Label(this, wxString(tr("Seed"))), 0, wxALIGN_CENTER_VERTICAL);
    form->Add(m_seed, 1, wxEXPAND);
    form->Add(m_newSeed, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(form, 0, wxEXPAND | wxALL, 6);
    auto* ranges = new wxBoxSizer(wxHORIZONTAL);
    ranges->Add(m_hue.build(this, tr("Hue"), 0, 720, defaults.hue), 1, wxEXPAND | wxRIGHT, 6);
    ranges->Add(m_brightness.build(this, tr("Brightness"), 0, 255, defaults.brightness), 1, wxEXPAND);
    top->Add(ranges, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    top->Add(m_error, 0, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, 6);
    buttons->Add(m_cancel, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    m_mode->valueChanged.connect([this](ColourRestrictions::Mode) { regenerate(); }, this);
    m_seed->valueChanged.connect([this](int) { regenerate(); }, this);
    m_hue.changed.connect([this] { regenerate(); }, this);
    m_brightness.changed.connect([this] { regenerate(); }, this);
    m_newSeed->clicked.connect(
        [this] {
            m_seed->setIntValue(PaletteGenerator::newSeed());
            regenerate();
        },
        this);
    rejected.connect([this] { restore(); }, this);

    regenerate();
}

PaletteGeneratorDialog::~PaletteGeneratorDialog() = default;

PaletteGeneratorSettings PaletteGeneratorDialog::settingsFromControls() const {
    PaletteGeneratorSettings settings;
    settings.seed = m_seed->intValue();
    const vorn::SmartColour background = vorn::preferenceColour(String("GraphBackground"));
    if (background.isSet()) settings.background = vorn::packRgba(background.value());
    if (m_mode->currentIndex() >= 0) settings.mode = m_mode->value();
    settings.brightness = m_brightness.read();
    settings.hue = m_hue.read();
    return settings;
}

void PaletteGeneratorDialog::regenerate() {
    Palette* palette = m_palette.get();
    if (!palette) return;
    m_settings = settingsFromControls();
    try {
        PaletteGenerator generator(m_settings);
        generator.generate(*palette);
        m_lastError.clear();
    } catch (const std::domain_error& e) {
        m_lastError = String(e.what());
    }
    m_error->SetLabel(wxString(m_lastError));
}

void PaletteGeneratorDialog::restore() {
    if (Palette* palette = m_palette.get()) palette->fromText(m_savedText);
}

}  // namespace yev
