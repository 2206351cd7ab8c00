/*
 * Shows script errors in a list that one window keeps for the whole process. The engine's delivery
 * callback posts deliverScriptErrors to the GUI thread, which takes the pending errors, appends
 * them to the model and watches the owner of each. The model's insertion signal refits the column,
 * while the selection decides whether the goto button is enabled. Owners are held as bare
 * pointers, so a row may be opened only while its owner is set; the owner's destroyed signal
 * clears it through forgetOwner.
 */
#include "app/gui/scripting/JSErrorDialog.h"

#include "app/base/scripting/Scriptable.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>

namespace gw = vorn::gui::wx;

namespace {

// A weak reference, because the window is a child of its parent and can be destroyed along with
// it; the reference then reads as null and instance() makes a new window.
wxWeakRef<JSErrorDialog>& currentErrorWindow() {
    static wxWeakRef<JSErrorDialog> window;
    return window;
}

// Empty until setErrorOpener is called, which gotoError tests before calling it.
JSErrorDialog::ErrorOpener& errorOpener() {
    static JSErrorDialog::ErrorOpener opener;
    return opener;
}

}  // namespace

JSErrorModelTraits::JSErrorModelTraits() {
    auto& column = addColumn(vorn::String());
    column.showIcon = true;
    column.displayTextFunction = [](const jscript::JSError& e) {
        const vorn::String line(wxString::Format("%d", e.line));
        const vorn::String column(wxString::Format("%d", e.column));
        return vorn::String(vorn::tr("(%1:%2) %3").arg(line).arg(column).arg(e.message));
    };
    // The picture is worked out from the row's present owner, so forgetOwner need only null the
    // pointer and announce the change.
    column.roleData[vorn::IconRole] = [](const jscript::JSError& e) {
        return vorn::Variant(gw::findThemedPng(e.owner ? "error" : "warning"));
    };
}

void JSErrorModel::append(const jscript::JSError& error) { insert(count(), error); }

JSErrorDialog::JSErrorDialog(wxWindow* parent)
    : CustomDialog(parent, vorn::tr("Script Error"), wxString()), m_model(new JSErrorModel) {
    SetWindowStyleFlag(wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    setContentOrientation(wxVERTICAL);

    m_grid = new gw::ModelGrid(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->SetName(wxT("grid"));
    m_grid->setStretchColumn(0);
    m_grid->setSelectionUnit(1);
    m_grid->setModel(m_model.get());
    m_grid->setDefaultRenderer(vorn::createTraitsRenderer(m_model.get(), gw::scaleInt(this, 16)).get(), true);
    m_grid->SetMinSize(gw::scaleSize(this, 360, 200));
    addWindow(m_grid, 1, wxEXPAND | wxALL, 5);

    m_block = new gw::CheckBox(this, vorn::tr("Block New Errors"));
    addWindow(m_block, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // The list takes the window's height, not only its width.
    if (wxSizerItem* content = GetSizer()->GetItem(contentSizer(), true)) content->SetProportion(1);

    const gw::Icon clearIcon = gw::findThemedPng("delete");
    gw::CustomDialogButton clear;
    clear.id = wxID_CLEAR;
    clear.label = vorn::tr("&Clear");
    clear.flags = gw::CustomDialogButton::KeepOpen;
    clear.icon = &clearIcon;
    m_clear = addButton(clear);

    const gw::Icon gotoIcon = gw::findThemedPng("arrow-forward");
    gw::CustomDialogButton gotoSpec;
    gotoSpec.id = wxID_ANY;
    gotoSpec.label = vorn::tr("&Goto Error");
    gotoSpec.flags = gw::CustomDialogButton::KeepOpen;
    gotoSpec.icon = &gotoIcon;
    m_goto = addButton(gotoSpec);
    m_goto->Enable(false);

    gw::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.label = vorn::tr("&Ok");
    ok.flags = gw::CustomDialogButton::Default;
    ok.alignment = wxALIGN_RIGHT;
    gw::Button* okButton = addButton(ok);

    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("JSErrorDialog/grid"), m_grid);
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("JSErrorDialog/clearButton"), static_cast<wxWindow*>(m_clear));
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("JSErrorDialog/gotoErrorButton"), static_cast<wxWindow*>(m_goto));
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("JSErrorDialog/blockNewErrorsCheck"), m_block);
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure("JSErrorDialog/okButton"), static_cast<wxWindow*>(okButton));
    // After the help identifier, whose empty tip would replace it.
    m_block->SetToolTip(vorn::tr("If checked, this prevents additional errors being logged\nin this dialog box whilst it is still open."));

    // Double-clicking or otherwise activating a row takes the same path as the button. Activation
    // can reach a row without an owner, so gotoError checks again for itself.
    m_clear->clicked.connect([this]() { clearRows(); }, this);
    m_goto->clicked.connect([this]() { gotoError(m_grid->currentRow()); }, this);
    m_grid->selectionChanged.connect([this](vorn::ModelSelection&) { currentRowChanged(); }, this);
    m_grid->activated.connect([this](vorn::ModelIndex index) { gotoError(index.row()); }, this);
    m_model->rowsInserted->connect([this](const vorn::ModelIndex&, int, int) { fitMessageColumn(); }, this);
    // Skip lets the grid handle its own resize, and CallAfter puts the fit off until that is done,
    // so the width is measured against the new viewport and no relayout starts inside the size
    // event.
    m_grid->viewport()->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { fitMessageColumn(); });
    });

    setFitOnShow(false);
    // Closing must only hide the window, as the rows, the watched owners and the block setting
    // live in this object.
    setDestroyOnClose(false);
    SetSize(gw::scaleSize(this, 600, 400));
    Layout();
    CentreOnParent();
    currentErrorWindow() = this;
}

