// Opens arbitrary bytes as a comms capture file, reads its records through
// windows as the comms monitor does, and makes every text of every record:
// time, direction, kind, protocol, identifier, data, command, details and
// tool tip. A damaged capture must be refused with an error or read short:
// never a crash, a hang or an allocation beyond the file's size.

#include "app/base/pclog/CommsRecordTexts.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/services/capture/CaptureFile.h"
#include "fuzz/ScratchFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void texts(const vorn::vcap::Record& record) {
    std::size_t total = vorn::commsTimeText(record).length() + vorn::commsDirectionText(record).length() +
                        vorn::commsKindName(record).length() + vorn::commsProtocolName(record).length() +
                        vorn::commsIdText(record).length() + vorn::commsDataText(record).length() +
                        vorn::commsDetailsText(record).length();
    try {
        total += vorn::commsCommandText(record).length();
        total += vorn::commsToolTipText(record).length();
    } catch (const vorn::InternalException&) {
        // An empty transmitted XCP packet has no command.
    }
    // No text is longer than a few characters per payload byte.
    check(total <= 64 * (std::size_t(record.payloadLength()) + 16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.vcap"), data, size)) return 0;
    try {
        vorn::vcap::File::Options options;
        options.mode = vorn::vcap::File::ModeRead;
        options.path =
            vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii("input.vcap")));
        vorn::vcap::File file(options);
        const uint32_t count = file.recordCount();
        vorn::vcap::Span span;
        // The windows of a list 40 rows high, from the start and from the end.
        const uint32_t starts[] = {0, count > 41 ? count - 41 : 0, count / 2};
        uint32_t walked = 0;
        for (uint32_t first : starts) {
            file.readSpan(span, first, first + 41);
            check(span.count() <= 41);
            for (std::size_t i = 0; i < span.count() && walked < 2000; ++i, ++walked) texts(span.record(i));
        }
        for (uint32_t first = 0; first < count && walked < 2000; first += 41) {
            file.readSpan(span, first, first + 41);
            for (std::size_t i = 0; i < span.count() && walked < 2000; ++i, ++walked) texts(span.record(i));
        }
    } catch (const std::exception&) {
        // Refused with an error: what a damaged capture may do.
    }
    return 0;
}
