/*
 * Lists the items of an aspect as rows of name, value and type, each matched against an object of
 * the destination definition. Matching happens once, while the constructor visits the aspect, and
 * its result steers the rest: a matched row starts checked and can be toggled, an unmatched one is
 * tinted red, explains itself in a tooltip and refuses to be checked. The aspect stays as it was
 * until removeUncheckedItems is called. The model also draws its own cells, adding an icon for the
 * kind in the name column.
 */
#include "app/gui/browser/CalAspectOpenModel.h"

#include "ecu/definition/NameIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Translator.h"

#include <wx/settings.h>

CalAspectOpenModel::CalAspectOpenModel(ImportedAspect& aspect, vorncom::Vyn* destination)
    : m_aspect(aspect), m_destination(destination) {
    // Needs m_destination already set, because addItem looks up each item as it is visited.
    m_aspect.forEachItem([this](int kind, const ImportedAspect::ItemPtr& item) { addItem(kind, item); });
    m_optionIcon = vorn::gui::wx::findThemedPng(vorn::String("option.png"));
    m_tableIcon = vorn::gui::wx::findThemedPng(vorn::String("table-graph.png"));
    m_mapIcon = vorn::gui::wx::findThemedPng(vorn::String("map-grid.png"));
}

CalAspectOpenModel::~CalAspectOpenModel() = default;

void CalAspectOpenModel::addItem(int kind, const ImportedAspect::ItemPtr& item) {
    if (!item) return;
    Row row;
    row.item = item;
    row.kind = kind;
    row.name = item->name;
    vorncom::Vyn* destination = m_destination.get();
    const vorncom::NameMatch exact{true, true};
    vorncom::VynItem* found = destination ? destination->findObject(kind, item->name, exact) : nullptr;
    // Alternative names are tried in order, only when the main name finds nothing, and the first
    // hit wins. With no destination the loop does not run and the row stays unmatched.
    for (std::size_t i = 0; !found && destination && i < item->altNames.size(); ++i)
        found = destination->findObject(kind, item->altNames[i], exact);
    if (found) {
        // The row takes over the name of the object found, so an item matched by an alternative
        // name is listed under the name used in the destination.
        row.object = found;
        row.kind = found->objectId();
        row.name = found->name();
        row.checked = true;
    }
    // An item whose values cannot be written as text still gets its row, with an empty value cell.
    row.valueText = vorncom::writeAspectValues(*item).value_or(vorn::String());
    m_rows.push_back(std::move(row));
}

// Changes only the aspect. The rows stay in the model, so the loop is not disturbed and the grid
// looks the same until the dialog closes.
void CalAspectOpenModel::removeUncheckedItems() {
    for (const Row& row : m_rows)
        if (!row.checked) m_aspect.removeItem(row.kind, row.item);
}

bool CalAspectOpenModel::adjustColour(int row, int role, vorn::ColourRgba& colour) const {
    if ((role != vorn::TextColourRole && role != vorn::BackgroundColourRole) || !isValidRow(row) ||
        m_rows[static_cast<std::size_t>(row)].object)
        return false;
    // Moves a channel 30 percent of the way to its target and drops the fraction. A white
    // background (255, 255, 255) becomes (255, 178, 178), since 255 - 76.5 = 178.5.
    const auto towards = [](uint8_t c, int target) { return static_cast<uint8_t>(c + (target - c) * 0.3); };
    colour.red = towards(colour.red, 255);
    colour.green = towards(colour.green, 0);
    colour.blue = towards(colour.blue, 0);
    colour.alpha = towards(colour.alpha, 255);
    return true;
}

int CalAspectOpenModel::rowCount(const vorn::ModelIndex&) const { return static_cast<int>(m_rows.size()); }

vorn::String CalAspectOpenModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    switch (column) {
    case 0: return vorn::tr("Name");
    case 1: return vorn::tr("Value");
    case 2: return vorn::tr("Type");
    default: return vorn::String();
    }
}

vorn::Variant CalAspectOpenModel::headerData(const vorn::ModelIndex& index, int role) const {
    if (role == vorn::DisplayRole) return vorn::Variant(columnHeaderText(index.column(), vorn::rootIndex()));
    return vorn::Model::headerData(index, role);
}

