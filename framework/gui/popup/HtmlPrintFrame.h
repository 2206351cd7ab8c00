#pragma once
// A report window: shows a generated HTML document and lets the user print
// it, preview it, set up the page, copy it as text or HTML and save it. The
// document copied, saved and printed may differ from the one shown. All
// frames share one printer set-up.
#include "framework/core/String.h"
#include "framework/gui/shell/Frame.h"

class wxBoxSizer;
class wxHtmlEasyPrinting;

namespace vorn::gui::wx {

class Button;
class HtmlView;
class MenuPopup;

// Where a report is saved to and how a failed save is told; tests install
// their own.
class HtmlSaveChooser {
public:
    virtual ~HtmlSaveChooser() = default;
    // The chosen path, or empty when the user cancelled.
    virtual String choosePath(wxWindow* parent);
    virtual void reportError(wxWindow* parent, const String& message);

    static HtmlSaveChooser& current();
    // Installs chooser (null restores the default); returns the one it
    // replaced (null for the default). The caller keeps ownership.
    static HtmlSaveChooser* install(HtmlSaveChooser* chooser);
};

class HtmlPrintFrame : public Frame {
public:
    HtmlPrintFrame(wxWindow* parent, const String& title);
    ~HtmlPrintFrame() override;

    // An empty output takes the displayed document.
    void setHtml(const String& displayHtml, const String& outputHtml = String());

    // The actions of the buttons and menus.
    void pageSetup();
    void preview();
    void print();
    void copyText();
    void copyHtml();
    // Asks for a path and saves; a failed save is reported.
    void saveHtml();
    // Writes the output document in the ANSI code page (Windows-1252:
    // characters outside it do not survive); false with the reason in error.
    bool saveHtmlTo(const String& path, String& error) const;

    // The menus as the frame shows them (built, not shown).
    MenuPopup* buildContextMenu();
    MenuPopup* buildViewMenu();

    HtmlView* view() const { return m_view; }
    const String& displayHtml() const { return m_displayHtml; }
    const String& outputHtml() const { return m_outputHtml; }
    Button* pageSetupButton() const { return m_pageSetup; }
    Button* previewButton() const { return m_preview; }
    Button* printButton() const { return m_print; }
    Button* closeButton() const { return m_close; }

    // The one printing object of the process, "Printing".
    static wxHtmlEasyPrinting& printing();

private:
    void onClose(wxCloseEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void onViewRightUp(wxMouseEvent& event);

    wxBoxSizer* m_contentSizer = nullptr;
    HtmlView* m_view = nullptr;
    String m_displayHtml;
    String m_basePath;
    String m_outputHtml;
    Button* m_pageSetup = nullptr;
    Button* m_preview = nullptr;
    Button* m_print = nullptr;
    Button* m_close = nullptr;
};

}  // namespace vorn::gui::wx
