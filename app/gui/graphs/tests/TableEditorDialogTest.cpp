// The table editor dialog: graph above grid over one model, 800 x 600
// (scaled) centred at first and where the last one was afterwards (saved in
// the temporary home's settings), and a definition unloaded under it.
#include "app/gui/graphs/TableEditorDialog.h"

#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/tables/GridViews.h"
#include "app/testsupport/editors/TableGraphWorld.h"
#include "framework/core/Settings.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include <memory>

using editors_test::TableGraphWorld;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

void closeAndWait(TableEditorDialog* dialog) {
    wxWeakRef<wxWindow> alive(dialog);
    dialog->Close();
    ASSERT_TRUE(runLoopUntil([&] { return !alive; }));
}

// The application's settings store for one test, in a file of the test
// program's temporary home; a fresh store over the same file reads what the
// last one saved.
struct SettingsStore {
    String path = String(wxGetHomeDir()) + L"/table-editor-settings.xml";
    std::unique_ptr<vorn::Settings> store;
    SettingsStore() {
        wxRemoveFile(path);
        reopen();
    }
    ~SettingsStore() {
        vorn::gui::wx::setAppSettings(nullptr);
        store.reset();
        wxRemoveFile(path);
    }
    void reopen() {
        if (store) store->saveIfModified();
        vorn::gui::wx::setAppSettings(nullptr);
        store = std::make_unique<vorn::Settings>(path);
        vorn::gui::wx::setAppSettings(store.get());
    }
    bool holds(const char* key) const { return int(store->value(String(key)).type()) > 1; }
};

}  // namespace

TEST(TableEditorDialog, OpensCentredAt800By600ThenWhereTheLastOneWas) {
    appSettings();
    SettingsStore settings;
    TableGraphWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame owner{"owner", wxSize(300, 200)};

    auto* dialog = new TableEditorDialog(owner.frame, world.curve, &session);
    EXPECT_EQ(dialog->GetTitle(), wxString("Curve Table"));
    EXPECT_EQ(dialog->GetSize(), dialog->FromDIP(wxSize(800, 600)));
    const wxRect area = wxDisplay(dialog).GetClientArea();
    const wxRect r = dialog->GetRect();
    EXPECT_NEAR(r.x + r.width / 2, area.x + area.width / 2, 2);
    EXPECT_NEAR(r.y + r.height / 2, area.y + area.height / 2, 2);
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    IMetaObjectModel* model = session.metaObjectModel(world.curve);
    EXPECT_EQ(dialog->graph()->graph()->model(), model);
    EXPECT_EQ(dialog->grid()->model(), model);
    dialog->Show();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShown(); }));
    // The graph stands above the grid.
    EXPECT_LT(dialog->graph()->GetPosition().y, dialog->grid()->GetPosition().y);

    const wxRect moved(60, 50, 640, 500);
    dialog->SetSize(moved);
    runLoopUntil([&] { return dialog->GetRect() == moved; });
    const wxRect left = dialog->GetRect();
    closeAndWait(dialog);
    EXPECT_TRUE(settings.holds(TableEditorDialog::kGeometryKey));
    settings.reopen();

    auto* again = new TableEditorDialog(owner.frame, world.curve, &session);
    EXPECT_EQ(again->GetSize(), left.GetSize());
    EXPECT_EQ(again->GetPosition(), left.GetPosition());
    closeAndWait(again);
}

TEST(TableEditorDialog, AfterTheDefinitionIsUnloadedItIsEmptyButClosesAndSaves) {
    appSettings();
    SettingsStore settings;
    auto world = std::make_unique<TableGraphWorld>();
    Session session{&world->ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame owner{"owner", wxSize(300, 200)};
    auto* dialog = new TableEditorDialog(owner.frame, world->curve, &session);
    dialog->Show();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShown(); }));

    // The definition goes: the ECU session lets go and the last reference
    // is dropped.
    world->ecu.setCalibration(nullptr);
    world->ecu.setVyn(nullptr);
    world->calibration = nullptr;
    world->definition = nullptr;
    EXPECT_EQ(dialog->table(), nullptr);
    EXPECT_EQ(dialog->graph()->graph()->model(), nullptr);
    EXPECT_EQ(dialog->grid()->model(), nullptr);
    dialog->graph()->graph()->Refresh();
    wxYield();

    closeAndWait(dialog);
    EXPECT_TRUE(settings.holds(TableEditorDialog::kGeometryKey));
    EXPECT_TRUE(settings.holds(TableEditorDialog::kSplitterKey));
}
