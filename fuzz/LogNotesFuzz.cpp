// Feeds arbitrary text to the log notes reader as a notes file would reach
// it. Whatever came in, the notes must have their whole structure, and what
// they write must read back soundly to the same text.
#include "app/base/intlog/LogNotesDocument.h"

#include "framework/core/String.h"
#include "framework/core/TextConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vorn;
    String text = fromUtf8(std::vector<char>(data, data + size));
    RCPtr<qvcore::LogNotesDocument> notes(new qvcore::LogNotesDocument);
    String error;
    notes->readXml(text, &error);
    for (const wchar_t* path : {L"notes/main/dates/created", L"notes/main/details/driver",
                                L"notes/main/weather/air_temp", L"notes/main/logger/serial",
                                L"notes/main/log/total_samples", L"notes/main/application/version",
                                L"notes/main/user"})
        if (!notes->setValue(String(path), String(L"x"))) std::abort();
    String first, second;
    notes->toXml(first);
    RCPtr<qvcore::LogNotesDocument> back(new qvcore::LogNotesDocument);
    if (!back->readXml(first, &error)) std::abort();
    back->toXml(second);
    if (first != second) std::abort();
    return 0;
}
