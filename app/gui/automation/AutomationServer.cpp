#include "app/gui/automation/AutomationServer.h"

#include "app/base/automation/AutomationClient.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/gui/automation/AutomationValues.h"
#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComApplicationFactory.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Variant.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/LocalSocket.h"
#include "framework/platform/Process.h"
#include "framework/services/com/ComError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include <unistd.h>

namespace vorn::automation {

using namespace com;

// One client's connection. The socket and the buffers are the watcher's;
// the table of objects is used by one request at a time (the connection is
// not read while a request runs), on the worker and the executor's thread.
class AutomationServer::Connection {
public:
    explicit Connection(int fd) : fd(fd) {}
    ~Connection() { releaseAll(); }

    int64_t hold(IDispatch* object) {
        // The same object keeps its handle, so a client can compare them.
        for (const auto& [handle, held] : objects)
            if (held == object) return handle;
        object->AddRef();
        const int64_t handle = nextHandle++;
        objects[handle] = object;
        return handle;
    }
    IDispatch* find(int64_t handle) const {
        auto it = objects.find(handle);
        return it == objects.end() ? nullptr : it->second;
    }
    bool release(int64_t handle) {
        auto it = objects.find(handle);
        if (it == objects.end()) return false;
        IDispatch* object = it->second;
        objects.erase(it);
        object->Release();
        return true;
    }
    void releaseAll() {
        while (!objects.empty()) release(objects.begin()->first);
    }

    int fd;
    std::map<int64_t, IDispatch*> objects;
    int64_t nextHandle = 1;

