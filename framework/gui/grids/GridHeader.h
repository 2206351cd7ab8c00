#pragma once
// What a grid asks of the header windows above and beside its cells: their
// window, size and placement, and section sizes and scrolling kept in step
// with the grid's axes.

#include "framework/core/GuardedPtr.h"

#include <wx/gdicmn.h>

class wxWindow;

namespace vorn {
class Model;
}

namespace vorn::gui::wx {

class GridHeader : public RefCountedGuardedObject {
public:
    ~GridHeader() override = default;

    virtual wxWindow* window() = 0;
    virtual void setModel(Model* model) = 0;
    // wxHORIZONTAL for a column header, wxVERTICAL for a row header.
    virtual int orientation() = 0;
    virtual wxSize size() = 0;
    virtual int count() = 0;
    virtual void setSectionSize(int index, float size) = 0;
    virtual void setUniformSectionSize(float size) = 0;
    virtual void setGeometry(const wxRect& rect) = 0;
    virtual void setScrollOffset(int pos) = 0;
    virtual void setSectionAlignment(int column, int alignment) = 0;
};

}  // namespace vorn::gui::wx
