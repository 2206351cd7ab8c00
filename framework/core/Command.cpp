/*
 * Keeps a linear undo history of edits that have already been carried out. addCommand() hands a
 * command to the innermost open macro or, with none open, appends it as an entry after dropping
 * the entries that could be redone. m_count is the number of entries in effect: undo() works on
 * entry m_count - 1, redo() on entry m_count. Closing the outermost macro simplifies it and
 * records it through addCommand() as one entry. While a command runs, m_executing makes
 * addCommand() discard the edits that the command itself reports.
 */
#include "framework/core/Command.h"

#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace vorn {

// ---- Command -------------------------------------------------------------

Command::~Command() = default;

// Without an override a command absorbs nothing; a later one may still absorb it.
bool Command::merge(const Command*) { return false; }

// ---- MacroCommand --------------------------------------------------------

MacroCommand::MacroCommand(const String& name) : name(name) {}

MacroCommand::~MacroCommand() {
    while (!commands.empty()) commands.pop_back();
}

void MacroCommand::redo() {
    for (auto& command : commands)
        if (command) command->redo();
}

// Runs from the back because a later edit may build on an earlier one: [A, B] is undone as B, then
// A.
void MacroCommand::undo() {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        if (*it) (*it)->undo();
}

// Takes the exact type only, since a derived class may carry state that moving the list would
// lose. [A, B] merged into [C] gives [A, B, C], so redo() keeps the order of the edits.
bool MacroCommand::merge(const Command* earlier) {
    if (!earlier || typeid(*earlier) != typeid(MacroCommand)) return false;
    // The caller deletes earlier once it has been absorbed; its list is ours now.
    auto* source = const_cast<MacroCommand*>(static_cast<const MacroCommand*>(earlier));
    std::vector<std::unique_ptr<Command>> merged = std::move(source->commands);
    source->commands.clear();
    for (auto& command : commands) merged.push_back(std::move(command));
    commands = std::move(merged);
    return true;
}

// An own name wins; otherwise the first two entries make the label. "Move", "Scale" and "Turn"
// give "Move, Scale, ...".
String MacroCommand::text() const {
    if (!name.empty()) return name;
    auto textAt = [this](std::size_t i) { return commands[i] ? commands[i]->text() : String(); };
    switch (commands.size()) {
    case 0: return String();
    case 1: return textAt(0);
    case 2: return textAt(0) + L", " + textAt(1);
    default: return textAt(0) + L", " + textAt(1) + L", ...";
    }
}

void MacroCommand::add(std::unique_ptr<Command>& command) { commands.push_back(std::move(command)); }

// Releases the pointer, so the caller must own the command from here on. The sweep below takes out
// null entries that were there before as well.
void MacroCommand::remove(Command* command) {
    for (auto& entry : commands)
        if (entry.get() == command) (void)entry.release();
    std::erase_if(commands, [](const std::unique_ptr<Command>& entry) { return !entry; });
}

// Opens one level per call and keeps the order: [A, [B, [C]]] becomes [A, B, [C]]. simplify()
// repeats it until no nested macro is left.
void MacroCommand::flatten() {
    std::vector<std::unique_ptr<Command>> list = std::move(commands);
    commands.clear();
    for (auto& command : list) {
        if (!command) continue;
        // Asked before the nested list is moved out, because an unnamed nested macro builds its
        // text from that list.
        if (name.empty()) name = command->text();
        if (auto* nested = dynamic_cast<MacroCommand*>(command.get())) {
            for (auto& sub : nested->commands) commands.push_back(std::move(sub));
            nested->commands.clear();
            command.reset();
        } else {
            commands.push_back(std::move(command));
        }
    }
}

