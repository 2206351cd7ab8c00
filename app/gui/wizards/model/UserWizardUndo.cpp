/*
 * Turns a whole wizard into compressed bytes and back, and wraps two such snapshots in one
 * undoable command. Taking a snapshot writes an XML document, takes its UTF-8 text and compresses
 * that; reading goes the same way backwards. The command changes no wizard itself: it hands the
 * earlier or the later snapshot to the function it was given.
 */
#include "app/gui/wizards/model/UserWizardUndo.h"

#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/Translator.h"
#include "framework/services/streams/Xz.h"

#include <utility>

namespace vorn {

namespace {

constexpr uint32_t kXzPreset = 3;

}  // namespace

UserWizardUndoStatePtr takeWizardSnapshot(UserWizard& wizard, UserWizardLayoutHost& host, const std::string& stepId) {
    ArchiveXmlDoc document(Archive::Save);
    {
        // The root element closes with this block, before the document's text is taken.
        ArchiveElement root(document, L"wizard");
        wizard.serializeWithLayout(document, host);
    }
    std::string text;
    document.toUtf8(text);
    TConstMemRefStream source(text.data(), uint32_t(text.size()));
    TDynamicMemStream target;
    xzCompress(source, target, kXzPreset);
    auto state = std::make_shared<UserWizardUndoState>();
    state->data.assign(target.data(), target.data() + target.size());
    state->stepId = stepId;
    return state;
}

std::string wizardSnapshotText(const UserWizardUndoState& state) {
    TConstMemRefStream source(state.data.data(), uint32_t(state.data.size()));
    TDynamicMemStream target;
    xzDecompress(source, target);
    return std::string(reinterpret_cast<const char*>(target.data()), std::size_t(target.size()));
}

void readWizardSnapshot(const UserWizardUndoState& state, UserWizard& wizard) {
    ArchiveXmlDoc document(Archive::Load);
    document.fromUtf8(wizardSnapshotText(state));
    ArchiveElement root(document, L"wizard");
    // A document with another root leaves the wizard as it was.
    if (root) wizard.serialize(document);
}

UserWizardUndoCommand::UserWizardUndoCommand(Restore restore, UserWizardUndoStatePtr before,
                                             UserWizardUndoStatePtr after)
    : m_restore(std::move(restore)), m_before(std::move(before)), m_after(std::move(after)) {}

void UserWizardUndoCommand::redo() {
    if (m_restore) m_restore(m_after);
}

void UserWizardUndoCommand::undo() {
    if (m_restore) m_restore(m_before);
}

bool UserWizardUndoCommand::merge(const Command* earlier) {
    const auto* other = dynamic_cast<const UserWizardUndoCommand*>(earlier);
    if (!other) return false;
    // With an earlier change from A to B and this one from B to C, the merged command spans A to
    // C; m_after already holds C and stays.
    m_before = other->m_before;
    return true;
}

String UserWizardUndoCommand::text() const { return tr("Layout Changed"); }

}  // namespace vorn
