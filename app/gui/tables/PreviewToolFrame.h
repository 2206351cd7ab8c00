#pragma once
// The common part of the modeless tool windows of a map or table view that
// compute new values for many sites, show them in the view as preview
// values and write them on Apply (the smoothing filter, the sparse fill):
// binding to one view and its model, the preview switch, following the
// view's selection and the model's changes, closing with the view, and the
// write of the results as one change batch and one undo step.
//
// Preview values go to the model's overlay; the frame holds one user of the
// overlay while its preview is active and gives it back when the preview
// goes off, the view is unbound or the frame is destroyed.
//
// GUI thread only.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

#include <iterator>
#include <map>
#include <vector>

class AbstractMetaObjectModelProxy;
class IMetaObjectModel;
class MetaModelView;
class wxCheckBox;

class PreviewToolFrame : public vorn::gui::wx::Dialog {
public:
    ~PreviewToolFrame() override;

    // Unbinds from the previous view and binds to this one (null unbinds).
    void setView(MetaModelView* view);
    MetaModelView* view() const { return m_view.get(); }
    AbstractMetaObjectModelProxy* model() const;
    // Enabling enables the window and recomputes the preview; disabling
    // switches the preview off first.
    void setToolEnabled(bool enabled);
    // Recomputes the preview when it is wanted; switches it on or off to
    // follow the Preview box.
    void updatePreview();
    bool isPreviewActive() const { return m_previewActive; }
    // Computes and writes every non-empty result with the write flags 3;
    // false when there was nothing to compute or the computation failed.
    bool apply();

    wxCheckBox* previewCheck() const { return m_previewCheck; }

protected:
    PreviewToolFrame(wxWindow* parent, const vorn::String& title, const wxString& name);

    // The title while bound: "<prefix>: <view title>".
    virtual vorn::String titlePrefix() const = 0;
    // One value per site of the model, row-major; false when it failed (the
    // failure already reported).
    virtual bool compute(std::vector<vorncom::Var>& results) = 0;
    // After binding, before the first preview.
    virtual void viewBound() {}
    // Drops the frame from its kind's registry of frames by view. Derived
    // destructors unbind (setView(nullptr)) while this is still theirs.
    virtual void forgetView() = 0;

    // The control's help topic; its texts come when the help table has them.
    static void setHelp(wxWindow* window, const char* topic);
    static wxCheckBox* makeCheck(wxWindow* parent, const vorn::String& label, const char* name, bool value);

    // Made by the derived frame before its first preview.
    wxCheckBox* m_previewCheck = nullptr;
    // Set while the frame computes or writes.
    bool m_busy = false;

private:
    void setPreviewActive(bool active);
    void repaintView();
    void unbind();

    vorn::GuardedPtr<MetaModelView> m_view;
    vorn::GuardedPtr<AbstractMetaObjectModelProxy> m_model;
    // The shared model whose overlay the preview holds: it outlives the
    // view's proxy.
    vorn::GuardedPtr<IMetaObjectModel> m_previewModel;
    bool m_previewActive = false;
    std::vector<vorn::SignalConnection> m_connections;
};

// Shows a new frame bound to the view: fitted and centred on its parent.
void showToolFrame(PreviewToolFrame* frame, MetaModelView* view);
// The top-level window of the view: the parent of its tool frames.
wxWindow* toolFrameParent(MetaModelView* view);

// The open frame of one kind for each view: a frame enters when bound and
// leaves when it lets go of its view; opening one for a view destroys the
// view's earlier frame of the kind first.
template <class Frame>
class ToolFramesByView {
public:
    static Frame* frameOf(const MetaModelView* view) {
        auto it = frames().find(view);
        return it == frames().end() ? nullptr : it->second;
    }
    static void enter(const MetaModelView* view, Frame* frame) { frames()[view] = frame; }
    static void leave(const Frame* frame) {
        for (auto it = frames().begin(); it != frames().end();)
            it = it->second == frame ? frames().erase(it) : std::next(it);
    }
    // A new frame bound to the view, shown and centred on the view's window.
    static Frame* open(MetaModelView* view) {
        if (!view) return nullptr;
        if (Frame* earlier = frameOf(view)) {
            earlier->setView(nullptr);
            earlier->Destroy();
        }
        auto* frame = new Frame(toolFrameParent(view));
        showToolFrame(frame, view);
        return frame;
    }

private:
    static std::map<const MetaModelView*, Frame*>& frames() {
        static std::map<const MetaModelView*, Frame*> registry;
        return registry;
    }
};
