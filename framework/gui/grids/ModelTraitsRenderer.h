#pragma once
// The cell renderer of list models described by field traits: a column may
// draw its cells itself (drawFunction) or show the item's icon before the
// text. The renderer holds its model through a guarded pointer and draws
// plain text once the model is gone, so a grid that outlives its model
// still paints.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/AbstractGrid.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"

#include <wx/dc.h>

#include <algorithm>

namespace vorn {

template <class M>
class ModelTraitsRenderer : public gui::wx::AbstractBitmapGridCellRenderer {
public:
    explicit ModelTraitsRenderer(M* model, int bitmapBox = 0)
        : AbstractBitmapGridCellRenderer(bitmapBox), traitsModel(model), model(model) {
        // The icon centred in a box that stays free without one, so the
        // column's texts line up.
        policy.centreInColumn = true;
    }

    void render(gui::wx::GridCellRenderInfo& info) override {
        M* m = traitsModel.get();
        if (!m) {
            drawPlain(info);
            return;
        }
        const ModelIndex index = mappedIndex(info, *m);
        if (m->isValid(index)) {
            const auto* column = m->column(index.column());
            if (column && column->drawFunction) {
                DrawRequest request;
                request.grid = info.grid;
                request.index = index;
                request.context = &info;
                request.renderer = this;
                if (column->drawFunction(m->items[static_cast<std::size_t>(index.row())], request)) return;
            }
        }
        drawDefault(info);
    }

    void drawDefault(gui::wx::GridCellRenderInfo& info) override {
        M* m = traitsModel.get();
        if (!m) {
            drawPlain(info);
            return;
        }
        prepare(info);
        renderBitmap(info, iconBitmap(info, *m, mappedIndex(info, *m)));
    }

    int preferredWidth(gui::wx::GridCellRenderInfo& info) override {
        const int text = textWidth(info);
        const int reserved = bitmapBox().x;
        M* m = traitsModel.get();
        if (!m) return text + reserved;
        const wxBitmap bitmap = iconBitmap(info, *m, mappedIndex(info, *m));
        const int icon = bitmap.IsOk() ? static_cast<int>(bitmap.GetLogicalWidth()) : 0;
        return reserved ? text + std::max(icon, reserved) : text + icon;
    }

    GuardedPtr<M> traitsModel;  // null once the model is gone
    M* model;                   // as given; never dereferenced once the guard reads null

private:
    void drawPlain(gui::wx::GridCellRenderInfo& info) {
        prepare(info);
        renderBitmap(info, wxBitmap());
    }

    // The grid's index of the cell in the traits model.
    static ModelIndex mappedIndex(gui::wx::GridCellRenderInfo& info, M& m) {
        const ModelIndex index = info.index();
        Model* shown = info.grid->model();
        return shown && shown != &m ? shown->mapToModel(index, &m) : index;
    }

    // The item's role-10 icon for a column that shows icons.
    static wxBitmap iconBitmap(gui::wx::GridCellRenderInfo& info, M& m, const ModelIndex& index) {
        if (!m.isValid(index)) return wxBitmap();
        const auto* column = m.column(index.column());
        if (!column || !column->showIcon) return wxBitmap();
        const auto& item = m.items[static_cast<std::size_t>(index.row())];
        const Variant icon = column->data(item, index, IconRole);
        if (icon.type() == Variant::Bitmap) return icon.toBitmap();
        if (icon.type() == Variant::Icon) return icon.toIcon<gui::wx::Icon>().bitmap(static_cast<wxWindow*>(info.grid));
        return wxBitmap();
    }
};

// A new reference-counted renderer over a traits model.
template <class M>
RCPtr<gui::wx::IGridCellRenderer> createTraitsRenderer(M* model, int bitmapBox = 0) {
    return RCPtr<gui::wx::IGridCellRenderer>(new ModelTraitsRenderer<M>(model, bitmapBox));
}

}  // namespace vorn
