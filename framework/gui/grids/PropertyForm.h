#pragma once
// A property model laid out as a scrolling form rather than a grid: one
// group per category (a bold title, a row of right-aligned label and editor
// per property, a thin separator line), the properties at the top level
// under "General". The editors are the ones the properties create, bound to
// them, so the form writes nothing itself. When the model's owner announces
// a change the whole form is rebuilt; every UI-update pass re-reads each
// property's enabled and read-only state and greys the row to match.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/Property.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

class wxGridBagSizer;
class wxBoxSizer;
class wxUpdateUIEvent;

namespace vorn {
class PropertyModel;
}

namespace vorn::gui::wx {

class IconLabel;
class Label;

// The line under each group of a property form.
class CategorySeparator : public Panel {
public:
    explicit CategorySeparator(wxWindow* parent);
    bool isSeparator() const { return m_separator; }

private:
    bool m_separator = true;
};

// One property of the form: its label (absent when the label text is
// empty) and the editor the property made.
struct PropertyFormRow {
    GuardedPtr<PropertyModel> model;
    RefCountedGuardedPtr<Property> property;
    wxWeakRef<wxWindow> label;
    wxWeakRef<wxWindow> editor;
    wxColour editorColour;
    wxColour labelColour;
    bool editorGreyed = false;
    bool labelGreyed = false;

    // Greys and enables the controls from the property's state.
    void updateState();
    // Hands the editor back to its property (or destroys it when the
    // property or the model is gone) and destroys the label.
    void destroyWindows();
};

struct PropertyFormGroup {
    GuardedPtr<PropertyModel> model;
    wxWeakRef<Label> title;
    wxWeakRef<CategorySeparator> separator;
    std::vector<std::unique_ptr<PropertyFormRow>> rows;

    void destroyWindows();
};

class PropertyForm : public ScrolledWindow {
public:
    explicit PropertyForm(wxWindow* parent);
    ~PropertyForm() override;

    // Null allowed. The old controls go and the new ones are built within
    // one freeze.
    void setModel(const GuardedPtr<PropertyModel>& model);
    PropertyModel* model() const { return m_model.get(); }

    // Destroys and builds all controls within one freeze.
    void rebuild();
    // Throws InternalException when a build or destroy is already running.
    void buildControls();
    void destroyControls();

    // Off: the form is at least 264 pixels (at 96 DPI) wide.
    void setFixedWidth(bool fixed) { m_fixedWidth = fixed; }
    bool fixedWidth() const { return m_fixedWidth; }
    // The width at which every name shows whole in the name column and
    // every value whole in its editor (a text at least as wide as its
    // editor's text), with the borders and the vertical scroll bar: what a
    // window holding the form gives it when the width is its to choose. The
    // minimum width instead gives each editor only its least width.
    int bestWidth() const;

    const std::vector<std::unique_ptr<PropertyFormGroup>>& groups() const { return m_groups; }
    IconLabel* noPropertiesNotice() const { return m_notice; }
    const wxFont& labelFont() const { return m_labelFont; }
    const wxFont& titleFont() const { return m_titleFont; }
    bool isBuilding() const { return m_building; }

    // Fonts from the window's font (95 %, truncated; the title bold).
    void updateFonts();
    void updateScrollRate();
    // Every row's state from its property.
    void updateRows();

    // Test hook: thrown out of the next layout to show that a failed
    // layout leaves an empty form.
    void failNextLayoutForTest() { m_failNextLayout = true; }

private:
    void addGroup(PropertyCategory* category, const ModelIndex& parent);
    void addRow(PropertyFormGroup& group, Property* property);
    void layoutControls();
    void detachAll();
    // Detaches and destroys every group's windows, without the guard.
    void discardGroups();
    void setFormSizer(wxSizer* sizer);
    void updateMinSize();
    void onUpdateUI(wxUpdateUIEvent& event);

    GuardedPtr<PropertyModel> m_model;
    std::vector<std::unique_ptr<PropertyFormGroup>> m_groups;
    IconLabel* m_notice = nullptr;
    wxBoxSizer* m_noticeSizer = nullptr;
    wxGridBagSizer* m_gridSizer = nullptr;
    wxFont m_labelFont;
    wxFont m_titleFont;
    bool m_building = false;
    bool m_fixedWidth = false;
    bool m_failNextLayout = false;
};

}  // namespace vorn::gui::wx
