#pragma once
// Building a calibration aspect: the creator that keeps, for options,
// tables and maps, the object indexes left out of and taken into the
// aspect; the undoable moves between the two sides; the list model of one
// side of one kind; and the gathering of what a work page shows, with the
// objects those depend on, into the aspect as one undo step.
//
// An object is named by its kind and its index in the definition's list of
// that kind. GUI thread only.

#include "framework/core/Command.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/base/EcuIdentity.h"

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

// An aspect the creator produced: its items, the identity of the definition
// they belong to and the tab file that goes with it.
struct CreatedCalibrationAspect {
    vorncom::CalibrationAspect aspect;
    vorncom::EcuIdentity identity;
    vorn::String tabFile;
};

// Reads an aspect file (the aspect file format is the calibration's);
// false when it cannot be read. Warnings are collected, one per line.
using CalAspectLoader =
    std::function<bool(const vorn::String& path, vorncom::CalibrationAspect& out, std::vector<vorn::String>& warnings)>;

class CalAspectCreator {
public:
    // Sides of a kind's lists.
    enum Side { kIncluded = 0, kNotIncluded = 1 };

    // Every option, table and map starts left out. Neither is owned.
    CalAspectCreator(vorncom::Vyn* definition, vorn::UndoHandler* undo);

    // ---- the lists ----
    // Null: every object of the definition, left out (the all-objects
    // mode); else the aspect's objects, included. Rebuilds.
    void setAspect(const vorncom::CalibrationAspect* aspect);
    bool isAllObjectsMode() const { return m_allObjects; }
    // Refills the six lists for the mode.
    void rebuild();
    const std::vector<int32_t>& notIncluded(int kind) const { return indexList(kNotIncluded, kind); }
    const std::vector<int32_t>& included(int kind) const { return indexList(kIncluded, kind); }
    // 7 (options), 9 (tables) and 10 (maps).
    static bool isListKind(int kind);
    // Includes the definition's object of the kind and name, if any.
    void includeByName(int kind, const vorn::String& name);
    // The aspect file as a template: the history is cleared, the lists are
    // rebuilt and the file's items included by name (those the definition
    // lacks are left out). False, changing nothing, when the file holds no
    // items or cannot be read. Warnings go to showWarnings (text, detail).
    bool loadTemplate(const vorn::String& path, const CalAspectLoader& loader,
                      const std::function<void(const vorn::String&, const vorn::String&)>& showWarnings = {});
    // The included objects (options, tables, maps, each in index order)
    // with the definition's identity and the tab file.
    std::unique_ptr<CreatedCalibrationAspect> createAspect() const;
    void setTabFile(const vorn::String& path) { m_tabFile = path; }
    const vorn::String& tabFile() const { return m_tabFile; }

    // Moves each given index found on the other side; then changed.
    void include(int kind, const std::vector<int32_t>& indexes);
    void exclude(int kind, const std::vector<int32_t>& indexes);
    bool isIncluded(int kind, int32_t index) const;
    // Ascending; a shared empty list for any kind but 7, 9 and 10.
    const std::vector<int32_t>& indexList(int side, int kind) const;

    // Adds an option, table or map not yet included, as one undo step;
    // anything else, or an object already in, changes nothing.
    void addObject(vorncom::MetaObject* object);

    vorncom::Vyn* definition() const { return m_definition.get(); }
    vorn::UndoHandler* undoHandler() const { return m_undo; }
    // The name of the object of the kind at the index; empty when none.
    vorn::String objectName(int kind, int32_t index) const;

    vorn::Signal<> changed;
    // The kind whose lists an undo or redo just changed.
    vorn::Signal<int> kindChanged;

    template <int Direction>
    class MoveCommand;
    template <int Direction>
    class MoveAllCommand;

private:
    struct Lists {
        std::vector<int32_t> sides[2];
    };
    Lists* listsOf(int kind);
    const Lists* listsOf(int kind) const;
    void move(int kind, const std::vector<int32_t>& indexes, int from);

    vorn::GuardedPtr<vorncom::Vyn> m_definition;
    vorn::UndoHandler* m_undo;
    Lists m_options, m_tables, m_maps;
    bool m_allObjects = true;
    std::unique_ptr<vorncom::CalibrationAspect> m_aspect;
    vorn::String m_tabFile;
};

// Direction 1 includes (adds to the aspect), 0 excludes.
template <int Direction>
class CalAspectCreator::MoveCommand : public vorn::Command {
public:
    // Keeps only the indexes this direction can move.
    MoveCommand(CalAspectCreator& creator, int kind, std::vector<int32_t> indexes);
    void redo() override;
    void undo() override;
    vorn::String text() const override;

    int kind() const { return m_kind; }
    const std::vector<int32_t>& indexes() const { return m_indexes; }
    bool isEmpty() const { return m_indexes.empty(); }

private:
    CalAspectCreator& m_creator;
    int m_kind;
    std::vector<int32_t> m_indexes;
};

// The whole source list of the kind at the time it is made.
template <int Direction>
class CalAspectCreator::MoveAllCommand : public CalAspectCreator::MoveCommand<Direction> {
public:
    MoveAllCommand(CalAspectCreator& creator, int kind)
        : MoveCommand<Direction>(creator, kind,
                                 creator.indexList(Direction == 1 ? kNotIncluded : kIncluded, kind)) {}
};

extern template class CalAspectCreator::MoveCommand<0>;
extern template class CalAspectCreator::MoveCommand<1>;

// Moves the selected indexes (empty: nothing, no step); true when a step
// was recorded.
bool moveSelection(CalAspectCreator& creator, int kind, const std::vector<int32_t>& indexes, bool include);
// Moves the whole side, recorded as one step even when it is empty.
void moveAll(CalAspectCreator& creator, int kind, bool include);

class CalAspectModel : public vorn::Model {
public:
    // Side 0 lists the included objects of the kind, side 1 the others.
    CalAspectModel(CalAspectCreator& creator, int kind, int side);
    ~CalAspectModel() override;

    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override { return 1; }
    vorn::Variant headerData(const vorn::ModelIndex& index, int role) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    uint32_t flags(const vorn::ModelIndex& index) const override;

    int kind() const { return m_kind; }
    int side() const { return m_side; }
    // -1 outside the list.
    int32_t objectIndexAt(int row) const;
    // The object indexes of the selected rows, in selection order.
    void selectedObjectIndexes(const vorn::ModelSelection& selection, std::vector<int32_t>& out) const;

private:
    const std::vector<int32_t>& list() const { return m_creator.indexList(m_side, m_kind); }

    CalAspectCreator& m_creator;
    int m_kind;
    int m_side;
    vorn::SignalConnection m_connection;
};

// What "Add items in current tab" takes into the aspect. The page's objects
// and the objects they depend on (walked through everything but user
// scalars) are taken; the options, tables and maps that scale the user
// scalars met on the way are offered to chooseUserScalarDependencies, which
// keeps those the user wants (false: none). The result is sorted and free
// of duplicates and nulls.
using UserScalarDependencyChooser = std::function<bool(std::vector<vorncom::MetaObject*>& offered)>;
std::vector<vorncom::MetaObject*> gatherAspectObjects(std::vector<vorncom::MetaObject*> pageObjects,
                                                      const UserScalarDependencyChooser& chooseUserScalarDependencies);
// Adds the gathered objects as one undo step titled "Add current tab items".
void addAspectObjects(CalAspectCreator& creator, const std::vector<vorncom::MetaObject*>& objects);
