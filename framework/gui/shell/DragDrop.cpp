#include "framework/gui/shell/DragDrop.h"

#include "framework/core/Exception.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vorn::gui::wx {

namespace {
// More windows than ever hold the pointer one under another.
constexpr int kMaxCaptureHolders = 8;

// One look for the window under a point: wxFindWindowAtPoint's walk, with
// the screen origin of each parent's client area asked for once.
class WindowFinder {
public:
    explicit WindowFinder(const wxPoint& point) : m_point(point) {}

    wxWindow* find(wxWindow* window) {
        if (!window->IsShown()) return nullptr;
#if wxUSE_NOTEBOOK
        // Every page of a notebook says it is shown; the selected one is
        // the one on the screen.
        if (auto* book = dynamic_cast<wxNotebook*>(window)) {
            const int selected = book->GetSelection();
            if (selected >= 0)
                if (wxWindow* page = book->GetPage(std::size_t(selected)))
                    if (wxWindow* found = find(page)) return found;
        }
#endif
        const wxWindowList& children = window->GetChildren();
        for (auto node = children.GetLast(); node; node = node->GetPrevious())
            if (wxWindow* found = find(node->GetData())) return found;
        wxPoint at = window->GetPosition();
        if (!window->IsTopLevel() && window->GetParent()) at = toScreen(window->GetParent(), at);
        return wxRect(at, window->GetSize()).Contains(m_point) ? window : nullptr;
    }

private:
    // A client point of the parent on the screen: its origin plus the
    // point, except where the parent mirrors its client area.
    wxPoint toScreen(wxWindow* parent, const wxPoint& point) {
        if (parent->GetLayoutDirection() == wxLayout_RightToLeft) return parent->ClientToScreen(point);
        for (const auto& [window, origin] : m_origins)
            if (window == parent) return origin + point;
        const wxPoint origin = parent->ClientToScreen(wxPoint(0, 0));
        m_origins.emplace_back(parent, origin);
        return origin + point;
    }

    wxPoint m_point;
    std::vector<std::pair<wxWindow*, wxPoint>> m_origins;
};
}  // namespace

wxWindow* windowAtScreenPoint(const wxPoint& screen) {
    WindowFinder finder(screen);
    // Windows made last are the likeliest on top.
    for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious())
        if (wxWindow* found = finder.find(node->GetData())) return found;
    return nullptr;
}

wxDEFINE_EVENT(EVT_DRAG_ENTER, DragDropEvent);
wxDEFINE_EVENT(EVT_DRAG_LEAVE, DragDropEvent);
wxDEFINE_EVENT(EVT_DRAG_OVER, DragDropEvent);
wxDEFINE_EVENT(EVT_DRAG_DROP, DragDropEvent);

wxBEGIN_EVENT_TABLE(DragEventHandler, wxEvtHandler)
    EVT_MOTION(DragEventHandler::onMotion)
    EVT_LEFT_UP(DragEventHandler::onButtonUp)
    EVT_MIDDLE_UP(DragEventHandler::onButtonUp)
    EVT_RIGHT_UP(DragEventHandler::onButtonUp)
    EVT_LEFT_DCLICK(DragEventHandler::onDoubleClick)
    EVT_MIDDLE_DCLICK(DragEventHandler::onDoubleClick)
    EVT_RIGHT_DCLICK(DragEventHandler::onDoubleClick)
    EVT_MOUSE_CAPTURE_LOST(DragEventHandler::onCaptureLost)
    EVT_KEY_UP(DragEventHandler::onKeyUp)
wxEND_EVENT_TABLE()

bool IDragHandler::isDragging() const { return DragEventHandler::instance().handler() == this; }

bool IDragSource::hasFormat(const String& formatName) {
    wxDataObject* data = dataObject();
    if (!data) return false;
    return data->IsSupported(wxDataFormat(wxString(formatName)), wxDataObject::Get);
}

DragEventHandler& DragEventHandler::instance() {
    static DragEventHandler tracker;
    return tracker;
}

DragEventHandler::DragEventHandler() : m_timer(this, -1) {
    Bind(wxEVT_TIMER, &DragEventHandler::onTimer, this);
    // GTK hands keys to the focused window, which need not be the top
    // window the tracker sits on; the char hook reaches the top window
    // from any focused child, so Escape works wherever the focus is.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        event.Skip();
        if (m_handler && event.GetKeyCode() == WXK_ESCAPE) onKeyUp(event);
    });
}

