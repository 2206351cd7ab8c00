#pragma once
// The script class App, the class of the scripts' global "app": the
// application's side is an AppScriptOperations object (the main frame's
// AppScript). Every member checks its receiver: called on anything but an
// App object it throws "Invalid object type, expected class AppScript" and
// does nothing. An App object made without a native is the application's
// one. The members this layer gives: connectEcu and verifyCal (posted, they
// start after the script), beginUndoScope(name) and endUndoScope(). GUI
// thread.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

namespace jscript {

class AppScriptOperations : public vorn::GuardedObject {
public:
    AppScriptOperations();
    ~AppScriptOperations() override;
    AppScriptOperations(const AppScriptOperations&) = delete;
    AppScriptOperations& operator=(const AppScriptOperations&) = delete;

    virtual void requestConnect() = 0;
    virtual void requestVerify() = 0;
    virtual void beginUndoScope(const vorn::String& name) = 0;
    // A vorn::Exception of it reaches the script as its message.
    virtual void endUndoScope() = 0;

    // The application's one object: the last made that still lives.
    static AppScriptOperations* application();
};

// Registers the script class "App" (idempotent); its objects are made
// around the native given, an AppScriptOperations or null.
void registerAppScriptClass();

}  // namespace jscript
