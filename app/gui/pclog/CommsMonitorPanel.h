#pragma once
// The comms monitor ("CommsTracePane" in the view registry): the traffic
// between the program and the ECU, one line per capture record, from the
// live capture of the running program or from a capture file the user
// opened. It opens, closes, saves and exports captures and clears the live
// one. One per process. GUI thread only.

#include "app/base/pclog/CommsMonitorModel.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/capture/CaptureFile.h"

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {

class CommsLogPanel;

namespace gui::wx {
class HeaderView;
class ScrollBar;
}  // namespace gui::wx

class CommsMonitorPanel : public AppViewPanel {
public:
    static constexpr int64_t kRefreshIntervalMs = 50;

    // processMonitor: the panel is the process's one (the view registry's);
    // another window's own monitor passes false.
    explicit CommsMonitorPanel(wxWindow* parent, bool processMonitor = true);
    ~CommsMonitorPanel() override;

    // The one panel, made under parent when there is none, else moved there.
    static CommsMonitorPanel* instance(wxWindow* parent);
    static CommsMonitorPanel* existing();

    std::shared_ptr<vcap::File> currentCapture() const;
    const std::shared_ptr<vcap::File>& openedCapture() const { return m_opened; }
    const String& openedPath() const { return m_openedPath; }
    const String& filterText() const { return m_filterText; }
    const CommsFilter& filter() const { return m_filter; }
    void setFilter(const String& text);
    // Throws what opening the file throws; the shown capture stays then.
    void openCapture(const String& path);
    void closeCapture();
    void bindCapture();
    void openCaptureDialog();
    void saveOrExport(bool exportAsText);
    void clearLiveCapture();
    // The animation timer's work, callable by tests.
    void refreshIfChanged();
    void updateScrollBars();
    void updateVerticalScrollBar();
    void updateHorizontalScrollBar();
    void applyColumnWidths();
    void onColumnResized(int index, int width);

    CommsLogPanel* list() const { return m_list; }
    gui::wx::HeaderView* header() const { return m_header; }
    gui::wx::ScrollBar* verticalBar() const { return m_vertical; }
    gui::wx::ScrollBar* horizontalBar() const { return m_horizontal; }
    // The refresh interval's clock in milliseconds; tests fix it.
    void setClock(std::function<int64_t()> nowMs);

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    void serialize(Archive& archive) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    String defaultTitle() override;
    void SetScrollPos(int orientation, int position, bool refresh = true) override;

private:
    void onHorizontalScroll(wxScrollEvent& event);
    void onVerticalScroll(wxScrollEvent& event);
    int64_t now() const;
    String traceFolder() const;
    void storeTraceFolder(const String& folder);

    SignalConnection m_animConnection;
    SignalConnection m_resizeConnection;
    String m_filterText;
    CommsFilter m_filter;
    gui::wx::HeaderView* m_header = nullptr;
    CommsLogPanel* m_list = nullptr;
    gui::wx::ScrollBar* m_vertical = nullptr;
    gui::wx::ScrollBar* m_horizontal = nullptr;
    uint32_t m_lastChange = 0;
    int64_t m_lastRefresh = 0;
    std::function<int64_t()> m_nowMs;
    std::shared_ptr<vcap::File> m_opened;
    String m_openedPath;
    bool m_settingWidths = false;
};

}  // namespace vorn
