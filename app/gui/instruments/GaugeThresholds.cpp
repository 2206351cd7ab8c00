/*
 * Edits a gauge's list of bands, from a property-grid cell down to single fields. The "..." button
 * of the property's editor opens a modal dialog whose panel is loaded with the property's value;
 * the panel works on its own rows, and the list goes back through the property only on OK. Inside
 * the grid each column makes its own cell editor, which writes straight into the row and then
 * announces the change through the model. The panel passes those announcements on as `changed`.
 * The cell editors keep a row number and a guarded model, not a band, and look the band up again
 * for each change.
 */
#include "app/gui/instruments/GaugeThresholds.h"

#include "app/gui/tables/ThresholdArchive.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/colour/GradientPicker.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>

namespace vorn {

namespace {

// An id without a help record is skipped, and the window then simply gets no help id.
void thresholdsHelp(const char* id, wxWindow* window) {
    if (const HelpIdData* record = HelpIds::instance().find(id)) AssignHelpId(*record, window);
}

using Accessor = PropertyAccessor<std::function<GaugeThresholdList()>, std::function<void(const GaugeThresholdList&)>>;

// The list travels in layouts as its bands, not as its fixed text.
class GaugeThresholdsProperty : public Property2<Accessor, GaugeThresholdsPropertyPolicy> {
public:
    using Property2::Property2;
    // Loading fills a fresh local list and sets it in one step after the read, so the property
    // does not pass through a half-read list.
    void serialize(Archive& archive) override {
        if (!archive.isLoading()) {
            GaugeThresholdList list = value();
            serializeThresholds(archive, list);
            return;
        }
        GaugeThresholdList list;
        serializeThresholds(archive, list);
        setTypedValue(list);
    }
};

// Returns a pointer into the model's own storage, or null when the model is of another type or the
// row lies outside 0 to count - 1: with 3 rows, row 3 gives null. Inserting or removing rows can
// invalidate the pointer, so fetch it again for each use and do not store it.
GaugeThreshold* rowOf(Model* model, int row) {
    auto* m = dynamic_cast<GaugeThresholdModel*>(model);
    if (!m || row < 0 || row >= m->count()) return nullptr;
    return &m->items[std::size_t(row)];
}

// Reports the whole row, columns 0 to 3, because one edit can alter other cells: a new shading
// also changes the text and background of the colour cell.
void tellChanged(Model* model, int row) {
    if (model) model->notifyChanged(ModelSelection(ModelIndex(row, 0), ModelIndex(row, 3)));
}

}  // namespace

// ---- the property ----

RCPtr<Property> makeThresholdsProperty(const char* key, const String& label, const String& help,
                                       std::function<GaugeThresholdList()> getter,
                                       std::function<void(const GaugeThresholdList&)> setter) {
    // The two functions are moved into the accessor and live as long as the property, so whatever
    // they refer to must stay valid for that time.
    return RCPtr<Property>(new GaugeThresholdsProperty(makePropertyDescription(String(key), label, help),
                                                       GaugeThresholdsPropertyPolicy(tr("{values}")),
                                                       Accessor{std::move(getter), std::move(setter)}));
}

wxWindow* GaugeThresholdsPropertyPolicy::createEditor(const PropertyEditorRequest& request) const {
    auto* edit = new gui::wx::ButtonEdit(request.parent, text, wxT("..."), wxBORDER_NONE);
    // Held guarded because the click handler uses the property again after a modal loop, during
    // which it may be destroyed.
    GuardedPtr<Property> property(request.property);
    edit->button()->clicked.connect([property] {
        auto* typed = dynamic_cast<GaugeThresholdsProperty*>(property.get());
        if (!typed) return;
        // The dialog is held by a weak reference, which turns null if the window is destroyed
        // during its modal loop, for instance along with its parent.
        wxWindowRef dialog(new GaugeThresholdsEditor(wxTheApp ? wxTheApp->GetTopWindow() : nullptr));
        auto* editor = static_cast<GaugeThresholdsEditor*>(dialog.get());
        editor->panel()->setThresholds(typed->value());
        const int result = editor->ShowModal();
        // `typed` and `editor` are plain pointers, valid only while the objects behind `property`
        // and `dialog` exist, so both guards are asked again after the modal loop. Any other
        // result leaves the property untouched.
        if (result == wxID_OK && property && dialog) {
            GaugeThresholdList list;
            editor->panel()->thresholds(list);
            typed->setTypedValue(list);
        }
        // Ending the modal loop only hides the dialog; Destroy is what frees it and its child
        // windows.
        if (dialog) dialog->Destroy();
    });
    return edit;
}

// ---- the rows ----

String GaugeThresholdFieldTraits::cellText(const GaugeThreshold& t, int column) {
    // "%.8g" drops trailing zeros and turns to exponent form for large values: 0.5 gives "0.5" and
    // 123456789 gives "1.2345679e+08".
    const auto number = [](double v) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.8g", v);
        return String(buffer);
    };
    switch (column) {
    case 0: return number(t.minimum);
    case 1: return number(t.maximum);
    case 2: return shadingTypeText(t.shading);
    case 3:
        if (t.shading == GaugeThreshold::Solid) return t.colour.text();
        if (t.shading == GaugeThreshold::GradientFill) return t.gradient.text();
        return String();
    default: return String();
    }
}

