#pragma once
// A sizer that stacks pages (windows or sizers) on top of each other and
// shows exactly one, the current page; every page gets the sizer's whole
// area. Enabling or disabling the sizer reaches every page, nested page
// sizers included.
#include <wx/sizer.h>

namespace vorn::gui::wx {

class IEnable {
public:
    virtual ~IEnable() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class PageContainerSizer : public wxSizer, public IEnable {
public:
    PageContainerSizer() = default;

    // Added hidden; only setCurrent shows a page.
    wxSizerItem* addPage(wxWindow* window);
    wxSizerItem* addPage(wxSizer* sizer);
    // The page's own item (not searched in nested sizers); an unknown or
    // null page leaves no page shown.
    void setCurrent(wxWindow* window);
    void setCurrent(wxSizer* sizer);
    void select(wxSizerItem* item);
    wxSizerItem* current() const { return m_current; }
    bool isShown() const { return m_shown; }

    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    void ShowItems(bool show) override;
    bool AreAnyItemsShown() const override { return m_current != nullptr; }
    void Clear(bool deleteWindows = false) override;
    bool Remove(wxSizer* sizer) override;
    bool Remove(int index) override;
    bool Detach(wxWindow* window) override;
    bool Detach(wxSizer* sizer) override;
    bool Detach(int index) override;
    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;

protected:
    wxSizerItem* DoInsert(size_t index, wxSizerItem* item) override;

private:
    void forget(wxSizerItem* item);

    wxSizerItem* m_current = nullptr;
    bool m_shown = true;
    bool m_enabled = true;
};

}  // namespace vorn::gui::wx
