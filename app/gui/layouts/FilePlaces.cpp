#include "app/gui/layouts/FilePlaces.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <atomic>

namespace vorn::layouts {

using namespace gui::wx;

namespace {

std::atomic<int> g_liveThreads{0};

// The picture of a themed icon name at the list's size; empty when the
// theme has none.
Icon themedIcon(const String& name) {
    if (name.empty()) return Icon();
    const wxBitmap bitmap = wxArtProvider::GetBitmap(name, wxART_LIST, wxSize(16, 16));
    return bitmap.IsOk() ? Icon(bitmap) : Icon();
}

bool samePath(const String& a, const String& b) { return !a.empty() && !b.empty() && isSameFile(a, b); }

}  // namespace

// ---- items and their traits -------------------------------------------------------

FilePlaceItemTraits::FilePlaceItemTraits() {
    Column& column = addColumn(tr("Places"));
    column.showIcon = true;
    column.displayTextFunction = &FilePlaceItemTraits::displayText;
    column.toolTipFunction = [](const FilePlaceItemPtr& item) { return item ? item->folder.path() : String(); };
    column.roleData[IconRole] = [](const FilePlaceItemPtr& item) {
        return item && item->icon.hasSource() ? Variant(item->icon) : Variant();
    };
}

String FilePlaceItemTraits::displayText(const FilePlaceItemPtr& item) {
    if (!item) return String();
    return item->name.empty() ? item->folder.displayName() : item->name;
}

String placeIconName(const ShellPath& folder) {
    const String path = folder.path();
    if (path.empty() || !directoryExists(path)) return String();
    if (path == String("/")) return String("computer");
    if (samePath(path, specialFolder(4))) return String("folder-documents");
    const String home = String(wxGetHomeDir());
    if (samePath(path, joinPath(home, String("Desktop")))) return String("user-desktop");
    if (samePath(path, home)) return String("user-home");
    return String("folder");
}

// ---- the icon thread ----------------------------------------------------------------

FilePlacesIconThread::FilePlacesIconThread() : Thread(String("Icons Thread")) {
    ++g_liveThreads;
    finished.connect([this] { dispose(); }, this);
    requestDone.connect([this](RCPtr<FilePlacesIconThreadRequest> done) { complete(done); }, this);
    if (wxTheApp) {
        if (wxWindow* top = wxTheApp->GetTopWindow()) {
            GuardedPtr<FilePlacesIconThread> self(this);
            top->Bind(wxEVT_CLOSE_WINDOW, [self](wxCloseEvent& event) {
                event.Skip();
                if (FilePlacesIconThread* thread = self.get()) thread->finished();
            });
        }
    }
}

FilePlacesIconThread::~FilePlacesIconThread() {
    stopAndJoin();
    --g_liveThreads;
}

int FilePlacesIconThread::liveCount() { return g_liveThreads.load(); }

void FilePlacesIconThread::request(const FilePlaceItemPtr& item) {
    RCPtr<FilePlacesIconThreadRequest> r(new FilePlacesIconThreadRequest);
    r->item = item;
    if (FilePlaceItem* place = item.get()) place->folder.pidlCopy(r->itemId);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(r);
    }
    m_wake.notify_all();
}

void FilePlacesIconThread::stop() {
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_wake.notify_all();
}

void FilePlacesIconThread::release() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releasing = true;
    }
    m_wake.notify_all();
}

void FilePlacesIconThread::run() {
    GuardedPtr<FilePlacesIconThread> self(this);
    while (isRunning()) {
        RCPtr<FilePlacesIconThreadRequest> next;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return !m_queue.empty() || m_releasing || !isRunning(); });
            if (m_releasing || !isRunning()) break;
            next = m_queue.front();
            m_queue.pop_front();
        }
        next->iconName = placeIconName(ShellPath(next->itemId));
        postDelegate([self, next] {
            if (FilePlacesIconThread* thread = self.get()) thread->requestDone(next);
        });
    }
    postDelegate([self] {
        if (FilePlacesIconThread* thread = self.get()) thread->finished();
    });
}

