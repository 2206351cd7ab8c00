#pragma once
// The script classes of step scripts: "Sequencer" over a sequencer's
// environment (its variables, trace and jumps) and "SequencerItem" over the
// step that runs the script (its properties and trace). Both register with
// the scripting engine at start-up; SeqScript binds them as "sequencer" and
// "item".

#include "app/base/scripting/ScriptBinding.h"

namespace vorn {
class SeqItem;
class SequencerEnv;
}  // namespace vorn

namespace jscript {

JSCRIPT_TYPE_NAME(vorn::SequencerEnv, "class vorn::SequencerEnv");
JSCRIPT_TYPE_NAME(vorn::SeqItem, "class vorn::SeqItem");

// Once, before the first step script runs (also done at start-up).
void registerSequencerScriptClasses();

}  // namespace jscript
