#pragma once
// An object that owns a script of its own (a work page, a channel entry, a
// view's value script): the script editors and tools read and replace its
// text, show its title, offer a starting text when it has none and reach
// the context its script runs in, through this interface alone. They follow
// the object through its two signals and drop their pointer on destroyed.
//
// GUI thread only.

#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>

namespace jscript {
class Context;
}

namespace vorn {

class IScriptable {
public:
    IScriptable();
    // Emits destroyed; the implementer's own parts are gone by then, so a
    // handler must not call the object.
    virtual ~IScriptable();
    IScriptable(const IScriptable&) = delete;
    IScriptable& operator=(const IScriptable&) = delete;

    // Stores the text, drops what was compiled or running from the old one
    // and emits scriptChanged.
    virtual void setScript(const String& text) = 0;
    virtual const String& script() const = 0;
    // Offered to a user who starts a script for an object that has none.
    virtual const String& defaultScript() const;
    // What editors and error reports call the script.
    virtual String title() const = 0;
    // Where the script runs; null when it has no live context.
    virtual jscript::Context* scriptContext() const;

    Signal<> destroyed;
    Signal<> scriptChanged;

    // The living object at that address, else null: what a script error
    // recorded as its owner may be gone by the time a user opens it.
    static IScriptable* living(const void* address);
};

// The script editor's windows lie above the layers that hold scripts: the
// program installs the opener at start-up, and a script's owner asks for its
// window here. False while none is installed.
void setScriptEditorOpener(std::function<void(IScriptable&)> opener);
bool openScriptEditor(IScriptable& scriptable);

// What a one-line field shows of a script: the script itself when it is
// one line, else "{Script}".
String scriptSummary(const String& script);

// The start of the name of the temporary file an outside editor works on:
// the title after its first ":", trimmed, every character a script file
// name may not hold there made "_", in lower case, then "_".
String externalScriptFileStem(const String& title);

}  // namespace vorn
