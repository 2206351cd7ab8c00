#pragma once
// The places of the file browser: folders with a name and an icon (the
// owner's base folder, the desktop, the documents, the computer and the
// favourites), shown in a list at the left of the file list. A place that
// comes without an icon shows the folder picture at once; its own icon is
// looked up on a worker thread, since a look-up can stall on network and
// removable folders, and replaces the picture when it arrives.
//
// Here the computer is the file-system root "/"; the network has no place of
// its own (no path), so it is left out. The worker finds the name of the
// place's themed icon; the picture itself is made on the GUI thread, the
// only thread the toolkit draws on.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Mutex.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/services/shell/ShellPath.h"
#include "framework/services/threads/Thread.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

namespace vorn::layouts {

class FilePlaceItem : public RefCountedGuardedObject {
public:
    FilePlaceItem(const String& name, const ShellPath& folder, const gui::wx::Icon& icon)
        : name(name), folder(folder), icon(icon) {}
    String name;
    ShellPath folder;
    gui::wx::Icon icon;
};
using FilePlaceItemPtr = RefCountedGuardedPtr<FilePlaceItem>;

// One column "Places": the name (else the folder's display name), the
// folder's path as tool tip, the icon before the text; sorted by the shown
// text without regard to case.
struct FilePlaceItemTraits : FieldTraits<FilePlaceItemTraits, FilePlaceItemPtr> {
    FilePlaceItemTraits();
    static String displayText(const FilePlaceItemPtr& item);
    String getDisplayText(const FilePlaceItemPtr& item, int) const { return displayText(item).Lower(); }
};
using FilePlacesModel = DequeModel<FilePlaceItemPtr, FilePlaceItemTraits>;

// The themed icon name that stands for a folder: the special folders have
// their own ("user-home", "user-desktop", "folder-documents", "computer"),
// an unreadable folder none, others "folder".
String placeIconName(const ShellPath& folder);

class FilePlacesIconThreadRequest : public RCObject {
public:
    FilePlaceItemPtr item;
    ShellItemId itemId;
    // Filled by the worker: the themed icon's name, empty when none.
    String iconName;
};

class FilePlacesIconThread : public Thread {
public:
    FilePlacesIconThread();
    ~FilePlacesIconThread() override;

    // Any thread: queues a look-up of the item's icon.
    void request(const FilePlaceItemPtr& item);
    // Wakes the worker so that it sees a cleared running flag.
    void stop();
    // The places list's destructor: stop the loop; the thread disposes of
    // itself once the loop has ended.
    void release();

    // GUI thread.
    Signal<FilePlaceItemPtr> iconLoaded;
    Signal<RCPtr<FilePlacesIconThreadRequest>> requestDone;
    Signal<> finished;

    // Threads alive, for the tests of the disposal.
    static int liveCount();

protected:
    void run() override;
    void stopRequest() override { stop(); }

private:
    void complete(const RCPtr<FilePlacesIconThreadRequest>& done);
    void dispose();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<RCPtr<FilePlacesIconThreadRequest>> m_queue;
    bool m_releasing = false;
    bool m_disposed = false;
};

class FilePlacesPanel : public gui::wx::AbstractModelGrid {
public:
    explicit FilePlacesPanel(wxWindow* parent);
    ~FilePlacesPanel() override;

    void addItem(const FilePlaceItemPtr& item);
    void addPlace(const String& name, const ShellPath& folder, const gui::wx::Icon& icon);
    void clearPlaces();
    FilePlacesModel& places() { return m_places; }
    FilePlacesIconThread* iconThread() const { return m_thread.get(); }

    Signal<const ShellPath&> placeChosen;

    void onCellMouseDown(gui::wx::GridCellEvent& event) override;
    void onCellClick(gui::wx::GridCellEvent& event) override;
    void onKeyDown(wxKeyEvent& event) override;
    void onKeyUp(wxKeyEvent& event) override;

private:
    void choose(const ModelIndex& index);

    FilePlacesModel m_places;
    RCPtr<gui::wx::IGridCellRenderer> m_renderer;
    GuardedPtr<FilePlacesIconThread> m_thread;
};

}  // namespace vorn::layouts
