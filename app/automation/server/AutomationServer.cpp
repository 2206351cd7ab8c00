/*
 * Serves JSON requests, one per line, over a local socket and turns them into calls on automation
 * objects. An accept thread admits peers whose user id is the owner's and gives each connection a
 * thread of its own, which reads lines, passes each request to the executor and sends back the
 * answer. Objects that a call returns stay in the connection's table and reach the client as
 * handles, which later requests name as target or argument. The lists of connections and threads
 * are shared under m_mutex, and stop() ends the accept thread before the serving ones.
 */
#include "app/automation/server/AutomationServer.h"

#include "app/automation/server/AutomationValues.h"
#include "app/automation/server/CalvixInterfaces.h"
#include "app/automation/server/ComApplicationFactory.h"
#include "app/automation/server/client/AutomationClient.h"
#include "framework/core/Logger.h"
#include "framework/core/Variant.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/LocalSocket.h"
#include "framework/platform/Process.h"

#include <cmath>
#include <map>

namespace vorn::automation {

using namespace com;

// One client's connection: its socket and the objects it holds by handle.
// The table is used on the executor's thread only.
class AutomationServer::Connection {
public:
    explicit Connection(int fd) : fd(fd) {}
    ~Connection() { releaseAll(); }

    // Takes one reference per table entry, not per call. An object returned three times still has
    // one handle and one reference, so a single release from the client drops it.
    int64_t hold(IDispatch* object) {
        // The same object keeps its handle, so a client can compare them.
        for (const auto& [handle, held] : objects)
            if (held == object) return handle;
        object->AddRef();
        const int64_t handle = nextHandle++;
        objects[handle] = object;
        return handle;
    }
    // Returns the table's pointer without adding a reference, so it is good only while the entry
    // stays in the table.
    IDispatch* find(int64_t handle) const {
        auto it = objects.find(handle);
        return it == objects.end() ? nullptr : it->second;
    }
    // False for an unknown handle, including one released before, since numbers aren't reused.
    bool release(int64_t handle) {
        auto it = objects.find(handle);
        if (it == objects.end()) return false;
        IDispatch* object = it->second;
        // The entry goes first, so that code run by Release() finds the table already without this
        // object.
        objects.erase(it);
        object->Release();
        return true;
    }
    // Starts again from the first entry each round instead of keeping an iterator, because
    // release() erases the entry it is given.
    void releaseAll() {
        while (!objects.empty()) release(objects.begin()->first);
    }

