/*
 * Builds the key dialogs on one pattern: a constructor casts the window it is given to
 * MetaModelView, keeps it in a guarded pointer, adds keys for what the view offers, then lays out
 * and centres. Commands reach the view through onView, which looks the pointer up again when the
 * key is used, and then call the view, a tool function or a frame opener.
 */
#include "app/gui/tables/MetaQuickKeys.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/tables/FillFrame.h"
#include "app/gui/tables/FilterFrame.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "framework/core/Translator.h"

#include <wx/app.h>

using vorn::tr;

namespace {

constexpr int kShift = wxMOD_SHIFT;

// The command on the view, when it is still there.
template <class F>
std::function<void()> onView(const vorn::GuardedPtr<MetaModelView>& view, F command) {
    // The guarded pointer is captured by value and tested when the command runs, not when the key
    // is added, so a view destroyed in between is skipped.
    return [view, command] {
        if (MetaModelView* v = view.get()) command(*v);
    };
}

}  // namespace

// A window that is not a MetaModelView casts to null: no keys are added, but layout and centring
// still run.
QuickKeysMaths::QuickKeysMaths(wxWindow* parent, wxWindow* view)
    : QuickKeyDialog(parent, tr("Maths Quick Keys")), m_view(dynamic_cast<MetaModelView*>(view)) {
    if (m_view) {
        addKey(tr("Absolute Change"), 'A', 0, onView(m_view, [](MetaModelView& v) { runAbsoluteChange(v); }));
        addKey(tr("Percent Change"), 'P', 0, onView(m_view, [](MetaModelView& v) { runPercentChange(v); }));
        addKey(tr("Function"), 'F', 0, onView(m_view, [](MetaModelView& v) { runFunctionTool(v); }));
        addKey(tr("Smooth"), 'S', 0, onView(m_view, [](MetaModelView& v) { openFilterFrame(&v); }));
        addKey(tr("Sparse Fill"), 'L', 0, onView(m_view, [](MetaModelView& v) { openFillFrame(&v); }));
        addKey(tr("Interpolate"), 'I', 0, onView(m_view, [](MetaModelView& v) { v.interpolate(0); }));
        addKey(tr("Interpolate Rows"), 'X', 0, onView(m_view, [](MetaModelView& v) { v.interpolate(1); }));
        addKey(tr("Interpolate Cols"), 'Y', 0, onView(m_view, [](MetaModelView& v) { v.interpolate(2); }));
        addKey(tr("Copy Fill"), 'C', 0, onView(m_view, [](MetaModelView& v) { runCopyFillQuickKeys(v); }));
    }
    // Centre places the dialog by its current size, so it comes last, after the keys are added and
    // laid out.
    layoutKeys();
    Centre(wxBOTH);
}

QuickKeysOptions::QuickKeysOptions(wxWindow* parent, wxWindow* view)
    : QuickKeyDialog(parent, tr("Option Quick Keys")), m_view(dynamic_cast<MetaModelView*>(view)) {
    if (m_view && m_view->trailsEnabled()) {
        addKey(tr("Reset Trails"), 'R', 0, onView(m_view, [](MetaModelView& v) { v.resetTrails(); }));
        addKey(tr("Toggle Trails"), 'T', 0, onView(m_view, [](MetaModelView& v) { v.toggleTrails(); }));
        // Shares 'T' with the command above; only the modifier tells them apart.
        addKey(tr("Configure Trails"), 'T', kShift, onView(m_view, [](MetaModelView& v) { v.configureTrails(); }));
    }
    if (auto* graph = dynamic_cast<ISurfaceFillView*>(view)) {
        // graph is a raw pointer that cannot show whether its view still exists, so a second,
        // guarded pointer to the same object is captured beside it and tested first. A view that
        // is no GuardedObject leaves alive null, and F then does nothing.
        vorn::GuardedPtr<vorn::GuardedObject> alive(dynamic_cast<vorn::GuardedObject*>(view));
        addKey(tr("Toggle Fill"), 'F', 0, [graph, alive] {
            if (alive) graph->toggleSurfaceFill();
        });
    }
    layoutKeys();
    Centre(wxBOTH);
}

QuickKeysSelection::QuickKeysSelection(wxWindow* parent, wxWindow* view)
    : QuickKeyDialog(parent, tr("Selection Quick Keys")), m_view(dynamic_cast<MetaModelView*>(view)) {
    if (m_view) {
        AbstractMetaObjectModelProxy* proxy = m_view->valueModel();
        // Counted once, as the dialog opens. A 1 x 16 table fails the row test and gets only A and
        // N; a 16 x 12 map also gets R and C.
        const bool twoD = proxy && proxy->rowCount(vorn::ModelIndex()) > 1 && proxy->columnCount(vorn::ModelIndex()) > 1;
        if (twoD) {
            addKey(tr("Select Row"), 'R', 0, onView(m_view, [](MetaModelView& v) { selectRowOfView(v); }));
            addKey(tr("Select Column"), 'C', 0, onView(m_view, [](MetaModelView& v) { selectColumnOfView(v); }));
        }
        addKey(tr("Select All"), 'A', 0, onView(m_view, [](MetaModelView& v) { v.selectAll(); }));
        addKey(tr("Select None"), 'N', 0, onView(m_view, [](MetaModelView& v) { v.selectNone(); }));
    }
    layoutKeys();
    Centre(wxBOTH);
}

QuickKeysCopyFill::QuickKeysCopyFill(wxWindow* parent, wxWindow* view)
    : QuickKeyDialog(parent, tr("Copy Fill")), m_view(dynamic_cast<MetaModelView*>(view)) {
    if (m_view) {
        const struct {
            const char* text;
            int key;
            int direction;
        } entries[] = {{"Copy Fill Left", WXK_LEFT, 16},
                       {"Copy Fill Right", WXK_RIGHT, 32},
                       {"Copy Fill Up", WXK_UP, 64},
                       {"Copy Fill Down", WXK_DOWN, 128}};
        for (const auto& e : entries) {
            // Copied because the command outlives the entries array, which ends with the
            // constructor. The left arrow, for example, later calls copyFill(16).
            const int direction = e.direction;
            addKey(tr(e.text), e.key, 0, onView(m_view, [direction](MetaModelView& v) { v.copyFill(direction); }));
        }
    }
    layoutKeys();
    Centre(wxBOTH);
}

void runCopyFillQuickKeys(MetaModelView& view) {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    vorn::GuardedPtr<QuickKeysCopyFill> dialog(new QuickKeysCopyFill(top, &view));
    dialog->ShowModal();
    // Events handled while ShowModal runs can destroy the dialog, for instance along with its
    // parent, so the pointer is fetched again and Destroy is called only if the dialog still
    // exists.
    if (QuickKeysCopyFill* shown = dialog.get()) shown->Destroy();
}
