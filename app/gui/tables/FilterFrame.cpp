/*
 * Builds the controls of a smoothing tool and turns their values into the results that the preview
 * base shows or writes. A control change calls updatePreview and the Apply button calls apply,
 * both from the base; compute is the hook that supplies the values, by way of smooth and options.
 * The starting values come from one process-wide record, which a closing frame overwrites with its
 * own. Binding a view enters the frame in the per-view table that frameOf and openFilterFrame use,
 * and forgetView takes it out again.
 */
#include "app/gui/tables/FilterFrame.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/UIntEditValue.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>


using vorn::String;
using vorn::tr;
using vorncom::Var;

namespace {

// What one frame leaves to the next. The initialisers are also the values of a first run, because
// resetRemembered assigns a default-constructed record.
struct FilterRemembered {
    SmoothingOptions options;
    bool preview = true;
};

// Made at the first call and shared by reference, so a write through it is seen by each later
// caller.
FilterRemembered& filterRemembered() {
    static FilterRemembered values;
    return values;
}

}  // namespace

FilterFrame::FilterFrame(wxWindow* parent) : PreviewToolFrame(parent, tr("Smooth"), wxT("FilterFrame")) {
    const FilterRemembered& start = filterRemembered();
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("panel"));
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* smoothing = new wxStaticBoxSizer(wxVERTICAL, panel, wxString(tr("Smoothing")));
    // The controls get the static box as their parent, not the panel, so that they are nested in
    // the box they are drawn in.
    wxWindow* box = smoothing->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    m_depth = new vorn::gui::wx::SpinKnobEdit(box);
    m_depth->SetName(wxT("depth"));
    m_depth->setEditValue(vorn::gui::wx::EditValuePtr(new UIntEditValue(1, 40)));
    // Offset 1 and scale 39 span 1 to 40, the same limits that the edit value above and options()
    // use. Change the three together.
    m_depth->setOffset(1.0);
    m_depth->setScale(39.0);
    m_depth->setNumber(double(start.options.depth));
    m_smoothness = new vorn::gui::wx::SpinKnobEdit(box);
    m_smoothness->SetName(wxT("smoothness"));
    m_smoothness->setValidator(vorn::gui::wx::ValidatorPtr(new vorn::gui::wx::DoubleValidator(0.0, 1.0)));
    m_smoothness->setOffset(0.0);
    m_smoothness->setScale(1.0);
    m_smoothness->setNumber(start.options.smoothness);
    grid->Add(new wxStaticText(box, wxID_ANY, wxString(tr("Depth"))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_depth, 1, wxEXPAND);
    grid->Add(new wxStaticText(box, wxID_ANY, wxString(tr("Smoothness"))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_smoothness, 1, wxEXPAND);
    smoothing->Add(grid, 1, wxEXPAND | wxALL, 5);
    column->Add(smoothing, 0, wxEXPAND | wxALL, 5);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, panel, wxString(tr("Options")));
    wxWindow* optionsBox = options->GetStaticBox();
    m_applySelection = makeCheck(optionsBox, tr("Apply to Selection"), "applySelectionCheck",
                                 start.options.applyToSelection);
    m_fixCorners = makeCheck(optionsBox, tr("Fix Selection Corners"), "fixSelectionCornersCheck",
                             start.options.fixSelectionCorners);
    // The preview check belongs to the base frame; this class makes it and gives it the remembered
    // state.
    m_previewCheck = makeCheck(optionsBox, tr("Preview"), "previewCheck", start.preview);
    // The preview check is bound to the same handler, so switching it on or off takes effect at
    // once.
    for (wxCheckBox* check : {m_applySelection, m_fixCorners, m_previewCheck}) {
        options->Add(check, 0, wxALL, 3);
        check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { updatePreview(); });
    }
    column->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* applyButton = new wxButton(panel, wxID_APPLY, wxString(tr("&Apply")), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, wxT("applyButton"));
    auto* closeButton = new wxButton(panel, wxID_CLOSE, wxString(tr("&Close")), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, wxT("closeButton"));
    buttons->AddStretchSpacer();
    buttons->Add(applyButton, 0, wxALL, 5);
    buttons->Add(closeButton, 0, wxALL, 5);
    column->Add(buttons, 0, wxEXPAND);
    panel->SetSizer(column);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(top);

    setHelp(panel, "FilterFrame/panel");
    setHelp(m_depth, "FilterFrame/depth");
    setHelp(m_smoothness, "FilterFrame/smoothness");
    setHelp(m_applySelection, "FilterFrame/applySelectionCheck");
    setHelp(m_fixCorners, "FilterFrame/fixSelectionCornersCheck");
    setHelp(m_previewCheck, "FilterFrame/previewCheck");
    setHelp(applyButton, "FilterFrame/applyButton");
    setHelp(closeButton, "FilterFrame/closeButton");

    // Connected after the starting numbers are set, so filling the controls does not ask for a
    // preview through these handlers before a view is bound.
    m_depth->valueChanged.connect([this](double) { updatePreview(); }, this);
    m_smoothness->valueChanged.connect([this](double) { updatePreview(); }, this);
    applyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
    closeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
}