// The order of the addColumn calls fixes the column numbers. The switch in cellText and the 0 to 3
// ranges in tellChanged and moveCursor depend on it, so a new or moved column means changing those
// too.
GaugeThresholdFieldTraits::GaugeThresholdFieldTraits() {
    // The member pointer lets one lambda build both number columns. The functions stored in the
    // column capture `field` and `column` by value, since these parameters are gone once the
    // lambda returns.
    const auto numberColumn = [this](const String& title, double GaugeThreshold::*field, int column) {
        Column& c = addColumn(title);
        c.displayTextFunction = [column](const GaugeThreshold& t) { return cellText(t, column); };
        c.createEditorFunction = [field](const EditorRequest<GaugeThreshold>& request) -> wxWindow* {
            if (!rowOf(request.model, request.index.row())) return nullptr;
            const double start = rowOf(request.model, request.index.row())->*field;
            // The editor starts from the six-digit form.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%g", start);
            auto* edit = new gui::wx::TextEdit(request.parent, String(buffer), wxBORDER_NONE);
            edit->setValidator(gui::wx::ValidatorPtr(new gui::wx::DoubleValidator()));
            Model* model = request.model;
            const int row = request.index.row();
            GuardedPtr<Model> liveModel(model);
            // The raw `model` is used only after `liveModel` has confirmed that it exists, and the
            // row is looked up at commit time because it may have been removed since the editor
            // opened. The text is trimmed first, so " 2.5 " stores 2.5, while "abc" or an empty
            // text changes nothing and announces nothing.
            edit->committed.connect([liveModel, model, row, field](const String& text) {
                if (!liveModel) return;
                double value = 0;
                GaugeThreshold* t = rowOf(model, row);
                // Text that is no number leaves the field as it was.
                if (!t || !text.trimmed().ToCDouble(&value)) return;
                t->*field = value;
                tellChanged(model, row);
            });
            return edit;
        };
    };
    numberColumn(tr("Minimum"), &GaugeThreshold::minimum, 0);
    numberColumn(tr("Maximum"), &GaugeThreshold::maximum, 1);

    Column& shading = addColumn(tr("Shading"));
    shading.displayTextFunction = [](const GaugeThreshold& t) { return cellText(t, 2); };
    shading.createEditorFunction = [](const EditorRequest<GaugeThreshold>& request) -> wxWindow* {
        GaugeThreshold* t = rowOf(request.model, request.index.row());
        if (!t) return nullptr;
        auto* combo = new gui::wx::DataBoundComboBox<int>(request.parent, wxBORDER_NONE);
        // The entry's value, not its position in the list, is what ends up in the band, so
        // translating or reordering the names does not alter stored shadings.
        for (const auto& [name, value] : shadingTypeEntries()) combo->Append(tr(name), value);
        // Set before the handler is connected, so that showing the present shading is not taken
        // for an edit.
        combo->setValue(t->shading);
        Model* model = request.model;
        const int row = request.index.row();
        GuardedPtr<Model> liveModel(model);
        combo->valueChanged.connect([liveModel, model, row](int value) {
            GaugeThreshold* target = liveModel ? rowOf(model, row) : nullptr;
            if (!target) return;
            target->shading = value;
            tellChanged(model, row);
        });
        return combo;
    };

    Column& colour = addColumn(tr("Colour"));
    colour.displayTextFunction = [](const GaugeThreshold& t) { return cellText(t, 3); };
    // The cell behind the text shows the colour, or the gradient's middle.
    colour.roleColours[BackgroundColourRole] = [](const GaugeThreshold& t, uint32_t& out) {
        if (t.shading == GaugeThreshold::Solid) {
            out = packRgba(t.colour.value());
            return true;
        }
        out = packRgba(t.gradient.gradient().colourAt(0.5));
        return true;
    };
    colour.createEditorFunction = [](const EditorRequest<GaugeThreshold>& request) -> wxWindow* {
        GaugeThreshold* t = rowOf(request.model, request.index.row());
        if (!t) return nullptr;
        Model* model = request.model;
        const int row = request.index.row();
        GuardedPtr<Model> liveModel(model);
        // The kind of picker is chosen once, from the shading at the moment the editor opens.
        // Colour and gradient are separate fields and a change of shading touches neither, so
        // going back to an earlier shading brings its old colour or gradient back.
        if (t->shading != GaugeThreshold::Solid) {
            auto* picker = new gui::wx::GradientPicker(request.parent);
            picker->setGradient(t->gradient);
            // The band is written on each `changed` of the picker, without a separate commit step;
            // the same holds for the colour picker below.
            picker->changed.connect([liveModel, model, row](const SmartGradient& g) {
                GaugeThreshold* target = liveModel ? rowOf(model, row) : nullptr;
                if (!target) return;
                target->gradient = g;
                tellChanged(model, row);
            });
            return picker;
        }
        auto* picker = new gui::wx::ColourPicker(request.parent, wxBORDER_NONE);
        picker->setColour(t->colour);
        picker->changed.connect([liveModel, model, row](const SmartColour& c) {
            GaugeThreshold* target = liveModel ? rowOf(model, row) : nullptr;
            if (!target) return;
            target->colour = c;
            tellChanged(model, row);
        });
        return picker;
    };
}

