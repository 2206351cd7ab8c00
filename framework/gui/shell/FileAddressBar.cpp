/*
 * Draws the current folder as a row of clickable crumbs that can turn into a text field, with
 * sub-folder menus, a drop-down list and suggestions for typed paths. Two workers run
 * enumerateFolders in the background and announce an id when done; the private part fetches the
 * items with takeResults only if that id is still the one it last asked for. Choices made in the
 * field, the list or the crumbs end in selectPath, which rebuilds the crumbs and then signals. Hit
 * testing and painting both run layout first, so they agree on where the crumbs are.
 */
#include "framework/gui/shell/FileAddressBar.h"

#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"
#include "framework/gui/popup/PlacePopupWindow.h"
#include "framework/gui/popup/ScrolledMenu.h"
#include "framework/gui/shell/App.h"

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>

namespace vorn::gui::wx {

namespace {

// These widths also stand as plain numbers further down: the crumbs start at 19 + 12 = 31, which
// hitTest writes as 31, and onPaint puts the root arrow at 23, inside the strip from 19 to 30.
// Change them together.
constexpr int kIconWidth = 19;
constexpr int kRootArrowWidth = 12;
constexpr int kDropWidth = 15;
constexpr int kIndentPerLevel = 12;

// The one folder picture of this platform's shell; made on the GUI thread
// only, since the toolkit's art is not thread-safe.
wxBitmap folderIcon() {
    static wxBitmap icon = wxArtProvider::GetBitmap(wxART_FOLDER, wxART_MENU, wxSize(16, 16));
    return icon;
}

// Comparing calls name(), which caches the label in the item. Copies carry the label along, so one
// looked up during the worker's sort is not looked up again after takeResults.
bool lessByLabel(const std::unique_ptr<FileAddressBarItem>& a, const std::unique_ptr<FileAddressBarItem>& b) {
    return wxString(a->name()).CmpNoCase(wxString(b->name())) < 0;
}

// Folders that are or hold file-system folders; hidden ones stay out as in
// a file manager's default view.
void appendSubFolders(const ShellItemId& pidl, FileAddressBarItems& out, const std::function<bool()>& cancel) {
    // A null id is treated like the desktop, here and in enumerateFolders.
    if (pidl.isNull() || pidl.isDesktop()) {
        // The desktop's one item is the file-system root.
        out.push_back(std::make_unique<FileAddressBarItem>(ShellItemId::fromPath(String("/"))));
        return;
    }
    namespace fs = std::filesystem;
    // The error_code overloads keep file-system failures from throwing on the worker thread, where
    // an escaping exception would end the process. A folder that cannot be opened adds nothing.
    std::error_code ec;
    fs::directory_iterator it(toFsPath(pidl.path()), fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        // Asked once per entry, so a huge folder can be given up midway. The entries added so far
        // stay in out; enumerateFolders then answers false and run() does not publish them.
        if (cancel && cancel()) return;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // An entry whose type cannot be read is left out and the walk goes on. The test follows
        // links, so a link to a folder is listed like a folder.
        std::error_code statError;
        if (!it->is_directory(statError)) continue;
        ShellItemId child = ShellItemId::fromPath(fromFsPath(it->path()));
        if (!child.isNull()) out.push_back(std::make_unique<FileAddressBarItem>(child));
    }
}

// The depth is given as 0 so that drawItem puts these entries at the left edge, however deep the
// folder really lies. A place that cannot be resolved is left out.
void pushSpecial(int csidl, FileAddressBarItems& front) {
    ShellItemId id;
    if (specialFolderId(csidl, id) && !id.isNull()) front.push_back(std::make_unique<FileAddressBarItem>(id, 0));
}

String trimmed(const String& text) {
    wxString s(text);
    s.Trim(true).Trim(false);
    return String(s);
}

}  // namespace

// ---- items ---------------------------------------------------------------------------------------------

FileAddressBarItem::FileAddressBarItem(const ShellItemId& id, int knownDepth) : m_pidl(id), m_depth(knownDepth) {}

// The cached path is deliberately not among the copied members: the copy builds its own ShellPath
// in the thread that first asks for it. takeResults depends on this when it copies the worker's
// items.
FileAddressBarItem::FileAddressBarItem(const FileAddressBarItem& other)
    : icon(other.icon), m_pidl(other.m_pidl), m_name(other.m_name), m_hasName(other.m_hasName), m_depth(other.m_depth) {}

FileAddressBarItem& FileAddressBarItem::operator=(const FileAddressBarItem& other) {
    if (this == &other) return *this;
    icon = other.icon;
    m_pidl = other.m_pidl;
    // The id has just changed, so a path kept from the old one would name the wrong folder. path()
    // builds a new one on the next call.
    m_hasPath = false;
    m_path = ShellPath();
    m_name = other.m_name;
    m_hasName = other.m_hasName;
    m_depth = other.m_depth;
    return *this;
}

// The cached path counts only for the thread that built it; a call from another thread replaces
// it. Nothing is locked here, so two threads must not use the same item at once.
const ShellPath& FileAddressBarItem::path() const {
    const std::thread::id here = std::this_thread::get_id();
    if (!m_hasPath || m_thread != here) {
        m_path = m_pidl.isNull() ? ShellPath() : ShellPath(m_pidl);
        m_thread = here;
        m_hasPath = true;
    }
    return m_path;
}

// A separate flag marks the name as known, so an empty name is remembered too and not looked up on
// each call.
const String& FileAddressBarItem::name() const {
    if (!m_hasName) {
        m_name = path().inFolderName();
        m_hasName = true;
    }
    return m_name;
}

// A negative depth means it has not been worked out yet; a depth given to the constructor is
// returned without building a path.
int FileAddressBarItem::depth() const {
    if (m_depth < 0) m_depth = path().getDepth();
    return m_depth;
}

namespace {

// Icon then text, indented by depth in the drop-down list.
bool drawItem(const FileAddressBarItem& item, const DrawRequest& request, const String& text, bool indent) {
    GridCellRenderInfo& info = *request.context;
    wxDC& dc = *info.dc;
    // A depth of 3 puts the row's content 2 + 12 * 3 = 38 pixels from the cell's left edge. The
    // lower bound of 0 keeps a negative depth from pulling it out of the cell.
    int x = info.cellRect.x + 2 + (indent ? kIndentPerLevel * std::max(0, item.depth()) : 0);
    if (item.icon.IsOk()) {
        dc.DrawBitmap(item.icon, x, info.cellRect.y + (info.cellRect.height - item.icon.GetHeight()) / 2, true);
        x += item.icon.GetWidth() + 4;
    }
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, x, info.cellRect.y + (info.cellRect.height - extent.y) / 2);
    return true;
}

}  // namespace

