/*
 * Shows the log list as a table with one row per slot, the rate in column 0 and the channel in
 * column 1, and turns user commands into edits of that list. The slots live in the channel object
 * that setSetup hands to the model; the grid itself keeps the selection and the text of the last
 * refused paste. Insertion and paste take their row from the cursor through insertionRow and move
 * the cursor on afterwards. The other edits work on the selected rows or the whole list and
 * repaint.
 */
#include "app/gui/intlog/InternalLoggingGrid.h"

#include "app/base/intlog/InternalLoggingList.h"
#include "app/base/workspace/ViewItem.h"
#include "app/gui/workspace/ViewsPanel.h"

#include "ecu/definition/ICalibration.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/NameListClipboardData.h"
#include "framework/gui/grids/GridAxis.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <set>

namespace gw = vorn::gui::wx;

namespace {

constexpr int kGreyTextColour = 17;
constexpr int kWindowTextColour = 8;

intlog::Rgba rgba(const wxColour& c) { return {c.Red(), c.Green(), c.Blue(), c.Alpha()}; }

}  // namespace

InternalLoggingGrid::InternalLoggingGrid(wxWindow* parent)
    : ModelGrid(parent, wxVSCROLL | wxHSCROLL), m_model(new InternalLoggingModel) {
    SetName(wxT("grid"));
    takeThemeColours();
    setModel(m_model.get());
    setEditorFactory(this);
    columnAxis()->setDefaultSize(float(gw::scaleInt(this, 90)));
}

InternalLoggingGrid::~InternalLoggingGrid() {
    // The editor, the factory pointer and the model are given up here because the base grid
    // outlives this class's members: m_model is released before the base destructor runs.
    closeEditor(false);
    setEditorFactory(nullptr);
    detachModel();
}

wxWindow* InternalLoggingGrid::createEditor(wxWindow* parent, vorn::Model&, const vorn::ModelIndex& index,
                                            const gw::ModelEditorStyle&, vorn::ModelEditorHost*) {
    IInternalLoggingChannel* s = setup();
    // A row outside the slots gets no editor, so a stale index after a change of set-up does no
    // harm to the slot lookup below.
    if (!s || index.row() < 0 || index.row() >= s->slotCount()) return nullptr;
    vorncom::ComType* object = index.column() == 0 ? s->rateObject(index.row()) : s->slotObject(index.row());
    if (!object) return nullptr;
    return CreateComTypeEditor(object, parent, vorncom::SiteIndex::empty(), this, 0, vorn::String(), wxBORDER_NONE);
}

void InternalLoggingGrid::editFinished(bool cancelled) {
    // The editor wrote its value itself; the grid only closes it.
    CallAfter([this, cancelled] { closeEditor(!cancelled); });
}

void InternalLoggingGrid::takeThemeColours() {
    m_model->setColours(rgba(gw::themeColour(kWindowTextColour)), rgba(gw::themeColour(kGreyTextColour)));
}

void InternalLoggingGrid::setSetup(IInternalLoggingChannel* setup) {
    // The selection goes first because its indices refer to the rows of the previous set-up.
    // Passing null is allowed and leaves the grid without slots.
    clearSelection();
    takeThemeColours();
    m_model->setSetup(setup);
    relayout();
    Refresh();
}

int InternalLoggingGrid::insertionRow() {
    IInternalLoggingChannel* s = setup();
    if (!s) return -1;
    const int current = currentRow();
    // A valid cursor wins even when its slot is filled: with the cursor on row 5 of 32 the result
    // is 5, and with no cursor the first empty row is looked up.
    if (current >= 0 && current < s->slotCount()) return current;
    return intlog::firstEmptyRow(*s);
}

bool InternalLoggingGrid::moveToNextRow(int row) {
    IInternalLoggingChannel* s = setup();
    // With 32 slots, row 31 gives false because 32 is past the end, while row -1 is accepted and
    // selects row 0.
    if (!s || row + 1 >= s->slotCount() || row + 1 < 0) return false;
    selectRows({row + 1});
    return true;
}

