// Opens arbitrary bytes as a compound file and reads every stream it names,
// in pieces and with seeks, straight and through the reader's page (as the
// log formats read their records). Damaged directories must make open fail,
// and damaged chains or short data must end reads with false or
// CompoundFileException: never a crash, a hang or an allocation beyond the
// file's size. A paged read never throws, gives the bytes a straight read
// gives, and keeps its position as the reader promises.

#include "framework/core/CompoundFile.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

const std::string& scratchPath() {
    static const std::string path = vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii("input.cfb"));
    return path;
}

// Reads the stream to its end in pieces of the given size, keeping the bytes.
void drain(vorn::CompoundFile::Reader& reader, std::size_t piece, std::vector<uint8_t>& out) {
    std::vector<uint8_t> buffer(piece);
    while (!reader.atEnd()) {
        const uint64_t left = reader.size() - reader.position();
        const std::size_t take = left < piece ? static_cast<std::size_t>(left) : piece;
        if (!reader.read(buffer.data(), take)) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(take));
    }
}

// The stream again through the page, in pieces that cross page bounds, from
// the start and from a seek; every byte read agrees with what the straight
// read gave. Straight holds the stream's first bytes as read without a
// fault (all of them when none).
void readPaged(vorn::CompoundFile::Reader& reader, const std::vector<uint8_t>& straight, uint32_t piece) {
    const uint64_t size = reader.size();
    check(!reader.seekPaged(size));
    if (size == 0) {
        uint8_t byte = 0;
        check(!reader.readPaged(&byte, 1));
        return;
    }
    check(reader.seekPaged(0) && reader.pagedPosition() == 0);
    std::vector<uint8_t> buffer(piece);
    uint64_t at = 0;
    while (at < size) {
        const bool whole = reader.readPaged(buffer.data(), piece);
        const uint64_t now = reader.pagedPosition();
        // Forward only, by the piece or to the end.
        check(now >= at && now - at <= piece);
        if (whole) check(now - at == piece);
        for (uint64_t i = 0; i < now - at && at + i < straight.size(); ++i) check(buffer[i] == straight[at + i]);
        if (!whole) {
            // A read short of the piece stopped at the end, or at the
            // bound of a page a damaged chain would not give; one that read
            // nothing left the position where it was.
            check(now == at || now == size || (now & vorn::CompoundFile::Reader::kInPageMask) == 0);
            break;
        }
        at = now;
    }
    // At the end nothing is read and nothing moves.
    if (reader.pagedPosition() >= size) {
        const uint64_t end = reader.pagedPosition();
        uint8_t byte = 0;
        check(!reader.readPaged(&byte, 1) && reader.pagedPosition() == end);
    }
    // Back into the middle and across the next page bound.
    const uint64_t middle = size / 2;
    if (reader.seekPaged(middle)) {
        check(reader.pagedPosition() == middle);
        const uint32_t n = uint32_t(std::min<uint64_t>(vorn::CompoundFile::Reader::kPageSize + 3, size - middle));
        std::vector<uint8_t> part(n);
        if (reader.readPaged(part.data(), n)) {
            check(reader.pagedPosition() == middle + n);
            for (uint32_t i = 0; i < n && middle + i < straight.size(); ++i) check(part[i] == straight[middle + i]);
        }
        reader.fillPage();
        check(reader.validCount() <= vorn::CompoundFile::Reader::kPageSize);
    }
    // A length-prefixed text at the start, through the page.
    if (reader.seekPaged(0)) {
        vorn::String text;
        if (vorn::readUtf16String(reader, text)) check(uint64_t(text.length()) * 2 + 4 <= size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.cfb"), data, size)) return 0;
    vorn::CompoundFile file;
    if (!file.open(vorn::fromNativePath(scratchPath()))) {
        check(file.directory().empty());
        return 0;
    }
    for (const auto& entry : file.directory()) {
        check(entry.size <= size);
        check(entry.blockSize > 8);
    }
    const std::size_t pieces[] = {1, 7, 4096};
    const std::size_t pagedPieces[] = {3, 4096, 5000};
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
            std::vector<uint8_t> straight;
            try {
                drain(*reader, pieces[round % 3], straight);
            } catch (const vorn::CompoundFileException&) {
            }
            check(straight.size() <= reader->size() && reader->size() <= size);
            try {
                if (entry.size > 0 && reader->seek(entry.size / 2)) {
                    uint8_t byte = 0;
                    reader->read(&byte, 1);
                    if (reader->seek(0)) reader->read(&byte, 1);
                }
            } catch (const vorn::CompoundFileException&) {
            }
            // Paged reads must not throw, even where straight ones do.
            try {
                readPaged(*reader, straight, uint32_t(pagedPieces[round % 3]));
            } catch (...) {
                check(false);
            }
            file.closeStream(reader);
        } catch (const vorn::CompoundFileException&) {
        }
        ++round;
    }
    return 0;
}
