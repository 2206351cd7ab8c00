// The automation client's reader of the server's answers, from untrusted
// bytes: the line a client reads up to its line end. What it reads as an
// answer is written again in the wire form and must read back to the same
// codes, handle and text. With CALVIX_AUTOMATION_ANSWER_SEEDS naming a
// folder, answers in the wire form the server writes are written there
// first, as a seed corpus.

#include "app/base/automation/AutomationClient.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using vorn::String;
using vorn::Variant;
using vorn::VariantMap;
using namespace vorn::automation;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

VariantMap answer(int64_t id, int32_t hr, int32_t scode = 0, const char* description = nullptr) {
    VariantMap a;
    a[String("id")] = Variant(id);
    a[String("hr")] = Variant(int64_t(hr));
    if (scode) a[String("scode")] = Variant(int64_t(scode));
    if (description) a[String("description")] = Variant(String(description));
    return a;
}

void writeSeed(const std::string& folder, const char* name, const VariantMap& message) {
    std::ofstream(folder + "/" + name, std::ios::binary) << wireLine(message) << "\n";
}

void writeSeeds(const std::string& folder) {
    VariantMap created = answer(1, 0);
    VariantMap object;
    object[String("$handle")] = Variant(int64_t(1));
    object[String("$interface")] = Variant(String("ICalvixApplication"));
    created[String("result")] = Variant(object);
    writeSeed(folder, "created", created);
    writeSeed(folder, "failed",
              answer(2, int32_t(0x80020009), int32_t(0x80070057), "Malformed request: \"handle\" is not an integer."));
    VariantMap list = answer(3, 0);
    list[String("result")] = Variant(std::vector<Variant>{
        Variant(std::vector<Variant>{Variant(1.5), Variant(int64_t(9007199254740993LL))}),
        Variant(std::vector<Variant>{Variant(String("x")), Variant()})});
    writeSeed(folder, "table", list);
    writeSeed(folder, "busy", answer(4, int32_t(0x800706BB), 0, "Automation server busy"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_AUTOMATION_ANSWER_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    CallResult read;
    if (!readAnswer(line, read)) return 0;
    // Written again as the server writes an answer, it reads back the same.
    VariantMap again;
    again[String("hr")] = Variant(int64_t(read.hr));
    if (read.scode) again[String("scode")] = Variant(int64_t(read.scode));
    again[String("description")] = Variant(read.description);
    if (read.handle) {
        VariantMap object;
        object[String("$handle")] = Variant(read.handle);
        object[String("$interface")] = Variant(read.interfaceName);
        again[String("result")] = Variant(object);
    } else {
        again[String("result")] = read.result;
    }
    CallResult back;
    check(readAnswer(wireLine(again), back));
    check(back.hr == read.hr);
    check(back.scode == read.scode);
    check(back.handle == read.handle);
    check(back.description == read.description);
    return 0;
}
