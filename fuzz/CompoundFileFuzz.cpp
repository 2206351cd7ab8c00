// Opens arbitrary bytes as a compound file and reads every stream it names,
// in pieces and with seeks. Damaged directories must make open fail, and
// damaged chains or short data must end reads with false or
// CompoundFileException: never a crash, a hang or an allocation beyond the
// file's size.

#include "framework/core/CompoundFile.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

const std::string& scratchPath() {
    static const std::string path = vorn::fuzz::ScratchFolder::instance().file("input.cfb");
    return path;
}

// Reads the stream to its end in pieces of the given size; returns the bytes read.
uint64_t drain(vorn::CompoundFile::Reader& reader, std::size_t piece) {
    std::vector<uint8_t> buffer(piece);
    uint64_t total = 0;
    while (!reader.atEnd()) {
        const uint64_t left = reader.size() - reader.position();
        const std::size_t take = left < piece ? static_cast<std::size_t>(left) : piece;
        if (!reader.read(buffer.data(), take)) break;
        total += take;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put("input.cfb", data, size)) return 0;
    vorn::CompoundFile file;
    if (!file.open(vorn::String(scratchPath().c_str()))) {
        check(file.directory().empty());
        return 0;
    }
    for (const auto& entry : file.directory()) {
        check(entry.size <= size);
        check(entry.blockSize > 8);
    }
    const std::size_t pieces[] = {1, 7, 4096};
    std::size_t round = 0;
    for (const auto& entry : file.directory()) {
        file.setThrowOnError(round % 2 == 0);
        try {
            vorn::CompoundFile::Reader* reader = file.openStream(entry.name.c_str());
            // A stored name may hold a NUL, which no C string can ask for.
            if (!reader) {
                check(entry.name.find('\0') != std::string::npos);
                continue;
            }
            const uint64_t read = drain(*reader, pieces[round % 3]);
            check(read <= reader->size() && reader->size() <= size);
            if (entry.size > 0 && reader->seek(entry.size / 2)) {
                uint8_t byte = 0;
                reader->read(&byte, 1);
                if (reader->seek(0)) reader->read(&byte, 1);
            }
            file.closeStream(reader);
        } catch (const vorn::CompoundFileException&) {
        }
        ++round;
    }
    return 0;
}