    std::string input;          // read, not yet taken as lines
    std::size_t counted = 0;    // input's size in the server's total
    std::string output;         // answers not yet sent
    bool busy = false;          // a request of it is with a worker
    bool lineWaiting = false;   // input starts with a whole line, taken once output is sent
    bool discarding = false;    // skipping the rest of an oversized line
    bool peerGone = false;      // read its end, or failed
    bool closeWhenSent = false; // refused: closed once its answer is out
};

namespace {

// The most workers: four at the start, more while all wait for calls.
constexpr int kMaxWorkers = 16;

// RPC_S_SERVER_TOO_BUSY: a connection beyond the limit, a request beyond
// the memory the server gives requests.
constexpr HRESULT kServerTooBusy = HRESULT(0x800706BB);
constexpr HRESULT kServerStopping = HRESULT(0x80004018);  // CO_E_SERVER_STOPPING

// The most one read takes from a socket.
constexpr std::size_t kReadChunk = 65536;

// "64 MiB", or the bytes when the figure is no whole number of MiB.
std::string byteFigure(std::size_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

VariantMap answer(const Variant& id, HRESULT hr, HRESULT scode = 0, const String& description = String()) {
    VariantMap a;
    a[String("id")] = id;
    a[String("hr")] = Variant(int64_t(hr));
    if (scode) a[String("scode")] = Variant(int64_t(scode));
    if (!description.empty()) a[String("description")] = Variant(description);
    return a;
}

// The answer of a request whose handling threw; the reason is logged.
VariantMap unhandled(const Variant& id, std::exception_ptr failure) {
    String reason;
    try {
        std::rethrow_exception(failure);
    } catch (const vorn::Exception& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = fromNativePath(e.what());
    } catch (...) {
    }
    logging::warning(String("Automation server: a request could not be handled") +
                     (reason.empty() ? String() : String(": ") + reason));
    return answer(id, hresult::DISP_E_EXCEPTION, hresult::E_UNEXPECTED,
                  reason.empty() ? String("The request could not be handled.")
                                 : String("The request could not be handled: ") + reason);
}

// The answer line when not even an answer could be made.
constexpr const char* kUnansweredLine =
    "{\"description\":\"The request could not be handled.\",\"hr\":-2147352567,\"id\":null,"
    "\"scode\":-2147418113}\n";

const Variant* field(const VariantMap& map, const char* key) {
    auto it = map.find(String(key));
    return it == map.end() ? nullptr : &it->second;
}

String interfaceNameOf(IDispatch* object) {
    const TypeInfo* info = nullptr;
    if (object && hresult::succeeded(object->GetTypeInfo(0, 0, &info)) && info) return String(info->name);
    return String();
}

// A one-member object of the typed form whose digits are no integer of
// its kind.
bool badTypedInteger(const VariantMap& map) {
    if (map.size() != 1 || !(field(map, "$int64") || field(map, "$uint64"))) return false;
    const Variant value = fromWire(Variant(map));
    return value.type() != Variant::Int64 && value.type() != Variant::UInt64;
}

// A JSON argument as the value it stands for; false, with the reason, for
// an object handle the connection does not hold or one that is no number.
bool argumentValue(const Variant& v, const std::function<IDispatch*(int64_t)>& objectOf, AutomationValue& out,
                   String& why) {
    switch (v.type()) {
    case Variant::Null: out = AutomationValue::null(); return true;
    case Variant::Bool: out = AutomationValue::boolean(v.toBool()); return true;
    case Variant::Int32:
    case Variant::UInt32:
    case Variant::Int64: {
        const int64_t i = v.toInt64();
        out = i >= INT32_MIN && i <= INT32_MAX ? AutomationValue::integer(VT_I4, i) : AutomationValue::integer(VT_I8, i);
        return true;
    }
    case Variant::UInt64: {
        // JSON's reader keeps every non-negative integer unsigned; a number
        // that fits is passed as the signed kinds are, so that scripts and
        // VARIANT parameters see a plain number.
        const uint64_t u = v.toUInt64();
        out = u <= uint64_t(INT32_MAX)   ? AutomationValue::integer(VT_I4, int64_t(u))
              : u <= uint64_t(INT64_MAX) ? AutomationValue::integer(VT_I8, int64_t(u))
                                         : AutomationValue::integer(VT_UI8, int64_t(u));
        return true;
    }
    case Variant::Double:
    case Variant::Float: out = AutomationValue::real(VT_R8, v.toDouble()); return true;
    case Variant::String: out = AutomationValue::text(toUtf16(v.toString())); return true;
    case Variant::Map: {
        const VariantMap& map = v.asMap();
        if (const Variant* handle = field(map, "$handle")) {
            int64_t number = 0;
            if (!readWholeNumber(*handle, number)) {
                why = String("An argument's \"$handle\" is not an integer.");
                return false;
            }
            IDispatch* object = objectOf ? objectOf(number) : nullptr;
            if (!object) {
                why = String("An argument names an object this connection does not hold.");
                return false;
            }
            out = AutomationValue::object(object);
            return true;
        }
        // A 64-bit integer in its typed form.
        if (map.size() == 1 && (field(map, "$int64") || field(map, "$uint64"))) {
            if (badTypedInteger(map)) {
                why = String("An argument's typed integer is not a 64-bit integer of its kind.");
                return false;
            }
            return argumentValue(fromWire(v), objectOf, out, why);
        }
        out = AutomationValue::adoptObject(newJsonOptions(map));
        return true;
    }
    case Variant::Array: {
        // A list is a SAFEARRAY of one dimension; a list of lists of one
        // length (and no deeper) one of two, as a client's table reads.
        const std::vector<Variant>& list = v.asArray();
        bool table = !list.empty() && list.front().type() == Variant::Array;
        for (const Variant& row : list)
            if (table && (row.type() != Variant::Array || row.asArray().size() != list.front().asArray().size()))
                table = false;
        if (table)
            for (const Variant& row : list)
                for (const Variant& cell : row.asArray())
                    if (cell.type() == Variant::Array) table = false;
        std::vector<AutomationValue> elements;
        if (table) {
            for (const Variant& row : list)
                for (const Variant& cell : row.asArray()) {
                    if (!argumentValue(cell, objectOf, out, why)) return false;
                    elements.push_back(std::move(out));
                }
            out = AutomationValue::array({uint32_t(list.size()), uint32_t(list.front().asArray().size())},
                                         std::move(elements));
            return true;
        }
        for (const Variant& element : list) {
            if (!argumentValue(element, objectOf, out, why)) return false;
            elements.push_back(std::move(out));
        }
        out = AutomationValue::array(std::move(elements));
        return true;
    }
    default: out = AutomationValue(); return true;
    }
}

Variant resultJson(const AutomationValue& v, AutomationServer::Connection& connection) {
    if (v.isArray()) {
        // One dimension as a list; more as lists of the last dimension's rows.
        const std::vector<AutomationValue>& elements = v.elements();
        const uint32_t last = v.dimensionCount() > 1 ? v.dimensionSize(v.dimensionCount() - 1) : 0;
        std::vector<Variant> list, row;
        for (const AutomationValue& element : elements) {
            Variant json = resultJson(element, connection);
            if (last == 0) {
                list.push_back(std::move(json));
                continue;
            }
            row.push_back(std::move(json));
            if (row.size() == last) list.push_back(Variant(std::exchange(row, {})));
        }
        return Variant(list);
    }
    switch (v.type()) {
    case VT_EMPTY:
    case VT_NULL: return Variant();
    case VT_BOOL: return Variant(v.boolValue() != 0);
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_I8: return Variant(v.integerValue());
    case VT_UI8: return Variant(uint64_t(v.integerValue()));
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        // JSON has no NaN or infinity: such a result is null.
        return std::isfinite(v.realValue()) ? Variant(v.realValue()) : Variant();
    case VT_BSTR: return Variant(stringFromBstr(v.textValue()));
    case VT_DISPATCH: {
        if (!v.objectValue()) return Variant();
        VariantMap map;
        map[String("$handle")] = Variant(connection.hold(v.objectValue()));
        map[String("$interface")] = Variant(interfaceNameOf(v.objectValue()));
        return Variant(map);
    }
    default: return Variant();
    }
}

DispatchKind kindOf(const String& kind, bool& ok) {
    ok = true;
    if (kind == String("method")) return DispatchKind::Method;
    if (kind == String("get")) return DispatchKind::PropertyGet;
    if (kind == String("put")) return DispatchKind::PropertyPut;
    ok = false;
    return DispatchKind::Method;
}

// A structural number of a request (its handle, its DISPID), 0 when it is
// left out; false when it is there and no whole number.
bool integerField(const VariantMap& request, const char* key, int64_t& out) {
    out = 0;
    const Variant* v = field(request, key);
    return !v || readWholeNumber(*v, out);
}

const char* parameterTypeName(ParamType type) {
    switch (type) {
    case ParamType::Long:
    case ParamType::Int: return "integer";
    case ParamType::UInt: return "unsigned integer";
    case ParamType::Double: return "number";
    case ParamType::Text: return "text";
    case ParamType::Value:
    case ParamType::ValueRef: return "value";
    case ParamType::Array: return "list";
    case ParamType::Object: return "object";
    default: return "value";
    }
}

// "Name(path: text, [options: value])" for each kind of the member's DISPID.
String memberSignatures(IDispatch* object, DispId dispid) {
    const TypeInfo* info = nullptr;
    if (!object || hresult::failed(object->GetTypeInfo(0, 0, &info)) || !info) return String();
    std::string out;
    for (const MemberInfo& member : info->members) {
        if (member.dispid != dispid) continue;
        std::string one = member.name;
        one += member.kind == DispatchKind::PropertyGet   ? " (get)"
               : member.kind == DispatchKind::PropertyPut ? " (put)"
                                                          : "";
        one += "(";
        bool first = true;
        for (const ParamInfo& param : member.params) {
            if (param.flags & kRetval) continue;
            if (!first) one += ", ";
            first = false;
            const bool optional = (param.flags & kOptional) != 0;
            if (optional) one += "[";
            one += param.name && *param.name ? param.name : "value";
            one += ": ";
            one += parameterTypeName(param.type);
            if (optional) one += "]";
        }
        one += ")";
        if (!out.empty()) out += "; ";
        out += one;
    }
    return String::FromUTF8(out.c_str());
}

// What an argument of a typed parameter must be, with the range of a
// number: the coercion refuses a number outside it rather than cut it.
std::string expectedArgument(IDispatch* object, DispId dispid, uint32_t argumentError) {
    const TypeInfo* info = nullptr;
    if (!object || hresult::failed(object->GetTypeInfo(0, 0, &info)) || !info) return std::string();
    for (const MemberInfo& member : info->members) {
        if (member.dispid != dispid) continue;
        uint32_t position = 0;
        for (const ParamInfo& param : member.params) {
            if (param.flags & kRetval) continue;
            if (position++ != argumentError) continue;
            switch (param.type) {
            case ParamType::Long:
            case ParamType::Int: return "a whole number from -2147483648 to 2147483647";
            case ParamType::UInt: return "a whole number from 0 to 4294967295";
            case ParamType::Double: return "a number";
            case ParamType::Text: return "a text";
            case ParamType::Object: return "an object";
            default: return std::string();
            }
        }
    }
    return std::string();
}

// What a failed call says when the member gave no text: its code's name and
// meaning, and for a call that does not fit the member, the member's
// arguments.
String failureText(IDispatch* object, DispId dispid, const String& name, HRESULT hr, HRESULT scode,
                   uint32_t argumentError) {
    const HRESULT code = hr == hresult::DISP_E_EXCEPTION && scode ? scode : hr;
    std::string text = name.utf8_string() + " failed: ";
    const std::string codeName = hresultName(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(uint32_t(code)));
    text += codeName.empty() ? std::string(hex) : codeName + " (" + hex + ")";
    std::string meaning = hresultSystemMessage(code).utf8_string();
    while (!meaning.empty() && (meaning.back() == '.' || meaning.back() == ' ')) meaning.pop_back();
    if (!meaning.empty()) text += ", " + meaning;
    if (hr == hresult::DISP_E_TYPEMISMATCH) {
        text += "; argument " + std::to_string(argumentError + 1) + " has the wrong type";
        const std::string expected = expectedArgument(object, dispid, argumentError);
        if (!expected.empty()) text += " (" + expected + " is expected)";
    }
    if (hr == hresult::DISP_E_BADPARAMCOUNT || hr == hresult::DISP_E_TYPEMISMATCH ||
        hr == hresult::DISP_E_PARAMNOTOPTIONAL || hr == hresult::DISP_E_MEMBERNOTFOUND) {
        const String signatures = memberSignatures(object, dispid);
        if (!signatures.empty()) text += ". It takes: " + signatures.utf8_string();
    }
    return String::FromUTF8(text.c_str());
}

// A request read and checked on a worker: what the executor's thread calls.
struct Prepared {
    Variant id;
    String kind;
    int64_t handle = 0;
    String name;
    int64_t dispid = 0;
    bool byName = false;
    std::vector<AutomationValue> arguments;
    VariantMap refusal;  // not empty: the answer, without a call
};

Prepared prepare(const VariantMap& request, AutomationServer::Connection& connection) {
    Prepared p;
    p.id = request.count(String("id")) ? fromWire(request.at(String("id"))) : Variant();
    const Variant* kindField = field(request, "kind");
    p.kind = kindField ? kindField->toString() : String();
    const auto notANumber = [&](const char* key, const char* what) {
        p.refusal = answer(p.id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                           String::FromUTF8((std::string("Malformed request: \"") + key + "\" is not " + what + ".").c_str()));
    };
    if (!integerField(request, "handle", p.handle)) {
        notANumber("handle", "an integer");
        return p;
    }
    if (p.kind == String("create") || p.kind == String("release")) return p;
    bool kindOk = false;
    kindOf(p.kind, kindOk);
    if (!kindOk) {
        p.refusal = answer(p.id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, String("Unknown kind of call: ") + p.kind);
        return p;
    }
    if (const Variant* name = field(request, "name")) {
        p.name = name->toString();
        p.byName = true;
    } else if (field(request, "dispid")) {
        if (!integerField(request, "dispid", p.dispid) || p.dispid < INT32_MIN || p.dispid > INT32_MAX) {
            notANumber("dispid", "a 32-bit integer");
            return p;
        }
    } else {
        p.refusal = answer(p.id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, String("The call names no member."));
        return p;
    }
    if (const Variant* args = field(request, "args")) {
        if (args->type() != Variant::Array && args->type() != Variant::Null) {
            p.refusal = answer(p.id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, String("\"args\" is not an array."));
            return p;
        }
        if (args->type() == Variant::Array)
            for (const Variant& a : args->asArray()) {
                AutomationValue value;
                String why;
                if (!argumentValue(a, [&](int64_t handle) { return connection.find(handle); }, value, why)) {
                    p.arguments.clear();
                    p.refusal = answer(p.id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, why);
                    return p;
                }
                p.arguments.push_back(std::move(value));
            }
    }
    return p;
}

// One prepared request, on the executor's thread.
VariantMap handle(Prepared& p, AutomationServer::Connection& connection) {
    if (!p.refusal.empty()) return p.refusal;
    const Variant& id = p.id;
    if (p.kind == String("create")) {
        void* object = nullptr;
        const HRESULT hr =
            ComApplicationFactory::instance().CreateInstance(nullptr, ICalvixApplication::iid(), &object);
        VariantMap a = answer(id, hr);
        if (hresult::succeeded(hr)) {
            auto* application = static_cast<IDispatch*>(static_cast<ICalvixApplication*>(object));
            a[String("result")] = resultJson(AutomationValue::adoptObject(application), connection);
        }
        return a;
    }
    if (p.kind == String("release")) {
        return connection.release(p.handle)
                   ? answer(id, hresult::S_OK)
                   : answer(id, hresult::E_INVALIDARG, 0, String("No object has that handle."));
    }
    bool kindOk = false;
    const DispatchKind dispatchKind = kindOf(p.kind, kindOk);
    IDispatch* object = connection.find(p.handle);
    if (!object) return answer(id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, String("No object has that handle."));

    DispId dispid = DispId(p.dispid);
    String memberName = String::Format("Member %d", int(dispid));
    if (p.byName) {
        memberName = p.name;
        const std::u16string wide = toUtf16(memberName);
        dispid = DISPID_UNKNOWN;
        const HRESULT hr = object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &dispid);
        if (hresult::failed(hr)) {
            const String text = String("Unknown member: ") + memberName + String(" (") +
                                String::FromUTF8(hresultName(hr).c_str()) + String(") of ") +
                                interfaceNameOf(object);
            if (gui::wx::automationLastError().empty()) gui::wx::automationLastError() = text;
            return answer(id, hr, 0, text);
        }
    }

    AutomationValue result;
    ExcepInfo exception;
    uint32_t argumentError = 0;
    // A member that opens no call scope (one not built) leaves the last
    // call's text in place, which the object would give as its own; one that
    // opens it starts from no text, so what is there after is its own.
    const String textBefore = gui::wx::automationLastError();
    const uint64_t scopesBefore = automationMemberCallsBegun();
    const HRESULT hr =
        object->Invoke(dispid, IID_NULL, 0, dispatchKind, p.arguments, &result, &exception, &argumentError);
    const bool ownScope = automationMemberCallsBegun() != scopesBefore;
    String description = stringFromBstr(exception.description);
    if (hresult::failed(hr) && !ownScope && !textBefore.empty() && description == textBefore &&
        gui::wx::automationLastError() == textBefore)
        description = String();
    // The member's own text, where its object hands none to late-bound
    // callers.
    if (hresult::failed(hr) && description.empty() && ownScope) description = gui::wx::automationLastError();
    if (hresult::failed(hr) && description.empty()) {
        // A failure without a text of its own is named, and kept as the
        // application's last error for a client that asks for it.
        description = failureText(object, dispid, memberName, hr, exception.scode, argumentError);
        if (gui::wx::automationLastError().empty() || gui::wx::automationLastError() == textBefore)
            gui::wx::automationLastError() = description;
    }
    // A member that answers with no object says why in its last error (an
    // object looked for and not found); the client gets that beside it.
    if (hresult::succeeded(hr) && ownScope && result.type() == VT_DISPATCH && !result.objectValue())
        description = gui::wx::automationLastError();
    VariantMap a = answer(id, hr, exception.scode, description);
    if (hresult::succeeded(hr)) a[String("result")] = resultJson(result, connection);
    // The arguments' objects go here, on the thread that used them.
    p.arguments.clear();
    return a;
}

}  // namespace

bool readArgument(const Variant& json, const std::function<IDispatch*(int64_t)>& objectOf, AutomationValue& out,
                  String& why) {
    return argumentValue(json, objectOf, out, why);
}

AutomationServer::AutomationServer(Options options) : m_options(std::move(options)) {
    if (m_options.ownerUid < 0) m_options.ownerUid = int64_t(platform::effectiveUserId());
    if (!m_options.peerUid) m_options.peerUid = [](int fd, uint32_t& uid) { return platform::localSocketPeerUid(fd, uid); };
    if (m_options.workers < 1) m_options.workers = 1;
    if (m_options.maxConnections < 1) m_options.maxConnections = 1;
    m_options.maxBufferedRequestBytes = std::max(m_options.maxBufferedRequestBytes, kReadChunk);
}

AutomationServer::~AutomationServer() { stop(); }

bool AutomationServer::start() {
    const std::string& path = m_options.socketPath;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string why;
    if (path.size() > platform::localSocketPathLimit()) {
        m_error = String("The automation server does not start: the socket path ") + fromNativePath(path) +
                  String(" is ") + String(std::to_string(path.size()).c_str()) +
                  String(" bytes long, more than the ") +
                  String(std::to_string(platform::localSocketPathLimit()).c_str()) + String(" a local socket takes");
        logging::warning(m_error);
        return false;
    }
    if (!platform::securePrivateFolder(folder, uint32_t(m_options.ownerUid), why)) {
        m_error = String("The automation server does not start: ") + String::FromUTF8(why.c_str());
        logging::warning(m_error);
        return false;
    }
    if (platform::localSocketAnswers(path)) {
        m_error = String("The automation server does not start: another instance serves at ") +
                  fromNativePath(path);
        logging::info(m_error);
        return false;
    }
    if (!platform::createPipe(m_wakeRead, m_wakeWrite) || !platform::setNonBlocking(m_wakeRead) ||
        !platform::setNonBlocking(m_wakeWrite)) {
        platform::closeHandle(m_wakeRead);
        platform::closeHandle(m_wakeWrite);
        m_error = String("The automation server does not start: no wake-up pipe");
        logging::warning(m_error);
        return false;
    }
    // Nothing answers: a socket file left by an ended run is replaced.
    platform::removeLocalSocket(path);
    m_listener = platform::listenPrivateLocalSocket(path);
    if (m_listener < 0 || !platform::setNonBlocking(m_listener)) {
        platform::closeLocalSocket(std::exchange(m_listener, -1));
        platform::closeHandle(m_wakeRead);
        platform::closeHandle(m_wakeWrite);
        m_error = String("The automation server does not start: cannot listen at ") + fromNativePath(path);
        logging::warning(m_error);
        return false;
    }
    m_stopping = false;
    logging::info(String("Automation server listening at ") + fromNativePath(path));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < m_options.workers; ++i) m_workers.emplace_back([this] { work(); });
    }
    m_loopThread = std::thread([this] { loop(); });
    return true;
}

