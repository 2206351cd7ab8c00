#pragma once
// The option grids: OptionsFullGridPanel lists every option of the open
// definition (sorted A to Z by default, rows not the user's to add or
// remove; kept in layouts under the name "OptionsGridPanel"), and
// OptionSelectGridPanel a list of options the user chose. Both paint each
// option's change state beside its value and set the state of the selected
// options. GUI thread only.

#include "app/base/tables/OptionGridModels.h"
#include "app/gui/tables/VynItemGridPanel.h"

// The option grid: its cells are drawn by the option cell renderer, with
// the state bars in the Value column.
class OptionGrid : public VynItemGrid {
public:
    explicit OptionGrid(wxWindow* parent);
    // The option of a Value cell's row, through the shown order; null for
    // every other cell.
    vorncom::MetaObject* valueObject(const vorn::gui::wx::GridCellRenderInfo& info);
    bool isValueCell(const vorn::gui::wx::GridCellRenderInfo& info);
};

class OptionGridPanelBase : public VynItemGridPanel {
public:
    static const wchar_t* const kViewKindId;

    using VynItemGridPanel::VynItemGridPanel;
    vorn::String viewKindId() const override { return vorn::String(kViewKindId); }
    // The raw value of every selected option writable at its first site
    // written back with the state as change flag; how many were set.
    int setSelectedState(int state);

protected:
    void addOwnMenuItems(vorn::gui::wx::MenuPopup& menu) override;
};

class OptionsFullGridPanel : public OptionGridPanelBase {
public:
    explicit OptionsFullGridPanel(wxWindow* parent);
    bool supportsSortMode() const override { return true; }
    // The list is the definition's: nothing drops on it, and rows dropped
    // on free space make an "Option Selection List".
    bool acceptsDrop(const vorn::ComponentDragData&, const VynItemGridPanel*) const override { return false; }
    vorn::DockedViewPtr createDroppedView(wxWindow* parent) override;
    void appendObjects(const std::vector<vorncom::MetaObject*>&) override {}
    vorn::gui::wx::Icon icon() const override;
    OptionFullGridModel* optionModel() const { return m_model.get(); }

protected:
    void sessionChanged(Session* session) override;

private:
    vorn::RefCountedGuardedPtr<OptionFullGridModel> m_model;
};

class OptionSelectGridPanel : public OptionGridPanelBase {
public:
    explicit OptionSelectGridPanel(wxWindow* parent);
    // Options dragged from other lists; the dropped ones are selected.
    bool acceptsDrop(const vorn::ComponentDragData& data, const VynItemGridPanel* source) const override;
    bool dropNames(const std::vector<vorn::String>& names, int beforeRow, VynItemGridPanel* source) override;
    vorn::DockedViewPtr createDroppedView(wxWindow* parent) override;
    vorn::gui::wx::Icon icon() const override;
    OptionGridModel* optionModel() const { return m_model.get(); }

protected:
    void sessionChanged(Session* session) override;

private:
    vorn::RefCountedGuardedPtr<OptionGridModel> m_model;
};
