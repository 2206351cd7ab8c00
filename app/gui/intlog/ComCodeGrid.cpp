/*
 * Shows a message's slots as grid rows and lets the user change the code in each one. ComCodeGrid
 * supplies the keyboard handling and the in-place editor and asks its subclass for the option
 * behind a row, while CanStreamGrid answers from the stream held by its model. A message arrives
 * through the handle's setMessage, is cast to a stream and replaces the model's content after an
 * open edit has been dropped. An edit either goes through the picker bound to the option or, as a
 * fixed byte, straight into the option. Closing the editor from its own events is deferred
 * throughout, because the editor is still on the call stack then.
 */
#include "app/gui/intlog/ComCodeGrid.h"

#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/gui/intlog/ComcodeFixedValueEditor.h"
#include "app/gui/tables/ComcodeSelector.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Var.h"
#include "ecu/session/Ecu.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/GridAxis.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>

namespace gw = vorn::gui::wx;
using vorncom::SiteIndex;

bool writeFixedByte(vorncom::Option& option, uint8_t byte, vorncom::ICalibration* cal) {
    // A comm code is stored here as 16 bits, so an option of another width is refused before
    // anything is written.
    if (option.dataRef().size != 2) return false;
    // The byte travels in the code's address part with the literal flag set, which is where
    // currentFixedByte looks for it: 0x5A written here is read back as 0x5A.
    const vorncom::EcuComCode code(byte, uint8_t(vorncom::EcuComCode::kLiteral | 1));
    return qvcore::setRawPayload(option, code.toCc16(), cal);
}

uint8_t currentFixedByte(const vorncom::Option& option, vorncom::ICalibration* cal) {
    if (option.dataRef().size != 2) return 0;
    const uint32_t raw = uint32_t(option.getRaw(SiteIndex::empty(), nullptr, cal).payload());
    const vorncom::EcuComCode code = vorncom::EcuComCode::fromCc16(uint16_t(raw));
    // A result of 0 can mean a literal 0 as well as a code that is no literal.
    return code.isLiteral() ? uint8_t(code.address()) : 0;
}

// ---- ComCodeGrid ----

ComCodeGrid::ComCodeGrid(wxWindow* parent)
    : AbstractModelGrid(parent, new vorn::gui::GridAxisAutoVariable(), wxVSCROLL | wxWANTS_CHARS) {
    // The grid is its own editor factory, so the destructor closes the editor and unregisters
    // before the object goes.
    setEditorFactory(this);
    Bind(wxEVT_SET_FOCUS, &ComCodeGrid::onFocus, this);
    // The viewport takes the keyboard focus for the grid.
    if (viewport()) viewport()->Bind(wxEVT_SET_FOCUS, &ComCodeGrid::onFocus, this);
}

ComCodeGrid::~ComCodeGrid() {
    closeEditor(false);
    setEditorFactory(nullptr);
}

int ComCodeGrid::currentCellRow() const {
    const vorn::ModelIndex current = selection().current();
    return current.isInvalid() ? -1 : current.row();
}

void ComCodeGrid::stepRow(int delta) {
    vorn::Model* m = model();
    const int rows = m ? m->rowCount(vorn::rootIndex()) : 0;
    if (rows <= 0) return;
    const int current = currentCellRow();
    // With 8 rows, row 6 and a delta of 3 give 9, clamped to 7. Without a current cell, a delta of
    // -1 gives 7 and a delta of 1 gives 0.
    const int row = current < 0 ? (delta < 0 ? rows - 1 : 0) : std::clamp(current + delta, 0, rows - 1);
    const vorn::ModelIndex at = selection().current();
    // The column is kept while stepping, so the current cell moves straight up or down.
    const int column = at.isInvalid() ? StreamModelCAN::Channel : at.column();
    vorn::ModelSelection chosen;
    chosen.setCurrent(m->index(row, column, vorn::rootIndex()));
    setSelection(chosen);
    scrollToIndex(chosen.current());
}

