// The internal-log header reader and decoder on arbitrary files of every
// type, with and without a ".corrupt" companion. The first input byte picks
// the type (its low three bits), whether a companion is written (bit 3) and
// how long it is (the next byte); the rest follows the type's signature.
#include "ecu/definition/InternalLogFile.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "framework/core/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct QuietDelegate : vorncom::IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
};

const char* const kSignatures[] = {"ECU LOGGING FILE V0.01", "ECU LOGGING FILE V0.02", "ECU LOGGING FILE V0.03",
                                   "ECU LOGGING FILE V0.04", "ECU LOGGING FILE V0.05", "ECU LOGGING FILE V0.06",
                                   "ECU LINEAR LOG FILE V0.01", "ECU LOG AND SETUP 00v01"};

void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("calvix-fuzz-log-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    const std::string log = folder + "/log.bin";
    const int type = data[0] & 7;
    const bool corrupt = (data[0] & 8) != 0;
    std::size_t corruptSize = corrupt ? std::min<std::size_t>(data[1], size - 2) : 0;
    std::string bytes = std::string(kSignatures[type]) + '\x1A';
    bytes.append(reinterpret_cast<const char*>(data) + 2 + corruptSize, size - 2 - corruptSize);
    // Below the size check nothing reaches the decoder.
    if (bytes.size() < 257) bytes.resize(257, '\0');
    writeFile(log, bytes);
    if (corrupt)
        writeFile(log + ".corrupt", std::string(reinterpret_cast<const char*>(data) + 2, corruptSize));
    else
        std::remove((log + ".corrupt").c_str());

    QuietDelegate delegate;
    try {
        vorncom::InternalLogFile file{vorn::String(log.c_str())};
        vorncom::LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
        processor.process(file.stream, vorn::String(log.c_str()), vorn::String((folder + "/out.vrn").c_str()));
    } catch (const vorn::Exception&) {
    } catch (const std::exception&) {
    }
    return 0;
}
