// The automatic conversion through templates under Xvfb: two templates
// fitting the same pair of definitions bring up the picker (OK converts
// with the chosen one, Cancel converts nothing); one fitting template is
// used without asking. Templates are written with the real store library
// into the template folders of a temporary home.

#include "app/gui/install/PickConversionDialog.h"

#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

using vorn::String;
using vorn::testing_support::ModalDriver;

namespace {

using VynPtr = vorn::RefCountedGuardedPtr<vorncom::Vyn>;

// The name and version set here form the identity that ConversionWorld's definition source
// compares, so they must stay equal to the strings writeTemplate() stores.
VynPtr makeDefinition(const wchar_t* name, const wchar_t* version) {
    VynPtr d(new vorncom::Vyn());
    d->setName(String(name));
    d->setVersion(String(version));
    editors_test::addMainAndRam(*d);
    // The option sits at 0x1010, which is 16 bytes into the 1024 bytes from 0x1000 that
    // ConversionWorld fills with zeros. A result of 11 or 22 there can therefore only come from a
    // template.
    d->options().append(new vorncom::Option(d.get(), String(L"Idle"), {0x1010, 1, 0}));
    return d;
}

// A template whose only instruction sets the target's option to a constant.
void writeTemplate(const String& path, const wchar_t* description, uint8_t constant) {
    // The tree has two items of id 110, the source first and the target second, then the
    // description. The instruction hangs below the target item, not below the root.
    Corvane5::Session session;
    Corvane5::Item root = session.root();
    Corvane5::Item from = root.appendChild(110);
    // These strings repeat the arguments ConversionWorld gives makeDefinition(), trailing space of
    // the version included. Change both places together or the template stops fitting.
    from.setUtf16(1002, String(L"SOURCE01"));
    from.setUtf16(1003, String(L"1.00 "));
    Corvane5::Item to = root.appendChild(110);
    to.setUtf16(1002, String(L"TARGET01"));
    to.setUtf16(1003, String(L"2.00 "));
    root.appendChild(170).setUtf16(1007, String(description));
    // Widened to 64 bits because setValue() below takes an address and a length of 8. Passing the
    // address of the one-byte parameter would let it read past the end.
    const uint64_t payload = constant;
    Corvane5::Item step = to.appendChild(179);
    step.setValue(13502, &payload, 8);
    // A failed ASSERT leaves only this helper; the calling test goes on without the template.
    ASSERT_EQ(session.save(path), 0);
}

// A press of the button as the toolkit reports it.
void press(vorn::gui::wx::Button* button) {
    // ProcessWindowEvent() runs the button's handlers before it returns, so the steps need neither
    // a pointer position nor a turn of the event loop.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// One source and one target definition, with a calibration of the source to convert. Members are
// destroyed in reverse order, so the temporary home outlives the environment object that refers to
// it.
struct ConversionWorld {
    vorn::testing_support::TempFolder home{"conversion-home"};
    vorn::testing_support::ScopedEnvironment environment;
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ");
    VynPtr to = makeDefinition(L"TARGET01", L"2.00 ");
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    String folder;

    ConversionWorld() {
        const std::string h = home.path().string();
        // The variables have to be set before templateFolders() is asked below, otherwise the
        // templates would be looked for outside the temporary home.
        environment.set("HOME", h);
        environment.set("XDG_CONFIG_HOME", h + "/config");
        environment.set("XDG_DATA_HOME", h + "/data");
        environment.set("XDG_DOCUMENTS_DIR", h + "/Documents");
        // The constructor creates nothing at this path itself, which is why the first test asserts
        // that the folder exists before writing into it.
        folder = qvcore::templateFolders()[3];
        calibration = vorncom::Calibration::create(from.get());
        std::vector<uint8_t> blank(1024, 0);
        // The length is passed apart from the pointer, so 1024 must match the size of the vector
        // above.
        calibration->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
    }
    String file(const wchar_t* name) const { return folder + L"/" + String(name); }
    qvcore::TemplateConverter::DefinitionSource definitions() {
        // The lambda keeps a pointer to this world, so it must not be used after the world is
        // gone. An identity that matches neither definition yields an empty pointer.
        return [this](const vorncom::EcuIdentity& identity) -> VynPtr {
            for (const VynPtr& d : {from, to})
                if (vorncom::definitionIdentity(d.get()).matches(identity)) return d;
            return {};
        };
    }
    vorn::RefCountedGuardedPtr<vorncom::Calibration> convert() {
        // Blocks while the picker is up, if it comes up at all. The result is empty when nothing
        // was converted, so test it before use.
        return qvcore::convertWithTemplate(calibration.get(), vorncom::definitionIdentity(to.get()), nullptr,
                                           definitions());
    }
    int idleOf(vorncom::Calibration* c) const {
        // Reads through the target's option, so the value makes sense for a calibration that was
        // converted to that definition.
        return to->options().at(0)->getRaw(vorncom::SiteIndex::empty(), nullptr, c).toInt();
    }
};

}  // namespace

TEST(PickConversionTemplate, TwoFittingTemplatesAreOfferedAndOkConvertsWithTheChosenOne) {
    ConversionWorld w;
    ASSERT_TRUE(wxFileName::DirExists(w.folder)) << w.folder;
    // The two constants differ so that the value read at the end tells which template ran.
    writeTemplate(w.file(L"one.cvt"), L"Alpha update", 11);
    writeTemplate(w.file(L"two.cvt"), L"beta update", 22);

    // Both flags start as the opposite of what is expected. If the driver's steps did not run, the
    // checks below would fail instead of passing by accident.
    bool okAtFirst = true, okAfterSelection = false;
    std::vector<String> rows;
    String title, header;
    // The driver must exist before convert() is called, because its steps run while that call is
    // held up by the modal dialog. They write into the locals above by reference.
    ModalDriver<qvcore::PickConversionDialog> pick(
        {[&](qvcore::PickConversionDialog* d) {
             title = d->GetTitle();
             okAtFirst = d->okButton()->IsEnabled();
             vorn::Model* model = d->grid()->model();
             for (int r = 0; r < model->rowCount(vorn::ModelIndex()); ++r)
                 rows.push_back(d->grid()->cellText(r, 0));
             // Row 1 is the second template, the one with constant 22. Choosing it rather than the
             // first shows that the selection counts and not just the order.
             d->grid()->setSelection(vorn::ModelSelection(d->grid()->index(1, 0)));
         },
         [&](qvcore::PickConversionDialog* d) {
             okAfterSelection = d->okButton()->IsEnabled();
             // The picture is taken before OK is pressed, while the dialog is still on screen.
             const wxString folder(VORN_INSTALL_SCREENSHOT_FOLDER);
             wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
             vorn::testing_support::ScreenPixels(d).image().SaveFile(folder + "/pick-conversion-template.png",
                                                                    wxBITMAP_TYPE_PNG);
             press(d->okButton());
         }});
    vorn::RefCountedGuardedPtr<vorncom::Calibration> converted = w.convert();
    EXPECT_EQ(title, String(L"Pick Conversion Template"));
    EXPECT_FALSE(okAtFirst) << "nothing selected yet";
    EXPECT_TRUE(okAfterSelection);
    // A row shows the template's description followed by its file name in brackets.
    EXPECT_EQ(rows, (std::vector<String>{String(L"Alpha update (one.cvt)"), String(L"beta update (two.cvt)")}));
    // Stops here on an empty result, since the next lines dereference it.
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->vyn(), w.to.get());
    EXPECT_EQ(w.idleOf(converted.get()), 22) << "the second row's template";
}

