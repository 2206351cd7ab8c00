// User wizard files and the wizard library from untrusted bytes: the input
// read as a wizard file (root "wizard") and as the library's tree (root
// "layout"). What reads is written, and once written it must read back to
// the same text at every further save. With CALVIX_WIZARD_SEEDS naming a
// folder, files of the program's own writers are written there first, as a
// seed corpus.

#include "app/gui/wizards/model/UserWizard.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using vorn::String;

// Traps instead of throwing, so a failed check ends the process even inside a try block whose
// handler swallows exceptions, and it stays active in builds where assert is compiled out.
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Applies the same name mapping as the put call in the fuzz entry, so both reach the same
// input.xml; change one and the load no longer finds the input.
String scratchPath(const char* name) {
    return vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name)));
}

// Binary mode keeps line endings as written, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string.
std::string fileText(const String& path) {
    std::ifstream in(vorn::toNativePath(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string libraryText(vorn::UserWizardModel& model) {
    vorn::ArchiveXmlDoc out(vorn::Archive::Save);
    {
        // The inner block ends the root element's lifetime before toUtf8 takes the text of the
        // document.
        vorn::ArchiveElement root(out, L"layout");
        model.serialize(out);
    }
    std::string text;
    out.toUtf8(text);
    return text;
}

// False covers both a foreign root and an exception from the parser or the model. After an
// exception the model may be partly filled, so callers drop it.
bool readLibrary(vorn::UserWizardModel& model, const std::string& text) {
    try {
        vorn::ArchiveXmlDoc in(vorn::Archive::Load);
        in.fromUtf8(text);
        vorn::ArchiveElement root(in, L"layout");
        if (!root.entered()) return false;
        model.serialize(in);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void writeSeeds(const std::string& folder) {
    auto wizard = std::make_shared<vorn::UserWizard>();
    wizard->title = String("Idle set-up");
    wizard->finishText = String("Done");
    wizard->helpHtml = String("<p>Sets the idle & its limits</p>");
    wizard->saveFile(vorn::fromNativePath(folder + "/wizard.xml"));
    vorn::UserWizardModel model;
    vorn::UserWizardItem folderItem;
    folderItem.name = String("Engine");
    vorn::UserWizardNode* engine = model.append(folderItem);
    vorn::UserWizardItem item;
    item.wizard = wizard;
    // The node returned by the first append is the parent here, so the seed library holds a wizard
    // inside a folder and covers nesting.
    model.append(item, engine);
    std::ofstream(folder + "/library.xml", std::ios::binary) << libraryText(model);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_WIZARD_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.xml"), data, size)) return 0;
    {
        auto wizard = std::make_shared<vorn::UserWizard>();
        bool read = true;
        try {
            wizard->loadFile(scratchPath("input.xml"));
            wizard->saveFile(scratchPath("again.xml"));
        } catch (const std::exception&) {
            read = false;
        }
        // The re-reads stand outside the try block on purpose: an exception while loading the
        // program's own output escapes and counts as a finding, while one on the raw input is
        // expected.
        if (read) {
            auto again = std::make_shared<vorn::UserWizard>();
            again->loadFile(scratchPath("again.xml"));
            again->saveFile(scratchPath("third.xml"));
            auto third = std::make_shared<vorn::UserWizard>();
            third->loadFile(scratchPath("third.xml"));
            third->saveFile(scratchPath("fourth.xml"));
            // The first save, again.xml, is not compared, since loading odd input and saving it
            // may still change the text.
            check(fileText(scratchPath("third.xml")) == fileText(scratchPath("fourth.xml")));
        }
    }
    vorn::UserWizardModel model;
    // The same bytes are tried here even when they failed as a wizard file. A failure ends the run
    // quietly; from here on each read must succeed.
    if (!readLibrary(model, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    const std::string once = libraryText(model);
    vorn::UserWizardModel again;
    check(readLibrary(again, once));
    const std::string twice = libraryText(again);
    vorn::UserWizardModel third;
    check(readLibrary(third, twice));
    check(libraryText(third) == twice);
    return 0;
}
