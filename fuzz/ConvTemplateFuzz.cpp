// Conversion template files from untrusted bytes: the input is opened as a
// template document; whatever opens is read item by item and, saved again,
// must open to the same assignments. With CALVIX_CONV_TEMPLATE_SEEDS naming
// a folder, templates of the document's own writer are written there
// first, as a seed corpus.

#include "app/base/conversion/ConvTemplate.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qvcore::ConvTemplate;
using vorn::String;

// Drives ConvTemplate through libFuzzer's two entry points. The start-up hook can build three
// template documents from a pair of small definitions and save them as seeds. Each input is put
// into a scratch file, because the document opens a path, and then goes through open, a full read,
// saveAs and a second open. The read collects the assignment kinds, and the lists from before and
// after saving must match, or the process aborts.
vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(const wchar_t* name, int tableSites) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> d(new vorncom::Vyn());
    d->setName(String(name));
    d->setVersion(String(L"1.00"));
    d->regions().append(new vorncom::Region(d.get(), 256, vorncom::EcuDataRef{0x1000, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    d->options().append(new vorncom::Option(d.get(), String(L"Idle Speed"), {0x1000, 1, 0}));
    d->options().append(new vorncom::Option(d.get(), String(L"Boost"), {0x1001, 1, 0}));
    auto* table = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d.get(), String(L"Spark"), {0x1010, 1, 0})));
    // The callers pass 4 sites for the source and 6 for the target, so the seeds pair tables of
    // different length.
    table->xAxis().setCount(tableSites);
    return d;
}

std::vector<ConvTemplate::Assignment::Kind> kindsOf(const ConvTemplate& document) {
    std::vector<ConvTemplate::Assignment::Kind> out;
    // The order of the groups is part of the result: two lists are equal only if their kinds
    // follow in the same sequence.
    for (uint16_t kind : {ConvTemplate::kOptions, ConvTemplate::kTables, ConvTemplate::kMaps}) {
        const int n = document.itemCount(1, kind);
        for (int i = 0; i < n; ++i) {
            const ConvTemplate::Assignment a = document.assignment(kind, i);
            out.push_back(a.kind);
            // The results of these three calls are dropped; they run so that the sanitizers see
            // the readers at work on each item. Site 0 is asked for whatever the assignment's
            // kind.
            document.readValue(kind, i);
            document.siteValue(kind, i, 0);
            document.itemName(1, kind, i);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("CALVIX_CONV_TEMPLATE_SEEDS");
    if (!seeds) return 0;
    auto from = definition(L"SOURCE01", 4);
    auto to = definition(L"TARGET01", 6);
    for (int variant = 0; variant < 3; ++variant) {
        ConvTemplate document;
        document.create(from.get(), to.get());
        // Variants build on each other: 0 has only what create makes, 1 adds a function and site
        // values, 2 adds a value and a description to those.
        if (variant > 0) {
            document.assignFunction(ConvTemplate::kOptions, 1, 1, String(L"x * 2 + $10"));
            document.assignSiteValues(ConvTemplate::kTables, 0, {vorncom::Var(uint8_t(1)), vorncom::Var(uint8_t(2))});
        }
        if (variant > 1) {
            document.assignValue(ConvTemplate::kOptions, 0, vorncom::Var(uint16_t(500)));
            document.setDescription(String(L"Seed"));
        }
        document.saveAs(vorn::fromNativePath(std::string(seeds) + "/seed" + std::to_string(variant) + ".cvt"));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    if (!folder.put(vorn::fuzz::beyondAscii("input.cvt"), data, size)) return 0;
    ConvTemplate document;
    if (!document.open(vorn::fromNativePath(folder.file(vorn::fuzz::beyondAscii("input.cvt"))))) {
        // A refused input must leave no template behind and must give an error text.
        if (document.hasTemplate || document.errorText.empty()) std::abort();
        return 0;
    }
    document.description();
    const std::vector<ConvTemplate::Assignment::Kind> kinds = kindsOf(document);
    const String againPath = vorn::fromNativePath(folder.file(vorn::fuzz::beyondAscii("again.cvt")));
    // A failed save ends the run without a verdict; only a document that was written is held to
    // the round trip.
    if (!document.saveAs(againPath)) return 0;
    ConvTemplate again;
    if (!again.open(againPath) || kindsOf(again) != kinds) std::abort();
    return 0;
}
