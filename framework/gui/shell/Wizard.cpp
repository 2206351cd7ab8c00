/*
 * Runs a dialog as a walk over linked pages and keeps the buttons in step with the page on show.
 * The route lives in the pages: goNext and goBack read the current page's links when they run, so
 * relinking pages changes the way ahead. Each move goes through showPage, which tells the old
 * page, switches the container, tells the new page and refreshes the buttons. The buttons exist
 * only after createLayout; until then updateButtons returns at once, so pages can be added and
 * chained earlier.
 */
#include "framework/gui/shell/Wizard.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/PageContainer.h"

#include <wx/sizer.h>

namespace vorn::gui::wx {

// ------------------------------------------------------------- WizardPage

WizardPage::WizardPage(Wizard* wizard) : Panel(wizard), m_wizard(wizard) {}

void WizardPage::changed() {
    if (m_wizard) m_wizard->updateButtons();
}

// A page that followed before keeps its previous pointer to this one: after A.chain(B) and
// A.chain(C), B still names A as its previous page.
void WizardPage::chain(WizardPage* next) {
    m_next = next;
    if (next) next->m_previous = this;
    changed();
}

// Leaves the target's previous pointer alone, so Back from there leads where it led before.
void WizardPage::setNext(WizardPage* next) {
    m_next = next;
    changed();
}

void WizardPage::clearPrevious() {
    m_previous = nullptr;
    changed();
}

void WizardPage::unlink() {
    // A neighbour's link is cleared only while it points here, because links need not be mutual.
    // The neighbours are not joined: unlinking B from A, B, C leaves A as a last page.
    if (m_previous && m_previous->m_next == this) m_previous->m_next = nullptr;
    if (m_next && m_next->m_previous == this) m_next->m_previous = nullptr;
    m_previous = m_next = nullptr;
    changed();
}

// ----------------------------------------------------------------- Wizard

Wizard::Wizard(wxWindow* parent, const String& title, long style, wxWindowID id)
    : Dialog(parent, title, style, id, wxString()) {
    m_pages = new PageContainer(this);
    Bind(wxEVT_UPDATE_UI, &Wizard::onUpdateUI, this);
    // Without the update-UI style onUpdateUI would not be called, and the buttons would follow
    // only page switches and link changes.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE | wxWS_EX_PROCESS_UI_UPDATES);
    setDestroyOnClose(true);
}

void Wizard::addPage(WizardPage* page) { m_pages->addPage(page); }

WizardPage* Wizard::firstPage() const { return static_cast<WizardPage*>(m_pages->firstPage()); }

WizardPage* Wizard::startPage() const { return firstPage(); }

// 480 is the width at 100 percent; at 150 percent the result is 720.
int Wizard::labelWidth() const { return 480 * dpiScalePercent(const_cast<Wizard*>(this)) / 100; }

WizardPage* Wizard::currentPage() const { return static_cast<WizardPage*>(m_pages->currentPage()); }

WizardPage* Wizard::nextPage() const {
    WizardPage* page = currentPage();
    return page ? page->next() : nullptr;
}

WizardPage* Wizard::previousPage() const {
    WizardPage* page = currentPage();
    return page ? page->previous() : nullptr;
}

bool Wizard::isLastPage() const {
    WizardPage* page = currentPage();
    return !page || !page->next();
}

bool Wizard::validateCurrent() {
    WizardPage* page = currentPage();
    if (!page) return true;
    return page->Validate() && page->TransferDataFromWindow();
}

int Wizard::runModal() {
    showPage(startPage());
    return ShowModal();
}

void Wizard::showModeless() {
    // A wizard that runs beside the program asks as a modal one does: where
    // nobody may answer it, it ends unshown as its Cancel would end it,
    // before any page has begun.
    if (App::refusesModeless(this)) {
        // Ending the dialog may destroy it, so the guard is asked before any member is touched
        // again.
        const GuardedPtr<Wizard> self(this);
        Dialog::reject();
        if (self.get() && !IsBeingDeleted()) Destroy();
        return;
    }
    showPage(startPage());
    Show(true);
}

void Wizard::createButtons() {
    if (m_back) return;
    m_back = new Button(this, tr("< &Back"), 0, wxID_BACKWARD);
    m_next = new Button(this, nextLabel(), 0, wxID_FORWARD);
    m_cancel = new Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    m_back->clicked.connect(
        [this] {
            // Set before the move, so that the pages' hooks can already read the direction.
            m_direction = false;
            goBack();
        },
        this);
    m_next->clicked.connect(
        [this] {
            m_direction = true;
            goNext();
        },
        this);
    m_cancel->clicked.connect([this] { cancel(); }, this);
    updateButtons();
}

void Wizard::createLayout() {
    createButtons();
    if (!m_divider) m_divider = new LabelDivider(this, wxString());
    // Integer arithmetic rounds down: 5 at 100 percent, 7 at 150.
    const int s = 5 * dpiScalePercent(this) / 100;
    auto* stack = new wxBoxSizer(wxVERTICAL);
    stack->Add(m_pages, 1, wxEXPAND);
    stack->Add(m_divider, 0, wxEXPAND | wxALL, s);
    auto* row = new BoxSizer(wxHORIZONTAL, defaultSpacing());
    row->AddStretchSpacer();
    row->Add(m_back, 0, wxTOP | wxBOTTOM, s);
    row->Add(m_next, 0, wxTOP | wxBOTTOM | wxRIGHT, s);
    row->Add(m_cancel, 0, wxTOP | wxBOTTOM | wxLEFT, s);
    stack->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * s);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(stack, 1, wxALL | wxEXPAND);
    SetSizer(outer);
    SetSize(scaleSize(this, 640, 480));
    Centre(wxBOTH);
}

