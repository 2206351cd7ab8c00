/*
 * Stacks pages in one rectangle and keeps at most the current one visible. Items are hidden as
 * they enter through DoInsert, select() swaps the visible one, and the removing methods call
 * forget() first so that m_current never outlives its item. The shown and enabled states are
 * remembered and applied to pages selected or added later.
 */
#include "framework/gui/grids/PageContainerSizer.h"

#include <wx/window.h>

#include <algorithm>

namespace vorn::gui::wx {

wxSizerItem* PageContainerSizer::addPage(wxWindow* window) {
    wxSizerItem* item = Add(window, 1, wxEXPAND);
    // setEnabled reaches only the pages present when it runs, so a later page takes the state
    // here.
    window->Enable(m_enabled);
    return item;
}

wxSizerItem* PageContainerSizer::addPage(wxSizer* sizer) {
    wxSizerItem* item = Add(sizer, 1, wxEXPAND);
    if (auto* enable = dynamic_cast<IEnable*>(sizer)) enable->setEnabled(m_enabled);
    return item;
}

void PageContainerSizer::setCurrent(wxWindow* window) { select(window ? GetItem(window, false) : nullptr); }

void PageContainerSizer::setCurrent(wxSizer* sizer) { select(sizer ? GetItem(sizer, false) : nullptr); }

void PageContainerSizer::select(wxSizerItem* item) {
    // While the sizer itself is hidden the page becomes current but stays hidden until
    // ShowItems(true).
    if (item) item->Show(m_shown);
    wxSizerItem* previous = m_current;
    m_current = item;
    // Selecting the current page again must not hide it, hence the comparison.
    if (previous && previous != item) previous->Show(false);
    if (wxWindow* window = GetContainingWindow()) window->Layout();
}

void PageContainerSizer::setEnabled(bool enabled) {
    m_enabled = enabled;
    for (wxSizerItem* item : GetChildren()) {
        // A spacer has neither window nor sizer; the cast of its null sizer gives null and it is
        // skipped.
        if (wxWindow* window = item->GetWindow())
            window->Enable(enabled);
        else if (auto* enable = dynamic_cast<IEnable*>(item->GetSizer()))
            enable->setEnabled(enabled);
    }
}

// The toolkit's Add, Insert and Prepend end here, so pages added without addPage start hidden too.
wxSizerItem* PageContainerSizer::DoInsert(size_t index, wxSizerItem* item) {
    wxSizerItem* inserted = wxSizer::DoInsert(index, item);
    inserted->Show(false);
    return inserted;
}

void PageContainerSizer::ShowItems(bool show) {
    m_shown = show;
    // The inherited version would show every page at once.
    if (m_current) m_current->Show(show);
}

// Must run before the base call, which deletes the item and would leave m_current dangling.
void PageContainerSizer::forget(wxSizerItem* item) {
    if (item && item == m_current) m_current = nullptr;
}

void PageContainerSizer::Clear(bool deleteWindows) {
    m_current = nullptr;
    wxSizer::Clear(deleteWindows);
}

bool PageContainerSizer::Remove(wxSizer* sizer) {
    forget(GetItem(sizer, false));
    return wxSizer::Remove(sizer);
}

bool PageContainerSizer::Remove(int index) {
    forget(GetItem(size_t(index)));
    return wxSizer::Remove(index);
}

bool PageContainerSizer::Detach(wxWindow* window) {
    forget(GetItem(window, false));
    return wxSizer::Detach(window);
}

bool PageContainerSizer::Detach(wxSizer* sizer) {
    forget(GetItem(sizer, false));
    return wxSizer::Detach(sizer);
}

bool PageContainerSizer::Detach(int index) {
    forget(GetItem(size_t(index)));
    return wxSizer::Detach(index);
}

// Hidden pages count as well, so switching pages does not change the size: pages of 200 by 50 and
// 120 by 90 need 200 by 90.
wxSize PageContainerSizer::CalcMin() {
    wxSize size(0, 0);
    for (wxSizerItem* item : GetChildren()) {
        const wxSize min = item->CalcMin();
        size.x = std::max(size.x, min.x);
        size.y = std::max(size.y, min.y);
    }
    return size;
}

void PageContainerSizer::RepositionChildren(const wxSize&) {
    // Hidden pages are placed too and are already in position when shown.
    for (wxSizerItem* item : GetChildren()) item->SetDimension(m_position, m_size);
}

}  // namespace vorn::gui::wx