FileAddressBarItemTraits::FileAddressBarItemTraits() {
    // The same wording is produced in three places: the display function (which also serves the
    // tooltip), the drawing function and getDisplayText. A change to one has to be made in the
    // others.
    auto& column = addColumn(String());
    column.displayTextFunction = [](const FileAddressBarItem& item) { return item.path().addressBarName(); };
    column.roleTexts[ToolTipRole] = column.displayTextFunction;
    column.drawFunction = [](const FileAddressBarItem& item, const DrawRequest& request) {
        return drawItem(item, request, item.path().addressBarName(), true);
    };
}

String FileAddressBarItemTraits::getDisplayText(const FileAddressBarItem& item, int) const {
    return item.path().addressBarName();
}

FileAddressBarItemAutocompleteTraits::FileAddressBarItemAutocompleteTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const FileAddressBarItem& item) {
        // A place without a file-system path would give an empty row, so its normal name stands
        // in.
        const String path = item.fileSystemPath();
        return path.empty() ? item.path().normalName() : path;
    };
    column.roleTexts[ToolTipRole] = column.displayTextFunction;
    // The text function is captured by value, because column is a reference local to this
    // constructor while the lambda lives on in the column.
    column.drawFunction = [fn = column.displayTextFunction](const FileAddressBarItem& item, const DrawRequest& request) {
        return drawItem(item, request, fn(item), false);
    };
}

String FileAddressBarItemAutocompleteTraits::getDisplayText(const FileAddressBarItem& item, int) const {
    const String path = item.fileSystemPath();
    return path.empty() ? item.path().normalName() : path;
}

// ---- enumeration ---------------------------------------------------------------------------------------

bool enumerateFolders(const FileAddressBarRequest& request, FileAddressBarItems& out,
                      const std::function<bool()>& cancel) {
    // An empty cancel function is allowed; the enumeration then runs to its end and answers true.
    auto cancelled = [&] { return cancel && cancel(); };
    if (request.suggestion) {
        const String text = trimmed(request.text);
        const wxString w(text);
        // With nothing typed, the starting points are offered: the root, then whatever the drives
        // and network places hold. A place that cannot be resolved adds nothing.
        if (text.empty()) {
            appendSubFolders(ShellItemId::desktop(), out, cancel);
            ShellItemId id;
            if (specialFolderId(kCsidlDrives, id)) appendSubFolders(id, out, cancel);
            if (specialFolderId(kCsidlNetwork, id)) appendSubFolders(id, out, cancel);
        } else if (w.StartsWith("\\\\") || w.StartsWith("//")) {
            // Skips leading backslashes and question marks, then looks for a further backslash.
            // For \\srv the index stops at 2 and none follows, so the network places are offered;
            // \\srv\pub has one at 5, and the list stays empty.
            size_t i = 0;
            while (i < w.size() && (w[i] == '\\' || w[i] == '?')) ++i;
            if (w.find('\\', i) == wxString::npos) {
                ShellItemId id;
                if (specialFolderId(kCsidlNetwork, id)) appendSubFolders(id, out, cancel);
            }
        } else {
            ShellPath folder(text);
            if (cancelled()) return false;
            if (!folder.isValid() || folder.isFile()) {
                // Text that is not a folder yet is cut at its last separator: /home/an lists
                // /home, and the matcher narrows that by prefix. For /us the cut is at 0 and one
                // character is kept, because an empty string would lose the root. Text without a
                // separator leaves folder invalid and adds nothing.
                const size_t cut = w.find_last_of("/\\");
                folder = ShellPath();
                if (cut != wxString::npos) folder = ShellPath(String(w.substr(0, cut == 0 ? 1 : cut)));
            }
            if (folder.isValid() && !folder.isFile()) {
                ShellItemId id;
                folder.pidlCopy(id);
                appendSubFolders(id, out, cancel);
            }
        }
        return !cancelled();
    }
    if (!request.dropDown) {
        appendSubFolders(request.pidl, out, cancel);
        if (request.pidl.isNull() || request.pidl.isDesktop()) {
            ShellItemId documents;
            if (specialFolderId(kCsidlPersonal, documents) && !documents.isNull())
                out.insert(out.begin(), std::make_unique<FileAddressBarItem>(documents, 0));
        }
        return !cancelled();
    }

    // The drop-down list: special places, the ancestors, then the siblings
    // around the current folder with its own sub-folders under it.
    const ShellItemId current = request.pidl.isNull() ? ShellItemId::desktop() : request.pidl;
    ShellItemId parent = current;
    const bool atDesktop = current.isDesktop();
    FileAddressBarItems siblings, children;
    if (atDesktop) {
        appendSubFolders(current, children, cancel);
    } else {
        // parent began as a copy of current; without its last id it names the containing folder.
        // The siblings read from it normally include current itself.
        parent.removeLastId();
        appendSubFolders(current, children, cancel);
        appendSubFolders(parent, siblings, cancel);
    }
    if (cancelled()) return false;
    std::stable_sort(siblings.begin(), siblings.end(), lessByLabel);
    std::stable_sort(children.begin(), children.end(), lessByLabel);

    FileAddressBarItems list;
    list.push_back(std::make_unique<FileAddressBarItem>(current));
    for (auto& c : children) list.push_back(std::move(c));
    // The current folder's place among the sorted siblings splits them, and the duplicate entry is
    // dropped. With /a/m current, siblings k, m and x and a child c, the order becomes /a/k, /a/m,
    // /a/m/c, /a/x. A hidden current folder is not found, since appendSubFolders skips dot names;
    // the siblings are then left out.
    auto self = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s->pidl() == current; });
    if (self != siblings.end()) {
        FileAddressBarItems before;
        for (auto it = siblings.begin(); it != self; ++it) before.push_back(std::move(*it));
        for (auto it = self + 1; it != siblings.end(); ++it) list.push_back(std::move(*it));
        list.insert(list.begin(), std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()));
    }
    if (!atDesktop) {
        list.insert(list.begin(), std::make_unique<FileAddressBarItem>(parent));
        // Each shorter ancestor goes to the front, so the chain reads from the outermost folder
        // down to parent. The loop stops at the desktop or when removeLastId fails.
        ShellItemId ancestor = parent;
        while (!ancestor.isDesktop() && ancestor.removeLastId()) {
            if (cancelled()) return false;
            list.insert(list.begin(), std::make_unique<FileAddressBarItem>(ancestor));
        }
    }
    FileAddressBarItems front;
    pushSpecial(kCsidlDrives, front);
    pushSpecial(kCsidlPersonal, front);
    pushSpecial(kCsidlNetwork, front);
    list.insert(list.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    for (auto& item : list) out.push_back(std::move(item));
    return !cancelled();
}