void Wizard::showPage(WizardPage* page) {
    WizardPage* old = currentPage();
    // Showing the current page again skips onLeave, but onEnter and onShown still run.
    if (old && old != page) old->onLeave(page);
    m_pages->setCurrentPage(page);
    if (page) {
        page->onEnter();
        // onEnter may itself show another page; this one is then no longer current and is not told
        // that it was shown.
        if (currentPage() == page) page->onShown(old);
    }
    updateButtons();
    if (page) {
        page->Refresh();
        page->Update();
    }
    Refresh();
    Update();
}

bool Wizard::goNext() {
    if (!validateCurrent()) return false;
    WizardPage* page = currentPage();
    if (page && !page->validateNext()) return false;
    // Read only after validateNext, which may still relink the route. No next page means the
    // button was Finish.
    WizardPage* next = nextPage();
    if (!next) {
        accept();
        return true;
    }
    showPage(next);
    next->TransferDataToWindow();
    next->SetFocus();
    return true;
}

bool Wizard::goBack() {
    WizardPage* previous = previousPage();
    if (!previous || !validateCurrent()) return false;
    if (!currentPage()->validateBack()) return false;
    showPage(previous);
    previous->TransferDataToWindow();
    previous->SetFocus();
    return true;
}

String Wizard::nextLabel() const { return tr("&Next >"); }

String Wizard::finishLabel() const { return tr("Fi&nish"); }

void Wizard::updateNextLabel() {
    if (!m_next) return;
    const String label = isLastPage() ? finishLabel() : nextLabel();
    // This runs on every update-UI event, so the label is set only when it differs.
    if (m_next->GetLabel() != wxString(label)) m_next->SetLabel(label);
}

void Wizard::updateButtons() {
    if (!m_next) return;
    updateNextLabel();
    WizardPage* page = currentPage();
    if (!page) {
        m_back->Enable(false);
        m_next->Enable(false);
        return;
    }
    m_back->Enable(page->previous() && page->canGoBack());
    m_next->Enable(page->canGoNext());
}

void Wizard::onUpdateUI(wxUpdateUIEvent& event) {
    event.Skip();
    updateButtons();
}

void Wizard::cancel() {
    WizardPage* page = currentPage();
    if (page && !page->canCancel()) return;
    reject();
}

void Wizard::reject() {
    WizardPage* page = currentPage();
    if (page && !page->canCancel()) return;
    Dialog::reject();
}

}  // namespace vorn::gui::wx