void AutomationServer::endServing() {
    if (m_ending->exchange(true)) return;
    logging::info(String("Automation server: the run is ending; it takes no new client"));
    wake();
}

void AutomationServer::stop() {
    if (m_listener < 0 && !m_loopThread.joinable() && m_workers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_jobReady.notify_all();
    }
    wake();
    if (m_loopThread.joinable()) m_loopThread.join();
    // No worker is added once the loop has ended.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (std::thread& t : workers) t.join();
    // What the workers did not take: the connections' objects go here.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
        m_answers.clear();
    }
    for (const auto& c : m_connections) {
        c->releaseAll();
        platform::closeLocalSocket(std::exchange(c->fd, -1));
    }
    m_connections.clear();
    m_open = 0;
    m_inputBytes = 0;
    m_lineBytes = 0;
    // A socket given up as the run began to end may be another run's by
    // now: only one still listened on is this server's to remove.
    if (m_listener >= 0) {
        platform::removeLocalSocket(m_options.socketPath);
        platform::closeLocalSocket(m_listener);
    }
    m_listener = -1;
    platform::closeHandle(m_wakeRead);
    platform::closeHandle(m_wakeWrite);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectionEnded.notify_all();
}

void AutomationServer::execute(const std::function<void()>& call) {
    if (m_options.executor) {
        m_options.executor(call);
        return;
    }
    std::lock_guard<std::mutex> lock(m_directLock);
    call();
}

