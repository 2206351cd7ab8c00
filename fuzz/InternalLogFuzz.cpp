// The internal-log header reader and decoder on arbitrary files of every
// type, with and without a ".corrupt" companion. The first input byte picks
// the type (its low three bits), whether a companion is written (bit 3) and
// how long it is (the next byte); the rest follows the type's signature.
#include "ecu/definition/InternalLogFile.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

namespace {

struct QuietDelegate : vorncom::IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
};

const char* const kSignatures[] = {"ECU LOGGING FILE V0.01", "ECU LOGGING FILE V0.02", "ECU LOGGING FILE V0.03",
                                   "ECU LOGGING FILE V0.04", "ECU LOGGING FILE V0.05", "ECU LOGGING FILE V0.06",
                                   "ECU LINEAR LOG FILE V0.01", "ECU LOG AND SETUP 00v01"};

bool writeFile(const std::string& name, const std::string& bytes) {
    return vorn::fuzz::ScratchFolder::instance().put(name, bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    static const std::string name = vorn::fuzz::beyondAscii("log.bin");
    static const std::string log = folder.file(name);
    const int type = data[0] & 7;
    const bool corrupt = (data[0] & 8) != 0;
    std::size_t corruptSize = corrupt ? std::min<std::size_t>(data[1], size - 2) : 0;
    std::string bytes = std::string(kSignatures[type]) + '\x1A';
    bytes.append(reinterpret_cast<const char*>(data) + 2 + corruptSize, size - 2 - corruptSize);
    // Below the size check nothing reaches the decoder.
    if (bytes.size() < 257) bytes.resize(257, '\0');
    if (!writeFile(name, bytes)) return 0;
    if (corrupt) {
        if (!writeFile(name + ".corrupt", std::string(reinterpret_cast<const char*>(data) + 2, corruptSize))) return 0;
    } else {
        std::remove((log + ".corrupt").c_str());
    }

    QuietDelegate delegate;
    try {
        vorncom::InternalLogFile file{vorn::fromNativePath(log)};
        vorncom::LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
        processor.process(file.stream, vorn::fromNativePath(log),
                          vorn::fromNativePath(folder.file(vorn::fuzz::beyondAscii("out.vrn"))));
    } catch (const vorn::Exception&) {
    } catch (const std::exception&) {
    }
    return 0;
}
