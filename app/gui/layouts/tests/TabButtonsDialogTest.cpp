// The layout-file buttons dialog with real windows: the copy it edits, its
// grid, the icon dialog on the icon column only, and a new button picked in
// the layout file browser.
#include "app/gui/layouts/TabButtonsDialog.h"

#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "app/gui/workspace/IconDialog.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/statline.h>

namespace {

using namespace layout_gui_test;
using vorn::IconDialog;
using vorn::IconDialogItem;
using vorn::layouts::LayoutFileBrowser;
using vorn::layouts::TabButtonsDialog;

class TabButtonsDialogTest : public LayoutGuiTest {
protected:
    TabButtonsDialogTest() {
        source.ecuName = S("ECU1");
        source.ecuVersion = S("01B20");
        for (const char* path : {"/layouts/Road.ECU1.ZolLayout", "/layouts/Race.ZolLayout"}) {
            TabButtonItem item;
            item.path = S(path);
            item.iconRef = IconDialogItem(IconDialogItem::Resource, S("plus.png"));
            item.icon = vorn::resolveIcon(item.iconRef, vorn::IconSizeSmall);
            source.buttons.insert(source.buttons.count(), item);
        }
    }
    TabButtons source;
};

TEST_F(TabButtonsDialogTest, EditsACopyShownInItsGrid) {
    auto* dialog = new TabButtonsDialog(frame, source);
    EXPECT_EQ(u(vorn::String(dialog->GetTitle())), "Layout File Buttons");
    EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
              long(wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER));
    EXPECT_EQ(dialog->GetSize(), wxSize(600, 300));
    EXPECT_NE(dynamic_cast<wxStaticLine*>(dialog->FindWindow("staticLine")), nullptr);
    EXPECT_EQ(u(dialog->buttons.ecuName), "ECU1");
    EXPECT_EQ(u(dialog->buttons.ecuVersion), "01B20");
    ASSERT_EQ(dialog->buttons.buttons.count(), 2);

    vorn::gui::wx::AbstractModelGrid* grid = dialog->grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->rowCount(vorn::rootIndex()), 2);
    EXPECT_EQ(grid->columnAxis()->size(0), 24.0f);
    EXPECT_EQ(grid->columnAxis()->size(1), 80.0f);
    const vorn::ModelIndex name = grid->model()->index(1, 1, vorn::rootIndex());
    EXPECT_EQ(u(grid->model()->text(name, vorn::DisplayRole)), "Race");
    // Add, remove, up and down, and nothing else.
    auto& editor = dialog->editor();
    EXPECT_NE(editor.addButton(), nullptr);
    EXPECT_NE(editor.removeButton(), nullptr);
    EXPECT_NE(editor.upButton(), nullptr);
    EXPECT_NE(editor.downButton(), nullptr);
    EXPECT_EQ(editor.extraButton1(), nullptr);

    // Removing from the dialog's list leaves the caller's list alone.
    dialog->buttons.buttons.removeAt(0);
    EXPECT_EQ(dialog->buttons.buttons.count(), 1);
    EXPECT_EQ(source.buttons.count(), 2);
    dialog->Destroy();
}

TEST_F(TabButtonsDialogTest, OnlyTheIconColumnOpensTheIconDialogAndNoneKeepsTheIcon) {
    auto* dialog = new TabButtonsDialog(frame, source);
    show(new wxPanel(frame));
    auto& items = dialog->buttons.buttons;
    const auto at = [&](int row, int column) { return items.index(row, column, vorn::rootIndex()); };
    {
        vorn::testing_support::ModalDriver<IconDialog> none({[](IconDialog* d) {
            ADD_FAILURE() << "the icon dialog opened for the path column";
            d->EndModal(wxID_CANCEL);
        }});
        dialog->chooseIcon(at(0, 2));
        dialog->chooseIcon(at(0, 1));
        dialog->chooseIcon(at(5, 0));
    }
    EXPECT_EQ(items.items[0].iconRef, IconDialogItem(IconDialogItem::Resource, S("plus.png")));

    // Another item chosen: the row takes it and its icon.
    IconDialogItem chosen;
    std::string title;
    {
        vorn::testing_support::ModalDriver<IconDialog> driver({[&](IconDialog* d) {
            title = u(vorn::String(d->GetTitle()));
            ASSERT_GT(d->items().count(), 1);
            chosen = d->items().items[1];
            d->select(chosen);
            d->EndModal(wxID_OK);
        }});
        dialog->chooseIcon(at(1, 0));
    }
    EXPECT_EQ(title, "Select Tab Button Icon");
    ASSERT_NE(chosen.kind, IconDialogItem::None);
    EXPECT_EQ(items.items[1].iconRef, chosen);
    EXPECT_TRUE(items.items[1].icon.hasSource());

    // "[none]" chosen: the icon stays as it was.
    {
        vorn::testing_support::ModalDriver<IconDialog> driver({[](IconDialog* d) {
            d->select(IconDialogItem(vorn::IconSizeSmall));
            d->EndModal(wxID_OK);
        }});
        dialog->chooseIcon(at(1, 0));
    }
    EXPECT_EQ(items.items[1].iconRef, chosen);
    dialog->Destroy();
}

TEST_F(TabButtonsDialogTest, ALayoutPickedInTheBrowserBecomesANewButton) {
    const std::string picked = write("Layouts/Tuning/Idle.ZolLayout", "<template><tabs/></template>");
    auto* dialog = new TabButtonsDialog(frame, source);
    show(new wxPanel(frame));
    // Cancelled: nothing added.
    {
        vorn::testing_support::ModalDriver<LayoutFileBrowser> driver(
            {[](LayoutFileBrowser* d) { d->EndModal(wxID_CANCEL); }});
        dialog->addButton();
    }
    EXPECT_EQ(dialog->buttons.buttons.count(), 2);
    {
        vorn::testing_support::ModalDriver<LayoutFileBrowser> driver(
            {[&](LayoutFileBrowser* d) {
                 EXPECT_EQ(u(vorn::String(d->GetTitle())), "Add Tab Button");
                 d->setFilePath(S(picked));
             },
             [](LayoutFileBrowser* d) {
                 ASSERT_FALSE(d->selectedPath().empty());
                 d->accept();
             }},
            8);
        dialog->addButton();
    }
    ASSERT_EQ(dialog->buttons.buttons.count(), 3);
    const TabButtonItem& added = dialog->buttons.buttons.items[2];
    EXPECT_EQ(u(added.path), picked);
    EXPECT_EQ(added.iconRef, IconDialogItem(IconDialogItem::Resource, S("icon_image.png")));
    EXPECT_TRUE(added.icon.hasSource());
    EXPECT_EQ(u(appSettings().user.lastTabs), m_home.file("Layouts/Tuning"));
    dialog->Destroy();
}

}  // namespace
