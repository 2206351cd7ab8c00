/*
 * Lets the user edit one colour, in a compact field and in a dialog that the field opens. In the
 * field, typed text and setColour() meet in apply(), which turns a fixed colour into a named one
 * where it can, drops a repeat, and otherwise stores the colour, records it as recent and
 * announces it. The dialog gathers its choice in its own m_colour from tabs, swatches and buttons,
 * and the field takes it over once the dialog ends with OK. PickerField supplies the field's
 * shared mechanics and reaches this picker through FieldTraits.
 */
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/colour/PickerField.h"

#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourRenderers.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/sizer.h>
#include <wx/tooltip.h>

namespace vorn::gui::wx {

// ---- ColourPicker -----------------------------------------------------------------

namespace {

// The sample of the value a root index of the list stands for.
IGridCellRenderer* colourCellRenderer(ValueGroupTabs<ColourModelTraits>::ValueOf valueOf) {
    // The grid's index is mapped to a root index first, since that is what valueOf expects. The
    // cast is unchecked, so this renderer may only be used in an AbstractModelGrid. For an unset
    // value, valid is false and colour stays untouched.
    return new ColourGridCellRenderer([valueOf](GridCellRenderInfo& info, ColourRgba& colour, bool& valid) {
        auto* grid = static_cast<AbstractModelGrid*>(info.grid);
        const SmartColour value = valueOf(grid->toRoot(info.index()));
        valid = value.isSet();
        if (valid) colour = value.value();
    });
}

}  // namespace

// Gives PickerField uniform names for this picker and its dialog. As a nested type it may read the
// private m_colour.
struct ColourPicker::FieldTraits {
    using Picker = ColourPicker;
    using Dialog = ColourPickerDialog;
    using Value = SmartColour;
    static const SmartColour& value(const ColourPicker& picker) { return picker.m_colour; }
    static void setDialogValue(ColourPickerDialog& dialog, const SmartColour& colour) { dialog.setColour(colour); }
    static const SmartColour& dialogValue(const ColourPickerDialog& dialog) { return dialog.colour(); }
};

ColourPicker::ColourPicker(wxWindow* parent, long style)
    : Panel(parent, style | wxTAB_TRAVERSAL),
      m_autoCompleteModel(new ColourModelAutoComplete()),
      m_colourModel(new ColourModel()) {
    using Field = PickerField<FieldTraits>;
    setBackgroundSmartColour(SmartColour(5));
    const int h = Field::createChildren(*this, wxBU_EXACTFIT);
    layoutChildren();

    ColourModelAutoComplete* flat = m_autoCompleteModel.get();
    // The renderer holds a bare model pointer; m_autoCompleteModel keeps the model alive behind
    // it.
    Field::wireAutoComplete(*this, flat, colourCellRenderer([flat](const ModelIndex& index) { return flat->valueAt(index); }));
    m_textEdit->committed.connect([this](const String& text) { apply(SmartColour(text)); });
    Field::bindEvents(*this);
    m_colour.addObserver(this);
    // The starting size follows the height of the children: with h = 24 the field is 300 by 30.
    SetSize(10 * (h + 6), h + 6);
}

// The handler is reset by hand because members are destroyed in reverse order of declaration:
// m_autoCompleteModel is declared after m_autoComplete and would otherwise be released while the
// handler still exists.
ColourPicker::~ColourPicker() {
    m_colour.removeObserver(this);
    m_autoComplete.reset();
}

std::optional<wxSize>& ColourPicker::rememberedDialogSize() { return PickerField<FieldTraits>::rememberedDialogSize(); }

void ColourPicker::layoutChildren() {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    if (m_showText) {
        sizer->Add(m_swatch, 0, wxEXPAND | wxALL, 1);
        sizer->Add(m_textEdit, 1, wxEXPAND | wxTOP | wxRIGHT, 1);
        m_textEdit->Show();
    } else {
        // Without the text the swatch takes the stretch, so the button stays at the far end.
        sizer->Add(m_swatch, 1, wxEXPAND | wxALL, 1);
        m_textEdit->Hide();
    }
    sizer->Add(m_button, 0, wxEXPAND, 0);
    SetSizer(sizer, true);
    Layout();
}

void ColourPicker::setColour(const SmartColour& colour) {
    apply(colour);
    // A fixed default has no source to follow; the picker then keeps its own.
    if (colour.defaultSource()) m_colour.setDefaultSource(colour.defaultSource());
    m_textEdit->SelectAll();
}

void ColourPicker::apply(const SmartColour& colour) {
    SmartColour c(colour);
    // A fixed colour equal to an entry of the named group is replaced by that entry's source, and
    // the field can then show a name. A negative index means no match, and the colour stays fixed.
    if (c.isFixed()) {
        const int named = namedGroup().indexOfColour(c.value());
        if (named >= 0) c = SmartColour(namedGroup().entry(named));
    }
    // A repeat is neither recorded nor announced, but the text is still rewritten: typing the
    // hexadecimal form of the named colour already held puts its name back, unless m_showHex is
    // on.
    if (m_colour == c) {
        refreshText();
        Refresh();
        return;
    }
    m_colour = c;
    m_colourModel->addRecent(m_colour);
    refreshText();
    Refresh();
    m_swatch->Refresh();
    // Comes last, so a slot that reads the picker finds the new colour, recent list and text.
    changed(m_colour);
}

void ColourPicker::refreshText() {
    // The colour's own hexadecimal form, alpha first, which the field reads
    // back as it is.
    if (m_showHex)
        setText(colourHexText(m_colour.value()));
    else
        setText(m_colour.isFixed() ? colourHexText(m_colour.value()) : m_colour.text());
}

// ChangeValue() sends no text event, unlike SetValue(), so text set here is not taken for typing.
void ColourPicker::setText(const String& text) { m_textEdit->ChangeValue(text); }

void ColourPicker::hideText() {
    if (!m_showText) return;
    m_showText = false;
    layoutChildren();
}

// Shares the field's single hint with setHint(): the later call wins, and false clears a hint set
// there.
void ColourPicker::setMultiple(bool multiple) { m_textEdit->SetHint(multiple ? tr("{Multiple}") : String()); }

void ColourPicker::setHint(const String& hint) { m_textEdit->SetHint(hint); }

void ColourPicker::setShowHex(bool on) {
    m_showHex = on;
    refreshText();
}

void ColourPicker::DoSetToolTip(wxToolTip* tip) {
    Panel::DoSetToolTip(tip);
    // A wxToolTip belongs to one window, so the children get its text and not the object. A null
    // tip gives them an empty text.
    const wxString text = tip ? tip->GetTip() : wxString();
    m_textEdit->SetToolTip(text);
    m_swatch->SetToolTip(text);
}

void ColourPicker::openDialog() { PickerField<FieldTraits>::openDialog(*this, wxString(tr("Pick Colour"))); }

void ColourPicker::paintSwatch(void* context, wxDC& dc) {
    auto* self = static_cast<ColourPicker*>(context);
    // An unset colour leaves just the black outline, with the background showing through.
    if (self->m_colour.isSet())
        dc.SetBrush(wxBrush(toWxColour(self->m_colour)));
    else
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1));
    const wxSize size = self->m_swatch->GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
}

