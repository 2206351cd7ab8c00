#pragma once
// The font property's editor (FontSelector: the description in the chosen
// font, fitted to the field's height, and a "..." button) and the dialog it
// opens (FontDialog: faces, styles, size and a preview).
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/FontSelection.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <deque>

namespace vorn::gui::wx {

class Button;
class Label;
class ModelGridAuto;
class SpinBox;
class TextEdit;

struct FontFaceTraits : FieldTraits<FontFaceTraits, String> {
    FontFaceTraits();
    String getDisplayText(const String& face, int) const { return face; }
};

struct FontStyleTraits : FieldTraits<FontStyleTraits, FontStyle> {
    FontStyleTraits();
    String getDisplayText(const FontStyle& style, int) const { return FontSelection::styleName(style); }
};

class FontSelector : public Panel {
public:
    FontSelector(wxWindow* parent, const String& title, const FontSelection& initial, const wxFont& defaultFont);

    // Shows its description in its own font and refits.
    void setSelection(const FontSelection& selection);
    const FontSelection& selection() const { return m_selection; }
    TextEdit* edit() const { return m_edit; }
    Button* button() const { return m_button; }
    int fittedHeight() const { return m_fittedHeight; }
    // Runs the dialog; on OK takes its selection and tells changed.
    void openDialog();

    // After the dialog was accepted, with the new selection.
    Signal<const FontSelection&> changed;

private:
    void refit();
    // The height the selector gives its field.
    int allottedHeight() const;
    void onEditSize(wxSizeEvent& event);

    TextEdit* m_edit;
    Button* m_button;
    String m_title;
    FontSelection m_selection;
    wxFont m_defaultFont;
    int m_fittedHeight = 0;
    int m_padding = 0;
    Signal<> m_refitRequest;
};

class FontDialog : public Dialog {
public:
    FontDialog(wxWindow* parent, const String& title, const FontSelection& initial, const wxFont& defaultFont);
    ~FontDialog() override;

    const FontSelection& selection() const { return m_selection; }
    ModelGridAuto* facesGrid() const { return m_facesGrid; }
    ModelGridAuto* stylesGrid() const { return m_stylesGrid; }
    wxCheckBox* defaultFaceBox() const;
    wxCheckBox* defaultStyleBox() const;
    Label* preview() const { return m_preview; }
    SpinBox* sizeSpin() const { return m_size; }
    // The reactions of the dialog's controls.
    void setUseDefaultFace(bool on);
    void setUseDefaultStyle(bool on);
    void selectFace(const String& face);
    void selectStyle(int row);
    int faceCount() const { return m_faces->count(); }

private:
    void updatePreview();
    void updateEnabling();

    FontSelection m_selection;
    wxFont m_defaultFont;
    RCPtr<DequeModel<String, FontFaceTraits>> m_faces;
    RCPtr<ModelProxySort> m_sortedFaces;
    RCPtr<DequeModel<FontStyle, FontStyleTraits>> m_styles;
    class CheckBox* m_defaultFace;
    class CheckBox* m_defaultStyle;
    ModelGridAuto* m_facesGrid;
    ModelGridAuto* m_stylesGrid;
    SpinBox* m_size;
    Label* m_preview;
};

}  // namespace vorn::gui::wx
