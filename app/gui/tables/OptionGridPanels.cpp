/*
 * Builds the option grids and their panels, and connects them to the state bars, the state menu
 * and dropped rows. A shown cell is mapped through the grid's model to the item model, which gives
 * the option; its status is then read with the open calibration and handed to the renderer. The
 * same item model supplies the calibration when the menu writes a state. Each panel installs its
 * grid and model when built, and on a session change gives the model the session and the grid its
 * list of options.
 */
#include "app/gui/tables/OptionGridPanels.h"

#include "app/gui/tables/OptionCellRenderer.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/GridCellRenderer.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>

using vorn::String;

const wchar_t* const OptionGridPanelBase::kViewKindId = L"{D162E97F-8C18-43e0-B296-1111770E0065}";

// Old layouts name the full list "OptionsGridPanel".
CALVIX_REGISTER(vorn::registerView(typeid(OptionsFullGridPanel), "OptionsGridPanel", [](wxWindow* parent) -> wxWindow* {
    return new OptionsFullGridPanel(parent);
}))
CALVIX_REGISTER(vorn::registerView(typeid(OptionSelectGridPanel), "OptionSelectGridPanel",
                                   [](wxWindow* parent) -> wxWindow* { return new OptionSelectGridPanel(parent); }))

namespace {

wxColour stateColour(int state) {
    const uint32_t rgba = appSettings().user.stateColour(state >= 0 && state <= 7 ? state : 0);
    return wxColour(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8));
}

// Reads the raw value for its status alone; the value itself is dropped. The status starts at 0,
// so a read that leaves it untouched counts as state 0. The mask keeps the low five bits: 0x43
// gives 3.
int stateOfObject(const vorncom::MetaObject& object, vorncom::ICalibration* calibration) {
    uint8_t status = 0;
    object.getRaw(vorncom::SiteIndex::empty(), &status, calibration);
    return status & 0x1f;
}

}  // namespace

OptionGrid::OptionGrid(wxWindow* parent) : VynItemGrid(parent) {
    // The renderer's callbacks hold the grid guarded and answer false once it is gone.
    vorn::GuardedPtr<OptionGrid> self(this);
    OptionCellSource source;
    source.isValueCell = [self](const vorn::gui::wx::GridCellRenderInfo& info) {
        return self && self->isValueCell(info);
    };
    source.stateOf = [self](const vorn::gui::wx::GridCellRenderInfo& info, int& state) {
        // valueObject gives null when there is no item model, so itemModel() needs no test of its
        // own below.
        vorncom::MetaObject* object = self ? self->valueObject(info) : nullptr;
        if (!object) return false;
        state = stateOfObject(*object, self->itemModel()->ecu());
        return true;
    };
    setDefaultRenderer(new OptionCellRenderer(std::move(source)), true);
}

bool OptionGrid::isValueCell(const vorn::gui::wx::GridCellRenderInfo& info) {
    VynItemGridModel* m = itemModel();
    vorn::Model* shown = model();
    if (!m || !shown) return false;
    // The shown order can differ from the item model's, so the index is mapped before its column
    // id is asked. Only the column counts here: a value cell without an option still gets the
    // inset, but no bars.
    const vorn::ModelIndex mapped = shown->mapToModel(info.index(), m);
    return mapped.column() >= 0 && m->columnIdAt(mapped.column()) == kItemColumnValue;
}

vorncom::MetaObject* OptionGrid::valueObject(const vorn::gui::wx::GridCellRenderInfo& info) {
    VynItemGridModel* m = itemModel();
    vorn::Model* shown = model();
    if (!m || !shown) return nullptr;
    const vorn::ModelIndex mapped = shown->mapToModel(info.index(), m);
    if (mapped.row() < 0 || m->columnIdAt(mapped.column()) != kItemColumnValue) return nullptr;
    return m->objectAt(mapped.row());
}

// Gives 0 without a model, otherwise the count from setOptionStates. The grid is repainted even
// when nothing was written.
int OptionGridPanelBase::setSelectedState(int state) {
    VynItemGridModel* m = itemModel();
    if (!m) return 0;
    const int written = setOptionStates(grid()->selectedObjects(), state, m->ecu());
    grid()->refresh();
    return written;
}

