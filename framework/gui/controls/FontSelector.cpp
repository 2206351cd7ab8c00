/*
 * Implements a compact font field and the modal dialog behind its button. The field shows the
 * selection's description in the selected font, shrunk to fit; resizing refits it, and an accepted
 * dialog replaces the selection and emits changed. The dialog works on its own copy of the
 * selection: its controls call the setUseDefault and select methods, which edit that copy and then
 * refresh the preview and the enabled state of the lists. The caller reads the copy through
 * selection() after OK, so cancelling leaves the field untouched.
 */
#include "framework/gui/controls/FontSelector.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/EventProxy.h"

#include <wx/dcclient.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace vorn::gui::wx {

FontFaceTraits::FontFaceTraits() { addColumn(tr("Face")).displayTextFunction = [](const String& s) { return s; }; }

FontStyleTraits::FontStyleTraits() {
    addColumn(tr("Style")).displayTextFunction = [](const FontStyle& s) { return FontSelection::styleName(s); };
}

// ---- FontSelector ------------------------------------------------------------------

FontSelector::FontSelector(wxWindow* parent, const String& title, const FontSelection& initial,
                           const wxFont& defaultFont)
    : Panel(parent, wxBORDER_NONE), m_title(title), m_defaultFont(defaultFont) {
    setBackgroundSmartColour(SmartColour(5));
    m_edit = new TextEdit(this, String());
    m_edit->SetEditable(false);
    m_button = new Button(this, "...");
    // One height serves the square button and the field's minimum, which allottedHeight falls back
    // on while the panel has no usable size.
    const int h = cachedGuiFontMetric() + 4;
    m_button->SetSize(h, h);
    m_button->SetMinSize(wxSize(h, h));
    m_edit->SetMinSize(wxSize(-1, h));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_edit, 1, wxEXPAND | wxRIGHT | wxTOP, 1);
    sizer->Add(m_button, 0, wxEXPAND);
    SetSizer(sizer);
    // Measured before setSelection, because refit subtracts the padding and then changes the
    // field's font.
    m_padding = std::max(0, m_edit->GetBestSize().y - m_edit->GetCharHeight());
    setSelection(initial);
    m_button->clicked.connect([this] { openDialog(); });
    m_edit->Bind(wxEVT_SIZE, &FontSelector::onEditSize, this);
    // Setting a font can itself cause a size event; comparing with the height last fitted stops
    // that from refitting endlessly.
    m_refitRequest.connect([this] {
        if (allottedHeight() != m_fittedHeight) refit();
    });
}

void FontSelector::setSelection(const FontSelection& selection) {
    m_selection = selection;
    // ChangeValue sets the text without sending a text event. The refit is direct, since a new
    // font needs fitting even at an unchanged height.
    m_edit->ChangeValue(m_selection.describe(m_defaultFont));
    refit();
}

int FontSelector::allottedHeight() const {
    // The 1 is the field's top border in the sizer: a client height of 25 leaves 24.
    const int h = GetClientSize().y - 1;
    return h > 0 ? h : m_edit->GetMinSize().y;
}

void FontSelector::refit() {
    wxFont font = m_selection.toFont(m_defaultFont);
    if (!font.IsOk()) return;
    wxClientDC dc(m_edit);
    // Recorded before SetFont, so that a size event caused by the new font finds the height
    // already noted. An allotted 24 with a padding of 10 leaves 14 pixels for the text.
    m_fittedHeight = allottedHeight();
    // A GTK entry grows to its font's line height plus its own padding, so
    // the text gets what is left inside the height the field is given.
    font = fitFontToHeight(font, dc, std::max(1, m_fittedHeight - m_padding));
    m_edit->SetFont(font);
}

void FontSelector::onEditSize(wxSizeEvent& event) {
    event.Skip();
    // With an application object the refit goes through callAfter instead of changing the font
    // inside the size handler; without one it runs at once.
    if (auto* app = App::instancePointer())
        app->callAfter(m_refitRequest);
    else
        m_refitRequest();
}

