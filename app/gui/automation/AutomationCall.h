#pragma once
// The conventions every automation member follows: it runs in an automation
// call scope (message boxes kept as the last error, which only the outermost
// call clears), no exception leaves it (memory exhaustion is E_OUTOFMEMORY,
// a failure with a reason, the program's own or the library's (a file that
// cannot be read), E_FAIL with that reason as the last error, anything else
// E_UNEXPECTED), and a member that works on files puts its
// file options word in force for the call and restores the caller's after.

#include "app/gui/automation/AutomationHost.h"
#include "app/gui/automation/AutomationValues.h"
#include "app/gui/automation/CalvixInterfaces.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/services/com/ComError.h"

#include <cstdint>
#include <memory>
#include <exception>
#include <new>
#include <utility>

namespace vorn {
class AutomationCallScope;
}

namespace vorn::automation {

// The application's automation call scope in its member form: message boxes
// kept as the last error, which only the outermost scope clears.
class MemberCallScope {
public:
    MemberCallScope();
    ~MemberCallScope();
    MemberCallScope(const MemberCallScope&) = delete;
    MemberCallScope& operator=(const MemberCallScope&) = delete;
    // What the member answers: a success of an outermost call whose work
    // withheld a window or kept a warning did not do what it was asked,
    // and fails with the kept reason.
    HRESULT answer(HRESULT hr) const;

private:
    bool m_outermost;
    uint32_t m_savedOptions;
    std::unique_ptr<AutomationCallScope> m_scope;
};

// Stores the text as the last error unless one is there already.
void setLastErrorIfEmpty(const String& text);
void setLastError(const String& text);

// The same without a call scope (members that must not clear the text). An
// exception of the program's own says why the member failed: its message
// becomes the last error, which the client gets as the failure's text.
template <class F>
HRESULT guardedMember(F&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return hresult::E_OUTOFMEMORY;
    } catch (const Exception& e) {
        setLastError(e.message());
        return hresult::E_UNEXPECTED;
    } catch (const std::exception& e) {
        setLastError(fromNativePath(e.what()));
        return hresult::E_FAIL;
    } catch (...) {
        return hresult::E_UNEXPECTED;
    }
}

template <class F>
HRESULT automationMember(F&& body) {
    MemberCallScope scope;
    return scope.answer(guardedMember(std::forward<F>(body)));
}

String lastError();
// The file options word in force; 0 outside a member that works on files.
uint32_t fileOptionsInForce();

// The file options of an early-bound options argument: 6 without one, else
// its four overwrite and save flags; UpdateRecentFiles is read as well.
uint32_t fileOptionsOf(ICalvixFileOptions* options);

class FileOptionsInForce {
public:
    explicit FileOptionsInForce(uint32_t word);
    ~FileOptionsInForce();
    FileOptionsInForce(const FileOptionsInForce&) = delete;
    FileOptionsInForce& operator=(const FileOptionsInForce&) = delete;

private:
    uint32_t m_saved;
};

// The overwrite check of file-writing members, with the word in force.
bool automationOverwriteAllowed(const String& path);

// The application's host (not owned); null until the application sets it.
AutomationHost* automationHost();
void setAutomationHost(AutomationHost* host);

}  // namespace vorn::automation