// ---- the panel ----

GaugeThresholdsPanel::GaugeThresholdsPanel(wxWindow* parent)
    : gui::wx::Panel(parent, wxT("GaugeThresholdsPanel"), wxTAB_TRAVERSAL),
      m_model(std::make_unique<GaugeThresholdModel>()) {
    // The grid gets the model as a plain pointer, both for its data and as the maker of cell
    // editors; ownership stays with m_model.
    m_grid = new gui::wx::ModelGridAuto(this);
    m_grid->SetName(wxT("grid"));
    m_grid->setModel(m_model.get());
    m_grid->setEditorFactory(m_model.get());
    // The columns' titles above them: Minimum, Maximum, Shading, Colour.
    m_grid->createHeaderView();
    const auto button = [this](const char* icon, const String& tip, const wxString& name) {
        auto* b = new gui::wx::Button(this, gui::wx::findThemedPng(String(icon)), wxString());
        b->SetName(name);
        b->SetToolTip(tip);
        return b;
    };
    m_add = button("plus.png", tr("Add a threshold"), wxT("addButton"));
    m_remove = button("delete.png", tr("Remove the selected thresholds"), wxT("removeButton"));
    m_up = button("arrow-up.png", tr("Move the selected thresholds up"), wxT("upButton"));
    m_down = button("arrow-down.png", tr("Move the selected thresholds down"), wxT("downButton"));
    thresholdsHelp("GaugeThresholdsPanel/grid", m_grid);
    thresholdsHelp("GaugeThresholdsPanel/addButton", m_add);
    thresholdsHelp("GaugeThresholdsPanel/removeButton", m_remove);
    thresholdsHelp("GaugeThresholdsPanel/upButton", m_up);
    thresholdsHelp("GaugeThresholdsPanel/downButton", m_down);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (gui::wx::Button* b : {m_add, m_remove, m_up, m_down}) buttons->Add(b, 0, wxBOTTOM, 5);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Only the grid has a stretch factor, so extra width goes to it while the column of buttons
    // keeps its size.
    sizer->Add(m_grid, 1, wxEXPAND | wxRIGHT, 5);
    sizer->Add(buttons, 0);
    SetSizer(sizer);
    m_add->clicked.connect([this] { onAdd(); }, this);
    m_remove->clicked.connect([this] { onRemove(); }, this);
    m_up->clicked.connect([this] { onUp(); }, this);
    m_down->clicked.connect([this] { onDown(); }, this);
    // Cell edits and loads both arrive here as model notifications, so a listener needs only the
    // panel's `changed`.
    m_model->dataChanged->connect([this](const ModelSelection&, const Model*) { changed(); }, this);
}

GaugeThresholdsPanel::~GaugeThresholdsPanel() {
    // The grid is a child window and is destroyed by the base class, after the member m_model has
    // already gone. Detaching it here keeps it from reaching a deleted model.
    m_grid->setEditorFactory(nullptr);
    m_grid->setModel(nullptr);
}

