#include "framework/gui/shell/FileAddressBar.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/popup/ScrolledMenu.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GtkCriticals.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Last: Xlib's macros.
#include "framework/testsupport/ScreenPixels.h"

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application. Folders are real ones in a temporary tree; the workers run.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::GtkCriticalCount;
using testing_support::destroyAndWait;
using testing_support::movePointerTo;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;
using testing_support::topWindowRectAt;
namespace fs = std::filesystem;

// root/home/Documents (the documents folder), root/Alpha/{beta, delta/{x1,
// X2}, Gamma}, root/Zeta, root/.hidden.
class FolderTree {
public:
    FolderTree() {
        for (const char* dir : {"home/Documents", "Alpha/beta", "Alpha/delta/x1", "Alpha/delta/X2", "Alpha/Gamma",
                                "Zeta", ".hidden"})
            fs::create_directories(m_temp.path() / dir);
        m_temp.put("Alpha/file.txt", "not a folder");
        m_env.set("HOME", m_temp.file("home"));
        m_env.set("XDG_CONFIG_HOME", m_temp.file("home/.config"));
        m_env.set("XDG_DOCUMENTS_DIR", m_temp.file("home/Documents"));
    }
    std::string at(const std::string& relative) const { return m_temp.file(relative); }
    ShellPath folder(const std::string& relative) const { return ShellPath(String(wxString::FromUTF8(at(relative)))); }

private:
    testing_support::TempFolder m_temp{"address-bar"};
    testing_support::ScopedEnvironment m_env;
};

std::string describe(const FileAddressBarItem& item) {
    if (item.pidl().isDesktop()) return "<desktop>";
    return std::string(item.fileSystemPath().utf8_str());
}

std::vector<std::string> describe(const FileAddressBarItems& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(describe(*item));
    return out;
}

