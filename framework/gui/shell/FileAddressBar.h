#pragma once
// The breadcrumb path bar of the file browser panels: the current folder as
// a row of clickable folder names (crumbs), a menu of sub-folders behind
// each crumb's arrow, a drop-down list of nearby and special folders, and
// an edit mode in which a path is typed with suggestions. The drop-down list
// and the suggestions are enumerated by two workers owned by the bar; only
// the newest request of each is ever shown. The owner sets the folder with
// setPath; every user choice arrives through pathSelected.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/grids/TransientFrame.h"
#include "framework/services/shell/ShellPath.h"
#include "framework/services/threads/Thread.h"

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::gui::wx {

class TextEdit;
class ModelGrid;
class ScrolledMenu;
class AutoCompleteHandler;
class FileAddressBar;

// One folder. Copies are deep; the handle on the place is rebuilt on the
// thread that asks for it, since items travel from the workers.
class FileAddressBarItem {
public:
    FileAddressBarItem() = default;
    explicit FileAddressBarItem(const ShellItemId& id, int knownDepth = -1);
    FileAddressBarItem(const FileAddressBarItem& other);
    FileAddressBarItem& operator=(const FileAddressBarItem& other);

    const ShellItemId& pidl() const { return m_pidl; }
    const ShellPath& path() const;
    // The in-folder display name, cached.
    const String& name() const;
    int depth() const;
    // The file-system path, or empty for a folder without one.
    String fileSystemPath() const { return path().path(); }

    wxBitmap icon;

private:
    ShellItemId m_pidl;
    mutable std::thread::id m_thread;
    mutable ShellPath m_path;
    mutable bool m_hasPath = false;
    mutable String m_name;
    mutable bool m_hasName = false;
    mutable int m_depth = -1;
};

using FileAddressBarItems = std::vector<std::unique_ptr<FileAddressBarItem>>;

struct FileAddressBarItemTraits : FieldTraits<FileAddressBarItemTraits, FileAddressBarItem> {
    FileAddressBarItemTraits();
    String getDisplayText(const FileAddressBarItem& item, int) const;
};

struct FileAddressBarItemAutocompleteTraits
    : FieldTraits<FileAddressBarItemAutocompleteTraits, FileAddressBarItem> {
    FileAddressBarItemAutocompleteTraits();
    String getDisplayText(const FileAddressBarItem& item, int) const;
};

using FileAddressBarListModel = DequeModel<FileAddressBarItem, FileAddressBarItemTraits>;
using FileAddressBarSuggestionModel = DequeModel<FileAddressBarItem, FileAddressBarItemAutocompleteTraits>;

// Neither flag set asks for the sub-folders of a folder (a crumb menu).
struct FileAddressBarRequest {
    int id = -1;
    ShellItemId pidl;
    String text;
    bool suggestion = false;
    bool dropDown = false;
};

// The one enumeration of the workers and the crumb menus; false when cancel
// held. cancel may be empty.
bool enumerateFolders(const FileAddressBarRequest& request, FileAddressBarItems& out,
                      const std::function<bool()>& cancel);

class FileAddressBarThread : public Thread {
public:
    FileAddressBarThread() = default;
    ~FileAddressBarThread() override;

    int submitFolder(const ShellItemId& pidl);
    int submitText(const String& text);
    // Deep copies of the published results when id was the last finished
    // request; else false and out unchanged.
    bool takeResults(int id, FileAddressBarItems& out);

    // On the GUI thread, after a request's results were published.
    Signal<int> finished;

protected:
    void run() override;
    void stopRequest() override;

private:
    int submit(FileAddressBarRequest request);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_counter = -1;
    FileAddressBarRequest m_pending;
    int m_current = -1;
    bool m_busy = false;
    FileAddressBarItems m_published;
    FileAddressBarItems m_working;
};

class FileAddressBarDropWindow : public TransientFrame {
public:
    explicit FileAddressBarDropWindow(FileAddressBar* bar);

    ModelGrid* grid() const { return m_grid; }
    int preferredHeight() const;
    int rowHeight() const { return m_rowHeight; }
    int currentRow() const;
    void setCurrentRow(int row);
    // Moves the current row by step, clamped; without one a negative step
    // takes the last row and a positive one the first.
    void step(int delta);

    Signal<ModelIndex> activated;

protected:
    int filterMouseEvent(wxMouseEvent& event) override;
    int filterKeyDown(wxKeyEvent& event) override;

private:
    void activateCurrent();

    ModelGrid* m_grid;
    int m_rowHeight;
    int m_rowUnderMouse = -1;
    ModelIndex m_chosen;
};

enum FileAddressBarPart : int {
    FileAddressBarNone = 0,
    FileAddressBarIcon = 1,
    FileAddressBarRootArrow = 2,
    FileAddressBarCrumbText = 3,
    FileAddressBarCrumbArrow = 4,
    FileAddressBarDropButton = 5,
};

struct FileAddressBarHit {
    int part = FileAddressBarNone;
    int index = -1;
    bool operator==(const FileAddressBarHit& o) const { return part == o.part && index == o.index; }
};

struct FileAddressBarCrumb {
    ShellPath folder;
    String label;
    int x = 0;
    int textWidth = 0;
    int segmentWidth = 0;
    bool visible = false;
    double textHover = 0, textPress = 0, arrowHover = 0, arrowPress = 0;
};

class FileAddressBarPrivate;

class FileAddressBar : public wxPanel, public GuardedObject {
public:
    explicit FileAddressBar(wxWindow* parent);
    ~FileAddressBar() override;

    // Shows a folder without signalling.
    void setPath(const ShellPath& folder);
    // setPath, then pathSelected.
    void selectPath(const ShellPath& folder);
    const ShellPath& path() const { return m_path; }

    Signal<ShellPath> pathSelected;

    // Lays the crumbs out for the client width and tells what a point hits.
    FileAddressBarHit hitTest(const wxPoint& point);
    const std::vector<FileAddressBarCrumb>& crumbs() const;
    bool isEditing() const;
    void enterEditMode();
    void leaveEditMode();
    TextEdit* pathEdit() const { return m_edit; }
    FileAddressBarPrivate* d() const { return m_d.get(); }

    void SetFocusFromKbd() override;
    wxSize DoGetBestClientSize() const override;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onMouse(wxMouseEvent& event);

    std::unique_ptr<FileAddressBarPrivate> m_d;
    ShellPath m_path;
    TextEdit* m_edit = nullptr;

    friend class FileAddressBarPrivate;
    wxDECLARE_EVENT_TABLE();
};

// The action of every folder menu entry; nothing once the bar is gone.
struct FileAddressBarSelectPath {
    GuardedPtr<FileAddressBar> bar;
    ShellPath path;
    void operator()() const {
        if (FileAddressBar* b = bar.get()) b->selectPath(path);
    }
};

// The bar's working state; public for the bar and its tests.
class FileAddressBarPrivate : public GuardedObject {
public:
    explicit FileAddressBarPrivate(FileAddressBar* bar);
    ~FileAddressBarPrivate() override;

    void requestDropList();
    void requestSuggestions(const String& text);
    void setActivePart(FileAddressBarHit hit);
    void layout(int width);
    // Shows the sub-folder menu of pidl at x under the bar; true when shown.
    bool showFolderMenu(const ShellItemId& pidl, int x);
    bool openCrumbMenu(int index);
    void showDropWindow();
    void goTo(const ShellPath& typed);
    void onTextTyped();
    void onDropListFinished(int id);
    void onSuggestionsFinished(int id);

    FileAddressBar* bar;
    FileAddressBarListModel dropList;
    FileAddressBarSuggestionModel suggestions;
    std::unique_ptr<AutoCompleteHandler> completion;
    int dropRequest = -1;
    FileAddressBarThread dropWorker;
    int suggestionRequest = -1;
    FileAddressBarThread suggestionWorker;
    FileAddressBarItems results;
    FileAddressBarItem currentItem;
    std::vector<FileAddressBarCrumb> crumbs;
    wxBitmap icon;
    wxBitmap crumbArrow;
    wxBitmap dropArrow;
    double rootHover = 0, rootPress = 0, dropHover = 0, dropPress = 0;
    FileAddressBarHit hot, pressed, active;
    GuardedPtr<ScrolledMenu> menu;
    int openIndex = -1;
    GuardedPtr<FileAddressBarDropWindow> dropWindow;
    bool focusConnected = false;
};

}  // namespace vorn::gui::wx
