// The automation server's request lines from untrusted bytes, through the
// server's own path: a server on a private socket of the process's own,
// whose watcher and workers take each line as they take any client's, the
// calls running on the workers (no executor). Each input is up to eight
// lines, sent on a connection of its own after the application object
// (handle 1) and an options map (handle 2) were made on it, so that lines
// reach members with their arguments. A file a request names for a
// member's output ("outputFile", in an options object or set on the options
// map) is put in the harness's own folder, which goes, socket and all, when
// the run ends. Every line must be answered, with an answer the client reads: nothing here catches, so a request that ends a
// worker ends the run. With CALVIX_AUTOMATION_SEEDS naming a folder, request
// lines in the client's own wire form are written there first, as a seed
// corpus.

#include "app/base/automation/AutomationClient.h"
#include "app/gui/automation/AutomationServer.h"
#include "framework/core/FsPath.h"
#include "framework/core/Variant.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>


namespace {

using vorn::String;
using vorn::Variant;
using vorn::VariantMap;
using namespace vorn::automation;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr int32_t kServerUnavailable = int32_t(0x800706BA);
constexpr std::size_t kMostLines = 8;

void writeSeed(const std::string& folder, const char* name, const std::vector<VariantMap>& lines) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    int64_t id = 1;
    for (VariantMap message : lines) {
        message[String("id")] = Variant(id++);
        out << wireLine(message) << "\n";
    }
}

VariantMap request(int64_t handle, const char* kind, const char* name, std::vector<Variant> args = {}) {
    VariantMap message;
    message[String("handle")] = Variant(handle);
    message[String("kind")] = Variant(String(kind));
    if (name) message[String("name")] = Variant(String(name));
    if (!args.empty()) message[String("args")] = Variant(args);
    return message;
}

void writeSeeds(const std::string& folder) {
    VariantMap options;
    options[String("connect")] = Variant(true);
    options[String("version")] = Variant(String("01.00"));
    VariantMap typed;
    typed[String("$int64")] = Variant(String("9007199254740993"));
    writeSeed(folder, "create", {request(0, "create", nullptr)});
    writeSeed(folder, "options_map",
              {request(2, "method", "SetProperty", {Variant(String("v")), Variant(2.5)}),
               request(2, "method", "SetProperty", {Variant(String("w")), Variant(typed)}),
               request(2, "method", "GetProperty", {Variant(String("v"))}), request(2, "get", "v")});
    writeSeed(folder, "method",
              {request(1, "method", "GetObject",
                       {Variant(String("Map")), Variant(String("Fuel")), Variant(options),
                        Variant(AutomationClient::object(2)), Variant(int64_t(-4)), Variant()})});
    VariantMap byId = request(1, "get", nullptr);
    byId[String("dispid")] = Variant(int32_t(1));
    writeSeed(folder, "dispid", {byId});
    writeSeed(folder, "table",
              {request(2, "method", "SetProperty",
                       {Variant(String("t")),
                        Variant(std::vector<Variant>{Variant(std::vector<Variant>{Variant(1.5), Variant(int64_t(2))}),
                                                     Variant(std::vector<Variant>{Variant(int64_t(3)), Variant(-4.0)})})})});
    writeSeed(folder, "release", {request(2, "release", nullptr), request(2, "get", "v")});
}

// The server, once for the process, in the harness's folder; stopped
// before the folder goes.
struct Served {
    Served() {
        AutomationServer::Options options;
        options.socketPath = vorn::fuzz::ScratchFolder::instance().file("Calvix") + "/automation";
        server = std::make_unique<AutomationServer>(options);
        check(server->start());
    }
    ~Served() { server->stop(); }
    std::unique_ptr<AutomationServer> server;
};

const Variant& outputHere() {
    // A name beyond ASCII ("ausgabe-é ß日本"), as users' files have.
    static const Variant here(vorn::fromNativePath(
        vorn::fuzz::ScratchFolder::instance().file("ausgabe-\xC3\xA9 \xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC")));
    return here;
}

bool isOutputFile(const String& name) { return vorn::toLower(name) == String("outputfile"); }

// The value with every "outputFile" of its options objects in the
// harness's folder.
Variant keptInFolder(const Variant& value) {
    if (value.type() == Variant::Array) {
        std::vector<Variant> list;
        for (const Variant& element : value.asArray()) list.push_back(keptInFolder(element));
        return Variant(list);
    }
    if (value.type() != Variant::Map) return value;
    VariantMap map;
    for (const auto& [key, v] : value.asMap()) map[key] = isOutputFile(key.toString()) ? outputHere() : keptInFolder(v);
    return Variant(map);
}

// The request line with the files it names for output in the harness's
// folder: in options objects, and as the value of an "outputFile" property
// set by name or put; a line that is no JSON object goes as it is.
std::string keptInFolder(const std::string& line) {
    bool ok = false;
    const Variant parsed = Variant::parseJson(line, &ok);
    if (!ok || parsed.type() != Variant::Map) return line;
    VariantMap request = parsed.asMap();
    const auto at = request.find(String("args"));
    if (at == request.end() || at->second.type() != Variant::Array) return line;
    std::vector<Variant> args = keptInFolder(at->second).asArray();
    const auto name = request.find(String("name"));
    const String member = name != request.end() && name->second.type() == Variant::String ? name->second.toString()
                                                                                            : String();
    if (vorn::toLower(member) == String("setproperty") && args.size() >= 2 && args[0].type() == Variant::String &&
        isOutputFile(args[0].toString()))
        args[1] = outputHere();
    if (isOutputFile(member) && !args.empty()) args[0] = outputHere();
    request[String("args")] = Variant(args);
    return wireLine(request);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_AUTOMATION_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Served served;
    std::vector<std::string> lines;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < text.size() && lines.size() < kMostLines;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty()) return 0;
    auto client = AutomationClient::connect(served.server->socketPath());
    check(client != nullptr);
    const CallResult application = client->createApplication();
    check(application.hr == 0 && application.handle == 1);
    const CallResult map = client->call(application.handle, "CreateOptionsMap", "method");
    check(map.hr == 0 && map.handle == 2);
    for (const std::string& line : lines) {
        const CallResult answer = client->sendRaw(keptInFolder(line));
        // The server answered, and the client could read what it wrote.
        check(answer.hr != kServerUnavailable);
    }
    return 0;
}
