#pragma once
// The PC-log export by hand: the file dialog that picks a PC log, the
// modeless dialog in which the user names the output, sets a rate per
// channel and chooses where to open the result, and the modeless progress
// dialog that runs the export on its thread and reports the outcome.
//
// GUI thread only.

#include "app/base/pclog/PcLogExportRows.h"
#include "app/base/pclog/PcLogStfExport.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/ProgressDialog.h"

#include <wx/event.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {

class PCLoggingExporter;
namespace gui::wx {
class AnimTimer;
class Button;
class CheckBox;
class ComboBox;
class FileBrowseEdit;
class Label;
class ScrolledWindow;
template <class T>
class DataBoundComboBox;
}  // namespace gui::wx

// One channel's row: its outputs' names, "Rate" and the rate box.
class PCLoggingExportChannel : public gui::wx::Panel {
public:
    PCLoggingExportChannel(wxWindow* panel, const PCLoggingExportChannelSettings& entry);

    // The rate box's selection, 4 when it has none.
    int rateIndex() const;
    void setRateIndex(int index);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    const String& description() const { return m_description; }
    gui::wx::Label* nameLabel() const { return m_name; }
    gui::wx::ComboBox* rateBox() const { return m_rate; }

    // A press of the left button on the row (true: on the rate box).
    Signal<PCLoggingExportChannel*, wxMouseEvent&, bool> clicked;
    Signal<PCLoggingExportChannel*, int> rateChanged;

private:
    void onLeftDown(wxMouseEvent& event, bool fromRateBox);

    String m_description;
    String m_channelName;
    int m_initialRate = 0;
    bool m_selected = false;
    bool m_settingRate = false;
    gui::wx::Label* m_name = nullptr;
    gui::wx::Label* m_rateLabel = nullptr;
    gui::wx::ComboBox* m_rate = nullptr;
};

class PCLoggingExportDialog : public gui::wx::Dialog, private IPcLogExportSource, private IPcLogExportTarget {
public:
    PCLoggingExportDialog(wxWindow* parent, const String& logPath);
    ~PCLoggingExportDialog() override;

    // The PC-log file dialog; empty when cancelled.
    static String chooseLogFile();
    // A new modeless export dialog over the top window for the log.
    static PCLoggingExportDialog* showFor(const String& logPath);
    // chooseLogFile, then showFor the chosen log.
    static void exportPcLogCommand();

    void fillFromLog(const String& logPath);
    void onOk();

    const PCLoggingExportSettings& settings() const { return m_settings; }
    const std::vector<PCLoggingExportChannel*>& rows() const { return m_rowWindows; }
    gui::wx::FileBrowseEdit* outputEdit() const { return m_output; }
    gui::wx::ScrolledWindow* channelsPanel() const { return m_panel; }
    gui::wx::CheckBox* openInCheck() const { return m_openIn; }
    gui::wx::DataBoundComboBox<OpenLogIn>* programBox() const { return m_program; }
    gui::wx::Button* okButton() const { return m_ok; }
    gui::wx::Button* cancelButton() const { return m_cancel; }
    // The progress dialog OK opened, while it exists.
    static class PCLoggingExportProgressDialog* lastProgressDialog();

private:
    // IPcLogExportSource
    bool open(const String& path) override;
    std::vector<String> channelNames() const override;
    // IPcLogExportTarget
    void setOutputPath(const String& path) override;
    void setOpenIn(int application) override;
    void setChannelRate(int channel, int rate) override;
    void start() override;

    void onRowClicked(PCLoggingExportChannel* row, wxMouseEvent& event, bool fromRateBox);
    void onRowRateChanged(PCLoggingExportChannel* row, int index);
    int rowIndex(const PCLoggingExportChannel* row) const;
    void showSelection();
    String outputExtension() const;

    gui::wx::FileBrowseEdit* m_output = nullptr;
    gui::wx::ScrolledWindow* m_panel = nullptr;
    gui::wx::CheckBox* m_openIn = nullptr;
    gui::wx::DataBoundComboBox<OpenLogIn>* m_program = nullptr;
    gui::wx::Button* m_ok = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    std::vector<PCLoggingExportChannel*> m_rowWindows;
    PcLogExportRows m_rows;
    PCLoggingExportSettings m_settings;
    String m_logFolder;
};

class PCLoggingExportProgressDialog : public gui::wx::ProgressDialog {
public:
    PCLoggingExportProgressDialog(wxWindow* parent, const PCLoggingExportSettings& settings);
    ~PCLoggingExportProgressDialog() override;

    void start();
    void onTick();
    void abort() override;

    PCLoggingExporter* exporter() const { return m_exporter.get(); }
    const PCLoggingExportSettings& settings() const { return m_settings; }

private:
    void onFinished();

    PCLoggingExportSettings m_settings;
    std::unique_ptr<PCLoggingExporter> m_exporter;
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_timer;
    SignalConnection m_tick;
    SignalConnection m_finished;
};

// Where a finished export opens in the program's own log playback, set by
// the application at start; without it "Log Playback" does nothing.
void setPcLogPlaybackOpener(std::function<void(const String& path)> opener);
// Opens a finished export as chosen: a program found by the program finder
// with the file as its last argument, or the log playback.
void openExportedLog(OpenLogIn where, const String& path);

}  // namespace vorn