    // Set to -1 under the server's mutex once serve() has closed the socket.
    int fd;
    std::map<int64_t, IDispatch*> objects;
    // Starts at 1 because handle() reads a request without a handle as 0, which therefore never
    // matches an object.
    int64_t nextHandle = 1;
};

namespace {

// Builds every reply. "id" and "hr" are always present, so an answer is never an empty map, and
// serve() relies on that to notice a call that didn't run. "scode" is left out when zero and
// "description" when empty.
VariantMap answer(const Variant& id, HRESULT hr, HRESULT scode = 0, const String& description = String()) {
    VariantMap a;
    a[String("id")] = id;
    a[String("hr")] = Variant(int64_t(hr));
    if (scode) a[String("scode")] = Variant(int64_t(scode));
    if (!description.empty()) a[String("description")] = Variant(description);
    return a;
}

// Null means the key is absent; a key with a JSON null yields a pointer to a null Variant. The
// pointer goes into the map, so the map must outlive it.
const Variant* field(const VariantMap& map, const char* key) {
    auto it = map.find(String(key));
    return it == map.end() ? nullptr : &it->second;
}

// An object that gives no type information has an empty name, and its handle is still returned to
// the client.
String interfaceNameOf(IDispatch* object) {
    const TypeInfo* info = nullptr;
    if (object && hresult::succeeded(object->GetTypeInfo(0, 0, &info)) && info) return String(info->name);
    return String();
}

// A JSON argument as the value it stands for; false for an object handle
// the connection does not hold.
bool argumentValue(const Variant& v, AutomationServer::Connection& connection, AutomationValue& out) {
    // Recursive for lists. On false, out may hold a leftover from an earlier element, so callers
    // must drop it.
    switch (v.type()) {
    case Variant::Null: out = AutomationValue::null(); return true;
    case Variant::Bool: out = AutomationValue::boolean(v.toBool()); return true;
    case Variant::Int32:
    case Variant::UInt32:
    case Variant::Int64: {
        const int64_t i = v.toInt64();
        // The narrowest fitting kind is chosen: -5 becomes a VT_I4, and -3000000000 a VT_I8.
        out = i >= INT32_MIN && i <= INT32_MAX ? AutomationValue::integer(VT_I4, i) : AutomationValue::integer(VT_I8, i);
        return true;
    }
    case Variant::UInt64: {
        // JSON's reader keeps every non-negative integer unsigned; a number
        // that fits is passed as the signed kinds are, so that scripts and
        // VARIANT parameters see a plain number.
        const uint64_t u = v.toUInt64();
        // 7 becomes a VT_I4 and 3000000000 a VT_I8. Above INT64_MAX the bits are carried in a
        // signed integer tagged VT_UI8, and resultJson() casts such a value back.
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
        // A map with "$handle" stands for an object this connection already holds. Handles belong
        // to one connection, so a number obtained on another isn't found here unless this one has
        // given out the same number. Maps without the key become an options object.
        if (const Variant* handle = field(map, "$handle")) {
            IDispatch* object = connection.find(handle->toInt64());
            if (!object) return false;
            out = AutomationValue::object(object);
            return true;
        }
        out = AutomationValue::adoptObject(newJsonOptions(map));
        return true;
    }
    case Variant::Array: {
        // A list is a SAFEARRAY of one dimension; a list of lists of one
        // length (and no deeper) one of two, as a client's table reads.
        const std::vector<Variant>& list = v.asArray();
        // The emptiness test must come first, as front() on an empty list is undefined. An empty
        // list is therefore a plain array of no elements.
        bool table = !list.empty() && list.front().type() == Variant::Array;
        for (const Variant& row : list)
            if (table && (row.type() != Variant::Array || row.asArray().size() != list.front().asArray().size()))
                table = false;
        if (table)
            for (const Variant& row : list)
                for (const Variant& cell : row.asArray())
                    if (cell.type() == Variant::Array) table = false;
        // For [[1,2],[3,4],[5,6]] the elements are 1 to 6, row after row, with dimensions 3 and 2.
        // [[1,2],[3]] is uneven, so it becomes a list of two separate arrays.
        std::vector<AutomationValue> elements;
        if (table) {
            for (const Variant& row : list)
                for (const Variant& cell : row.asArray()) {
                    // out serves as scratch space here; it is moved into elements and assigned
                    // afresh on the next round.
                    if (!argumentValue(cell, connection, out)) return false;
                    elements.push_back(std::move(out));
                }
            out = AutomationValue::array({uint32_t(list.size()), uint32_t(list.front().asArray().size())},
                                         std::move(elements));
            return true;
        }
        for (const Variant& element : list) {
            if (!argumentValue(element, connection, out)) return false;
            elements.push_back(std::move(out));
        }
        out = AutomationValue::array(std::move(elements));
        return true;
    }
    // Other kinds pass as a default value and don't fail the call.
    default: out = AutomationValue(); return true;
    }
}

// The reverse of argumentValue(), with a side effect: objects found in the value are entered in
// the connection's table, so it must run on the executor's thread.
Variant resultJson(const AutomationValue& v, AutomationServer::Connection& connection) {
    if (v.isArray()) {
        // One dimension as a list; more as lists of the last dimension's rows.
        const std::vector<AutomationValue>& elements = v.elements();
        // Zero marks a one-dimensional array. With dimensions 3 and 2 it is 2, so six elements
        // come out as three rows of two; with 2, 3 and 4 the result is a flat list of six rows of
        // four.
        const uint32_t last = v.dimensionCount() > 1 ? v.dimensionSize(v.dimensionCount() - 1) : 0;
        std::vector<Variant> list, row;
        for (const AutomationValue& element : elements) {
            Variant json = resultJson(element, connection);
            if (last == 0) {
                list.push_back(std::move(json));
                continue;
            }
            row.push_back(std::move(json));
            // The exchange hands over the full row and leaves an empty one for the next elements.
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
    // Cast back to unsigned, or values above INT64_MAX would reach the client as negative numbers.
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
        // The table's reference keeps the object alive after the value is gone, until the client
        // releases the handle or the connection ends.
        map[String("$handle")] = Variant(connection.hold(v.objectValue()));
        map[String("$interface")] = Variant(interfaceNameOf(v.objectValue()));
        return Variant(map);
    }
    default: return Variant();
    }
}

// An unknown kind also returns Method, so the caller must look at ok before using the result.
DispatchKind kindOf(const String& kind, bool& ok) {
    ok = true;
    if (kind == String("method")) return DispatchKind::Method;
    if (kind == String("get")) return DispatchKind::PropertyGet;
    if (kind == String("put")) return DispatchKind::PropertyPut;
    ok = false;
    return DispatchKind::Method;
}

// One request, on the executor's thread.
VariantMap handle(const VariantMap& request, AutomationServer::Connection& connection) {
    // Echoed in the answer so that a client can match it to its request; null when the request has
    // none.
    const Variant id = request.count(String("id")) ? request.at(String("id")) : Variant();
    const Variant* kindField = field(request, "kind");
    const String kind = kindField ? kindField->toString() : String();
    const int64_t handleId = field(request, "handle") ? field(request, "handle")->toInt64() : 0;

    // "create" and "release" are settled before the general path. The first needs no handle, and
    // neither names a member.
    if (kind == String("create")) {
        void* object = nullptr;
        const HRESULT hr =
            ComApplicationFactory::instance().CreateInstance(nullptr, ICalvixApplication::iid(), &object);
        VariantMap a = answer(id, hr);
        if (hresult::succeeded(hr)) {
            // A void pointer must first go back to the interface that was asked for, and only then
            // up to its base. A direct cast to IDispatch would skip any pointer adjustment between
            // the two.
            auto* application = static_cast<IDispatch*>(static_cast<ICalvixApplication*>(object));
            // CreateInstance hands over a reference, which the temporary value adopts, while the
            // connection's table takes one of its own.
            a[String("result")] = resultJson(AutomationValue::adoptObject(application), connection);
        }
        return a;
    }
    if (kind == String("release")) {
        return connection.release(handleId)
                   ? answer(id, hresult::S_OK)
                   : answer(id, hresult::E_INVALIDARG, 0, String("No object has that handle."));
    }
    bool kindOk = false;
    const DispatchKind dispatchKind = kindOf(kind, kindOk);
    if (!kindOk)
        return answer(id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                      String("Unknown kind of call: ") + kind);
    IDispatch* object = connection.find(handleId);
    if (!object) return answer(id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, String("No object has that handle."));

    DispId dispid = DISPID_UNKNOWN;
    // A name wins over a "dispid" when a request carries both.
    if (const Variant* name = field(request, "name")) {
        const std::u16string wide = toUtf16(name->toString());
        const HRESULT hr = object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &dispid);
        // The object's own failure code goes out as "hr", unlike the malformed requests here,
        // which report DISP_E_EXCEPTION with an scode.
        if (hresult::failed(hr)) return answer(id, hr, 0, String("Unknown member: ") + name->toString());
    } else if (const Variant* number = field(request, "dispid")) {
        dispid = DispId(number->toInt());
    } else {
        return answer(id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, String("The call names no member."));
    }