DragEventHandler::~DragEventHandler() {
    m_timer.Stop();
    stopWatchingSecondPress();
    if (m_dropTarget) m_dropTarget->Unbind(wxEVT_DESTROY, &DragEventHandler::onTargetDestroyed, this);
}

wxSize DragEventHandler::dragDistance() {
    const int x = std::abs(wxSystemSettings::GetMetric(wxSYS_DRAG_X));
    const int y = std::abs(wxSystemSettings::GetMetric(wxSYS_DRAG_Y));
    return {std::max(x, kMinDragDistance), std::max(y, kMinDragDistance)};
}

double DragEventHandler::elapsedMs() const {
    return static_cast<double>(m_stopwatch.TimeInMicro().GetValue()) / 1000.0 + m_elapsedOffset;
}

namespace {

bool isRunningModal(const wxWindow* window) {
    const auto* dialog = dynamic_cast<const wxDialog*>(window);
    return dialog && dialog->IsModal();
}

// The innermost running modal dialog; null when none runs.
wxWindow* innermostModalDialog() {
    wxWindow* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (isRunningModal(window)) found = window;
    return found;
}

}  // namespace

// While a modal dialog runs, the windows behind it (the application's top
// window among them) get no pointer input: a capture there never sees the
// release and keeps every click from the dialog. A press in the dialog (or
// in a window it owns) is tracked on the dialog itself.
wxWindow* DragEventHandler::trackingWindowFor(IDragHandler* handler) {
    auto* window = dynamic_cast<wxWindow*>(handler);
    for (wxWindow* w = window; w; w = w->GetParent())
        if (isRunningModal(w)) return w;
    if (!window)
        if (wxWindow* modal = innermostModalDialog()) return modal;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void DragEventHandler::startDrag(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source) {
    if (m_handler || !handler) return;
    wxWindow* top = trackingWindowFor(handler);
    if (!top) return;
    stopWatchingSecondPress();
    for (wxEvtHandler* h = top->GetEventHandler(); h; h = h->GetNextHandler())
        if (h == this) throw Exception("Drag event handler already registered with window");
    m_handler = handler;
    m_info.source = source;
    m_info.button = button;
    m_info.mouseEvent = nullptr;
    m_info.moved = false;
    m_info.started = false;
    m_window = top;
    m_info.position = start;
    m_info.startPosition = start;
    top->PushEventHandler(this);
    // The drag takes the pointer over from the window that caught the press
    // (a grid holds it from its button down). Kept on the toolkit's stack
    // under the drag's own capture, that window would get the pointer back
    // at a release it never sees, and the toolkit's grab stayed with it: every
    // later click anywhere in the program went to it.
    for (int i = 0; i < kMaxCaptureHolders; ++i) {
        wxWindow* holder = wxWindow::GetCapture();
        if (!holder || holder == top) break;
        holder->ReleaseMouse();
    }
    if (!top->HasCapture()) top->CaptureMouse();
    m_stopwatch.Start();
    m_elapsedOffset = 0;
    if (!handler->isImmediateDrag(start)) m_timer.Start(kTickMs);
}

void DragEventHandler::checkDragStart(const wxPoint& point) {
    if (!m_handler) return;
    bool started = m_handler->isImmediateDrag(m_info.position);
    if (!started) {
        if (elapsedMs() < kStartDelayMs) return;
        const wxSize distance = dragDistance();
        started = std::abs(point.x - m_info.startPosition.x) >= distance.x ||
                  std::abs(point.y - m_info.startPosition.y) >= distance.y;
    }
    m_info.started = started;
    if (started) {
        setDropTarget(windowAtScreenPoint(m_info.position));
        m_handler->onDragStart(m_info.position);
    }
}

wxPoint DragEventHandler::toScreen(const wxMouseEvent& event) const {
    wxWindow* window = m_window.get();
    return window ? window->ClientToScreen(event.GetPosition()) : event.GetPosition();
}

void DragEventHandler::releaseCapture() {
    wxWindow* window = m_window.get();
    if (window && window->HasCapture()) window->ReleaseMouse();
}

void DragEventHandler::onMotion(wxMouseEvent& event) {
    if (!m_handler) {
        event.Skip();
        return;
    }
    m_info.mouseEvent = &event;
    if (wxWindow::GetCapture() != m_window.get()) {
        finishDrag(false);
        m_info.mouseEvent = nullptr;
        return;
    }
    m_info.position = toScreen(event);
    if (m_info.started) {
        m_info.moved = true;
        m_handler->onDragMove(m_info.position);
        // The handler may have ended the drag from inside its move.
        if (m_handler) setDropTarget(windowAtScreenPoint(m_info.position));
    } else {
        checkDragStart(toScreen(event));
    }
    m_info.mouseEvent = nullptr;
}

void DragEventHandler::onButtonUp(wxMouseEvent& event) {
    if (!m_handler) {
        event.Skip();
        return;
    }
    m_info.mouseEvent = &event;
    if (m_info.button == 0 || event.GetButton() == m_info.button) {
        releaseCapture();
        finishDrag(false);
    }
    m_info.mouseEvent = nullptr;
}

// The toolkit sends a double click's second press before the double click
// itself, so the drag that press began holds the capture when the double
// click comes: the window under the pointer gets it, as it would uncaptured.
void DragEventHandler::onDoubleClick(wxMouseEvent& event) {
    wxWindow* window = m_window.get();
    if (!m_handler || !window) {
        event.Skip();
        return;
    }
    const wxPoint screen = toScreen(event);
    wxWindow* target = handlerWindowAt(m_handler, screen);
    if (!target || target == window) {
        event.Skip();
        return;
    }
    wxMouseEvent forwarded(event);
    forwarded.SetPosition(target->ScreenToClient(screen));
    forwarded.SetEventObject(target);
    forwarded.SetId(target->GetId());
    target->GetEventHandler()->ProcessEvent(forwarded);
}

// The handler's own window where it lies under the point: the windows at a
// point are found without their stacking, so a floating window's child may
// hide under another window's.
wxWindow* DragEventHandler::handlerWindowAt(IDragHandler* handler, const wxPoint& screen) {
    auto* window = dynamic_cast<wxWindow*>(handler);
    if (window && window->IsShownOnScreen() && window->GetScreenRect().Contains(screen)) return window;
    return windowAtScreenPoint(screen);
}

void DragEventHandler::watchSecondPress(wxWindow* top, wxWindow* clicked, const wxPoint& screen) {
    stopWatchingSecondPress();
    if (!top || !clicked || clicked == top) return;
    m_clickTop = top;
    m_clicked = clicked;
    m_clickAt = screen;
    m_clickTime = wxGetLocalTimeMillis();
    top->Bind(wxEVT_LEFT_DOWN, &DragEventHandler::onSecondPress, this);
}

void DragEventHandler::stopWatchingSecondPress() {
    if (wxWindow* top = m_clickTop.get()) top->Unbind(wxEVT_LEFT_DOWN, &DragEventHandler::onSecondPress, this);
    m_clickTop = nullptr;
    m_clicked = nullptr;
}

void DragEventHandler::onSecondPress(wxMouseEvent& event) {
    event.Skip();
    wxWindow* top = m_clickTop.get();
    wxWindow* clicked = m_clicked.get();
    const wxPoint first = m_clickAt;
    const wxLongLong elapsed = wxGetLocalTimeMillis() - m_clickTime;
    stopWatchingSecondPress();
    if (!top || !clicked) return;
    const wxPoint screen = top->ClientToScreen(event.GetPosition());
    if (!clicked->IsShownOnScreen() || !clicked->GetScreenRect().Contains(screen)) return;
    const int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const int dx = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_X), kMinDragDistance);
    const int dy = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_Y), kMinDragDistance);
    if (elapsed > (interval > 0 ? interval : 500) || std::abs(screen.x - first.x) > dx || std::abs(screen.y - first.y) > dy)
        return;
    event.Skip(false);
    wxMouseEvent dclick(event);
    dclick.SetEventType(wxEVT_LEFT_DCLICK);
    dclick.SetPosition(clicked->ScreenToClient(screen));
    dclick.SetEventObject(clicked);
    dclick.SetId(clicked->GetId());
    clicked->GetEventHandler()->ProcessEvent(dclick);
}

