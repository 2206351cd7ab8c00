/*
 * Runs the sparse fill dialog: it offers the interpolation methods that suit the bound view's axis
 * count and computes new cell values from the sites taken as known. Changes to the method, the
 * power or a check box lead to updatePreview, while computeFill turns the current control states
 * into results. Binding a view enters the frame in a per-view registry and refills the method
 * list, so m_offered and the combo box always share one order. The settings outlive the frame in a
 * static record, which remember writes and the next frame reads.
 */
#include "app/gui/tables/FillFrame.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/SparseFill.h"
#include "app/gui/tables/MetaModelView.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

using vorn::String;
using vorn::tr;
using vorncom::Var;

namespace {

// Settings carried from one frame to the next while the program runs.
struct FillRemembered {
    bool preview = true;
    double power = 2.0;
    // The list position chosen for objects of one and of two axes; -1: the
    // last entry.
    int choice[2] = {-1, -1};
};

// Built on first use and shared by all fill frames, so the frame that stores last decides what the
// next one starts with.
FillRemembered& fillRemembered() {
    static FillRemembered values;
    return values;
}

}  // namespace

FillFrame::FillFrame(wxWindow* parent) : PreviewToolFrame(parent, tr("Sparse Fill"), wxT("FillFrame")) {
    const FillRemembered& start = fillRemembered();
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("panel"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    m_algorithm = new wxComboBox(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxCB_READONLY, wxDefaultValidator, wxT("algorithm"));
    m_power = new vorn::gui::wx::SpinKnobEdit(panel);
    m_power->SetName(wxT("power"));
    // The validator, the offset and the scale describe one range and must change together: the
    // offset 1 is the lower end, and 1 + 9 gives the upper end 10.
    m_power->setValidator(vorn::gui::wx::ValidatorPtr(new vorn::gui::wx::DoubleValidator(1.0, 10.0)));
    m_power->setOffset(1.0);
    m_power->setScale(9.0);
    m_power->setNumber(start.power);
    grid->Add(new wxStaticText(panel, wxID_ANY, wxString(tr("Algorithm"))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_algorithm, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, wxString(tr("Power"))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_power, 1, wxEXPAND);
    column->Add(grid, 0, wxEXPAND | wxALL, 5);

    auto* divider = new wxStaticText(panel, wxID_ANY, wxString(tr("Apply to:")), wxDefaultPosition, wxDefaultSize, 0,
                                     wxT("applyDiv"));
    column->Add(divider, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    // Both site filters start unchecked in each new frame; of the check boxes only the preview
    // state is remembered.
    m_selection = makeCheck(panel, tr("Selection"), "applySelectionCheck", false);
    m_calibrated = makeCheck(panel, tr("Calibrated Sites"), "applyCalibratedCheck", false);
    m_previewCheck = makeCheck(panel, tr("Preview"), "previewCheck", start.preview);
    column->Add(m_selection, 0, wxALL, 3);
    column->Add(m_calibrated, 0, wxALL, 3);
    column->Add(m_previewCheck, 0, wxALL, 3);
    for (wxCheckBox* check : {m_selection, m_calibrated, m_previewCheck})
        check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { updatePreview(); });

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

    setHelp(m_algorithm, "FillFrame/algorithm");
    setHelp(m_power, "FillFrame/power");
    setHelp(divider, "FillFrame/applyDiv");
    setHelp(m_selection, "FillFrame/applySelectionCheck");
    setHelp(m_calibrated, "FillFrame/applyCalibratedCheck");
    setHelp(m_previewCheck, "FillFrame/previewCheck");
    setHelp(applyButton, "FillFrame/applyButton");
    setHelp(closeButton, "FillFrame/closeButton");

    // Connected after the start values are in place, so setting up the controls requests no
    // preview.
    m_algorithm->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { methodChosen(); });
    m_power->valueChanged.connect([this](double) { updatePreview(); }, this);
    applyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
    closeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
}

// The method is stored as a list position per axis count: one axis uses choice[0], two axes use
// choice[1]. For other counts the position is not kept. The controls must still exist when this
// runs.
void FillFrame::remember() {
    FillRemembered& keep = fillRemembered();
    keep.preview = m_previewCheck->GetValue();
    keep.power = m_power->number();
    if (m_axisCount == 1 || m_axisCount == 2) keep.choice[m_axisCount - 1] = m_algorithm->GetSelection();
}

// wxWidgets deletes a top-level window some time after Destroy, so the settings are stored now for
// a frame opened in between.
bool FillFrame::Destroy() {
    remember();
    return PreviewToolFrame::Destroy();
}

// Also covers a frame deleted without Destroy. The child controls still exist here because the
// base class deletes them later. remember comes first, while the list and m_axisCount still belong
// to the last view; the registry entry is dropped last.
FillFrame::~FillFrame() {
    remember();
    setView(nullptr);
    forgetView();
}

FillFrame* FillFrame::frameOf(const MetaModelView* view) { return ToolFramesByView<FillFrame>::frameOf(view); }

void FillFrame::resetRemembered() { fillRemembered() = FillRemembered(); }

String FillFrame::titlePrefix() const { return tr("Sparse Fill"); }

// Rebuilds the list for the current model; without a model the axis count is 0 and only the two
// general methods are offered.
void FillFrame::refillMethods() {
    AbstractMetaObjectModelProxy* proxy = model();
    const int axes = proxy ? proxy->axisCount() : 0;
    // Must be read before Clear, which drops the selection.
    const int previous = m_algorithm->GetSelection();
    m_offered = {&m_nearest, &m_idw};
    if (axes == 1) m_offered.push_back(&m_linear);
    if (axes == 2) m_offered.push_back(&m_delaunay);
    m_axisCount = axes;
    m_algorithm->Clear();
    for (IFillMethod* method : m_offered) m_algorithm->Append(wxString(method->name()));
    // The present position wins, then the remembered one, then the last entry. With two axes there
    // are three entries, so a remembered -1 selects position 2, the Delaunay method. A position 2
    // kept when the list shrinks to two entries becomes 1.
    int choice = previous;
    if (choice < 0 && (axes == 1 || axes == 2)) choice = fillRemembered().choice[axes - 1];
    if (choice < 0 || choice >= int(m_offered.size())) choice = int(m_offered.size()) - 1;
    m_algorithm->SetSelection(choice);
    // The power only affects m_idw, so its control is enabled for that method alone.
    m_power->Enable(chosenMethod() == &m_idw);
}

void FillFrame::methodChosen() {
    m_power->Enable(chosenMethod() == &m_idw);
    updatePreview();
}

// Null when nothing is selected; computeFill then has nothing to do. The position indexes
// m_offered directly, which is why both lists are filled together.
IFillMethod* FillFrame::chosenMethod() {
    const int at = m_algorithm->GetSelection();
    return at >= 0 && at < int(m_offered.size()) ? m_offered[std::size_t(at)] : nullptr;
}

std::vector<String> FillFrame::offeredMethods() const {
    std::vector<String> names;
    for (IFillMethod* method : m_offered) names.push_back(method->name());
    return names;
}

// SetSelection raises no combo box event, so methodChosen is called by hand to update the power
// control and the preview. An unknown name changes nothing and returns false.
bool FillFrame::chooseMethod(const String& name) {
    for (std::size_t i = 0; i < m_offered.size(); ++i)
        if (m_offered[i]->name() == name) {
            m_algorithm->SetSelection(int(i));
            methodChosen();
            return true;
        }
    return false;
}

// False means that the algorithm failed and the user has been told. With no model, view or method
// it returns true with empty results, so callers must check for emptiness as well.
bool FillFrame::computeFill(std::vector<Var>& results) {
    results.clear();
    AbstractMetaObjectModelProxy* proxy = model();
    MetaModelView* bound = view();
    IFillMethod* method = chosenMethod();
    if (!proxy || !bound || !method) return true;
    // The power is copied at each run, so m_idw needs no update when the knob moves.
    m_idw.power = m_power->number();
    const vorn::ModelSelection known =
        knownFillSites(*proxy, bound->selection(), m_selection->GetValue(), m_calibrated->GetValue());
    try {
        results = sparseFill(*method, *proxy, known);
    } catch (const FillAlgorithmError& error) {
        // Drops whatever results hold, so a failed run leaves nothing to show or write.
        results.clear();
        vorn::appMessageBox(error.message(), wxOK | wxICON_ERROR, this, tr("Sparse Fill"));
        return false;
    }
    return true;
}

// Folds both outcomes into one answer: a reported failure and a run without results each give
// false.
bool FillFrame::compute(std::vector<Var>& results) { return computeFill(results) && !results.empty(); }

// With a view bound, the base class accepts only after apply succeeded; without one there is
// nothing to apply and it accepts at once.
void FillFrame::accept() {
    if (!view() || apply()) PreviewToolFrame::accept();
}

// The axis count may differ between views, so the methods are chosen anew at each binding.
void FillFrame::viewBound() {
    ToolFramesByView<FillFrame>::enter(view(), this);
    refillMethods();
}

void FillFrame::forgetView() {
    ToolFramesByView<FillFrame>::leave(this);
}

// Uses the same registry that viewBound enters and forgetView leaves.
FillFrame* openFillFrame(MetaModelView* view) { return ToolFramesByView<FillFrame>::open(view); }
