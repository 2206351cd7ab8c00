#pragma once
// The member tables of the script classes the views, the sequencer and the
// user wizards bind (what the editor's completion and the help's script
// reference know of them), and one line of what every script class and
// member does. The view bindings keep their own code; each class's table
// names exactly the members its objects have. GUI thread.

namespace jscript {

// Idempotent.
void registerScriptClassTables();

}  // namespace jscript
