/*
 * Edits a copy of the scope's channel list in a grid, with the drawing options beside it, and
 * sends the whole state back through the view after an edit. A cell editor finds the dialog
 * through the model and calls a setter with its row; the setter changes the model's item, and
 * rowChanged announces the row and applies. Two flags break the loop between dialog and scope:
 * m_loading keeps controls being filled from applying, and m_applying keeps updateFromScope from
 * reloading while values are still being pushed. The model points back to the dialog, so the
 * destructor has to untie grid, model and dialog in order.
 */
#include "app/gui/instruments/ScopeConfigDialog.h"

#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/instruments/Scope.h"
#include "ecu/definition/Parameter.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/SpinWithAuto.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorn {

namespace {

// A window whose id has no help record is left without a help id.
void scopeHelp(const char* id, wxWindow* window) {
    if (const HelpIdData* record = HelpIds::instance().find(id)) AssignHelpId(*record, window);
}

// Ten significant digits hide binary rounding noise: 0.1 + 0.2 reads "0.3", not
// 0.30000000000000004.
String number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return String(buffer);
}

// Null for a model of another type, and also once the dialog's destructor has cleared the back
// pointer, so callers must test the result.
ScopeConfigDialog* dialogOf(Model* model) {
    auto* m = dynamic_cast<ScopeChannelModel*>(model);
    return m ? m->dialog : nullptr;
}

// A one-line number editor whose committed value goes to a dialog setter;
// text that is no number changes nothing.
wxWindow* numberEditor(const EditorRequest<ScopeChannelInfo>& request, double start,
                       void (ScopeConfigDialog::*setter)(int, double)) {
    auto* edit = new gui::wx::TextEdit(request.parent, number(start), wxBORDER_NONE);
    edit->setValidator(gui::wx::ValidatorPtr(new gui::wx::DoubleValidator()));
    // The guard tells whether the model still lives when the text is committed; the raw pointer is
    // used only after that test. The row is the number at the time the editor opened, which is why
    // the setters check it again with validRow.
    GuardedPtr<Model> liveModel(request.model);
    Model* model = request.model;
    const int row = request.index.row();
    edit->committed.connect([liveModel, model, row, setter](const String& text) {
        double value = 0.0;
        ScopeConfigDialog* dialog = liveModel ? dialogOf(model) : nullptr;
        // Not a number and infinity are no range or percentage either.
        if (dialog && text.trimmed().ToCDouble(&value) && std::isfinite(value)) (dialog->*setter)(row, value);
    });
    return edit;
}

// The axis column's cell editor: the spin control whose lowest value reads
// "Auto", in a holder the grid places, focuses and destroys as one window
// (the spin's text and arrows are siblings under their parent, which the
// grid would not move or close with it). The toolkit's arrow buttons need
// more room than a row gives, so the cell shows the text alone, and the
// arrow keys step it.
class AxisColumnEditor : public wxPanel {
public:
    AxisColumnEditor(wxWindow* parent, int column)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {
        SetName(wxT("AxisColumnEditor"));
        m_spin = new gui::wx::SpinWithAuto(this);
        // A stored column outside the spin control's range is pulled to the nearer end, so the
        // editor can open on a value the channel itself does not hold.
        m_spin->DoSetValue(double(std::clamp(column, int(gui::wx::SpinWithAuto::kAuto),
                                             int(gui::wx::SpinWithAuto::kMaximum))));
        if (wxWindow* arrows = m_spin->spinButton()) arrows->Hide();
        if (wxWindow* text = m_spin->textCtrl())
            text->SetToolTip(tr("The axis column (\"Auto\" takes the next free one); the arrow keys step it"));
        // The text field is a child of this panel, not of the spin control, so it has to be
        // resized here to fill the cell. Skip lets the panel's own size handling run as well.
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            if (wxWindow* text = m_spin->textCtrl()) text->SetSize(wxRect(wxPoint(0, 0), GetClientSize()));
        });
    }

    gui::wx::SpinWithAuto* spin() const { return m_spin; }

    // Focus given to the holder goes on to the text field, as that is where typing and the arrow
    // keys are handled.
    void SetFocus() override {
        if (wxWindow* text = m_spin->textCtrl())
            text->SetFocus();
        else
            wxPanel::SetFocus();
    }
    // The grid closes the editor through this: typed text not yet taken
    // becomes the value first.
    bool TransferDataFromWindow() override {
        // The value is compared before and after the sync, so closing an untouched cell does not
        // raise valueChanged from here and cause a needless apply.
        const int before = m_spin->intValue();
        m_spin->syncTextToValue();
        if (m_spin->intValue() != before) m_spin->valueChanged(m_spin->intValue());
        return wxPanel::TransferDataFromWindow();
    }

