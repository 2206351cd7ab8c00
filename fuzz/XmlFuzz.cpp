// Feeds arbitrary bytes to the XML reader as a file would reach it (byte-order
// mark, declaration, code page), then writes what it built and reads that
// back: what the writer produces must read back to the same text.
#include "framework/core/Dom.h"
#include "framework/core/Exception.h"
#include "framework/core/XmlReader.h"
#include "framework/core/XmlWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vorn;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    RCPtr<Dom> dom(new Dom);
    XmlFormat format;
    format.throwOnError = false;
    XmlParseResult result;
    try {
        result = format.read(*dom, in);
    } catch (const Exception&) {
        return 0;  // an encoding the reader does not handle
    }
    if (!result.ok) return 0;

    // Writing drops comments, which can join what they separated, so the
    // written form is compared from its second generation on.
    XmlFormat writer;
    writer.writeDeclaration = false;
    String first, second, third;
    writer.toString(*dom, first);
    if (first.empty()) return 0;
    RCPtr<Dom> back(new Dom);
    if (!writer.parse(*back, first).ok) std::abort();
    writer.toString(*back, second);
    if (!writer.parse(*back, second).ok) std::abort();
    writer.toString(*back, third);
    if (second != third) std::abort();
    return 0;
}
