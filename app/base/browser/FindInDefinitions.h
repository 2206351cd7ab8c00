#pragma once
// Finding objects across ECU definition files: the criteria of one search
// (a name text or wildcard patterns, an address range, two script
// conditions), the records of what was found (one header per file, one
// record per object with its dependencies below it) and the worker thread
// that walks folders, loads every definition file and hands each file's
// records to the GUI thread.
//
// Script conditions run in the scripting engine, reached through the narrow
// FindConditionEngine; without a registered engine a condition never holds.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace vorncom {
class ICalibration;
class MetaObject;
class Vyn;
}  // namespace vorncom

// One compiled pair of conditions, used by one thread. Each check answers
// false when its script fails.
class FindConditionEngine {
public:
    virtual ~FindConditionEngine() = default;
    // Compiles the texts (an empty text: no condition of that kind). Throws
    // vorn::Exception with the compiler's message.
    virtual void compile(const vorn::String& definitionCondition, const vorn::String& objectCondition) = 0;
    // With the globals "vyn" and "def" set to the definition.
    virtual bool definitionHolds(vorncom::Vyn& definition) = 0;
    // With the global "object" set to the object.
    virtual bool objectHolds(vorncom::Vyn& definition, vorncom::MetaObject& object) = 0;
};

// Makes an engine for the calling thread; registered by the scripting side.
using FindConditionEngineFactory = std::function<std::unique_ptr<FindConditionEngine>()>;
// An empty factory unregisters. Any thread may read it; set it on the GUI
// thread before a search starts.
void setFindConditionEngineFactory(FindConditionEngineFactory factory);
FindConditionEngineFactory findConditionEngineFactory();

class FindRecord : public vorn::RCObject {
public:
    // A header: names a file and counts its matches.
    explicit FindRecord(const vorn::String& headerName);
    // An object: its name, class and (when it has one) its memory.
    explicit FindRecord(vorncom::MetaObject& object);

    bool isHeader() const { return classId == nullptr; }
    void add(const vorn::RCPtr<FindRecord>& child);

    vorn::String name;
    const std::type_info* classId = nullptr;
    int64_t address = -1;
    // -1 while the address is unknown, else 0.
    int addressKnown = -1;
    // Bytes of an object, matches of a header.
    int64_t size = 0;
    FindRecord* parent = nullptr;
    std::vector<vorn::RCPtr<FindRecord>> children;
};

class FindRecords : public vorn::RCObject {
public:
    std::vector<vorn::RCPtr<FindRecord>> roots;
};

class FindCriteria {
public:
    FindCriteria() = default;
    ~FindCriteria();
    FindCriteria(const FindCriteria&) = delete;
    FindCriteria& operator=(const FindCriteria&) = delete;

    // From and to are numbers in any base their prefix names ("0x1000");
    // an empty text is no bound. Throws vorn::BadStringConversion for a
    // text that is not a number. Bounds given the wrong way round are
    // swapped; a lone to bound is also the from bound.
    void set(const vorn::String& name, const vorn::String& fromText, const vorn::String& toText,
             bool includeDependencies, bool wildcards, const vorn::String& definitionCondition,
             const vorn::String& objectCondition);

    // Appends the matches of the calibration's definition; with a header
    // name they go below one header, which is added only when something
    // matched. Nothing at all is searched without a name, a range or a
    // condition.
    void search(FindRecords& out, vorncom::ICalibration& calibration, const vorn::String& headerName);

    // The searched range [start, start + length); length 0 for no range.
    // One address, or equal bounds, search the byte at that address.
    int64_t searchStart() const { return rangeStart; }
    int64_t searchLength() const;

    vorn::String name;
    int64_t rangeStart = -1;
    int64_t rangeEnd = -1;
    bool wildcards = false;
    bool includeDependencies = false;
    // Upper-cased, from the name text split at ";" (empty parts dropped).
    std::vector<vorn::String> patterns{vorn::String("*")};
    vorn::String definitionCondition;
    vorn::String objectCondition;

private:
    void prepareConditions();
    bool nameMatches(const vorn::String& objectName) const;
    vorn::RCPtr<FindRecord> recordFor(vorncom::MetaObject& object, int depth) const;

    std::unique_ptr<FindConditionEngine> m_engine;
    bool m_conditionsPrepared = false;
    bool m_conditionsUnavailable = false;
};

class FindThread : public vorn::Thread {
public:
    FindThread(std::vector<vorn::String> folders, std::unique_ptr<FindCriteria> criteria);
    ~FindThread() override;

    // The stop request: the file being searched is finished first.
    void stop() { stopAndJoin(); }

    // Raised on the GUI thread.
    vorn::Signal<vorn::RCPtr<FindRecords>, vorn::String> found;
    vorn::Signal<vorn::String> message;
    vorn::Signal<> finished;

protected:
    void run() override;
    void stopRequest() override { m_stop = true; }

private:
    void searchFolder(const vorn::String& folder);
    void searchFile(const vorn::String& path);

    std::deque<vorn::String> m_folders;
    std::unique_ptr<FindCriteria> m_criteria;
    std::atomic<bool> m_stop{false};
};
