#pragma once
// Whole-wizard snapshots for the wizard editor's undo: the wizard's
// properties, steps and live page layout as one xz-compressed XML document,
// with the step shown when it was taken. A snapshot never changes once
// made; commands and the editor share it. GUI thread.

#include "app/gui/wizards/model/UserWizard.h"
#include "framework/core/Command.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct UserWizardUndoState {
    // xz (preset 3, CRC-64) of the UTF-8 text of the "wizard" document.
    std::vector<uint8_t> data;
    // The current step's script ID; empty on the unpaged page.
    std::string stepId;
};
using UserWizardUndoStatePtr = std::shared_ptr<const UserWizardUndoState>;

// The wizard written with the host's live layout, compressed.
UserWizardUndoStatePtr takeWizardSnapshot(UserWizard& wizard, UserWizardLayoutHost& host, const std::string& stepId);
// The snapshot's document text; throws LzmaException for bytes that are
// not a whole xz stream.
std::string wizardSnapshotText(const UserWizardUndoState& state);
// Reads the snapshot into the wizard: properties, steps and the stored
// layout, which the caller then replays into its page.
void readWizardSnapshot(const UserWizardUndoState& state, UserWizard& wizard);

// One editor change: the snapshots before and after. Undo and redo hand a
// snapshot to restore, which the editor does while it still lives.
class UserWizardUndoCommand : public Command {
public:
    using Restore = std::function<void(const UserWizardUndoStatePtr&)>;
    UserWizardUndoCommand(Restore restore, UserWizardUndoStatePtr before, UserWizardUndoStatePtr after);

    void redo() override;
    void undo() override;
    // The later command takes the earlier one's "before": undone, the pair
    // returns to the state before both.
    bool merge(const Command* earlier) override;
    String text() const override;

    const UserWizardUndoStatePtr& before() const { return m_before; }
    const UserWizardUndoStatePtr& after() const { return m_after; }

private:
    Restore m_restore;
    UserWizardUndoStatePtr m_before;
    UserWizardUndoStatePtr m_after;
};

}  // namespace vorn