template <class M>
std::vector<std::string> describeModel(const M& model) {
    std::vector<std::string> out;
    for (const auto& item : model.items) out.push_back(describe(item));
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> ancestorsOf(const std::string& path) {
    std::vector<std::string> out;
    for (fs::path p = fs::path(path); ; p = p.parent_path()) {
        out.insert(out.begin(), p.string());
        if (p == p.parent_path()) break;
    }
    return out;
}

TEST(FileAddressBarFolders, DropDownListReadsSpecialPlacesAncestorsThenSiblingsAroundTheFolder) {
    FolderTree tree;
    FileAddressBarRequest request;
    request.dropDown = true;

    // A folder deep down: every ancestor once, from the desktop to the parent.
    request.pidl = ShellItemId::fromPath(String(wxString::FromUTF8(tree.at("Alpha/delta"))));
    FileAddressBarItems items;
    ASSERT_TRUE(enumerateFolders(request, items, {}));
    std::vector<std::string> expected = {"/", tree.at("home/Documents"), "<desktop>"};
    for (const std::string& a : ancestorsOf(tree.at("Alpha"))) expected.push_back(a);
    for (const char* rest : {"Alpha/beta", "Alpha/delta", "Alpha/delta/x1", "Alpha/delta/X2", "Alpha/Gamma"})
        expected.push_back(tree.at(rest));
    EXPECT_EQ(describe(items), expected);
    // Special places sit at depth 0; the rest is indented by its depth.
    ASSERT_EQ(items.size(), expected.size());
    EXPECT_EQ(items[0]->depth(), 0);
    EXPECT_EQ(items[1]->depth(), 0);
    EXPECT_EQ(items[2]->depth(), 0);
    EXPECT_EQ(items[3]->depth(), 1);  // the file-system root
    const int deltaDepth = ShellPath(request.pidl).getDepth();
    EXPECT_EQ(items[items.size() - 2]->depth(), deltaDepth + 1);
    EXPECT_EQ(items.back()->depth(), deltaDepth);

    // The desktop: the special places, the desktop, its sub-folders.
    request.pidl = ShellItemId::desktop();
    items.clear();
    ASSERT_TRUE(enumerateFolders(request, items, {}));
    EXPECT_EQ(describe(items), (std::vector<std::string>{"/", tree.at("home/Documents"), "<desktop>", "/"}));

    // A cancelled enumeration says so.
    items.clear();
    EXPECT_FALSE(enumerateFolders(request, items, [] { return true; }));
}

TEST(FileAddressBarFolders, SuggestionsAndMenusListTheNamedFolder) {
    FolderTree tree;
    const std::vector<std::string> alphaChildren = {tree.at("Alpha/Gamma"), tree.at("Alpha/beta"),
                                                    tree.at("Alpha/delta")};
    const std::vector<std::string> deltaChildren = {tree.at("Alpha/delta/X2"), tree.at("Alpha/delta/x1")};
    const struct {
        std::string typed;
        std::vector<std::string> listed;  // sorted
    } cases[] = {
        {tree.at("Alpha"), alphaChildren},
        {tree.at("Alpha") + "/", alphaChildren},
        {"  " + tree.at("Alpha/de") + "  ", alphaChildren},  // no such folder: its parent's
        {"\t" + tree.at("Alpha/delta") + " ", deltaChildren},
        {tree.at("Alpha/file.txt"), alphaChildren},
        {tree.at("Alpha/delta/x1"), {}},
        {tree.at("nothing/here"), {}},
        {"//server", {}},  // the network has no folders here
    };
    for (const auto& c : cases) {
        FileAddressBarRequest request;
        request.suggestion = true;
        request.text = String(wxString::FromUTF8(c.typed));
        FileAddressBarItems items;
        EXPECT_TRUE(enumerateFolders(request, items, {})) << c.typed;
        EXPECT_EQ(sorted(describe(items)), c.listed) << c.typed;
    }

    // A menu of the desktop starts with the documents folder.
    FileAddressBarRequest menu;
    FileAddressBarItems items;
    ASSERT_TRUE(enumerateFolders(menu, items, {}));
    EXPECT_EQ(describe(items), (std::vector<std::string>{tree.at("home/Documents"), "/"}));
}

// Folders named in the users' own letters, and ones copied from elsewhere
// whose names are not UTF-8 (Latin-1 here), inside folders of both kinds.
TEST(FileAddressBarFolders, FoldersNamedBeyondAsciiAreListed) {
    testing_support::TempFolder temp{"address-bar-names"};
    for (const std::string parent : {"\xC3\x9C" "bung \xC3\xB8", "Pr\xFC" "fstand"}) {
        SCOPED_TRACE(parent);
        std::set<std::string> expected;
        for (const char* child : {"kalibrierung-\xC3\xA9", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC", "caf\xE9"}) {
            fs::create_directories(temp.path() / parent / child);
            expected.insert(toUtf8(fromFsPath(temp.path() / parent / child)));
        }
        FileAddressBarRequest request;
        request.suggestion = true;
        request.text = fromFsPath(temp.path() / parent);
        FileAddressBarItems items;
        EXPECT_TRUE(enumerateFolders(request, items, {}));
        std::set<std::string> listed;
        for (const auto& item : items) listed.insert(toUtf8(item->fileSystemPath()));
        EXPECT_EQ(listed, expected);
    }
}

TEST(FileAddressBarWorker, OnlyTheNewestRequestsResultsAreTaken) {
    FolderTree tree;
    FileAddressBarThread worker;
    std::vector<int> finished;
    worker.finished.connect([&](int id) { finished.push_back(id); });
    worker.start();
    const int first = worker.submitText(String(wxString::FromUTF8(tree.at("Alpha"))));
    const int second = worker.submitText(String(wxString::FromUTF8(tree.at("Alpha/delta"))));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    ASSERT_TRUE(runLoopUntil([&] { return std::find(finished.begin(), finished.end(), second) != finished.end(); }, 10s));
    FileAddressBarItems out;
    out.push_back(std::make_unique<FileAddressBarItem>(ShellItemId::desktop()));
    EXPECT_FALSE(worker.takeResults(first, out));
    EXPECT_EQ(describe(out), std::vector<std::string>{"<desktop>"});  // untouched
    ASSERT_TRUE(worker.takeResults(second, out));
    EXPECT_EQ(sorted(describe(out)), (std::vector<std::string>{tree.at("Alpha/delta/X2"), tree.at("Alpha/delta/x1")}));
    worker.stopAndJoin();
}

// A frame holding one bar across its top.
struct BarFixture {
    explicit BarFixture(int width = 520) {
        frame = new wxFrame(nullptr, wxID_ANY, "address bar", wxPoint(60, 60), wxSize(width, 200));
        // A panel between: a frame's only child would fill the frame.
        auto* panel = new wxPanel(frame);
        bar = new FileAddressBar(panel);
        bar->SetSize(0, 0, frame->GetClientSize().x, bar->GetBestSize().y + 4);
        bar->pathSelected.connect([this](ShellPath p) { selected.push_back(std::string(p.path().utf8_str())); });
        frame->Show();
        frame->Raise();
        EXPECT_TRUE(runLoopUntil([this] {
            const wxRect screen = frame->GetScreenRect();
            return bar->IsShownOnScreen() && topWindowRectAt(screen.GetPosition() + wxPoint(5, 5)) == screen;
        }, 30s)) << "the bar shows, its frame on top";
    }
    ~BarFixture() { EXPECT_TRUE(destroyAndWait(frame)); }
    wxPoint screenAt(int x) const { return bar->ClientToScreen(wxPoint(x, bar->GetClientSize().y / 2)); }
    // Clicks once the pointer is there; the caller waits for what the
    // click does.
    void click(int x) {
        movePointerTo(screenAt(x));
        wxUIActionSimulator().MouseClick();
    }
    int key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(bar);
        return App::instance().FilterEvent(event);
    }
    std::vector<std::string> menuLabels() const {
        std::vector<std::string> out;
        if (ScrolledMenu* menu = bar->d()->menu.get())
            for (const auto& entry : menu->panel()->entries()) out.push_back(std::string(entry.label.utf8_str()));
        return out;
    }
    wxFrame* frame;
    FileAddressBar* bar;
    std::vector<std::string> selected;
};

// A bar squeezed narrower than its icon and drop button together gives its
// path field no room, never a negative size.
TEST(FileAddressBar, SqueezedBelowItsFixedPartsThePathFieldGetsNoNegativeSize) {
    BarFixture f;
    GtkCriticalCount criticals;
    for (const wxSize size : {wxSize(0, 0), wxSize(10, 1), wxSize(30, 24), wxSize(44, 2)}) {
        f.bar->SetSize(size);
        runLoopFor(20ms);
        const wxSize edit = f.bar->pathEdit()->GetSize();
        EXPECT_GE(edit.x, 0) << size.x << "x" << size.y;
        EXPECT_GE(edit.y, 0) << size.x << "x" << size.y;
    }
    EXPECT_EQ(criticals.count(), 0);
    f.bar->SetSize(520, f.bar->GetBestSize().y + 4);
    EXPECT_TRUE(runLoopUntil([&] { return f.bar->pathEdit()->GetSize().x > 400; }, 10s))
        << "the field grows back with the bar";
}

TEST(FileAddressBar, HitPartsAndCrumbLayout) {
    FolderTree tree;
    BarFixture f;
    f.bar->setPath(tree.folder("Alpha/delta"));
    const int w = f.bar->GetClientSize().x;
    const auto& crumbs = f.bar->crumbs();
    ASSERT_EQ(crumbs.size(), ancestorsOf(tree.at("Alpha/delta")).size());  // "/" .. delta
    (void)f.bar->hitTest(wxPoint(0, 0));
    const int last = int(crumbs.size()) - 1;
    const FileAddressBarCrumb& c = crumbs.back();
    EXPECT_EQ(c.label, String("delta"));
    ASSERT_TRUE(c.visible);
    // The crumbs end before the drop button; how far short depends on the
    // temporary folder's path, whose crumbs may fill the bar.
    const int end = c.x + c.segmentWidth;
    EXPECT_LE(end, w - 15) << "the last crumb clear of the drop button";
    struct Case {
        int x;
        FileAddressBarHit hit;
    };
    std::vector<Case> cases{
        {0, {FileAddressBarIcon, -1}},
        {17, {FileAddressBarIcon, -1}},
        {18, {FileAddressBarNone, -1}},
        {19, {FileAddressBarRootArrow, -1}},
        {30, {FileAddressBarRootArrow, -1}},
        {c.x, {FileAddressBarCrumbText, last}},
        {c.x + c.textWidth + 7, {FileAddressBarCrumbText, last}},
        {c.x + c.textWidth + 8, {FileAddressBarCrumbArrow, last}},
        {c.x + c.textWidth + 19, {FileAddressBarCrumbArrow, last}},
        {w - 15, {FileAddressBarDropButton, -1}},
        {w - 1, {FileAddressBarDropButton, -1}},
    };
    if (end < w - 15) {
        cases.push_back({end, {FileAddressBarNone, -1}});
        cases.push_back({w - 16, {FileAddressBarNone, -1}});
    }
    for (const auto& k : cases) {
        const FileAddressBarHit hit = f.bar->hitTest(wxPoint(k.x, 3));
        EXPECT_EQ(hit.part, k.hit.part) << "x " << k.x;
        EXPECT_EQ(hit.index, k.hit.index) << "x " << k.x;
    }
    // Crumbs run left to right without gaps from x 31.
    int x = 31;
    for (const auto& crumb : crumbs) {
        if (!crumb.visible) continue;
        EXPECT_EQ(crumb.x, x);
        x += crumb.segmentWidth;
    }

    // The temporary folder's random names decide how much room the crumbs
    // leave: at the width they fill exactly, the last pixel before the drop
    // button is the last crumb's arrow; a pixel less and the first shown
    // crumb gives way.
    int first = -1, filled = 0;
    for (int i = 0; i < int(crumbs.size()); ++i)
        if (crumbs[size_t(i)].visible) {
            if (first < 0) first = i;
            filled += crumbs[size_t(i)].segmentWidth;
        }
    ASSERT_LT(first, last) << "the path shows more than the current folder";
    const int exact = 31 + filled + 15;
    const wxSize frameOf = f.bar->GetSize() - f.bar->GetClientSize();
    for (const int width : {exact, exact - 1}) {
        f.bar->SetSize(width + frameOf.x, f.bar->GetSize().y);
        ASSERT_EQ(f.bar->GetClientSize().x, width);
        const FileAddressBarHit atEnd = f.bar->hitTest(wxPoint(width - 16, 3));
        EXPECT_EQ(crumbs[size_t(first)].visible, width == exact) << "width " << width;
        EXPECT_EQ(atEnd.part, width == exact ? FileAddressBarCrumbArrow : FileAddressBarNone) << "width " << width;
        EXPECT_EQ(atEnd.index, width == exact ? last : -1) << "width " << width;
        EXPECT_EQ(f.bar->hitTest(wxPoint(width - 15, 3)).part, FileAddressBarDropButton) << "width " << width;
        EXPECT_LE(crumbs.back().x + crumbs.back().segmentWidth, width - 15) << "width " << width;
    }

    // Too narrow for any crumb: the current folder's is shown all the same.
    f.bar->SetSize(80, f.bar->GetSize().y);
    (void)f.bar->hitTest(wxPoint(0, 0));
    for (size_t i = 0; i + 1 < crumbs.size(); ++i) EXPECT_FALSE(crumbs[i].visible) << i;
    EXPECT_TRUE(crumbs.back().visible);
    EXPECT_EQ(crumbs.back().x, 31);

    // The desktop has no crumbs.
    f.bar->setPath(ShellPath::desktop());
    EXPECT_TRUE(f.bar->crumbs().empty());
}

TEST(FileAddressBarInput, CrumbArrowsOpenAndMoveTheFolderMenu) {
    FolderTree tree;
    BarFixture f(900);
    f.bar->setPath(tree.folder("Alpha"));
    (void)f.bar->hitTest(wxPoint(0, 0));
    const auto& crumbs = f.bar->crumbs();
    ASSERT_GE(crumbs.size(), 2u);
    const int alpha = int(crumbs.size()) - 1;
    auto arrowX = [&](int i) { return crumbs[size_t(i)].x + crumbs[size_t(i)].textWidth + 14; };

    // Pressing the arrow opens the menu at once, its sub-folders sorted
    // without regard to case.
    wxUIActionSimulator sim;
    movePointerTo(f.screenAt(arrowX(alpha)));
    sim.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->menu && f.bar->d()->menu->IsShown(); }, 10s));
    sim.MouseUp();
    EXPECT_TRUE(runLoopUntil([&] { return f.menuLabels() == std::vector<std::string>{"beta", "delta", "Gamma"}; }, 10s))
        << testing::PrintToString(f.menuLabels());
    EXPECT_EQ(f.bar->d()->openIndex, alpha);
    EXPECT_EQ(f.bar->d()->active.part, FileAddressBarCrumbArrow);
    EXPECT_EQ(crumbs[size_t(alpha)].arrowPress, 1.0);
    ScrolledMenu* first = f.bar->d()->menu.get();

    // Moving over the parent's crumb moves the menu there.
    sim.MouseMove(f.screenAt(arrowX(alpha - 1)));
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->openIndex == alpha - 1; }, 10s));
    EXPECT_TRUE(runLoopUntil([&] {
        const std::vector<std::string> labels = f.menuLabels();
        return std::find(labels.begin(), labels.end(), "Alpha") != labels.end();
    }, 10s)) << "the parent's menu lists its folders";
    EXPECT_NE(f.bar->d()->menu.get(), first);
    const std::vector<std::string> parentMenu = f.menuLabels();
    EXPECT_NE(std::find(parentMenu.begin(), parentMenu.end(), "Alpha"), parentMenu.end());
    EXPECT_EQ(std::find(parentMenu.begin(), parentMenu.end(), ".hidden"), parentMenu.end());

    // Over the root arrow: the desktop's menu: the file-system root and the documents.
    sim.MouseMove(f.screenAt(25));
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->active.part == FileAddressBarRootArrow; }, 10s));
    EXPECT_TRUE(runLoopUntil([&] { return f.menuLabels() == std::vector<std::string>{"/", "Documents"}; }, 10s))
        << testing::PrintToString(f.menuLabels());

    // An entry goes to its folder; the dismissed menu clears the active part.
    const std::vector<std::string> labels = f.menuLabels();
    f.bar->d()->menu->panel()->activate(1);
    EXPECT_TRUE(runLoopUntil([&] { return !f.selected.empty() && f.bar->d()->active.part == FileAddressBarNone; }, 10s));
    EXPECT_EQ(f.selected, std::vector<std::string>{tree.at("home/Documents")});
    EXPECT_EQ(f.bar->d()->active.part, FileAddressBarNone);
    movePointerTo(wxPoint(5, 5));
}

