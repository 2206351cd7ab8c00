#pragma once
// The item model behind a script-fed grid view: a script assigns "data" (the
// rows) and "columns" (the header cells) as plain script values whose keys
// describe each cell (text or value, tips, icons, colours, spans, flags, a
// setter, drop-down choices, or a binding to an ECU object of the open
// definition). The model reads the keys on demand, answers the model
// interface for an ordinary model grid, creates the cell editors, writes
// edits through the setter or the bound object, and refreshes when the
// calibration changes a bound object. GUI thread only.

#include "app/base/scripting/ScriptValue.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"

#include <array>
#include <memory>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

class Session;
class wxWindow;

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace vorn {

class GridViewModel;

// The editor of a cell bound to an object with a communication type: the
// meta-object grids' comm-type editor, which lives above this layer and is
// installed by the program. Null without one.
using ComTypeEditorFactory = std::function<wxWindow*(wxWindow* parent, vorncom::MetaObject& object)>;
void setComTypeEditorFactory(ComTypeEditorFactory factory);

// The key names as persistent strings of one isolate, in this order.
struct GridViewModelKeys {
    enum Key : int {
        Option, Channel, Object, Setter, EditorOptions, Data, Text, Value, Columns, Rows, Cells, Description,
        ToolTip, StatusTip, UserText, Icon, IconExpanded, Checked, Tag, SortKey, UserValue, ColSpan, RowSpan,
        Color, BackgroundColor, IsSelectable, IsEditable, IsEnabled, IsDefault, IsNotIndented, IsCheckable,
        IsDisabled, IsUserCheckDisabled, Count
    };
    static const char* const names[Count];
    std::array<ScriptKeyPtr, Count> keys;
    // Makes every key that does not exist yet.
    void ensure(ScriptIsolate& isolate);
    const ScriptKey& operator[](Key key) const { return *keys[key]; }
};

struct GridViewModelCell {
    ScriptValuePtr value;
    GridViewModel* model = nullptr;
    GuardedPtr<vorncom::MetaObject> boundObject;
};
using GridViewModelCellPtr = std::shared_ptr<GridViewModelCell>;

struct GridViewModelRow {
    ScriptValuePtr value;
    std::vector<GridViewModelCellPtr> cells;
};

class GridViewModel : public Model, public gui::wx::ModelEditorFactory {
public:
    using Key = GridViewModelKeys::Key;

    GridViewModel();
    ~GridViewModel() override;

    // The "data" and "columns" setters: scriptThis is the view's own script
    // object. Throw vorn::Exception "GridViewModel::updateIsolate: isolate
    // mismatch" (changing nothing) for a value of another isolate than the
    // first assignment's.
    void assignData(const ScriptValuePtr& scriptThis, const ScriptValuePtr& value);
    void assignColumns(const ScriptValuePtr& scriptThis, const ScriptValuePtr& value);
    // The "refresh" method: flags are computed again and views redraw.
    void refresh();
    // The getters: null until assigned.
    const ScriptValuePtr& dataValue() const { return m_dataValue; }
    const ScriptValuePtr& columnsValue() const { return m_columnsValue; }

    // The session whose definition resolves "option" and "channel" and whose
    // calibration's changes refresh cells bound to its objects.
    void setSession(Session* session);
    // The same without a session: the definition and its calibration.
    void setDefinition(vorncom::Vyn* definition);

    // Model
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    Variant data(const ModelIndex& index, int role) const override;
    String text(const ModelIndex& index, int role) const override;
    Variant headerData(const ModelIndex& index, int role) const override;
    String columnHeaderText(int column, const ModelIndex& parent) const override;
    uint32_t flags(const ModelIndex& index) const override;
    bool colour(const ModelIndex& index, int role, uint32_t& colour) const override;
    int columnSpan(const ModelIndex& index) const override;
    int rowSpan(const ModelIndex& index) const override;
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;

    // ModelEditorFactory
    bool editsRootModel() const override { return true; }
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override;

    // The cell at (row, column); a negative row gives the header cell of the
    // column; null out of range.
    GridViewModelCell* cellAt(int row, int column) const;
    GridViewModelCellPtr cellPtrAt(int row, int column) const;
    // The cell's key: a function-valued key is called without arguments
    // (the cell as receiver) and its result used. Null when not there.
    ScriptValuePtr read(const GridViewModelCell& cell, Key key) const;
    Variant readVariant(const GridViewModelCell& cell, Key key) const;
    String displayText(const GridViewModelCell& cell) const;
    // The set-value rule: the setter, else the bound object, else false.
    bool setCellValue(GridViewModelCell& cell, const Variant& value);

    const std::set<vorncom::MetaObject*>& watchedObjects() const { return m_watchedObjects; }

private:
    void updateIsolate(const ScriptValuePtr& scriptThis, const ScriptValuePtr& value);
    GridViewModelCellPtr makeCell(const ScriptValuePtr& value);
    void bind(GridViewModelCell& cell);
    void rebuildRows(const ScriptValuePtr& list);
    void rebuildColumns(const ScriptValuePtr& list);
    void onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);
    Variant cellData(const GridViewModelCell& cell, int role) const;
    Variant checkState(const GridViewModelCell& cell) const;
    wxWindow* createDropDown(wxWindow* parent, const GridViewModelCellPtr& cell, const ScriptValuePtr& options);

    std::vector<GridViewModelCellPtr> m_columns;
    std::vector<GridViewModelRow> m_rows;
    ScriptValuePtr m_columnsValue;
    ScriptValuePtr m_dataValue;
    ScriptValuePtr m_scriptThis;
    ScriptIsolate* m_isolate = nullptr;
    GridViewModelKeys m_keys;
    std::set<vorncom::MetaObject*> m_watchedObjects;
    mutable std::unordered_map<const GridViewModelCell*, uint32_t> m_flagsCache;
    vorncom::Vyn* m_definition = nullptr;
    SignalConnection m_calibrationLink;
};

}  // namespace vorn