void GaugeThresholdsPanel::setThresholds(const GaugeThresholdList& list) {
    const ModelSelection saved = m_grid->selection();
    const bool hadSelection = !saved.isEmpty();
    // Closed before the rows are replaced, because an open editor knows only its row number and
    // could otherwise write into the new band that takes that row.
    m_grid->closeEditor(false);
    {
        // One change for the whole load.
        SignalBlocker quiet(*m_model->dataChanged);
        m_model->clear();
        for (const GaugeThreshold& t : list) m_model->insert(m_model->count(), t);
    }
    m_model->notifyAllChanged();
    if (hadSelection) {
        // Keeps just the first selected index whose row still exists. With rows 2 and 5 selected
        // and 4 bands loaded, row 2 stays selected; with 2 bands loaded, no selection is restored.
        ModelSelection kept;
        for (const ModelIndex& index : saved)
            if (index.row() < m_model->count()) kept = kept.isEmpty() ? ModelSelection(index) : kept;
        if (!kept.isEmpty()) {
            m_grid->setSelection(kept);
            m_grid->scrollToCurrent();
        }
    }
}

void GaugeThresholdsPanel::thresholds(GaugeThresholdList& out) const {
    out.assign(m_model->items.begin(), m_model->items.end());
}

void GaugeThresholdsPanel::onAdd() {
    const ModelSelection& selection = m_grid->selection();
    // The new band goes in at the row of the first selected index, or at the end without a
    // selection. With 4 rows and row 1 selected it becomes row 1, and the old row 1 becomes row 2.
    // The bounds keep the position within 0 to count.
    const int row = selection.isEmpty() ? m_model->count() : std::min(selection.front().row(), m_model->count());
    m_model->insert(std::max(0, row), GaugeThreshold());
    m_model->notifyAllChanged();
}

void GaugeThresholdsPanel::onRemove() {
    // Taken as a copy, since removing rows may change the grid's own selection while the model is
    // still working through it.
    const ModelSelection selection = m_grid->selection();
    if (selection.isEmpty()) return;
    m_model->removeRows(selection);
}

// Puts the cursor on the row it should follow and selects that whole row. At the ends it stays
// put: with 4 rows, a step of -1 from row 0 gives 0 and a step of 1 from row 3 gives 3. The check
// for an empty model has to come first, because clamp is undefined when its upper bound, here -1,
// is below its lower one.
void GaugeThresholdsPanel::moveCursor(int rows) {
    const int current = m_grid->currentRow();
    if (current < 0 || m_model->count() == 0) return;
    const int to = std::clamp(current + rows, 0, m_model->count() - 1);
    m_grid->setSelection(ModelSelection(ModelIndex(to, 0), ModelIndex(to, 3)));
}

// The rows move first, by the selection as it stood at the click, and the cursor then takes the
// same step. A band in row 2 goes to row 1 with the cursor on it, so pressing again carries the
// same band further.
void GaugeThresholdsPanel::onUp() {
    const ModelSelection selection = m_grid->selection();
    m_model->moveRowsBy(selection, -1);
    moveCursor(-1);
}

// Works as onUp does with a step of 1; the order of move and cursor matters in the same way.
void GaugeThresholdsPanel::onDown() {
    const ModelSelection selection = m_grid->selection();
    m_model->moveRowsBy(selection, 1);
    moveCursor(1);
}

// ---- the editor ----

GaugeThresholdsEditor::GaugeThresholdsEditor(wxWindow* parent)
    : gui::wx::Dialog(parent, tr("Gauge Threshold Markers Editor"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetName(wxT("GaugeThresholdsEditor"));
    // The panel belongs to the dialog as its child window; m_panel does not own it.
    m_panel = new GaugeThresholdsPanel(this);
    // The standard ids let the dialog end its modal loop without handlers here: ShowModal returns
    // wxID_OK or wxID_CANCEL, and the property's editor decides by that result.
    auto* ok = new wxButton(this, wxID_OK, tr("&Ok"));
    ok->SetName(wxT("okButton"));
    ok->SetToolTip(tr("Keep these thresholds"));
    auto* cancel = new wxButton(this, wxID_CANCEL, tr("&Cancel"));
    cancel->SetName(wxT("cancelButton"));
    cancel->SetToolTip(tr("Leave the thresholds as they were"));
    thresholdsHelp("GaugeThresholdsEditor/panel", m_panel);
    thresholdsHelp("GaugeThresholdsEditor/okButton", ok);
    thresholdsHelp("GaugeThresholdsEditor/cancelButton", cancel);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);
    // The size is scaled to the display and set before centring, which works from the dialog's
    // current size.
    SetSize(gui::wx::scaleSize(this, 500, 300));
    CentreOnParent(wxBOTH);
}

}  // namespace vorn
