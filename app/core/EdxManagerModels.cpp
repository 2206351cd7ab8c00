#include "app/core/EdxManagerModels.h"

#include "framework/core/Translator.h"

#include <wx/filename.h>
#include <wx/weakref.h>

namespace qvcore {

EdxManagerModelTraits::EdxManagerModelTraits() {
    auto& name = addColumn(vorn::tr("Name"));
    name.tag = columnName;
    name.displayTextFunction = [](const ExtensionSourcePtr& source) {
        return source ? displayName(source->name) : vorn::String();
    };
    name.toolTipFunction = [](const ExtensionSourcePtr& source) {
        return source ? fileName(source->name) : vorn::String();
    };
}

vorn::String EdxManagerModelTraits::fileName(const vorn::String& name) {
    return vorn::String(wxFileName(wxString(name)).GetFullName());
}

vorn::String EdxManagerModelTraits::displayName(const vorn::String& name) {
    wxString text = wxString(fileName(name));
    // Strip the last extension until the text stops changing.
    for (;;) {
        const int dot = text.Find('.', true);
        if (dot == wxNOT_FOUND) break;
        text.Truncate(static_cast<std::size_t>(dot));
    }
    return vorn::String(text);
}

vorn::String EdxManagerModelTraits::getDisplayText(const ExtensionSourcePtr& source, int) const {
    return source ? displayName(source->name) : vorn::String();
}

bool moveEdxSelection(EdxManagerModel& model, const vorn::ModelSelection& selection, int delta,
                      const std::function<void()>& apply) {
    // Only the sign counts: one place per call.
    if (!model.moveRowsBy(selection, delta < 0 ? -1 : 1)) return false;
    if (apply) apply();
    return true;
}

int showParserMessages(wxWindow* parent, const std::vector<vorn::gui::wx::ParserMessage>& messages) {
    using vorn::gui::wx::ParserMessageModel;
    using vorn::gui::wx::ParserMessagesDialog;
    if (messages.empty()) return 0;
    auto model = std::make_shared<ParserMessageModel>();
    for (const auto& message : messages) model->append(message);
    const int rows = model->count();
    // The dialog may be destroyed while it runs (its parent going, for one);
    // the weak reference then reads null and nothing is destroyed twice.
    wxWeakRef<ParserMessagesDialog> dialog(new ParserMessagesDialog(parent, wxString(), model));
    model.reset();
    const auto cleanUp = [&dialog] {
        if (ParserMessagesDialog* window = dialog.get()) window->Destroy();
        dialog.Release();
    };
    try {
        dialog->ShowModal();
    } catch (...) {  // clean up and rethrow
        cleanUp();
        throw;
    }
    cleanUp();
    return rows;
}

}  // namespace qvcore
