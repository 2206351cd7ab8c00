/*
 * Checks that the search for a window's top-level parent answers null while that parent is being
 * destroyed, and that a standard button takes its picture from a process-wide default.
 */
#include "framework/gui/shell/ButtonSupport.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Panel.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

TEST(ButtonSupport, TopLevelParentUnlessBeingDeleted) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "top");
    auto* panel = new Panel(frame);
    auto* inner = new Panel(panel);
    EXPECT_EQ(GetTLWParentIfNotBeingDeleted(inner), frame);
    EXPECT_EQ(GetTLWParentIfNotBeingDeleted(frame), frame);
    // Asked while the frame destroys its children.
    wxTopLevelWindow* duringDeletion = frame;
    // The variable starts as the frame, so a null afterwards proves that this handler ran. Destroy
    // events also travel up from children, hence the test for inner itself.
    inner->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == inner) duringDeletion = GetTLWParentIfNotBeingDeleted(inner);
        e.Skip();
    });
    // Deleted directly, since Destroy() would put the deletion off and the next check would come
    // too early.
    delete frame;
    EXPECT_EQ(duringDeletion, nullptr) << "the frame is being deleted";
    EXPECT_THROW(GetTLWParentIfNotBeingDeleted(nullptr), InternalException);
}

TEST(ButtonSupport, StandardButtonsTakeTheProgramsDefaultPictures) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    Button* cancel = createCancelButton(frame, "Stop");
    EXPECT_EQ(cancel->GetId(), wxID_CANCEL);
    EXPECT_EQ(cancel->GetLabel(), "Stop");
    EXPECT_FALSE(cancel->hasImageData()) << "neither default set: the label only";

    wxImage square(8, 8);
    // The default is shared by the whole process, so it is emptied again below; otherwise later
    // buttons would get this picture.
    Button::defaultOkBitmap() = wxBitmap(square);
    Button* ok = createOkButton(frame, "Go");
    EXPECT_EQ(ok->GetId(), wxID_OK);
    EXPECT_TRUE(ok->hasImageData());
    Button::defaultOkBitmap() = wxBitmap();
    frame->Destroy();
}

}  // namespace
}  // namespace vorn::gui::wx
