#pragma once
// A second grid used as the header of a grid: the header grid sits in a
// panel of the owner grid, and the two keep section sizes and scrolling in
// step both ways without echoing changes back and forth.

#include "framework/gui/grids/AbstractGrid.h"
#include "framework/gui/grids/GridHeader.h"
#include "framework/gui/grids/ModelProxyHeader.h"

#include <wx/event.h>
#include <wx/panel.h>

#include <memory>

namespace vorn::gui::wx {

class GridAxisGridAdapterBase : public wxEvtHandler, public GridHeader {
public:
    // direction: wxHORIZONTAL (a column header) or wxVERTICAL (a row header).
    GridAxisGridAdapterBase(AbstractGrid* ownerGrid, AbstractGrid* headerGrid, int direction);
    ~GridAxisGridAdapterBase() override;

    wxWindow* window() override { return m_panel; }
    void setModel(Model*) override {}
    int orientation() override { return m_direction; }
    wxSize size() override { return m_panel->GetSize(); }
    int count() override;
    void setSectionSize(int index, float size) override;
    void setUniformSectionSize(float size) override;
    void setGeometry(const wxRect& rect) override;
    void setScrollOffset(int pos) override;
    void setSectionAlignment(int, int) override {}

    AbstractGrid* headerGrid() const { return m_headerGrid; }

protected:
    void fitHeaderGrid();
    void relayoutHeader();
    void onHeaderSectionResized(int index, int size);
    void onHeaderScrolled(int x, int y);

    AbstractGrid* m_ownerGrid;
    AbstractGrid* m_headerGrid;
    int m_direction;
    bool m_scrolling = false;
    wxPanel* m_panel;
};

// The header grid shows the owner's model header through a header proxy
// that the adapter owns; the owner's model reaches the proxy as its source.
class GridAxisGridAdapter : public GridAxisGridAdapterBase {
public:
    using GridAxisGridAdapterBase::GridAxisGridAdapterBase;
    ~GridAxisGridAdapter() override;

    void setModel(Model* model) override;
    // Takes ownership; null until the model grid gives one.
    void setHeaderModel(ModelProxyHeader* model) { m_headerModel.reset(model); }
    ModelProxyHeader* headerModel() const { return m_headerModel.get(); }

private:
    std::unique_ptr<ModelProxyHeader> m_headerModel;
};

// The header grid shows whatever its owner put in it.
class GenericGridAxisGridAdapter : public GridAxisGridAdapterBase {
public:
    using GridAxisGridAdapterBase::GridAxisGridAdapterBase;
};

}  // namespace vorn::gui::wx