TEST(FileAddressBarInput, TypedPathsGetSuggestionsAndEnterGoesThere) {
    FolderTree tree;
    BarFixture f;
    f.bar->setPath(tree.folder("Zeta"));
    f.click(6);  // the icon: edit mode
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->isEditing(); }, 10s));
    TextEdit* edit = f.bar->pathEdit();
    EXPECT_EQ(std::string(edit->GetValue().utf8_str()), tree.at("Zeta"));
    ASSERT_TRUE(runLoopUntil([&] { return edit->HasFocus(); }, 30s));

    // Two quick keystrokes: only the second text's folders arrive.
    edit->ChangeValue(wxString::FromUTF8(tree.at("Alpha/delt")));
    edit->SetInsertionPointEnd();
    wxUIActionSimulator sim;
    sim.Char('a');
    sim.Char(WXK_BACK);
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->completion->isShown(); }, 10s));
    const std::vector<std::string> alphas{tree.at("Alpha/Gamma"), tree.at("Alpha/beta"), tree.at("Alpha/delta")};
    EXPECT_TRUE(runLoopUntil([&] {
        return sorted(describeModel(f.bar->d()->suggestions)) == alphas && f.bar->d()->completion->matches().size() == 1;
    }, 10s)) << "the second text's folders arrive";
    const int newest = f.bar->d()->suggestionRequest;
    EXPECT_GE(newest, 1);
    EXPECT_EQ(sorted(describeModel(f.bar->d()->suggestions)),
              (std::vector<std::string>{tree.at("Alpha/Gamma"), tree.at("Alpha/beta"), tree.at("Alpha/delta")}));
    // The popup lists what goes on from the typed text.
    std::vector<std::string> listed;
    for (const ModelIndex& index : f.bar->d()->completion->matches())
        listed.push_back(std::string(f.bar->d()->suggestions.text(index, DisplayRole).utf8_str()));
    EXPECT_EQ(listed, std::vector<std::string>{tree.at("Alpha/delta")});

    // Down moves into the list and shows the folder's path; Enter goes there.
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(runLoopUntil([&] { return std::string(edit->GetValue().utf8_str()) == tree.at("Alpha/delta"); }, 10s))
        << edit->GetValue().utf8_string();
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return !f.selected.empty(); }, 30s));
    EXPECT_EQ(f.selected, std::vector<std::string>{tree.at("Alpha/delta")});
    EXPECT_FALSE(f.bar->isEditing());

    // A typed text that names no folder only leaves edit mode.
    f.bar->enterEditMode();
    edit->ChangeValue(wxString::FromUTF8(tree.at("no/such/folder")));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return !f.bar->isEditing(); }, 30s));
    EXPECT_EQ(f.selected.size(), 1u);

    // Focus from the keyboard starts edit mode; the focus moving elsewhere
    // ends it.
    auto* other = new wxTextCtrl(f.bar->GetParent(), wxID_ANY, "", wxPoint(10, 120), wxSize(120, 28));
    runLoopFor(50ms);
    f.bar->SetFocusFromKbd();
    EXPECT_TRUE(f.bar->isEditing());
    ASSERT_TRUE(runLoopUntil([&] { return edit->HasFocus(); }, 30s));
    other->SetFocus();
    EXPECT_TRUE(runLoopUntil([&] { return !f.bar->isEditing(); }, 30s));
}