void DragEventHandler::onKeyUp(wxKeyEvent& event) {
    m_info.mouseEvent = nullptr;
    if (!m_handler || event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    releaseCapture();
    finishDrag(true);
}

void DragEventHandler::onCaptureLost(wxMouseCaptureLostEvent&) {
    m_info.mouseEvent = nullptr;
    if (m_handler) finishDrag(true);
}

void DragEventHandler::onTimer(wxTimerEvent&) { tick(); }

void DragEventHandler::tick() {
    if (!m_handler) {
        m_timer.Stop();
        return;
    }
    if (elapsedMs() > kStartDelayMs) {
        m_timer.Stop();
        if (!m_info.started) checkDragStart(wxGetMousePosition());
    }
}

void DragEventHandler::finishDrag(bool cancelled) {
    m_timer.Stop();
    wxWindow* window = m_window.get();
    if (!window) return;
    if (window->HasCapture()) window->ReleaseMouse();
    window->PopEventHandler(false);
    m_window = nullptr;

    IDragHandler* handler = m_handler;
    bool notDropped = true;
    if (m_info.started) {
        m_info.started = false;
        notDropped = !handler->onDrop(cancelled, m_info.position);
    } else if (!cancelled) {
        if (m_info.button == 1) watchSecondPress(window, handlerWindowAt(handler, m_info.position), m_info.position);
        handler->onClick(m_info.position);
    }
    setDropTarget(nullptr);
    if (IDragSource* source = m_info.source) {
        m_info.source = nullptr;
        source->onDragSourceEnd(notDropped);
    }
    handler->onDragEnd(notDropped, m_info.position);
    m_handler = nullptr;
    m_info.button = -1;
}

void DragEventHandler::setDropTarget(wxWindow* window) {
    if (window == m_dropTarget) return;
    if (wxWindow* old = m_dropTarget) {
        old->Unbind(wxEVT_DESTROY, &DragEventHandler::onTargetDestroyed, this);
        DragDropEvent leave(&m_info, EVT_DRAG_LEAVE);
        leave.SetEventObject(old);
        m_dropTarget = nullptr;
        old->GetEventHandler()->ProcessEvent(leave);
    }
    m_dropTarget = window;
    if (window) {
        DragDropEvent enter(&m_info, EVT_DRAG_ENTER);
        enter.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(enter);
        // The target may have gone away while handling the enter.
        if (m_dropTarget == window) window->Bind(wxEVT_DESTROY, &DragEventHandler::onTargetDestroyed, this);
    }
}

void DragEventHandler::onTargetDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == m_dropTarget) m_dropTarget = nullptr;
}

