// The application's script object: scripts' undo scopes nest into one step
// of the application's history and cannot close what they did not open,
// and connect and verify start only after the script, from the event loop.
#include "app/scripting/AppScript.h"

#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vorn::String;

// One recorded edit of a value.
class SetValue : public vorn::Command {
public:
    SetValue(int& target, int value) : m_target(target), m_before(target), m_after(value) { m_target = value; }
    void redo() override { m_target = m_after; }
    void undo() override { m_target = m_before; }
    String text() const override { return String(L"set"); }

private:
    int& m_target;
    int m_before;
    int m_after;
};

void record(vorn::CommandHistory& history, int& target, int value) {
    std::unique_ptr<vorn::Command> command = std::make_unique<SetValue>(target, value);
    history.addCommand(command);
}

TEST(AppScriptUndo, NestedScopesMakeOneUndoStepAndAnUnmatchedEndChangesNothing) {
    vorn::CommandHistory history;
    AppScript app(history, {}, {});
    int first = 1, second = 2;
    app.beginUndoScope(String(L"script"));
    record(history, first, 10);
    app.beginUndoScope(String(L"inner"));
    record(history, second, 20);
    app.endUndoScope();
    app.endUndoScope();
    EXPECT_EQ(app.undoScopeDepth(), 0);
    EXPECT_FALSE(history.isMacroOpen());
    history.undo();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(history.canUndo()) << "both edits were one step";

    // A macro the program opened is not the script's to close.
    history.beginUndoMacro(String(L"program"));
    const int position = history.position();
    try {
        app.endUndoScope();
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), String(L"app.endUndoScope() called without matching app.beginUndoScope()"));
    }
    EXPECT_TRUE(history.isMacroOpen());
    EXPECT_EQ(history.position(), position);
    history.endUndoMacro();
}

TEST(AppScriptRequests, ConnectAndVerifyRunFromTheEventLoopAfterTheCaller) {
    vorn::CommandHistory history;
    int connects = 0, verifies = 0;
    AppScript app(history, [&] { ++connects; }, [&] { ++verifies; });
    app.requestConnect();
    app.requestVerify();
    EXPECT_EQ(connects + verifies, 0) << "nothing runs inside the script";
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return connects == 1 && verifies == 1; }));
}

}  // namespace
