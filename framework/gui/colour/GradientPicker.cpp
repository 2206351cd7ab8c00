#include "framework/gui/colour/GradientPicker.h"
#include "framework/gui/colour/PickerField.h"

#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourRenderers.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/dc.h>
#include <wx/sizer.h>

namespace vorn::gui::wx {

void drawGradientSwatch(wxDC& dc, const wxRect& rect, const SmartGradient& gradient) {
    dc.SetPen(wxPen(*wxBLACK, 1));
    if (!gradient.isSet()) {
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(rect);
        return;
    }
    drawGradient(dc, wxRect(rect).Deflate(1), gradient.gradient(), 1);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}

// ---- GradientPicker ------------------------------------------------------------------

namespace {

// The sample of the value a root index of the list stands for.
IGridCellRenderer* gradientCellRenderer(ValueGroupTabs<GradientModelTraits>::ValueOf valueOf) {
    return new GradientGridCellRenderer([valueOf](GridCellRenderInfo& info, Gradient& gradient, bool* valid) {
        auto* grid = static_cast<AbstractModelGrid*>(info.grid);
        const SmartGradient value = valueOf(grid->toRoot(info.index()));
        if (valid) *valid = value.isSet();
        if (value.isSet()) gradient = value.gradient();
    });
}

}  // namespace

struct GradientPicker::FieldTraits {
    using Picker = GradientPicker;
    using Dialog = GradientPickerDialog;
    using Value = SmartGradient;
    static const SmartGradient& value(const GradientPicker& picker) { return picker.m_gradient; }
    static void setDialogValue(GradientPickerDialog& dialog, const SmartGradient& gradient) {
        dialog.setGradient(gradient);
    }
    static const SmartGradient& dialogValue(const GradientPickerDialog& dialog) { return dialog.gradient(); }
};

GradientPicker::GradientPicker(wxWindow* parent)
    : Panel(parent, wxBORDER_NONE | wxWANTS_CHARS),
      m_autoCompleteModel(new GradientModelAutoComplete()),
      m_gradientModel(new GradientModel()) {
    using Field = PickerField<FieldTraits>;
    setBackgroundSmartColour(SmartColour(5));
    const int h = Field::createChildren(*this, wxBU_EXACTFIT | wxWANTS_CHARS);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_swatch, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_textEdit, 1, wxEXPAND | wxTOP | wxRIGHT, 2);
    sizer->Add(m_button, 0, wxEXPAND, 2);
    SetSizer(sizer);

    GradientModelAutoComplete* flat = m_autoCompleteModel.get();
    Field::wireAutoComplete(*this, flat,
                            gradientCellRenderer([flat](const ModelIndex& index) { return flat->valueAt(index); }));
    // No gradient is read from text: the field shows the gradient again.
    m_textEdit->committed.connect([this](const String& text) { setText(text); });
    Field::bindEvents(*this);
    m_gradient.addObserver(this);
    SetSize(10 * (h + 6), h + 6);
}

GradientPicker::~GradientPicker() {
    m_gradient.removeObserver(this);
    m_autoComplete.reset();
}

std::optional<wxSize>& GradientPicker::rememberedDialogSize() {
    return PickerField<FieldTraits>::rememberedDialogSize();
}

void GradientPicker::setGradient(const SmartGradient& gradient) {
    apply(gradient);
    if (gradient.defaultSource()) m_gradient.setDefaultSource(gradient.defaultSource());
    m_textEdit->SelectAll();
}

void GradientPicker::apply(const SmartGradient& gradient) {
    if (m_gradient == gradient) {
        refreshText();
        Refresh();
        return;
    }
    m_gradient = gradient;
    m_gradientModel->addRecent(m_gradient);
    refreshText();
    Refresh();
    m_swatch->Refresh();
    changed(m_gradient);
}

void GradientPicker::refreshText() { setText(m_gradient.text()); }

void GradientPicker::setText(const String& text) { m_textEdit->ChangeValue(text); }

void GradientPicker::openDialog() { PickerField<FieldTraits>::openDialog(*this, wxString(tr("Pick Gradient"))); }

void GradientPicker::paintSwatch(void* context, wxDC& dc) {
    auto* self = static_cast<GradientPicker*>(context);
    drawGradientSwatch(dc, wxRect(self->m_swatch->GetClientSize()), self->m_gradient);
}

// ---- GradientPickerDialog ----------------------------------------------------------

GradientPickerDialog::GradientPickerDialog(wxWindow* parent, const wxString& title)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_groupTabs.build(
        this,
        gradientCellRenderer,
        [this](const SmartGradient& gradient) { take(gradient); });
    m_groupTabs.tabs()->SetMinSize(scaleSize(this, wxSize(300, 350)));
    auto* custom = new Button(this, tr("&Custom..."));
    auto* reset = new Button(this, tr("Reset to &Default"));
    custom->clicked.connect([this] { chooseCustom(); });
    reset->clicked.connect([this] { resetToDefault(); });
    const int gap = defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_groupTabs.tabs(), 1, wxEXPAND | wxALL, gap);
    finishPickerDialog(this, main, {custom, reset});
}

void GradientPickerDialog::setGradient(const SmartGradient& gradient) {
    m_gradient = gradient;
    if (gradient.defaultSource()) m_gradient.setDefaultSource(gradient.defaultSource());
    m_groupTabs.show(gradient);
}

void GradientPickerDialog::take(const SmartGradient& gradient) {
    if (gradient.source())
        m_gradient.setSource(gradient.source());
    else
        m_gradient.setGradient(gradient.gradient());
}

void GradientPickerDialog::chooseCustom() {
    Gradient edited = m_gradient.gradient();
    if (!runGradientEditor(this, edited)) return;
    m_gradient.setGradient(edited);
    endDialog(wxID_OK);
}

void GradientPickerDialog::resetToDefault() {
    m_gradient.reset();
    endDialog(wxID_OK);
}

}  // namespace vorn::gui::wx
