#pragma once
// The page-sequence dialog: one page at a time in a page container, with
// Back, Next/Finish and Cancel below a divider. Pages are chained by previous
// and next pointers that a page may change while the wizard runs, so the
// route can follow the user's choices.
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {

class Button;
class LabelDivider;
class PageContainer;
class Wizard;

class WizardPage : public Panel {
public:
    explicit WizardPage(Wizard* wizard);

    Wizard* wizard() const { return m_wizard; }
    WizardPage* previous() const { return m_previous; }
    WizardPage* next() const { return m_next; }
    // Sets next and makes next's previous page this one.
    void chain(WizardPage* next);
    void setNext(WizardPage* next);
    void clearPrevious();
    // Takes the page out of the chain, clearing its neighbours' links to it.
    void unlink();

    // Asked before Next (or Finish) and Back leave the page.
    virtual bool validateNext() { return true; }
    virtual bool validateBack() { return true; }
    // Enable the Next (Finish) and Back buttons; asked on every UI update.
    virtual bool canGoNext() { return true; }
    virtual bool canGoBack() { return true; }
    // While the page is being made current, then once it is.
    virtual void onEnter() {}
    virtual void onShown(WizardPage* /*previous*/) {}
    // Another page is about to replace this one.
    virtual void onLeave(WizardPage* /*next*/) {}
    // Asked before Cancel closes the wizard.
    virtual bool canCancel() { return true; }

private:
    void changed();

    Wizard* m_wizard;
    WizardPage* m_previous = nullptr;
    WizardPage* m_next = nullptr;
};

// A page that knows its wizard's own class.
template <class W>
class TWizardPage : public WizardPage {
public:
    explicit TWizardPage(W* wizard) : WizardPage(wizard), m_owner(wizard) {}
    W* wizard() const { return m_owner; }

private:
    W* m_owner;
};

class Wizard : public Dialog {
public:
    Wizard(wxWindow* parent, const String& title, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
           wxWindowID id = wxID_ANY);

    void addPage(WizardPage* page);
    void createLayout();
    // Both show startPage first; runModal returns the dialog's result.
    int runModal();
    void showModeless();
    bool isLastPage() const;
    WizardPage* currentPage() const;
    // The container's first page.
    WizardPage* firstPage() const;
    bool validateCurrent();
    // False after Back, true after Next.
    bool direction() const { return m_direction; }
    // The width labels on pages wrap at.
    int labelWidth() const;

    // Asks the page's canCancel, then ends with the escape code.
    virtual void cancel();
    virtual void showPage(WizardPage* page);
    virtual WizardPage* nextPage() const;
    virtual WizardPage* previousPage() const;
    virtual WizardPage* startPage() const;
    virtual void updateNextLabel();
    virtual String nextLabel() const;
    virtual String finishLabel() const;
    virtual void onUpdateUI(wxUpdateUIEvent& event);
    virtual bool goNext();
    virtual bool goBack();
    virtual void updateButtons();

    // Escape and the title bar's close go through the page's canCancel too.
    void reject() override;

    PageContainer* pageContainer() const { return m_pages; }
    Button* backButton() const { return m_back; }
    Button* nextButton() const { return m_next; }
    Button* cancelButton() const { return m_cancel; }

private:
    void createButtons();

    PageContainer* m_pages = nullptr;
    LabelDivider* m_divider = nullptr;
    Button* m_back = nullptr;
    Button* m_next = nullptr;
    Button* m_cancel = nullptr;
    bool m_direction = true;
};

}  // namespace vorn::gui::wx
