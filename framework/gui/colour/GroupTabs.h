#pragma once
// The group tabs of the colour and gradient dialogs: one sorted grid per
// group (a fresh Recent group, then the framework's groups) in a tab control.
// A selection or a tab change hands the chosen value to the dialog; Enter and
// a double click accept it; Left and Right step through the tabs. Shared by
// the two dialogs, which differ only in the value type and the sample drawn.
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourModels.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabBar.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorn::gui::wx {

template <class T>
class ValueGroupTabs {
public:
    using Value = typename T::Value;
    using GroupModel = ValueModelGroupModel<T>;
    // The group model's value of a root index; unset outside the group.
    using ValueOf = std::function<Value(const ModelIndex&)>;
    using RendererFactory = std::function<IGridCellRenderer*(ValueOf)>;

    ~ValueGroupTabs() {
        // The grids go with the dialog after these members: leave them no model.
        for (ModelGridAuto* grid : m_grids) grid->setModel(nullptr);
    }

    // take: the dialog's value becomes the given one.
    void build(Dialog* dialog, const RendererFactory& makeRenderer, std::function<void(const Value&)> take) {
        m_dialog = dialog;
        m_take = std::move(take);
        m_tabs = new TabControl(dialog, TabControl::PlainTabBar | TabControl::Flat);
        std::vector<ValueModelGroup<T>*> groups{new ValueModelGroupRecent<T>()};
        for (int i = 0; i < T::groupCount(); ++i) groups.push_back(new ValueModelGroupGeneric<T>(T::group(i)));
        for (ValueModelGroup<T>* group : groups) {
            auto* model = new GroupModel(group);
            m_models.emplace_back(model);
            auto proxy = std::make_unique<ModelProxySort>();
            proxy->setSourceModel(model);
            proxy->setSort(0, SortAscending);
            auto* grid = new ModelGridAuto(m_tabs, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
            grid->setModel(proxy.get());
            grid->setDefaultRenderer(makeRenderer([model](const ModelIndex& index) { return model->valueAt(index); }),
                                     true);
            grid->rootActivated.connect([this](ModelIndex) { m_dialog->accept(); });
            grid->rootSelectionChanged.connect([this, model](ModelSelection& selection) {
                if (selection.isEmpty()) return;
                const Value value = model->valueAt(selection.front());
                if (value.isSet()) m_take(value);
            });
            // The viewport has the focus and hands its keys to the grid itself.
            grid->viewport()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { onGridKey(event); });
            auto find = std::make_shared<GridKbdFindController>();
            find->setGrid(grid->kbdFindGrid());
            m_finders.push_back(find);
            m_proxies.push_back(std::move(proxy));
            m_grids.push_back(grid);
            m_tabs->addPage(grid, TabBarPage(group->name(), Icon()));
        }
        m_tabs->currentWindowChanged.connect([this](wxWindow* window) { onTabChanged(window); });
        focusRequested.connect([this] {
            if (ModelGridAuto* grid = currentGrid()) grid->SetFocus();
        });
    }

    // Brings up the first tab other than Recent that holds the value, with
    // the value selected; the tabs stay as they are when none does.
    void show(const Value& value) {
        for (std::size_t i = 0; i < m_models.size(); ++i) {
            const ModelIndex found = m_models[i]->find(value);
            if (found.isInvalid() || m_models[i]->group()->isRecent()) continue;
            m_tabs->select(int(i));
            ModelGridAuto* grid = m_grids[i];
            grid->setRootSelection(ModelSelection(found));
            grid->scrollToRootIndex(found);
            grid->SetFocus();
            return;
        }
    }

    TabControl* tabs() const { return m_tabs; }
    const std::vector<ModelGridAuto*>& grids() const { return m_grids; }
    const std::vector<RCPtr<GroupModel>>& groupModels() const { return m_models; }
    int currentIndex() const {
        ModelGridAuto* grid = currentGrid();
        for (std::size_t i = 0; i < m_grids.size(); ++i)
            if (m_grids[i] == grid) return int(i);
        return -1;
    }

    // Moves the focus to the current tab's grid once queued events have run.
    Signal<> focusRequested;

private:
    ModelGridAuto* currentGrid() const {
        wxWindow* window = m_tabs ? m_tabs->currentPage().window() : nullptr;
        for (ModelGridAuto* grid : m_grids)
            if (grid == window) return grid;
        return nullptr;
    }

    void onGridKey(wxKeyEvent& event) {
        const int current = currentIndex();
        switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: m_dialog->accept(); return;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            if (current > 0) m_tabs->select(current - 1);
            return;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            if (current >= 0 && current + 1 < int(m_grids.size())) m_tabs->select(current + 1);
            return;
        default: event.Skip();
        }
    }

    void onTabChanged(wxWindow*) {
        const int current = currentIndex();
        if (current < 0) return;
        const ModelSelection& selection = m_grids[std::size_t(current)]->rootSelection();
        if (!selection.isEmpty()) {
            const Value value = m_models[std::size_t(current)]->valueAt(selection.front());
            if (value.isSet()) m_take(value);
        }
        if (App* app = App::instancePointer()) app->callAfter(focusRequested);
    }

    Dialog* m_dialog = nullptr;
    TabControl* m_tabs = nullptr;
    std::function<void(const Value&)> m_take;
    std::vector<RCPtr<GroupModel>> m_models;
    std::vector<std::unique_ptr<ModelProxySort>> m_proxies;
    std::vector<ModelGridAuto*> m_grids;
    std::vector<std::shared_ptr<GridKbdFindController>> m_finders;
};

}  // namespace vorn::gui::wx
