/*
 * Drives an undo history with small commands that log or set a value, then checks which of them
 * ran, in what order, and which rows, serials and position remain. Adding a command does not run
 * it: the caller has already made the change, and only undo() and redo() call into the command.
 * The position counts the applied entries, so row 0 is the state before the first entry and row n
 * the state after entry n. Macros gather several commands into one such entry.
 */
#include "framework/core/Command.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Appends its name to a shared log when undone or redone.
class Step : public Command {
public:
    Step(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void redo() override { m_log.push_back("redo " + m_name); }
    void undo() override {
        m_log.push_back("undo " + m_name);
        // Runs while the history is still inside its undo, which lets a test call back into it at
        // that moment.
        if (onUndo) onUndo();
    }
    String text() const override { return String(m_name.c_str()); }
    std::function<void()> onUndo;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// Setting the same value twice in a row merges into one step.
class SetValue : public Command {
public:
    SetValue(int& target, int from, int to) : m_target(target), m_from(from), m_to(to) {}
    void redo() override { m_target = m_to; }
    void undo() override { m_target = m_from; }
    // Absorbs the command before it by taking over its starting value: 0 to 1 followed by 1 to 2
    // becomes 0 to 2. The address of the target decides, not the values. Another command type, a
    // null pointer or another target returns false and changes nothing.
    bool merge(const Command* earlier) override {
        auto* e = dynamic_cast<const SetValue*>(earlier);
        if (!e || &e->m_target != &m_target) return false;
        m_from = e->m_from;
        return true;
    }
    String text() const override { return String("Set value"); }

private:
    int& m_target;
    int m_from;
    int m_to;
};

// Logs each end of a notify scope, so a test can count how many scopes an operation opened.
class Listener : public UndoListener {
public:
    void beginNotify() override { log.push_back("begin"); }
    void endNotify() override { log.push_back("end"); }
    std::vector<std::string> log;
};

class CommandHistoryTest : public testing::Test {
protected:
    void record(const char* name) {
        // Held as the base type because addCommand() takes a reference to a
        // std::unique_ptr<Command>, to which a pointer to Step would not bind. The pointer must
        // come back empty even when the history drops the command, as it does while undoing.
        std::unique_ptr<Command> c = std::make_unique<Step>(name, log);
        history.addCommand(c);
        EXPECT_FALSE(c);
    }
    std::unique_ptr<Step> step(const char* name) { return std::make_unique<Step>(name, log); }
    std::vector<uint64_t> serials() const {
        std::vector<uint64_t> out;
        for (const auto& e : history.entries()) out.push_back(e.serial);
        return out;
    }
    // Reads the history through its model interface, so the list has one more row than serials()
    // has items: the original state comes first.
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> out;
        for (int r = 0; r < history.rowCount(rootIndex()); ++r)
            out.push_back(toStdString(history.text(ModelIndex(r, 0), DisplayRole)));
        return out;
    }

    // Declared before the history so that it is destroyed after it; the steps the history owns
    // hold a reference to this vector.
    std::vector<std::string> log;
    CommandHistory history;
};

TEST_F(CommandHistoryTest, NewHistoryIsTheOriginalState) {
    EXPECT_EQ(history.rowCount(rootIndex()), 1);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Original State"}));
    EXPECT_EQ(history.position(), 0);
    EXPECT_EQ(history.currentSerial(), 0u);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.flags(ModelIndex(0, 0)), 5u);
}

TEST_F(CommandHistoryTest, RecordingAfterUndoDiscardsTheRedoEntries) {
    std::vector<std::string> signals;
    SignalConnection changed = history.dataChanged->connect([&](const ModelSelection& s) { signals.push_back("changed " + std::to_string(s.count())); });
    SignalConnection current = history.currentChanged.connect([&](const ModelSelection& s) {
        signals.push_back("current " + std::to_string(s.front().row()) + "," + std::to_string(s.front().column()));
    });
    record("a");
    // dataChanged comes first, with an empty selection, and then currentChanged names the row of
    // the new position with column -1.
    EXPECT_EQ(signals, (std::vector<std::string>{"changed 0", "current 1,-1"}));
    record("b");
    record("c");
    EXPECT_EQ(serials(), (std::vector<uint64_t>{1, 2, 3}));
    history.undo();
    history.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo c", "undo b"}));
    EXPECT_TRUE(history.canRedo());
    // Recording at position 1 drops b and c. Their serials 2 and 3 are not given out again, so d
    // gets 4.
    record("d");
    EXPECT_EQ(history.position(), 2);
    EXPECT_EQ(serials(), (std::vector<uint64_t>{1, 4}));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Original State", "a", "d"}));
    EXPECT_EQ(history.currentSerial(), 4u);
    history.redo();  // nothing to redo
    EXPECT_EQ(history.position(), 2);
}