void AutomationServer::wake() {
    if (m_wakeWrite < 0) return;
    const char byte = 1;
    // A full pipe already wakes the watcher.
    [[maybe_unused]] const auto written = ::write(m_wakeWrite, &byte, 1);
}

void AutomationServer::submit(Job job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // Calls that let the GUI run other work can wait on each other: while
    // every worker waits for one, another is added, up to a bound.
    if (m_idleWorkers < int(m_jobs.size()) && int(m_workers.size()) < kMaxWorkers && !m_stopping)
        m_workers.emplace_back([this] { work(); });
    m_jobReady.notify_one();
}

void AutomationServer::post(const std::shared_ptr<Connection>& connection, std::string text) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.emplace_back(connection, std::move(text));
    }
    wake();
}

void AutomationServer::loop() {
    using Clock = std::chrono::steady_clock;
    bool resting = false;               // no descriptor was left at the last accept
    Clock::time_point restUntil;
    std::chrono::milliseconds rest{50};
    char chunk[kReadChunk];
    std::vector<platform::SocketWait> waits;
    std::vector<std::shared_ptr<Connection>> watched;
    while (!m_stopping) {
        const bool listen = !resting || Clock::now() >= restUntil;
        waits.clear();
        watched.clear();
        waits.push_back({m_wakeRead, true, false});
        waits.push_back({m_listener, listen, false});
        // With every byte of the cap held by calls being answered nothing
        // is read: the bytes wait in the kernel until a call has ended.
        const bool room = bufferedRequestBytes() < m_options.maxBufferedRequestBytes || anyEvictable();
        std::size_t unsent = 0;
        int unread = 0;
        for (const auto& c : m_connections) {
            unsent += c->output.size();
            if (c->lineWaiting) ++unread;
            platform::SocketWait w;
            w.fd = c->fd;
            // A refused connection is read too, its bytes dropped, so that
            // closing it leaves nothing unread that would hide the refusal.
            // Others are not read while an answer of theirs is unsent: a
            // client that does not read its answers cannot make the server
            // hold them.
            w.read = !c->busy && !c->peerGone &&
                     (c->closeWhenSent || (room && c->output.empty()));
            w.write = !c->output.empty();
            // While its call runs, only the client's leaving is looked for.
            w.hangUp = c->busy && !c->peerGone;
            waits.push_back(w);
            watched.push_back(c);
        }
        m_unsentAnswerBytes = unsent;
        if (unsent > m_peakUnsentAnswerBytes.load()) m_peakUnsentAnswerBytes = unsent;
        if (unread != m_unreadAnswers.load()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_unreadAnswers = unread;
            m_connectionEnded.notify_all();
        }
        int timeout = -1;
        if (!listen) timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(restUntil - Clock::now()).count()) + 1;
        if (!platform::waitSockets(waits, timeout)) {
            // Only a signal or a bad descriptor ends a wait early; neither
            // repeats without a change here, but the loop must not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (m_stopping) break;
        if (waits[0].readable) {
            char drain[256];
            while (platform::readAvailable(m_wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (m_ending->load() && m_listener >= 0) {
            // The name goes first: a client that finds it still reaches a
            // listener, and one that does not starts another run.
            platform::removeLocalSocket(m_options.socketPath);
            platform::closeLocalSocket(std::exchange(m_listener, -1));
            waits[1].readable = false;
        }
        // The workers' answers.
        std::list<std::pair<std::shared_ptr<Connection>, std::string>> answers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            answers.swap(m_answers);
        }
        for (auto& [connection, text] : answers) {
            connection->busy = false;
            connection->output += text;
            // Most answers fit the socket at once; what does not waits for
            // the peer to read.
            if (connection->fd >= 0) flush(connection);
        }
        // A client left this time round: one whose call still runs hung
        // up, or a connection was closed.
        bool clientLeft = false;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            const std::shared_ptr<Connection>& c = watched[i];
            const platform::SocketWait& w = waits[i + 2];
            if (w.hungUp && c->busy && !c->peerGone) {
                c->peerGone = true;
                clientLeft = true;
            }
            if (w.writable && !c->output.empty()) flush(c);
            if (w.readable && !c->busy && !c->peerGone && (c->output.empty() || c->closeWhenSent)) {
                // No more than the cap leaves room for (a refused
                // connection's bytes are dropped and take none).
                const std::size_t wanted = c->closeWhenSent ? sizeof chunk : std::min(sizeof chunk, makeRoom());
                const int64_t n = wanted ? platform::readAvailable(c->fd, chunk, wanted) : -2;
                if (n == 0 || n == -1) {
                    c->peerGone = true;
                } else if (n > 0 && !c->closeWhenSent) {
                    c->input.append(chunk, std::size_t(n));
                    takeLines(c);
                }
            }
        }
        // Connections that are done: their objects go on a worker, through
        // the executor, as they were used there.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            const std::shared_ptr<Connection> c = *it;
            // Its answers go out first (a failed send drops them).
            const bool done = !c->busy && c->output.empty() && (c->peerGone || c->closeWhenSent);
            if (!done) {
                ++it;
                continue;
            }
            it = m_connections.erase(it);
            platform::closeLocalSocket(std::exchange(c->fd, -1));
            // What it had sent of a request goes with it.
            std::string().swap(c->input);
            account(*c);
            if (c->closeWhenSent) continue;  // refused: it held nothing and was not counted
            clientLeft = true;
            submit(Job{c, std::string()});
            // A descriptor is free again: the listener need not rest.
            resting = false;
        }
        // Whichever client goes last, the one whose call waits or another
        // after it: with every client gone and a call of one still running,
        // that call's objects cannot be let go, so nothing else ends the run.
        if (clientLeft && m_options.clientsGoneDuringCall &&
            std::any_of(m_connections.begin(), m_connections.end(),
                        [](const std::shared_ptr<Connection>& c) { return c->busy && !c->closeWhenSent; }) &&
            std::all_of(m_connections.begin(), m_connections.end(),
                        [](const std::shared_ptr<Connection>& c) { return c->peerGone || c->closeWhenSent; }))
            m_options.clientsGoneDuringCall();
        if (listen && waits[1].readable) {
            // Takes what waits, a bounded number at a time.
            int outcome = 1;
            for (int n = 0; n < 64 && outcome == 1 && !m_stopping; ++n) outcome = acceptOne();
            if (outcome < 0) {
                // No descriptor left: rest, longer each time up to a second,
                // and say so once until connections are accepted again.
                if (!resting && rest == std::chrono::milliseconds(50))
                    logging::warning(String("Automation server: no file descriptor left to accept a connection; "
                                            "waiting until one is free"));
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_rests;
                    m_connectionEnded.notify_all();
                }
                resting = true;
                restUntil = Clock::now() + rest;
                rest = std::min(rest * 2, std::chrono::milliseconds(1000));
            } else if (rest != std::chrono::milliseconds(50)) {
                logging::info(String("Automation server: accepting connections again"));
                rest = std::chrono::milliseconds(50);
                resting = false;
            }
        }
    }
}

