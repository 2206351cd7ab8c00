#pragma once
// Column widths kept in settings and saved views. The positional form (the
// n-th stored width belongs to the n-th column) and the tagged form (each
// width belongs to the column whose model header carries that tag, so widths
// survive columns being added, removed or reordered) are both written
// through an Archive and wrapped as settings properties whose value is the
// archive's XML text. Device-independent widths use the window's integer DPI
// percent. GUI thread only.

#include "framework/core/Archive.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"

#include <map>
#include <memory>

namespace vorn::gui::wx {

class AbstractGrid;
class AbstractModelGrid;

// px <-> dp at a DPI scale percent; a percent of 0 counts as 100.
double pixelsToDp(double px, int scalePercent);
double dpToPixels(double dp, int scalePercent);

// Writes or reads the positional element, by the archive's direction, at
// the grid's own DPI scale or at the one given.
void archiveColumnWidths(Archive& archive, const String& element, AbstractGrid& grid);
void archiveColumnWidths(Archive& archive, const String& element, AbstractGrid& grid, int scalePercent);

// A settings property called name whose value is the XML text holding the
// grid's "cols" element. A text that does not read is ignored.
std::shared_ptr<SettingsProperty> GridColumnsSetting(AbstractGrid& grid, const String& name);

}  // namespace vorn::gui::wx

namespace vorn {

class TaggedGridColumnWidths {
public:
    // Tag -> width in pixels, ordered by tag.
    std::map<int, float> widths;

    // The column's tag: the model's header value (role 12) of the column as
    // an int of at least 0; -1 for a column without one.
    static int columnTag(gui::wx::AbstractModelGrid& grid, int column);

    // map[tag] = the width of every tagged column; other entries stay.
    void capture(gui::wx::AbstractModelGrid& grid);
    // Every tagged column whose tag is in the map gets its width.
    void apply(gui::wx::AbstractModelGrid& grid);
    // Saving an empty map writes nothing; loading merges the stored widths
    // (later entries win) and applies them.
    void archive(Archive& archive, const String& element, gui::wx::AbstractModelGrid& grid);

    // The same wrapping as GridColumnsSetting for the "tagged_cols" element.
    static std::shared_ptr<SettingsProperty> settings(const String& name, gui::wx::AbstractModelGrid* grid);
};

}  // namespace vorn
