#pragma once
// The aspect selector's editing dialogs. The items dialog (modeless, one per
// view) edits the view's own item list in place, so every add, removal, move
// and rename shows in the drop-down at once, and binds the view's no-match
// and customize properties. The requirements dialog (modal) edits a copy of
// the requirements that only OK hands to the view. Beside them the two modal
// helpers they use: the XML preview of one item and the grid asking the
// values of newly required objects. Every failure is an error box; none
// leaves a half-made item in the list. GUI thread only.

#include "app/base/instruments/AspectRequirement.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

namespace vorncom {
class ICalibration;
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace vorn {
class PropertyModel;
}

namespace vorn::gui::wx {
class AbstractModelGrid;
class Button;
class CodeEditor;
class GenericModelEditor;
class PropertyForm;
}  // namespace vorn::gui::wx

namespace vorn {

class AspectSelectorView;

// "Aspect Preview": one item as XML text (element "item": its "name", then
// its aspect's archive form).
class AspectCodeEditorDialog : public gui::wx::Dialog {
public:
    explicit AspectCodeEditorDialog(wxWindow* parent);
    ~AspectCodeEditorDialog() override;

    void loadItem(const AspectSelectorItem& item);
    bool wasModified() const;
    // Reads the text back into the item; throws vorn::Exception with the
    // reason for text that cannot be read, leaving the item as it was.
    void storeItem(AspectSelectorItem& item) const;
    gui::wx::CodeEditor* editor() const { return m_editor; }

private:
    gui::wx::CodeEditor* m_editor = nullptr;
};

// The item's XML text as the preview shows it, and the item read from such
// a text (throws vorn::Exception).
String aspectItemXml(const AspectSelectorItem& item);
AspectSelectorItem aspectItemFromXml(const String& text);

// One row of the values grid: an item and its value text per requirement.
struct RequirementValuesRow {
    String item;
    std::vector<String> texts;
    std::vector<bool> editable;
};
struct RequirementValuesTraits : FieldTraits<RequirementValuesTraits, RequirementValuesRow> {
    String getDisplayText(const RequirementValuesRow& row, int column) const;
};
using RequirementValuesModel = VectorModel<RequirementValuesRow, RequirementValuesTraits>;

// Asks, per item, the values of objects that have just become required:
// one row per item, one column per added requirement, each cell the value
// text of an aspect file ("[ 1 2; 3 4 ]" for a table) starting from the
// calibration's current value. OK (wxID_OK, 5100) gives every item's aspect
// those values; a text that does not read keeps the dialog open with an
// error box naming the item and the object.
class RequirementValuesDialog : public gui::wx::Dialog {
public:
    RequirementValuesDialog(wxWindow* parent, std::vector<AspectSelectorItem>& items,
                            std::vector<AspectRequirement> added, const String& title, vorncom::Vyn* definition,
                            vorncom::ICalibration* calibration);
    ~RequirementValuesDialog() override;

    RequirementValuesModel& values() { return m_values; }
    // A cell's text, as the grid's editor commits it.
    void setValueText(int row, int requirement, const String& text);
    gui::wx::AbstractModelGrid* grid() const { return m_grid; }
    gui::wx::Button* okButton() const { return m_ok; }

    void accept() override;

private:
    std::vector<AspectSelectorItem>& m_items;
    std::vector<AspectRequirement> m_added;
    vorncom::Vyn* m_definition;
    GuardedPtr<vorncom::ICalibration> m_calibration;
    RequirementValuesModel m_values;
    gui::wx::AbstractModelGrid* m_grid = nullptr;
    gui::wx::Button* m_ok = nullptr;
};

// "Aspect Selector Requirements": the definition objects every item must
// cover, edited in a copy; "Add Objects..." picks options, tables and maps.
class AspectSelectorRequirementsDialog : public gui::wx::Dialog {
public:
    explicit AspectSelectorRequirementsDialog(AspectSelectorView* view);
    ~AspectSelectorRequirementsDialog() override;

    AspectRequirementModel& requirements() { return m_requirements; }
    // The object picker over the definition's options, tables and maps.
    void addObjects();
    // What the picker chose: a requirement each, those already listed
    // skipped.
    void addObjects(const std::vector<vorncom::MetaObject*>& objects);
    gui::wx::GenericModelEditor& editor() const;
    gui::wx::Button* okButton() const { return m_ok; }

    // Hands the list to the view, then closes.
    void accept() override;

private:
    class Editor;
    GuardedPtr<GuardedObject> m_view;
    AspectSelectorView* m_viewWindow;
    AspectRequirementModel m_requirements;
    std::unique_ptr<Editor> m_editor;
    gui::wx::Button* m_ok = nullptr;
};

// "Aspect Selector Items": the view's items with add (from the current
// calibration values), add file, remove, up, down and rename, the view's
// no-match and customize properties, "Requirements..." and "Validate".
class AspectSelectorItemDialog : public gui::wx::Dialog {
public:
    explicit AspectSelectorItemDialog(AspectSelectorView* view);
    ~AspectSelectorItemDialog() override;

    AspectSelectorView* view() const;
    // A new item from the calibration's values of the requirements, named
    // by the user and shown in the preview first.
    void addFromCalibration();
    // An aspect file chosen in the calibration file browser.
    void addFile();
    // An aspect file at path (the file name, without extension, is the
    // item's name).
    void addFile(const String& path);
    void removeSelected();
    void renameSelected();
    // The row's item in the preview; a changed text is read back.
    void editItem(int row);
    void editRequirements();
    // The checks' messages in one error box; none when all is well.
    void validate();

    gui::wx::GenericModelEditor& editor() const;
    gui::wx::AbstractModelGrid* grid() const;
    gui::wx::PropertyForm* propertyForm() const { return m_form; }
    gui::wx::Button* requirementsButton() const { return m_requirementsButton; }
    gui::wx::Button* validateButton() const { return m_validateButton; }
    gui::wx::Button* okButton() const { return m_ok; }

private:
    class Editor;
    void updateRenameButton();

    GuardedPtr<GuardedObject> m_view;
    AspectSelectorView* m_viewWindow;
    std::unique_ptr<Editor> m_editor;
    std::unique_ptr<PropertyModel> m_properties;
    gui::wx::PropertyForm* m_form = nullptr;
    gui::wx::Button* m_requirementsButton = nullptr;
    gui::wx::Button* m_validateButton = nullptr;
    gui::wx::Button* m_ok = nullptr;
};

}  // namespace vorn