    std::vector<AutomationValue> arguments;
    // Missing and null "args" both mean a call without arguments.
    if (const Variant* args = field(request, "args")) {
        if (args->type() != Variant::Array && args->type() != Variant::Null)
            return answer(id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG, String("\"args\" is not an array."));
        if (args->type() == Variant::Array)
            for (const Variant& a : args->asArray()) {
                AutomationValue value;
                if (!argumentValue(a, connection, value))
                    return answer(id, hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                                  String("An argument names an object this connection does not hold."));
                arguments.push_back(std::move(value));
            }
    }
    AutomationValue result;
    ExcepInfo exception;
    uint32_t argumentError = 0;
    const HRESULT hr =
        object->Invoke(dispid, IID_NULL, 0, dispatchKind, arguments, &result, &exception, &argumentError);
    // Even a failed call gets a regular answer, with the object's scode and description where it
    // filled them in. "result" is added on success alone, so failed calls enter no objects in the
    // table.
    VariantMap a = answer(id, hr, exception.scode, stringFromBstr(exception.description));
    if (hresult::succeeded(hr)) a[String("result")] = resultJson(result, connection);
    return a;
}

}  // namespace

// A negative owner means the user this process runs as. The way to read a peer's user id can be
// supplied in the options; by default the socket is asked.
AutomationServer::AutomationServer(Options options) : m_options(std::move(options)) {
    if (m_options.ownerUid < 0) m_options.ownerUid = int64_t(platform::effectiveUserId());
    if (!m_options.peerUid) m_options.peerUid = [](int fd, uint32_t& uid) { return platform::localSocketPeerUid(fd, uid); };
}

