#pragma once
// What start-up and exit ask of subsystems that register themselves later:
// the script platform (initialised once, pumped when the event loop is idle,
// shut down with the application object), the hardware controllers (closed
// at exit) and the automation server's class factory (registered in every
// run). Until a subsystem registers its implementation the calls do
// nothing, which is what a program without that subsystem does.

#include "framework/core/String.h"

class ScriptPlatform {
public:
    virtual ~ScriptPlatform() = default;
    // Throws when the platform cannot start; a second call throws too.
    virtual void initialize() = 0;
    // Runs the platform's pending foreground tasks; true when it did work.
    virtual bool pump() = 0;
    virtual void shutdown() = 0;
};

class HardwareControllers {
public:
    virtual ~HardwareControllers() = default;
    // Closes every connected controller and forgets them.
    virtual void closeAll() = 0;
};

class AutomationClassFactory {
public:
    virtual ~AutomationClassFactory() = default;
    // Makes the application's automation objects reachable by other programs.
    virtual void registerClassFactory() = 0;
    // Creates the application's own automation object in-process, kept
    // until the process ends.
    virtual void createApplicationObject() = 0;
};

// The script engine's platform (V8, ScriptEngine.h): what the program
// registers. V8 starts once per process: a start after a stop is refused.
ScriptPlatform& engineScriptPlatform();

// The implementations in force (not owned; null: none). Set before start-up
// by the subsystem that provides them; a test puts a fake in and takes it out.
void setScriptPlatform(ScriptPlatform* platform);
void setHardwareControllers(HardwareControllers* controllers);
void setAutomationClassFactory(AutomationClassFactory* factory);

// The calls start-up and exit make. Each does nothing without an
// implementation.
// Writes "JSInitialize" and initialises the platform.
void initScriptPlatform();
bool pumpScriptPlatform();
void shutdownScriptPlatform();
void closeHardwareControllers();
void registerClassFactory();
void createApplicationAutomationObject();