void FilterFrame::accept() {
    apply();
    PreviewToolFrame::accept();
}

void FilterFrame::remember() {
    FilterRemembered& keep = filterRemembered();
    keep.options = options();
    keep.preview = m_previewCheck->GetValue();
}

bool FilterFrame::Destroy() {
    // The next frame may be made before this one is gone.
    remember();
    return PreviewToolFrame::Destroy();
}

// The view is let go while this part of the object still exists: once the base destructor runs,
// virtual calls no longer reach this class's forgetView.
FilterFrame::~FilterFrame() {
    remember();
    setView(nullptr);
    forgetView();
}

FilterFrame* FilterFrame::frameOf(const MetaModelView* view) { return ToolFramesByView<FilterFrame>::frameOf(view); }

// A reference to the shared record, not a snapshot: its contents change when a frame remembers its
// values.
const SmoothingOptions& FilterFrame::rememberedOptions() { return filterRemembered().options; }
bool FilterFrame::rememberedPreview() { return filterRemembered().preview; }
// Frames already open keep their controls as they are, and write those values back to the record
// when they go.
void FilterFrame::resetRemembered() { filterRemembered() = FilterRemembered(); }

String FilterFrame::titlePrefix() const { return tr("Smooth"); }

// Limits the numbers again, whatever the controls let through. The depth is cut to a whole number
// first, so 7.9 gives 7, 0 gives 1 and 55 gives 40; a smoothness of 1.2 gives 1.0.
SmoothingOptions FilterFrame::options() const {
    SmoothingOptions out;
    out.depth = std::clamp(int(m_depth->number()), 1, 40);
    out.smoothness = std::clamp(m_smoothness->number(), 0.0, 1.0);
    out.applyToSelection = m_applySelection->GetValue();
    out.fixSelectionCorners = m_fixCorners->GetValue();
    return out;
}

// Reads the live controls, not the remembered record. The model supplies the values and the view
// the selection, so the result is empty when either is missing.
std::vector<Var> FilterFrame::smooth() {
    AbstractMetaObjectModelProxy* proxy = model();
    MetaModelView* bound = view();
    if (!proxy || !bound) return {};
    return smoothModel(*proxy, bound->selection(), options());
}

// An empty result counts as failure, which covers a frame without a view or model.
bool FilterFrame::compute(std::vector<Var>& results) {
    results = smooth();
    return !results.empty();
}

void FilterFrame::viewBound() { ToolFramesByView<FilterFrame>::enter(view(), this); }

void FilterFrame::forgetView() {
    ToolFramesByView<FilterFrame>::leave(this);
}

FilterFrame* openFilterFrame(MetaModelView* view) { return ToolFramesByView<FilterFrame>::open(view); }
