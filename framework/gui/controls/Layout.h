#pragma once
// Layout helpers: the program-wide spacing and text metrics, the gap-keeping
// box sizer, declarative chains of sizer items that build nested boxes in one
// expression, flexible-grid builders, one-call sizers for a window that holds
// one item, the freeze guard and reparenting out of sizers.
//
// A chain is written as
//   BoxSpec() << SizerItemSpec(label).proportion(0) << SizerItemSpec(edit)
// and built by BoxSpec::verticalSizer(gap) or horizontalSizer(gap); a nested
// BoxSpec inside a link makes a box of the other (or same) orientation.
#include <wx/sizer.h>

#include <memory>
#include <vector>

class wxDC;
class wxFont;
class wxWindow;
class wxString;

namespace vorn::gui::wx {

// The program-wide padding: 5 % of the top window's DPI scale, computed once
// (5 pixels at 96 DPI, 7 at 144 DPI) and kept for the life of the process.
int defaultSpacing();
// The height of "Tp" in the default GUI font on the screen, measured once.
int cachedGuiFontMetric();

// The same two values under the names the docking and log views use.
inline int smallGap() { return defaultSpacing(); }
inline int textHeight() { return cachedGuiFontMetric(); }
// 4 % of the window's DPI scale (4 pixels at 96 DPI).
int gapFor(wxWindow* window);
// The thickness of auto-hide strips: max(20 % of the scale, textHeight + 2 gaps).
int stripSize(wxWindow* window);
// Width of a 60-character reference text in the context's font.
int referenceTextWidth(wxDC& dc);
wxSize textSize(wxDC& dc, const wxString& text);
// Height of "Tp" in the context's font.
int lineHeight(wxDC& dc);
int scrollBarWidth();

// A box sizer that keeps gap pixels between consecutive shown items.
class BoxSizer : public wxBoxSizer {
public:
    BoxSizer(int orientation, int gap) : wxBoxSizer(orientation), m_gap(gap) {}
    int gap() const { return m_gap; }
    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;

private:
    int shownCount() const;
    int m_gap;
};

class BoxSpec;

// One link of a chain: what to add and how.
class SizerItemSpec {
public:
    SizerItemSpec(wxWindow* window);
    // The window the variable holds when the chain is built.
    SizerItemSpec(wxWindow** windowVariable);
    SizerItemSpec(wxSizer* sizer);
    SizerItemSpec(BoxSpec box);
    // A square spacer of size x size.
    static SizerItemSpec spacer(int size, int proportion = 0);

    SizerItemSpec& proportion(int value) { m_proportion = value; return *this; }
    SizerItemSpec& flags(int value) { m_flags = value; return *this; }
    SizerItemSpec& border(int value) { m_border = value; return *this; }
    SizerItemSpec& userData(wxObject* value) { m_userData = value; return *this; }
    // Receives the created item (null when the link adds nothing).
    SizerItemSpec& out(wxSizerItem** value) { m_out = value; return *this; }

    // The link's window item, or null for a null window.
    wxSizerItem* makeWindowItem() const;
    // The link's spacer item.
    wxSizerItem* makeItem() const;
    // Makes the link's item (building a nested box with gap), hands it to the
    // out-pointer and appends it to box; false when the link added nothing.
    bool add(BoxSpec& box, int gap);

private:
    friend class FlexGridBuilder;
    enum class Kind { Window, WindowVariable, Sizer, Box, Spacer };
    SizerItemSpec() = default;
    wxWindow* window() const;

    Kind m_kind = Kind::Window;
    wxWindow* m_window = nullptr;
    wxWindow** m_windowVariable = nullptr;
    wxSizer* m_sizer = nullptr;
    std::shared_ptr<BoxSpec> m_box;
    int m_spacerSize = 0;
    int m_proportion = 1;
    int m_flags = wxEXPAND;
    int m_border = 0;
    wxObject* m_userData = nullptr;
    wxSizerItem** m_out = nullptr;
};

// The box being built.
class BoxSpec {
public:
    explicit BoxSpec(int gap = -1, BoxSizer** out = nullptr) : m_gap(gap), m_out(out) {}

    BoxSpec& operator<<(SizerItemSpec link) {
        m_links.push_back(std::move(link));
        return *this;
    }

