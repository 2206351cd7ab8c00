// Sequence archives from untrusted bytes, read as the view reads them: as a
// file (the layout's "items" element) and as clipboard text (the strict
// parse a paste makes). Whatever reads is written again, and the written
// text must read back to the same steps. With CALVIX_SEQUENCE_SEEDS naming
// a folder, sequences of the model's own writer are written there first, as
// a seed corpus.

#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SeqProcessItems.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ModelSelection.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

using vorn::String;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Sequencer {
    vorn::RefCountedGuardedPtr<vorn::SequencerEnv> env{new vorn::SequencerEnv()};
    vorn::RefCountedGuardedPtr<vorn::SeqController> controller{new vorn::SeqController()};
    vorn::RefCountedGuardedPtr<vorn::SequencerModel> model{new vorn::SequencerModel(env.get(), controller.get())};
    ~Sequencer() { model->clear(); }
};

String written(vorn::SequencerModel& model) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement items(out, L"items");
        model.archive(out);
    }
    String text;
    out.toString(text, false);
    return text;
}

// Reads the text into the model as the layout does; false when refused.
bool read(vorn::SequencerModel& model, const String& text, bool strict) {
    try {
        vorn::ArchiveXml in(vorn::Archive::Load);
        in.fromString(text, strict);
        vorn::ArchiveElement items(in, L"items");
        if (!items) return false;
        model.archive(in);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void writeSeeds(const char* folder) {
    Sequencer s;
    auto* group = new vorn::SeqItemGroup(s.model.get());
    group->setName(String("Group"));
    s.model->appendItem(vorn::SeqItemPtr(group));
    auto* set = new vorn::SeqItemSetVariable(s.model.get());
    set->setName(String("Set"));
    set->setVariableName(String("v"));
    set->setValueText(String("1.5"));
    s.model->appendItem(vorn::SeqItemPtr(set), s.model->indexOf(group));
    auto* jump = new vorn::SeqItemGoto(s.model.get());
    jump->setTargetName(String("Set"));
    s.model->appendItem(vorn::SeqItemPtr(jump));
    auto* process = new vorn::SeqItemRunProcess(s.model.get());
    process->setProgram(String("/bin/true"));
    process->setOutputVariable(String("out"));
    s.model->appendItem(vorn::SeqItemPtr(process));
    std::ofstream(std::string(folder) + "/sequence.xml", std::ios::binary) << written(*s.model).utf8_str().data();
    // A copied selection, as the clipboard holds it.
    vorn::ArchiveXml clip(vorn::Archive::Save);
    vorn::ModelSelection selection;
    selection.add(s.model->indexOf(group));
    selection.add(s.model->indexOf(jump));
    {
        vorn::ArchiveElement items(clip, L"items");
        s.model->archiveSelection(clip, selection);
    }
    String text;
    clip.toString(text, false);
    std::ofstream(std::string(folder) + "/clipboard.xml", std::ios::binary) << text.utf8_str().data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_SEQUENCE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const String text = String::FromUTF8(reinterpret_cast<const char*>(data), size);
    for (const bool strict : {false, true}) {
        Sequencer s;
        if (!read(*s.model, text, strict)) continue;
        const String once = written(*s.model);
        Sequencer again;
        check(read(*again.model, once, true));
        check(written(*again.model) == once);
    }
    return 0;
}