int AutomationServer::acceptOne() {
    bool outOfDescriptors = false;
    const int fd = platform::acceptLocalSocket(m_listener, &outOfDescriptors);
    if (fd < 0) return outOfDescriptors ? -1 : 0;
    uint32_t uid = 0;
    if (!m_options.peerUid(fd, uid) || int64_t(uid) != m_options.ownerUid) {
        ++m_refused;
        logging::warning(String::Format("Automation server: refused a connection from user %u", unsigned(uid)));
        platform::closeLocalSocket(fd);
        return 1;
    }
    if (!platform::setNonBlocking(fd)) {
        platform::closeLocalSocket(fd);
        return 1;
    }
    auto connection = std::make_shared<Connection>(fd);
    m_connections.push_back(connection);
    if (m_open.load() >= m_options.maxConnections) {
        // Told why, then closed once that is sent; it is never read.
        ++m_refusedForLimit;
        if (m_refusedForLimit.load() == 1 || m_refusedForLimit.load() % 1000 == 0)
            logging::warning(String::Format("Automation server: refused a connection beyond the limit of %d",
                                            m_options.maxConnections));
        connection->closeWhenSent = true;
        connection->output =
            wireLine(answer(Variant(), kServerTooBusy, 0,
                            String::Format("Too many automation connections: this user may hold %d at once; close "
                                           "one and try again.",
                                           m_options.maxConnections))) +
            "\n";
        return 1;
    }
    ++m_open;
    return 1;
}