void ComCodeGrid::onKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Without a current row Enter falls through to the base class.
        if (currentCellRow() >= 0) {
            beginEditCurrent(0);
            return;
        }
        break;
    case WXK_PAGEUP:
        // The two page keys return at once, so the base class does not handle them a second time.
        stepRow(-1);
        return;
    case WXK_PAGEDOWN:
        stepRow(1);
        return;
    default: break;
    }
    AbstractModelGrid::onKeyDown(event);
}

void ComCodeGrid::onFocus(wxFocusEvent& event) {
    // Skipped so that the toolkit's own focus handling still runs.
    event.Skip();
    vorn::Model* m = model();
    // Gives the keyboard a starting cell but leaves an existing one alone, so it does no harm that
    // both the grid and its viewport call this.
    if (m && currentCellRow() < 0 && m->rowCount(vorn::rootIndex()) > 0) {
        vorn::ModelSelection chosen;
        chosen.setCurrent(m->index(0, StreamModelCAN::Channel, vorn::rootIndex()));
        setSelection(chosen);
    }
}

wxWindow* ComCodeGrid::createEditor(wxWindow* parent, vorn::Model&, const vorn::ModelIndex& index,
                                    const gw::ModelEditorStyle&, vorn::ModelEditorHost*) {
    // Null means that the cell gets no editor: a column other than Channel, no picker available,
    // or no option behind the row.
    if (index.column() != StreamModelCAN::Channel || !ComcodeSelector::isAvailable()) return nullptr;
    vorncom::Option* option = optionAt(index.row());
    if (!option) return nullptr;
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "ComCodeGrid/editor");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* picker = new ComcodeSelector(panel, option->vyn());
    picker->SetFont(GetFont());
    picker->bind(option);
    m_picker = picker;
    sizer->Add(picker, 1, wxEXPAND);
    if (offersFixedValue()) {
        auto* fixed = new gw::Button(panel, "#", wxBU_EXACTFIT);
        fixed->SetName("ComCodeGrid/fixedValue");
        fixed->SetToolTip(vorn::tr("Enter a fixed byte for this slot"));
        // The button may be clicked after the option has gone, so the option is looked up through
        // a guarded pointer at that moment.
        vorn::GuardedPtr<vorncom::Option> target(option);
        fixed->clicked.connect([this, target] {
            if (vorncom::Option* o = target.get()) editFixedValue(o);
        }, this);
        sizer->Add(fixed, 0, wxEXPAND);
    }
    panel->SetSizer(sizer);
    wxWeakRef<wxWindow> alive(panel);
    picker->finished.connect([this, alive] {
        // The signal comes from the picker itself, and closing at once would destroy it while its
        // code still runs. By the time the call is made this editor may already be closed, and the
        // weak reference keeps the call from closing a newer one.
        CallAfter([this, alive] {
            if (alive) closeEditor(true);
        });
    }, picker);
    // Keys the picker does not use reach the grid's own handling.
    panel->Bind(wxEVT_CHAR_HOOK, [this, alive](wxKeyEvent& event) {
        // Escape drops the edit and is not passed on. It is deferred too, since the panel is still
        // handling the key.
        if (event.GetKeyCode() == WXK_ESCAPE) {
            CallAfter([this, alive] {
                if (alive) closeEditor(false);
            });
            return;
        }
        event.Skip();
    });
    return panel;
}

void ComCodeGrid::editFixedValue(vorncom::Option* option) {
    qvcore::ComcodeFixedValueEditor dialog(this, currentFixedByte(*option, calibration()));
    if (dialog.ShowModal() != wxID_OK) return;
    // Only the low byte is kept: 300 is 0x12C and is written as 0x2C, which is 44.
    writeFixedByte(*option, uint8_t(dialog.value() & 0xFF), calibration());
    // Closed without committing, because the byte is already in the option and a commit could put
    // the picker's own value over it.
    CallAfter([this] { closeEditor(false); });
}

// ---- CanStreamGrid ----

