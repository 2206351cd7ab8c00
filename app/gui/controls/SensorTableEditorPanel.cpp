/*
 * Lets the user edit table points in a grid with Add and Remove buttons and hands them out as a
 * function table. The points live twice, as rows of the grid's model and as the base class's
 * table. An edit in the model marks the table stale and fires changed, and table() copies the rows
 * over, sorted, when it is next asked. setTable() goes the other way and fills both.
 */
#include "app/gui/controls/SensorTableEditorPanel.h"

#include "framework/core/Model.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/sizer.h>

namespace vorn {

namespace {

RCPtr<vorncom::FunctionTable> defaultPoints() {
    RCPtr<vorncom::FunctionTable> table(new vorncom::FunctionTable());
    // The two points form an identity line: interpolated, an input of 40 reads 40.
    table->entries = {{vorncom::Var(0.0), vorncom::Var(0.0)}, {vorncom::Var(100.0), vorncom::Var(100.0)}};
    table->interpolate = true;
    table->isSigned = true;
    table->updateRanges();
    return table;
}

}  // namespace

// The editor's Add and Remove act on the panel's current row.
class SensorTableEditorPanel::Buttons : public gui::wx::GenericModelEditor {
public:
    explicit Buttons(SensorTableEditorPanel& panel) : m_panel(panel) {}
    void onAdd() override { m_panel.insertAtCurrentRow(); }
    void onRemove() override { m_panel.deleteCurrentRow(); }

private:
    SensorTableEditorPanel& m_panel;
};

SensorTableEditorPanel::SensorTableEditorPanel(wxWindow* parent)
    : FunctionTableEditorPanel(parent, defaultPoints()), m_editor(std::make_unique<Buttons>(*this)) {
    setRealInputs(true);
    gui::wx::AbstractModelGrid* g = grid();
    // The base class has already put the grid in its own sizer. A window may sit in one sizer at a
    // time, and SetSizer below deletes the old one, so the grid leaves it first.
    if (wxSizer* old = GetSizer()) old->Detach(g);
    constexpr int kFlags = gui::wx::GenericModelEditor::ShowAdd | gui::wx::GenericModelEditor::ShowRemove |
                           gui::wx::GenericModelEditor::ShowHeader | gui::wx::GenericModelEditor::ManualColumns |
                           gui::wx::GenericModelEditor::EditOnType | gui::wx::GenericModelEditor::ButtonsBelow;
    wxSizer* built = m_editor->build(this, g, kFlags);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(built, 1, wxEXPAND);
    SetSizer(sizer);
    // If six digits take 42 pixels and the scaled size is 48, 48 wins and the grid is at least 144
    // pixels wide.
    const int width = std::max(GetTextExtent("999999").GetWidth(), gui::wx::scaleSize(this, 48, 48).GetWidth());
    g->SetMinSize(wxSize(3 * width, -1));
    // The stale mark comes before changed(), so a listener that calls table() from the signal gets
    // the new points.
    m_modelChanged = model().dataChanged->connect([this](const ModelSelection&, const Model*) {
        m_tableStale = true;
        changed();
    });
}

// The base class is destroyed after this class's members, so a late model change must no longer
// reach changed.
SensorTableEditorPanel::~SensorTableEditorPanel() { m_modelChanged.disconnect(); }

gui::wx::Button* SensorTableEditorPanel::addButton() const { return m_editor->addButton(); }
gui::wx::Button* SensorTableEditorPanel::removeButton() const { return m_editor->removeButton(); }

RCPtr<vorncom::FunctionTable> SensorTableEditorPanel::table() {
    const RCPtr<vorncom::FunctionTable>& points = FunctionTableEditorPanel::table();
    if (m_tableStale) {
        // The shared table is refilled in place, so its holders see the new points too.
        points->entries.assign(model().items.begin(), model().items.end());
        points->sort();
        points->updateRanges();
        m_tableStale = false;
    }
    return points;
}

void SensorTableEditorPanel::setTable(const RCPtr<vorncom::FunctionTable>& source) {
    // A null source leaves the points as they are.
    if (!source) return;
    const RCPtr<vorncom::FunctionTable>& points = FunctionTableEditorPanel::table();
    points->entries = source->entries;
    points->interpolate = source->interpolate;
    points->isSigned = source->isSigned;
    points->lowraw = source->lowraw;
    points->highraw = source->highraw;
    points->lowreal = source->lowreal;
    points->highreal = source->highreal;
    model().setEntries(source->entries);
}

}  // namespace vorn
