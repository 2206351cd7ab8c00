// The template's per-site grid under Xvfb over two small definitions built
// in code: a fixed value in every cell and per-site entries after OK, a
// cancelled edit that changes nothing, and a refused item.
#include "app/gui/conversion/ConvTemplateGridDialog.h"

#include "app/base/conversion/ConvTemplate.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Exception.h"
#include "framework/gui/controls/Button.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using qvcore::ConvTemplate;
using vorn::String;
using vorncom::ConvTemplateGridDialog;
using vorncom::Var;

namespace {

using VynPtr = vorn::RefCountedGuardedPtr<vorncom::Vyn>;

// Builds the definition both ends of the template use: the region covers 0x1000 to 0x10FF, and the
// table "Warm" at 0x1010 lies inside it. The caller gets a counted pointer, which has to outlive
// the template created from it.
VynPtr definition(const wchar_t* name) {
    VynPtr d(new vorncom::Vyn());
    d->setName(String(name));
    d->setVersion(String(L"1.00"));
    d->regions().append(new vorncom::Region(d.get(), 256, vorncom::EcuDataRef{0x1000, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    auto* table = static_cast<vorncom::Table*>(
        d->tables().append(new vorncom::Table(d.get(), String(L"Warm"), {0x1010, 1, 0})));
    // Five cells on a fixed axis. The expected vectors and the count passed in stored() depend on
    // this number, so they change together.
    table->xAxis().setCount(5);
    table->xAxis().setFixedStart(Var(0.0));
    table->xAxis().setFixedOffset(Var(10.0));
    return d;
}

// The definitions are declared before the document, so they exist when the constructor body calls
// create() and are destroyed after it.
struct World {
    World() {
        document.create(from.get(), to.get());
        // Whatever create() did to the flag is cleared, so a later check of it reflects the test's
        // own steps.
        document.modified = false;
    }
    // Reads the cells from the dialog's own calibration, unscaled. SiteIndex takes the address of
    // the loop variable and a length of 1, one index for the one axis.
    std::vector<int> shown(ConvTemplateGridDialog& dialog) const {
        std::vector<int> out;
        for (uint32_t k = 0; k < uint32_t(dialog.siteCount()); ++k)
            out.push_back(dialog.object()->getRaw(vorncom::SiteIndex(&k, 1), nullptr, dialog.calibration()).toInt());
        return out;
    }
    // Reads the template rather than the dialog, so comparing it with shown() tells an edit still
    // in the dialog from one that was stored.
    std::vector<int> stored() const {
        std::vector<int> out;
        for (const Var& v : document.gridValues(ConvTemplate::kTables, 0, 5)) out.push_back(v.toInt());
        return out;
    }
    VynPtr from = definition(L"SOURCE01");
    VynPtr to = definition(L"TARGET01");
    ConvTemplate document;
};

TEST(ConvTemplateGridDialog, AFixedValueFillsEveryCellAndOkStoresOneEntryPerSite) {
    World w;
    // One fixed value and no per-site entries: the dialog has to spread the 6 over five cells by
    // itself.
    w.document.assignValue(ConvTemplate::kTables, 0, Var(uint8_t(6)));
    w.document.modified = false;
    vorn::GuardedPtr<ConvTemplateGridDialog> dialog(new ConvTemplateGridDialog(nullptr, w.document, ConvTemplate::kTables, 0));
    EXPECT_EQ(w.shown(*dialog), (std::vector<int>{6, 6, 6, 6, 6}));
    EXPECT_EQ(String(dialog->GetTitle()), String("Grid Editor"));

    // An edit in the dialog's calibration, then OK by the real button.
    uint32_t third = 2;
    // Index 2 is the third cell, counted from zero. The write goes to the dialog's calibration,
    // and OK then turns 6, 6, 6, 6, 6 into the stored 6, 6, 9, 6, 6.
    ASSERT_TRUE(dialog->object()->setRaw(Var(uint8_t(9)), vorncom::SiteIndex(&third, 1), vorncom::MetaObject::kSetterMode,
                                         dialog->calibration()));
    using Driver = vorn::testing_support::ModalDriver<ConvTemplateGridDialog>;
    // The driver has to exist before ShowModal(), which does not return until something closes the
    // dialog.
    Driver driver(Driver::clickId(wxID_OK));
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    // Storing per site replaces the fixed value: the kind changes and readValue() no longer yields
    // anything defined.
    EXPECT_EQ(w.document.assignment(ConvTemplate::kTables, 0).kind, ConvTemplate::Assignment::PerSite);
    EXPECT_FALSE(w.document.readValue(ConvTemplate::kTables, 0).isDefined()) << "the fixed value is gone";
    EXPECT_EQ(w.stored(), (std::vector<int>{6, 6, 9, 6, 6}));
    EXPECT_TRUE(w.document.modified);
    // The guarded pointer is tested first in case the dialog is already gone. Waiting for the
    // destruction keeps the dialog from outliving the template it was given.
    if (dialog) vorn::testing_support::destroyAndWait(dialog.get());
}

TEST(ConvTemplateGridDialog, CancelAfterAnEditLeavesTheTemplateAsItWas) {
    World w;
    // Two entries for five cells: cells 2 to 4 take the last one, giving 1, 2, 2, 2, 2.
    w.document.assignSiteValues(ConvTemplate::kTables, 0, {Var(uint8_t(1)), Var(uint8_t(2))});
    w.document.modified = false;
    vorn::GuardedPtr<ConvTemplateGridDialog> dialog(new ConvTemplateGridDialog(nullptr, w.document, ConvTemplate::kTables, 0));
    EXPECT_EQ(w.shown(*dialog), (std::vector<int>{1, 2, 2, 2, 2})) << "the last entry repeats";
    uint32_t first = 0;
    // Puts 50 into cell 0 of the dialog's calibration. If Cancel let it through, stored() would
    // begin with 50 instead of 1.
    dialog->object()->setRaw(Var(uint8_t(50)), vorncom::SiteIndex(&first, 1), vorncom::MetaObject::kSetterMode,
                             dialog->calibration());
    using Driver = vorn::testing_support::ModalDriver<ConvTemplateGridDialog>;
    Driver driver(Driver::clickId(wxID_CANCEL));
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(w.document.modified);
    EXPECT_EQ(w.stored(), (std::vector<int>{1, 2, 2, 2, 2}));
    if (dialog) vorn::testing_support::destroyAndWait(dialog.get());
}

TEST(ConvTemplateGridDialog, AnItemOfAnotherKindOrWithoutObjectIsRefusedAndTheKindsKeepTheirOwnSizes) {
    World w;
    // Options are refused for their kind, map 0 because the definitions hold no map, and table 7
    // because they hold a single table. The first element spells out its type so that the type of
    // the list can be deduced.
    for (const auto& [kind, index] : {std::pair<uint16_t, int>{ConvTemplate::kOptions, 0}, {ConvTemplate::kMaps, 0},
                                      {ConvTemplate::kTables, 7}}) {
        try {
            // The constructor is expected to throw, in which case the language releases the memory
            // and there is no dialog to destroy.
            new ConvTemplateGridDialog(nullptr, w.document, kind, index);
            ADD_FAILURE() << "no exception for kind " << kind << " item " << index;
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(String(e.what()), String("Invalid Object Type"));
        }
    }
    // The number of the kind is part of the key, 128 for tables and 129 for maps, so the two grids
    // do not overwrite each other's remembered size.
    EXPECT_EQ(ConvTemplateGridDialog::geometryKeyFor(ConvTemplate::kTables), String("ConvTemplateGridDialog/128/geometry"));
    EXPECT_EQ(ConvTemplateGridDialog::geometryKeyFor(ConvTemplate::kMaps), String("ConvTemplateGridDialog/129/geometry"));
}

}  // namespace