private:
    gui::wx::SpinWithAuto* m_spin;
};

}  // namespace

// ---- the channel rows ----

String ScopeChannelTraits::cellText(const ScopeChannelInfo& c, int column) {
    // An undefined limit shows as a blank cell, although its editor starts at 0 because
    // minimumValue and maximumValue turn undefined into 0. The check mark column has no case and
    // falls to the empty default.
    switch (column) {
    case ScopeConfigDialog::ChannelColumn: return c.object() ? c.object()->name() : String();
    case ScopeConfigDialog::MinColumn: return c.minimum.isUndefined() ? String() : c.minimum.toString();
    case ScopeConfigDialog::MaxColumn: return c.maximum.isUndefined() ? String() : c.maximum.toString();
    case ScopeConfigDialog::ColourColumn: return c.colour.text();
    case ScopeConfigDialog::AxisColColumn: return c.axisColumn < 0 ? tr("Auto") : String::number(unsigned(c.axisColumn));
    case ScopeConfigDialog::HeightColumn: return number(c.percentHeight);
    case ScopeConfigDialog::OffsetColumn: return number(c.percentOffset);
    default: return String();
    }
}

// Builds the grid's columns. The dialog's column constants select the text in cellText and are
// also compared with grid indexes in onCellClick, so the order in which columns are added here
// must agree with them.
ScopeChannelTraits::ScopeChannelTraits() {
    const auto textColumn = [this](const String& title, int column) -> Column& {
        Column& c = addColumn(title);
        // The column number is captured by value because the function is called long after this
        // constructor has returned.
        c.displayTextFunction = [column](const ScopeChannelInfo& info) { return cellText(info, column); };
        return c;
    };
    Column& channel = textColumn(tr("Channel"), ScopeConfigDialog::ChannelColumn);
    channel.createEditorFunction = [](const EditorRequest<ScopeChannelInfo>& request) -> wxWindow* {
        // An editor needs an existing channel: the append row gets none, as new channels come in
        // through the add button or a multiple pick.
        if (!request.item || request.appendRow) return nullptr;
        auto* edit = new gui::wx::ButtonEdit(request.parent, cellText(*request.item, 0), wxT("..."), wxBORDER_NONE);
        // The name is read-only; the parameter can be changed only through the button's picker.
        edit->textField()->SetEditable(false);
        edit->button()->SetToolTip(tr("Pick the channel(s) of this row"));
        GuardedPtr<Model> liveModel(request.model);
        Model* model = request.model;
        const int row = request.index.row();
        edit->button()->clicked.connect([liveModel, model, row, edit] {
            ScopeConfigDialog* dialog = liveModel ? dialogOf(model) : nullptr;
            if (!dialog) return;
            std::vector<vorncom::MetaObject*> picked;
            // A cancelled pick leaves the row as it was. A pick of several objects fills this row
            // with the first and puts the others below it, see setParameters.
            if (dialog->pickObjects(edit, picked)) dialog->setParameters(row, picked);
        });
        return edit;
    };
    Column& minimum = textColumn(tr("Min"), ScopeConfigDialog::MinColumn);
    minimum.createEditorFunction = [](const EditorRequest<ScopeChannelInfo>& request) -> wxWindow* {
        if (!request.item || request.appendRow) return nullptr;
        return numberEditor(request, request.item->minimumValue(), &ScopeConfigDialog::setMin);
    };
    Column& maximum = textColumn(tr("Max"), ScopeConfigDialog::MaxColumn);
    maximum.createEditorFunction = [](const EditorRequest<ScopeChannelInfo>& request) -> wxWindow* {
        if (!request.item || request.appendRow) return nullptr;
        return numberEditor(request, request.item->maximumValue(), &ScopeConfigDialog::setMax);
    };
    Column& colour = textColumn(tr("Colour"), ScopeConfigDialog::ColourColumn);
    // Paints the cell in the channel's own colour behind its text; returning true reports that a
    // colour was supplied.
    colour.roleColours[BackgroundColourRole] = [](const ScopeChannelInfo& c, uint32_t& out) {
        out = packRgba(c.colour.value());
        return true;
    };
    colour.createEditorFunction = [](const EditorRequest<ScopeChannelInfo>& request) -> wxWindow* {
        if (!request.item || request.appendRow) return nullptr;
        auto* picker = new gui::wx::ColourPicker(request.parent, wxBORDER_NONE);
        picker->setColour(request.item->colour);
        GuardedPtr<Model> liveModel(request.model);
        Model* model = request.model;
        const int row = request.index.row();
        // Each colour the picker reports goes straight to the row and so to the scope, with the
        // same guard on the model as in numberEditor.
        picker->changed.connect([liveModel, model, row](const SmartColour& c) {
            if (ScopeConfigDialog* dialog = liveModel ? dialogOf(model) : nullptr) dialog->setColour(row, c);
        });
        return picker;
    };
    // This column carries no text and no editor: its check mark mirrors drawAxis, and a click on
    // the cell flips that flag in onCellClick.
    Column& axis = addColumn(tr("Axis"));
    axis.displayTextFunction = [](const ScopeChannelInfo&) { return String(); };
    axis.roleData[CheckStateRole] = [](const ScopeChannelInfo& c) { return Variant(int32_t(c.drawAxis ? 2 : 0)); };
    axis.flagsFunction = [](const ScopeChannelInfo&) { return uint32_t(ItemSelectable | ItemEnabled | ItemCheckable); };
    Column& axisColumn = textColumn(tr("Axis Col"), ScopeConfigDialog::AxisColColumn);
    axisColumn.createEditorFunction = [](const EditorRequest<ScopeChannelInfo>& request) -> wxWindow* {
        if (!request.item || request.appendRow) return nullptr;
        auto* editor = new AxisColumnEditor(request.parent, request.item->axisColumn);
        GuardedPtr<Model> liveModel(request.model);
        Model* model = request.model;
        const int row = request.index.row();
        // Every step of the spin control is stored and applied at once, so the axis moves in the
        // plot while the cell is still being edited.
        editor->spin()->valueChanged.connect([liveModel, model, row](int value) {
            if (ScopeConfigDialog* dialog = liveModel ? dialogOf(model) : nullptr) dialog->setAxisColumn(row, value);
        });
        return editor;
    };
    Column& height = textColumn(tr("% Height"), ScopeConfigDialog::HeightColumn);
    height.createEditorFunction = [](const EditorRequest<ScopeChannelInfo>& request) -> wxWindow* {
        if (!request.item || request.appendRow) return nullptr;
        return numberEditor(request, request.item->percentHeight, &ScopeConfigDialog::setPercentMul);
    };
    Column& offset = textColumn(tr("% Offset"), ScopeConfigDialog::OffsetColumn);
    offset.createEditorFunction = [](const EditorRequest<ScopeChannelInfo>& request) -> wxWindow* {
        if (!request.item || request.appendRow) return nullptr;
        return numberEditor(request, request.item->percentOffset, &ScopeConfigDialog::setPercentOffset);
    };
}

