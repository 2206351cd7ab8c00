#pragma once
// The list of calibration files the calibration scanner found: one row per
// full path, in the order found, shown as the file's name and its folder.
// The texts are worked out from the path each time they are asked for.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"

struct CalScannerFieldTraits : vorn::FieldTraits<CalScannerFieldTraits, vorn::String> {
    enum { columnName = 0, columnPath = 1 };
    CalScannerFieldTraits();
    // The column's text; empty for any other column.
    vorn::String getDisplayText(const vorn::String& path, int column) const;
};

class CalScannerFileList : public vorn::DequeModel<vorn::String, CalScannerFieldTraits> {
public:
    // Appends the path as the last row; true when it is the only row, which
    // the scanner's dialog then makes the current one.
    bool appendFoundFile(const vorn::String& path);
};
