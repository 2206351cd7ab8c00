/*
 * Checks the menu classes from three sides: the items and callbacks a menu holds, the pictures on
 * its items, and the measures it is drawn by. Most tests build menus in memory and hand them
 * command events directly, so nothing has to be clicked. One test does open a real popup, with a
 * timer closing it from inside the popup's own event loop while a log handler gathers GTK's
 * complaints. The last one compares computed metrics with a table of fixed numbers.
 */
#include "framework/gui/controls/Menu.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

Icon squareIcon(int size, const wxColour& colour) {
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
    image.InitAlpha();  // the effects colour in the shape its alpha gives
    return makeScaledIcon(wxBitmap(image));
}

TEST(MenuPopup, TitleItemComesAndGoes) {
    MenuPopup empty;
    // An empty title on a menu without one must add nothing, not even the separator.
    empty.setTitle(L"");
    EXPECT_EQ(empty.GetMenuItemCount(), 0u);
    EXPECT_EQ(empty.titleItem(), nullptr);

    // A title brings two items, itself at position 0 and a separator below it, so the count goes
    // from 0 to 2.
    empty.setTitle(L"Title");
    ASSERT_EQ(empty.GetMenuItemCount(), 2u);
    EXPECT_EQ(empty.FindItemByPosition(0), empty.titleItem());
    EXPECT_TRUE(empty.FindItemByPosition(1)->IsSeparator());

    MenuPopup menu;
    menu.append(L"First", [] {});
    menu.append(L"Second", [] {});
    // The title goes in front of items already there: two items become four, and "First" moves
    // from position 0 to 2.
    menu.setTitle(L"Heading");
    ASSERT_EQ(menu.GetMenuItemCount(), 4u);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), L"Heading");
    EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(menu.FindItemByPosition(2)->GetItemLabelText(), L"First");
    // A second title rewrites the item in place; were another pair inserted, the count would be 6.
    menu.setTitle(L"Renamed");
    EXPECT_EQ(menu.GetMenuItemCount(), 4u);
    EXPECT_EQ(menu.titleItem()->GetItemLabelText(), L"Renamed");
    // Clearing the title takes its separator along, which brings the count back to 2 with "First"
    // on top again.
    menu.setTitle(L"");
    EXPECT_EQ(menu.titleItem(), nullptr);
    ASSERT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), L"First");
}

TEST(MenuPopup, CallbacksConsumeOthersGoOn) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menus");
    int frameSaw = 0;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++frameSaw; });
    MenuPopup menu;
    int called = 0, subCalled = 0;
    MenuItem* withCallback = menu.append(L"Call", [&] { ++called; });
    MenuItem* without = menu.append(wxID_ANY, L"Plain", L"help", nullptr);
    MenuItem* subItem = nullptr;
    MenuPopup* sub = menu.appendSubMenu(L"More", Icon(), &subItem);
    ASSERT_NE(subItem, nullptr);
    EXPECT_EQ(subItem->GetSubMenu(), sub);
    MenuItem* nested = sub->append(L"Nested", [&] { ++subCalled; });
    wxMenuItem* separator = menu.appendSeparator();
    EXPECT_EQ(separator->GetId(), wxID_SEPARATOR);

    // The menu's own handler first, then the window that shows it.
    auto send = [&](wxMenu& target, int id) {
        // ProcessEvent returns true once a handler has consumed the event, so the frame gets only
        // what the menu leaves unhandled.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&target);
        if (!target.ProcessEvent(event)) frame->ProcessWindowEvent(event);
    };
    send(menu, withCallback->GetId());
    send(menu, without->GetId());
    // An item without a callback still leaves its id behind as the menu's selection, although the
    // event went on to the frame.
    EXPECT_EQ(menu.selectedId(), without->GetId());
    send(*sub, nested->GetId());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(subCalled, 1);
    // Three events were sent, but only the one for the plain item got as far as the frame.
    EXPECT_EQ(frameSaw, 1);

    auto* bar = new MenuBar();
    auto* file = new MenuPopup();
    MenuItem* exit = file->append(L"E&xit", [&] { ++called; });
    MenuItem* plain = file->append(wxID_ANY, L"Other", L"", nullptr);
    bar->Append(file, L"&File");
    // From here the frame owns the bar and the bar owns its menu, so destroying the frame frees
    // both; the menu above lives on the stack instead.
    frame->SetMenuBar(bar);
    for (int id : {exit->GetId(), plain->GetId()}) {
        wxCommandEvent event(wxEVT_MENU, id);
        dispatchMenuBarCallback(*frame, event);
        // A skipped event is one left for other handlers: the item with a callback uses its event
        // up, the plain one passes it on.
        EXPECT_EQ(event.GetSkipped(), id == plain->GetId());
    }
    EXPECT_EQ(called, 2);
    frame->Destroy();
}

