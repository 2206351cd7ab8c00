#pragma once
// The script class EcuDefinition, the class of the loaded definition
// (vorncom::Vyn) as scripts see it through ecu.def: its identity, a few
// flags, the number of objects of each kind and one item collection per kind
// ("maps", "channels", ...). A collection property is made on first read
// and then kept on the definition object, so every read gives the same
// collection, and the collection holds the cache of its items' script
// objects (EcuItemScriptClass.h). Collections read the definition's lists
// at each call. GUI thread, inside an entered script context.

#include "app/base/scripting/JScriptContext.h"

#include <v8.h>

namespace vorncom {
class Vyn;
}

namespace jscript {

// A new EcuDefinition object around the definition; empty when the engine
// made none.
v8::Local<v8::Object> newDefinitionObject(JScriptContext& context, vorncom::Vyn* definition);

// Registers the script class "EcuDefinition" (idempotent); its objects are
// made around the native given, a vorncom::Vyn.
void registerEcuDefinitionScriptClass();
// Registers the members of EcuDefinition and its item collections for the
// script editor.
void registerEcuDefinitionScriptMembers();

}  // namespace jscript
