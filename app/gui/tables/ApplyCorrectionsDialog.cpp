/*
 * Keeps one correction dialog per view in step with that view. Signals from the view and its
 * settings lead to update(), which rebinds the model, the settings and the base map's model and
 * then decides whether the base map's overlay is on. While it is on, recomputePreview() runs a
 * LogMapCorrector over the view's selection; applyCorrections() uses the same kind of corrector to
 * write. m_updating spans both runs, so signals raised by the corrector do not start another
 * round.
 */
#include "app/gui/tables/ApplyCorrectionsDialog.h"

#include "app/base/browser/CorrectionSettings.h"
#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/LogMapCorrector.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelView.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>

#include <map>

using vorn::String;
using vorn::tr;

namespace {

constexpr const char* kGeometryKey = "ApplyCorrectionsDialog/geometry";

// Keys are compared as pointers and not dereferenced, so a lookup does no harm to a view that is
// being destroyed.
std::map<const MetaModelView*, ApplyCorrectionsDialog*>& correctionDialogs() {
    static std::map<const MetaModelView*, ApplyCorrectionsDialog*> registry;
    return registry;
}

// The view's selection in the coordinates of its model's sites.
WeightedSelection sourceSelection(MetaModelView& view) {
    WeightedSelection out;
    const WeightedSelection shown = view.selection();
    // With a proxy in between, the view selects in displayed coordinates while the corrector works
    // on the model itself, so the sites are translated first.
    if (AbstractMetaObjectModelProxy* proxy = view.valueModel())
        proxy->makeSourceSelection(out, shown);
    else
        out = shown;
    return out;
}

}  // namespace

ApplyCorrectionsDialog::ApplyCorrectionsDialog(wxWindow* parent, MetaModelView* view)
    : Dialog(parent, wxString(tr("Apply Corrections")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY,
             wxT("ApplyCorrectionsDialog")),
      m_view(view) {
    m_grid = new vorn::gui::wx::PropertyGrid(this, 0);
    m_grid->SetName(wxT("propertyGrid"));
    m_grid->SetMinSize(wxSize(280, 220));
    m_defaults = new vorn::gui::wx::Button(this, tr("Defaults"), 0, wxID_ANY);
    m_defaults->SetName(wxT("defaults"));
    m_apply = new vorn::gui::wx::Button(this, tr("Apply"), 0, wxID_ANY);
    m_apply->SetName(wxT("apply"));
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("ApplyCorrectionsDialog/defaults"), m_defaults);
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("ApplyCorrectionsDialog/apply"), m_apply);
    // What the last Apply did, or why it did nothing.
    m_result = new vorn::gui::wx::Label(this, wxString());
    m_result->SetName(wxT("result"));
    m_result->setAutoWrap(true);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_defaults, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    buttons->Add(m_apply, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    column->Add(m_result, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(column);
    setDestroyOnClose(false);
    setGeometryKey(String(kGeometryKey));

    m_defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { resetDefaults(); });
    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { applyCorrections(); });
    if (view) {
        correctionDialogs()[view] = this;
        // The slots test this guard before touching the dialog, since a raw this says nothing
        // about whether it still exists.
        vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
        m_connections.emplace_back(view->changeSignal.connect([this, alive] {
            if (alive) update();
        }));
        m_connections.emplace_back(view->destroyed.connect([this, alive] {
            if (!alive) return;
            // Destroy() on a top-level window only queues the deletion. The overlay, connections
            // and registry entry therefore go now, or dialogOf() could still hand out the dying
            // dialog.
            setPreviewActive(false);
            m_connections.clear();
            for (auto it = correctionDialogs().begin(); it != correctionDialogs().end();)
                it = it->second == this ? correctionDialogs().erase(it) : std::next(it);
            Destroy();
        }));
    }
    // The dialog is not shown yet, so this call binds models and title but leaves the preview off.
    update();
}

ApplyCorrectionsDialog::~ApplyCorrectionsDialog() {
    // The overlay is a state of the base model, so it is switched off while m_baseModel still
    // leads there.
    setPreviewActive(false);
    m_connections.clear();
    m_baseConnection.disconnect();
    m_grid->setModel(nullptr);
    // Searched by dialog rather than by key, because m_view may already be null here.
    for (auto it = correctionDialogs().begin(); it != correctionDialogs().end();)
        it = it->second == this ? correctionDialogs().erase(it) : std::next(it);
}

ApplyCorrectionsDialog* ApplyCorrectionsDialog::dialogOf(const MetaModelView* view) {
    auto it = correctionDialogs().find(view);
    return it == correctionDialogs().end() ? nullptr : it->second;
}

ApplyCorrectionsDialog* ApplyCorrectionsDialog::showFor(MetaModelView* view) {
    if (!view) return nullptr;
    ApplyCorrectionsDialog* dialog = dialogOf(view);
    if (!dialog) dialog = new ApplyCorrectionsDialog(wxGetTopLevelParent(view), view);
    dialog->Show();
    dialog->Raise();
    return dialog;
}

