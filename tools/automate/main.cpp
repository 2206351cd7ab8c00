// automate: calls the automation server of the running program, or starts
// the program for automation when none serves.
//
//   automate [--socket PATH] [--program PATH] [--timeout SECONDS] call MEMBER [get|put|method]
//            [JSON-ARGUMENTS] [then|and MEMBER [get|put|method] [JSON-ARGUMENTS] ...]
//   automate [--socket PATH] [--program PATH] [--timeout SECONDS] read-calibration FILE
//            [SIMULATE-OPTIONS-JSON]
//   automate --help
//
// "call" calls one member of the application object and prints its result
// as JSON; each "then" calls a member of the object the call before it
// returned (Ecu's object, say), each "and" another member of the object the
// call before it was made on (a script's Compile, then its Execute), and the
// last result is printed. A call that gives no object where a "then" needs
// one, or as the last answer, ends the run with the member's reason; one
// that only an "and" follows lets the chain go on.
// "read-calibration" connects (through the simulator when options are given,
// e.g. {"name":"EXAMPLE","version":"01.00","connect":true} for the example
// definition), reads the calibration from the ECU into FILE as a job and
// waits for it; a read that failed ends the run with its reason. Every call
// waits at most --timeout seconds for its answer (kDefaultTimeoutSeconds
// unless given); one that gets none ends the run saying so. "--help" prints
// the usage. The exit status is 0 on success, 1 when a call failed, 2 for wrong
// usage.

#include "app/base/automation/AutomationClient.h"
#include "framework/core/FsPath.h"
#include "framework/core/Variant.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::automation;

namespace {

const char* const kUsage =
    "usage: automate [OPTIONS] call MEMBER [get|put|method] [JSON-ARGUMENTS]\n"
    "                [then|and MEMBER [get|put|method] [JSON-ARGUMENTS] ...]\n"
    "       automate [OPTIONS] read-calibration FILE [SIMULATE-OPTIONS-JSON]\n"
    "       automate --help\n"
    "\n"
    "Calls the automation server of the running Calvix program as the user's\n"
    "own client.\n"
    "\n"
    "  call MEMBER [KIND] [ARGS]  calls a member of the application object\n"
    "                             (KIND: method, the default, get or put; ARGS:\n"
    "                             a JSON array) and prints its result as JSON\n"
    "  then MEMBER [KIND] [ARGS]  calls a member of the object the call before\n"
    "                             it returned (Ecu's object, say)\n"
    "  and MEMBER [KIND] [ARGS]   calls another member of the object the call\n"
    "                             before it was made on, e.g.\n"
    "                             call CreateScript then Compile method '[\"6 * 7\"]'\n"
    "                             and Execute\n"
    "  read-calibration FILE      reads the ECU's calibration into FILE, through\n"
    "                             the simulator when options are given, e.g.\n"
    "                             '{\"name\":\"EXAMPLE\",\"version\":\"01.00\",\"connect\":true}'\n"
    "                             (examples/Example.ZolEcudef, installed first\n"
    "                             with call InstallEcu method '[\"PATH\"]')\n"
    "\n"
    "Options:\n"
    "  --socket PATH   the server's socket (default: the user's own, in\n"
    "                  $XDG_RUNTIME_DIR/Calvix/automation); a program started\n"
    "                  by automate serves there too\n"
    "  --program PATH  the program to start when none serves (default: calvix)\n"
    "  --timeout SECONDS\n"
    "                  how long each call waits for its answer (default: 300);\n"
    "                  a call that gets none ends the run, saying so\n"
    "  --help          this text\n"
    "\n"
    "When no program serves, automate starts one for automation. That program\n"
    "ends when its last client lets go, so nothing carries over from one\n"
    "automate run to the next: start the program first (calvix, or\n"
    "calvix -automated and a client that stays connected) and every run talks\n"
    "to it, or chain the calls of one run with \"then\".\n"
    "\n"
    "Integers are JSON numbers; a 64-bit value beyond 2^53 is written\n"
    "{\"$int64\":\"DIGITS\"}. Exit status: 0 on success, 1 when a call failed,\n"
    "gave no object where one was needed (its reason is printed), no server\n"
    "could be reached or a call was not answered in time, 2 for wrong usage.\n";

constexpr uint32_t kServerStopping = 0x80004018;     // CO_E_SERVER_STOPPING
// How long a call waits for its answer unless --timeout says otherwise: a
// read of a real ECU's calibration over a slow link takes minutes; a call
// that a server never answers ends all the same.
constexpr int kDefaultTimeoutSeconds = 300;
constexpr int kLongestTimeoutSeconds = 24 * 60 * 60;
// How long read-calibration waits for the simulator's connect to end.
constexpr int kConnectLimitSeconds = 60;
constexpr uint32_t kServerUnavailable = 0x800706BA;  // RPC_S_SERVER_UNAVAILABLE

int usage() {
    std::cerr << kUsage;
    return 2;
}

// "0x80004001" and, when it has one, the code's name before it.
std::string codeText(int32_t code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(uint32_t(code)));
    const std::string name = hresultName(code);
    return name.empty() ? std::string(hex) : name + " (" + hex + ")";
}

