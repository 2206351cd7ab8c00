/*
 * Checks the clipboard object for table cells, both through the real system clipboard and by
 * handing it bytes directly. The first test copies a selection from the fixture's fuel table and
 * reads it back in two forms, the second pastes plain text, and the third works on the object
 * alone. Clipboard steps run under a guard that opens and closes it, and one step's guard has to
 * be gone before the next step opens it again.
 */
#include "app/gui/tables/MetaClipboardDataObject.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/tables/tests/TableWindowsWorld.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>

using vorn::ModelIndex;

namespace {

// Opens the clipboard for one step and closes it again.
struct ClipboardOpen {
    ClipboardOpen() : ok(wxTheClipboard->Open()) {}
    ~ClipboardOpen() {
        if (ok) wxTheClipboard->Close();
    }
    // Remembers whether the open succeeded, so that the destructor closes only what this guard
    // opened.
    bool ok;
};

}  // namespace

TEST(MetaClipboardDataObject, RoundTripThroughTheSystemClipboard) {
    tables_gui_test::TableWindowsWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy(new MetaObjectModelProxy());
    proxy->setSource(fuel, 0);
    WeightedSelection view;
    view.resize(16, 12);
    view.setSoftRange(1.0);
    for (int c = 2; c <= 4; ++c) view.add(ModelIndex(1, c));
    view.rebuildWeights();
    const MetaClipboardData copied(*proxy, view);
    {
        ClipboardOpen open;
        ASSERT_TRUE(open.ok);
        // The clipboard takes ownership of the object passed to SetData, so it is made with new
        // and not deleted here. The target of GetData stays the caller's and can live on the
        // stack.
        ASSERT_TRUE(wxTheClipboard->SetData(new MetaClipboardDataObject(copied)));
    }

    // The private form comes back whole, soft weights and all.
    {
        ClipboardOpen open;
        ASSERT_TRUE(open.ok);
        EXPECT_TRUE(wxTheClipboard->IsSupported(MetaClipboardDataObject::privateFormat()));
        MetaClipboardDataObject pasted;
        ASSERT_TRUE(wxTheClipboard->GetData(pasted));
        EXPECT_EQ(pasted.data().bytes(), copied.bytes());
        EXPECT_DOUBLE_EQ(pasted.data().selection().softRange(), 1.0);
    }
    // Other programs read the text form.
    {
        ClipboardOpen open;
        ASSERT_TRUE(open.ok);
        wxTextDataObject text;
        ASSERT_TRUE(wxTheClipboard->GetData(text));
        EXPECT_EQ(std::string(text.GetText().utf8_str()), "11.8\t11.9\t12\t\r\n");
    }
}

TEST(MetaClipboardDataObject, TextFromAnotherProgramPastesAsABlock) {
    {
        ClipboardOpen open;
        ASSERT_TRUE(open.ok);
        ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8("1\t2\r\n3\t4\r\n"))));
    }
    ClipboardOpen open;
    ASSERT_TRUE(open.ok);
    EXPECT_FALSE(wxTheClipboard->IsSupported(MetaClipboardDataObject::privateFormat()));
    MetaClipboardDataObject pasted;
    ASSERT_TRUE(wxTheClipboard->GetData(pasted));
    EXPECT_EQ(pasted.data().columns(), 2u);
    EXPECT_EQ(pasted.data().rows(), 2u);
    EXPECT_EQ(pasted.data().values(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(pasted.data().selection().count(), 4);
}

TEST(MetaClipboardDataObject, FormatsAndRefusedBytes) {
    MetaClipboardDataObject object;
    wxDataFormat formats[3];
    ASSERT_EQ(object.GetFormatCount(), 3u);
    object.GetAllFormats(formats);
    EXPECT_EQ(formats[0].GetId(), "QvMetaClipboardDataFormat");
    EXPECT_EQ(formats[1], wxDataFormat(wxDF_TEXT));
    EXPECT_EQ(formats[2], wxDataFormat(wxDF_UNICODETEXT));
    EXPECT_EQ(object.GetPreferredFormat(), formats[0]);

    // Text in both text formats is UTF-8; a trailing NUL is dropped.
    const char text[] = "2.5\t\xC2\xB5\r\n";
    // sizeof counts the NUL too. The second cell is no number: it takes a column but adds nothing
    // to the text written back, which is "2.5" and a tab plus CR LF, 6 bytes.
    ASSERT_TRUE(object.SetData(wxDataFormat(wxDF_TEXT), sizeof text, text));
    EXPECT_EQ(object.data().columns(), 2u);
    EXPECT_EQ(object.GetDataSize(wxDataFormat(wxDF_UNICODETEXT)), std::string("2.5\t\r\n").size());

    const char shortBytes[] = {0, 0, 0, 0, 2};
    EXPECT_FALSE(object.SetData(formats[0], sizeof shortBytes, shortBytes));
    EXPECT_FALSE(object.readError().IsEmpty());
    EXPECT_EQ(object.data().columns(), 2u) << "refused bytes leave the data as they were";
}