TEST(MenuItem, IconsByStateAndSize) {
    MenuPopup menu;
    MenuItem* item = menu.append(L"Icons", [] {});
    int width = 100, height = 20;
    // Width and height go in as the text's measure and come out enlarged for the icon; with no
    // icon they stay as they were.
    item->measure(100, width, height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 20);

    item->setIcon(squareIcon(32, *wxRED));
    item->setCheckedIcon(squareIcon(16, *wxGREEN));
    width = 100;
    height = 20;
    item->measure(100, width, height);
    // The larger of the two icons decides: 100 + 32 = 132 wide, and the height of 20 grows to at
    // least 32.
    EXPECT_EQ(width, 132);
    EXPECT_GE(height, 32);

    // Indexed by [checked][disabled]. Addresses are compared, so iconForState must return
    // references to the item's own icons and not copies.
    const Icon* expected[2][2] = {{&item->icon(), &item->disabledIcon()},
                                  {&item->checkedIcon(), &item->disabledCheckedIcon()}};
    for (bool checked : {false, true})
        for (bool disabled : {false, true}) EXPECT_EQ(&item->iconForState(checked, disabled), expected[checked][disabled]);
    // The disabled forms are greyed versions, not the icons themselves.
    const wxImage disabled = item->disabledCheckedIcon().bitmap(100).ConvertToImage();
    // The checked icon is pure green, 255 in that channel; its middle pixel must have changed in
    // the greyed form.
    EXPECT_NE(disabled.GetGreen(8, 8), 255);
}

// What GTK complains of while it lives: criticals and warnings of its own
// domain.
class GtkComplaints {
public:
    // GLib keeps the pointer to this object, so it has to stay at its address for as long as the
    // handler is installed.
    GtkComplaints() {
        m_handler = g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), &record, this);
    }
    // Runs before the members are destroyed, so no message can arrive for a list that is already
    // gone.
    ~GtkComplaints() { g_log_remove_handler("Gtk", m_handler); }
    std::string text() const {
        std::string all;
        for (const std::string& line : m_lines) all += line + "\n";
        return all;
    }
    bool empty() const { return m_lines.empty(); }

private:
    // GLib calls a plain function and hands the object back as its last argument. A null message
    // is stored as an empty line and so still counts as a complaint.
    static void record(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<GtkComplaints*>(self)->m_lines.emplace_back(message ? message : "");
    }
    guint m_handler = 0;
    std::vector<std::string> m_lines;
};

// Closes a popup menu once GTK shows it.
class PopupCloser : public wxTimer {
public:
    explicit PopupCloser(wxMenu& menu) : m_menu(menu) { Start(50); }
    void Notify() override {
        // The visibility test comes first, so only ticks with the menu on screen are counted. With
        // a tick every 50 ms the menu is closed on the third such tick, about 100 ms after it was
        // first seen.
        if (!gtk_widget_get_visible(m_menu.m_menu) || ++m_ticks < 3) return;
        shown = true;
        gtk_menu_popdown(GTK_MENU(m_menu.m_menu));
        Stop();
    }
    bool shown = false;

private:
    wxMenu& m_menu;
    int m_ticks = 0;
};