// ---- the dialog ----

const std::array<ColourRgba, 26>& ScopeConfigDialog::palette() {
    // Built once, on the first call, and shared by every dialog. The order counts: autoColour
    // prefers the earlier of two equally used entries.
    static const std::array<ColourRgba, 26> colours = [] {
        const uint32_t rgb[26] = {0x1E90FF, 0xB22222, 0x228B22, 0xB8860B, 0x696969, 0x008080, 0x6495ED,
                                  0x32CD32, 0xD8BFD8, 0xDEB887, 0xFF4500, 0x191970, 0x87CEFA, 0xFF69B4,
                                  0xA52A2A, 0x5F9EA0, 0xDC143C, 0x556B2F, 0x8FBC8B, 0x00CED1, 0xDAA520,
                                  0xC71585, 0xCD5C5C, 0x6B8E23, 0x8B4513, 0xBC8F8F};
        std::array<ColourRgba, 26> out{};
        // The casts keep the low byte after each shift, so 0x1E90FF becomes 0x1E, 0x90 and 0xFF,
        // with the alpha fixed at 255.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = ColourRgba{uint8_t(rgb[i] >> 16), uint8_t(rgb[i] >> 8), uint8_t(rgb[i]), 255};
        return out;
    }();
    return colours;
}

ScopeConfigDialog::ScopeConfigDialog(wxWindow* parent, IScopeView* view)
    : gui::wx::Dialog(parent, tr("Scope Configuration"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_view(view), m_model(std::make_unique<ScopeChannelModel>()) {
    SetName(wxT("ScopeConfigDialog"));
    // Set before the grid gets the model, since the cell editors have no other way to reach the
    // dialog.
    m_model->dialog = this;
    // The default picker asks the view for its session on every call, so it follows a change of
    // session. Without a view or session it returns false, which callers treat as nothing picked.
    m_picker = [this](wxWindow* owner, std::vector<vorncom::MetaObject*>& out) {
        Session* session = m_view ? m_view->scopeSession() : nullptr;
        return session && pickChannels(owner, session, out);
    };

    m_drawAxes = new wxCheckBox(this, wxID_ANY, tr("Draw Axes"));
    m_drawAxes->SetName(wxT("drawAxes"));
    m_drawAxes->SetToolTip(tr("Draw the time axis and the channels' value axes"));
    m_drawLegend = new wxCheckBox(this, wxID_ANY, tr("Draw Legend"));
    m_drawLegend->SetName(wxT("drawLegend"));
    m_drawLegend->SetToolTip(tr("Draw the names of the channels above the plot"));
    m_scopeType = new gui::wx::DataBoundComboBox<int>(this);
    m_scopeType->SetName(wxT("scopeType"));
    m_scopeType->SetToolTip(tr("Sweep from left to right, or scroll in from the right edge"));
    // The enum value is stored with each name, so the box's value can be compared with ScopeType
    // in apply, whatever the order of the entries.
    for (const auto& [type, name] : EnumRegistry<ScopeType>::instance().entries()) m_scopeType->Append(name, int(type));
    m_fontSize = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 4,
                                100, 9);
    m_fontSize->SetName(wxT("axisFontSize"));
    m_fontSize->SetToolTip(tr("Point size of the axis labels"));
    m_msPerDiv = new gui::wx::DoubleEdit(this);
    m_msPerDiv->SetName(wxT("msPerDiv"));
    m_msPerDiv->SetToolTip(tr("Milliseconds per 30-pixel time division"));

    m_grid = new gui::wx::ModelGridAuto(this);
    m_grid->SetName(wxT("channels"));
    // The model is both the data source and the editor factory; both links are cut again in the
    // destructor.
    m_grid->setModel(m_model.get());
    m_grid->setEditorFactory(m_model.get());
    const auto button = [this](const char* icon, const String& tip, const wxString& name) {
        auto* b = new gui::wx::Button(this, gui::wx::findThemedPng(String(icon)), wxString());
        b->SetName(name);
        b->SetToolTip(tip);
        return b;
    };
    m_add = button("plus.png", tr("Add channels"), wxT("addButton"));
    m_delete = button("delete.png", tr("Delete the current channel"), wxT("deleteButton"));
    m_up = button("arrow-up.png", tr("Move the current channel up"), wxT("upButton"));
    m_down = button("arrow-down.png", tr("Move the current channel down"), wxT("downButton"));
    auto* ok = new wxButton(this, wxID_OK, tr("&OK"));
    ok->SetName(wxT("okButton"));
    ok->SetToolTip(tr("Apply the settings and close"));

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, tr("Options"));
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    checks->Add(m_drawAxes, 0, wxRIGHT, 10);
    checks->Add(m_drawLegend, 0);
    options->Add(checks, 0, wxALL, 5);
    auto* rows = new wxFlexGridSizer(2, 5, 5);
    rows->AddGrowableCol(1);
    const auto row = [this, rows](const String& label, wxWindow* control) {
        rows->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        rows->Add(control, 1, wxEXPAND);
    };
    row(tr("Scope Type"), m_scopeType);
    row(tr("Axis Font Size"), m_fontSize);
    row(tr("Time/Division [ms]"), m_msPerDiv);
    options->Add(rows, 0, wxEXPAND | wxALL, 5);

    auto* channels = new wxStaticBoxSizer(wxHORIZONTAL, this, tr("Channels"));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (gui::wx::Button* b : {m_add, m_delete, m_up, m_down}) buttons->Add(b, 0, wxBOTTOM, 5);
    channels->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    channels->Add(buttons, 0, wxTOP | wxRIGHT, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(options, 0, wxEXPAND | wxALL, 5);
    top->Add(channels, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(ok, 0, wxALL, 5);
    top->Add(bottom, 0, wxEXPAND);
    SetSizer(top);
    setHelpIds();

    // Filled before the handlers below are connected, so the starting values are not sent back to
    // the scope as edits.
    loadChannels();
    loadOptions();

    // Shared by all option controls. The flag is needed for later loads through updateFromScope,
    // when these handlers are already connected and setting a control may fire them.
    const auto applyNow = [this] {
        if (!m_loading) apply();
    };
    m_drawAxes->Bind(wxEVT_CHECKBOX, [applyNow](wxCommandEvent&) { applyNow(); });
    m_drawLegend->Bind(wxEVT_CHECKBOX, [applyNow](wxCommandEvent&) { applyNow(); });
    m_scopeType->valueChanged.connect([applyNow](int) { applyNow(); }, this);
    m_fontSize->Bind(wxEVT_SPINCTRL, [applyNow](wxSpinEvent&) { applyNow(); });
    m_msPerDiv->numberChanged.connect([applyNow](double) { applyNow(); }, this);
    m_add->clicked.connect([this] { addChannels(); }, this);
    m_delete->clicked.connect([this] { deleteChannels(); }, this);
    m_up->clicked.connect([this] { moveChannels(-1); }, this);
    m_down->clicked.connect([this] { moveChannels(1); }, this);
    m_grid->clicked.connect([this](ModelIndex index) { onCellClick(index); }, this);
    // The event is not skipped, so the toolkit's own handling of the OK button does not run and
    // onOk alone decides how the dialog closes.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); });

    SetSize(FromDIP(wxSize(500, 400)));
    if (parent) CentreOnParent(wxBOTH);
}

// The grid is a child window, which the base class destroys only after the members, the model
// among them, are gone. It must therefore let go of the model here. Clearing the back pointer
// makes dialogOf return null for any editor signal that still arrives.
ScopeConfigDialog::~ScopeConfigDialog() {
    m_grid->setEditorFactory(nullptr);
    m_grid->setModel(nullptr);
    m_model->dialog = nullptr;
}

void ScopeConfigDialog::setHelpIds() {
    scopeHelp("ScopeConfigDialog/drawAxes", m_drawAxes);
    scopeHelp("ScopeConfigDialog/drawLegend", m_drawLegend);
    scopeHelp("ScopeConfigDialog/scopeType", m_scopeType);
    scopeHelp("ScopeConfigDialog/axisFontSize", m_fontSize);
    scopeHelp("ScopeConfigDialog/msPerDiv", m_msPerDiv);
}

// The list is emptied first, so an unset picker leaves no picks from an earlier call behind.
bool ScopeConfigDialog::pickObjects(wxWindow* owner, std::vector<vorncom::MetaObject*>& out) {
    out.clear();
    return m_picker && m_picker(owner, out);
}

// Copies the scope's channels, so edits touch the scope only through apply. Without a scope the
// grid ends up empty, while loadOptions leaves its controls as they are.
void ScopeConfigDialog::loadChannels() {
    Scope* scope = m_view ? m_view->scope() : nullptr;
    m_model->items.clear();
    if (scope)
        for (const ScopeChannelInfo& c : scope->channels()) m_model->items.push_back(c);
    m_model->notifyAllChanged();
}

void ScopeConfigDialog::loadOptions() {
    Scope* scope = m_view ? m_view->scope() : nullptr;
    if (!scope) return;
    // Without the flag the first control set could trigger apply, which would push the not yet
    // loaded values of the others over the scope's settings.
    m_loading = true;
    m_drawAxes->SetValue(scope->drawAxes());
    m_drawLegend->SetValue(scope->drawLegend());
    // The limits repeat the spin control's range from the constructor: a font of 120 points shows
    // as 100, and the next apply sends that 100.
    m_fontSize->SetValue(std::clamp(scope->axisFontSize(), 4, 100));
    m_scopeType->setValue(int(scope->scopeType()));
    m_msPerDiv->setDoubleValue(scope->msPerDiv());
    m_loading = false;
}

// A notice that arrives while apply is running is ignored. Otherwise a reload after setChannels,
// say, would put the scope's old axis and legend flags back into the check boxes before apply had
// read them.
void ScopeConfigDialog::updateFromScope() {
    if (m_applying) return;
    loadOptions();
    loadChannels();
}

// Sends all channels and options, not just the one that changed. The flag stays up until the last
// setter has returned.
void ScopeConfigDialog::apply() {
    if (!m_view) return;
    m_applying = true;
    // A separate copy, so the view is not handed the model's own container.
    const std::vector<ScopeChannelInfo> channels(m_model->items.begin(), m_model->items.end());
    m_view->setChannels(channels);
    m_view->setDrawAxes(m_drawAxes->GetValue());
    m_view->setDrawLegend(m_drawLegend->GetValue());
    // With nothing selected the type falls back to normal, and so does any value other than scroll
    // from right.
    const int type = m_scopeType->currentIndex() >= 0 ? m_scopeType->value() : int(kScopeNormal);
    const ScopeType chosen = type == int(kScopeScrollFromRight) ? kScopeScrollFromRight : kScopeNormal;
    // A new sweep type clears the rings: only when it changes.
    if (!m_view->scope() || m_view->scope()->scopeType() != chosen) m_view->setScopeType(chosen);
    m_view->setAxisFontSize(m_fontSize->GetValue());
    m_view->setMsPerDiv(m_msPerDiv->value());
    m_applying = false;
}

// Makes a row but does not insert it. A null object, or one that is no parameter, gives a row
// without a parameter and with the range 0 to 0. The colour depends on the rows already in the
// model, so several new rows must be made and inserted one at a time to differ.
ScopeChannelInfo ScopeConfigDialog::newRow(vorncom::MetaObject* object) const {
    ScopeChannelInfo row;
    row.parameter.set(object ? object->asParameter() : nullptr);
    if (row.object()) limitsOf(row.object(), row.minimum, row.maximum);
    row.colour = autoColour();
    return row;
}

// The object must not be null. Without a session the limits are asked for with a null ECU.
void ScopeConfigDialog::limitsOf(vorncom::MetaObject* object, vorncom::Var& minimum, vorncom::Var& maximum) const {
    Session* session = m_view ? m_view->scopeSession() : nullptr;
    object->limits(&minimum, &maximum, session ? session->ecu() : nullptr);
}

// Takes the palette colour used by the fewest rows. An empty list gives the first entry; with that
// one in use, the second follows; once all 26 are used once, the count is level and the first
// comes round again. Colours outside the palette are not counted.
SmartColour ScopeConfigDialog::autoColour() const {
    const std::array<ColourRgba, 26>& colours = palette();
    std::array<int, 26> uses{};
    for (const ScopeChannelInfo& row : m_model->items)
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (row.colour.value() == colours[i]) ++uses[i];
    // min_element returns the first of several equal minimums, which gives the palette its order
    // of preference.
    const std::size_t least = std::size_t(std::min_element(uses.begin(), uses.end()) - uses.begin());
    return SmartColour(colours[least]);
}

void ScopeConfigDialog::addChannels() {
    std::vector<vorncom::MetaObject*> picked;
    // The dialog may be destroyed while the picker is open, so the guard is tested before any
    // member is touched again.
    GuardedPtr<GuardedObject> alive(this);
    if (!pickObjects(this, picked) || !alive) return;
    bool added = false;
    for (vorncom::MetaObject* object : picked) {
        // Picked objects that are no parameters are passed over; if none is left, the scope is not
        // touched at all.
        if (!object || !object->asParameter()) continue;
        // Inserted before the next row is made, so that autoColour counts this row's colour and
        // gives the next channel another while unused ones remain.
        m_model->items.push_back(newRow(object));
        added = true;
    }
    if (!added) return;
    m_model->notifyAllChanged();
    apply();
}

void ScopeConfigDialog::deleteChannels() {
    const int row = m_grid->currentRow();
    if (validRow(row)) m_model->removeRow(row, rootIndex());
    // Removing the last channel leaves one blank row in its place, so there is still a row whose
    // channel cell can open the picker.
    if (m_model->count() == 0) m_model->insert(0, ScopeChannelInfo());
    apply();
}

void ScopeConfigDialog::moveChannels(int rows) {
    const int row = m_grid->currentRow();
    if (!validRow(row)) return;
    if (!m_model->moveRowsBy(ModelSelection(ModelIndex(row, 0)), rows)) return;
    // The selection follows the moved channel, so repeated clicks carry the same one along. The
    // clamp keeps it on a real row: with three rows, row 2 moved by 1 gives 3, cut back to 2.
    const int to = std::clamp(row + rows, 0, m_model->count() - 1);
    m_grid->setSelection(ModelSelection(ModelIndex(to, 0), ModelIndex(to, OffsetColumn)));
    apply();
}

// The common end of the single-row setters: announces every column of the row, as one edit can
// alter several cells (a new parameter may bring new limits), then applies. The row must already
// be valid.
void ScopeConfigDialog::rowChanged(int row) {
    m_model->notifyChanged(ModelSelection(ModelIndex(row, 0), ModelIndex(row, OffsetColumn)));
    apply();
}

// Changes the row's parameter and decides whether its range goes along. Limits that are equal, as
// in a blank row's 0 to 0, or that still match the old parameter's own are replaced. A range set
// by hand is kept: 0 to 50 on a parameter with limits 0 to 100 survives the change. A null object
// clears the parameter and leaves the range alone.
void ScopeConfigDialog::setParameter(int row, vorncom::MetaObject* object) {
    if (!validRow(row)) return;
    ScopeChannelInfo& c = m_model->items[std::size_t(row)];
    vorncom::Parameter* parameter = object ? object->asParameter() : nullptr;
    bool unset = c.minimum == c.maximum;
    // This comparison needs the old parameter, so it has to come before the new one is set.
    if (c.object() && parameter && c.object() != parameter) {
        vorncom::Var oldMinimum;
        vorncom::Var oldMaximum;
        limitsOf(c.object(), oldMinimum, oldMaximum);
        if (c.minimum == oldMinimum && c.maximum == oldMaximum) unset = true;
    }
    c.parameter.set(parameter);
    if (parameter && unset) limitsOf(parameter, c.minimum, c.maximum);
    rowChanged(row);
}

// Spreads a multiple pick over rows. With A, B and C picked for row 2, A replaces the channel in
// row 2, B is inserted as row 3 and C as row 4, moving the later rows down. One usable object is a
// plain setParameter, and none clears the row's parameter.
void ScopeConfigDialog::setParameters(int row, const std::vector<vorncom::MetaObject*>& objects) {
    std::vector<vorncom::MetaObject*> chosen;
    for (vorncom::MetaObject* object : objects)
        if (object && object->asParameter()) chosen.push_back(object);
    if (chosen.size() <= 1) {
        setParameter(row, chosen.empty() ? nullptr : chosen.front());
        return;
    }
    if (!validRow(row)) return;
    {
        // One announcement for the whole change.
        SignalBlocker quiet(*m_model->dataChanged);
        setParameter(row, chosen.front());
    }
    // The index starts at 1 because the first object already sits in the row; adding it to the row
    // keeps the picked order.
    for (std::size_t i = 1; i < chosen.size(); ++i)
        m_model->items.insert(m_model->items.begin() + row + std::ptrdiff_t(i), newRow(chosen[i]));
    m_model->notifyAllChanged();
    apply();
}

// A limit that departs from the parameter's own marks the range as set by hand, so setParameter
// keeps it on a later pick, unless both ends are equal.
void ScopeConfigDialog::setMin(int row, double value) {
    if (!validRow(row)) return;
    m_model->items[std::size_t(row)].minimum = vorncom::Var(value);
    rowChanged(row);
}

void ScopeConfigDialog::setMax(int row, double value) {
    if (!validRow(row)) return;
    m_model->items[std::size_t(row)].maximum = vorncom::Var(value);
    rowChanged(row);
}

void ScopeConfigDialog::setColour(int row, const SmartColour& colour) {
    if (!validRow(row)) return;
    m_model->items[std::size_t(row)].colour = colour;
    rowChanged(row);
}

// A negative column means the next free one and is stored as it comes.
void ScopeConfigDialog::setAxisColumn(int row, int column) {
    if (!validRow(row)) return;
    m_model->items[std::size_t(row)].axisColumn = column;
    rowChanged(row);
}

void ScopeConfigDialog::setPercentMul(int row, double value) {
    if (!validRow(row)) return;
    m_model->items[std::size_t(row)].percentHeight = value;
    rowChanged(row);
}

void ScopeConfigDialog::setPercentOffset(int row, double value) {
    if (!validRow(row)) return;
    m_model->items[std::size_t(row)].percentOffset = value;
    rowChanged(row);
}

// Handles only the check mark column and ignores clicks on other cells. The flag lives in the
// item, so rowChanged is needed both to redraw the mark and to send it to the scope.
void ScopeConfigDialog::onCellClick(const ModelIndex& index) {
    if (index.column() != AxisColumn || !validRow(index.row())) return;
    ScopeChannelInfo& c = m_model->items[std::size_t(index.row())];
    c.drawAxis = !c.drawAxis;
    rowChanged(index.row());
}

// Applies once more, then closes by the way the dialog was shown. A modal one only ends its loop,
// and its caller still holds the dialog. One shown without a loop has no such caller waiting, so
// it sets the result and destroys itself.
void ScopeConfigDialog::onOk() {
    apply();
    if (IsModal()) {
        EndModal(wxID_OK);
        return;
    }
    SetReturnCode(wxID_OK);
    Destroy();
}

}  // namespace vorn
