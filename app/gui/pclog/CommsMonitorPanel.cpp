/*
 * Shows the records of one capture in a scrolled list and keeps that view in step with a capture
 * that may still be growing. An opened file takes precedence over the live capture, and
 * bindCapture must run after that choice changes so that the list, the change counter and the bars
 * follow. Growth is found by polling: the animation timer calls refreshIfChanged, which compares
 * change counters. The two scroll bars hold the scroll position, and the panel passes it on to the
 * list and, for sideways scrolling, to the header.
 */
#include "app/gui/pclog/CommsMonitorPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/core/StatusMessages.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/pclog/CaptureExport.h"
#include "app/gui/pclog/CommsLogPanel.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/services/capture/CaptureExport.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Set by the constructor and cleared by the destructor, so it doesn't own the panel. Null means
// that no process monitor exists.
CommsMonitorPanel* g_monitor = nullptr;

// Both bars bind every type listed here. Thumb tracking is among them, so the list moves during a
// drag and not just on release.
const wxEventTypeTag<wxScrollEvent> kScrollTypes[] = {wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
                                    wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
                                    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

// Null when the application's settings object is not a UserSettings; both folder methods check for
// that.
UserSettings* userSettings() { return dynamic_cast<UserSettings*>(gw::appSettingsObject()); }

}  // namespace

CommsMonitorPanel* CommsMonitorPanel::instance(wxWindow* parent) {
    // Nothing is assigned here because the constructor, with its default processMonitor of true,
    // stores the new panel in g_monitor itself.
    if (!g_monitor) return new CommsMonitorPanel(parent);
    adoptView(g_monitor, parent);
    return g_monitor;
}

CommsMonitorPanel* CommsMonitorPanel::existing() { return g_monitor; }

// One monitor per process: the view registry's creator hands out the one.
CALVIX_REGISTER(vorn::registerView(typeid(CommsMonitorPanel), String("CommsTracePane"),
                                   [](wxWindow* parent) -> wxWindow* { return CommsMonitorPanel::instance(parent); }));

// With processMonitor false the panel works the same way but stays out of g_monitor, so instance()
// and existing() don't return it. The child controls have to exist before the calls at the end,
// which size the columns and bind the capture.
CommsMonitorPanel::CommsMonitorPanel(wxWindow* parent, bool processMonitor)
    : AppViewPanel(parent, wxString("qvpanel")) {
    if (processMonitor) g_monitor = this;
    m_lastRefresh = now();
    // Without a timer the panel still works, but nothing calls refreshIfChanged on its own.
    if (RefCountedGuardedPtr<gw::AnimTimer> timer = gw::AnimTimer::instance())
        m_animConnection = timer->tick.connect([this] { refreshIfChanged(); }, this);

    m_header = new gw::HeaderView(this);
    // Multiplying before dividing keeps the integer result close: a character height of 15 gives
    // 60 / 3 = 20 pixels.
    m_header->SetMaxSize(wxSize(-1, GetCharHeight() * 4 / 3));
    m_list = new CommsLogPanel(this);
    // Header and list share one columns model, which belongs to the list, so a width has a single
    // place where it is kept.
    m_header->setModel(&m_list->columnsModel());

    m_horizontal = new gw::ScrollBar(this, wxHORIZONTAL);
    m_vertical = new gw::ScrollBar(this, wxVERTICAL);
    for (const wxEventTypeTag<wxScrollEvent>& type : kScrollTypes) {
        m_horizontal->Bind(type, &CommsMonitorPanel::onHorizontalScroll, this);
        m_vertical->Bind(type, &CommsMonitorPanel::onVerticalScroll, this);
    }
    for (gw::ScrollBar* bar : {m_horizontal, m_vertical}) {
        bar->setEventSource(this);
        // A click on a bar would otherwise leave the keyboard focus there; it is handed back to
        // the panel.
        bar->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { SetFocus(); });
    }
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip lets the list's own size handling run as well. The bars need updating because the
        // rows per page and the visible width both come from the list's size.
        event.Skip();
        updateScrollBars();
    });

    // Consolas where it is installed; the toolkit's fixed-pitch face takes
    // its place when it is not.
    wxFont font(wxSize(8, 14), wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                wxString("Consolas"));
    // A font request can be met with a substitute face, so a valid font is not enough. Column
    // widths are counted in characters, which needs a fixed pitch.
    if (!font.IsOk() || !font.IsFixedWidth())
        font = wxFont(wxSize(8, 14), wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
    m_list->SetFont(font);

    // Fills the square where the two bars meet, so that the horizontal bar ends where the vertical
    // one begins.
    auto* corner = new gw::Panel(this);
    corner->SetBackgroundColour(GetBackgroundColour());
    corner->SetMinSize(wxSize(m_vertical->GetBestSize().x, m_horizontal->GetBestSize().y));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_header, 0, wxEXPAND);
    column->Add(m_list, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(column, 1, wxEXPAND);
    top->Add(m_vertical, 0, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_horizontal, 1, wxEXPAND);
    bottom->Add(corner, 0);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(top, 1, wxEXPAND);
    main->Add(bottom, 0, wxEXPAND);
    SetSizer(main);

    applyColumnWidths();
    // Connected after the initial widths are set. From here on a resize of a header column is
    // written back to the columns model.
    m_resizeConnection = m_header->columnResized.connect([this](int index, int width) { onColumnResized(index, width); },
                                                         this);
    // Comes last because it uses the list and both bars.
    bindCapture();
}