void AutomationServer::takeLines(const std::shared_ptr<Connection>& c) {
    c->lineWaiting = false;
    while (!c->busy && !c->closeWhenSent) {
        const std::size_t end = c->input.find('\n');
        if (end == std::string::npos) break;
        if (c->discarding) {
            c->input.erase(0, end + 1);
            c->discarding = false;
            continue;
        }
        // The next request waits until the last answer has gone out, so a
        // connection holds at most one unsent answer.
        if (!c->output.empty()) {
            c->lineWaiting = true;
            break;
        }
        std::string line = c->input.substr(0, end);
        c->input.erase(0, end + 1);
        // Taken out of the input before it is counted as a line, so the
        // total is never counted twice.
        account(*c);
        if (line.empty()) continue;
        c->busy = true;
        m_lineBytes += line.size();
        submit(Job{c, std::move(line)});
    }
    // What the taken lines held is given back to the allocator, not only
    // left out of the count.
    if (c->input.capacity() > 2 * c->input.size() + kReadChunk) std::string(c->input).swap(c->input);
    if (!c->busy) {
        if (c->discarding) {
            c->input.clear();
        } else if (c->input.size() > kMaxMessageBytes) {
            c->input.clear();
            c->discarding = true;
            c->output += wireLine(answer(Variant(), hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                                         String("Malformed request: longer than 16 MiB."))) +
                         "\n";
        }
    }
    if (c->input.empty()) std::string().swap(c->input);
    account(*c);
}

