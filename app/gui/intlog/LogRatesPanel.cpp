/*
 * Shows the run time and up to three sample rates beside a spin button. The panel does no
 * calculation: update passes its inputs to logRateTexts and copies the resulting texts and
 * visibility flags into labels made once in the constructor. Spin steps leave through the panel's
 * own signal, and nothing here changes until the owner calls update again.
 */
#include "app/gui/intlog/LogRatesPanel.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

namespace gw = vorn::gui::wx;

namespace {

void assignRatesHelp(const char* key, wxWindow* window) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(std::string("InternalLoggingSetupDialog/") + key), window);
}

}  // namespace

LogRatesPanel::LogRatesPanel(wxWindow* parent) : Panel(parent) {
    SetName(wxT("ratePanel"));
    assignRatesHelp("ratePanel", this);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    // Builds one caption and value pair. The value label is handed back through the pointer
    // reference, so it fills the member directly, while the caption is the return value for rows
    // that later change or hide it.
    const auto row = [&](const wxString& caption, const char* captionKey, const char* valueKey, wxStaticText*& value,
                         const wxString& name) {
        auto* label = new wxStaticText(this, wxID_ANY, caption);
        label->SetFont(label->GetFont().Bold());
        assignRatesHelp(captionKey, label);
        value = new wxStaticText(this, wxID_ANY, wxString());
        value->SetName(name);
        assignRatesHelp(valueKey, value);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(value, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        return label;
    };
    // The returned caption is dropped because update never alters this one.
    row(vorn::tr("Run Time:"), "runTimeCaption", "runTimeLabel", m_runTime, wxT("runTime"));
    m_fastCaption = row(vorn::tr("Fast:"), "fastRateCaption", "fastRateLabel", m_fast, wxT("fastRate"));
    m_mediumCaption = row(vorn::tr("Med:"), "mediumRateCaption", "mediumRateLabel", m_medium, wxT("mediumRate"));
    m_slowCaption = row(vorn::tr("Slow:"), "slowRateCaption", "slowRateLabel", m_slow, wxT("slowRate"));

    auto* spinColumn = new wxBoxSizer(wxVERTICAL);
    spinColumn->Add(new wxStaticText(this, wxID_ANY, vorn::tr("Slower")), 0, wxALIGN_CENTER_HORIZONTAL);
    m_spin = new gw::SpinButton(this);
    m_spin->SetName(wxT("rateSpin"));
    assignRatesHelp("rateSpin", m_spin);
    spinColumn->Add(m_spin, 0, wxALIGN_CENTER_HORIZONTAL);
    spinColumn->Add(new wxStaticText(this, wxID_ANY, vorn::tr("Faster")), 0, wxALIGN_CENTER_HORIZONTAL);
    // Inside the lambda, stepped is the panel's signal, not the spin button's; the step is passed
    // on with its sign unchanged.
    m_spin->stepped.connect([this](int step) { stepped(step); }, this);

    auto* main = new wxBoxSizer(wxHORIZONTAL);
    main->Add(grid, 0, wxALL, 5);
    main->AddStretchSpacer();
    main->Add(spinColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    SetSizer(main);
    // Default inputs bring the labels and visibility to a consistent state before the owner
    // supplies real values.
    update(LogRateInputs());
}

void LogRatesPanel::update(const LogRateInputs& inputs) {
    const LogRateTexts texts = logRateTexts(inputs);
    m_runTime->SetLabel(texts.runTime);
    m_fastCaption->SetLabel(texts.fastCaption);
    m_fast->SetLabel(texts.fast);
    m_medium->SetLabel(texts.medium);
    m_slow->SetLabel(texts.slow);
    // A caption and its value share one flag, so neither is left standing alone in the grid.
    m_mediumCaption->Show(texts.mediumShown);
    m_medium->Show(texts.mediumShown);
    m_slowCaption->Show(texts.slowShown);
    m_slow->Show(texts.slowShown);
    Show(texts.panelShown);
    Layout();
    // Showing or hiding the panel changes the room it needs, so the parent has to lay out its
    // children again too.
    if (GetParent()) GetParent()->Layout();
}