// ---- worker --------------------------------------------------------------------------------------------

FileAddressBarThread::~FileAddressBarThread() { stopAndJoin(); }

// Only one request can wait, and a newer one replaces it. If 5 and 6 arrive while 4 is running, 4
// is given up at its next cancel test, and 5 never runs if 6 came before the worker could pick it
// up. The caller keeps the returned id to recognise its answer.
int FileAddressBarThread::submit(FileAddressBarRequest request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counter;
    if (m_counter < 0) m_counter = 0;
    request.id = m_counter;
    m_pending = std::move(request);
    m_wake.notify_all();
    return m_counter;
}

int FileAddressBarThread::submitFolder(const ShellItemId& pidl) {
    FileAddressBarRequest request;
    request.pidl = pidl;
    request.dropDown = true;
    return submit(std::move(request));
}

int FileAddressBarThread::submitText(const String& text) {
    FileAddressBarRequest request;
    request.text = text;
    request.suggestion = true;
    return submit(std::move(request));
}

// Answers false unless id is the request the worker took up last and has finished, so a late
// signal cannot deliver another request's items. The items are copied, which leaves the published
// set in place and the worker's path caches behind.
bool FileAddressBarThread::takeResults(int id, FileAddressBarItems& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (id != m_current || m_busy) return false;
    out.clear();
    for (const auto& item : m_published) out.push_back(std::make_unique<FileAddressBarItem>(*item));
    return true;
}

// Drops a request that is still waiting. One already being worked on goes on, because its cancel
// test reacts to a newer waiting id or to the thread stopping.
void FileAddressBarThread::stopRequest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = FileAddressBarRequest();
    m_wake.notify_all();
}

void FileAddressBarThread::run() {
    while (isRunning()) {
        FileAddressBarRequest request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_pending.id < 0) {
                m_busy = false;
                // The predicate covers spurious wake-ups as well as a stop. The loop then starts
                // over, so isRunning() is tested again before a request is taken.
                m_wake.wait(lock, [this] { return m_pending.id >= 0 || !isRunning(); });
                continue;
            }
            // All of this happens under one lock: the old results go, the new id and the busy mark
            // are set, and the waiting slot is emptied. takeResults can therefore never pair the
            // new id with old items.
            request = m_pending;
            m_published.clear();
            m_busy = true;
            m_current = request.id;
            m_pending = FileAddressBarRequest();
        }
        m_working.clear();
        const int id = request.id;
        // The cancel test locks m_mutex itself, so the enumeration has to run with the mutex free;
        // holding it here would deadlock.
        const bool done = enumerateFolders(request, m_working, [this, id] {
            if (!isRunning()) return true;
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_pending.id >= 0 && m_pending.id != id;
        });
        // A cancelled run publishes nothing and sends no signal. Its partial items are cleared
        // when the next request starts.
        if (!done) continue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Swapping the lists takes the same short time for ten items as for ten thousand, so
            // takeResults is not kept waiting.
            std::swap(m_working, m_published);
            m_busy = false;
        }
        m_working.clear();
        // Posted only once the results are in place and the lock is released, because the receiver
        // calls takeResults, which needs both. Only the id travels, not the items.
        postDelegate([proxy = SignalProxy<int>(finished), id] { proxy(id); });
    }
}

// ---- drop-down window ----------------------------------------------------------------------------------

FileAddressBarDropWindow::FileAddressBarDropWindow(FileAddressBar* bar)
    : TransientFrame(bar, wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR),
      m_rowHeight(cachedGuiFontMetric() + 8) {
    m_chosen = ModelIndex();
    m_grid = new ModelGrid(this, wxVSCROLL | wxBORDER_THEME);
    m_grid->setSelectionUnit(1);
    m_grid->setStretchColumn(0);
    m_grid->setDefaultRowHeight(float(m_rowHeight));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
}

int FileAddressBarDropWindow::preferredHeight() const {
    const int rows = m_grid->model() ? m_grid->model()->rowCount(vorn::rootIndex()) : 0;
    // With rows 24 pixels high, 30 rows give 12 * 24 + 4 = 292 pixels and an empty list gives 28,
    // the height of one row.
    return m_rowHeight * std::clamp(rows, 1, 12) + 4;
}