void AutomationServer::flush(const std::shared_ptr<Connection>& c) {
    const int64_t n = platform::sendAvailable(c->fd, c->output.data(), c->output.size());
    if (n < 0) {
        c->peerGone = true;
        std::string().swap(c->output);
    } else {
        c->output.erase(0, std::size_t(n));
    }
    if (c->output.empty()) std::string().swap(c->output);
    // Once all is out, the lines that waited for it are taken (a peer that
    // has gone still has its requests run, as before it went); until then
    // a whole line marks the connection as one whose client does not read.
    takeLines(c);
}

void AutomationServer::account(Connection& c) {
    const std::size_t now = c.input.size();
    if (now >= c.counted)
        m_inputBytes += now - c.counted;
    else
        m_inputBytes -= c.counted - now;
    c.counted = now;
    notePeak();
}

void AutomationServer::notePeak() {
    const std::size_t total = bufferedRequestBytes();
    std::size_t peak = m_peakBuffered.load();
    while (total > peak && !m_peakBuffered.compare_exchange_weak(peak, total)) {
    }
}

// A whole line with a worker is answered and gives its bytes back; what
// else a connection holds can be dropped: a request still being received,
// or the input of a connection whose client does not read its answer.
bool AutomationServer::anyEvictable() const {
    for (const auto& c : m_connections)
        if (!c->busy && !c->closeWhenSent && !c->input.empty()) return true;
    return false;
}

std::size_t AutomationServer::makeRoom() {
    for (;;) {
        const std::size_t held = bufferedRequestBytes();
        const std::size_t cap = m_options.maxBufferedRequestBytes;
        if (held < cap) return cap - held;
        // A client that sent its next request before it read the answer to
        // the last, and does not read it, goes first, with its connection.
        // Then the largest request still being received: it gives back the
        // most, and the many small requests of other clients still get
        // through.
        Connection* largest = nullptr;
        Connection* unread = nullptr;
        for (const auto& c : m_connections) {
            if (c->busy || c->closeWhenSent || c->input.empty()) continue;
            Connection*& pick = c->lineWaiting ? unread : largest;
            if (!pick || c->input.size() > pick->input.size()) pick = c.get();
        }
        if (unread)
            dropUnread(*unread);
        else if (largest)
            refuseForMemory(*largest);
        else
            return 0;
    }
}