AutomationServer::~AutomationServer() { stop(); }

// Returns false with the reason in m_error when the folder, the address or the listener fails; no
// thread has been started then.
bool AutomationServer::start() {
    const std::string& path = m_options.socketPath;
    // "/run/app/a.sock" gives the folder "/run/app", and a bare "a.sock" the current one.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string why;
    if (!platform::securePrivateFolder(folder, uint32_t(m_options.ownerUid), why)) {
        m_error = String("The automation server does not start: ") + String::FromUTF8(why.c_str());
        logging::warning(m_error);
        return false;
    }
    // Must come before the socket file is removed, or a running instance would lose the path its
    // clients connect to.
    if (platform::localSocketAnswers(path)) {
        m_error = String("The automation server does not start: another instance serves at ") +
                  String::FromUTF8(path.c_str());
        logging::info(m_error);
        return false;
    }
    // Nothing answers: a socket file left by an ended run is replaced.
    platform::removeLocalSocket(path);
    m_listener = platform::listenPrivateLocalSocket(path);
    if (m_listener < 0) {
        m_error = String("The automation server does not start: cannot listen at ") + String::FromUTF8(path.c_str());
        logging::warning(m_error);
        return false;
    }
    // Cleared before the thread starts, because acceptLoop() returns at once when it finds the
    // flag set.
    m_stopping = false;
    logging::info(String("Automation server listening at ") + String::FromUTF8(path.c_str()));
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// The order matters: the accept thread is joined first, so no connection or thread is added
// afterwards, and then reading is shut down to wake the threads that wait for input. A second
// call, such as the destructor's after an explicit stop, returns at the first line.
void AutomationServer::stop() {
    if (m_listener < 0 && !m_acceptThread.joinable()) return;
    m_stopping = true;
    if (m_acceptThread.joinable()) m_acceptThread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& c : m_connections)
            if (c->fd >= 0) platform::shutdownReading(c->fd);
    }
    // The threads are moved out under the lock and joined without it. serve() takes the same mutex
    // when it ends, so joining with the lock held would deadlock.
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    for (std::thread& t : threads) t.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.clear();
    }
    // The listener is closed only now, since acceptLoop() used it until its thread was joined.
    platform::closeLocalSocket(m_listener);
    platform::removeLocalSocket(m_options.socketPath);
    m_listener = -1;
}

// With an executor, the call runs where and when that decides, and may not have run when this
// returns. Without one it runs on the calling connection's thread, and the lock keeps calls from
// different connections apart.
void AutomationServer::execute(const std::function<void()>& call) {
    if (m_options.executor) {
        m_options.executor(call);
        return;
    }
    std::lock_guard<std::mutex> lock(m_directLock);
    call();
}

