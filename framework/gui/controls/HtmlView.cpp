/*
 * Shows HTML in the toolkit's window and decides where a clicked link goes: to the linkClicked
 * signal if it has live slots, otherwise by prefix to the current LinkLauncher or back to the
 * toolkit. Scroll changes pass through two overridden setters, which store the new state in the
 * toolkit first and then let the painter redraw from the window. The launcher is one pointer
 * shared by the whole program and read at each click, so an installed launcher takes effect at
 * once and must stay alive until it is replaced.
 */
#include "framework/gui/controls/HtmlView.h"

#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/grids/ScrollBarOverride.h"
#include "framework/gui/shell/App.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/services/system/Process.h"

#include <wx/tooltip.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>

namespace vorn::gui::wx {

namespace {

// Returns a reference to the pointer itself, so install can swap the very slot that current reads.
// Null stands for the default launcher.
LinkLauncher*& installedLauncher() {
    static LinkLauncher* launcher = nullptr;
    return launcher;
}

}  // namespace

void LinkLauncher::openInBrowser(const String& url) { wxLaunchDefaultBrowser(url, 0); }

void LinkLauncher::openWithDesktop(const String& url, std::function<void(bool opened)> done) {
    const std::vector<std::string> command = platform::desktopOpenCommand(toNativePath(url));
    std::vector<String> arguments;
    for (const std::string& argument : command) arguments.push_back(fromNativePath(argument));
    // The link is one argument of the opener, never a command line. The
    // opener is not waited for (it may stay while what it started runs);
    // its end is told to the caller that asked.
    const bool installed = !command.empty() && (command.front().find('/') != std::string::npos ||
                                                !platform::findProgramOnPath(command.front()).empty());
    // An opener given with a slash is not looked up here; a bare name has to be on PATH. An empty
    // command also ends here, hence the check before arguments.front().
    if (!installed) {
        logging::warning(String("Cannot start \"") + (arguments.empty() ? String() : arguments.front()) + String("\": it is not installed (not found on PATH)"));
        // Posted, not called directly, so done runs after this function has returned, as it does
        // when the opener starts.
        if (done) postDelegate(std::move(done), false);
        return;
    }
    // The callback holds a copy of done because the catch below still needs the original if the
    // start throws. It is mutable so that its copy can be moved out.
    try {
        // What done holds is moved on to the GUI thread, so it is not
        // destroyed on the waiting thread.
        startDetachedProcess(arguments, [done, opener = command.front()](bool succeeded) mutable {
            if (!succeeded)
                logging::warning(String("\"") + fromNativePath(opener) + String("\" could not open the file"));
            if (done) postDelegate(std::move(done), succeeded);
        });
    } catch (const std::exception&) {
        if (done) postDelegate(std::move(done), false);
    }
}

LinkLauncher& LinkLauncher::current() {
    static LinkLauncher defaultLauncher;
    LinkLauncher* installed = installedLauncher();
    return installed ? *installed : defaultLauncher;
}

// Passing the returned pointer back undoes the call: the first install returns null, and
// install(null) brings the default back.
LinkLauncher* LinkLauncher::install(LinkLauncher* launcher) { return std::exchange(installedLauncher(), launcher); }

HtmlView::HtmlView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name)
    : wxHtmlWindow(parent, id, position, size, App::adjustBorderForThemeDefault(style), name) {
    attachPainter();
}

HtmlView::HtmlView(wxWindow* parent, long style, const wxString& name)
    : HtmlView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, name) {}

// reset clears the pointer before it deletes the painter, so a handler that runs during the
// deletion finds null and leaves the painter alone.
HtmlView::~HtmlView() { m_painter.reset(); }

void HtmlView::attachPainter() {
    // Tested once, at construction: a theme set later gives an existing view no painter.
    if (!App::hasColourTheme()) return;
    m_painter = std::make_unique<NativeScrollBarPainter>(this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_painter) m_painter->endTracking();
    });
}

void HtmlView::repaintBars() {
    if (!m_painter || IsFrozen()) return;
    m_painter->updateFromWindow();
    Refresh(false);
}

void HtmlView::SetScrollbar(int orientation, int position, int thumbSize, int range, bool refresh) {
    if (!m_painter) {
        wxHtmlWindow::SetScrollbar(orientation, position, thumbSize, range, refresh);
        return;
    }
    // The toolkit is told not to refresh, whatever the caller asked for, so that it does not draw
    // its own bar where the painter draws.
    wxHtmlWindow::SetScrollbar(orientation, position, thumbSize, range, false);
    if (range > 0) repaintBars();
}

void HtmlView::SetScrollPos(int orientation, int position, bool refresh) {
    if (!m_painter) {
        wxHtmlWindow::SetScrollPos(orientation, position, refresh);
        return;
    }
    wxHtmlWindow::SetScrollPos(orientation, position, false);
    repaintBars();
}

void HtmlView::setPage(const String& html) { SetPage(html); }

void HtmlView::resetLocation() { m_FS->ChangePathTo(wxString()); }

bool HtmlView::measure(int width, int& contentWidth, int& contentHeight) {
    wxHtmlContainerCell* root = GetInternalRepresentation();
    if (!root) return false;
    // This lays out the live page, not a copy, so the page keeps this width until its next layout.
    root->Layout(width);
    // If the root is 400 wide after a layout at 400 but its unwrapped content needs only 120, the
    // result is 120.
    contentWidth = std::min(root->GetWidth(), root->GetMaxTotalWidth());
    contentHeight = root->GetHeight();
    return true;
}

void HtmlView::OnLinkClicked(const wxHtmlLinkInfo& link) {
    const String href(link.GetHref());
    if (linkClicked.hasLiveSlots()) {
        linkClicked(href);
        return;
    }
    if (href.StartsWith(wxS("http"))) {
        LinkLauncher::current().openInBrowser(href);
    } else if (href.StartsWith(wxS("mailto"))) {
        LinkLauncher::current().openWithDesktop(href);
    } else {
        wxHtmlWindow::OnLinkClicked(link);
    }
}

void HtmlView::DoSetToolTip(wxToolTip* tip) {
    // Read before the base call, which takes ownership of the tip. A null tip becomes the empty
    // text.
    const wxString text = tip ? tip->GetTip() : wxString();
    wxHtmlWindow::DoSetToolTip(tip);
    wxWindow* target = GetTargetWindow();
    // The target gets the text and not the pointer, because each window owns and deletes its own
    // tip object.
    if (target && target != this) target->SetToolTip(text);
}

}  // namespace vorn::gui::wx