TEST(PickConversionTemplate, CancelConvertsNothingAndASingleTemplateIsUsedWithoutAsking) {
    ConversionWorld w;
    writeTemplate(w.file(L"one.cvt"), L"Alpha update", 11);
    writeTemplate(w.file(L"two.cvt"), L"beta update", 22);
    int shown = 0;
    ModalDriver<qvcore::PickConversionDialog> cancel({[&](qvcore::PickConversionDialog* d) {
        ++shown;
        // A row is selected before cancelling, to show that a selection alone converts nothing.
        d->grid()->setSelection(vorn::ModelSelection(d->grid()->index(0, 0)));
        press(d->cancelButton());
    }});
    EXPECT_FALSE(w.convert());
    EXPECT_EQ(shown, 1);

    // The next convert() must notice the missing file, so the folder has to be looked at anew for
    // each conversion.
    ASSERT_TRUE(wxRemoveFile(w.file(L"two.cvt")));
    // A guard for the case that must not happen: should the picker open, it is counted and closed,
    // so the test fails on the count instead of hanging in a modal loop.
    ModalDriver<qvcore::PickConversionDialog> never({[&](qvcore::PickConversionDialog* d) {
        ++shown;
        d->endDialog(wxID_CANCEL);
    }});
    vorn::RefCountedGuardedPtr<vorncom::Calibration> converted = w.convert();
    ASSERT_TRUE(converted);
    EXPECT_EQ(w.idleOf(converted.get()), 11);
    EXPECT_EQ(shown, 1) << "one template: no picker";
    // The converted calibration names the template file it was made with in its notes.
    EXPECT_NE(converted->notes().Find(L"one.cvt"), wxNOT_FOUND);

    // A calibration of another definition: nothing fits.
    ASSERT_TRUE(wxRemoveFile(w.file(L"one.cvt")));
    // Both files are gone by now, so there is no template left to use and the result is empty.
    EXPECT_FALSE(w.convert());
}
