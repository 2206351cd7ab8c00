/*
 * Builds a modeless-style editor for one tacho view, where an edit takes effect as it is made and
 * OK merely closes the window. The General and Thresholds pages write through the view's renderer,
 * while the two style pages bind a property grid either to the renderer's style or to the layout's
 * shared defaults. State flows back the other way through the dialog's load(), which has each page
 * read the view again. During that pass m_reloading is set, and the General and Thresholds
 * handlers return early, so values being loaded are not taken for user edits. Column widths of the
 * style grids are restored at construction and saved in the destructor.
 */
#include "app/gui/instruments/TachoConfigDialog.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/session/Session.h"
#include "app/gui/instruments/GaugeThresholds.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/gui/VarEdit.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/PageContainer.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>
#include <limits>

namespace vorn {

namespace {

// An id without a help record is skipped, leaving the window without that help id.
void configHelp(const char* id, wxWindow* window) {
    if (const HelpIdData* record = HelpIds::instance().find(id)) AssignHelpId(*record, window);
}

// The minimum of a double in numeric_limits is the smallest positive value, so the lowest one has
// to be written as the negated maximum. Spin boxes given this pair are practically unbounded,
// which is why their values pass through toInt() before being stored as integers.
constexpr double kLowest = -std::numeric_limits<double>::max();
constexpr double kHighest = std::numeric_limits<double>::max();

// Drops the fraction towards zero on both sides: 2.7 becomes 2 and -2.7 becomes -2, where floor
// alone would give -3.
double truncated(double v) { return v < 0 ? std::ceil(v) : std::floor(v); }

// Converts with clamping, because casting a double outside the int range is undefined behaviour.
// 3e9 gives the largest int and -3e9 the smallest. The comparisons are negated so that a NaN, for
// which every comparison is false, leaves at the first test with the smallest int instead of
// reaching the cast.
int toInt(double v) {
    const double t = truncated(v);
    if (!(t > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (!(t < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    return int(t);
}

}  // namespace

// ---- General ----

TachoConfigGeneral::TachoConfigGeneral(wxWindow* parent, TachoConfigDialog& dialog, TachoView& view)
    : gui::wx::Panel(parent, wxT("TachoConfigGeneral"), wxTAB_TRAVERSAL), m_dialog(dialog), m_view(view) {
    TachoRenderer& r = view.renderer();
    const auto spin = [this](double lo, double hi, const wxString& name, const String& tip) {
        auto* s = new gui::wx::SpinBoxDouble(this, lo, hi, 0, 1);
        s->SetName(name);
        s->SetMinSize(wxSize(FromDIP(90), -1));
        s->SetToolTip(tip);
        return s;
    };
    const auto check = [this](const String& label, const wxString& name, const String& tip) {
        auto* c = new wxCheckBox(this, wxID_ANY, label);
        c->SetName(name);
        c->SetToolTip(tip);
        return c;
    };
    inputSelector = makeObjectSelector(this);
    // A selector without a window cannot be laid out, so it is treated like no selector at all.
    // From here on inputSelector being null is the one test that chooses between the selector and
    // the plain button edit, here and in loadInput().
    if (inputSelector && !inputSelector->window()) inputSelector = nullptr;
    if (inputSelector) {
        inputSelector->window()->SetName(wxT("inputObject"));
        inputSelector->window()->SetToolTip(tr("The channel the tacho shows"));
        inputSelector->window()->SetMinSize(wxSize(FromDIP(180), -1));
    } else {
        inputObject = new gui::wx::ButtonEdit(this, String(), wxT("..."));
        inputObject->SetName(wxT("inputObject"));
        // The field shows just the channel's name, so typing is blocked and a change has to go
        // through the button.
        inputObject->textField()->SetEditable(false);
        inputObject->button()->SetToolTip(tr("Pick the channel the tacho shows"));
    }
    const auto limitEdit = [this](const wxString& name, const String& tip) {
        vorncom::VarEdit::Params params;
        // Clearing the text or the reset button leave the end unset.
        params.hasDefault = true;
        params.emptyText = tr("Not Set");
        auto* edit = new vorncom::VarEdit(this, params);
        edit->SetName(name);
        edit->SetMinSize(wxSize(FromDIP(180), -1));
        edit->SetToolTip(tip);
        edit->textEdit()->SetToolTip(tip);
        return edit;
    };
    minimum = limitEdit(wxT("minimum"), tr("The lowest value of the dial; empty for the channel's own"));
    maximum = limitEdit(wxT("maximum"), tr("The highest value of the dial; empty for the channel's own"));
    multiplier = spin(kLowest, kHighest, wxT("multiplier"), tr("Values are multiplied by this before display"));
    innerLabel = new gui::wx::TextEdit(this, String());
    innerLabel->SetName(wxT("innerLabel"));
    innerLabel->SetToolTip(tr("The text in the centre of the dial; empty for the channel's name"));
    showValue = check(tr("Show value text"), wxT("showValue"), tr("Show the value as text on the dial"));
    majorTicks = spin(kLowest, kHighest, wxT("majorTicks"), tr("The number of major ticks; 0 chooses"));
    minorTicks = spin(kLowest, kHighest, wxT("minorTicks"), tr("Minor ticks per major tick"));
    fontSize = spin(0, 120, wxT("fontSize"), tr("Size of the tick labels' font"));
    innerFontSize = spin(kLowest, kHighest, wxT("innerFontSize"), tr("Size of the inner label's font"));
    innerFontSizeUsesFontSize = check(tr("Use 'Font size'"), wxT("innerFontSizeUsesFontSize"),
                                      tr("The inner label takes the font size"));
    valueFontSize = spin(0, 120, wxT("valueFontSize"), tr("Size of the value text's font"));
    valueFontSizeUsesFontSize = check(tr("Use 'Font size'"), wxT("valueFontSizeUsesFontSize"),
                                      tr("The value text takes the font size"));
    labelDecimals = spin(0, 8, wxT("labelDecimals"), tr("Decimal places of the tick labels"));
    labelDecimalsAuto = check(tr("Auto"), wxT("labelDecimalsAuto"), tr("Choose the tick labels' decimals"));
    valueDecimals = spin(0, 8, wxT("valueDecimals"), tr("Decimal places of the value text"));
    valueDecimalsAuto = check(tr("Auto"), wxT("valueDecimalsAuto"), tr("Choose the value text's decimals"));

    const auto box = [this](const String& title) { return new wxStaticBoxSizer(wxVERTICAL, this, title); };
    // The label takes the spare width of the line, which pushes the control, and the optional
    // check box after it, to the right edge.
    const auto row = [this](wxSizer* into, const String& label, wxWindow* control, wxWindow* extra = nullptr) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        auto* text = new wxStaticText(this, wxID_ANY, label);
        line->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        line->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        if (extra) line->Add(extra, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        into->Add(line, 0, wxEXPAND | wxALL, 2);
    };
    auto* general = box(tr("General"));
    row(general, tr("Input Value"), inputSelector ? inputSelector->window() : static_cast<wxWindow*>(inputObject));
    row(general, tr("Inner label"), innerLabel);
    auto* value = box(tr("Value"));
    row(value, tr("Minimum"), minimum);
    row(value, tr("Maximum"), maximum);
    row(value, tr("Multiplier"), multiplier);
    auto* appearance = box(tr("Appearance"));
    // The check box carries its own label, so it goes in directly and not through row().
    appearance->Add(showValue, 0, wxALL, 2);
    row(appearance, tr("Major ticks"), majorTicks);
    row(appearance, tr("Minor ticks"), minorTicks);
    row(appearance, tr("Font size"), fontSize);
    row(appearance, tr("Inner font size"), innerFontSize, innerFontSizeUsesFontSize);
    row(appearance, tr("Value font size"), valueFontSize, valueFontSizeUsesFontSize);
    row(appearance, tr("Label decimals"), labelDecimals, labelDecimalsAuto);
    row(appearance, tr("Value decimals"), valueDecimals, valueDecimalsAuto);
    auto* top = new wxBoxSizer(wxVERTICAL);
    for (wxSizer* s : {static_cast<wxSizer*>(general), static_cast<wxSizer*>(value), static_cast<wxSizer*>(appearance)})
        top->Add(s, 0, wxEXPAND | wxALL, 5);
    SetSizer(top);

    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    // Asks the dialog at the time of the event, not now. Handlers test it first, because load()
    // fills the same controls and a change signal raised by that would otherwise write half-loaded
    // values back to the renderer.
    const auto quiet = [this] { return m_dialog.reloading(); };
    if (inputSelector) {
        // After a refused or empty choice loadInput() sets the selector back to the view's current
        // object, so the control does not go on showing something the dial does not use.
        inputSelector->objectChosen.connect([this, quiet](vorncom::MetaObject* object) {
            if (quiet()) return;
            // Only a parameter can drive the dial; anything else keeps the channel.
            if (object && object->asParameter())
                m_view.setObject(object);
            else
                loadInput();
        }, this);
    } else {
        inputObject->button()->clicked.connect([this, quiet] {
            if (!quiet()) m_view.selectNewObject();
        }, this);
    }
    // Both ends share this wiring; the flag picks the setter. The Var is passed on as it comes, so
    // an end left unset reaches the renderer as the edit reports it.
    const auto limit = [this, quiet](vorncom::VarEdit* edit, bool isMinimum) {
        edit->valueChanged.connect([this, quiet, isMinimum](vorncom::Var v) {
            if (quiet()) return;
            if (isMinimum)
                m_view.renderer().setMinimum(v);
            else
                m_view.renderer().setMaximum(v);
        }, this);
    };
    limit(minimum, true);
    limit(maximum, false);
    multiplier->valueChanged.connect([this, quiet](double v) {
        if (!quiet()) m_view.renderer().setMultiplier(v);
    }, this);
    // The event is skipped so that other handlers of the text control still see it. load() fills
    // this field with ChangeValue, which sends no text event.
    innerLabel->Bind(wxEVT_TEXT, [this, quiet](wxCommandEvent& event) {
        event.Skip();
        if (!quiet()) m_view.renderer().setInnerLabel(innerLabel->GetValue());
    });
    showValue->Bind(wxEVT_CHECKBOX, [this, quiet](wxCommandEvent&) {
        if (quiet()) return;
        // The style is written in place, which the renderer cannot notice by itself; changed() has
        // to follow each such write.
        m_view.renderer().style().showValue = showValue->GetValue();
        changed();
    });
    majorTicks->valueChanged.connect([this, quiet](double v) {
        if (quiet()) return;
        // The spin box delivers a double with a nearly unlimited range, hence the clamping
        // conversion to the integer field.
        m_view.renderer().style().majorTicks = toInt(v);
        changed();
    }, this);
    minorTicks->valueChanged.connect([this, quiet](double v) {
        if (quiet()) return;
        m_view.renderer().style().minorTicks = toInt(v);
        changed();
    }, this);
    fontSize->valueChanged.connect([this, quiet](double v) {
        if (quiet()) return;
        // The new size must be in the style before the dependent spin boxes are touched: their
        // handlers, set up by fontSizeFollows(), copy style.fontSize into the box when following.
        // Going from 10 to 14 in the other order could put the 10 back on display.
        m_view.renderer().style().fontSize = v;
        if (innerFontSizeUsesFontSize->GetValue()) innerFontSize->setDoubleValue(v);
        if (valueFontSizeUsesFontSize->GetValue()) valueFontSize->setDoubleValue(v);
        changed();
    }, this);
    // These two pairs store a negative number in the style for "same as the font size", and the
    // next two store one for "automatic". The check box is thus not a setting of its own but a
    // view of the number's sign.
    fontSizeFollows(innerFontSize, innerFontSizeUsesFontSize, &TachoStyle::innerFontSize);
    fontSizeFollows(valueFontSize, valueFontSizeUsesFontSize, &TachoStyle::valueFontSize);
    decimalsFollow(labelDecimals, labelDecimalsAuto, &TachoStyle::tickDecimalPlaces);
    decimalsFollow(valueDecimals, valueDecimalsAuto, &TachoStyle::valueDecimalPlaces);
    (void)r;
}

// Shows the view's current object in whichever input control was built. The selector's lists are
// rebuilt on every call; without a session or model manager they stay empty, but the object is
// still set. The plain field gets the object's name, or empty text when there is no object.
void TachoConfigGeneral::loadInput() {
    vorncom::MetaObject* object = m_view.handler().object();
    if (inputSelector) {
        Session* session = m_view.session();
        ModelManager* manager = session ? session->modelManager() : nullptr;
        ObjectSelectorControl::Lists lists;
        if (manager) lists.emplace_back(manager->vynObjectModelFor<vorncom::Parameter>());
        inputSelector->setLists(lists);
        inputSelector->setObject(object);
    } else {
        inputObject->textField()->ChangeValue(object ? object->name() : String());
    }
}

// Tells the renderer that its style was altered directly. Values set through the renderer's own
// setters, such as the limits and the multiplier, are not followed by this call.
void TachoConfigGeneral::changed() { m_view.renderer().onPropertyChanged(); }

// Ties a size spin box to its "use font size" check box through one shared routine, run when
// either changes. With a font size of 12, ticking stores -1 in the member and shows a disabled 12.
// Unticking enables the box and stores the number it shows, so the text keeps its size of 12 until
// the user edits it.
void TachoConfigGeneral::fontSizeFollows(gui::wx::SpinBoxDouble* spin, wxCheckBox* box, double TachoStyle::*member) {
    const auto apply = [this, spin, box, member] {
        if (m_dialog.reloading()) return;
        TachoStyle& style = m_view.renderer().style();
        if (box->GetValue()) {
            style.*member = -1.0;
            spin->setDoubleValue(style.fontSize);
            spin->Enable(false);
        } else {
            spin->Enable(true);
            style.*member = spin->doubleValue();
        }
        changed();
    };
    box->Bind(wxEVT_CHECKBOX, [apply](wxCommandEvent&) { apply(); });
    spin->valueChanged.connect([apply](double) { apply(); }, this);
}

// Works like fontSizeFollows(), except that ticking leaves the spin box's number alone, there
// being no other setting to mirror. Unticking therefore stores the number still standing in the
// disabled box, with any fraction cut off.
void TachoConfigGeneral::decimalsFollow(gui::wx::SpinBoxDouble* spin, wxCheckBox* box, int TachoStyle::*member) {
    const auto apply = [this, spin, box, member] {
        if (m_dialog.reloading()) return;
        TachoStyle& style = m_view.renderer().style();
        if (box->GetValue()) {
            style.*member = -1;
            spin->Enable(false);
        } else {
            spin->Enable(true);
            style.*member = toInt(spin->doubleValue());
        }
        changed();
    };
    box->Bind(wxEVT_CHECKBOX, [apply](wxCommandEvent&) { apply(); });
    spin->valueChanged.connect([apply](double) { apply(); }, this);
}

// Copies the renderer's state into the controls. It relies on the caller,
// TachoConfigDialog::load(), having set the reloading flag; called without it, the controls'
// handlers could write to the style while later controls still hold old values.
void TachoConfigGeneral::load() {
    TachoRenderer& r = m_view.renderer();
    const TachoStyle& s = r.style();
    loadInput();
    const auto limitRow = [](vorncom::VarEdit* edit, const vorncom::Var& value) {
        // Starts from the edit's current parameters and replaces the value alone, so the "Not Set"
        // text and the default handling chosen in the constructor survive.
        vorncom::VarEdit::Params params = edit->params();
        params.value = value;
        edit->setParams(params);
    };
    limitRow(minimum, r.minimum());
    limitRow(maximum, r.maximum());
    multiplier->setDoubleValue(r.multiplier());
    innerLabel->ChangeValue(r.innerLabel());
    showValue->SetValue(s.showValue);
    majorTicks->setDoubleValue(s.majorTicks);
    minorTicks->setDoubleValue(s.minorTicks);
    fontSize->setDoubleValue(s.fontSize);
    // Decodes the sign convention: with a font size of 12, a stored -1 ticks the box and shows a
    // disabled 12, while a stored 9 unticks it and shows an enabled 9. Zero counts as a size of
    // its own.
    const auto fontRow = [&s](gui::wx::SpinBoxDouble* spin, wxCheckBox* box, double value) {
        box->SetValue(value < 0);
        spin->setDoubleValue(value < 0 ? s.fontSize : value);
        spin->Enable(value >= 0);
    };
    fontRow(innerFontSize, innerFontSizeUsesFontSize, s.innerFontSize);
    fontRow(valueFontSize, valueFontSizeUsesFontSize, s.valueFontSize);
    const auto decimalsRow = [](gui::wx::SpinBoxDouble* spin, wxCheckBox* box, int value) {
        box->SetValue(value < 0);
        // With automatic decimals there is no number to show, so 2 stands in. It is also what gets
        // stored if the user then unticks the box without editing the number.
        spin->setDoubleValue(value < 0 ? 2 : value);
        spin->Enable(value >= 0);
    };
    decimalsRow(labelDecimals, labelDecimalsAuto, s.tickDecimalPlaces);
    decimalsRow(valueDecimals, valueDecimalsAuto, s.valueDecimalPlaces);
}

// ---- Thresholds ----

TachoConfigThresholds::TachoConfigThresholds(wxWindow* parent, TachoConfigDialog& dialog, TachoView& view)
    : gui::wx::Panel(parent, wxT("TachoConfigThresholds"), wxTAB_TRAVERSAL), m_dialog(dialog), m_view(view) {
    m_panel = new GaugeThresholdsPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    // The panel reports that something changed, not what, so the complete list is read from it and
    // handed to the renderer each time.
    m_panel->changed.connect([this] {
        if (m_dialog.reloading()) return;
        GaugeThresholdList list;
        m_panel->thresholds(list);
        m_view.renderer().setThresholds(list);
    }, this);
}

// Filling the panel may raise its changed signal; the reloading flag held by the dialog's load()
// keeps that from sending the list straight back.
void TachoConfigThresholds::load() { m_panel->setThresholds(m_view.renderer().thresholds()); }

// ---- Colours and Appearance ----

TachoConfigStylePage::TachoConfigStylePage(wxWindow* parent, const wxString& name, TachoView& view,
                                           std::vector<const char*> keys)
    : gui::wx::Panel(parent, name, wxTAB_TRAVERSAL), m_view(view), m_keys(std::move(keys)) {
    // The grid is a child window and so belongs to this page, while the model it displays is owned
    // separately by m_model. The two have to be parted by hand whenever the model goes away.
    m_grid = new gui::wx::PropertyGrid(this, wxVSCROLL);
    m_grid->SetName(wxT("propertyGrid"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    // A starting width for the name column; the dialog applies a remembered width later, which
    // then replaces this one.
    if (gui::GridAxis* columns = m_grid->columnAxis())
        if (columns->count() > 0) columns->setSize(0, float(FromDIP(180)));
    show(false);
}

// m_model is destroyed right after this body, but the grid lives on until the base class deletes
// its child windows. Detaching first keeps the grid from holding a pointer to a deleted model in
// between.
TachoConfigStylePage::~TachoConfigStylePage() { m_grid->setModel(nullptr); }

// Rebuilds the page's model for the layout's defaults or for this tacho, with the same keys in
// both cases. The grid is detached first because assigning the new model deletes the old one,
// which the grid would still be pointing to.
void TachoConfigStylePage::show(bool global) {
    m_global = global;
    m_grid->setModel(nullptr);
    m_model = std::make_unique<PropertyModel>();
    TachoView* view = &m_view;
    // The callbacks are stored in the model and may run later, so the raw view pointer is paired
    // with a guard. Once the view is gone the guard tests false and the callback does nothing.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(view)));
    if (global) {
        TachoRenderer::defineStyleProperties(*m_model, layoutTachoStyle(), m_keys, [view, alive] {
            // The defaults travel with the layout.
            if (alive) view->markLayoutModified();
        });
    } else {
        TachoRenderer& renderer = view->renderer();
        // The model refers to the style held by the renderer, so the guard is used twice: in the
        // change callback and as an argument to defineStyleProperties(), along with the style it
        // covers.
        GuardedPtr<GuardedObject> rendererAlive(&renderer);
        TachoRenderer::defineStyleProperties(
            *m_model, renderer.style(), m_keys,
            [rendererAlive, &renderer] {
                if (rendererAlive) renderer.onPropertyChanged();
            },
            rendererAlive);
    }
    // Attached only now, when all properties are defined, so the grid takes over a finished model.
    m_grid->setModel(m_model.get());
}

// Nothing is copied here, unlike load() on the other pages: the model is bound to the style itself
// and only has to announce that the values may have changed.
void TachoConfigStylePage::refresh() {
    if (m_model) m_model->notifyAllChanged();
}

// The keys choose which style properties this page offers. They go to the base class, which uses
// them for the single tacho and for the layout's defaults alike.
TachoConfigColours::TachoConfigColours(wxWindow* parent, TachoView& view)
    : TachoConfigStylePage(parent, wxT("TachoConfigColours"), view,
                           {"background_colour", "armature_colour", "armature_opacity", "armature_glow_colour",
                            "armature_glow_opacity", "label_colour", "label_opacity", "inner_label_colour",
                            "inner_label_opacity", "tick_colour", "tick_opacity", "gloss_colour", "gloss_opacity",
                            "value_colour", "value_opacity", "face_gradient", "arm_base_bevel_gradient",
                            "arm_base_gradient", "bezel_gradient", "bezel_inner_gradient"}) {}

// Some of these keys, such as major_ticks and font_size, cover settings that the General page
// edits as well. For the layout's defaults this page is the place to edit them, since the General
// page is disabled then.
TachoConfigAppearance::TachoConfigAppearance(wxWindow* parent, TachoView& view)
    : TachoConfigStylePage(parent, wxT("TachoConfigAppearance"), view,
                           {"show_value", "major_ticks", "minor_ticks", "font_size", "inner_font_size",
                            "value_font_size", "tick_decimal_places", "value_decimal_places", "label_x", "label_y",
                            "scale_x", "scale_y", "value_x", "value_y", "center_x", "center_y", "arm_length",
                            "start_angle", "end_angle", "tick_radius", "tick_radius_minor", "tick_radius_major",
                            "thold_radius_inner", "thold_radius_outer", "bezel_width_outer", "bezel_width_inner"}) {}

// ---- the dialog ----

TachoConfigDialog::TachoConfigDialog(wxWindow* parent, TachoView* view)
    : gui::wx::Dialog(parent, tr("Tachometer Configuration"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY,
                      wxT("TachoConfigDialog")),
      m_view(view) {
    m_title = new gui::wx::TextEdit(this, String());
    m_title->SetName(wxT("title"));
    m_title->SetToolTip(tr("The title of the tacho"));
    m_tabs = new gui::wx::TabControl(this);
    m_tabs->SetName(wxT("tabs"));
    // The pages receive the dialog while it is still under construction. The two that take it keep
    // the reference and query it from their event handlers, and their controls are filled by
    // load() at the end of this constructor.
    m_general = new TachoConfigGeneral(m_tabs, *this, *view);
    m_thresholds = new TachoConfigThresholds(m_tabs, *this, *view);
    m_colours = new TachoConfigColours(m_tabs, *view);
    m_appearance = new TachoConfigAppearance(m_tabs, *view);
    const auto page = [this](wxWindow* window, const String& label) {
        gui::wx::TabBarPage info;
        info.label = label;
        info.toolTip = label;
        m_tabs->addPage(window, info);
    };
    page(m_general, tr("General"));
    page(m_thresholds, tr("Thesholds"));
    page(m_colours, tr("Colours"));
    page(m_appearance, tr("Appearance"));
    m_editGlobal = new wxCheckBox(this, wxID_ANY, tr("Edit Global Settings"));
    m_editGlobal->SetName(wxT("editGlobal"));
    m_editGlobal->SetToolTip(tr("Edit the colours and appearance that new tachos of this layout start from"));
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetName(wxT("okButton"));
    ok->SetToolTip(tr("Close this window"));
    configHelp("TachoConfigDialog/title", m_title);
    configHelp("TachoConfigDialog/tabs", m_tabs);
    configHelp("TachoConfigDialog/pageGeneral", m_general);
    configHelp("TachoConfigDialog/pageThresholds", m_thresholds);
    configHelp("TachoConfigDialog/pageColours", m_colours);
    configHelp("TachoConfigDialog/pageAppearance", m_appearance);
    configHelp("TachoConfigDialog/editGlobal", m_editGlobal);
    configHelp("TachoConfigDialog/okButton", ok);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_editGlobal, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    bottom->AddStretchSpacer();
    bottom->Add(ok, 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_title, 0, wxEXPAND | wxALL, 5);
    top->Add(m_tabs, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    top->Add(bottom, 0, wxEXPAND);
    SetSizer(top);
    SetSize(gui::wx::scaleSize(this, 380, 500));

    m_title->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        if (!m_reloading) m_view->setTitle(m_title->GetValue());
    });
    // The title can also change outside this field. Typing here calls setTitle(), and the signal
    // may come back with the same text; the comparison then leaves the field alone, so the caret
    // is not disturbed. ChangeValue sends no text event, so an outside change does not travel back
    // to the view.
    m_view->titleChanged.connect([this](const String& title) {
        if (m_title->GetValue() != wxString(title)) m_title->ChangeValue(title);
    }, this);
    m_editGlobal->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onEditGlobal(m_editGlobal->GetValue()); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    // Closing deletes the dialog, so it has to be created with new and its pointer must not be
    // used after Close(). The destructor that this leads to also saves the column widths.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });

    setGeometryKey(String("TachoConfigDialog/geometry"));
    // Registers a getter and a setter for one grid's first column under a settings key. Without a
    // column the getter yields an empty Variant, and the setter ignores anything that is not a
    // positive number, so a missing or damaged entry leaves the default width in place.
    const auto keepColumns = [this](const char* key, TachoConfigStylePage* page) {
        m_kept.addLambda(
            String(key),
            [page]() -> Variant {
                gui::GridAxis* columns = page->grid()->columnAxis();
                return columns && columns->count() > 0 ? Variant(double(columns->rawValue(0))) : Variant();
            },
            [page](const Variant& value) {
                bool ok = false;
                const double width = value.toDouble(&ok);
                gui::GridAxis* columns = page->grid()->columnAxis();
                if (ok && width > 0 && columns && columns->count() > 0) columns->setSize(0, float(width));
            });
    };
    keepColumns("TachoConfigDialog/colours/columns", m_colours);
    keepColumns("TachoConfigDialog/appearance/columns", m_appearance);
    // Comes after both registrations, since it is the registered setters that receive the stored
    // widths.
    m_kept.loadFromAppSettings();
    load();
}

// The getters read the pages' grids, so saving has to happen in this body, while the child windows
// still exist; the base class deletes them afterwards.
TachoConfigDialog::~TachoConfigDialog() { m_kept.saveToAppSettings(); }

// Fills the whole dialog from the view. A nested call, made while a load is running, returns at
// once; otherwise it would clear the flag early and the rest of the outer load would pass for user
// edits.
void TachoConfigDialog::load() {
    if (m_reloading) return;
    m_reloading = true;
    m_general->load();
    m_thresholds->load();
    m_colours->refresh();
    m_appearance->refresh();
    m_title->ChangeValue(m_view->title());
    m_reloading = false;
}

// The General and Thresholds pages work on this tacho's renderer and have no counterpart for the
// layout's defaults, so both their contents and their tabs are disabled in global mode. The style
// pages switch their models instead. The check box starts unticked, which matches the show(false)
// in the style pages' constructor.
void TachoConfigDialog::onEditGlobal(bool global) {
    m_general->Enable(!global);
    m_thresholds->Enable(!global);
    m_tabs->setPageEnabled(!global, gui::wx::TabPage::ofWindow(m_general));
    m_tabs->setPageEnabled(!global, gui::wx::TabPage::ofWindow(m_thresholds));
    m_colours->show(global);
    m_appearance->show(global);
}

}  // namespace vorn