JSErrorDialog::~JSErrorDialog() {
    // Compared first, so that destroying one dialog does not unregister another that was
    // constructed later.
    if (currentErrorWindow().get() == this) currentErrorWindow() = nullptr;
    // The grid is a child window, destroyed by the base class after the m_model member is
    // released, so it must let go of the model here.
    if (m_grid) m_grid->detachModel();
}

JSErrorDialog* JSErrorDialog::existing() { return currentErrorWindow().get(); }

JSErrorDialog* JSErrorDialog::instance() {
    if (JSErrorDialog* window = currentErrorWindow().get()) return window;
    return new JSErrorDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

wxCheckBox* JSErrorDialog::blockNewErrorsBox() const { return m_block; }

bool JSErrorDialog::blocksNewErrors() const { return m_block->GetValue(); }

void JSErrorDialog::setErrorOpener(ErrorOpener opener) { errorOpener() = std::move(opener); }

void JSErrorDialog::fitMessageColumn() {
    // A message longer than the list is wide is read whole by scrolling
    // sideways: the column takes its widest text (after the icon), or the
    // list's width when every text is shorter.
    int widest = 0;
    for (int row = 0; row < m_model->count(); ++row) {
        int width = 0;
        m_grid->GetTextExtent(m_grid->cellText(row, 0), &width, nullptr);
        widest = std::max(widest, width);
    }
    // With a widest text of 700, an icon of 16 and a spacing of 5, this gives 700 + 16 + 20 = 736.
    // A viewport 580 wide then gets a fixed column that scrolls; one 800 wide keeps the stretched
    // column.
    const int needed = widest + gw::scaleInt(this, 16) + 4 * gw::defaultSpacing();
    if (needed > m_grid->viewport()->GetClientSize().x) {
        // Stretching is switched off before the width is set, as a stretched column follows the
        // viewport's width.
        m_grid->setStretchColumn(-1);
        m_grid->setColWidth(0, float(needed));
        m_grid->relayout();
    } else if (m_grid->stretchColumn() != 0) {
        m_grid->setStretchColumn(0);
    }
}

void JSErrorDialog::currentRowChanged() {
    const int row = m_grid->currentRow();
    m_goto->Enable(row >= 0 && row < m_model->count() && m_model->items[size_t(row)].owner != nullptr);
}

void JSErrorDialog::clearRows() {
    m_model->clear();
    // Only insertions trigger a fit by signal, so a column widened for a long message has to be
    // reset here.
    fitMessageColumn();
    m_grid->relayout();
    m_goto->Enable(false);
}

void JSErrorDialog::gotoError(int row) {
    if (row < 0 || row >= m_model->count()) return;
    const jscript::JSError& error = m_model->items[size_t(row)];
    if (!error.owner || !errorOpener()) return;
    errorOpener()(error.owner, std::max(0, error.line - 1), error.column);
}

void JSErrorDialog::forgetOwner(const void* owner) {
    // A null owner would match the rows that already have none.
    if (!owner) return;
    for (int row = 0; row < m_model->count(); ++row) {
        jscript::JSError& error = m_model->items[size_t(row)];
        if (error.owner != owner) continue;
        error.owner = nullptr;
        m_model->notifyAllChanged();
    }
    // The selected row may be one that has just lost its owner, so the goto button is set again.
    currentRowChanged();
    m_grid->Refresh();
}

void JSErrorDialog::watchOwner(const void* owner) {
    // One connection serves all rows of an owner, however many errors it reports.
    if (!owner || m_watched.count(owner)) return;
    vorn::IScriptable* scriptable = vorn::IScriptable::living(owner);
    if (!scriptable) return;
    m_watched.insert(owner);
    scriptable->destroyed.connect(
        [this, owner] {
            // Erased so that a later object at the same address can be watched in its turn.
            m_watched.erase(owner);
            forgetOwner(owner);
        },
        this);
}

void deliverScriptErrors() {
    JSErrorDialog* window = JSErrorDialog::instance();
    // Taken in posting order; what arrives while blocked is dropped for good.
    const std::vector<jscript::JSError> errors = jscript::takePendingScriptErrors();
    if (!window->blocksNewErrors())
        for (const jscript::JSError& error : errors) {
            window->model()->append(error);
            window->watchOwner(error.owner);
        }
    // Shown even when the errors were dropped.
    window->Show(true);
    window->Raise();
}

void installScriptErrorWindow() {
    // The engine may call this on a worker thread, so it only posts; the window is made and filled
    // on the GUI thread.
    jscript::setScriptErrorDelivery([] { vorn::postDelegate(&deliverScriptErrors); });
}