TEST(FileAddressBarInput, DropButtonListsNearbyFoldersInOrder) {
    FolderTree tree;
    BarFixture f;
    f.bar->setPath(tree.folder("Alpha/delta"));
    const int w = f.bar->GetClientSize().x;
    f.click(w - 7);
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->dropWindow.get() != nullptr; }, 10s));
    FileAddressBarDropWindow* window = f.bar->d()->dropWindow.get();
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->dropList.count() > 0 && window->IsShown(); }, 10s));

    FileAddressBarRequest request;
    request.dropDown = true;
    f.bar->path().pidlCopy(request.pidl);
    FileAddressBarItems expected;
    ASSERT_TRUE(enumerateFolders(request, expected, {}));
    EXPECT_EQ(describeModel(f.bar->d()->dropList), describe(expected));
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetSize().y, window->preferredHeight());

    // A second click keeps the one window and fills it again.
    const int firstRequest = f.bar->d()->dropRequest;
    f.click(w - 7);
    EXPECT_TRUE(runLoopUntil([&] { return f.bar->d()->dropRequest == firstRequest + 1; }, 10s));
    EXPECT_EQ(f.bar->d()->dropWindow.get(), window);
    EXPECT_EQ(f.bar->d()->dropRequest, firstRequest + 1);
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->dropList.count() > 0 && window->IsShown(); }, 10s));
    EXPECT_EQ(describeModel(f.bar->d()->dropList), describe(expected));

    // Keys: Down with no row takes the first, Up from there stays, Page Down
    // goes ten on; Enter picks the row.
    EXPECT_EQ(window->currentRow(), -1);
    f.key(WXK_DOWN);
    EXPECT_EQ(window->currentRow(), 0);
    f.key(WXK_UP);
    EXPECT_EQ(window->currentRow(), 0);
    f.key(WXK_PAGEDOWN);
    EXPECT_EQ(window->currentRow(), std::min(10, int(expected.size()) - 1));
    f.key(WXK_PAGEDOWN);
    EXPECT_EQ(window->currentRow(), int(expected.size()) - 1);
    f.key(WXK_RETURN);
    EXPECT_TRUE(runLoopUntil([&] { return !f.selected.empty() && !window->IsShown(); }, 10s));
    EXPECT_EQ(f.selected, std::vector<std::string>{describe(*expected.back())});
    EXPECT_FALSE(window->IsShown());

    // Up with no row takes the last.
    f.click(w - 7);
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->dropList.count() > 0 && window->IsShown(); }, 30s));
    window->grid()->clearSelection();
    f.key(WXK_UP);
    EXPECT_EQ(window->currentRow(), f.bar->d()->dropList.count() - 1);
    f.key(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([&] { return !window->IsShown(); }, 10s));

    // A click on a row goes to that row's folder.
    f.click(w - 7);
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->dropList.count() > 0 && window->IsShown(); }, 10s));
    ModelGrid* grid = window->grid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() > 1; }, 10s));
    int y = 0;
    while (y < grid->GetClientSize().y && grid->indexAtClientPoint(20, y).row() != 1) ++y;
    ASSERT_LT(y, grid->GetClientSize().y);
    wxUIActionSimulator sim;
    movePointerTo(grid->ClientToScreen(wxPoint(20, y + 3)));
    EXPECT_TRUE(runLoopUntil([&] { return window->currentRow() == 1; }, 10s)) << window->currentRow();
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return f.selected.size() == 2; }, 30s));
    EXPECT_EQ(f.selected.back(), describe(*expected[1]));
    EXPECT_FALSE(window->IsShown());
}

