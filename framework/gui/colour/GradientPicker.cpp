#include "framework/gui/colour/GradientPicker.h"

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

#include <cstdlib>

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

GradientPicker::GradientPicker(wxWindow* parent)
    : Panel(parent, wxBORDER_NONE | wxWANTS_CHARS),
      m_autoCompleteModel(new GradientModelAutoComplete()),
      m_gradientModel(new GradientModel()) {
    setBackgroundSmartColour(SmartColour(5));
    m_swatch = new Panel(this, 0L);
    m_swatch->DisableFocusFromKeyboard();
    m_swatch->setPaintCallback(this, &GradientPicker::paintSwatch);
    m_textEdit = new TextEdit(this, String(), wxBORDER_NONE | wxWANTS_CHARS);
    m_button = new Button(this, "...", wxBU_EXACTFIT | wxWANTS_CHARS);
    const int h = cachedGuiFontMetric();
    for (wxWindow* w : {static_cast<wxWindow*>(m_swatch), static_cast<wxWindow*>(m_button)}) {
        w->SetMinSize(wxSize(h + 2, h + 2));
        w->SetInitialSize(wxSize(h + 2, h + 2));
    }
    m_textEdit->SetMinSize(wxSize(-1, h + 2));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_swatch, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_textEdit, 1, wxEXPAND | wxTOP | wxRIGHT, 2);
    sizer->Add(m_button, 0, wxEXPAND, 2);
    SetSizer(sizer);

    m_autoComplete = std::make_unique<AutoCompleteHandler>(m_textEdit, this);
    GradientModelAutoComplete* flat = m_autoCompleteModel.get();
    // As the colour picker's: the recent gradients show in their own groups.
    m_autoComplete->setExclusion([flat](const ModelIndex& index) {
        int row = 0;
        return flat->locate(index.row(), row) == flat->recentGroup();
    });
    m_autoComplete->chosen.connect([this, flat](ModelIndex index) {
        const SmartGradient picked = flat->valueAt(index);
        if (picked.isSet()) apply(picked);
    });
    // The pop-up keeps Escape from the field: show the current value again.
    m_autoComplete->escaped.connect([this] {
        apply(m_gradient);
        m_textEdit->SelectAll();
    });
    m_autoComplete->setModel(flat);
    m_autoComplete->setRenderer(new GradientGridCellRenderer([flat](GridCellRenderInfo& info, Gradient& gradient, bool* valid) {
        auto* grid = static_cast<AbstractModelGrid*>(info.grid);
        const SmartGradient value = flat->valueAt(grid->toRoot(info.index()));
        if (valid) *valid = value.isSet();
        if (value.isSet()) gradient = value.gradient();
    }));

    // No gradient is read from text: the field shows the gradient again.
    m_textEdit->committed.connect([this](const String& text) { setText(text); });
    m_textEdit->edited.connect([this](const String& text) { onEdited(text); });
    m_textEdit->Bind(wxEVT_KEY_DOWN, &GradientPicker::onKeyDown, this);
    m_textEdit->Bind(wxEVT_MOUSEWHEEL, &GradientPicker::onWheel, this);
    Bind(wxEVT_KEY_DOWN, &GradientPicker::onKeyDown, this);
    m_button->clicked.connect([this] { openDialog(); });
    m_gradient.addObserver(this);
    SetSize(10 * (h + 6), h + 6);
}

GradientPicker::~GradientPicker() {
    m_gradient.removeObserver(this);
    m_autoComplete.reset();
}

std::optional<wxSize>& GradientPicker::rememberedDialogSize() {
    static std::optional<wxSize> size;
    return size;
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

void GradientPicker::onEdited(const String& text) {
    const long position = m_textEdit->GetInsertionPoint();
    m_autoComplete->show(text, GetScreenRect());
    m_textEdit->SetFocus();
    m_textEdit->SetInsertionPoint(position);
}

void GradientPicker::onWheel(wxMouseEvent& event) {
    // Without a list to scroll the wheel goes on (to a scrolled parent).
    if (!m_autoComplete->isShown()) event.Skip();
    const int delta = event.GetWheelDelta();
    m_wheelRemainder += event.GetWheelRotation();
    if (delta <= 0 || std::abs(m_wheelRemainder) < delta) return;
    const int steps = m_wheelRemainder / delta;
    m_wheelRemainder -= steps * delta;
    if (m_autoComplete->isShown()) m_autoComplete->scrollLines(-steps);
}

void GradientPicker::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        m_autoComplete->close();
        apply(m_gradient);
        m_textEdit->SelectAll();
        return;
    }
    if (m_autoComplete->isShown()) {
        m_autoComplete->onKeyDown(event);
        return;
    }
    if (((key == WXK_UP || key == WXK_DOWN) && event.AltDown()) || key == WXK_F2 || key == WXK_F4) {
        openDialog();
        return;
    }
    if (key == WXK_UP || key == WXK_DOWN) return;
    if (key == WXK_TAB && m_tabNavigation) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    event.Skip();
}

void GradientPicker::openDialog() {
    const wxString title = m_caption.empty() ? wxString(tr("Pick Gradient")) : wxString(m_caption);
    auto* dialog = new GradientPickerDialog(this, title);
    GuardedPtr<GradientPickerDialog> held(dialog);
    GuardedPtr<GradientPicker> self(this);
    dialog->setGradient(m_gradient);
    if (rememberedDialogSize()) {
        dialog->SetSize(*rememberedDialogSize());
        dialog->CentreOnParent();
    }
    const int result = dialog->ShowModal();
    if (result == wxID_OK && held && self) {
        apply(dialog->gradient());
        rememberedDialogSize() = dialog->GetSize();
    }
    if (held) held->Destroy();
}

void GradientPicker::paintSwatch(void* context, wxDC& dc) {
    auto* self = static_cast<GradientPicker*>(context);
    drawGradientSwatch(dc, wxRect(self->m_swatch->GetClientSize()), self->m_gradient);
}

// ---- GradientPickerDialog ----------------------------------------------------------

GradientPickerDialog::GradientPickerDialog(wxWindow* parent, const wxString& title)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_groupTabs.build(
        this,
        [](ValueGroupTabs<GradientModelTraits>::ValueOf valueOf) -> IGridCellRenderer* {
            return new GradientGridCellRenderer([valueOf](GridCellRenderInfo& info, Gradient& gradient, bool* valid) {
                auto* grid = static_cast<AbstractModelGrid*>(info.grid);
                const SmartGradient value = valueOf(grid->toRoot(info.index()));
                if (valid) *valid = value.isSet();
                if (value.isSet()) gradient = value.gradient();
            });
        },
        [this](const SmartGradient& gradient) { take(gradient); });
    m_groupTabs.tabs()->SetMinSize(scaleSize(this, wxSize(300, 350)));
    auto* custom = new Button(this, tr("&Custom..."));
    auto* reset = new Button(this, tr("Reset to &Default"));
    custom->clicked.connect([this] { chooseCustom(); });
    reset->clicked.connect([this] { resetToDefault(); });
    const int gap = defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_groupTabs.tabs(), 1, wxEXPAND | wxALL, gap);
    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    actions->Add(custom, 0, wxRIGHT, gap);
    actions->Add(reset, 0);
    actions->AddStretchSpacer();
    main->Add(actions, 0, wxEXPAND | wxALL, gap);
    main->Add(new LabelDivider(this, wxString()), 0, wxEXPAND | wxALL, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(createOkButton(this), 0, wxRIGHT, gap);
    buttons->Add(createCancelButton(this), 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(main);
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
