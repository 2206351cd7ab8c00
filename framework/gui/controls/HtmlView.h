#pragma once
// The framework's HTML view: the toolkit's HTML window with the framework's
// link rules (web and mail links leave the program, every other link loads
// in the view), a page setter, a signal for callers that take clicked links
// over, and the measuring that sizes popups to their content. GUI thread
// only.

#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/html/htmlwin.h>

#include <functional>
#include <memory>

namespace vorn::gui::wx {

class ScrollBarOverride;
using NativeScrollBarPainter = ScrollBarOverride;

// Where links that leave the program go. The default opens web links with
// the toolkit's default browser and mail links with the desktop's opener,
// started from an argument vector; tests install their own.
class LinkLauncher {
public:
    virtual ~LinkLauncher() = default;
    virtual void openInBrowser(const String& url);
    // done, when given, is called later on the GUI thread with whether the
    // opener did its work: false when it is not installed, cannot start or
    // ends with a failure status (it found nothing to open the file with).
    virtual void openWithDesktop(const String& url, std::function<void(bool opened)> done = {});

    static LinkLauncher& current();
    // Installs launcher (null restores the default); returns the one it
    // replaced (null for the default). The caller keeps ownership.
    static LinkLauncher* install(LinkLauncher* launcher);
};

class HtmlView : public wxHtmlWindow {
public:
    // The style goes through the application's theme border rule. Under a
    // colour theme the view keeps a scroll-bar painter that follows its
    // scroll state; it goes before the toolkit window.
    HtmlView(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxHW_SCROLLBAR_NEVER,
             const wxString& name = wxS("htmlWindow"));
    // Any id, the default place and size.
    HtmlView(wxWindow* parent, long style, const wxString& name);
    ~HtmlView() override;

    // Null without a colour theme when the view was made.
    NativeScrollBarPainter* scrollBarPainter() const { return m_painter.get(); }

    // With a painter the bars are repainted by it (unless the view is
    // frozen) rather than refreshed by the toolkit.
    void SetScrollbar(int orientation, int position, int thumbSize, int range, bool refresh = true) override;
    void SetScrollPos(int orientation, int position, bool refresh = true) override;

    void setPage(const String& html);
    // Forgets the location of an earlier page, so that relative links no
    // longer resolve against its folder.
    void resetLocation();

    // The page laid out at that width: false without a page; else the
    // content's width (never more than its widest possible width) and height.
    bool measure(int width, int& contentWidth, int& contentHeight);

    // With a slot connected, a clicked link's target goes here instead of
    // the link rules.
    Signal<const String&> linkClicked;

protected:
    // Targets beginning "http" go to the browser, "mailto" to the desktop's
    // opener (both prefixes exact, case-sensitive); any other loads here.
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
    // Also gives the tip's text to the scroll target when that is another
    // window, so that the tip shows over the whole view.
    void DoSetToolTip(wxToolTip* tip) override;

private:
    void attachPainter();
    void repaintBars();

    std::unique_ptr<NativeScrollBarPainter> m_painter;
};

}  // namespace vorn::gui::wx
