#pragma once
// The log formats a log file can be opened as. The formats register, at
// start, the reader for each type code and the test that tells a file's code
// from its content; the log file's loader asks here and never names a format.
// The wait for the user's password when a log's set-up is protected goes
// through LogAccessGate, which the access dialogs implement.

#include "framework/core/String.h"
#include "logdata/files/LogDataSource.h"

#include <functional>
#include <string>

namespace vorncom {
class EcuIdentity;
class Vyn;
}  // namespace vorncom

namespace yev {

// The name under which the global layer is opened.
inline constexpr const char* kGlobalLayerName = "yev:/global_layer";

// Makes an unopened data source of one format for its host.
using LogDataSourceMaker = std::function<LogDataSourcePtr(LogDataSourceHost* host)>;
// The type code of a file from its content (0 when unrecognised); throws
// vorn::Exception with the stream's error when the file cannot be read.
using LogTypeDetector = std::function<int(const vorn::String& path)>;

// Replaces the maker of the code; an empty maker removes it.
void registerLogDataSource(int typeCode, LogDataSourceMaker maker);
// The maker of the code, or an empty one.
LogDataSourceMaker logDataSourceMaker(int typeCode);
void setLogTypeDetector(LogTypeDetector detector);
// The detector's answer; 0 when no detector is set.
int detectLogType(const vorn::String& path);
// The maker of the global layer's data source.
void setGlobalLayerMaker(LogDataSourceMaker maker);
LogDataSourceMaker globalLayerMaker();

// The access rights of a log's set-up.
class LogAccessGate {
public:
    virtual ~LogAccessGate() = default;
    virtual bool isProtected(SetupAclInterface& acl) = 0;
    virtual bool hasRight(SetupAclInterface& acl, const std::string& right) = 0;
    // On the GUI thread: asks the user for the right with the prompt text;
    // whether it was granted.
    virtual bool requestRight(SetupAclInterface& acl, const std::string& right, const vorn::String& prompt) = 0;
};

// Not owned; null removes it. Without a gate a protected set-up cannot be
// checked, so a log with an access interface is refused.
void setLogAccessGate(LogAccessGate* gate);
LogAccessGate* logAccessGate();

// Finds the ECU definition of an identity on the GUI thread (the session's
// openVyn, which sits above the log files); unset, logs find none.
using LogDefinitionOpener = std::function<vorn::RefCountedGuardedPtr<vorncom::Vyn>(const vorncom::EcuIdentity&)>;
void setLogDefinitionOpener(LogDefinitionOpener opener);
LogDefinitionOpener logDefinitionOpener();

}  // namespace yev
