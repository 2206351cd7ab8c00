#pragma once
// Undoable edits. A Command undoes and redoes one edit that has already been
// carried out; a MacroCommand groups commands undone and redone together.
// UndoHandler is what editors record through; CommandHistory implements it
// and is at the same time a list model of the history: row 0 the original
// state, row n the state after the n-th command. Every entry carries a
// serial number, so a document can tell whether it is back at its saved
// state.

#include "framework/core/Model.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class Command {
public:
    virtual ~Command() = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
    // Absorbs an earlier command into this one; true when absorbed, and the
    // caller then deletes earlier.
    virtual bool merge(const Command* earlier);
    virtual String text() const = 0;
};

class MacroCommand : public Command {
public:
    explicit MacroCommand(const String& name = String());
    ~MacroCommand() override;

    std::vector<std::unique_ptr<Command>> commands;
    String name;

    void redo() override;
    void undo() override;
    // Only a plain MacroCommand is merged: its sub-commands go in front of
    // ours and it is left empty.
    bool merge(const Command* earlier) override;
    String text() const override;

    // Takes the command (the argument becomes empty).
    virtual void add(std::unique_ptr<Command>& command);
    // Drops every pointer equal to command from the list without deleting it.
    virtual void remove(Command* command);

    // Nested macros give up their sub-commands to this one; an unnamed macro
    // takes the first non-empty text of its sub-commands as its name.
    void flatten();
    // Flattens and merges neighbouring sub-commands until nothing merges.
    void simplify();
};

class UndoListener {
public:
    virtual ~UndoListener() = default;
    virtual void beginNotify() = 0;
    virtual void endNotify() = 0;
};

class UndoHandler {
public:
    virtual ~UndoHandler() = default;
    virtual void addListener(UndoListener* listener) = 0;
    virtual void removeListener(UndoListener* listener) = 0;
    virtual bool clear() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // Records a command that has been applied; takes it.
    virtual void addCommand(std::unique_ptr<Command>& command) = 0;
    virtual MacroCommand* beginUndoMacro(std::unique_ptr<MacroCommand>& macro) = 0;
    virtual MacroCommand* beginUndoMacro(const String& name) = 0;
    virtual void endUndoMacro(const String& name) = 0;
    virtual void endUndoMacro() = 0;
    virtual bool isMacroOpen() const = 0;
    virtual bool isExecuting() const = 0;
    virtual bool openPriorUndoMacro();
    virtual void setPosition(int position);
    virtual int position() const;
    virtual void discardRedo() = 0;
    virtual void combineUndo(unsigned index, const String& name);
    virtual uint64_t currentSerial() const = 0;
};

class CommandHistory : public Model, public UndoHandler {
public:
    struct HistoryEntry {
        std::unique_ptr<Command> command;  // null while a placeholder
        uint64_t serial = 0;
    };

    CommandHistory();
    ~CommandHistory() override;
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;

    // Raised with a selection of the current row.
    Signal<const ModelSelection&> currentChanged;

    // ---- Model ----
    int rowCount(const ModelIndex& parent) const override;
    String text(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex& index) const override;

    // ---- UndoHandler ----
    void addListener(UndoListener* listener) override;
    void removeListener(UndoListener* listener) override;
    bool clear() override;
    void undo() override;
    void redo() override;
    void addCommand(std::unique_ptr<Command>& command) override;
    MacroCommand* beginUndoMacro(std::unique_ptr<MacroCommand>& macro) override;
    MacroCommand* beginUndoMacro(const String& name) override;
    void endUndoMacro(const String& name) override;
    void endUndoMacro() override;
    bool isMacroOpen() const override { return !m_openMacros.empty(); }
    bool isExecuting() const override { return m_executing; }
    bool openPriorUndoMacro() override;
    // Undoes or redoes up to position; throws while a macro is open.
    void setPosition(int position) override;
    int position() const override { return m_count; }
    void discardRedo() override;
    void combineUndo(unsigned index, const String& name) override;
    uint64_t currentSerial() const override;

    bool canUndo() const { return m_count != 0; }
    bool canRedo() const { return m_count < static_cast<int>(m_entries.size()); }
    // The current row as a whole row.
    ModelIndex currentIndex() const { return ModelIndex(m_count, -1); }
    // For the history panel's grid: moves to the first selected row.
    void onSelectionChanged(const ModelSelection& selection);

    const std::vector<HistoryEntry>& entries() const { return m_entries; }

private:
    class NotifyScope;

    void beginNotifyScope();
    void endNotifyScope();
    void notifyListeners(void (UndoListener::*call)());
    // The whole-model change, then currentChanged.
    void announce();
    void announceModelOnly();

    std::vector<HistoryEntry> m_entries;
    uint64_t m_nextSerial = 0;
    uint64_t m_baseSerial = 0;
    std::vector<std::unique_ptr<MacroCommand>> m_openMacros;
    int m_count = 0;
    bool m_executing = false;
    bool m_notifying = false;
    int m_notifyDepth = 0;
    std::vector<UndoListener*> m_listeners;
    bool m_iterating = false;
    String m_originalLabel;
};

}  // namespace vorn