TEST_F(CommandHistoryTest, SetPositionRunsInOneNotifyScope) {
    Listener listener;
    history.addListener(&listener);
    // Added twice on purpose: the log below shows a single begin and end, and one removeListener()
    // call is enough to silence it.
    history.addListener(&listener);
    record("a");
    record("b");
    record("c");
    listener.log.clear();
    log.clear();
    history.setPosition(0);
    EXPECT_EQ(log, (std::vector<std::string>{"undo c", "undo b", "undo a"}));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(history.currentSerial(), 0u);
    // Selecting row 2 from position 0 redoes a and then b, so a selected row means the same as a
    // position.
    history.onSelectionChanged(ModelSelection(ModelIndex(2, -1)));
    EXPECT_EQ(history.position(), 2);
    EXPECT_EQ(log.back(), "redo b");
    history.removeListener(&listener);
    listener.log.clear();
    history.undo();
    EXPECT_TRUE(listener.log.empty());
}

TEST_F(CommandHistoryTest, MacroRecordsOneEntryUndoneInReverse) {
    history.beginUndoMacro(String("Paste"));
    record("a");
    record("b");
    EXPECT_TRUE(history.isMacroOpen());
    // Commands collect inside the open macro and add no row until it ends. Moving the position is
    // refused meanwhile.
    EXPECT_EQ(history.rowCount(rootIndex()), 1);
    EXPECT_THROW(history.setPosition(1), Exception);
    history.endUndoMacro();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Original State", "Paste"}));
    history.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo b", "undo a"}));
    history.redo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo b", "undo a", "redo a", "redo b"}));

    // A macro that ends without commands leaves no entry, so the row count stays at 2.
    history.beginUndoMacro(String("Nothing"));
    history.endUndoMacro();
    EXPECT_EQ(history.rowCount(rootIndex()), 2);
    history.endUndoMacro();  // none open: harmless
}

// Without a name, a macro builds its text from its commands: two are listed, and a third turns
// into an ellipsis. simplify() lifts the nested macro's command into the outer list, giving four
// commands, and the text is then that of the first one. Undo still runs backwards over the
// flattened list.
TEST_F(CommandHistoryTest, UnnamedMacroTextsAndFlattening) {
    MacroCommand macro;
    EXPECT_EQ(macro.text(), String());
    std::unique_ptr<Command> c = step("one");
    macro.add(c);
    EXPECT_EQ(macro.text(), String("one"));
    c = step("two");
    macro.add(c);
    EXPECT_EQ(macro.text(), String("one, two"));
    c = step("three");
    macro.add(c);
    EXPECT_EQ(macro.text(), String("one, two, ..."));

    auto nested = std::make_unique<MacroCommand>();
    c = step("four");
    nested->add(c);
    c = std::move(nested);
    macro.add(c);
    macro.simplify();
    EXPECT_EQ(macro.commands.size(), 4u);
    EXPECT_EQ(macro.text(), String("one"));
    macro.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo four", "undo three", "undo two", "undo one"}));
}

TEST_F(CommandHistoryTest, SimplifyMergesNeighbours) {
    int value = 0;
    history.beginUndoMacro(String("Drag"));
    for (int v = 1; v <= 4; ++v) {
        std::unique_ptr<Command> c = std::make_unique<SetValue>(value, v - 1, v);
        // Adding does not run the command, so the loop makes the change itself.
        value = v;
        history.addCommand(c);
    }
    record("other");
    history.endUndoMacro();
    auto* macro = dynamic_cast<MacroCommand*>(history.entries().at(0).command.get());
    ASSERT_NE(macro, nullptr);
    // Ending the macro merged the four value steps into one from 0 to 4. The step named other
    // cannot merge, so two commands remain.
    EXPECT_EQ(macro->commands.size(), 2u);
    history.undo();
    EXPECT_EQ(value, 0);
    history.redo();
    EXPECT_EQ(value, 4);
}

TEST_F(CommandHistoryTest, PriorMacroTakesLaterCommandsUnderItsSerial) {
    history.beginUndoMacro(String("Edit"));
    record("a");
    record("b");
    history.endUndoMacro();
    const uint64_t serial = history.currentSerial();
    // Reopens the last entry instead of starting a new one: c joins a and b, and the entry keeps
    // its serial. The call returns false when a macro is already open or the last entry is a plain
    // command.
    EXPECT_TRUE(history.openPriorUndoMacro());
    EXPECT_FALSE(history.openPriorUndoMacro());  // one is open already
    record("c");
    history.endUndoMacro();
    ASSERT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(history.currentSerial(), serial);
    auto* macro = dynamic_cast<MacroCommand*>(history.entries()[0].command.get());
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->commands.size(), 3u);
    record("d");
    EXPECT_FALSE(history.openPriorUndoMacro());  // the last entry is no macro
}