TEST(FileAddressBarInput, Screenshot) {
    FolderTree tree;
    BarFixture f(640);
    f.bar->setPath(tree.folder("Alpha/delta"));
    (void)f.bar->hitTest(wxPoint(0, 0));
    const auto& crumbs = f.bar->crumbs();
    const int alpha = int(crumbs.size()) - 2;
    wxUIActionSimulator sim;
    movePointerTo(f.screenAt(crumbs[size_t(alpha)].x + crumbs[size_t(alpha)].textWidth + 14));
    sim.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return f.bar->d()->menu && f.bar->d()->menu->IsShownOnScreen() && !f.menuLabels().empty(); }, 10s));
    sim.MouseUp();
    const wxRect barRect = f.bar->GetScreenRect();
    const wxRect area = barRect.Union(f.bar->d()->menu->GetScreenRect());
    // Read from the X server: the toolkit's screen context cannot read the
    // screen back under GTK 3.
    const vorn::testing_support::ScreenPixels pixels(area);
    ASSERT_TRUE(pixels.ok());
    const wxImage image = pixels.image();
    fs::create_directories(VORN_GUI_SCREENSHOT_FOLDER);
    EXPECT_TRUE(
        wxBitmap(image).SaveFile(std::string(VORN_GUI_SCREENSHOT_FOLDER) + "/file-address-bar.png", wxBITMAP_TYPE_PNG));
    // The bar shows its label text: not one flat colour.
    std::set<unsigned long> colours;
    for (int x = 0; x < barRect.width; ++x)
        colours.insert(image.GetRed(x, barRect.height / 2) << 16 | image.GetGreen(x, barRect.height / 2) << 8 |
                       image.GetBlue(x, barRect.height / 2));
    EXPECT_GT(colours.size(), 3u);
    movePointerTo(wxPoint(5, 5));
}

}  // namespace
}  // namespace vorn::gui::wx
