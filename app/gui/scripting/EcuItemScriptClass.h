#pragma once
// The script classes of the objects of a loaded definition (EcuItem and the
// classes built on it: EcuChannel, EcuMap, EcuUserScalar, ...), and the one
// cache that makes every lookup of an item give the same script object.
//
// An item's script object is kept on its holder, the collection object of
// its kind of an EcuDefinition object, under "_object_" and the item's index
// in its list ("_object_12"): an ordinary property, so a script that deletes
// it gets a new object on the next lookup. Objects reached through axes and
// axis channels are not cached: each read makes a new wrapper. Item objects
// do not keep their items alive; they fail their casts once the definition
// is gone. GUI thread, inside an entered script context.

#include "app/base/scripting/JScriptContext.h"
#include "framework/core/String.h"

#include <v8.h>

namespace vorncom {
class Ecu;
class ICalibration;
class MetaObject;
class Vyn;
class VynItem;
}  // namespace vorncom

namespace jscript {

// The kinds of definition items scripts look up, in the order of the Ecu
// object's finders.
enum class EcuItemKind : int {
    Channel, Option, Table, Map, ChannelTable, EcuString, LogMap, LogMapTarget, Region, Category, UserScalar,
    Count
};

struct EcuItemKindInfo {
    // The Ecu finder's name ("channel") and the collection's ("channels").
    const char* finder;
    const char* collection;
    ScriptClass scriptClass;
};
const EcuItemKindInfo& itemKindInfo(EcuItemKind kind);

// The definition's list of that kind: its count, the item at an index (null
// outside it) and the first item, in list order, whose name or one of its
// old names equals the text ignoring case.
int itemCount(const vorncom::Vyn& definition, EcuItemKind kind);
vorncom::VynItem* itemAt(const vorncom::Vyn& definition, EcuItemKind kind, int index);
vorncom::VynItem* findItemByName(vorncom::Vyn& definition, EcuItemKind kind, const vorn::String& name);
// findItemByName for a script's text: a short ASCII name is looked up by its
// folded bytes, without the wide string and its key made for every call.
vorncom::VynItem* findItemByText(v8::Isolate* isolate, vorncom::Vyn& definition, EcuItemKind kind,
                                 v8::Local<v8::String> name);

// Item values are read from and written to the calibration of the ECU
// session whose definition the item is (registered when that session's
// ecu.def is made; writes then reach the ECU as the session sends them),
// else, with no such session or no calibration in it, the definition's
// own (null).
// Registers the item classes' members for the script editor.
void registerEcuItemScriptMembers();

void setItemSession(vorncom::Vyn* definition, vorncom::Ecu* session);
vorncom::ICalibration* itemCalibration(const vorncom::MetaObject& item);

// A new script object of the class around the item; empty when the engine
// made none.
v8::Local<v8::Object> newItemObject(JScriptContext& context, ScriptClass scriptClass, vorncom::MetaObject* item);

// The item's script object on the holder: the cached one, else a new one
// stored there. Empty with the exception pending when a property operation
// on the holder threw.
v8::MaybeLocal<v8::Value> cachedItemObject(v8::Isolate* isolate, v8::Local<v8::Object> holder, EcuItemKind kind,
                                           vorncom::VynItem* item);

// Puts a data property of the value in place of the object's accessor of
// that name (a value computed once and then kept); false with the engine's
// exception pending, or when the accessor cannot be removed.
bool replaceWithData(v8::Local<v8::Object> object, v8::Local<v8::Context> context, v8::Local<v8::Name> name,
                     v8::Local<v8::Value> value);

}  // namespace jscript