TEST_F(CommandHistoryTest, CommandsRecordedWhileUndoingAreDropped) {
    record("a");
    auto s = step("b");
    // Set before the step moves into the base pointer, through which onUndo is out of reach. Both
    // calls are made in the middle of history.undo(): the command is dropped and no macro opens,
    // so two entries and position 1 remain.
    s->onUndo = [this] {
        EXPECT_TRUE(history.isExecuting());
        record("sneaky");
        EXPECT_EQ(history.beginUndoMacro(String("m")), nullptr);
    };
    std::unique_ptr<Command> c = std::move(s);
    history.addCommand(c);
    history.undo();
    EXPECT_FALSE(history.isExecuting());
    EXPECT_EQ(history.entries().size(), 2u);
    EXPECT_EQ(history.position(), 1);
    EXPECT_FALSE(history.isMacroOpen());
}

TEST_F(CommandHistoryTest, CombineUndoFoldsTheTailIntoANamedMacro) {
    for (const char* n : {"a", "b", "c", "d"}) record(n);
    // The index is the number of entries to keep. With four entries, 4 would leave nothing to
    // fold, so it throws.
    EXPECT_THROW(history.combineUndo(4, String("x")), InternalException);
    history.combineUndo(1, String("Combined"));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Original State", "a", "Combined"}));
    // The folded entry carries serial 2, which b, the first command in it, had.
    EXPECT_EQ(serials(), (std::vector<uint64_t>{1, 2}));
    log.clear();
    history.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo d", "undo c", "undo b"}));
}

// b took serial 2 before the undo moved the current serial back to 1. clear() then reports 2, so a
// serial of 1 remembered earlier does not match the emptied history, and the next command gets 3.
TEST_F(CommandHistoryTest, ClearStartsFromTheLastSerialHandedOut) {
    record("a");
    record("b");
    history.undo();
    EXPECT_EQ(history.currentSerial(), 1u);
    history.clear();
    EXPECT_EQ(history.rowCount(rootIndex()), 1);
    EXPECT_EQ(history.position(), 0);
    // Never the serial of the position left, never one handed out again.
    EXPECT_EQ(history.currentSerial(), 2u);
    record("c");
    EXPECT_EQ(history.currentSerial(), 3u);
}

TEST_F(CommandHistoryTest, MisuseIsReported) {
    auto macro = std::make_unique<MacroCommand>(String("m"));
    MacroCommand* raw = history.beginUndoMacro(macro);
    ASSERT_NE(raw, nullptr);
    // The history already owns this macro, so this is a second owner, made only to offer the open
    // macro again. It has to be released before the scope ends, or the macro would be deleted
    // twice.
    std::unique_ptr<MacroCommand> again(raw);
    EXPECT_THROW(history.beginUndoMacro(again), std::domain_error);
    (void)again.release();
    history.endUndoMacro();

    // Leaves setPosition(), combineUndo() and openPriorUndoMacro() to the base class, whose
    // defaults are checked below: the first two throw and the last returns false.
    struct Plain : UndoHandler {
        void addListener(UndoListener*) override {}
        void removeListener(UndoListener*) override {}
        bool clear() override { return true; }
        void undo() override {}
        void redo() override {}
        void addCommand(std::unique_ptr<Command>&) override {}
        MacroCommand* beginUndoMacro(std::unique_ptr<MacroCommand>&) override { return nullptr; }
        MacroCommand* beginUndoMacro(const String&) override { return nullptr; }
        void endUndoMacro(const String&) override {}
        void endUndoMacro() override {}
        bool isMacroOpen() const override { return false; }
        bool isExecuting() const override { return false; }
        void discardRedo() override {}
        uint64_t currentSerial() const override { return 0; }
    } plain;
    EXPECT_THROW(plain.setPosition(1), InternalException);
    EXPECT_THROW(plain.combineUndo(0, String()), InternalException);
    EXPECT_FALSE(plain.openPriorUndoMacro());
}

TEST_F(CommandHistoryTest, PositionChangesFromItsOwnNotificationAreIgnored) {
    record("a");
    record("b");
    // Connected after the recordings, so the undo triggers it. The nested setPosition(0) has no
    // effect and the position stays at 1, where the undo put it.
    history.dataChanged->connect([this] { history.setPosition(0); });
    history.undo();
    EXPECT_EQ(history.position(), 1);
}

}  // namespace
}  // namespace vorn