CanStreamGrid::CanStreamGrid(wxWindow* parent) : ComCodeGrid(parent), m_model(new StreamModelCAN) {
    SetName("StreamGridCAN");
    const wxColour background = GetBackgroundColour();
    m_model->setBackground(vorn::packRgba(vorn::ColourRgba{background.Red(), background.Green(), background.Blue(), 255}));
    setModel(m_model.get());
    createHeaderView();
    contextMenu.connect([this](int, int) { showMenu(); }, this);
}

CanStreamGrid::~CanStreamGrid() {
    // Done here and not left to the base destructor: by then the model and this class's optionAt
    // and calibration are gone.
    closeEditor(false);
    detachModel();
}

void CanStreamGrid::setStream(vorncom::ICalibration* owner, IVynItemStream* stream) {
    // An open editor is bound to an option of the old stream, and the selection holds its rows, so
    // both go before the stream is exchanged.
    closeEditor(false);
    clearSelection();
    m_model->setStream(owner, stream);
    // The header follows the model's change signal, not its reset.
    m_model->notifyAllChanged();
    const int columns = m_model->columnCount(vorn::rootIndex());
    static const float kFour[] = {0.08f, 0.39f, 0.39f, 0.14f};
    static const float kThree[] = {0.08f, 0.46f, 0.46f};
    static const float kTwo[] = {0.08f, 0.92f};
    // The column count follows the stream. Each table adds up to 1: four columns take 8, 39, 39
    // and 14 percent of the width.
    const float* fractions = columns == 4 ? kFour : columns == 3 ? kThree : kTwo;
    columnAxis()->setCount(columns);
    columnAxis()->setRelativeSizes(fractions, unsigned(std::min(columns, 4)));
    relayout();
    Refresh();
}

CanStreamGridHandle::CanStreamGridHandle(wxWindow* parent) : m_grid(new CanStreamGrid(parent)) {}

void CanStreamGridHandle::setMessage(vorncom::Ecu*, CANTeleMsg* message) {
    // The grid may have been destroyed with its parent window, in which case the weak reference is
    // null and the call does nothing. The ECU is not used, because the message brings its own
    // calibration.
    if (m_grid) m_grid->setMessage(message);
}

void CanStreamGrid::setMessage(CANTeleMsg* message) {
    // Null or a message of another kind fails the cast, which empties the grid.
    auto* stream = dynamic_cast<CanTeleMessage*>(message);
    setStream(stream ? stream->calibration() : nullptr, stream);
}

vorncom::Option* CanStreamGrid::optionAt(int row) const {
    IVynItemStream* stream = m_model->stream();
    return stream && row >= 0 && row < stream->size() ? stream->item(row) : nullptr;
}

bool CanStreamGrid::offersFixedValue() const {
    IVynItemStream* stream = m_model->stream();
    return stream && stream->fixedValuesAllowed();
}

void CanStreamGrid::copyMessage() {
    IVynItemStream* stream = m_model->stream();
    if (!stream) return;
    wxClipboardLocker locker;
    if (!locker) return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(stream->toXml()));
}

bool CanStreamGrid::pasteMessage() {
    IVynItemStream* stream = m_model->stream();
    if (!stream) return false;
    wxString text;
    {
        // The inner block closes the clipboard again before the text is applied to the message.
        wxClipboardLocker locker;
        if (!locker || !wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT))) return false;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data)) return false;
        text = data.GetText();
    }
    const bool pasted = stream->fromXml(vorn::String(text));
    // Repainted whether or not the text was accepted.
    Refresh();
    return pasted;
}

void CanStreamGrid::showMenu() {
    wxMenu menu;
    const int copyId = wxWindow::NewControlId(), pasteId = wxWindow::NewControlId();
    menu.Append(copyId, vorn::tr("Copy Message"));
    menu.Append(pasteId, vorn::tr("Paste Message"));
    menu.Enable(copyId, m_model->stream() != nullptr);
    menu.Enable(pasteId, m_model->stream() != nullptr);
    // Dismissing the menu gives an id that matches neither entry, so nothing runs.
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    if (chosen == copyId) copyMessage();
    if (chosen == pasteId) pasteMessage();
    wxWindow::UnreserveControlId(copyId);
    wxWindow::UnreserveControlId(pasteId);
}
