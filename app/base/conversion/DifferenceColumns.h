#pragma once
// The user's difference columns of a comparison: each is a short
// JavaScript expression over the two values of a row ("src", the source
// side, and "dst", the current side, each with "real", "raw" and "string"),
// evaluated in a script context of its own. A column runs as a monitored
// script: a long one pauses with its cancel window and, once cancelled,
// shows "Runtime Error" in the cells left. Columns read from a file whose
// scripts may not run never run.
//
// GUI thread only.

#include "ecu/definition/SiteIndex.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <memory>
#include <vector>

namespace vorn {
class Archive;
}

namespace vorncom {

class ICalibration;
class MetaObject;

// One difference column: its title, the predefined expression the column
// dialog showed when it was last edited (empty for a new column) and the
// expression.
struct ColumnScriptEntry {
    vorn::String name;
    vorn::String predefined;
    vorn::String script;

    // The element's attributes "name" and "predefined" and its child
    // "script".
    void serialize(vorn::Archive& archive);
    friend bool operator==(const ColumnScriptEntry&, const ColumnScriptEntry&) = default;
};

struct PredefinedScriptEntry {
    vorn::String name;
    vorn::String script;
};
// "{custom}", "Difference", "Percentage Difference", "Raw Values".
const std::vector<PredefinedScriptEntry>& predefinedColumnScripts();

// One side of a row: the item and the site whose values a column reads,
// in that side's calibration (null: the one the item's definition holds).
struct ColumnArgument {
    const MetaObject* item = nullptr;
    SiteIndex site;
    ICalibration* calibration = nullptr;
};

class ColumnScriptContext;

// The comparison's calibrations, its user-scalar switches and its columns
// with their scripts, shared by the difference models of one panel.
class DifferencesContext {
public:
    DifferencesContext();
    ~DifferencesContext();
    DifferencesContext(const DifferencesContext&) = delete;
    DifferencesContext& operator=(const DifferencesContext&) = delete;

    ICalibration* source = nullptr;
    ICalibration* current = nullptr;
    // Off: both definitions' user scalars are off while sites are compared
    // or values copied.
    bool compareUserScaled = false;
    // Off: a value's text is made with its definition's user scalars off.
    bool displayUserScaled = false;

    const std::vector<ColumnScriptEntry>& columns() const { return m_columns; }
    // Replaces the columns and compiles their expressions anew; contexts of
    // places that stay are kept.
    void setColumns(std::vector<ColumnScriptEntry> columns);
    // The element's "column" children, in order; loading replaces the set.
    void serializeColumns(vorn::Archive& archive);

    int columnCount() const { return static_cast<int>(m_columns.size()); }
    // Empty outside the set.
    vorn::String columnTitle(int column) const;
    // The cell of a column for a row: true with the expression's value as
    // the script engine writes it as text; false with "Bad column",
    // "Compile Error" or "Runtime Error".
    bool columnText(int column, const ColumnArgument& src, const ColumnArgument& dst, vorn::String& text);
    // Whether the column's run was cancelled (its later cells show
    // "Runtime Error" until its expression changes).
    bool columnCancelled(int column) const;

private:
    void syncScripts();

    std::vector<ColumnScriptEntry> m_columns;
    std::vector<std::unique_ptr<ColumnScriptContext>> m_scripts;
};

// Cell texts of a difference column in sort order: texts that are no
// number first, by text ignoring case, then numbers by value. Negative
// when a comes first.
int compareColumnTexts(const vorn::String& a, const vorn::String& b);

}  // namespace vorncom
