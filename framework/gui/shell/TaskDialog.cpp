/*
 * Builds a task dialog's panels, labels, links and buttons from one parameter record during
 * construction. The content panel holds the icon, the texts and the command links. An optional
 * separator and footer follow, the footer carrying the check box and the buttons. Links and footer
 * buttons go through the same wiring, which offers a click to the dialog as an ordinary button
 * event and then ends the dialog with the button's id. Optional parts that are not built leave
 * their member pointers null, and later steps test those pointers rather than the parameters.
 */
#include "framework/gui/shell/TaskDialog.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TaskButton.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/ImageWidget.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

namespace vorn::gui::wx {

namespace {

constexpr long kTaskDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// The colour with its HSL lightness scaled, hue and saturation kept.
wxColour scaleLightness(const wxColour& colour, double factor) {
    // Worked example: pure red (255, 0, 0) with factor 0.8 has lightness 0.5 and saturation 1. The
    // lightness becomes 0.4, so q is 0.8 and p is 0, and the result is (204, 0, 0).
    const double r = colour.Red() / 255.0, g = colour.Green() / 255.0, b = colour.Blue() / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    double h = 0, s = 0;
    double l = (high + low) / 2;
    const double d = high - low;
    // A grey has no spread between its channels: the divisions below would be by zero, so hue and
    // saturation stay 0 and only the lightness counts.
    if (d > 0) {
        s = l > 0.5 ? d / (2 - high - low) : d / (high + low);
        // Hue is counted in sixths of the colour circle, starting from the strongest channel.
        // Adding 6 when green is below blue keeps it from going negative: red 1, green 0, blue 0.5
        // gives 5.5, not -0.5.
        if (high == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (high == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    // A factor above 1 could push the lightness past 1, and the byte conversion at the end would
    // then overflow.
    l = std::clamp(l * factor, 0.0, 1.0);
    // One channel as a function of its place t on the colour circle: it rises from p to q, holds
    // q, falls back and rests at p. The thirds added to or taken from the hue can leave 0 to 1, so
    // t is wrapped by one turn first.
    auto channel = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double outR = l, outG = l, outB = l;
    if (s > 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        outR = channel(p, q, h + 1.0 / 3);
        outG = channel(p, q, h);
        outB = channel(p, q, h - 1.0 / 3);
    }
    auto byte = [](double v) { return static_cast<unsigned char>(std::lround(v * 255)); };
    return wxColour(byte(outR), byte(outG), byte(outB), colour.Alpha());
}

// The stock label is fetched without flags, so it carries no mnemonic marker.
wxString buttonLabel(const TaskDialogButton& spec) {
    if (!spec.label.empty()) return spec.label;
    return wxIsStockID(spec.id) ? wxGetStockLabel(spec.id, wxSTOCK_NOFLAGS) : wxString("_");
}

}  // namespace

wxColour TaskDialog::contentColour() { return App::isDarkTheme() ? themeColour(12) : *wxWHITE; }

wxColour TaskDialog::separatorColour() {
    return scaleLightness(themeColour(App::isDarkTheme() ? 16 : 15), 0.8);
}

TaskDialog::TaskDialog(wxWindow* parent, const TaskDialogParams& params)
    : Dialog(parent, params.title, kTaskDialogStyle, wxID_ANY, wxEmptyString) {
    build(params);
}

// Nothing is built here, so the label, panel and check box accessors return null for dialogs made
// this way.
TaskDialog::TaskDialog(wxWindow* parent)
    : Dialog(parent, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), kTaskDialogStyle, wxID_ANY,
             wxEmptyString) {}

// The check box exists only when there is a footer and its text is not empty.
bool TaskDialog::isChecked() const { return m_checkBox && m_checkBox->GetValue(); }

void TaskDialog::wireButton(Button* button, const TaskDialogButton& spec) {
    if (!(spec.flags & TaskDialogButton::KeepOpen)) {
        // Copied because the handler runs long after the parameter record that spec refers to may
        // be gone.
        const int id = spec.id;
        // The dialog's own handling of the id first (accept, apply, reject),
        // then the end with the button's id unless that handling ended it.
        button->clicked.connect(
            [this, button, id] {
                // The event is processed synchronously, and a handler may destroy this dialog. The
                // guard is tested afterwards so that endDialog is not called on a dead object.
                GuardedPtr<Dialog> alive(this);
                wxCommandEvent event(wxEVT_BUTTON, id);
                event.SetEventObject(button);
                GetEventHandler()->ProcessEvent(event);
                if (alive) endDialog(id);
            },
            this);
    }
    // Links are wired before footer buttons, each in list order, so if several buttons have
    // exactly this flag, the last one wired ends up with the focus and as default.
    if (spec.flags == TaskDialogButton::Default) {
        button->SetFocus();
        button->SetDefault();
        SetDefaultItem(button);
    }
}

void TaskDialog::build(const TaskDialogParams& params) {
    const wxColour content = contentColour();
    // Five pixels scaled by integer division: at 150 percent s is 7, and the outer margin of 2 * s
    // is 14.
    const int s = 5 * dpiScalePercent(this) / 100;
    SetBackgroundColour(content);

    // Windows are owned by their parent and sizers by the window they are set on, so nothing made
    // here is deleted by hand.
    m_contentPanel = new Panel(this);
    m_contentPanel->SetBackgroundColour(content);
    if (params.showSeparator) {
        m_separator = new Panel(this);
        // Equal minimum and maximum heights pin the line to one pixel, while -1 leaves the width
        // to the sizer.
        m_separator->SetMinSize(wxSize(-1, 1));
        m_separator->SetMaxSize(wxSize(-1, 1));
        m_separator->SetBackgroundColour(separatorColour());
    }
    if (params.showFooter) m_footer = new Panel(this);

    auto* image = new ImageWidget(m_contentPanel, params.icon);
    image->SetBackgroundColour(content);
    m_mainInstruction = new Label(m_contentPanel, params.mainInstruction);
    m_mainInstruction->SetFont(mainInstructionFont(this));
    m_mainInstruction->SetForegroundColour(mainInstructionColour());
    m_content = new Label(m_contentPanel, params.content);
    // Zero is passed on as a width; only a negative value, the default, skips the fixed wrap.
    if (params.contentWrapWidth >= 0) m_content->Wrap(params.contentWrapWidth);
    m_content->setAutoWrap(params.contentAutoWrap);

    auto* links = new wxBoxSizer(wxVERTICAL);
    for (const TaskDialogButton& spec : params.commandButtons) {
        auto* link = new TaskButton(m_contentPanel, spec.id, TaskButtonRecord{spec.icon, buttonLabel(spec), spec.note, String()});
        links->Add(link, 0, wxEXPAND);
        links->AddSpacer(5);
        wireButton(link, spec);
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_mainInstruction, 0, wxEXPAND | wxBOTTOM, s);
    column->Add(m_content, 0, wxEXPAND | wxBOTTOM, s);
    column->Add(links, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(image, 0, wxRIGHT, s);
    row->Add(column, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 1, wxEXPAND | wxALL, 2 * s);
    m_contentPanel->SetSizer(outer);

    if (m_footer) {
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        bool first = true;
        for (const TaskDialogButton& spec : params.footerButtons) {
            if (!first) buttons->AddSpacer(5);
            first = false;
            auto* button = spec.icon.hasSource() ? new Button(m_footer, spec.icon, buttonLabel(spec), 0, spec.id)
                                                 : new Button(m_footer, buttonLabel(spec), 0, spec.id);
            buttons->Add(button, 0, wxEXPAND);
            wireButton(button, spec);
        }
        auto* footer = new wxBoxSizer(wxHORIZONTAL);
        if (!params.checkBoxText.empty()) {
            m_checkBox = new CheckBox(m_footer, params.checkBoxText);
            m_checkBox->SetValue(params.checkBoxChecked);
            if (!params.checkBoxToolTip.empty()) m_checkBox->SetToolTip(params.checkBoxToolTip);
            footer->Add(m_checkBox, 0, wxALL | wxEXPAND, s);
            footer->AddStretchSpacer();
        }
        // Beside a check box the buttons keep their own width and the stretch spacer pushes them
        // to the right edge. Without one their sizer takes the whole row.
        footer->Add(buttons, m_checkBox ? 0 : 1, wxALL | wxEXPAND, s);
        m_footer->SetSizer(footer);
    }

    // When this is off, the panels exist but no sizer places them in the dialog, so the creator
    // has to lay them out.
    if (params.layOutAndCentre) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_contentPanel, 1, wxEXPAND);
        if (m_separator) sizer->Add(m_separator, 0, wxEXPAND);
        if (m_footer) sizer->Add(m_footer, 0, wxEXPAND);
        SetSizerAndFit(sizer);
        // Centring comes after the fit because it depends on the final size.
        Centre(wxBOTH);
    }
}

}  // namespace vorn::gui::wx
