#pragma once
// "Find Matching Calibration": runs the calibration scanner over the
// configured folder and lists the files whose calibration matches the one
// given; the user picks one. "Find Matching Calibration Setup" chooses the
// folder. The scan settings are CalScannerSettings.
//
// GUI thread only.

#include "app/base/browser/CalScannerFiles.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class wxGauge;
class wxWindow;

namespace vorn::gui::wx {
class AnimTimer;
class Button;
class CheckBox;
class Label;
class ModelGridAuto;
}  // namespace vorn::gui::wx

namespace vorn::layouts {
class CalFileBrowseEdit;
}

namespace vorncom {

class CalScanner;
class ICalibration;

class CalScannerDialog : public vorn::gui::wx::Dialog {
public:
    CalScannerDialog(wxWindow* parent, ICalibration* match);
    ~CalScannerDialog() override;

    // When set, the dialog ends by itself when a scan finishes: with OK
    // when a file is selected, else as cancelled.
    void setAutoAccept(bool on) { m_autoAccept = on; }
    bool autoAccept() const { return m_autoAccept; }

    // The path of the selected row; empty when none is.
    vorn::String selectedFile() const;

    // Stops and drops a running scan, then scans the configured folder (or
    // offers to create a missing one).
    void startScan();
    void onProgressTick();
    void onScanResult(const vorn::String& path);
    void onScanFinished();
    void onSelectionChanged();
    void onSetup();
    void updateButtons();
    // OK and row activation: ends with OK only while a row is selected.
    void accept() override;

    // For the tests that drive the dialog.
    CalScanner* scanner() const { return m_scanner.get(); }
    CalScannerFileList& results() { return *m_results; }
    vorn::gui::wx::ModelGridAuto* filesGrid() const { return m_grid; }
    wxGauge* progressBar() const { return m_progress; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* setupButton() const { return m_setup; }
    vorn::gui::wx::Button* scanButton() const { return m_scan; }
    // How often the bar pulsed while the scanner was listing files.
    int pulses() const { return m_pulses; }

private:
    // Lets go of the scanner and of the tick connection that reads it.
    void dropScanner();

    vorn::RefCountedGuardedPtr<ICalibration> m_match;
    std::unique_ptr<CalScanner> m_scanner;
    vorn::RefCountedGuardedPtr<CalScannerFileList> m_results;
    bool m_autoAccept = false;
    vorn::Signal<> m_start;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_timer;
    vorn::SignalConnection m_tick;
    std::vector<vorn::SignalConnection> m_connections;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
    wxGauge* m_progress = nullptr;
    vorn::gui::wx::Button* m_scan = nullptr;
    vorn::gui::wx::Button* m_setup = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
    int m_pulses = 0;
};

class CalScannerSetupDialog : public vorn::gui::wx::Dialog {
public:
    explicit CalScannerSetupDialog(wxWindow* parent);

    // Stores the fields in the settings, writes their file and ends with OK.
    void accept() override;
    // The label shows the folder a scan will use.
    void updateUsedFolder();

    vorn::layouts::CalFileBrowseEdit* folderEdit() const { return m_folder; }
    vorn::gui::wx::CheckBox* useBaseCalFolderBox() const { return m_useBase; }
    vorn::gui::wx::CheckBox* recursiveBox() const { return m_recursive; }
    vorn::gui::wx::Label* usedFolderLabel() const { return m_used; }

private:
    vorn::String folderText() const;

    vorn::layouts::CalFileBrowseEdit* m_folder = nullptr;
    vorn::gui::wx::CheckBox* m_useBase = nullptr;
    vorn::gui::wx::CheckBox* m_recursive = nullptr;
    vorn::gui::wx::Label* m_used = nullptr;
    std::vector<vorn::SignalConnection> m_connections;
};

}  // namespace vorncom