void AutomationServer::dropUnread(Connection& c) {
    const std::size_t dropped = c.input.size();
    std::string().swap(c.input);
    account(c);
    // Its client is not reading: it cannot be told, only closed.
    std::string().swap(c.output);
    c.lineWaiting = false;
    c.peerGone = true;
    const int closed = ++m_closedUnread;
    if (closed == 1 || closed % 1000 == 0)
        logging::warning(String::FromUTF8(("Automation server: closed a connection that did not read its answer, "
                                           "dropping its " +
                                           std::to_string(dropped) +
                                           " bytes of requests; the requests of all connections together reached " +
                                           byteFigure(m_options.maxBufferedRequestBytes) + " (" +
                                           std::to_string(closed) + " closed so)")
                                              .c_str()));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectionEnded.notify_all();
}

void AutomationServer::refuseForMemory(Connection& c) {
    const std::size_t dropped = c.input.size();
    std::string().swap(c.input);
    account(c);
    // The rest of the line is skipped as it comes; the next line is read.
    c.discarding = true;
    const int refused = ++m_refusedForMemory;
    const std::string cap = byteFigure(m_options.maxBufferedRequestBytes);
    if (refused == 1 || refused % 1000 == 0)
        logging::warning(String::FromUTF8(("Automation server: dropped a request of " + std::to_string(dropped) +
                                           " bytes so far; the requests of all connections together reached " +
                                           cap + " (" + std::to_string(refused) + " dropped)")
                                              .c_str()));
    if (!c.peerGone)
        c.output += wireLine(answer(Variant(), kServerTooBusy, 0,
                                    String::FromUTF8(("Automation server busy: the requests of all connections "
                                                      "together hold " + cap +
                                                      ", the most it takes; this request was dropped after " +
                                                      std::to_string(dropped) +
                                                      " bytes. Send it again once other requests have been "
                                                      "answered.")
                                                         .c_str()))) +
                    "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectionEnded.notify_all();
}

void AutomationServer::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_idleWorkers;
            m_jobReady.wait(lock, [&] { return m_stopping.load() || !m_jobs.empty(); });
            --m_idleWorkers;
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (job.line.empty()) {
            finish(job.connection);
            continue;
        }
        const std::size_t size = job.line.size();
        std::string reply;
        try {
            reply = answerLine(*job.connection, job.line) + "\n";
        } catch (...) {
            // Not even the answer could be written (no memory left): a
            // fixed one, so that the client is not left waiting.
            reply = kUnansweredLine;
        }
        std::string().swap(job.line);
        // Given back before the watcher hears of the answer, so that it reads
        // again with the room this line held.
        m_lineBytes -= size;
        post(job.connection, std::move(reply));
    }
}

void AutomationServer::finish(const std::shared_ptr<Connection>& connection) {
    try {
        execute([connection] { connection->releaseAll(); });
    } catch (...) {
        // The objects go with the connection's last reference instead.
        logging::warning(String("Automation server: a closed connection's objects could not be released on the "
                                "executor's thread"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_open;
    m_connectionEnded.notify_all();
}

std::string AutomationServer::answerLine(Connection& connection, const std::string& line) {
    if (requestElementBound(line) > kMaxRequestElements)
        return wireLine(answer(Variant(), hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                               String::Format("Malformed request: more than %u values.",
                                              unsigned(kMaxRequestElements))));
    bool ok = false;
    const VariantMap request = Variant::parseJsonObject(line, &ok);
    if (!ok)
        return wireLine(answer(Variant(), hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                               String("Malformed request: not a JSON object.")));
    // No request may end the program: what throws, here or in the call, is
    // answered.
    Variant id;
    try {
        if (auto it = request.find(String("id")); it != request.end()) id = fromWire(it->second);
        // Held by the call itself: an executor that gives up at a stop may
        // still run it later.
        auto prepared = std::make_shared<Prepared>(prepare(request, connection));
        auto answerSlot = std::make_shared<VariantMap>();
        Connection* held = &connection;
        // Asked on the executor's thread, where the run's end is decided.
        execute([answerSlot, prepared, held, ending = m_ending] {
            try {
                if (ending->load() && prepared->refusal.empty() && prepared->kind != String("release"))
                    prepared->refusal =
                        answer(prepared->id, kServerStopping, 0,
                               String("The program is ending its run and takes no new calls; start it again."));
                *answerSlot = handle(*prepared, *held);
            } catch (...) {
                *answerSlot = unhandled(prepared->id, std::current_exception());
            }
            prepared->arguments.clear();
        });
        if (answerSlot->empty())
            *answerSlot = answer(id, HRESULT(0x80010108), 0, String("The server is stopping."));
        return wireLine(*answerSlot);
    } catch (...) {
        return wireLine(unhandled(id, std::current_exception()));
    }
}

bool AutomationServer::waitForUnreadAnswers(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_connectionEnded.wait_for(lock, limit, [&] { return m_unreadAnswers.load() >= count; });
}

bool AutomationServer::waitForMemoryRefusals(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_connectionEnded.wait_for(lock, limit, [&] { return m_refusedForMemory.load() >= count; });
}

bool AutomationServer::waitForDescriptorRests(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_connectionEnded.wait_for(lock, limit, [&] { return m_rests.load() >= count; });
}

bool AutomationServer::waitForConnectionsAtMost(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_connectionEnded.wait_for(lock, limit, [&] { return m_open.load() <= count; });
}

}  // namespace vorn::automation
