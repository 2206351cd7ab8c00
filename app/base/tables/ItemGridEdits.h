#pragma once
// The value commands of the item grids over the objects of their selected
// rows, and the moves of their in-place editor, with no window in them.
// Every write is the user's change (flag 2); objects that are missing, not
// writable or listed twice are skipped. GUI thread only.

#include <vector>

namespace vorncom {
class ICalibration;
class MetaObject;
}  // namespace vorncom

// The distinct objects of the list that are writable at their first site.
std::vector<vorncom::MetaObject*> writableObjects(const std::vector<vorncom::MetaObject*>& objects,
                                                  vorncom::ICalibration* calibration);

// Keyboard stepping: size 0 steps by the object's "small_inc" (else 1),
// other sizes by "large_inc" (else 16); real mode adds steps x step to the
// real value, otherwise the raw value steps through the object. How many
// objects were written.
int stepObjects(const std::vector<vorncom::MetaObject*>& objects, int steps, int size, bool real,
                vorncom::ICalibration* calibration);
// Percent change: value x p / 100 (absolute) or value + value x p / 100.
int percentChange(const std::vector<vorncom::MetaObject*>& objects, double percent, bool absolute,
                  vorncom::ICalibration* calibration);
// Absolute change: value + delta.
int absoluteChange(const std::vector<vorncom::MetaObject*>& objects, double delta, vorncom::ICalibration* calibration);
// The range the absolute-change entry offers: plus and minus the largest
// (maximum - minimum) of the writable objects; 0 without any.
double absoluteChangeRange(const std::vector<vorncom::MetaObject*>& objects, vorncom::ICalibration* calibration);

// Where an in-place editor goes for Tab, Shift+Tab, Page Up and Page Down
// (keys as wx key codes); false for other keys. Clamped into the grid.
bool editorMoveTarget(int key, bool shift, int row, int column, int rows, int columns, int& toRow, int& toColumn);
