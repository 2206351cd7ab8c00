// The automation server's request line from untrusted bytes: the line a
// connection reads up to its line end, bounded, parsed and taken from its
// wire form as the server does, and the fields the server reads from it.
// What parses is written in the wire form and must parse back with the same
// members. With CALVIX_AUTOMATION_SEEDS
// naming a folder, request lines in the client's own form are written there
// first, as a seed corpus.

#include "app/base/automation/AutomationClient.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::Variant;
using vorn::VariantMap;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void writeSeed(const std::string& folder, const char* name, VariantMap message, int64_t id) {
    message[String("id")] = Variant(id);
    std::ofstream(folder + "/" + name, std::ios::binary) << Variant(message).toJson().utf8_string() << "\n";
}

void writeSeeds(const std::string& folder) {
    VariantMap create;
    create[String("handle")] = Variant(int64_t(0));
    create[String("kind")] = Variant(String("create"));
    writeSeed(folder, "create", create, 1);
    VariantMap call;
    call[String("handle")] = Variant(int64_t(1));
    call[String("name")] = Variant(String("GetObject"));
    call[String("kind")] = Variant(String("method"));
    VariantMap options;
    options[String("connect")] = Variant(true);
    options[String("version")] = Variant(String("01.00"));
    VariantMap object;
    object[String("$handle")] = Variant(int64_t(2));
    call[String("args")] = Variant(std::vector<Variant>{Variant(String("Map")), Variant(String("Fuel")), Variant(options),
                                                        Variant(object), Variant(2.5), Variant()});
    writeSeed(folder, "method", call, 2);
    VariantMap table;
    table[String("handle")] = Variant(int64_t(3));
    table[String("dispid")] = Variant(int32_t(7));
    table[String("kind")] = Variant(String("put"));
    table[String("args")] = Variant(std::vector<Variant>{
        Variant(std::vector<Variant>{Variant(int64_t(1)), Variant(int64_t(2))}),
        Variant(std::vector<Variant>{Variant(int64_t(3)), Variant(int64_t(-4))})});
    writeSeed(folder, "dispid_table", table, 3);
    VariantMap release;
    release[String("handle")] = Variant(int64_t(2));
    release[String("kind")] = Variant(String("release"));
    writeSeed(folder, "release", release, 4);
}

// The values the server reads of a request, each the way it reads it; a
// conversion that throws is answered by the server, as here.
void readFields(const VariantMap& request) {
    const auto field = [&](const char* key) -> const Variant* {
        auto it = request.find(String(key));
        return it == request.end() ? nullptr : &it->second;
    };
    try {
        if (const Variant* kind = field("kind")) kind->toString();
        if (const Variant* handle = field("handle")) handle->toInt64();
        if (const Variant* name = field("name")) name->toString();
        if (const Variant* dispid = field("dispid")) dispid->toInt();
        if (const Variant* args = field("args"); args && args->type() == Variant::Array)
            for (const Variant& element : args->asArray())
                if (element.type() == Variant::Map)
                    if (auto it = element.asMap().find(String("$handle")); it != element.asMap().end())
                        it->second.toInt64();
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_AUTOMATION_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    if (line.empty() || vorn::automation::requestElementBound(line) > vorn::automation::kMaxRequestElements) return 0;
    bool ok = false;
    const VariantMap parsed = Variant::parseJsonObject(line, &ok);
    if (!ok) return 0;
    VariantMap request;
    for (const auto& [key, value] : parsed) request[key] = vorn::automation::fromWire(value);
    readFields(request);
    // The wire form of what parsed parses again, with the same members.
    const std::string once = vorn::automation::wireLine(request);
    bool again = false;
    const VariantMap back = Variant::parseJsonObject(once, &again);
    check(again);
    check(back.size() == request.size());
    for (const auto& [key, value] : request) check(back.count(key) == 1);
    return 0;
}