void FontSelector::openDialog() {
    auto* dialog = new FontDialog(this, m_title, m_selection, m_defaultFont);
    // Other code can run during ShowModal and destroy the selector, and the dialog as its child,
    // so both are checked before use.
    GuardedPtr<FontDialog> held(dialog);
    GuardedPtr<FontSelector> self(this);
    const int result = dialog->ShowModal();
    if (result == wxID_OK && held && self) {
        setSelection(dialog->selection());
        // The selection is stored before the signal, so listeners see it in selection() too. A
        // listener may destroy this selector; after the call only the local guard is touched.
        changed(m_selection);
    }
    if (held) held->Destroy();
}

// ---- FontDialog ---------------------------------------------------------------------

FontDialog::FontDialog(wxWindow* parent, const String& title, const FontSelection& initial,
                       const wxFont& defaultFont)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_selection(initial),
      m_defaultFont(defaultFont),
      m_faces(new DequeModel<String, FontFaceTraits>()),
      m_sortedFaces(new ModelProxySort()),
      m_styles(new DequeModel<FontStyle, FontStyleTraits>()) {
    const int gap = defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* facesBox = new DivBoxSizer(this, tr("Font Faces"));
    m_defaultFace = new CheckBox(this, tr("Use Default Face"));
    m_facesGrid = new ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    facesBox->Add(m_defaultFace, 0, wxBOTTOM, gap);
    facesBox->Add(m_facesGrid, 1, wxEXPAND);
    main->Add(facesBox, 3, wxEXPAND | wxALL, gap);

    auto* stylesBox = new DivBoxSizer(this, tr("Styles"));
    m_defaultStyle = new CheckBox(this, tr("Use Default Style"));
    m_stylesGrid = new ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    stylesBox->Add(m_defaultStyle, 0, wxBOTTOM, gap);
    stylesBox->Add(m_stylesGrid, 1, wxEXPAND);
    main->Add(stylesBox, 2, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    auto* previewBox = new DivBoxSizer(this, tr("Preview"));
    m_preview = new Label(this, tr("The Quick Brown Fox\nJumps Over The Lazy Dog."));
    previewBox->Add(m_preview, 0, wxEXPAND);
    main->Add(previewBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    // The size drives the preview alone; it is never written to m_selection.
    m_size = new SpinBox(this, 2, 100, 14, wxBORDER_THEME | wxSP_ARROW_KEYS | wxALIGN_RIGHT);
    sizeRow->Add(new Label(this, tr("Size")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    sizeRow->Add(m_size, 0);
    main->Add(sizeRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(createOkButton(this), 0, wxRIGHT, gap);
    buttons->Add(createCancelButton(this), 0);
    main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(main);

    {
        // The busy cursor lasts for this block, while the system's faces are listed. The false
        // argument includes proportional faces, not just fixed-width ones.
        wxBusyCursor busy;
        const wxArrayString names = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
        m_faces->items.assign(names.begin(), names.end());
    }
    // The proxy sorts for display; m_faces->items keeps the order of the enumeration.
    m_sortedFaces->setSourceModel(m_faces.get());
    m_sortedFaces->setSortPolicy(m_faces.get());
    m_sortedFaces->setSort(0, SortAscending);
    m_facesGrid->setModel(m_sortedFaces.get());

    // The rows are Normal, Bold, Italic and Bold Italic, and selectStyle uses the row as an index
    // into them.
    m_styles->items = {FontStyle{wxFONTSTYLE_NORMAL, 400}, FontStyle{wxFONTSTYLE_NORMAL, 700},
                       FontStyle{wxFONTSTYLE_ITALIC, 400}, FontStyle{wxFONTSTYLE_ITALIC, 700}};
    m_stylesGrid->setModel(m_styles.get());

    // The starting state is applied before any signal is connected, so presetting the controls
    // does not run the reactions that write to m_selection.
    m_defaultFace->SetValue(m_selection.useDefaultFace);
    m_defaultStyle->SetValue(m_selection.useDefaultStyle);
    const String face = m_selection.faceName();
    for (int r = 0; r < m_faces->count(); ++r) {
        if (m_faces->items[std::size_t(r)] != face) continue;
        // Root rows are indices into the unsorted m_faces->items, here as in the selection handler
        // below. A face that is not listed selects nothing.
        const ModelSelection selected{ModelIndex(r, 0)};
        m_facesGrid->setRootSelection(selected);
        m_facesGrid->scrollToRootSelection(selected);
        break;
    }
    for (int r = 0; r < m_styles->count(); ++r) {
        const FontStyle& s = m_styles->items[std::size_t(r)];
        // Both parts must match. A weight of 600 selects no row and stays in m_selection until the
        // user picks a style.
        if (s.style != m_selection.style || s.weight != m_selection.weight) continue;
        const ModelSelection selected{ModelIndex(r, 0)};
        m_stylesGrid->setRootSelection(selected);
        break;
    }

    m_defaultFace->toggled.connect([this](bool on) { setUseDefaultFace(on); });
    m_defaultStyle->toggled.connect([this](bool on) { setUseDefaultStyle(on); });
    m_facesGrid->rootSelectionChanged.connect([this](ModelSelection& selection) {
        // Clearing the selection keeps the last chosen face.
        if (selection.isEmpty()) return;
        const int row = selection.front().row();
        if (row >= 0 && row < m_faces->count()) selectFace(m_faces->items[std::size_t(row)]);
    });
    m_stylesGrid->rootSelectionChanged.connect([this](ModelSelection& selection) {
        if (!selection.isEmpty()) selectStyle(selection.front().row());
    });
    m_stylesGrid->rootActivated.connect([this](ModelIndex index) {
        // The style is taken over before accept, so selection() is current when the dialog closes.
        selectStyle(index.row());
        accept();
    });
    m_size->valueChanged.connect([this](int) { updatePreview(); });

    // Needed once by hand, as the presets above bypassed the reactions.
    updatePreview();
    updateEnabling();
    SetSize(400, 500);
    CentreOnParent(wxBOTH);
}

// The model members are released before the base class destroys the child grids, so the grids are
// detached from their models first.
FontDialog::~FontDialog() {
    m_facesGrid->setModel(nullptr);
    m_stylesGrid->setModel(nullptr);
}

wxCheckBox* FontDialog::defaultFaceBox() const { return m_defaultFace; }
wxCheckBox* FontDialog::defaultStyleBox() const { return m_defaultStyle; }

// Only the flag changes; the chosen font stays in m_selection, so clearing the box brings the
// earlier face back.
void FontDialog::setUseDefaultFace(bool on) {
    m_selection.useDefaultFace = on;
    m_stylesGrid->Refresh();
    updatePreview();
    updateEnabling();
}

void FontDialog::setUseDefaultStyle(bool on) {
    m_selection.useDefaultStyle = on;
    updatePreview();
    updateEnabling();
}

void FontDialog::selectFace(const String& face) {
    // The new face is put on the current own font, or on the default font if there is none, which
    // keeps that font's size.
    wxFont font = m_selection.font.IsOk() ? m_selection.font : m_defaultFont;
    font.SetFaceName(face);
    m_selection.font = font;
    // A selected style row is applied again with the new face; selectStyle then does the refresh,
    // hence the early return.
    const ModelSelection& styles = m_stylesGrid->rootSelection();
    if (!styles.isEmpty()) {
        selectStyle(styles.front().row());
        return;
    }
    updatePreview();
    updateEnabling();
}

void FontDialog::selectStyle(int row) {
    // A row out of range changes no style but still refreshes the preview and the lists.
    if (row >= 0 && row < m_styles->count()) {
        m_selection.style = m_styles->items[std::size_t(row)].style;
        m_selection.weight = m_styles->items[std::size_t(row)].weight;
    }
    updatePreview();
    updateEnabling();
}

void FontDialog::updatePreview() {
    wxFont font = m_selection.toFont(m_defaultFont);
    if (font.IsOk()) {
        // font is a local copy, so the preview size does not reach the selection.
        font.SetPointSize(m_size->intValue());
        m_preview->SetFont(font);
    }
    // The preview's box has no stretch share and takes the height its text needs, so a new font
    // calls for a new layout.
    Layout();
}

// A list is usable only while its default box is off; disabling it leaves the selected values
// alone.
void FontDialog::updateEnabling() {
    m_facesGrid->Enable(!m_selection.useDefaultFace);
    m_stylesGrid->Enable(!m_selection.useDefaultStyle);
}

}  // namespace vorn::gui::wx
