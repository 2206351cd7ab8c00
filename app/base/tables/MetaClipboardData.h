#pragma once
// The clipboard content of map and table views: a block of real values with
// the weighted selection that chose them, in two forms. The private form is
// the binary archive (raw little-endian values, no tags): a version word,
// the block and the selection. The text form is the block's selected box as
// tab-separated values, one line per row ending in "\r\n". Pasting writes the
// block into a model either cell for cell at one target site or stretched
// over the target selection with bilinear interpolation, scaled by both
// selections' weights.
//
// The block and its selection are kept in the coordinates of the view that
// copied (as the user saw them), and a paste reads them in the coordinates of
// the view that pastes; the text form is therefore what the copying view
// showed.
//
// Window-free: the views wrap it in the toolkit's data object and do the
// clipboard calls. GUI thread only.

#include "app/base/tables/WeightedSelection.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AbstractMetaObjectModelProxy;
class IMetaObjectModel;

class MetaClipboardData {
public:
    // The name under which the private format is registered.
    static const wchar_t* const kFormatName;
    // The version written; a newer one is not read.
    static constexpr int32_t kVersion = 0;
    // The write flags of pasted sites (the "pasted" site state).
    static constexpr int kPasteFlags = 4;

    enum class ReadResult {
        Read,          // the content was replaced
        NewerVersion,  // a version this program does not know: nothing changed
        Malformed,     // short or inconsistent bytes: nothing changed
    };

    // Empty block and selection (for paste).
    MetaClipboardData();
    // The view's selection and the proxy's real values of every site.
    MetaClipboardData(const AbstractMetaObjectModelProxy& proxy, const WeightedSelection& viewSelection);

    uint32_t columns() const { return m_columns; }
    uint32_t rows() const { return m_rows; }
    const std::vector<float>& values() const { return m_values; }
    // 0 outside the block.
    float valueAt(int row, int column) const;
    const WeightedSelection& selection() const { return m_selection; }

    // The private form (built once and kept until the content changes).
    const std::string& bytes() const;
    // Reads the private form; anything but Read leaves the content as it was
    // (error, when given, then says why).
    ReadResult setBytes(const void* data, std::size_t length, vorn::String* error = nullptr);

    // The text form.
    const vorn::String& text() const;
    std::string textUtf8() const;
    // Cells that parse as numbers become selected values, the others stay 0
    // and unselected; the block is as wide as the longest line, and trailing
    // lines without cells are dropped.
    void setText(const vorn::String& text);

    // The box of the selected indexes (a whole column spans every row of the
    // block, a whole row every column; the invalid index is skipped); the
    // minimums INT_MAX when nothing is selected.
    WeightedSelection::Box selectedBox() const;

    // Writes the block into the model at the target selection (in the model's
    // coordinates) as one change batch and one undo step; targetProxy, when
    // given, is the pasting view's proxy, whose orientation the block is read
    // in. Returns the number of sites written; nothing happens when either
    // selection is empty.
    int pasteInto(IMetaObjectModel& model, const WeightedSelection& target,
                  const AbstractMetaObjectModelProxy* targetProxy) const;
    // The same at a selection of a view's rows and columns as its proxy shows
    // them: the block lands with the shape it has on screen.
    int pasteIntoView(AbstractMetaObjectModelProxy& proxy, const WeightedSelection& viewSelection) const;

private:
    void invalidateCaches();
    int pointPaste(IMetaObjectModel& model, const vorn::ModelIndex& target,
                   const AbstractMetaObjectModelProxy* targetProxy) const;
    int stretchedPaste(IMetaObjectModel& model, const WeightedSelection& target, uint32_t orientation) const;

    WeightedSelection m_selection;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<float> m_values;
    mutable std::string m_bytes;
    mutable bool m_bytesBuilt = false;
    mutable vorn::String m_text;
    mutable bool m_textBuilt = false;
};