std::vector<int> InternalLoggingGrid::selectedRows() const {
    // Both cells of a row are usually selected, so the set folds them into one: cells (3,0), (3,1)
    // and (1,1) give rows 1 and 3.
    std::set<int> rows;
    const int count = setup() ? setup()->slotCount() : 0;
    for (const vorn::ModelIndex& index : selection())
        if (index.row() >= 0 && index.row() < count) rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

void InternalLoggingGrid::selectRows(const std::vector<int>& rows) {
    vorn::ModelSelection chosen;
    for (int row : rows) {
        chosen.add(m_model->index(row, 0, vorn::ModelIndex()));
        chosen.add(m_model->index(row, 1, vorn::ModelIndex()));
    }
    // The cursor lands on the channel cell of the first row given, which makes that row the next
    // insertionRow.
    if (!rows.empty()) chosen.setCurrent(m_model->index(rows.front(), 1, vorn::ModelIndex()));
    setSelection(chosen);
}

bool InternalLoggingGrid::insertObject(const vorn::String& channel) {
    IInternalLoggingChannel* s = setup();
    const int row = insertionRow();
    if (!s || row < 0 || !intlog::insertChannel(*s, row, channel)) return false;
    // The result is ignored because the insertion has already succeeded; on the last row there is
    // simply nowhere further to go.
    moveToNextRow(row);
    return true;
}

void InternalLoggingGrid::copy() {
    IInternalLoggingChannel* s = setup();
    if (!s) return;
    const intlog::LogListCopy copied = intlog::copyRows(*s, selectedRows());
    wxClipboardLocker locker;
    // The locker is false when the clipboard could not be opened; otherwise it closes it on
    // leaving the method.
    if (!locker) return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new gw::NameListClipboardData(copied.names, copied.json));
}

bool InternalLoggingGrid::paste() {
    // Cleared first, so that a caller does not report the refusal of an earlier paste.
    m_pasteError.clear();
    IInternalLoggingChannel* s = setup();
    const int first = insertionRow();
    if (!s || first < 0) return false;
    wxClipboardLocker locker;
    if (!locker) return false;
    bool offeredText = false;
    if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject text;
        if (wxTheClipboard->GetData(text)) {
            offeredText = !text.GetText().empty();
            const intlog::LoggedPaste paste = intlog::readLoggedPaste(vorn::toStdString(text.GetText()));
            // Recognised text settles the paste, even when it holds an error. Other text falls
            // through to the two name list formats below.
            if (paste.recognised) {
                if (!paste.error.empty()) {
                    m_pasteError = paste.error;
                    return false;
                }
                wxWindowUpdateLocker frozen(this);
                const int written = intlog::pasteSlots(*s, paste.slots, first);
                // The cursor ends on the last row written: three slots pasted from row 4 select
                // row 6.
                if (written > 0) selectRows({first + written - 1});
                Refresh();
                return written > 0;
            }
        }
    }
    // A parameter list dragged from the program's views and copied.
    const vorn::String listFormat(vorn::ViewItemParameterList::kDragFormat);
    vorn::ComponentDragData drag;
    drag.setFormatData(listFormat, {});
    if (wxTheClipboard->IsSupported(wxDataFormat(listFormat)) && wxTheClipboard->GetData(drag)) {
        std::vector<vorn::String> dragged;
        drag.values(listFormat, dragged);
        if (!dragged.empty()) return insertNames(dragged);
    }
    gw::NameListClipboardData names;
    if (!wxTheClipboard->IsSupported(names.privateFormat()) || !wxTheClipboard->GetData(names) ||
        names.names().empty()) {
        // The message needs text on the clipboard; an empty clipboard or one holding other data
        // fails silently.
        if (offeredText) m_pasteError = vorn::tr("The clipboard holds no log list to paste.");
        return false;
    }
    return insertNames(names.names());
}

bool InternalLoggingGrid::insertNames(const std::vector<vorn::String>& channels) {
    // The caller must have checked that there is a set-up, as paste does.
    IInternalLoggingChannel* s = setup();
    wxWindowUpdateLocker frozen(this);
    vorncom::ICalibration* calibration = s->calibration();
    if (calibration) calibration->beginChanges();
    bool any = false;
    // Names the working definition does not have are skipped.
    for (const vorn::String& name : channels)
        if (s->findChannel(name)) any |= insertObject(name);
    if (calibration) calibration->endChanges();
    Refresh();
    return any;
}

bool InternalLoggingGrid::deleteSelection() {
    IInternalLoggingChannel* s = setup();
    if (!s) return false;
    const std::vector<int> rows = selectedRows();
    intlog::clearRows(*s, rows);
    Refresh();
    // True means that rows were selected, not that they held anything.
    return !rows.empty();
}

void InternalLoggingGrid::setRateOfSelection(const vorn::String& text) {
    if (IInternalLoggingChannel* s = setup()) {
        wxWindowUpdateLocker frozen(this);
        intlog::setRateOfRows(*s, selectedRows(), text);
    }
    Refresh();
}

void InternalLoggingGrid::clearDuplicates() {
    if (IInternalLoggingChannel* s = setup()) {
        wxWindowUpdateLocker frozen(this);
        intlog::clearDuplicates(*s);
    }
    Refresh();
}

void InternalLoggingGrid::sortByRate() {
    if (IInternalLoggingChannel* s = setup()) intlog::sortByRate(*s);
    Refresh();
}
