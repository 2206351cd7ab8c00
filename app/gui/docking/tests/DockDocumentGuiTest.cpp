// The document placeholder with a real window: where others may dock beside
// it, the window following it into an area and back home when it goes, and
// a document read from a layout by its class name.
#include "app/gui/docking/DockDocument.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/tests/DockGuiTestSupport.h"
#include "framework/core/ArchiveXml.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using docking_test::HostPanel;
using testing_support::TestFrame;

// Puts a plain window into a dock area by way of DockDocument and checks both ends of the link:
// the area finds the document by its window, and the window changes its parent. The window gets
// its new parent as soon as the content is set, but its rectangle when the area applies its
// geometry. The same link is then built from XML, where an installed archiver turns the stored
// name into a window.
TEST(DockDocument, TakesDropsBesideItNeverInside) {
    DockDocument document;
    const gui::wx::DragInfo info;
    struct Case {
        int position;
        bool accepted;
    };
    for (const Case& c : {Case{DockTop, true}, Case{DockLeft, true}, Case{DockRight, true}, Case{DockBottom, true},
                          Case{DockInside, false}, Case{DockInsert, false}})
        EXPECT_EQ(document.canDrop(c.position, info, nullptr), c.accepted) << c.position;
}

TEST(DockDocument, FollowsItsAreaAndGoesHomeWhenItGoes) {
    TestFrame frame("document", wxSize(500, 300));
    auto* home = new wxPanel(frame.frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    auto* page = new wxPanel(home, wxID_ANY);
    page->SetMinSize(wxSize(50, 40));
    auto* host = new HostPanel(frame.frame, DockArea::Workspace, wxRect(100, 0, 300, 200));
    {
        // This reference keeps the document alive after the area lets go of it at the end of the
        // block. The check that the page is home again stands after the block, when both
        // references are gone.
        RefCountedGuardedPtr<DockComponent> document(new DockDocument(page));
        EXPECT_EQ(document->layout().priority, 1);
        host->area->setContent(document);
        EXPECT_EQ(page->GetParent(), host);
        EXPECT_EQ(host->area->document(), document.get());
        EXPECT_EQ(host->area->findComponentOfWindow(page), document.get());
        // The page fills the area, in the host's own coordinates: the host stands at x = 100 in
        // the frame, yet the page is at 0.
        host->area->applyGeometry();
        EXPECT_EQ(page->GetRect(), wxRect(0, 0, 300, 200));
        // The window's minimum size of 50 by 40 reaches the layout record here, width into horz
        // and height into vert.
        document->updateSizeHints();
        EXPECT_EQ(document->layout().horz.min, 50);
        EXPECT_EQ(document->layout().vert.min, 40);
        host->area->setContent({});
    }
    EXPECT_EQ(page->GetParent(), home) << "the window outlives the layout that showed it";
}

TEST(DockDocument, IsReadByClassNameWithItsWindow) {
    TestFrame frame("document", wxSize(500, 300));
    auto* host = new HostPanel(frame.frame, DockArea::Workspace, wxRect(0, 0, 300, 200));
    auto* page = new wxPanel(frame.frame, wxID_ANY);
    page->SetName("documentPanel");
    // The view layer's archiver stands in: it names the window.
    installDockWindowArchiver([&](Archive& ar, wxWindow*& window) {
        ArchiveElement element(ar, L"window");
        if (!element) return false;
        String name = window ? String(window->GetName()) : String();
        archiveStringAttribute(ar, L"name", name);
        if (ar.isLoading()) window = wxWindow::FindWindowByName(name);
        return true;
    });
    const String xml("<layout><component class=\"DockDocument\"><window name=\"documentPanel\"/></component>"
                     "</layout>");
    ArchiveXml reader(Archive::Load);
    reader.fromString(xml);
    {
        ArchiveElement root(reader, L"layout");
        RefCountedGuardedPtr<DockComponent> read;
        // The pointer goes in empty and comes back holding an object of the class named in the
        // XML. It is not yet the area's content, which is what the next line makes it.
        ASSERT_TRUE(serializeComponentElement(reader, read, host->area, host->area));
        host->area->setContent(read);
    }
    auto* document = dynamic_cast<DockDocument*>(host->area->content());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->documentWindow(), page);
    EXPECT_EQ(host->area->document(), document);
    EXPECT_EQ(page->GetParent(), host);
    installDockWindowArchiver({});
}

}  // namespace
}  // namespace vorn
