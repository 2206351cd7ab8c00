#pragma once
// Keyboard find in grids: while a grid has the focus the user types the
// beginning of an item's text and the selection moves to the first matching
// row. Typing the same letter twice steps to the next item with that
// initial; a pause longer than the timeout starts a new search text.
//
// The controller is the model side; the grid control implements
// KbdFindGrid, routes its character keys to onCharKey and skips the event
// when onCharKey returns false.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

namespace vorn {

class GridKbdFindController;

// What the controller needs of a model grid.
class KbdFindGrid : public GuardedObject {
public:
    // The current row, -1 when there is none.
    virtual int currentRow() const = 0;
    // Finds the first row at or after startRow whose cell text in column
    // matches, makes it the current selection and shows it; false when no
    // row matches.
    virtual bool findAndSelect(const String& text, int column, int startRow) = 0;
    // Routes (or stops routing) the grid window's character keys to the
    // controller.
    virtual void bindCharKeys(GridKbdFindController* controller) = 0;
    virtual void unbindCharKeys(GridKbdFindController* controller) = 0;
};

class GridKbdFindController : public GuardedObject {
public:
    static constexpr int kDefaultTimeout = 1500;

    GridKbdFindController() = default;
    ~GridKbdFindController() override;
    GridKbdFindController(const GridKbdFindController&) = delete;
    GridKbdFindController& operator=(const GridKbdFindController&) = delete;

    void setGrid(KbdFindGrid* grid);
    KbdFindGrid* grid() const { return m_grid.get(); }

    // A character key with its event time in milliseconds; false when the
    // key is not for the search and is to be passed on.
    bool onCharKey(int keyCode, long long timestamp);
    bool find(const String& text);

    long long lastKeyTime = 0;
    int timeout = kDefaultTimeout;
    String searchText;
    int searchColumn = 0;

private:
    GuardedPtr<KbdFindGrid> m_grid;
};

}  // namespace vorn