CorrectionSettings* ApplyCorrectionsDialog::settings() const { return m_settings.get(); }

// m_previewActive stays false when activation is asked for without a base model, so a later call
// with one is not taken for a repeat.
void ApplyCorrectionsDialog::setPreviewActive(bool active) {
    if (active == m_previewActive) return;
    if (IMetaObjectModel* base = m_baseModel.get()) base->setOverlayActive(active);
    m_previewActive = active && m_baseModel.get();
}

void ApplyCorrectionsDialog::bindBase(IMetaObjectModel* base) {
    if (base == m_baseModel.get()) return;
    // setPreviewActive() acts on m_baseModel, so the old base's overlay must go off before the
    // pointer moves to the new base.
    setPreviewActive(false);
    m_baseConnection.disconnect();
    m_baseModel = base;
    if (!base) return;
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    m_baseConnection = base->dataChanged->connect([this, alive] {
        if (alive && !m_updating && m_previewActive) recomputePreview();
    });
}

void ApplyCorrectionsDialog::recomputePreview() {
    MetaModelView* view = m_view.get();
    IMetaObjectModel* model = m_model.get();
    CorrectionSettings* settings = m_settings.get();
    if (!view || !model || !settings) return;
    // Changes the corrector makes to the base model can come back through dataChanged or the
    // view's signal; the flag stops both paths until the run is over.
    m_updating = true;
    LogMapCorrector corrector(settings, model);
    corrector.preview(sourceSelection(*view));
    m_updating = false;
}

void ApplyCorrectionsDialog::update() {
    if (m_updating) return;
    MetaModelView* view = m_view.get();
    IMetaObjectModel* model = view ? view->model() : nullptr;
    // Settings are looked at only when the model changes, and the grid and the changed signal are
    // touched only when the settings object differs too.
    if (model != m_model.get()) {
        m_model = model;
        CorrectionSettings* settings = model ? model->correctionSettings() : nullptr;
        if (settings != m_settings.get()) {
            m_grid->setModel(settings ? &settings->propertyModel() : nullptr);
            m_settings = settings;
            if (settings) {
                vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
                m_connections.emplace_back(settings->changed.connect([this, alive] {
                    if (alive) update();
                }));
            }
        }
        String title = tr("Apply Corrections");
        if (model && model->object()) title += L" - " + model->object()->text(0);
        SetTitle(wxString(title));
    }
    CorrectionSettings* settings = m_settings.get();
    LogMapCorrector corrector(settings, model);
    // Binding comes before the preview decision, since a change of base switches the preview off
    // and the overlay then has to be turned on for the new one.
    bindBase(settings && model ? corrector.baseMapModel() : nullptr);
    const bool wanted = IsShown() && settings && settings->preview() && corrector.isReady();
    setPreviewActive(wanted);
    // Runs on each update while the preview is on, so a new selection or setting is reflected even
    // when the on/off state stays the same.
    if (m_previewActive) recomputePreview();
}

// Does nothing without a model, whose object supplies the defaults.
void ApplyCorrectionsDialog::resetDefaults() {
    MetaModelView* view = m_view.get();
    CorrectionSettings* settings = m_settings.get();
    if (settings && view && view->model()) settings->resetDefaults(view->model()->object());
}

int ApplyCorrectionsDialog::applyCorrections() {
    MetaModelView* view = m_view.get();
    IMetaObjectModel* model = m_model.get();
    CorrectionSettings* settings = m_settings.get();
    if (!view || !model || !settings) return 0;
    m_updating = true;
    LogMapCorrector corrector(settings, model);
    const WeightedSelection selection = sourceSelection(*view);
    const int written = corrector.apply(selection);
    // The reason is asked for with the selection that was just tried, and only when no site was
    // written.
    const String why = written > 0 ? String() : corrector.whyNothingApplies(&selection);
    m_updating = false;
    if (written == 1)
        showResult(tr("Corrected 1 site of the base map."));
    else if (written > 1)
        showResult(String(tr("Corrected %0 sites of the base map.")).arg(written));
    else
        showResult(why.empty() ? String(tr("Nothing applied.")) : why);
    // Signals during the write were ignored, so the dialog catches up here; m_updating must be
    // false by now or update() would return at once.
    update();
    return written;
}

void ApplyCorrectionsDialog::showResult(const String& text) {
    m_result->SetLabel(wxString(text));
    // A new text can wrap to another number of lines, which changes the label's height.
    Layout();
}

bool ApplyCorrectionsDialog::Show(bool show) {
    // The base class goes first because update() reads IsShown() to decide on the preview.
    const bool changed = Dialog::Show(show);
    if (show)
        update();
    else
        setPreviewActive(false);
    return changed;
}
