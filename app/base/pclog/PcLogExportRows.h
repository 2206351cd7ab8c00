#pragma once
// The window-free half of the PC-log export dialog: the channel rows of the
// source log with their selection and rate choices, the output name proposed
// for a log and where a typed output name lands, and the start of an export
// handed to the exporter. The dialog, the exporter thread and the log reader
// implement the two interfaces below; the rows keep no window. GUI thread
// only.

#include "framework/core/String.h"

#include <vector>

namespace vorn {

// What the export needs of the opened source log.
class IPcLogExportSource {
public:
    virtual ~IPcLogExportSource() = default;
    // False when the file cannot be read as a PC log.
    virtual bool open(const String& path) = 0;
    // The log's channels in its own order.
    virtual std::vector<String> channelNames() const = 0;
};

// What an export is given before it starts.
class IPcLogExportTarget {
public:
    virtual ~IPcLogExportTarget() = default;
    virtual void setOutputPath(const String& path) = 0;
    // The application to open the output in afterwards; -1 for none.
    virtual void setOpenIn(int application) = 0;
    virtual void setChannelRate(int channel, int rate) = 0;
    // Starts the export (with its progress window).
    virtual void start() = 0;
};

// The rate of a row that has no rate chosen.
inline constexpr int kDefaultPcLogExportRate = 4;

struct PcLogExportRow {
    String name;
    bool selected = false;
    int rateChoice = -1;  // the index of the row's rate choice, -1: none
    int rate() const { return rateChoice < 0 ? kDefaultPcLogExportRate : rateChoice; }
};

// "Failed to open \"%1\"" with the path.
String pcLogOpenFailedText(const String& path);
// "No output file selected, cannot export the log"
String pcLogNoOutputText();
// The source path without its extension, then "." and the output's extension
// (given with or without its dot).
String proposedPcLogOutputName(const String& sourcePath, const String& outputExtension);
// A relative name lands in the output edit's folder, and when that is still
// relative, in the last log folder.
String resolvePcLogOutputPath(const String& name, const String& outputFolder, const String& lastLogFolder);

class PcLogExportRows {
public:
    // Empties the rows and the anchor, opens the log and makes one row per
    // channel; false (no rows) when the log cannot be opened.
    bool openLog(IPcLogExportSource& source, const String& path);

    // A click on a row with its modifier keys; rowFlag is the row's own
    // flag of the click. Answers whether the click is consumed (the channel
    // panel then takes the focus), which is when the flag is clear.
    bool click(int row, bool ctrl, bool shift, bool rowFlag);
    // The user chose a rate on the row: every other selected row takes it.
    void rateChanged(int row, int rate);
    bool hasMultipleSelected() const;

    // Hands the output, the application and every row's rate to the target
    // and starts it; false with the message in error when the name is empty.
    bool startExport(IPcLogExportTarget& target, const String& outputName, const String& outputFolder,
                     const String& lastLogFolder, int openInApplication, String& error) const;

    const std::vector<PcLogExportRow>& rows() const { return m_rows; }
    std::vector<PcLogExportRow>& rows() { return m_rows; }
    int anchor() const { return m_anchor; }
    void clear();

private:
    std::vector<PcLogExportRow> m_rows;
    int m_anchor = -1;
};

}  // namespace vorn