int FileAddressBarDropWindow::currentRow() const {
    return m_grid->selection().isEmpty() ? -1 : m_grid->selection().front().row();
}

void FileAddressBarDropWindow::setCurrentRow(int row) {
    Model* model = m_grid->model();
    if (!model || row < 0 || row >= model->rowCount(vorn::rootIndex())) return;
    m_grid->setSelection(ModelSelection(model->index(row, 0, vorn::rootIndex())));
    m_grid->ensureVisible(row, 0);
}

void FileAddressBarDropWindow::step(int delta) {
    Model* model = m_grid->model();
    const int rows = model ? model->rowCount(vorn::rootIndex()) : 0;
    if (rows == 0) return;
    const int current = currentRow();
    // Without a selection, moving up starts at the last row and moving down at the first.
    // Otherwise the step stops at the ends: from row 18 of 25, a step of 10 lands on 24.
    const int row = current < 0 ? (delta < 0 ? rows - 1 : 0) : std::clamp(current + delta, 0, rows - 1);
    setCurrentRow(row);
}

void FileAddressBarDropWindow::activateCurrent() {
    const int row = currentRow();
    m_chosen = row >= 0 && m_grid->model() ? m_grid->model()->index(row, 0, vorn::rootIndex()) : ModelIndex();
    // The window closes before listeners hear of the choice. If closing destroys it, the guarded
    // pointer turns null and neither the signal nor m_chosen is touched.
    GuardedPtr<FileAddressBarDropWindow> self(this);
    dismiss();
    if (self) activated(m_chosen);
}

int FileAddressBarDropWindow::filterKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        // Tab closes the list but gives the same answer as a key the list has no use for, unlike
        // Escape, which answers 1.
        dismiss();
        return -1;
    case WXK_DOWN: step(1); return 1;
    case WXK_UP: step(-1); return 1;
    case WXK_PAGEUP: step(-10); return 1;
    case WXK_PAGEDOWN: step(10); return 1;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: activateCurrent(); return 1;
    case WXK_ESCAPE:
    case WXK_CANCEL: dismiss(); return 1;
    default: return -1;
    }
}

int FileAddressBarDropWindow::filterMouseEvent(wxMouseEvent& event) {
    wxWindow* source = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!source || event.GetEventType() == wxEVT_MOUSEWHEEL) return -1;
    // The position is relative to whichever window received the event, so it goes through screen
    // coordinates into those of the grid.
    const wxPoint screen = source->ClientToScreen(event.GetPosition());
    if (!GetScreenRect().Contains(screen)) return -1;
    const wxPoint inGrid = m_grid->ScreenToClient(screen);
    const ModelIndex index = m_grid->indexAtClientPoint(inGrid.x, inGrid.y);
    if (event.GetEventType() == wxEVT_MOTION) {
        // Only a change of row moves the selection. Otherwise a small twitch of the pointer within
        // one row would undo a selection just made with the arrow keys.
        if (index.row() >= 0 && index.row() != m_rowUnderMouse) {
            m_rowUnderMouse = index.row();
            setCurrentRow(index.row());
        }
        return 1;
    }
    if (event.GetEventType() == wxEVT_LEFT_UP) {
        // A release inside the window but beside the rows still activates, using the row selected
        // at that moment. The press itself chooses nothing.
        if (index.row() >= 0) setCurrentRow(index.row());
        activateCurrent();
        return 1;
    }
    if (event.GetEventType() == wxEVT_LEFT_DOWN || event.GetEventType() == wxEVT_LEFT_DCLICK) return 1;
    return -1;
}

// ---- the private part ----------------------------------------------------------------------------------

namespace {

wxBitmap arrowBitmap(bool right, const wxColour& colour) {
    const int w = right ? 4 : 7, h = right ? 7 : 4;
    wxImage image(w, h);
    image.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column c (row r) of the triangle covers c..6-c (r..6-r).
            const int along = right ? x : y, across = right ? y : x;
            // For the right-pointing arrow, column 0 is filled over all 7 rows, column 1 over rows
            // 1 to 5, column 2 over 2 to 4, and column 3 is the single pixel at row 3.
            const bool on = across >= along && across <= 6 - along;
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            image.SetAlpha(x, y, on ? 255 : 0);
        }
    return wxBitmap(image, 32);
}

}  // namespace

FileAddressBarPrivate::FileAddressBarPrivate(FileAddressBar* owner) : bar(owner) {
    const wxColour arrow = App::isDarkTheme() ? wxColour(0xF1, 0xF1, 0xF1) : *wxBLACK;
    crumbArrow = arrowBitmap(true, arrow);
    dropArrow = arrowBitmap(false, arrow);
    completion = std::make_unique<AutoCompleteHandler>(bar->m_edit, bar);
    completion->setModel(&suggestions);
    completion->setRenderer(createTraitsRenderer(&suggestions, 20).get());
    // Folders whose path goes on from what was typed; blanks around the
    // typed text do not count.
    completion->setMatcher([this](const String& typed, const ModelIndex& index) {
        // A row outside the present list counts as no match, so the text lookup below never gets a
        // stale row.
        if (index.row() < 0 || index.row() >= suggestions.count()) return false;
        const wxString shown(suggestions.text(index, DisplayRole));
        return shown.Lower().StartsWith(wxString(trimmed(typed)).Lower());
    });
    completion->setMatchMode(0);
    // Enter goes to what was typed unless the user moved into the list.
    completion->setAutoSelect(false);
    dropWorker.finished.connect([this](int id) { onDropListFinished(id); }, this);
    suggestionWorker.finished.connect([this](int id) { onSuggestionsFinished(id); }, this);
    dropWorker.start();
    suggestionWorker.start();
}

// The workers are joined first, so no enumeration is running while the rest is taken down. The two
// popup windows go through Destroy(), as wx expects of top-level windows.
FileAddressBarPrivate::~FileAddressBarPrivate() {
    dropWorker.stopAndJoin();
    suggestionWorker.stopAndJoin();
    if (ScrolledMenu* m = menu.get()) m->Destroy();
    if (FileAddressBarDropWindow* w = dropWindow.get()) w->Destroy();
    completion.reset();
}