void OptionGridPanelBase::addOwnMenuItems(vorn::gui::wx::MenuPopup& menu) {
    static const struct {
        const char* label;
        const char* help;
    } kStates[6] = {
        {"&Unchanged", "Sets the state of the selected options to 'unchanged'"},
        {"&Calibrated", "Sets the state of the selected options to 'calibrated'."},
        {"Chan&ged", "Sets the state of the selected options to 'changed'."},
        {"Ca&lculated", "Sets the state of the selected options to 'calculated'."},
        {"&Pasted", "Sets the state of the selected options to 'pasted'."},
        {"&Optimised", "Sets the state of the selected options to 'optimised'."},
    };
    // One writable option is enough to enable the state items for the whole selection; with
    // nothing selected, or no model, they are disabled.
    bool anyWritable = false;
    VynItemGridModel* m = itemModel();
    for (vorncom::MetaObject* object : grid()->selectedObjects())
        if (m && object->isWritable(m->ecu())) anyWritable = true;
    vorn::gui::wx::MenuPopup* states = menu.appendSubMenu(vorn::tr("Se&t State"), vorn::gui::wx::Icon());
    // An item's handler runs later, when it is picked; if the panel is gone by then, the guard
    // makes it do nothing.
    vorn::GuardedPtr<OptionGridPanelBase> self(this);
    for (int state = 0; state < 6; ++state) {
        wxBitmap swatch(12, 12);
        {
            // The inner block ends the memory DC before the icon is made, because a bitmap should
            // not be used elsewhere while it is still selected into a DC.
            wxMemoryDC dc(swatch);
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(wxBrush(stateColour(state)));
            dc.DrawRectangle(0, 0, 12, 12);
        }
        vorn::gui::wx::MenuItem* item = states->append(vorn::tr(kStates[state].label), vorn::tr(kStates[state].help),
                                                       vorn::gui::wx::Icon(swatch), [self, state] {
                                                           if (self) self->setSelectedState(state);
                                                       });
        if (item && !anyWritable) item->Enable(false);
    }
}

// ---- the two panels -----------------------------------------------------------------------------------------------

OptionsFullGridPanel::OptionsFullGridPanel(wxWindow* parent)
    : OptionGridPanelBase(parent, wxT("OptionsFullGridPanel")), m_model(new OptionFullGridModel()) {
    auto* g = new OptionGrid(this);
    installGrid(g, m_model.get());
    setBestSize(wxSize(320, 240));
    g->setSortMode(vorn::SortAscending);
}

vorn::gui::wx::Icon OptionsFullGridPanel::icon() const { return vorn::gui::wx::findThemedPng(String("options-all.png")); }

void OptionsFullGridPanel::sessionChanged(Session* session) {
    m_model->setSession(session);
    ModelManager* manager = session ? session->modelManager() : nullptr;
    // Null is passed when there is no session or manager, so the grid is not left with the former
    // session's list.
    grid()->setSourceList(manager ? manager->vynObjectModelFor<vorncom::Option>() : nullptr);
    // A session given before its definition was loaded has no list yet.
    grid()->setSourceListFinder([this]() -> AbstractMetaObjectListModel* {
        // Asks for the session at each call instead of keeping the manager from above, so a list
        // that appears later, or belongs to a newer session, is found.
        ModelManager* models = this->session() ? this->session()->modelManager() : nullptr;
        return models ? models->vynObjectModelFor<vorncom::Option>() : nullptr;
    });
}

OptionSelectGridPanel::OptionSelectGridPanel(wxWindow* parent)
    : OptionGridPanelBase(parent, wxT("OptionSelectGridPanel")), m_model(new OptionGridModel()) {
    installGrid(new OptionGrid(this), m_model.get());
    setBestSize(wxSize(320, 240));
}

vorn::gui::wx::Icon OptionSelectGridPanel::icon() const { return vorn::gui::wx::findThemedPng(String("option.png")); }

void OptionSelectGridPanel::sessionChanged(Session* session) {
    m_model->setSession(session);
    ModelManager* manager = session ? session->modelManager() : nullptr;
    grid()->setSourceList(manager ? manager->vynObjectModelFor<vorncom::Option>() : nullptr);
    // A session given before its definition was loaded has no list yet.
    grid()->setSourceListFinder([this]() -> AbstractMetaObjectListModel* {
        ModelManager* models = this->session() ? this->session()->modelManager() : nullptr;
        return models ? models->vynObjectModelFor<vorncom::Option>() : nullptr;
    });
}

// ---- dropped rows -------------------------------------------------------------------------------------------------

vorn::DockedViewPtr OptionsFullGridPanel::createDroppedView(wxWindow* parent) {
    return vorn::createOptionSelectionListView(session(), parent, vorn::tr("Option Selection List"));
}

bool OptionSelectGridPanel::acceptsDrop(const vorn::ComponentDragData& data, const VynItemGridPanel* source) const {
    return source != this && OptionGridPanelBase::acceptsDrop(data, source);
}

bool OptionSelectGridPanel::dropNames(const std::vector<String>& names, int beforeRow, VynItemGridPanel* source) {
    if (source == this || !grid() || grid()->isLocked()) return false;
    // Counted before the insertion, because the new rows are found by position: with 5 rows and 3
    // added, rows 5, 6 and 7 are selected and 7 is scrolled into view.
    const int first = m_model->objectRowCount();
    // beforeRow is not used: -1 is passed instead, and the row numbers below count on the new rows
    // standing at the end.
    const int added = insertNames(names, -1);
    if (added <= 0) return false;
    std::vector<int> rows;
    for (int i = 0; i < added; ++i) rows.push_back(first + i);
    grid()->selectItemRows(rows);
    // Item rows follow the model's order, so the last one is turned into its grid row first; a
    // negative result is not scrolled to.
    const int last = grid()->gridRowOfItemRow(first + added - 1);
    if (last >= 0) grid()->ensureVisible(last, 0);
    return true;
}

vorn::DockedViewPtr OptionSelectGridPanel::createDroppedView(wxWindow* parent) {
    // The new list takes this panel's own title, where the full list gives a fixed one.
    return vorn::createOptionSelectionListView(session(), parent, title());
}