vorn::String CalAspectOpenModel::text(const vorn::ModelIndex& index, int role) const {
    const vorn::Variant value = data(index, role);
    // Check states and icons are not strings, so asking for them as text gives an empty string.
    return value.type() == vorn::Variant::String ? value.toString() : vorn::String();
}

vorn::Variant CalAspectOpenModel::data(const vorn::ModelIndex& index, int role) const {
    if (!isValidRow(index.row())) return vorn::Variant();
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    // Comes before the column switch so that the hint shows in every column of an unmatched row,
    // in place of the value tooltip.
    if (role == vorn::ToolTipRole && !row.object) return vorn::Variant(vorn::tr("Item is missing in the destination ECU"));
    switch (index.column()) {
    case 0:
        if (role == vorn::DisplayRole) return vorn::Variant(row.name);
        if (role == vorn::CheckStateRole) return vorn::Variant(row.checked);
        if (role == vorn::IconRole) {
            if (const vorn::gui::wx::Icon* icon = iconOf(row.kind)) return vorn::Variant(*icon);
        }
        break;
    case 1:
        if (role == vorn::DisplayRole || role == vorn::ToolTipRole) return vorn::Variant(row.valueText);
        break;
    case 2:
        if (role == vorn::DisplayRole) return vorn::Variant(vorncom::vynObjectTypeName(static_cast<uint32_t>(row.kind)));
        break;
    default: break;
    }
    return vorn::Variant();
}

bool CalAspectOpenModel::setData(const vorn::ModelIndex& index, int role, const vorn::Variant& value) {
    if (role != vorn::CheckStateRole || !isValidRow(index.row())) return false;
    Row& row = m_rows[static_cast<std::size_t>(index.row())];
    // An item with no object in the destination cannot be ticked, so removeUncheckedItems takes it
    // out of the aspect.
    if (!row.object) return false;
    bool ok = false;
    const bool checked = value.toBool(&ok);
    // An unchanged state returns false and sends no notification, which spares a needless repaint.
    if (!ok || checked == row.checked) return false;
    row.checked = checked;
    // Reports the whole row, columns 0 to 2, not just the cell with the check box.
    notifyChanged(vorn::ModelSelection(vorn::ModelIndex(index.row(), 0), vorn::ModelIndex(index.row(), 2)));
    return true;
}

// The name cell is checkable for unmatched rows too; setData is where their change is refused.
uint32_t CalAspectOpenModel::flags(const vorn::ModelIndex& index) const {
    if (!isValidRow(index.row())) return 0;
    return index.column() == 0 ? uint32_t(vorn::ItemSelectable | vorn::ItemEnabled | vorn::ItemCheckable)
                               : uint32_t(vorn::ItemSelectable | vorn::ItemEnabled);
}

// Starts from the system's list background, so the tint follows the user's theme. False means no
// colour of its own, as for matched rows.
bool CalAspectOpenModel::colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const {
    if (role != vorn::BackgroundColourRole) return false;
    const wxColour base = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX);
    vorn::ColourRgba rgba{base.Red(), base.Green(), base.Blue(), 255};
    if (!adjustColour(index.row(), role, rgba)) return false;
    colour = vorn::packRgba(rgba);
    return true;
}

const vorn::gui::wx::Icon* CalAspectOpenModel::iconOf(int kind) const {
    switch (kind) {
    case vorncom::kObjOption: return &m_optionIcon;
    case vorncom::kObjTable: return &m_tableIcon;
    case vorncom::kObjMap: return &m_mapIcon;
    default: return nullptr;
    }
}

void CalAspectOpenModel::render(vorn::gui::wx::GridCellRenderInfo& info) {
    const vorn::gui::wx::Icon* icon = info.column == 0 && isValidRow(info.row)
                                          ? iconOf(m_rows[static_cast<std::size_t>(info.row)].kind)
                                          : nullptr;
    // The cell is prepared before either drawing call; cells without an icon take the same path
    // with an empty bitmap.
    prepare(info);
    if (icon)
        renderIcon(info, *icon);
    else
        renderBitmap(info, wxBitmap());
}