void MacroCommand::simplify() {
    for (;;) {
        while (std::any_of(commands.begin(), commands.end(),
                           [](const auto& c) { return dynamic_cast<MacroCommand*>(c.get()) != nullptr; }))
            flatten();
        if (commands.size() <= 1) return;
        bool merged = false;
        Command* later = nullptr;
        // Goes backwards because the later command absorbs the earlier one. After a merge later
        // stays the same, so it can take in a whole run: A3 absorbs A2 and then A1.
        for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
            if (!*it) continue;
            if (!later) {
                later = it->get();
                continue;
            }
            if (later->merge(it->get())) {
                // Leaves a null rather than erasing here, which would invalidate the iterator; the
                // nulls go after the pass.
                it->reset();
                merged = true;
            } else {
                later = it->get();
            }
        }
        // Another pass follows a merge only, and a merge removes an entry, so the loop ends.
        if (!merged) return;
        std::erase_if(commands, [](const std::unique_ptr<Command>& c) { return !c; });
    }
}

// ---- UndoHandler ---------------------------------------------------------

bool UndoHandler::openPriorUndoMacro() { return false; }

void UndoHandler::setPosition(int) { throw InternalException(String("UndoHandler: Unsupported operation")); }

int UndoHandler::position() const { return 0; }

void UndoHandler::combineUndo(unsigned, const String&) {
    throw InternalException(String("UndoHandler: Unsupported operation"));
}

// ---- CommandHistory ------------------------------------------------------

// Closes its scope also when an exception passes; a listener that throws
// while another exception unwinds is not allowed to end the process.
class CommandHistory::NotifyScope {
public:
    // The count at entry is what the destructor compares with, so a scope opened while another
    // exception is already unwinding still ends normally.
    explicit NotifyScope(CommandHistory& history) : m_history(history), m_uncaught(std::uncaught_exceptions()) {
        m_history.beginNotifyScope();
    }
    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;
    // Destructors are noexcept by default; without noexcept(false) an exception from endNotify()
    // would end the process on the normal path too.
    ~NotifyScope() noexcept(false) {
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                m_history.endNotifyScope();
            } catch (...) {  // already unwinding: a second exception would terminate
            }
        } else {
            m_history.endNotifyScope();
        }
    }

private:
    CommandHistory& m_history;
    int m_uncaught;
};

namespace {
// Sets a flag for a scope and restores its former value, also on exceptions.
class FlagScope {
public:
    // The old value is read before the flag is set, so an inner scope on the same flag puts back
    // true and leaves clearing it to the outermost.
    explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { flag = true; }
    ~FlagScope() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};
}  // namespace

CommandHistory::CommandHistory() : m_originalLabel(tr("Original State")) {}

CommandHistory::~CommandHistory() {
    try {
        clear();
    } catch (...) {  // destructor
    }
}

int CommandHistory::rowCount(const ModelIndex&) const { return static_cast<int>(m_entries.size()) + 1; }

// Row n shows entry n - 1. A negative row counts as the original state; a row past the end gives
// an empty text.
String CommandHistory::text(const ModelIndex& index, int role) const {
    if (role != DisplayRole && role != ToolTipRole) return String();
    const int row = index.row();
    if (row <= 0) return m_originalLabel;
    if (row > static_cast<int>(m_entries.size())) return String();
    const Command* command = m_entries[static_cast<std::size_t>(row - 1)].command.get();
    return command ? command->text() : String();
}

uint32_t CommandHistory::flags(const ModelIndex&) const { return ItemSelectable | ItemEnabled; }

