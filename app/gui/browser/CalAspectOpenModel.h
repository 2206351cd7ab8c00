#pragma once
// The list of the "Open Calibration Aspect : Item Selection" dialog: one row
// per item of the aspect being imported, found in the current definition by
// its name or one of its alternative names. Found items start checked; an
// item the definition lacks is unchecked, tinted towards red, cannot be
// checked and says so in its tool tip. The model also draws the kind icon
// of its first column.

#include "app/base/browser/ImportedAspect.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"

#include <vector>

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

class CalAspectOpenModel : public vorn::Model, public vorn::gui::wx::AbstractBitmapGridCellRenderer {
public:
    struct Row {
        vorn::String name;
        vorncom::MetaObject* object = nullptr;
        int kind = 0;
        vorn::String valueText;
        bool checked = false;
        ImportedAspect::ItemPtr item;
    };

    // Neither is owned; the aspect outlives the model.
    CalAspectOpenModel(ImportedAspect& aspect, vorncom::Vyn* destination);
    ~CalAspectOpenModel() override;

    void addItem(int kind, const ImportedAspect::ItemPtr& item);
    const std::vector<Row>& rows() const { return m_rows; }
    bool isValidRow(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }

    // Removes the items of the unchecked rows from the aspect.
    void removeUncheckedItems();
    // The colour of a missing item's row, 30% of the way to red; false (and
    // the colour untouched) for other rows and roles.
    bool adjustColour(int row, int role, vorn::ColourRgba& colour) const;

    // ---- vorn::Model ----
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override { return 3; }
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::Variant headerData(const vorn::ModelIndex& index, int role) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    bool setData(const vorn::ModelIndex& index, int role, const vorn::Variant& value) override;
    uint32_t flags(const vorn::ModelIndex& index) const override;
    bool colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const override;
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override {
        return vorn::ModelIndex(row, column);
    }
    vorn::ModelIndex parent(const vorn::ModelIndex&) const override { return vorn::ModelIndex(); }

    // ---- cell rendering ----
    void render(vorn::gui::wx::GridCellRenderInfo& info) override;

private:
    const vorn::gui::wx::Icon* iconOf(int kind) const;

    ImportedAspect& m_aspect;
    vorn::GuardedPtr<vorncom::Vyn> m_destination;
    std::vector<Row> m_rows;
    vorn::gui::wx::Icon m_optionIcon, m_tableIcon, m_mapIcon;
};
