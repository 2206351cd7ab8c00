#pragma once
// The engine's platform in the script tests: V8 starts once per process and
// cannot start again after its stop, so the first test that needs it starts
// it and the end of the program stops it.

#include "app/scripting/base/ScriptEngine.h"

#include <gtest/gtest.h>

namespace script_tests {

class ScriptPlatformEnvironment : public ::testing::Environment {
public:
    void TearDown() override { jscript::shutdownScriptPlatform(); }
};

inline ::testing::Environment* const g_scriptPlatform =
    ::testing::AddGlobalTestEnvironment(new ScriptPlatformEnvironment);

// The GUI thread's isolate, the platform started first when it is not.
inline jscript::JSIsolate* mainIsolate() {
    if (!jscript::scriptPlatformRunning()) jscript::initScriptPlatform();
    return jscript::JSMainThreadIsolate::get();
}

}  // namespace script_tests