void FileAddressBarPrivate::requestDropList() {
    // Emptied at once, so that rows of the previous folder cannot be chosen while the worker runs.
    dropList.clear();
    ShellItemId id;
    bar->m_path.pidlCopy(id);
    dropRequest = dropWorker.submitFolder(id);
}

void FileAddressBarPrivate::requestSuggestions(const String& text) {
    suggestionRequest = suggestionWorker.submitText(text);
}

void FileAddressBarPrivate::setActivePart(FileAddressBarHit hit) {
    if (hit == active) return;
    active = hit;
    // openIndex tells whose menu was opened last: -1 for the root arrow, otherwise the crumb's
    // index. An empty hit leaves it unchanged; active tells whether something is open at all.
    if (hit.part == FileAddressBarRootArrow) openIndex = -1;
    const bool crumbPart = hit.part == FileAddressBarCrumbText || hit.part == FileAddressBarCrumbArrow;
    if (crumbPart) openIndex = hit.index;
    for (int i = 0; i < int(crumbs.size()); ++i) {
        const double press = crumbPart && i == hit.index ? 1.0 : 0.0;
        crumbs[size_t(i)].textPress = press;
        crumbs[size_t(i)].arrowPress = press;
    }
    bar->Refresh();
}

void FileAddressBarPrivate::layout(int width) {
    const int start = kIconWidth + kRootArrowWidth;
    const int available = width - start - kDropWidth;
    wxClientDC dc(bar);
    dc.SetFont(bar->GetFont());
    int total = 0;
    bool fits = true;
    // Space is given out from the last crumb backwards, and once one does not fit, all those
    // before it are hidden too. At width 300 there are 300 - 31 - 15 = 254 pixels: of segments
    // 100, 90 and 120, the 120 and 90 fit (210) and the 100 is hidden. The visible ones then start
    // at 31 and 121.
    for (int i = int(crumbs.size()) - 1; i >= 0; --i) {
        FileAddressBarCrumb& c = crumbs[size_t(i)];
        c.textWidth = dc.GetTextExtent(wxString(c.label)).x;
        c.segmentWidth = c.textWidth + 20;
        if (fits && total + c.segmentWidth <= available) {
            total += c.segmentWidth;
            c.visible = true;
        } else {
            fits = false;
            c.visible = false;
        }
    }
    // The current folder's crumb is shown even when it is wider than the space available.
    if (!crumbs.empty() && !crumbs.back().visible) crumbs.back().visible = true;
    int x = start;
    for (FileAddressBarCrumb& c : crumbs) {
        if (c.visible) {
            c.x = x;
            x += c.segmentWidth;
        } else {
            c.x = -1;
        }
    }
}

bool FileAddressBarPrivate::showFolderMenu(const ShellItemId& pidl, int x) {
    auto* created = new ScrolledMenu(bar);
    FileAddressBarItems items;
    bool completed;
    {
        wxBusyCursor busy;
        FileAddressBarRequest request;
        request.pidl = pidl;
        // This runs in the calling thread without a cancel function, so it blocks until the folder
        // is read; hence the busy cursor, which ends with this scope.
        completed = enumerateFolders(request, items, {});
        if (completed) {
            std::stable_sort(items.begin(), items.end(), lessByLabel);
            for (const auto& item : items) {
                created->addEntry(item->name(), folderIcon(), FileAddressBarSelectPath{bar, item->path()});
            }
        }
    }
    created->closed.connect(
        [this](TransientFrame* closedMenu) {
            if (closedMenu == menu.get()) setActivePart({});
        },
        this);
    ScrolledMenu* previous = menu.get();
    // menu must name the new menu before the previous one is dismissed. The closed handler
    // compares against it, and would otherwise clear the active part when the old menu closes
    // during a switch.
    menu = created;
    if (previous && previous != created) previous->dismiss();
    if (completed && !created->panel()->entries().empty()) {
        // At 150 percent this is 402 pixels. It serves as a minimum: after popupAt the menu is
        // widened to it, while a menu that is already wider keeps its width.
        const int width = 268 * dpiScalePercent(bar) / 100;
        const wxPoint origin = bar->GetScreenPosition();
        const int h = bar->GetClientSize().y;
        created->popupAt(wxRect(origin.x + x, origin.y, width, h));
        created->SetSize(wxSize(std::max(width, created->GetSize().x), created->GetSize().y));
        created->Show();
        return true;
    }
    // With no entries there is nothing to open. The pointer is cleared first, so that this menu no
    // longer counts as the open one.
    menu = nullptr;
    created->Destroy();
    return false;
}

bool FileAddressBarPrivate::openCrumbMenu(int index) {
    if (index < 0 || index >= int(crumbs.size())) return false;
    ShellItemId id;
    crumbs[size_t(index)].folder.pidlCopy(id);
    // layout gives a hidden crumb an x of -1, which becomes the bar's left edge here. openIndex
    // changes only when a menu really opened.
    if (!showFolderMenu(id, std::max(0, crumbs[size_t(index)].x))) return false;
    openIndex = index;
    return true;
}

void FileAddressBarPrivate::showDropWindow() {
    setActivePart({});
    // The window is made on first use and kept. Later calls refresh its rows, size and place,
    // which is why onDropListFinished comes back here once the row count is known.
    if (!dropWindow) {
        auto* window = new FileAddressBarDropWindow(bar);
        dropWindow = window;
        window->grid()->setModel(&dropList);
        window->grid()->setDefaultRenderer(createTraitsRenderer(&dropList, 20).get(), true);
        window->activated.connect(
            [this](ModelIndex index) {
                // The row is checked because the list may have been emptied since it was drawn.
                // The path belongs to a temporary copy that lives until selectPath returns, so
                // refilling the list meanwhile does not pull it away.
                if (index.row() >= 0 && index.row() < dropList.count())
                    bar->selectPath(FileAddressBarItem(dropList.items[size_t(index.row())]).path());
            },
            this);
    }
    FileAddressBarDropWindow* window = dropWindow.get();
    window->grid()->onModelReset();
    const int height = window->preferredHeight();
    const wxRect anchor = bar->GetScreenRect();
    window->SetSize(anchor.width, height);
    placePopupWindow(window, height, anchor);
    window->Show();
}

