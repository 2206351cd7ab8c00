#include "framework/gui/grids/StringEditorFactory.h"

#include "framework/core/Model.h"
#include "framework/gui/controls/TextEdit.h"

namespace vorn::gui::wx {

wxWindow* AbstractStringEditorFactory::createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                                                    const ModelEditorStyle&, ModelEditorHost*) {
    auto* edit = new TextEdit(parent, model.text(index, DisplayRole), wxBORDER_NONE);
    // The model may go while the edit is open; the write is then dropped.
    GuardedPtr<Model> target(&model);
    edit->committed.connect(
        [target, index](String text) {
            if (Model* m = target.get()) m->setData(index, DisplayRole, Variant(text));
        },
        edit);
    edit->committed.connect([edit](String) { edit->Close(false); }, edit);
    return edit;
}

}  // namespace vorn::gui::wx