// ---- ColourPickerDialog ---------------------------------------------------------------

ColourPickerDialog::ColourPickerDialog(wxWindow* parent, const wxString& title)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_swatchModel(new ColourSwatchModel()) {
    // Sizes below are for 100 percent: at 150 percent s is 1.5, the tabs' minimum becomes 450 by
    // 525 and a swatch row is 21 high.
    const double s = dpiScalePercent(this) / 100.0;
    m_groupTabs.build(
        this,
        colourCellRenderer,
        [this](const SmartColour& colour) { take(colour); });
    m_groupTabs.tabs()->SetMinSize(wxSize(int(300 * s), int(350 * s)));
    m_swatchGrid = new ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_swatchGrid->setModel(m_swatchModel.get());
    m_swatchGrid->setSelectionMode(0);
    m_swatchGrid->setShowToolTips(true);
    m_swatchGrid->setDefaultRowHeight(float(14 * s));
    m_swatchGrid->SetMinSize(wxSize(-1, int(130 * s)));
    // A click picks the colour and leaves the dialog open; activation, below, also accepts it.
    // Cells outside the list give an unset colour, which must not replace the choice.
    m_swatchGrid->rootClicked.connect([this](ModelIndex index) {
        const SmartColour c = m_swatchModel->sourceAt(index);
        if (c.isSet()) setColour(c);
    });
    m_swatchGrid->rootActivated.connect([this](ModelIndex index) {
        const SmartColour c = m_swatchModel->sourceAt(index);
        if (!c.isSet()) return;
        setColour(c);
        accept();
    });

    auto* custom = new Button(this, tr("&Custom..."));
    auto* reset = new Button(this, tr("Reset to &Default"));
    auto* unsetButton = new Button(this, tr("Unset"));
    custom->clicked.connect([this] { chooseCustom(); });
    reset->clicked.connect([this] { resetToDefault(); });
    unsetButton->clicked.connect([this] { unset(); });

    const int gap = defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_groupTabs.tabs(), 1, wxEXPAND | wxALL, gap);
    main->Add(m_swatchGrid, 0, wxEXPAND | wxALL, gap);
    finishPickerDialog(this, main, {custom, reset, unsetButton});
}

// The grid is a child window and is destroyed after this class's members, so it lets go of the
// model before m_swatchModel is released.
ColourPickerDialog::~ColourPickerDialog() { m_swatchGrid->setModel(nullptr); }

void ColourPickerDialog::setColour(const SmartColour& colour) {
    m_colour = colour;
    if (colour.defaultSource()) m_colour.setDefaultSource(colour.defaultSource());
    m_groupTabs.show(colour);
}

// A colour with a source is followed, so it can change with that source; otherwise its plain value
// is stored. Unlike setColour(), this brings up no tab.
void ColourPickerDialog::take(const SmartColour& colour) {
    if (colour.source())
        m_colour.setSource(colour.source());
    else
        m_colour.setColour(colour.value());
}

void ColourPickerDialog::chooseCustom() {
    ColourRgba value = m_colour.value();
    // Cancelling the system dialog leaves this one open and m_colour as it was.
    if (!chooseSystemColour(this, value)) return;
    m_colour.setColour(value);
    endDialog(wxID_OK);
}

void ColourPickerDialog::resetToDefault() {
    m_colour.reset();
    endDialog(wxID_OK);
}

// Not the same as a reset: the colour is tied to the invalid source instead of going back to its
// default. Ending with OK makes this a choice like the others.
void ColourPickerDialog::unset() {
    m_colour.setSource(invalidColourSource());
    endDialog(wxID_OK);
}

}  // namespace vorn::gui::wx
