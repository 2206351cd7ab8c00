#pragma once
// The log list grid of the internal logging set-up window: the slots with
// their rates and channels, insertion at the cursor, cut, copy and paste
// through the clipboard (the JSON "logged" text with the names beside it),
// the rate of the selected rows, clearing duplicates and the sort by rate.
// Every change is a write to the working copy, so the window's undo history
// records it.

#include "app/base/intlog/InternalLoggingModel.h"
#include "app/gui/tables/ComTypeEditor.h"

#include "framework/core/GuardedPtr.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <vector>

// Its own editor factory: a rate cell edits the rate slot's object with the
// standard value editor, a channel cell the slot's object with the comm-code
// selector; cells without an object have no editor.
class InternalLoggingGrid : public vorn::gui::wx::ModelGrid,
                            public vorn::gui::wx::ModelEditorFactory,
                            public IEditorChangeNotify {
public:
    explicit InternalLoggingGrid(wxWindow* parent);
    ~InternalLoggingGrid() override;

    void setSetup(IInternalLoggingChannel* setup);
    IInternalLoggingChannel* setup() const { return m_model->setup(); }
    InternalLoggingModel* logModel() const { return m_model.get(); }

    // The current row when there is one, else the first empty row; -1 when
    // neither exists.
    int insertionRow();
    // Makes row + 1 current and selected; false past the last row.
    bool moveToNextRow(int row);
    // The selected rows, sorted, each once.
    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);

    bool insertObject(const vorn::String& channel);
    void copy();
    // What the last paste refused, or empty.
    bool paste();
    const vorn::String& pasteError() const { return m_pasteError; }
    bool deleteSelection() override;
    void setRateOfSelection(const vorn::String& text);
    void clearDuplicates();
    void sortByRate();

    wxWindow* createEditor(wxWindow* parent, vorn::Model& model, const vorn::ModelIndex& index,
                           const vorn::gui::wx::ModelEditorStyle& style, vorn::ModelEditorHost* host) override;
    void editFinished(bool cancelled) override;

private:
    void takeThemeColours();
    // Inserts the named channels from the insertion row on, in one batch.
    bool insertNames(const std::vector<vorn::String>& channels);

    vorn::RCPtr<InternalLoggingModel> m_model;
    vorn::String m_pasteError;
};
