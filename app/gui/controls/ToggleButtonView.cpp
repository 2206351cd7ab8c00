/*
 * Implements a toggle button view with a normal and a pressed picture, ten state colours and a
 * choice between filling the view and keeping its best size. Edits from the properties panel and
 * the context menu, and icons read from a layout, go through the same setters, which store the
 * value, update the button and mark the layout modified. The colours are the exception: their
 * properties work directly on the button's own colour objects. Callbacks handed to the property
 * model and the menu hold a guarded pointer, because they may run after the view is gone.
 */
#include "app/gui/controls/CheckableViews.h"

#include "app/gui/instruments/ActionProperties.h"
#include "app/gui/workspace/IconDialog.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/gui/controls/Menu.h"

namespace vorn {

namespace {

using Role = gui::wx::ButtonBase::ColourRole;

// One colour of the button, used both by the constructor for its starting value and by
// defineProperties for its panel entry. Label and help are kept untranslated here and pass through
// tr() when the property is made.
struct ColourRow {
    const char* key;
    const char* label;
    const char* help;
    Role role;
    const char* systemColour;
};

// In the order of the properties panel: each background, then its
// foreground.
constexpr ColourRow kColourRows[] = {
    {"colour_bg", "Background", "Background colour", Role::Background, "System/ButtonFace"},
    {"colour_fg", "Foreground", "Foreground colour", Role::Foreground, "System/ButtonText"},
    {"hover_bg", "Hover Background", "Hover Background colour", Role::HoverBackground, "System/HotLight"},
    {"hover_fg", "Hover Foreground", "Hover Foreground colour", Role::HoverForeground, "System/HighlightText"},
    {"pressed_bg", "Pressed Background", "Pressed Background colour", Role::PressedBackground, "System/Highlight"},
    {"pressed_fg", "Pressed Foreground", "Pressed Foreground colour", Role::PressedForeground, "System/HighlightText"},
    {"pressed_hover_bg", "Pressed Hover Background", "Pressed Hover Background colour", Role::PressedHoverBackground,
     "System/MenuHighlight"},
    {"pressed_hover_fg", "Pressed Hover Foreground", "Pressed Hover Foreground colour", Role::PressedHoverForeground,
     "System/HighlightText"},
    {"disabled_bg", "Disabled Background", "Disabled Background colour", Role::DisabledBackground, "System/ButtonFace"},
    {"disabled_fg", "Disabled Foreground", "Disabled Foreground colour", Role::DisabledForeground, "System/GrayText"},
};

// Where the button sits when it does not fill the view; pixels, unscaled.
constexpr int kUnstretchedMargin = 5;

}  // namespace

ToggleButtonView::ToggleButtonView(wxWindow* parent)
    : CheckableViewOf(parent,
                      {"ToggleButtonView", "toggle-button.png", "button", "Toggle Button", "Sets the toggle button label."}) {
    // The view places its button itself.
    SetSizer(nullptr);
    // With no sizer left, this handler is what makes a stretched button follow the view's size.
    Bind(wxEVT_SIZE, &ToggleButtonView::onSize, this);
    // Backgrounds first, then foregrounds; each colour's default is the
    // system colour it starts with, so a reset returns to it.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = size_t(pass); i < std::size(kColourRows); i += 2) {
            // The step of two relies on the table alternating background and foreground: pass 0
            // takes rows 0, 2, 4, 6, 8 and pass 1 takes rows 1, 3, 5, 7, 9. The reference matters,
            // as the assignment must reach the button's own colour and not a copy.
            SmartColour& colour = control()->colour(kColourRows[i].role);
            colour = SmartColour(kColourRows[i].systemColour);
            colour.makeDefault();
        }
}

// An icon without a source gives an invalid bitmap, which stands for "no picture" when handed to
// the button.
wxBitmap ToggleButtonView::bitmapOf(const gui::wx::Icon& icon) {
    return icon.hasSource() ? icon.bitmap(this) : wxBitmap();
}

void ToggleButtonView::setIcon(const gui::wx::Icon& icon) {
    m_icon = icon;
    auto* button = control();
    button->setStateBitmap(bitmapOf(m_icon), gui::wx::ButtonBase::StateNormal);
    // An empty normal picture drops the button's pictures: the pressed one
    // is given back, so it still shows while the button is down.
    if (!m_icon.hasSource() && m_toggledIcon.hasSource())
        button->setStateBitmap(bitmapOf(m_toggledIcon), gui::wx::ButtonBase::StatePressed);
    markLayoutModified();
}

// Ends in setIcon with the unchanged normal icon, which settles both pictures and marks the layout
// modified. With no normal icon, for example, the pressed picture is set, dropped by the empty
// normal one and then given back there.
void ToggleButtonView::setToggledIcon(const gui::wx::Icon& icon) {
    m_toggledIcon = icon;
    control()->setStateBitmap(bitmapOf(m_toggledIcon), gui::wx::ButtonBase::StatePressed);
    setIcon(m_icon);
}

void ToggleButtonView::clearIcon() { setIcon(gui::wx::Icon()); }

