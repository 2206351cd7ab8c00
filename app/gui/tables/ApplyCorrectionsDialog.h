#pragma once
// "Apply Corrections": the correction settings of a log map's view in a
// property grid, the changed base map previewed in every view of the base
// map while Preview is on and the dialog is shown, "Defaults" (the object's
// default settings) and "Apply" (the view's apply-corrections operation).
// One per view, reused while open. Its geometry is kept under
// "ApplyCorrectionsDialog/geometry".
//
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

class CorrectionSettings;
class IMetaObjectModel;
class MetaModelView;

namespace vorn::gui::wx {
class Button;
class Label;
class PropertyGrid;
}  // namespace vorn::gui::wx

class ApplyCorrectionsDialog : public vorn::gui::wx::Dialog {
public:
    ApplyCorrectionsDialog(wxWindow* parent, MetaModelView* view);
    ~ApplyCorrectionsDialog() override;

    // The view's dialog, made on first use; shown and raised.
    static ApplyCorrectionsDialog* showFor(MetaModelView* view);
    static ApplyCorrectionsDialog* dialogOf(const MetaModelView* view);

    // Rebinds to the view's model and the base map's model; the base map's
    // preview follows the Preview setting while shown.
    void update();
    void resetDefaults();
    // The corrections over the view's selection; the sites written.
    int applyCorrections();
    bool isPreviewActive() const { return m_previewActive; }
    IMetaObjectModel* baseModel() const { return m_baseModel.get(); }
    CorrectionSettings* settings() const;

    bool Show(bool show = true) override;

    vorn::gui::wx::PropertyGrid* grid() const { return m_grid; }
    vorn::gui::wx::Button* defaultsButton() const { return m_defaults; }
    vorn::gui::wx::Button* applyButton() const { return m_apply; }
    // What the last Apply wrote, or why it wrote nothing.
    vorn::gui::wx::Label* resultLabel() const { return m_result; }

private:
    void setPreviewActive(bool active);
    void recomputePreview();
    void bindBase(IMetaObjectModel* base);
    void showResult(const vorn::String& text);

    vorn::GuardedPtr<MetaModelView> m_view;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::GuardedPtr<IMetaObjectModel> m_baseModel;
    vorn::GuardedPtr<CorrectionSettings> m_settings;
    bool m_previewActive = false;
    bool m_updating = false;
    vorn::gui::wx::PropertyGrid* m_grid = nullptr;
    vorn::gui::wx::Button* m_defaults = nullptr;
    vorn::gui::wx::Button* m_apply = nullptr;
    vorn::gui::wx::Label* m_result = nullptr;
    std::vector<vorn::SignalConnection> m_connections;
    vorn::SignalConnection m_baseConnection;
};