void FileAddressBarPrivate::onDropListFinished(int id) {
    // An answer to anything but the latest request is ignored; the newer answer will fill the
    // list.
    if (id != dropRequest || !dropWorker.takeResults(id, results)) return;
    dropList.clear();
    for (auto& item : results) {
        // The worker leaves the icon unset, because folderIcon() may be used on the GUI thread
        // only.
        item->icon = folderIcon();
        dropList.items.push_back(*item);
    }
    results.clear();
    dropList.notifyAllChanged();
    if (dropWindow && dropWindow->IsShown()) showDropWindow();
}

void FileAddressBarPrivate::onSuggestionsFinished(int id) {
    if (id != suggestionRequest || !suggestionWorker.takeResults(id, results)) return;
    suggestions.items.clear();
    for (auto& item : results) {
        item->icon = folderIcon();
        suggestions.items.push_back(*item);
    }
    results.clear();
    suggestions.notifyAllChanged();
    // The answer can arrive after the field was closed, and the popup must not open then.
    if (bar->isEditing()) {
        const wxRect anchor = bar->m_edit->GetScreenRect();
        completion->show(String(bar->m_edit->GetValue()), anchor);
    }
}

void FileAddressBarPrivate::onTextTyped() {
    const String value(bar->m_edit->GetValue());
    // Text equal to the current path is no search, so it neither starts a request nor opens the
    // popup.
    if (value == bar->m_path.getDisplayPathAddressBar()) return;
    requestSuggestions(value);
    // Suggestions already at hand are shown right away; onSuggestionsFinished shows the list again
    // with the new ones.
    completion->show(value, bar->m_edit->GetScreenRect());
}

void FileAddressBarPrivate::goTo(const ShellPath& typed) {
    const ShellPath current = bar->m_path;
    // The target is sought in three steps: the typed path mapped into the current branch, then an
    // ancestor of the current folder with the same path, and last the typed path as it stands. An
    // invalid path, or the folder already shown, sends no signal and just closes the field.
    if (typed.isValid() && typed.path() != current.path()) {
        ShellPath target = typed.mapIntoBranch(current);
        if (!target.isValid()) {
            std::vector<ShellPath> ancestors;
            current.getBreadCrumbsReversed(ancestors);
            const String wanted = typed.path();
            for (const ShellPath& a : ancestors)
                if (!a.isDesktop() && !wanted.empty() && a.path() == wanted) {
                    target = a;
                    break;
                }
            if (!target.isValid()) target = typed;
        }
        bar->selectPath(target);
    }
    bar->leaveEditMode();
}

// ---- the bar -------------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(FileAddressBar, wxPanel)
    EVT_PAINT(FileAddressBar::onPaint)
    EVT_SIZE(FileAddressBar::onSize)
    EVT_MOUSE_EVENTS(FileAddressBar::onMouse)
wxEND_EVENT_TABLE()

FileAddressBar::FileAddressBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "panel") {
    // wxAutoBufferedPaintDC in onPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_edit = new TextEdit(this, String(), wxBORDER_NONE);
    m_edit->Hide();
    // The edit field must exist by now, since the constructor of the private part hands it to the
    // completion handler.
    m_d = std::make_unique<FileAddressBarPrivate>(this);
    m_edit->enterPressed.connect(
        [this](String) { m_d->goTo(ShellPath(trimmed(String(m_edit->GetValue())))); }, this);
    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        // Text set while the field is hidden starts no suggestions.
        if (m_edit->IsShown()) m_d->onTextTyped();
    });
    m_d->completion->chosen.connect(
        [this](ModelIndex index) {
            // An index outside the list stands for no choice, and the typed text is used instead.
            if (index.row() >= 0 && index.row() < m_d->suggestions.count())
                m_d->goTo(FileAddressBarItem(m_d->suggestions.items[size_t(index.row())]).path());
            else
                m_d->goTo(ShellPath(trimmed(String(m_edit->GetValue()))));
        },
        this);
    auto keys = [this](wxKeyEvent& event) {
        if (!m_d->completion->onKeyDown(event)) event.Skip();
    };
    m_edit->Bind(wxEVT_KEY_DOWN, keys);
    Bind(wxEVT_KEY_DOWN, keys);
    m_d->completion->selectionMoved.connect(
        [this] {
            const ModelIndex index = m_d->completion->currentIndex();
            if (index.row() < 0 || index.row() >= m_d->suggestions.count()) return;
            // ChangeValue sends no wxEVT_TEXT. With SetValue, each step through the list would
            // count as typing and request new suggestions, replacing the list being walked
            // through.
            m_edit->ChangeValue(wxString(m_d->suggestions.items[size_t(index.row())].fileSystemPath()));
            m_edit->SetInsertionPointEnd();
        },
        this);
}

FileAddressBar::~FileAddressBar() {
    // The application object can outlive the bar, so the focus handler, which captures this, is
    // removed first. The private part goes next, while the edit field its completion handler uses
    // still exists.
    if (App* app = App::instancePointer()) app->focusChanged.disconnect(this);
    m_d.reset();
}

const std::vector<FileAddressBarCrumb>& FileAddressBar::crumbs() const { return m_d->crumbs; }

