// The script trust gate's question box under Xvfb: its texts and buttons,
// both answers clicked, and the program's gate asking it once per foreign
// file while the user's own files run unasked.
#include "app/gui/scripting/ScriptTrustBox.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::gui::wx::CustomDialog;
using BoxDriver = vorn::testing_support::ModalDriver<CustomDialog>;

// Filled by look(). The shown count grows with each box, while the other fields describe the
// latest box only.
struct SeenBox {
    String heading, body;
    std::vector<String> labels;
    std::vector<int> defaults;
    int shown = 0;
};

// The returned step holds a reference to seen, so seen must outlive the driver that runs the step.
// With a null screenshot it only records texts and buttons.
BoxDriver::Step look(SeenBox& seen, const char* screenshot = nullptr) {
    return [&seen, screenshot](CustomDialog* box) {
        ++seen.shown;
        seen.heading = box->headingLabel() ? String(box->headingLabel()->GetLabel()) : String();
        seen.body = box->bodyLabel() ? String(box->bodyLabel()->GetLabel()) : String();
        // Cleared first so that a second box does not add its buttons to those of the one before;
        // only the count carries over.
        seen.labels.clear();
        seen.defaults.clear();
        for (wxWindow* child : box->buttonPanel()->GetChildren())
            if (auto* b = dynamic_cast<vorn::gui::wx::Button*>(child)) {
                seen.labels.push_back(String(b->GetLabel()));
                // Either sign of being the default is recorded, so a second button that merely
                // counts as default would make the list longer and fail the comparison.
                if (b->hasDefaultStyle() || b->countsAsDefault()) seen.defaults.push_back(b->GetId());
            }
        if (!screenshot) return;
        vorn::testing_support::ScreenPixels pixels(box->GetScreenRect());
        // The picture is a by-product: when the screen cannot be read, the step ends without
        // failing the test.
        if (!pixels.ok()) return;
        wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // wxImage can write a PNG only after its handler is registered.
        wxInitAllImageHandlers();
        pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + screenshot, wxBITMAP_TYPE_PNG);
    };
}

// Puts the reading step ahead of the answer, because the answer closes the box and its labels must
// be read before that.
std::vector<BoxDriver::Step> then(BoxDriver::Step first, std::vector<BoxDriver::Step> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

TEST(ScriptTrustBox, AsksWithTheFilesPathAndAnswersAsClicked) {
    struct Case {
        const char* name;
        // A plain function pointer, which captureless lambdas convert to, so each case builds
        // fresh steps when its turn comes.
        std::vector<BoxDriver::Step> (*answer)();
        bool run;
    };
    const Case cases[] = {
        {"Run Scripts", [] { return BoxDriver::clickId(wxID_YES); }, true},
        {"Don't Run", [] { return BoxDriver::clickId(wxID_NO); }, false},
        {"Escape", [] { return BoxDriver::pressKey(WXK_ESCAPE); }, false},
    };
    const String path(L"/home/someone/Downloads/shared.ZolLayout");
    for (const Case& c : cases) {
        SeenBox seen;
        // The driver must exist before the question is asked: askToRunScripts blocks until the box
        // is answered. Only the accepting case names a screenshot, so one file is written for the
        // three cases.
        BoxDriver driver(then(look(seen, c.run ? "script-trust-box.png" : nullptr), c.answer()));
        EXPECT_EQ(jscript::askToRunScripts(path), c.run) << c.name;
        EXPECT_EQ(seen.shown, 1) << c.name;
        EXPECT_EQ(seen.heading, String(L"This file contains scripts. Run them?")) << c.name;
        EXPECT_EQ(seen.body, path) << c.name;
        EXPECT_EQ(seen.labels, (std::vector<String>{String(L"Run Scripts"), String(L"Don't Run")})) << c.name;
        EXPECT_EQ(seen.defaults, std::vector<int>{wxID_NO}) << c.name << ": the safe answer is the default";
    }
}

// Save Layout... puts the user's layouts in the documents' layouts folder:
// the program trusts that folder, not the documents' other folders.
TEST(ScriptTrustBox, TheProgramTrustsTheUsersLayoutsFolderInTheDocuments) {
    const String documents = vorn::appFolder(4, false);
    ASSERT_FALSE(documents.isEmpty());
    vorn::Settings settings;
    int asked = 0;
    // The callback counts the question and answers false through the comma operator, so an
    // unexpected question shows up in asked.
    jscript::ScriptTrust gate(settings, jscript::programTrustedFolders(), [&](const String&) { return ++asked, false; });
    EXPECT_TRUE(gate.isTrustedPlace(vorn::joinPath(documents, String(L"Layouts/Work.ENGINE.01.ZolLayout"))));
    EXPECT_FALSE(gate.isTrustedPlace(vorn::joinPath(documents, String(L"Calibrations/Work.ZolLayout"))));
    // This folder's name merely begins with "Layouts". A gate that compared bare text prefixes
    // would accept it, so the match has to end at a folder boundary.
    EXPECT_FALSE(gate.isTrustedPlace(vorn::joinPath(documents, String(L"LayoutsElsewhere/Work.ZolLayout"))));
    EXPECT_EQ(asked, 0);
}

TEST(ScriptTrustBox, TheProgramsGateAsksOncePerForeignFileAndNeverForTheUsersOwn) {
    vorn::testing_support::TempFolder root{"trust-box"};
    for (const char* folder : {"own", "downloads"}) std::filesystem::create_directories(root.path() / folder);
    root.put("own/mine.ZolLayout", "<template script='1'/>");
    root.put("downloads/shared.ZolLayout", "<template script='2'/>");
    const String own = String::FromUTF8(root.file("own/mine.ZolLayout").c_str());
    const String foreign = String::FromUTF8(root.file("downloads/shared.ZolLayout").c_str());
    vorn::Settings settings;
    // Only "own" is passed as a trusted folder, which leaves "downloads" foreign although both lie
    // under the same root.
    jscript::installScriptTrust(settings, {String::FromUTF8(root.file("own").c_str())});

    SeenBox seen;
    {
        // The first read of the foreign file asks; Run Scripts is kept.
        BoxDriver driver(then(look(seen), BoxDriver::clickId(wxID_YES)));
        // scriptsMayRunHere takes no argument; the scope is what tells the gate which document is
        // being read.
        jscript::ScriptDocumentScope reading(foreign);
        EXPECT_TRUE(jscript::scriptsMayRunHere());
        EXPECT_TRUE(jscript::scriptsMayRunHere());
    }
    EXPECT_EQ(seen.shown, 1);
    {
        // A box now would be answered Don't Run and show up in the count.
        BoxDriver driver(then(look(seen), BoxDriver::clickId(wxID_NO)));
        {
            // A new scope on the same path shows that the answer belongs to the file and not to
            // the scope that first asked.
            jscript::ScriptDocumentScope again(foreign);
            EXPECT_TRUE(jscript::scriptsMayRunHere()) << "the answer is remembered";
        }
        {
            jscript::ScriptDocumentScope mine(own);
            EXPECT_TRUE(jscript::scriptsMayRunHere());
        }
        // No box came up to use the driver's steps, so it is stopped by hand.
        driver.Stop();
    }
    EXPECT_EQ(seen.shown, 1) << "no second question";
    // The installed gate is shared by the whole program, while settings is local to this test, so
    // the gate is taken down before settings goes away.
    jscript::setScriptTrust(nullptr);
}

}  // namespace
