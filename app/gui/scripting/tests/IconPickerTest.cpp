// The icon property's editor under Xvfb: the field's text for no icon, a
// named icon and an icon without a name, the icon a script value names, and
// the icon dialog answered with a choice and cancelled.
#include "app/gui/workspace/IconDialog.h"
#include "app/gui/workspace/IconPicker.h"

#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <vector>

namespace {

using vorn::IconDialogItem;
using vorn::String;

TEST(IconProperty, TextsAndTheIconsScriptValuesName) {
    // An icon without a kind gives an empty text, an embedded one without a name gives the
    // placeholder, and a themed one gives its display name.
    EXPECT_EQ(vorn::iconPropertyText(IconDialogItem(vorn::IconSizeSmall)), String());
    EXPECT_EQ(vorn::iconPropertyText(IconDialogItem(IconDialogItem::Embedded, String(), vorn::IconSizeSmall)),
              String(L"{icon}"));
    const IconDialogItem named(IconDialogItem::Themed, String(L"warning"), vorn::IconSizeSmall);
    EXPECT_EQ(vorn::iconPropertyText(named), named.displayName());
    // Without this the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(vorn::iconPropertyText(named).empty());

    struct Case {
        const wchar_t* text;
        int kind;
    };
    // The ending decides: ".png" in either case means a resource, and anything else that is not
    // empty is a themed name. "png" has no dot, so it is a name too. An empty text means no icon.
    for (const Case& c : {Case{L"gauge.png", IconDialogItem::Resource}, Case{L"Gauge.PNG", IconDialogItem::Resource},
                          Case{L"warning", IconDialogItem::Themed}, Case{L"png", IconDialogItem::Themed},
                          Case{L"", IconDialogItem::None}}) {
        SCOPED_TRACE(String(c.text));
        const IconDialogItem item = vorn::iconFromVariant(vorn::Variant(String(c.text)), vorn::IconSizeDialog);
        EXPECT_EQ(item.kind, c.kind);
        if (c.kind != IconDialogItem::None) {
            // The name is kept as written, so "Gauge.PNG" stays in its own case.
            EXPECT_EQ(item.name, String(c.text));
        }
        // The size comes from the argument, even when there is no icon.
        EXPECT_EQ(item.size, int(vorn::IconSizeDialog));
    }
}

TEST(IconProperty, TheDialogsChoiceBecomesTheIconAndCancelChangesNothing) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("icon"));
    const IconDialogItem start(IconDialogItem::Resource, String(L"gauge.png"), vorn::IconSizeSmall);
    auto* picker = new vorn::IconPicker(frame, vorn::IconSizeSmall, 0, start);
    frame->Show();
    const String startText = picker->textField()->GetValue();
    EXPECT_EQ(startText, vorn::iconPropertyText(start));
    // Either way of locking the field will do: the user changes the icon through the dialog, not
    // by typing.
    EXPECT_TRUE(picker->textField()->HasFlag(wxTE_READONLY) || !picker->textField()->IsEditable());
    std::vector<IconDialogItem> signalled;
    picker->changed.connect([&](const IconDialogItem& item) { signalled.push_back(item); });
    {
        // The driver must exist before chooseIcon, which returns only when the dialog has been
        // answered.
        vorn::testing_support::ModalDriver<vorn::IconDialog> cancel(
            {[](vorn::IconDialog* dialog) { dialog->EndModal(wxID_CANCEL); }});
        picker->chooseIcon();
    }
    EXPECT_TRUE(signalled.empty());
    EXPECT_EQ(picker->item(), start);
    EXPECT_EQ(picker->textField()->GetValue(), startText);
    {
        vorn::testing_support::ModalDriver<vorn::IconDialog> none({[](vorn::IconDialog* dialog) {
            // An item made from a size alone is "no icon". Confirmed with OK it counts as a
            // choice, so it is signalled once and empties the field, unlike the cancel above.
            dialog->select(IconDialogItem(vorn::IconSizeSmall));
            dialog->EndModal(wxID_OK);
        }});
        picker->chooseIcon();
    }
    ASSERT_EQ(signalled.size(), 1u);
    EXPECT_EQ(signalled[0].kind, int(IconDialogItem::None));
    EXPECT_EQ(picker->item().kind, int(IconDialogItem::None));
    EXPECT_EQ(picker->textField()->GetValue(), String());
    // The picker goes with its parent frame. Waiting for that keeps the window from living on into
    // the next test.
    vorn::testing_support::destroyAndWait(frame);
}

}  // namespace