// Changes the path without telling listeners and leaves edit mode. An invalid path or the desktop
// gives no crumbs.
void FileAddressBar::setPath(const ShellPath& folder) {
    m_path = folder;
    ShellItemId id;
    folder.pidlCopy(id);
    m_d->currentItem = FileAddressBarItem(id);
    m_d->currentItem.icon = folderIcon();
    m_d->crumbs.clear();
    if (folder.isValid() && !folder.isDesktop()) {
        std::vector<ShellPath> reversed;
        folder.getBreadCrumbsReversed(reversed);
        // Walking the reversed list backwards puts the outermost folder at the left and the
        // current one last, where layout expects it.
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) {
            FileAddressBarCrumb crumb;
            crumb.folder = *it;
            crumb.label = it->inFolderName();
            m_d->crumbs.push_back(crumb);
        }
    }
    m_d->openIndex = -1;
    m_d->icon = m_d->currentItem.icon;
    Refresh();
    leaveEditMode();
}

// The signal goes out last, so a listener that asks the bar already finds the new path and crumbs.
void FileAddressBar::selectPath(const ShellPath& folder) {
    setPath(folder);
    pathSelected(folder);
}

bool FileAddressBar::isEditing() const { return m_edit->IsShown(); }

void FileAddressBar::enterEditMode() {
    m_edit->Show();
    m_edit->SetFocus();
    m_edit->ChangeValue(wxString(m_path.path()));
    m_edit->SetInsertionPointEnd();
    m_edit->SelectAll();
    if (App* app = App::instancePointer()) {
        // Entering edit mode twice would otherwise leave two connections to the same handler.
        app->focusChanged.disconnect(this);
        app->focusChanged.connect(
            [this](wxWindow*, wxWindow* now) {
                for (wxWindow* w = now; w; w = w->GetParent())
                    if (w == this) return;
                // The popup need not have the bar among its parents, so it is asked separately.
                // When the focus goes to no window at all, neither test holds and the field
                // closes.
                if (m_d->completion->popup() && now && m_d->completion->popup()->IsDescendant(now)) return;
                leaveEditMode();
            },
            this);
    }
}

// May be called when the field is not open, as setPath does; only the focus handler is removed
// then.
void FileAddressBar::leaveEditMode() {
    if (m_edit->IsShown()) {
        m_d->completion->close();
        m_edit->Hide();
        Refresh();
    }
    if (App* app = App::instancePointer()) app->focusChanged.disconnect(this);
}

void FileAddressBar::SetFocusFromKbd() { enterEditMode(); }

wxSize FileAddressBar::DoGetBestClientSize() const {
    const int percent = dpiScalePercent(const_cast<FileAddressBar*>(this));
    // The width scales, 150 becoming 225 at 150 percent, while the height follows the font.
    return wxSize(150 * percent / 100, cachedGuiFontMetric() + 8);
}

FileAddressBarHit FileAddressBar::hitTest(const wxPoint& pt) {
    const wxSize size = GetClientSize();
    m_d->layout(size.x);
    // Tested first, so the drop button wins where an over-wide last crumb reaches under it.
    if (pt.x >= size.x - kDropWidth && pt.x < size.x) return {FileAddressBarDropButton, -1};
    if (pt.x >= 0 && pt.x < 18) return {FileAddressBarIcon, -1};
    if (pt.x >= 19 && pt.x < 31) return {FileAddressBarRootArrow, -1};
    for (int i = 0; i < int(m_d->crumbs.size()); ++i) {
        const FileAddressBarCrumb& c = m_d->crumbs[size_t(i)];
        if (!c.visible) continue;
        // For a crumb at 31 with 40 pixels of text, the text part covers 31 to 78 and the arrow 79
        // to 90. The next crumb starts at 91, which matches the segment width of text plus 20 in
        // layout.
        if (pt.x >= c.x && pt.x < c.x + c.textWidth + 8) return {FileAddressBarCrumbText, i};
        if (pt.x >= c.x + c.textWidth + 8 && pt.x < c.x + c.textWidth + 20) return {FileAddressBarCrumbArrow, i};
    }
    return {};
}

namespace {

// A t of 0 gives the background and 1 the full colour. In between, the channel is cut to a whole
// number: from 255 towards 60 at 0.5 gives 157.
wxColour mix(const wxColour& bg, uint32_t rgb, double t) {
    auto channel = [t](int b, int c) { return static_cast<unsigned char>(b + (c - b) * t); };
    return wxColour(channel(bg.Red(), int(rgb >> 16 & 255)), channel(bg.Green(), int(rgb >> 8 & 255)),
                    channel(bg.Blue(), int(rgb & 255)));
}

void drawHighlight(wxDC& dc, wxRect r, double hover, double press, const wxColour& bg) {
    if (hover == 0 && press == 0) return;
    // A press wins over hovering. The callers pass 0 or 1, so the highlight appears at full
    // strength or not at all.
    const double t = press != 0 ? press : hover;
    const bool dark = App::isDarkTheme();
    const uint32_t light[9] = {0x3C7FB1, 0xE8F5FC, 0xEEF9FE, 0xF5FBFE, 0xFAFDFE,
                               0xA6D9F4, 0xBDE6FD, 0xD7EFFC, 0xEAF6FD};
    wxColour c[9];
    // The dark theme has one border colour and one fill colour, so the gradients below come out
    // flat.
    for (int i = 0; i < 9; ++i) c[i] = mix(bg, dark ? (i == 0 ? 0x696972u : 0x333334u) : light[i], t);
    dc.SetPen(wxPen(c[0]));
    dc.DrawLine(r.x, 0, r.x, r.height + 1);
    dc.DrawLine(r.x + r.width - 1, 0, r.x + r.width - 1, r.height + 1);
    r.Deflate(1, 0);
    // The lower half takes the odd pixel: a height of 23 splits into 11 above and 12 below, with
    // no gap between.
    wxRect lower(r.x, r.y + r.height / 2, r.width, r.height - r.height / 2);
    wxRect upper(r.x, r.y, r.width, r.height / 2);
    dc.GradientFillLinear(lower, c[1], c[2], wxNORTH);
    dc.GradientFillLinear(upper, c[3], c[4], wxNORTH);
    lower.Deflate(1, 0);
    upper.Deflate(1, 0);
    upper.y += 1;
    upper.height -= 1;
    lower.height -= 1;
    dc.GradientFillLinear(lower, c[5], c[6], wxNORTH);
    dc.GradientFillLinear(upper, c[7], c[8], wxNORTH);
}

}  // namespace

