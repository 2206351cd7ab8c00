// automate: calls the automation server of the running program, or starts
// the program for automation when none serves.
//
//   automate [--socket PATH] [--program PATH] call MEMBER [get|put|method] [JSON-ARGUMENTS]
//            [then MEMBER [get|put|method] [JSON-ARGUMENTS] ...]
//   automate [--socket PATH] [--program PATH] read-calibration FILE [SIMULATE-OPTIONS-JSON]
//
// "call" calls one member of the application object and prints its result
// as JSON; each "then" calls a member of the object the call before it
// returned (GetObject's object, say), and the last result is printed. "read-calibration" connects (through the simulator when options
// are given, e.g. {"name":"RX4","version":"1.0","connect":true}), reads the
// calibration from the ECU into FILE as a job and waits for it. The exit
// status is 0 on success, 1 when a call failed, 2 for wrong usage.

#include "app/automation/server/client/AutomationClient.h"
#include "framework/core/Variant.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::automation;

namespace {

int usage() {
    std::cerr << "usage: automate [--socket PATH] [--program PATH] call MEMBER [get|put|method] [JSON-ARGUMENTS]\n"
                 "                [then MEMBER [get|put|method] [JSON-ARGUMENTS] ...]\n"
                 "       automate [--socket PATH] [--program PATH] read-calibration FILE [SIMULATE-OPTIONS-JSON]\n";
    return 2;
}

String text(const std::string& s) { return String(String::FromUTF8(s.c_str())); }

bool report(const char* what, const CallResult& r) {
    if (r.succeeded()) return true;
    std::cerr << what << " failed: 0x" << std::hex << uint32_t(r.hr);
    if (r.scode) std::cerr << " (0x" << uint32_t(r.scode) << ")";
    std::cerr << std::dec;
    if (!r.description.empty()) std::cerr << ": " << r.description.utf8_string();
    std::cerr << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string socket = automationSocketPath();
    std::string program = "calvix";
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--socket") == 0)
            socket = argv[i + 1];
        else if (std::strcmp(argv[i], "--program") == 0)
            program = argv[i + 1];
        else
            return usage();
    }
    if (i >= argc) return usage();
    const std::string command = argv[i++];
    std::vector<std::string> rest(argv + i, argv + argc);

    std::string why;
    auto client = AutomationClient::connectOrStart(socket, program, 10000, why);
    if (!client) {
        std::cerr << "automate: " << why << "\n";
        return 1;
    }
    const CallResult app = client->createApplication();
    if (!report("Application", app)) return 1;

    if (command == "call") {
        // The calls, split at each "then".
        std::vector<std::vector<std::string>> calls(1);
        for (const std::string& word : rest) {
            if (word == "then")
                calls.emplace_back();
            else
                calls.back().push_back(word);
        }
        CallResult r = app;
        for (const std::vector<std::string>& call : calls) {
            if (call.empty() || call.size() > 3) return usage();
            const std::string kind = call.size() > 1 ? call[1] : "method";
            VariantArray args;
            if (call.size() > 2) {
                bool ok = false;
                args = Variant::parseJsonArray(call[2], &ok);
                if (!ok) {
                    std::cerr << "automate: the arguments of " << call[0] << " are not a JSON array\n";
                    return 2;
                }
            }
            const int64_t on = r.handle;
            if (&call != &calls.front() && on == 0) {
                std::cerr << "automate: " << call[0] << ": the call before it returned no object\n";
                return 1;
            }
            r = client->call(on, call[0], kind, args);
            if (!report(call[0].c_str(), r)) return 1;
        }
        std::cout << r.result.toJson().utf8_string() << "\n";
        return 0;
    }
    if (command == "read-calibration") {
        if (rest.empty()) return usage();
        if (rest.size() > 1) {
            bool ok = false;
            const VariantMap options = Variant::parseJsonObject(rest[1], &ok);
            if (!ok) {
                std::cerr << "automate: the simulator options are not a JSON object\n";
                return 2;
            }
            if (!report("SimulateEcu", client->call(app.handle, "SimulateEcu", "method", {Variant(options)})))
                return 1;
        }
        const CallResult connected = client->call(app.handle, "IsEcuConnected", "get");
        if (!report("IsEcuConnected", connected)) return 1;
        const CallResult ecu = client->call(app.handle, "Ecu", "get");
        if (!report("Ecu", ecu)) return 1;
        const CallResult fileOptions = client->call(app.handle, "CreateFileOptions", "method");
        if (!report("CreateFileOptions", fileOptions)) return 1;
        client->call(fileOptions.handle, "OverwriteAllow", "put", {Variant(int32_t(1))});
        const CallResult job = client->call(ecu.handle, "ReadCalibration", "method",
                                            {Variant(text(rest[0])), AutomationClient::object(fileOptions.handle)});
        if (!report("ReadCalibration", job)) return 1;
        const CallResult waited = client->call(job.handle, "Wait", "method");
        if (!waited.succeeded()) {
            const CallResult last = client->call(app.handle, "LastErrorString", "get");
            std::cerr << "Wait failed: " << last.result.toString().utf8_string() << "\n";
            return 1;
        }
        std::cout << "read " << rest[0] << "\n";
        return 0;
    }
    return usage();
}
