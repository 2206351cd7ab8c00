#pragma once
// The models behind the definition-extension manager: the list of the
// current ECU's extension files in the order the ECU applies them, the
// dialog's reorder step, and the report of what the definition loader said
// about an applied list.

#include "ecu/definition/extension/EcuDefExtension.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/String.h"
#include "framework/gui/shell/ParserMessages.h"

#include <functional>
#include <memory>
#include <vector>

class wxWindow;

namespace qvcore {

using ExtensionSourcePtr = std::shared_ptr<vorncom::ExtensionFileSource>;

struct EdxManagerModelTraits : vorn::FieldTraits<EdxManagerModelTraits, ExtensionSourcePtr> {
    static constexpr int columnName = 0;

    EdxManagerModelTraits();

    // The file name of the source's name with every extension removed
    // ("a.ZolEDX.bak" gives "a").
    static vorn::String displayName(const vorn::String& name);
    // The file name as it is.
    static vorn::String fileName(const vorn::String& name);
    vorn::String getDisplayText(const ExtensionSourcePtr& source, int column) const;
};

// Shares the sources with the ECU's list; never copies or opens the files.
class EdxManagerModel : public vorn::DequeModel<ExtensionSourcePtr, EdxManagerModelTraits> {};

// The dialog's reorder: moves the selected rows one place (up for a negative
// delta) and, when rows moved, hands the new order to apply. False when
// nothing moved.
bool moveEdxSelection(EdxManagerModel& model, const vorn::ModelSelection& selection, int delta,
                      const std::function<void()>& apply);

// Shows the loader's messages in a modal list over parent, then destroys
// the list window, also when showing it throws. Nothing without messages.
// Returns the number of rows shown.
int showParserMessages(wxWindow* parent, const std::vector<vorn::gui::wx::ParserMessage>& messages);

}  // namespace qvcore