void FileAddressBar::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int W = size.x, H = size.y;
    FileAddressBarPrivate& d = *m_d;
    d.layout(W);
    dc.SetFont(GetFont());
    const wxColour bg = themeColour(5);
    dc.SetBackground(wxBrush(bg));
    dc.Clear();
    dc.SetTextForeground(themeColour(8));
    if (d.icon.IsOk()) dc.DrawBitmap(d.icon, 1, (H - d.icon.GetHeight()) / 2, true);
    d.rootHover = d.hot.part == FileAddressBarRootArrow;
    d.rootPress = d.active.part == FileAddressBarRootArrow;
    d.dropHover = d.hot.part == FileAddressBarDropButton;
    d.dropPress = d.active.part == FileAddressBarDropButton;
    drawHighlight(dc, wxRect(W - kDropWidth, 0, kDropWidth, H), d.dropHover, d.dropPress, bg);
    // The 7-pixel arrow has 4 pixels free on either side of it in the 15-pixel strip.
    dc.DrawBitmap(d.dropArrow, W - 11, (H - 4) / 2, true);
    drawHighlight(dc, wxRect(kIconWidth, 0, kRootArrowWidth, H), d.rootHover, d.rootPress, bg);
    dc.DrawBitmap(d.crumbArrow, 23, (H - 7) / 2, true);
    const int textY = (H - dc.GetTextExtent("0").y) / 2;
    for (int i = 0; i < int(d.crumbs.size()); ++i) {
        FileAddressBarCrumb& c = d.crumbs[size_t(i)];
        if (!c.visible) continue;
        // The index is -1 when the pointer is not over a crumb, which matches none. Text and arrow
        // light up together.
        c.textHover = c.arrowHover = i == d.hot.index ? 1.0 : 0.0;
        drawHighlight(dc, wxRect(c.x, 0, c.textWidth + 8, H), c.textHover, c.textPress, bg);
        // This box starts on the last pixel column of the text box, so the two share one border
        // line: with x 31 and 40 pixels of text, they cover 31 to 78 and 78 to 90.
        drawHighlight(dc, wxRect(c.x + c.textWidth + 7, 0, c.segmentWidth - c.textWidth - 7, H), c.arrowHover,
                      c.arrowPress, bg);
        dc.DrawText(wxString(c.label), c.x + 4, textY);
        dc.DrawBitmap(d.crumbArrow, c.x + c.textWidth + 12, (H - 7) / 2, true);
    }
}

void FileAddressBar::onSize(wxSizeEvent& event) {
    Refresh();
    const int p = dpiScalePercent(this);
    // At 150 percent the field starts at x 28 and y 3, the fractions being cut off.
    const int x = kIconWidth * p / 100, y = 2 * p / 100;
    const wxSize client = GetClientSize();
    // Squeezed below the icon and the drop button the field gets no room; a
    // negative size would reach the toolkit as an invalid size request.
    m_edit->SetSize(x, y, std::max(0, client.x - kDropWidth * p / 100 - x), std::max(0, client.y - y));
    event.Skip();
}

void FileAddressBar::onMouse(wxMouseEvent& event) {
    FileAddressBarPrivate& d = *m_d;
    const FileAddressBarHit hit = hitTest(event.GetPosition());
    // The toolkit reports a quick second press as a double click.
    const bool leftDown = event.LeftDown() || event.LeftDClick();
    bool click = false;
    if (leftDown) {
        d.pressed = hit;
    } else if (event.LeftUp()) {
        // A click needs press and release on the same part; letting go elsewhere does nothing.
        click = hit == d.pressed;
        d.pressed = {};
    } else if (event.Moving()) {
        d.hot = hit;
    } else if (event.Leaving()) {
        d.hot = {};
    }
    // While a menu is open, moving onto the root arrow or another crumb switches to its menu
    // without a click. Comparing with openIndex keeps the menu already open from being rebuilt on
    // each move.
    const bool menuOpen = d.active.part != FileAddressBarNone;
    const int openIndex = d.openIndex;
    switch (hit.part) {
    case FileAddressBarNone:
    case FileAddressBarIcon:
        if (click) {
            enterEditMode();
            d.setActivePart({});
        }
        break;
    case FileAddressBarRootArrow:
        if (click || (menuOpen && openIndex != -1)) {
            if (d.showFolderMenu(ShellItemId(), kIconWidth)) {
                d.openIndex = -1;
                d.setActivePart(hit);
            }
        }
        break;
    case FileAddressBarCrumbText:
        if (click && d.crumbs[size_t(hit.index)].visible) {
            // The folder is copied because setPath clears the crumbs that hold it. The hit index
            // is stale afterwards, hence the return; setPath has already asked for a repaint.
            selectPath(ShellPath(d.crumbs[size_t(hit.index)].folder));
            return;
        }
        if (menuOpen && openIndex != hit.index && d.openCrumbMenu(hit.index)) d.setActivePart(hit);
        break;
    case FileAddressBarCrumbArrow:
        // Crumb arrows open on the press, while the other parts wait for the release.
        if ((leftDown || (menuOpen && openIndex != hit.index)) && d.openCrumbMenu(hit.index))
            d.setActivePart(hit);
        break;
    case FileAddressBarDropButton:
        if (click) {
            // The window opens before the worker has answered; onDropListFinished then refreshes
            // it if it is still shown.
            d.showDropWindow();
            d.requestDropList();
        }
        break;
    default: break;
    }
    Refresh();
}

}  // namespace vorn::gui::wx