// A picture given to an item before or after it joins its menu shows on it,
// and check items keep GTK's check mark; building and showing the menu
// gives GTK nothing to complain of.
TEST(MenuPopup, PicturesShowOnItemsGivenThemBeforeOrAfterTheyJoinTheMenu) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menus");
    frame->Show();
    // Declared outside the block below, so that complaints made while the menu is being destroyed
    // are caught too.
    GtkComplaints complaints;
    {
        MenuPopup menu;
        MenuItem* after = menu.append(L"Properties", [] {});
        // Disabled before the picture is set: setIcon must keep this state as well as the item's
        // position, and both are checked below.
        after->Enable(false);
        after->setIcon(squareIcon(16, *wxRED));
        MenuItem* before = menu.append(L"Close", String(), squareIcon(16, *wxBLUE), [] {});
        wxMenuItem* check = menu.AppendCheckItem(wxID_ANY, "Show Border");
        check->Check(true);
        MenuPopup* sub = menu.appendSubMenu(L"Window", squareIcon(16, *wxGREEN));
        sub->append(L"Select", [] {})->setIcon(squareIcon(16, *wxRED));

        EXPECT_EQ(menu.FindItemByPosition(0), after) << "the item keeps its place";
        EXPECT_FALSE(after->IsEnabled());
        // The toolkit's menus show pictures through GTK's image items.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        for (wxMenuItem* item : {static_cast<wxMenuItem*>(after), static_cast<wxMenuItem*>(before)})
            EXPECT_TRUE(GTK_IS_IMAGE_MENU_ITEM(item->GetMenuItem())) << item->GetItemLabelText();
        G_GNUC_END_IGNORE_DEPRECATIONS
        EXPECT_TRUE(check->IsChecked());

        // The timer has to be running before PopupMenu, which returns only when the menu has
        // closed; its ticks are delivered while the popup is open.
        PopupCloser closer(menu);
        frame->PopupMenu(&menu);
        EXPECT_TRUE(closer.shown);
    }
    EXPECT_TRUE(complaints.empty()) << complaints.text();
    frame->Destroy();
}

// The margins are no plain multiple of those at 100 percent: 200 gives 15, not 14, and at 119 the
// separator is 3 high while its neighbours in the table have 2.
TEST(MenuMetrics, ClassicSeparatorArithmetic) {
    struct Case {
        int percent;
        int marginTopBottom;
        int separatorHeight;
    } cases[] = {{100, 7, 2}, {150, 11, 2}, {125, 9, 2}, {119, 8, 3}, {200, 15, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // The second argument is cut to a whole number: 119 * 96 / 100 gives 114.
        const MenuMetrics m = MenuMetrics::classic(c.percent, c.percent * 96 / 100);
        EXPECT_EQ(m.separatorMargin.top, c.marginTopBottom);
        EXPECT_EQ(m.separatorMargin.bottom, c.marginTopBottom);
        EXPECT_EQ(m.separatorMargin.left, 1);
        EXPECT_EQ(m.separatorMargin.right, 1);
        EXPECT_EQ(m.separatorSize.y, c.separatorHeight);
        // The accelerator border, the offset and the side margins stay the same at every
        // percentage in the table.
        EXPECT_EQ(m.acceleratorBorder, 8);
        EXPECT_EQ(m.offset, -12);
        EXPECT_FALSE(m.themed);
    }
    const MenuMetrics m = MenuMetrics::classic(100, 96);
    // Icon column: the margins from the left, centred vertically.
    EXPECT_EQ(m.iconPosition(wxRect(0, 10, 200, 24), wxSize(16, 16)), wxPoint(2, 16));
}

}  // namespace
}  // namespace vorn::gui::wx