// Adding a listener twice has no effect. The pointer is not owned, so a listener must be removed
// before it is destroyed.
void CommandHistory::addListener(UndoListener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CommandHistory::removeListener(UndoListener* listener) {
    // Erasing during a pass would shift the listeners behind this one and the loop would skip one,
    // so the slot is nulled and swept later.
    if (m_iterating) {
        std::replace(m_listeners.begin(), m_listeners.end(), listener, static_cast<UndoListener*>(nullptr));
        return;
    }
    std::erase(m_listeners, listener);
}

void CommandHistory::notifyListeners(void (UndoListener::*call)()) {
    {
        FlagScope iterating(m_iterating);
        // Goes by index and rereads the size, because a listener may add others and make the
        // vector reallocate. One added during the pass is still called in it.
        for (std::size_t i = 0; i < m_listeners.size(); ++i)
            if (UndoListener* listener = m_listeners[i]) (listener->*call)();
    }
    // m_iterating has its former value again here, so a nested pass leaves the nulls to the
    // outermost one.
    if (!m_iterating) std::erase(m_listeners, static_cast<UndoListener*>(nullptr));
}

void CommandHistory::beginNotifyScope() {
    if (m_notifyDepth++ == 0) notifyListeners(&UndoListener::beginNotify);
}

void CommandHistory::endNotifyScope() {
    if (m_notifyDepth == 0)
        throw InternalException(String("Mismatched vorn::CommandHistory beginNotifyScope/endNotifyScope"));
    if (--m_notifyDepth == 0) notifyListeners(&UndoListener::endNotify);
}

// While m_notifying is set setPosition() does nothing, so a view that changes its selection during
// the refresh cannot move the history.
void CommandHistory::announceModelOnly() {
    FlagScope notifying(m_notifying);
    Model::notifyAllChanged();
}

void CommandHistory::announce() {
    announceModelOnly();
    ModelSelection current;
    current.setCurrent(currentIndex());
    currentChanged(current);
}

bool CommandHistory::clear() {
    while (!m_entries.empty()) m_entries.pop_back();
    m_count = 0;
    // Numbering goes on instead of restarting: after three commands the empty history reports 3
    // and the next command gets 4.
    m_baseSerial = m_nextSerial;
    announce();
    return true;
}

void CommandHistory::undo() {
    // An open macro holds applied edits that are in no entry yet; stepping through the entries now
    // would undo out of order.
    if (isMacroOpen()) return;
    NotifyScope scope(*this);
    if (m_count <= 0) return;
    --m_count;
    {
        // Ends before announce(), so an edit made by an observer of the change is recorded as
        // usual.
        FlagScope executing(m_executing);
        if (Command* command = m_entries[static_cast<std::size_t>(m_count)].command.get()) command->undo();
    }
    announce();
}

void CommandHistory::redo() {
    if (isMacroOpen()) return;
    NotifyScope scope(*this);
    if (m_count >= static_cast<int>(m_entries.size())) return;
    ++m_count;
    {
        FlagScope executing(m_executing);
        if (Command* command = m_entries[static_cast<std::size_t>(m_count - 1)].command.get()) command->redo();
    }
    announce();
}

void CommandHistory::addCommand(std::unique_ptr<Command>& command) {
    if (!command) return;
    if (m_executing) {
        // Edits made by undoing and redoing are not recorded.
        command.reset();
        return;
    }
    if (!m_openMacros.empty()) {
        m_openMacros.back()->add(command);
        return;
    }
    // openPriorUndoMacro() left this entry without its command. The closed macro goes back into
    // the slot, and the entry's serial and m_count stay as they are.
    if (m_count > 0 && !m_entries[static_cast<std::size_t>(m_count - 1)].command) {
        m_entries[static_cast<std::size_t>(m_count - 1)].command = std::move(command);
        return;
    }
    discardRedo();
    ++m_nextSerial;
    m_entries.push_back(HistoryEntry{std::move(command), m_nextSerial});
    ++m_count;
    announce();
}

// On a null result the argument is not taken. Otherwise the history owns the macro and the pointer
// serves until endUndoMacro() takes it off the stack.
MacroCommand* CommandHistory::beginUndoMacro(std::unique_ptr<MacroCommand>& macro) {
    if (m_executing || !macro) return nullptr;
    for (const auto& open : m_openMacros)
        if (open.get() == macro.get()) throw std::domain_error("Macro is already in macros vector");
    m_openMacros.push_back(std::move(macro));
    return m_openMacros.back().get();
}

MacroCommand* CommandHistory::beginUndoMacro(const String& name) {
    auto macro = std::make_unique<MacroCommand>(name);
    return beginUndoMacro(macro);
}

void CommandHistory::endUndoMacro(const String& name) {
    if (m_executing) return;
    if (!m_openMacros.empty()) m_openMacros.back()->name = name;
    endUndoMacro();
}

void CommandHistory::endUndoMacro() {
    if (m_executing) return;
    if (m_openMacros.empty()) {
        announceModelOnly();
        return;
    }
    // Off the stack before addCommand() runs, or the macro would be added to itself.
    std::unique_ptr<MacroCommand> macro = std::move(m_openMacros.back());
    m_openMacros.pop_back();
    if (!macro->commands.empty()) {
        macro->simplify();
        if (m_openMacros.empty()) {
            std::unique_ptr<Command> command = std::move(macro);
            addCommand(command);
        } else {
            for (const auto& open : m_openMacros) {
                if (open.get() == macro.get()) {
                    (void)macro.release();  // owned by the stack entry
                    throw std::domain_error("Macro is already in macros vector (2)");
                }
            }
            std::unique_ptr<Command> command = std::move(macro);
            m_openMacros.back()->add(command);
        }
    }
    announceModelOnly();
}

// Reopens the newest macro in effect so that more edits can join it. Its entry stays behind with a
// null command until the macro is closed.
bool CommandHistory::openPriorUndoMacro() {
    if (m_executing || !m_openMacros.empty() || m_count <= 0) return false;
    HistoryEntry& entry = m_entries[static_cast<std::size_t>(m_count - 1)];
    auto* macro = dynamic_cast<MacroCommand*>(entry.command.get());
    if (!macro) return false;
    (void)entry.command.release();
    m_openMacros.emplace_back(macro);
    return true;
}

// A target out of range stops at the nearest end. The outer scope turns a move from 5 to 2 into
// one begin and one end for listeners, though each undo() still announces the model.
void CommandHistory::setPosition(int position) {
    if (m_notifying || position == m_count) return;
    if (!m_openMacros.empty())
        throw Exception(tr("Undo Macro not closed: %1").arg(m_openMacros.back()->text()));
    NotifyScope scope(*this);
    while (m_count < position && canRedo()) redo();
    while (m_count > position && canUndo()) undo();
}

void CommandHistory::discardRedo() {
    if (m_entries.size() <= static_cast<std::size_t>(m_count)) return;
    NotifyScope scope(*this);
    while (m_entries.size() > static_cast<std::size_t>(m_count)) m_entries.pop_back();
}

// index counts entries from 0. With five in effect and index 2, entries 2, 3 and 4 move into one
// macro in slot 2 and m_count becomes 3.
void CommandHistory::combineUndo(unsigned index, const String& name) {
    if (index >= static_cast<unsigned>(m_count))
        throw InternalException(String("CommandHistory::combineUndo: invalid index"));
    {
        NotifyScope scope(*this);
        discardRedo();
        auto macro = std::make_unique<MacroCommand>(name);
        for (std::size_t i = index; i < static_cast<std::size_t>(m_count); ++i)
            if (m_entries[i].command) macro->add(m_entries[i].command);
        MacroCommand* combined = macro.get();
        m_entries[index].command = std::move(macro);
        m_count = static_cast<int>(index) + 1;
        m_entries.resize(static_cast<std::size_t>(m_count));
        combined->simplify();
    }
    announce();
}

// With no entry in effect the serial set by the last clear() stands, or 0 before any.
uint64_t CommandHistory::currentSerial() const {
    return m_count == 0 ? m_baseSerial : m_entries[static_cast<std::size_t>(m_count - 1)].serial;
}

void CommandHistory::onSelectionChanged(const ModelSelection& selection) {
    if (!selection.isEmpty()) setPosition(selection.front().row());
}

}  // namespace vorn
