/*
 * Searches definition files for objects by name, address range and scripted conditions. FindThread
 * takes its folders one by one, opens each matching file and runs FindCriteria::search() on it;
 * the results, error messages and the end of the run leave the thread through post(). search()
 * walks the objects with EcuObjectIterator and builds a tree of FindRecords, with dependencies as
 * children if asked. FindCriteria::set() has to come before search(), which prepares the
 * conditions on first use through a replaceable engine factory guarded by a mutex.
 */
#include "app/base/browser/FindInDefinitions.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/EcuObjectIterator.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cwctype>
#include <thread>
#include <utility>

namespace {

std::mutex g_factoryMutex;
// The function-local static is built on first use, so the slot can be filled or read during the
// start-up of other static objects.
FindConditionEngineFactory& factorySlot() {
    static FindConditionEngineFactory factory;
    return factory;
}

// A malformed definition may make its objects depend on each other in a
// ring; the dependency records stop at this depth instead of recursing
// without end.
constexpr int kMaxDependencyDepth = 64;

vorn::String upperCased(const vorn::String& text) {
    vorn::String out;
    out.reserve(text.length());
    for (wxUniChar c : text) out += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c.GetValue())));
    return out;
}

// The arguments are taken by value and the lambda holds a proxy of the signal, so nothing in it
// refers to the caller's locals. A is deduced from both the signal and the arguments, so their
// types must agree exactly.
template <class... A>
void post(const vorn::Signal<A...>& signal, A... arguments) {
    vorn::postDelegate([proxy = vorn::SignalProxy<A...>(signal)](A... values) { proxy(values...); }, arguments...);
}

}  // namespace

void setFindConditionEngineFactory(FindConditionEngineFactory factory) {
    std::lock_guard lock(g_factoryMutex);
    factorySlot() = std::move(factory);
}

namespace {
const vorn::HookSlot kHookSlotFindConditionEngineFactory("FindConditionEngineFactory", [] {
    return bool(findConditionEngineFactory());
});
}  // namespace

// Returns a copy, so the caller runs the factory after the lock has been released.
FindConditionEngineFactory findConditionEngineFactory() {
    std::lock_guard lock(g_factoryMutex);
    return factorySlot();
}

// ---- records ----------------------------------------------------------------

FindRecord::FindRecord(const vorn::String& headerName) : name(headerName) {}

// The type_info behind classId lives until the program ends, so the pointer stays valid after the
// definition has been closed.
FindRecord::FindRecord(vorncom::MetaObject& object) : name(object.name()), classId(&typeid(object)) {
    const vorncom::EcuDataRef ref = object.dataRef();
    if (ref.address != vorncom::kNoEcuAddress) {
        address = ref.address;
        addressKnown = 0;
        size = ref.size;
    }
}

void FindRecord::add(const vorn::RCPtr<FindRecord>& child) {
    child->parent = this;
    children.push_back(child);
}

// ---- criteria ---------------------------------------------------------------

FindCriteria::~FindCriteria() = default;

// Replaces all criteria and drops the prepared engine, so the next search compiles the new
// conditions. A bound of -1 means that none is given.
void FindCriteria::set(const vorn::String& nameText, const vorn::String& fromText, const vorn::String& toText,
                       bool dependencies, bool useWildcards, const vorn::String& definitionText,
                       const vorn::String& objectText) {
    name = nameText;
    rangeStart = -1;
    rangeEnd = -1;
    if (!fromText.trimmed().isEmpty()) rangeStart = vorn::fromString<int64_t>(fromText, nullptr, -1);
    if (!toText.trimmed().isEmpty()) rangeEnd = vorn::fromString<int64_t>(toText, nullptr, -1);
    if (rangeEnd >= 0) {
        // An end given alone becomes a single address, and reversed bounds are swapped: from 200
        // to 100 is searched as 100 to 200.
        if (rangeStart < 0) rangeStart = rangeEnd;
        if (rangeStart > rangeEnd) std::swap(rangeStart, rangeEnd);
    }
    includeDependencies = dependencies;
    wildcards = useWildcards;
    if (wildcards) {
        patterns.clear();
        vorn::StringList parts;
        vorn::String::split(parts, name, L';', false);
        // Empty pieces are dropped, so "rpm*;;load" gives the patterns "RPM*" and "LOAD". A name
        // of semicolons alone leaves no pattern and matches no object.
        for (const vorn::String& part : parts)
            if (!part.isEmpty()) patterns.push_back(upperCased(part));
    }
    m_engine.reset();
    m_conditionsPrepared = false;
    m_conditionsUnavailable = false;
    definitionCondition = definitionText;
    objectCondition = objectText;
}

