// In-place editors of model grids, made and committed by the editor factory.
#include "framework/gui/grids/AbstractModelGrid.h"

#include "framework/core/Exception.h"

#include <wx/wupdlock.h>

namespace vorn::gui::wx {

// Returns null without asking the factory when there is no cell, factory or model, when the item
// lacks ItemEditable, or when two or more indexes are selected while m_editWithMultipleSelection
// is off.
wxWindow* AbstractModelGrid::createEditorAt(int row, int column) {
    Model* m = m_model.get();
    if (row == -1 || column == -1 || !m_editorFactory || !m) return nullptr;
    ModelIndex item = index(row, column);
    if (!(m->flags(item) & ItemEditable)) return nullptr;
    if (!m_editWithMultipleSelection && m_selection.count() >= 2) return nullptr;
    wxWindowUpdateLocker freeze(viewport());
    Model* target = m;
    // The flags were read from the grid's own model, so the mapping has to come after that check.
    // Item and target change together, because an index is only meaningful in the model it belongs
    // to.
    if (m_editorFactory->editsRootModel()) {
        item = m->mapToRoot(item);
        target = m->rootModel();
    }
    ModelEditorStyle style;
    const int alignment = columnAlignment(column);
    style.alignment = alignment == -1 ? defaultAlignment() : alignment;
    style.flags = m_editorFlags;
    return m_editorFactory->createEditor(viewport(), *target, item, style, this);
}

void AbstractModelGrid::commitEditor(wxWindow* editor, int row, int column) {
    if (!m_editorFactory) {
        AbstractGrid::commitEditor(editor, row, column);
        return;
    }
    Model* m = m_model.get();
    if (!m) throw Exception(String("Model must not be destroyed before the editor"));
    ModelIndex item = index(row, column);
    Model* target = m;
    if (m_editorFactory->editsRootModel()) {
        item = m->mapToRoot(item);
        target = m->rootModel();
    }
    // A default-made style goes along here: the alignment and m_editorFlags given at creation are
    // not passed again.
    m_editorFactory->commit(editor, *target, item, ModelEditorStyle(), this);
}

}  // namespace vorn::gui::wx
