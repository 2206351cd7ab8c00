// Reads arbitrary bytes as an STF log: the document is opened plain or
// enciphered, its access list asked, its set-up extracted and its notes,
// run records and identity read. Nothing may crash, allocate past what the
// input holds, or write to the file that is read.

#include "fuzz/ScratchFolder.h"
#include "logdata/formats/StfFile.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vorn::fuzz::ScratchFolder& scratch = vorn::fuzz::ScratchFolder::instance();
    if (!scratch.put("input.stf", data, size)) return 0;
    const std::string path = scratch.file("input.stf");
    try {
        yev::stf::File file;
        const bool opened = file.open(vorn::String::FromUTF8(path.c_str()), size % 2 == 1);
        check(opened || !file.errorText().empty());
        if (file.session()) {
            (void)file.isProtected();
            (void)file.hasRight(yev::kRightViewLog);
            (void)file.unlock("password");
            vorn::String notes;
            file.notesXml(notes);
            for (const yev::stf::RunRecord& record : file.runRecords()) check(record.month < 256);
            (void)file.identity().displayName();
            yev::stf::File setup;
            if (file.extractSetup(setup)) check(setup.runTimeMs() == 0 && !setup.hasData());
        }
    } catch (const std::exception&) {
        // A reader's exception is its message to the user.
    }
    check(contents(path) == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