// The end address is not included: 0x100 to 0x110 gives 16 bytes, while 0x100 alone gives 1.
// Without a start the length is 0.
int64_t FindCriteria::searchLength() const {
    if (rangeStart < 0) return 0;
    const int64_t end = rangeEnd < 0 ? rangeStart : rangeEnd;
    // A single address asks what lies there: the byte at it.
    return end == rangeStart ? 1 : end - rangeStart;
}

void FindCriteria::prepareConditions() {
    if (m_conditionsPrepared) return;
    // Set before the engine is looked for, so a missing factory is noted once and not asked for
    // again with every file until set() is called.
    m_conditionsPrepared = true;
    if (definitionCondition.isEmpty() && objectCondition.isEmpty()) return;
    FindConditionEngineFactory factory = findConditionEngineFactory();
    std::unique_ptr<FindConditionEngine> engine = factory ? factory() : nullptr;
    if (!engine) {
        // Conditions that cannot run never hold.
        m_conditionsUnavailable = true;
        return;
    }
    engine->compile(definitionCondition, objectCondition);
    m_engine = std::move(engine);
}

// Case is ignored by comparing upper-case forms; the patterns were converted in set(). A pattern
// has to fit the whole name, so "RPM" finds only that name, whereas without wildcards it is also
// found inside "Idle RPM limit".
bool FindCriteria::nameMatches(const vorn::String& objectName) const {
    const vorn::String upperName = upperCased(objectName);
    if (wildcards) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const vorn::String& pattern) { return wxMatchWild(pattern, upperName, false); });
    }
    return upperName.find(upperCased(name)) != wxString::npos;
}

// Each call makes a new record, so an object that several others depend on appears once under each
// of them. Dependencies are added whether or not they meet the criteria themselves.
vorn::RCPtr<FindRecord> FindCriteria::recordFor(vorncom::MetaObject& object, int depth) const {
    vorn::RCPtr<FindRecord> record(new FindRecord(object));
    if (includeDependencies && depth < kMaxDependencyDepth) {
        for (int i = 0, n = object.dependencyCount(); i < n; ++i)
            if (vorncom::MetaObject* dependency = object.dependency(i))
                record->add(recordFor(*dependency, depth + 1));
    }
    return record;
}

void FindCriteria::search(FindRecords& out, vorncom::ICalibration& calibration, const vorn::String& headerName) {
    // Has to run before the tests below, which read m_conditionsUnavailable and m_engine.
    prepareConditions();
    const bool hasConditions = !definitionCondition.isEmpty() || !objectCondition.isEmpty();
    // Empty criteria find nothing instead of listing every object.
    if (name.isEmpty() && rangeStart < 0 && rangeEnd < 0 && !hasConditions) return;
    vorncom::Vyn* definition = calibration.vyn();
    if (!definition) return;
    if (hasConditions && m_conditionsUnavailable) return;
    if (m_engine && !definitionCondition.isEmpty() && !m_engine->definitionHolds(*definition)) return;

    vorn::RCPtr<FindRecord> header;
    if (!headerName.isEmpty()) header = new FindRecord(headerName);

    vorncom::EcuDataRef range{vorncom::kNoEcuAddress, 0, 0};
    // The start is compared in 64 bits before the cast, so an address too large for 32 bits is not
    // wrapped round to a low one. The length is cut so that the range ends at kNoEcuAddress at the
    // latest.
    if (rangeStart >= 0 && rangeStart < int64_t(vorncom::kNoEcuAddress)) {
        const int64_t length = std::min<int64_t>(searchLength(), int64_t(vorncom::kNoEcuAddress) - rangeStart);
        range = {static_cast<uint32_t>(rangeStart), static_cast<uint32_t>(length), 0};
    }

    int matches = 0;
    for (EcuObjectIterator it = EcuObjectIterator::begin(definition); !it.atEnd(); it.advance()) {
        vorncom::MetaObject* object = it.current();
        if (!object) continue;
        // An object has to pass every criterion that is given. The object condition comes last, so
        // the engine is asked only about objects whose name and range already fit.
        if (!name.isEmpty() && !nameMatches(object->name())) continue;
        if (rangeStart >= 0 && !object->fullDataRef().overlaps(range)) continue;
        if (m_engine && !objectCondition.isEmpty() && !m_engine->objectHolds(*definition, *object)) continue;
        vorn::RCPtr<FindRecord> record = recordFor(*object, 0);
        if (header)
            header->add(record);
        else
            out.roots.push_back(record);
        ++matches;
    }
    if (header && matches > 0) {
        // In a header record size holds the number of direct matches, not bytes; dependencies are
        // not counted. A file without matches gets no header.
        header->size = matches;
        out.roots.push_back(header);
    }
}

