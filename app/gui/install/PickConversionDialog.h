#pragma once
// The choice between several conversion templates that fit a calibration
// ("Pick Conversion Template"), and the automatic conversion of a
// calibration to another definition through the templates: none fitting
// gives nothing, one is used at once, several are offered in the dialog.
//
// GUI thread only.

#include "app/base/conversion/ConversionTemplates.h"
#include "framework/core/ListModel.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorncom {
class Calibration;
}
namespace vorn::gui::wx {
class Button;
class IconLabel;
class ModelGridAuto;
}  // namespace vorn::gui::wx

namespace qvcore {

struct ConversionTemplateTraits : vorn::FieldTraits<ConversionTemplateTraits, ConversionTemplateEntry> {
    ConversionTemplateTraits();
    // Sorting compares the list texts without regard to case.
    vorn::String getDisplayText(const ConversionTemplateEntry& entry, int) const {
        return vorn::toLower(entry.listText());
    }
};
using ConversionTemplateModel = vorn::DequeModel<ConversionTemplateEntry, ConversionTemplateTraits>;

class PickConversionDialog : public vorn::gui::wx::Dialog {
public:
    PickConversionDialog(wxWindow* parent, const std::vector<ConversionTemplateEntry>& entries);
    ~PickConversionDialog() override;

    // The entry of the selected row; none without a selection.
    std::optional<ConversionTemplateEntry> selected() const;

    vorn::gui::wx::IconLabel* header() const { return m_header; }
    vorn::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }

private:
    void updateOk();

    std::unique_ptr<ConversionTemplateModel> m_model;
    vorn::gui::wx::IconLabel* m_header = nullptr;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
};

// The reports of reading the template folders as message boxes.
TemplateReadReports templateReadBoxes();
// The definition of an identity as the program finds it: installed, else
// obtained (which may install one), else opened.
TemplateConverter::DefinitionSource installedDefinitions();

// The calibration converted to the target identity's definition through a
// template, or empty (no template fits, the picker was cancelled, the
// template's definitions were not found, the template refused the
// calibration: said in a box). parent: the picker's parent
// (null: the application's top window).
vorn::RefCountedGuardedPtr<vorncom::Calibration> convertWithTemplate(
    vorncom::Calibration* calibration, const vorncom::EcuIdentity& targetIdentity, wxWindow* parent = nullptr,
    const TemplateConverter::DefinitionSource& definitions = installedDefinitions());

}  // namespace qvcore