// Both connected lambdas hold a bare this, so they are cut off before the members go. The
// comparison keeps a monitor made with processMonitor false from clearing the pointer to the
// process's one.
CommsMonitorPanel::~CommsMonitorPanel() {
    m_animConnection.disconnect();
    m_resizeConnection.disconnect();
    if (g_monitor == this) g_monitor = nullptr;
}

void CommsMonitorPanel::setClock(std::function<int64_t()> nowMs) {
    m_nowMs = std::move(nowMs);
    // The last refresh is taken again from the new clock, since two clocks need not share a zero
    // point. With an old value of 900000 and a new clock starting at 0, the difference would be
    // negative and refreshIfChanged would hold back until the clock caught up.
    m_lastRefresh = now();
}

int64_t CommsMonitorPanel::now() const {
    if (m_nowMs) return m_nowMs();
    // The steady clock never runs backwards, so a change of the system time can't stall or hurry
    // the refreshes.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Opening a file hides the live capture without ending it. May return null when there is neither,
// which the callers here check for.
std::shared_ptr<vcap::File> CommsMonitorPanel::currentCapture() const {
    if (m_opened) return m_opened;
    return commsCapture().file;
}

String CommsMonitorPanel::defaultTitle() { return tr("Comms Monitor"); }

// The text is kept beside its parsed form so that the filter property gives back exactly what was
// entered.
void CommsMonitorPanel::setFilter(const String& text) {
    m_filterText = text;
    m_filter = parseCommsFilter(text);
}

void CommsMonitorPanel::openCapture(const String& path) {
    vcap::File::Options options;
    options.mode = vcap::File::ModeRead;
    options.path = path;
    // The file is constructed before any member changes. If that throws, m_opened and m_openedPath
    // still belong together and describe the earlier capture.
    auto file = std::make_shared<vcap::File>(options);
    m_opened = std::move(file);
    m_openedPath = path;
    bindCapture();
}

// With m_opened empty, currentCapture falls back to the live capture, and bindCapture puts that
// one on show.
void CommsMonitorPanel::closeCapture() {
    m_opened.reset();
    m_openedPath.clear();
    bindCapture();
}

void CommsMonitorPanel::bindCapture() {
    std::shared_ptr<vcap::File> capture = currentCapture();
    // Recording the counter here marks the present contents as seen, so the timer doesn't refresh
    // again for them. It has to be read before the pointer is moved into the list below.
    m_lastChange = capture ? capture->changeCounter() : 0;
    m_list->setCapture(std::move(capture));
    updateScrollBars();
    m_horizontal->SetThumbPosition(m_horizontal->GetThumbPosition());
    updateScrollBars();
}

// A change is marked as seen only once it is about to be drawn. While the panel is hidden, or too
// soon after the last refresh, the method leaves m_lastChange alone, so the change stays pending
// and a later tick picks it up.
void CommsMonitorPanel::refreshIfChanged() {
    if (!isShownWithAncestors(this)) return;
    const std::shared_ptr<vcap::File> capture = currentCapture();
    const uint32_t change = capture ? capture->changeCounter() : 0;
    // Tests for a difference, not for growth, so a counter that has become smaller also counts as
    // a change.
    if (change == m_lastChange) return;
    const int64_t at = now();
    // Limits how often a busy capture redraws. After a refresh at 1000 ms, ticks at 1030 and 1050
    // return here and one at 1051 goes through.
    if (at - m_lastRefresh <= kRefreshIntervalMs) return;
    m_lastChange = change;
    // The bars go first because they set the list's top row, which the refresh then draws.
    updateScrollBars();
    m_list->refresh();
    m_lastRefresh = at;
}

void CommsMonitorPanel::updateScrollBars() {
    updateVerticalScrollBar();
    updateHorizontalScrollBar();
}

void CommsMonitorPanel::updateVerticalScrollBar() {
    // At least one row, so that the bar never gets an empty page when the list is too small to
    // show a row.
    const int rowsPerPage = std::max(1, m_list->rowsPerPage());
    const std::shared_ptr<vcap::File> capture = m_list->capture();
    const int64_t count = capture ? capture->recordCount() : 0;
    // The position and the end state are read before SetScrollbar gives the bar its new range;
    // they describe where the user was in the old one.
    const CommsScrollState state =
        commsVerticalScroll(rowsPerPage, count, m_vertical->GetThumbPosition(), m_vertical->isAtEnd());
    m_vertical->SetScrollbar(state.position, rowsPerPage, state.range, rowsPerPage);
    m_list->setTopRow(state.topRow());
}

void CommsMonitorPanel::updateHorizontalScrollBar() {
    // The model's widths are in characters and the bar works in pixels: 80 characters of 8 pixels
    // make a total of 640.
    const int total = int(m_list->columnsModel().totalWidth() * m_list->charWidth());
    const int page = std::max(1, m_list->GetClientSize().x);
    // When everything fits, range and page are equal and the thumb goes to 0, so nothing can be
    // scrolled. Otherwise, with a total of 640 and a page of 500, the position can run from 0 to
    // 140.
    if (total < page)
        m_horizontal->SetScrollbar(0, page, page, page);
    else
        m_horizontal->SetScrollbar(m_horizontal->GetThumbPosition(), page, total, page);
    m_list->setHorizontalOffset(m_horizontal->GetThumbPosition());
}

// Carries widths from the model to the header. The flag makes onColumnResized ignore signals
// raised meanwhile; otherwise rounded pixel widths could be written back over the model's
// fractional ones.
void CommsMonitorPanel::applyColumnWidths() {
    m_settingWidths = true;
    const int columns = int(m_list->columnsModel().entries().size());
    for (int i = 0; i < columns; ++i) m_header->setColumnWidth(i, m_list->columnWidth(i));
    m_settingWidths = false;
}

void CommsMonitorPanel::onColumnResized(int index, int width) {
    if (m_settingWidths) return;
    // Turns pixels back into characters and keeps the fraction: 100 pixels at 8 per character are
    // stored as 12.5.
    m_list->columnsModel().setWidth(index, double(width) / double(m_list->charWidth()));
    m_list->refresh();
    updateHorizontalScrollBar();
}

void CommsMonitorPanel::onHorizontalScroll(wxScrollEvent&) {
    const int position = m_horizontal->GetThumbPosition();
    // Header and list get the same offset, which keeps the titles above their columns. Update then
    // paints at once instead of waiting for the next paint event, so a drag stays smooth.
    m_header->setScrollOffset(position);
    m_list->setHorizontalOffset(position);
    Refresh();
    Update();
}

void CommsMonitorPanel::onVerticalScroll(wxScrollEvent&) { m_list->setTopRow(m_vertical->GetThumbPosition()); }

// Handles vertical positions with the panel's own bar and leaves other orientations to the base
// class. updateScrollBars brings the position into line with the record count and hands the
// resulting top row to the list.
void CommsMonitorPanel::SetScrollPos(int orientation, int position, bool refresh) {
    if (orientation != wxVERTICAL) {
        AppViewPanel::SetScrollPos(orientation, position, refresh);
        return;
    }
    m_vertical->SetThumbPosition(position);
    updateScrollBars();
    if (refresh) {
        m_list->refresh();
        m_list->Update();
    }
}

String CommsMonitorPanel::traceFolder() const {
    UserSettings* settings = userSettings();
    return settings ? settings->lastCommsTraceFolder : String();
}

void CommsMonitorPanel::storeTraceFolder(const String& folder) {
    UserSettings* settings = userSettings();
    if (!settings) return;
    // Set before saving, so the folder is remembered for the running session even when the save
    // fails.
    settings->lastCommsTraceFolder = folder;
    try {
        settings->save();
    } catch (const std::exception&) {
        // The folder is a convenience; the file goes on as chosen.
    }
}

void CommsMonitorPanel::openCaptureDialog() {
    gw::FileDialog dialog(this, tr("Load Trace"), traceFolder(), String(), tr("Capture (*.vcap)|*.vcap"),
                          wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return;
    // Stored before the file is opened, so the next dialog starts in the chosen folder even if
    // this file can't be read.
    storeTraceFolder(choice.directory);
    try {
        openCapture(choice.paths.front());
    } catch (const std::runtime_error& e) {
        appErrorBox(tr("Could not open the capture file:") + "\n" + vorn::exceptionText(e), wxOK, this);
    }
}

void CommsMonitorPanel::saveOrExport(bool exportAsText) {
    // The local shared pointer keeps this capture alive through the modal dialog, even if the
    // panel turns to another one meanwhile.
    const std::shared_ptr<vcap::File> capture = currentCapture();
    if (!capture) return;
    const String title = exportAsText ? tr("Export Trace") : tr("Save Trace");
    const String wildcard =
        exportAsText ? tr("HTML (*.htm;*.html)|*.htm;*.html|Text (*.txt)|*.txt") : tr("Capture (*.vcap)|*.vcap");
    gw::FileDialog dialog(this, title, traceFolder(), String(), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                          wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return;
    storeTraceFolder(choice.directory);
    const String path = choice.paths.front();
    try {
        if (exportAsText) {
            // The chosen name decides the format, not the filter picked in the dialog. Lower case
            // makes "TRACE.HTM" count as HTML; any other extension, or none, gives text.
            const String extension = String(wxFileName(path).GetExt()).Lower();
            std::unique_ptr<vcap::Exporter> exporter;
            if (extension == "htm" || extension == "html")
                exporter = std::make_unique<vcap::HtmlExporter>(*capture, path);
            else
                exporter = std::make_unique<vcap::TxtExporter>(*capture, path);
            ExportCapture(std::move(exporter));
        } else {
            capture->saveCopy(path);
        }
    } catch (const std::runtime_error& e) {
        appErrorBox(String("Could not save:\r\n") + vorn::exceptionText(e), wxOK, this);
    }
}

void CommsMonitorPanel::clearLiveCapture() {
    // Acts on the live capture even while an opened file is shown; the opened file is not touched.
    if (const std::shared_ptr<vcap::File>& live = commsCapture().file) live->reset();
    updateScrollBars();
}

void CommsMonitorPanel::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    // The accessors can outlive the panel. They test this guarded pointer before they touch a
    // member, and answer with an empty text or do nothing once the panel is gone.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    using TextAccessor = PropertyAccessor<std::function<String()>, std::function<void(const String&)>>;
    auto text = [&](const char* key, const String& label, const String& help, std::function<String()> get,
                    std::function<void(const String&)> set) {
        model.addProperty(RCPtr<Property>(new Property2<TextAccessor, StringPropertyPolicy>(
            makePropertyDescription(String(key), label, help), StringPropertyPolicy(PropertyPolicy::SaveIfChanged),
            TextAccessor{std::move(get), std::move(set)})));
    };
    text(
        "filter", tr("Filter"),
        tr("Enables comms traffic filtering.\nSemicolon separated list of filters.\nEach filter should have matching "
           "bytes defined in hex.Bytes should be separated by spaces.\n* is a wildcard byte."),
        [this, alive] { return alive ? m_filterText : String(); },
        [this, alive](const String& value) {
            if (alive) setFilter(value);
        });
    text(
        "open_log_filename", tr("Open Log Filename"),
        tr("Filename of currently open log file (if any).  Will be blank for capture session."),
        [this, alive] { return alive && m_opened ? m_openedPath : String(); },
        [this, alive](const String& value) {
            if (alive) openCapture(value);
        });
}

// One routine for loading and saving, so both directions use the same names. Columns are matched
// by id and not by position, and widths are stored in characters, which keeps them meaningful
// under another font size.
void CommsMonitorPanel::serialize(Archive& archive) {
    AppViewPanel::serialize(archive);
    CommsMonitorColumnsModel& columns = m_list->columnsModel();
    if (ArchiveElement element{archive, L"columns"}) {
        ArchiveElementIterator it(archive, String(L"column"));
        if (archive.isLoading()) {
            while (it.next()) {
                int id = -1;
                // Starts at 0, a width that the check below turns away.
                double width = 0;
                archiveIntAttribute(archive, L"id", id);
                archiveDoubleAttribute(archive, L"w", width);
                const int column = columns.columnOf(id);
                // A width no column could show is left as it was.
                if (column >= 0 && width > 0 && width < 10000) columns.setWidth(column, width);
            }
        } else {
            for (const CommsMonitorColumnsModel::Entry& entry : columns.entries()) {
                if (!it.next()) break;
                int id = entry.id;
                double width = entry.width;
                archiveIntAttribute(archive, L"id", id);
                archiveDoubleAttribute(archive, L"w", width);
            }
        }
    }
    int hscroll = m_horizontal->GetThumbPosition();
    archiveIntAttribute(archive, L"hscroll", hscroll);
    if (archive.isLoading()) {
        // The order matters: the loaded widths give the bar its range, and the position is set
        // within that range. It is then passed on again because updateHorizontalScrollBar has just
        // sent the old one to the list. A negative stored position becomes 0.
        applyColumnWidths();
        updateHorizontalScrollBar();
        m_horizontal->SetThumbPosition(std::max(0, hscroll));
        m_header->setScrollOffset(m_horizontal->GetThumbPosition());
        m_list->setHorizontalOffset(m_horizontal->GetThumbPosition());
    }
}

void CommsMonitorPanel::addContextMenuItems(gw::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    // Wraps a method without arguments as a menu action that does nothing once the panel is gone.
    // Save and Export need an argument, so they repeat the check in lambdas of their own.
    auto onThis = [this, alive](void (CommsMonitorPanel::*action)()) {
        return [this, alive, action] {
            if (alive) (this->*action)();
        };
    };
    menu.append(tr("&Open"), gw::findThemedPng(String("folder-open.png")), onThis(&CommsMonitorPanel::openCaptureDialog));
    menu.append(tr("&Close"), gw::findThemedPng(String("cross.png")), onThis(&CommsMonitorPanel::closeCapture))
        ->Enable(bool(m_opened));
    menu.append(tr("&Save"), gw::findThemedPng(String("save.png")), [this, alive] {
        if (alive) saveOrExport(false);
    });
    menu.append(tr("E&xport"), gw::findThemedPng(String("notes.png")), [this, alive] {
        if (alive) saveOrExport(true);
    });
    menu.append(tr("&Clear"), gw::findThemedPng(String("delete.png")), onThis(&CommsMonitorPanel::clearLiveCapture));
}

}  // namespace vorn