// ---- worker -----------------------------------------------------------------

namespace {

// Passes the files of a directory walk to callbacks: a false from onFile ends the walk, while a
// folder that cannot be opened is reported and skipped.
class FileCollector : public wxDirTraverser {
public:
    FileCollector(std::function<bool(const vorn::String&)> onFile, std::function<void(const vorn::String&)> onError)
        : m_onFile(std::move(onFile)), m_onError(std::move(onError)) {}
    wxDirTraverseResult OnFile(const wxString& path) override {
        return m_onFile(vorn::String(path)) ? wxDIR_CONTINUE : wxDIR_STOP;
    }
    wxDirTraverseResult OnDir(const wxString&) override { return wxDIR_CONTINUE; }
    wxDirTraverseResult OnOpenError(const wxString& path) override {
        m_onError(vorn::String(path));
        return wxDIR_IGNORE;
    }

private:
    std::function<bool(const vorn::String&)> m_onFile;
    std::function<void(const vorn::String&)> m_onError;
};

}  // namespace

FindThread::FindThread(std::vector<vorn::String> folders, std::unique_ptr<FindCriteria> criteria)
    : Thread(vorn::String("Find Thread")),
      m_folders(folders.begin(), folders.end()),
      m_criteria(std::move(criteria)) {}

// The thread is joined here because run() uses members that are destroyed once this body has
// ended.
FindThread::~FindThread() { stopAndJoin(); }

void FindThread::run() {
    // The toolkit would report unreadable folders in message boxes of its
    // own; this thread reports them itself.
    wxLogNull quiet;
    while (isRunning() && !m_stop && !m_folders.empty()) {
        const vorn::String folder = m_folders.front();
        m_folders.pop_front();
        searchFolder(folder);
    }
    // Also posted when the search was stopped early, so it marks the end of the run, not that
    // every folder was searched.
    post(finished);
}

void FindThread::searchFolder(const vorn::String& folder) {
    wxDir dir;
    if (!wxDir::Exists(folder) || !dir.Open(folder)) {
        post(message, vorn::tr("Couldn't open directory \"%1\"").arg(folder).str());
        return;
    }
    auto onError = [this](const vorn::String& path) {
        post(message, vorn::tr("Couldn't open directory \"%1\"").arg(path).str());
    };
    auto onFile = [this](const vorn::String& path) {
        // Checked before and after the file, so a stop request is noticed between files; a file
        // already being searched is finished first.
        if (!isRunning() || m_stop) return false;
        searchFile(path);
        std::this_thread::yield();
        return isRunning() && !m_stop;
    };
    // Traverse() takes one file pattern, so the folder tree is walked once for each extension. A
    // stop ends only the current walk, hence the check before each one.
    for (const wchar_t* pattern : {L"*.vyn", L"*.ecudef"}) {
        if (!isRunning() || m_stop) return;
        FileCollector collector(onFile, onError);
        dir.Traverse(collector, pattern, wxDIR_FILES | wxDIR_DIRS);
    }
}

void FindThread::searchFile(const vorn::String& path) {
    // Errors are caught for each file, so one that cannot be processed yields a message and the
    // walk goes on with the next.
    try {
        vorncom::EcuIdentity identity;
        identity.set("Path", path);
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = vorncom::openVyn(identity);
        // A file that yields no definition is passed over without a message.
        if (!definition.get()) return;
        vorncom::NullCalibration calibration(definition.get());
        vorn::RCPtr<FindRecords> records(new FindRecords);
        m_criteria->search(*records, calibration, path);
        // Posted for every definition that was searched, even when records is empty, so receivers
        // have to accept an empty result.
        post(found, records, path);
    } catch (const std::exception& error) {
        post(message, vorn::tr("Could not process ECU Definition file \"%1\": %2").arg(path).arg(vorn::exceptionText(error)).str());
    }
}
