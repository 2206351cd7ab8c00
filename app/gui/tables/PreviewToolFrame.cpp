/*
 * Binds a frame to one view at a time and turns what compute returns into overlay values or into
 * written values. setView drops the old binding, connects to the view's and the proxy's signals
 * and ends in updatePreview; a selection or data change later leads there again, while the
 * destruction of the view closes the frame. updatePreview and apply share m_busy, so a signal
 * raised during a computation starts no second one. The overlay is claimed and given back in
 * setPreviewActive alone, which keeps the two calls paired.
 */
#include "app/gui/tables/PreviewToolFrame.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/UndoGroup.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelView.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"

#include "framework/gui/shell/HelpIds.h"

#include <wx/checkbox.h>

using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

namespace {

constexpr int kToolWriteFlags = 3;

}  // namespace

PreviewToolFrame::PreviewToolFrame(wxWindow* parent, const String& title, const wxString& name)
    : Dialog(parent, wxString(title), wxDEFAULT_DIALOG_STYLE, wxID_ANY, name) {
    setDestroyOnClose(true);
}

// The derived frame has unbound already (its registry is gone by now).
PreviewToolFrame::~PreviewToolFrame() { setPreviewActive(false); }

AbstractMetaObjectModelProxy* PreviewToolFrame::model() const { return m_model.get(); }

// The early return makes repeated calls harmless: one claim of the overlay is matched by one
// release. Without a model the flag stays false, so a later call tries again.
void PreviewToolFrame::setPreviewActive(bool active) {
    if (active == m_previewActive) return;
    if (active) {
        AbstractMetaObjectModelProxy* proxy = m_model.get();
        IMetaObjectModel* shared = proxy ? proxy->sourceMetaModel() : nullptr;
        if (!shared) return;
        // Remembered apart from m_model, because the release must still reach the shared model
        // after the view and its proxy have been let go.
        m_previewModel = shared;
        shared->setOverlayActive(true);
    } else if (IMetaObjectModel* shared = m_previewModel.get()) {
        shared->setOverlayActive(false);
    }
    m_previewActive = active;
    repaintView();
}

void PreviewToolFrame::repaintView() {
    // The grids repaint by themselves on preview changes; the other views
    // draw a preview on the value-change notice.
    if (MetaModelView* shown = m_view.get()) shown->onModelDataChanged();
}

// The preview goes off first, while m_view is still set and can be repainted. forgetView is pure
// virtual in this class, so the base destructor only switches the preview off and can't call this.
void PreviewToolFrame::unbind() {
    setPreviewActive(false);
    m_connections.clear();
    if (m_view.get()) forgetView();
    m_view = nullptr;
    m_model = nullptr;
}

void PreviewToolFrame::setView(MetaModelView* view) {
    if (view == m_view.get()) return;
    unbind();
    if (!view) {
        SetTitle(wxString(titlePrefix()));
        return;
    }
    m_view = view;
    m_model = view->valueModel();
    SetTitle(wxString(titlePrefix() + L": " + view->title()));
    // The handlers capture a bare this, so each tests the guard before it touches a member.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    m_connections.emplace_back(view->changeSignal.connect([this, alive] {
        if (alive) updatePreview();
    }));
    if (AbstractMetaObjectModelProxy* proxy = m_model.get()) {
        m_connections.emplace_back(proxy->dataChanged->connect([this, alive] {
            if (alive) updatePreview();
        }));
    }
    m_connections.emplace_back(view->destroyed.connect([this, alive] {
        if (!alive) return;
        // The view is half destroyed: it is let go before anything else.
        m_connections.clear();
        forgetView();
        // Cleared before the preview goes off: repaintView then finds no view and makes no call
        // into the one being destroyed.
        m_view = nullptr;
        m_model = nullptr;
        setPreviewActive(false);
        Close(true);
    }));
    viewBound();
    updatePreview();
}

void PreviewToolFrame::setToolEnabled(bool enabled) {
    if (!enabled) setPreviewActive(false);
    Enable(enabled);
    // Comes after Enable, since updatePreview wants a preview only while IsEnabled() holds.
    if (enabled) updatePreview();
}

void PreviewToolFrame::updatePreview() {
    if (m_busy) return;
    AbstractMetaObjectModelProxy* proxy = m_model.get();
    if (!proxy || !m_view.get()) return;
    const bool wanted = m_previewCheck && m_previewCheck->GetValue() && IsEnabled();
    setPreviewActive(wanted);
    if (!wanted) return;
    std::vector<Var> results;
    m_busy = true;
    const bool ok = compute(results);
    m_busy = false;
    // compute is derived code and may outlast the binding, so the guarded pointer is tested again
    // before the raw proxy is used.
    if (!ok || !m_model.get()) return;
    const int rows = proxy->rowCount(ModelIndex());
    const int columns = proxy->columnCount(ModelIndex());
    // With 3 rows and 4 columns 12 results are needed, and row 2, column 1 is results[9]. A
    // shorter vector leaves the overlay values as they were.
    if (results.size() < std::size_t(rows) * std::size_t(columns)) return;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            proxy->setOverlayValue(results[std::size_t(r) * std::size_t(columns) + std::size_t(c)], ModelIndex(r, c));
    repaintView();
}

bool PreviewToolFrame::apply() {
    AbstractMetaObjectModelProxy* proxy = m_model.get();
    if (!proxy || !m_view.get() || m_busy) return false;
    std::vector<Var> results;
    m_busy = true;
    const bool ok = compute(results);
    if (ok && m_model.get()) {
        const int rows = proxy->rowCount(ModelIndex());
        const int columns = proxy->columnCount(ModelIndex());
        vorncom::Ecu* calibration = proxy->calibration();
        if (calibration && results.size() >= std::size_t(rows) * std::size_t(columns)) {
            // Lives to the end of the block, so the undo group closes after endChanges has ended
            // the batch.
            UndoGroup undo(calibration, GetTitle());
            calibration->beginChanges();
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const Var& value = results[std::size_t(r) * std::size_t(columns) + std::size_t(c)];
                    // An undefined result means that the site keeps its value.
                    if (value.isDefined()) proxy->setReal(value, ModelIndex(r, c), kToolWriteFlags);
                }
            calibration->endChanges();
        }
    }
    m_busy = false;
    // m_busy must be cleared by now, or this call would return at once; it catches up on changes
    // signalled during the writes.
    updatePreview();
    return ok;
}

void showToolFrame(PreviewToolFrame* frame, MetaModelView* view) {
    // Binding comes first, so that whatever viewBound adds is there when Fit measures the frame.
    frame->setView(view);
    frame->Show();
    frame->Fit();
    frame->CentreOnParent();
}

wxWindow* toolFrameParent(MetaModelView* view) { return wxGetTopLevelParent(view); }

void PreviewToolFrame::setHelp(wxWindow* window, const char* topic) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(topic), window);
}

wxCheckBox* PreviewToolFrame::makeCheck(wxWindow* parent, const String& label, const char* name, bool value) {
    auto* check = new wxCheckBox(parent, wxID_ANY, wxString(label), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, name);
    check->SetValue(value);
    return check;
}