bool report(const char* what, const CallResult& r) {
    if (r.succeeded()) return true;
    std::cerr << "automate: " << what << " failed: " << codeText(r.hr);
    if (r.scode) std::cerr << ", " << codeText(r.scode);
    if (!r.description.empty()) std::cerr << ": " << r.description.utf8_string();
    std::cerr << "\n";
    return false;
}

bool isHelp(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 || std::strcmp(word, "help") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string socket = automationSocketPath();
    std::string program = "calvix";
    int timeoutSeconds = kDefaultTimeoutSeconds;
    int i = 1;
    // Each option takes the value after it.
    for (; i < argc && std::strncmp(argv[i], "-", 1) == 0; i += 2) {
        if (isHelp(argv[i])) {
            std::cout << kUsage;
            return 0;
        }
        const bool takesPath = std::strcmp(argv[i], "--socket") == 0 || std::strcmp(argv[i], "--program") == 0;
        const bool takesSeconds = std::strcmp(argv[i], "--timeout") == 0;
        if (!takesPath && !takesSeconds) {
            std::cerr << "automate: unknown option " << argv[i] << "\n\n";
            return usage();
        }
        if (i + 1 >= argc) {
            std::cerr << "automate: " << argv[i] << (takesPath ? " needs a path" : " needs a number of seconds")
                      << "\n\n";
            return usage();
        }
        if (takesSeconds) {
            const std::string value = argv[i + 1];
            int seconds = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (error != std::errc() || end != value.data() + value.size() || seconds < 1 ||
                seconds > kLongestTimeoutSeconds) {
                std::cerr << "automate: --timeout takes a whole number of seconds from 1 to "
                          << kLongestTimeoutSeconds << ", not " << value << "\n\n";
                return usage();
            }
            timeoutSeconds = seconds;
            continue;
        }
        (std::strcmp(argv[i], "--socket") == 0 ? socket : program) = argv[i + 1];
    }
    if (i >= argc) return usage();
    if (isHelp(argv[i])) {
        std::cout << kUsage;
        return 0;
    }
    const std::string command = argv[i++];
    std::vector<std::string> rest(argv + i, argv + argc);
    if (command != "call" && command != "read-calibration") {
        std::cerr << "automate: unknown command " << command << "\n\n";
        return usage();
    }
    if (rest.empty()) return usage();

    // The calls, split at each "then", checked before anything starts.
    struct Call {
        std::string member, kind;
        VariantArray args;
        bool sameObject = false;  // "and": on the object of the call before it
    };
    std::vector<Call> calls;
    if (command == "call") {
        std::vector<std::vector<std::string>> words(1);
        std::vector<bool> sameObject{false};
        for (const std::string& word : rest) {
            if (word == "then" || word == "and") {
                words.emplace_back();
                sameObject.push_back(word == "and");
            } else {
                words.back().push_back(word);
            }
        }
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::vector<std::string>& call = words[k];
            if (call.empty() || call.size() > 3) return usage();
            Call c{call[0], call.size() > 1 ? call[1] : "method", {}, bool(sameObject[k])};
            if (c.kind != "method" && c.kind != "get" && c.kind != "put") {
                std::cerr << "automate: " << c.member << ": the kind is method, get or put, not " << c.kind
                          << "\n\n";
                return usage();
            }
            if (call.size() > 2) {
                bool ok = false;
                c.args = Variant::parseJsonArray(call[2], &ok);
                if (!ok) {
                    std::cerr << "automate: the arguments of " << c.member << " are not a JSON array: " << call[2]
                              << "\n\n";
                    return usage();
                }
                c.args = fromWire(Variant(c.args)).asArray();
            }
            calls.push_back(std::move(c));
        }
    } else if (rest.size() > 2) {
        return usage();
    }

    // A run that is ending (the last client of the one an automate run
    // before started has just let go) refuses new clients and gives up its
    // socket: the next attempt reaches another run, or starts one. A
    // connection that run took just before it gave up is closed unanswered.
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::string why;
        client = AutomationClient::connectOrStart(socket, program, 10000, why);
        if (!client) {
            std::cerr << "automate: " << why << "\n";
            if (why.find("cannot be started") != std::string::npos)
                std::cerr << "automate: start calvix first, or name the program with --program PATH (automate --help)\n";
            return 1;
        }
        client->setAnswerLimit(timeoutSeconds * 1000);
        app = client->createApplication();
        const bool ending = uint32_t(app.hr) == kServerStopping ||
                            (uint32_t(app.hr) == kServerUnavailable && client->startedProcess() < 0);
        if (!ending || std::chrono::steady_clock::now() >= deadline) break;
        client.reset();
        // The ending run's watcher gives up the socket as soon as it is
        // told; a moment lets it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!report("Application", app)) return 1;

    if (command == "call") {
        CallResult r = app;
        int64_t on = app.handle;
        for (std::size_t k = 0; k < calls.size(); ++k) {
            const Call& call = calls[k];
            if (!call.sameObject) on = r.handle;
            r = client->call(on, call.member, call.kind, call.args);
            if (!report(call.member.c_str(), r)) return 1;
            // No object where the next call needs one, or as the answer with
            // the member's reason: the run ends, saying why. A null that no
            // later call uses ("and" goes on with the object before it) lets
            // the chain go on; its reason is still shown.
            const bool last = k + 1 == calls.size();
            const bool needed = !last && !calls[k + 1].sameObject;
            if (r.handle == 0 && r.result.type() == Variant::Null && (needed || !r.description.empty())) {
                const bool ends = needed || last;
                std::cerr << "automate: " << call.member << " returned no object";
                if (needed) std::cerr << " for " << calls[k + 1].member;
                if (!r.description.empty()) std::cerr << ": " << r.description.utf8_string();
                std::cerr << "\n";
                if (ends) return 1;
            }
        }
        std::cout << toWire(r.result).toJson().utf8_string() << "\n";
        return 0;
    }
    if (command == "read-calibration") {
        if (rest.size() > 1) {
            bool ok = false;
            const VariantMap options = Variant::parseJsonObject(rest[1], &ok);
            if (!ok) {
                std::cerr << "automate: the simulator options are not a JSON object\n";
                return 2;
            }
            if (!report("SimulateEcu", client->call(app.handle, "SimulateEcu", "method", {Variant(options)})))
                return 1;
            // The connect it started runs on: the read waits for its end, as
            // a read started meanwhile would start a connect of its own.
            const auto it = options.find(String("connect"));
            if (it != options.end() && it->second.toBool()) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectLimitSeconds);
                for (;;) {
                    const CallResult active = client->call(app.handle, "HasActiveTransactions", "get");
                    if (!report("HasActiveTransactions", active)) return 1;
                    if (active.result.toInt() == 0) break;
                    if (std::chrono::steady_clock::now() >= end) {
                        std::cerr << "automate: the connect to the simulated ECU had not ended after "
                                  << kConnectLimitSeconds << " seconds\n";
                        return 1;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                const CallResult online = client->call(app.handle, "IsEcuConnected", "get");
                if (!report("IsEcuConnected", online)) return 1;
                if (online.result.toInt() == 0) {
                    const std::string why =
                        client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
                    std::cerr << "automate: the simulated ECU did not connect" << (why.empty() ? "" : ": ") << why
                              << "\n";
                    return 1;
                }
            }
        }
        const CallResult connected = client->call(app.handle, "IsEcuConnected", "get");
        if (!report("IsEcuConnected", connected)) return 1;
        const CallResult ecu = client->call(app.handle, "Ecu", "get");
        if (!report("Ecu", ecu)) return 1;
        const CallResult fileOptions = client->call(app.handle, "CreateFileOptions", "method");
        if (!report("CreateFileOptions", fileOptions)) return 1;
        client->call(fileOptions.handle, "OverwriteAllow", "put", {Variant(int32_t(1))});
        const CallResult job =
            client->call(ecu.handle, "ReadCalibration", "method",
                         {Variant(fromNativePath(rest[0])), AutomationClient::object(fileOptions.handle)});
        if (!report("ReadCalibration", job)) return 1;
        // What the start kept for its caller (a connect that could not
        // happen, say): the next call clears it.
        const std::string kept =
            client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
        const CallResult waited = client->call(job.handle, "Wait", "method");
        if (!report("Wait", waited)) {
            if (!kept.empty() && waited.description.utf8_string().find(kept) == std::string::npos)
                std::cerr << "automate: " << kept << "\n";
            return 1;
        }
        // A job whose operation ended before the wait answers the wait at
        // once; its outcome is the job's to tell.
        const CallResult failed = client->call(job.handle, "Failed", "get");
        if (!report("Failed", failed)) return 1;
        if (failed.result.toInt() != 0) {
            const std::string error = client->call(job.handle, "Error", "get").result.toString().utf8_string();
            std::cerr << "automate: ReadCalibration failed: " << (error.empty() ? "the read did not complete" : error);
            if (!kept.empty() && kept != error) std::cerr << ": " << kept;
            std::cerr << "\n";
            return 1;
        }
        std::cout << "read " << rest[0] << "\n";
        return 0;
    }
    return usage();
}