void FilePlacesIconThread::complete(const RCPtr<FilePlacesIconThreadRequest>& done) {
    FilePlaceItem* item = done->item.get();
    if (!item) return;
    item->icon = themedIcon(done->iconName);
    iconLoaded(done->item);
}

void FilePlacesIconThread::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    wxBusyCursor busy;
    release();
    stopAndJoin();
    // Later: this runs inside one of the thread's own signals.
    GuardedPtr<FilePlacesIconThread> self(this);
    postDelegate([self] { delete self.get(); });
}

// ---- the places list ------------------------------------------------------------------

FilePlacesPanel::FilePlacesPanel(wxWindow* parent)
    : AbstractModelGrid(parent, new gui::GridAxisAutoVariable(), wxVSCROLL | wxHSCROLL | wxBORDER_NONE) {
    setModel(&m_places);
    m_renderer = createTraitsRenderer(&m_places);
    setDefaultRenderer(m_renderer.get(), true);
    createHeaderView();
    setSelectionUnit(1);
    clicked.connect([this](ModelIndex index) { choose(index); }, this);

    auto* thread = new FilePlacesIconThread;
    m_thread = thread;
    thread->iconLoaded.connect([this](FilePlaceItemPtr) { m_places.notifyAllChanged(); }, this);
    thread->start();

    setShowToolTips(true);
    setTrackHotCell(true);
}

FilePlacesPanel::~FilePlacesPanel() {
    // Joined, not only let go: the thread ends after the icon it is looking
    // up, and a program that ends before its next event loop pass would
    // otherwise see it post to a toolkit being torn down. The thread object
    // still deletes itself from the loop, as it does when the frame closes.
    if (FilePlacesIconThread* thread = m_thread.get()) {
        thread->release();
        thread->stopAndJoin();
    }
    m_thread = nullptr;
    detachModel();
}

void FilePlacesPanel::addItem(const FilePlaceItemPtr& item) {
    m_places.insert(m_places.count(), item);
    FilePlaceItem* place = item.get();
    if (!place || place->icon.hasSource()) return;
    place->icon = findThemedPng(String("folder.png"));
    if (FilePlacesIconThread* thread = m_thread.get()) thread->request(item);
}

void FilePlacesPanel::addPlace(const String& name, const ShellPath& folder, const Icon& icon) {
    addItem(FilePlaceItemPtr(new FilePlaceItem(name, folder, icon)));
}

void FilePlacesPanel::clearPlaces() { m_places.clear(); }

void FilePlacesPanel::choose(const ModelIndex& index) {
    if (index.row() < 0 || index.row() >= m_places.count()) return;
    const FilePlaceItemPtr item = m_places.items[static_cast<std::size_t>(index.row())];
    if (FilePlaceItem* place = item.get()) {
        const ShellPath folder = place->folder;
        GuardedPtr<FilePlacesPanel> self(this);
        placeChosen(folder);
        if (!self.get()) return;
    }
    clearSelection();
}

void FilePlacesPanel::onCellMouseDown(GridCellEvent& event) {
    GuardedPtr<FilePlacesPanel> self(this);
    AbstractModelGrid::onCellMouseDown(event);
    if (self.get()) clearSelection();
}

void FilePlacesPanel::onCellClick(GridCellEvent& event) {
    GuardedPtr<FilePlacesPanel> self(this);
    AbstractModelGrid::onCellClick(event);
    if (self.get()) clearSelection();
}

void FilePlacesPanel::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        if (!selection().isEmpty()) choose(selection().front());
        return;
    }
    AbstractModelGrid::onKeyDown(event);
}

void FilePlacesPanel::onKeyUp(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // The grid's own activation on Enter would choose the place twice.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return;
    AbstractModelGrid::onKeyUp(event);
}

}  // namespace vorn::layouts
