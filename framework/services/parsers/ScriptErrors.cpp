/*
 * Carries script errors from the shared pending list into the list model that displays them.
 * flushPendingScriptErrors empties the list under its lock and hands the batch to append, which
 * announces the new rows. Both shared objects are created on first use.
 */
#include "framework/services/parsers/ScriptErrors.h"

#include "framework/core/TextConversion.h"

namespace vorn::parsers {

ScriptErrorTraits::ScriptErrorTraits() {
    addColumn(String("Message")).displayTextFunction = [](const ErrorRecord& e) { return DecodeString(e.message, 65001); };
    addColumn(String("Source")).displayTextFunction = [](const ErrorRecord& e) {
        return DecodeString(e.location.name, 65001);
    };
    addColumn(String("Line")).displayTextFunction = [](const ErrorRecord& e) {
        return e.location.line ? String::Format("%u", unsigned(e.location.line)) : String();
    };
}

void ScriptErrorListModel::append(std::vector<ErrorRecord>&& errors) {
    // Without this, an empty batch would announce a range whose last row lies before its first.
    if (errors.empty()) return;
    // Taken before the rows are added: with 3 rows present and 2 new ones, rows 3 to 4 are
    // announced.
    const int first = count();
    for (ErrorRecord& e : errors) items.push_back(std::move(e));
    rowsInserted(rootIndex(), first, count() - 1);
    notifyAllChanged();
}

namespace {

// Made during static initialisation, before anything can report.
[[maybe_unused]] ScriptErrorStatics& g_staticsMadeEarly = scriptErrorStatics();
[[maybe_unused]] ScriptErrorListModel& g_modelMadeEarly = scriptErrorListModel();

}  // namespace

ScriptErrorStatics& scriptErrorStatics() {
    static ScriptErrorStatics statics;
    return statics;
}

ScriptErrorListModel& scriptErrorListModel() {
    // Models are reference counted and guarded; the process keeps this one.
    static ScriptErrorListModel* model = new ScriptErrorListModel;
    return *model;
}

void flushPendingScriptErrors() {
    ScriptErrorStatics& statics = scriptErrorStatics();
    // Held until append returns, so whatever the model's notifications trigger also runs under
    // this lock.
    Mutex::Lock hold(statics.lock);
    std::vector<ErrorRecord> moved;
    moved.swap(statics.pending);
    scriptErrorListModel().append(std::move(moved));
}

}  // namespace vorn::parsers
