// Logger set-ups from arbitrary bytes. The first byte picks the reader:
// 0 a display format text (parsed, then rendering values of every type);
// 1 an STF set-up document (opened, made into a set-up of its type, its
// lists rebuilt, its rate and maths catalogue asked); 2 a KT63 base
// fragment in the data folder (listed, selected and built into a device
// document). Errors are the readers' own exceptions and signals; nothing
// may crash or allocate past what the input holds.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "logdata/formats/StfFile.h"
#include "logdata/logger/DisplayFormat.h"
#include "logdata/logger/Kt63Setup.h"
#include "logdata/logger/LoggerSetup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void displayFormat(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const yev::DisplayFormat format(text);
    check(format.valid || !format.error.empty());
    uint8_t payload[8] = {};
    std::memcpy(payload, data, size < 8 ? size : 8);
    static const uint8_t kTypes[] = {0x01, 0x81, 0x02, 0x82, 0x04, 0x84, 0x08, 0x88, 0x44, 0x48, 0x00, 0x0F};
    std::string out;
    for (const uint8_t type : kTypes) format.format(out, payload, type);
    std::string preview;
    format.labelPreview(preview);
    check(!preview.empty());
}

void setupDocument(const uint8_t* data, size_t size) {
    const vorn::fuzz::ScratchFolder& scratch = vorn::fuzz::ScratchFolder::instance();
    // A name beyond ASCII ("einrichtung-é ß日本.stf"), as users' files have.
    static const std::string name = "einrichtung-\xC3\xA9 \xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.stf";
    if (!scratch.put(name, data, size)) return;
    yev::stf::File document;
    if (!document.openSetup(vorn::fromNativePath(scratch.file(name)))) {
        check(!document.errorText().empty());
        return;
    }
    yev::LoggerSetupStu setup;
    try {
        (void)setup.createFromFile(document);
        setup.rebuildLists();
        (void)setup.dataRate();
        (void)setup.getMathInfo();
        (void)setup.description();
    } catch (const vorn::Exception&) {
        // The ECU type without a link, two XCP masters on a bus, a source loop.
    }
}

void kt63Fragment(const uint8_t* data, size_t size) {
    const vorn::fuzz::ScratchFolder& scratch = vorn::fuzz::ScratchFolder::instance();
    static const bool folderSet = [&] {
        ::setenv("XDG_DATA_HOME", scratch.file("data").c_str(), 1);
        return true;
    }();
    (void)folderSet;
    const std::filesystem::path folder = vorn::toFsPath(vorn::appFolder(3, false)) / "setup/kt63frags/kt63";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Listed by its name, which holds letters beyond ASCII ("grundlage-é ø.kt63df").
    const std::string path = (folder / "grundlage-\xC3\xA9 \xC3\xB8.kt63df").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    const bool whole = size == 0 || std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !whole) return;
    yev::Kt63Setup setup;
    setup.create();
    setup.gearEnabled = true;
    setup.gearSource = vorn::String("gear pos (ecu)");
    setup.selectedScreens = {130, -1, 200};
    setup.logControl = size % 3;
    Corvane5::LegacySession session;
    (void)setup.build(session);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 3) {
    case 0: displayFormat(data + 1, size - 1); break;
    case 1: setupDocument(data + 1, size - 1); break;
    default: kt63Fragment(data + 1, size - 1); break;
    }
    return 0;
}