void AutomationServer::acceptLoop() {
    for (;;) {
        // Woken now and then to see whether the server stops.
        bool ready = false;
        if (m_stopping) return;
        if (!platform::waitReadable(&m_listener, &ready, 1, 100) || !ready) continue;
        const int fd = platform::acceptLocalSocket(m_listener);
        if (fd < 0) continue;
        uint32_t uid = 0;
        // A peer whose user id can't be read is refused like one with the wrong id.
        if (!m_options.peerUid(fd, uid) || int64_t(uid) != m_options.ownerUid) {
            ++m_refused;
            logging::warning(String::Format("Automation server: refused a connection from user %u", unsigned(uid)));
            platform::closeLocalSocket(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>(fd);
        // Held until the thread is in the list. The connection is counted before its thread
        // exists, so the decrement at the end of serve() can't come before the increment.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.push_back(connection);
        ++m_open;
        m_threads.emplace_back([this, connection] { serve(connection); });
    }
}

// Runs on the connection's own thread until the peer closes, a send fails or stop() shuts down
// reading. Requests are carried out one at a time, so replies leave in the order the requests
// came.
void AutomationServer::serve(std::shared_ptr<Connection> connection) {
    std::string buffer;
    bool discarding = false;  // skipping the rest of an oversized line
    char chunk[65536];
    auto reply = [&](const VariantMap& a) {
        const std::string line = Variant(a).toJson().utf8_string() + "\n";
        return platform::sendAll(connection->fd, line.data(), line.size());
    };
    for (;;) {
        const int64_t n = platform::receiveSome(connection->fd, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, std::size_t(n));
        bool open = true;
        // One read may bring several requests or a part of one. Complete lines are taken from the
        // front, and an unfinished rest waits in the buffer for the next read.
        for (std::size_t end; open && (end = buffer.find('\n')) != std::string::npos;) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (discarding) {
                // This newline ends the oversized line, whose refusal has already been sent. The
                // piece before it is dropped, and the next line is read normally again.
                discarding = false;
                continue;
            }
            if (line.empty()) continue;
            bool ok = false;
            const VariantMap request = Variant::parseJsonObject(line, &ok);
            if (!ok) {
                open = reply(answer(Variant(), hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                                    String("Malformed request: not a JSON object.")));
                continue;
            }
            // Leaves only the loop over lines; the outer one ends when receiving does.
            if (m_stopping) break;
            // Held by the call itself: an executor that gives up at a stop
            // may still run it later.
            auto answerSlot = std::make_shared<VariantMap>();
            auto held = std::make_shared<const VariantMap>(request);
            execute([answerSlot, held, connection] {
                // No request may end the program: what throws is answered.
                try {
                    *answerSlot = handle(*held, *connection);
                } catch (...) {
                    *answerSlot = answer(Variant(), hresult::DISP_E_EXCEPTION, hresult::E_UNEXPECTED,
                                         String("The request could not be handled."));
                }
            });
            // Still empty means the executor returned without running the call.
            if (answerSlot->empty())
                *answerSlot = answer(Variant(), HRESULT(0x80010108), 0, String("The server is stopping."));
            open = reply(*answerSlot);
        }
        if (!open) break;
        // The limit applies to the unfinished line left after the complete ones are taken. Its
        // start is thrown away at once and the client told once; later pieces are cleared as they
        // arrive, so the buffer doesn't grow while skipping.
        if (!discarding && buffer.size() > kMaxMessageBytes) {
            buffer.clear();
            discarding = true;
            if (!reply(answer(Variant(), hresult::DISP_E_EXCEPTION, hresult::E_INVALIDARG,
                              String("Malformed request: longer than 16 MiB."))))
                break;
        } else if (discarding) {
            buffer.clear();
        }
    }
    // The objects go on the executor's thread, as they were used there.
    if (!m_stopping)
        execute([connection] { connection->releaseAll(); });
    else
        connection->releaseAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Closed and set to -1 under the lock, so stop() can't shut down a descriptor number that the
    // system has since given to something else.
    platform::closeLocalSocket(std::exchange(connection->fd, -1));
    --m_open;
    m_connections.remove(connection);
    m_connectionEnded.notify_all();
}

// Returns false when the limit passes first. The count drops under the mutex this wait uses, so a
// connection that ends between the check and the wait isn't missed. A count of 0 waits until no
// connection is being served.
bool AutomationServer::waitForConnectionsAtMost(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_connectionEnded.wait_for(lock, limit, [&] { return m_open.load() <= count; });
}

}  // namespace vorn::automation