void ToggleButtonView::pickIcon() {
    GuardedPtr<gui::wx::Panel> alive(this);
    wxWeakRef<IconDialog> dialog(new IconDialog(this, tr("Select Button Icon"), IconSizeSmall));
    if (m_icon.hasSource()) dialog->preselect(m_icon);
    const int answer = dialog->ShowModal();
    // The modal loop handles events, so the view, and the dialog as its child, may be destroyed
    // before ShowModal returns. No member may be touched before this check and the one on the view
    // below.
    if (!dialog) return;
    // The selection is copied out before Destroy, since it belongs to the dialog.
    const gui::wx::Icon chosen = dialog->selected().icon();
    dialog->Destroy();
    // Confirming without a usable icon keeps the present one; removing it is left to clearIcon.
    if (alive && answer == wxID_OK && chosen.hasSource()) setIcon(chosen);
}

void ToggleButtonView::setStretch(bool stretch) {
    // Setting the same value again must not mark the layout modified.
    if (stretch == m_stretch) return;
    m_stretch = stretch;
    placeButton();
    markLayoutModified();
}

// Stretched, the button covers the whole client area: a 200 x 80 view gives a 200 x 80 button at
// (0, 0). Otherwise it takes its best size at (5, 5), whatever the size of the view.
void ToggleButtonView::placeButton() {
    auto* button = control();
    if (m_stretch)
        button->SetSize(wxRect(wxPoint(0, 0), GetClientSize()));
    else
        button->SetSize(wxRect(wxPoint(kUnstretchedMargin, kUnstretchedMargin), button->GetBestSize()));
}

void ToggleButtonView::onSize(wxSizeEvent& event) {
    // An unstretched button's place does not depend on the view's size, so only the stretched one
    // is moved. Skip then lets other size handlers run.
    if (m_stretch) placeButton();
    event.Skip();
}

void ToggleButtonView::defineProperties(PropertyModel& model) {
    // The view's own categories come first in the panel.
    PropertyCategory* button = model.findOrAddCategory(String("button"), tr("Toggle Button"));
    PropertyCategory* colours = model.findOrAddCategory(String("colours"), tr("Colours"));
    CheckableViewOf::defineProperties(model);
    GuardedPtr<gui::wx::Panel> alive(this);

    IconPropertyPolicy iconPolicy;
    // The icons are written by serialize, so saving them as properties too would store them twice.
    iconPolicy.saveMode = PropertyPolicy::SaveNever;  // in the view's own elements
    model.addProperty(makeIconProperty(
                          "icon", tr("Icon"), tr("Icon"), [this, alive] { return alive ? m_icon : gui::wx::Icon(); },
                          [this, alive](const gui::wx::Icon& icon) {
                              if (alive) setIcon(icon);
                          },
                          iconPolicy),
                      button);
    model.addProperty(makeIconProperty(
                          "icon_toggled", tr("Icon Toggled"), tr("Icon Toggled"),
                          [this, alive] { return alive ? m_toggledIcon : gui::wx::Icon(); },
                          [this, alive](const gui::wx::Icon& icon) {
                              if (alive) setToggledIcon(icon);
                          },
                          iconPolicy),
                      button);
    using YesNo = PropertyPolicyWithDefault<bool, YesNoPolicy>;
    // Unlike the icons, this value is not written by serialize here, so the property has to carry
    // it into the layout; hence SaveAlways, even when it equals the default of true.
    model.addProperty(makeFunctionProperty<bool, YesNo>(
                          "stretch", tr("Stretch"), tr("Stretch the button to fill the view contents."),
                          YesNo(true, PropertyPolicy::SaveAlways), [this, alive] { return alive && isStretched(); },
                          [this, alive](const bool& stretch) {
                              if (alive) setStretch(stretch);
                          }),
                      button);
    for (const ColourRow& row : kColourRows) {
        // The property gets the address of the button's colour, so that object has to stay in
        // place for as long as the property uses it.
        auto* property = new SmartColourProperty(String(row.key), tr(row.label), &control()->colour(row.role),
                                                 tr(row.help));
        // The new colour is already in the button when this runs; what remains is to repaint and
        // to mark the layout modified.
        property->valueChanged.connect([this, alive](const SmartColour&) {
            if (!alive) return;
            control()->Refresh();
            markLayoutModified();
        });
        model.addProperty(RCPtr<Property>(property), colours);
    }
}

void ToggleButtonView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    CheckableViewOf::addContextMenuItems(menu, style, event);
    GuardedPtr<gui::wx::Panel> alive(this);
    menu.append(tr("Clear Icon"), [this, alive] {
        if (alive) clearIcon();
    });
    menu.append(tr("Pick Icon..."), [this, alive] {
        if (alive) pickIcon();
    });
}

void ToggleButtonView::serialize(Archive& ar) {
    CheckableViewOf::serialize(ar);
    // Works on copies, so an element that is absent on loading leaves the current icon in force,
    // and both icons are read before either is applied.
    gui::wx::Icon icon = m_icon;
    gui::wx::Icon toggled = m_toggledIcon;
    {
        ArchiveElement element(ar, L"icon");
        if (element) icon.serialize(ar);
    }
    {
        ArchiveElement element(ar, L"icon_toggled");
        if (element) toggled.serialize(ar);
    }
    // Saving stops here, because the setters would mark the layout modified merely for having been
    // written. Loading goes through them so that the button's bitmaps follow the icons read.
    if (!ar.isLoading()) return;
    setToggledIcon(toggled);
    setIcon(icon);
}

}  // namespace vorn