void startDrag(IDragHandler* handler, int button, const wxPoint& start, IDragSource* source) {
    DragEventHandler::instance().startDrag(handler, button, start, source);
}

void endDrag() {
    DragEventHandler& tracker = DragEventHandler::instance();
    if (tracker.handler()) tracker.finishDrag(false);
}

bool transferData(wxDataObject* from, wxDataObject* to) {
    if (!from || !to) return false;
    const size_t count = from->GetFormatCount(wxDataObject::Get);
    if (count == 0) return false;
    std::vector<wxDataFormat> offered(count);
    from->GetAllFormats(offered.data(), wxDataObject::Get);
    const wxDataFormat preferred = to->GetPreferredFormat(wxDataObject::Set);
    wxDataFormat format;
    bool found = false;
    for (const wxDataFormat& f : offered)
        if (f == preferred) {
            format = f;
            found = true;
        }
    if (!found) {
        const size_t acceptedCount = to->GetFormatCount(wxDataObject::Set);
        std::vector<wxDataFormat> accepted(acceptedCount);
        if (acceptedCount) to->GetAllFormats(accepted.data(), wxDataObject::Set);
        for (const wxDataFormat& f : offered) {
            for (const wxDataFormat& a : accepted)
                if (a == f) {
                    format = f;
                    found = true;
                    break;
                }
            if (found) break;
        }
    }
    if (!found) return false;
    const size_t size = from->GetDataSize(format);
    std::vector<char> buffer(size + 1);
    if (!from->GetDataHere(format, buffer.data())) return false;
    return to->SetData(format, size, buffer.data());
}

int mouseButtonOf(const wxMouseEvent& event) {
    if (event.LeftIsDown()) return 1;
    if (event.MiddleIsDown()) return 2;
    if (event.RightIsDown()) return 3;
    return 0;
}

}  // namespace vorn::gui::wx