    // Create the box (once) with this chain's own gap, or gap when that is -1,
    // append every link and return it.
    BoxSizer* verticalSizer(int gap);
    BoxSizer* horizontalSizer(int gap);
    // The same box wrapped in a sizer item (created once).
    wxSizerItem* verticalItem(int gap, int proportion = 1, int flags = wxEXPAND, int border = 0,
                              wxObject* userData = nullptr);
    wxSizerItem* horizontalItem(int gap, int proportion = 1, int flags = wxEXPAND, int border = 0,
                                wxObject* userData = nullptr);

    BoxSizer* sizer() const { return m_sizer; }
    int orientation() const { return m_orientation; }

private:
    friend class SizerItemSpec;
    BoxSizer* build(int orientation, int gap);
    wxSizerItem* wrap(int orientation, int gap, int proportion, int flags, int border, wxObject* userData);

    int m_gap;
    BoxSizer** m_out;
    BoxSizer* m_sizer = nullptr;
    wxSizerItem* m_item = nullptr;
    int m_orientation = 0;
    // Nested boxes take the orientation of the link's box: a box inside a
    // vertical one is horizontal unless the link says otherwise.
    int m_nestedOrientation = 0;
    std::vector<SizerItemSpec> m_links;

public:
    // Orientation a nested box gets: wxHORIZONTAL, wxVERTICAL, or 0 for the
    // opposite of the box it sits in.
    BoxSpec& nested(int orientation) {
        m_nestedOrientation = orientation;
        return *this;
    }
};

namespace SizerChain {
// Clears wxALIGN_CENTRE_VERTICAL and appends item at the end of box.
void appendToVertical(wxSizer* box, wxSizerItem* item);
// Appends, keeping the flags.
void appendToHorizontal(wxSizer* box, wxSizerItem* item);
// Adds the windows of the chain, in order, to an existing sizer.
void addTo(wxSizer* sizer, const std::vector<SizerItemSpec>& links);
}  // namespace SizerChain

// A new vertical wxBoxSizer holding item (proportion 1, wxEXPAND | wxALL,
// border) becomes the window's sizer; size hints follow. Returns the sizer.
wxSizer* setSingleItemSizer(wxWindow* window, int border, wxSizerItem* item);
// The same with flags wxEXPAND only and the item's border kept.
wxSizer* makeExpandingBoxSizer(wxWindow* window, wxSizerItem* item);
// The chain's vertical box, wrapped with border defaultSpacing, as the
// window's single item.
wxSizer* setChainSizer(wxWindow* window, BoxSpec& chain);

class FlexGridBuilder {
public:
    FlexGridBuilder(int rows, int columns, int verticalGap = -1, int horizontalGap = -1, int growableColumn = -1,
                    int growableRow = -1, wxFlexGridSizer** out = nullptr)
        : m_rows(rows), m_columns(columns), m_verticalGap(verticalGap), m_horizontalGap(horizontalGap),
          m_growableColumn(growableColumn), m_growableRow(growableRow), m_out(out) {}

    FlexGridBuilder& operator<<(SizerItemSpec link) {
        m_links.push_back(std::move(link));
        return *this;
    }

    // Creates the grid (once; a gap of -1 becomes gap), appends the links'
    // window items and returns it.
    wxFlexGridSizer* sizer(int gap);
    void applyGrowable();
    // The item that wraps the grid, created on the first call and kept.
    wxSizerItem* gridItem(int gap, int proportion = 1, int flags = wxEXPAND, int border = 0,
                          wxObject* userData = nullptr);

private:
    int m_rows, m_columns, m_verticalGap, m_horizontalGap, m_growableColumn, m_growableRow;
    wxFlexGridSizer** m_out;
    wxFlexGridSizer* m_sizer = nullptr;
    wxSizerItem* m_item = nullptr;
    std::vector<SizerItemSpec> m_links;
};

// Freezes a window for the scope, unless it is null or being deleted.
class FreezeGuard {
public:
    explicit FreezeGuard(wxWindow* window);
    ~FreezeGuard();
    FreezeGuard(const FreezeGuard&) = delete;
    FreezeGuard& operator=(const FreezeGuard&) = delete;
    wxWindow* window() const { return m_window; }

private:
    wxWindow* m_window = nullptr;
};

bool isWindowOrDescendant(const wxWindow* ancestor, const wxWindow* window);
// Detaches the window from its sizer first when the parent changes.
void reparentWindow(wxWindow* window, wxWindow* newParent);

}  // namespace vorn::gui::wx
