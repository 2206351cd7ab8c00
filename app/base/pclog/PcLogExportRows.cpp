/*
 * Keeps one row per channel of the opened log, in the log's order, and carries the user's choices
 * on these rows into an export. Opening a log fills the rows, clicks and rate changes edit them,
 * and the start hands them on. A row's index serves as its channel number, so the rows must not be
 * reordered.
 */
#include "app/base/pclog/PcLogExportRows.h"

#include "framework/core/Paths.h"
#include "framework/core/Translator.h"

#include <algorithm>

namespace vorn {

String pcLogOpenFailedText(const String& path) {
    String text = tr("Failed to open \"%1\"");
    text.replaceAll(String("%1"), path);
    return text;
}

String pcLogNoOutputText() { return tr("No output file selected, cannot export the log"); }

String proposedPcLogOutputName(const String& sourcePath, const String& outputExtension) {
    String extension = outputExtension;
    // One leading dot is dropped, so ".stf" and "stf" both turn "run.log" into "run.stf".
    if (!extension.empty() && extension[0] == '.') extension = extension.substr(1);
    return pathWithoutExtension(sourcePath) + String(".") + extension;
}

String resolvePcLogOutputPath(const String& name, const String& outputFolder, const String& lastLogFolder) {
    String path = name;
    if (!isAbsolutePath(path)) path = joinPath(outputFolder, path);
    // Matters only when the output folder is relative itself: name "a" in folder "out" then lands
    // in "out" below the last log folder.
    if (!isAbsolutePath(path)) path = joinPath(lastLogFolder, path);
    return path;
}

void PcLogExportRows::clear() {
    m_rows.clear();
    m_anchor = -1;
}

bool PcLogExportRows::openLog(IPcLogExportSource& source, const String& path) {
    // Cleared before opening, so a failed open leaves no rows of the previous log.
    clear();
    if (!source.open(path)) return false;
    for (const String& name : source.channelNames()) m_rows.push_back(PcLogExportRow{name});
    return true;
}

bool PcLogExportRows::hasMultipleSelected() const {
    bool one = false;
    for (const PcLogExportRow& row : m_rows) {
        if (!row.selected) continue;
        if (one) return true;
        one = true;
    }
    return false;
}

bool PcLogExportRows::click(int row, bool ctrl, bool shift, bool rowFlag) {
    // The row's own flag keeps a multi-selection for the rate it is about
    // to change.
    if (rowFlag && hasMultipleSelected()) return false;
    const int count = int(m_rows.size());
    // A row outside the list changes nothing, but the flag still decides the answer.
    if (row >= 0 && row < count) {
        if (!ctrl)
            for (PcLogExportRow& r : m_rows) r.selected = false;
        // With the anchor at 2, a shift click on 5 selects 2 to 5. The anchor stays, so a further
        // one on 0 selects 0 to 2.
        if (shift) {
            // Without an anchor the range runs on to the last row.
            const int from = std::min(row, m_anchor < 0 ? count - 1 : m_anchor);
            const int to = std::max(row, m_anchor < 0 ? count - 1 : m_anchor);
            for (int i = from; i <= to; ++i) m_rows[size_t(i)].selected = true;
        } else {
            m_anchor = row;
            // Without ctrl the flags were just cleared, so this selects; only a ctrl click can
            // deselect.
            m_rows[size_t(row)].selected = !m_rows[size_t(row)].selected;
        }
    }
    return !rowFlag;
}

void PcLogExportRows::rateChanged(int row, int rate) {
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (i != row && m_rows[size_t(i)].selected) m_rows[size_t(i)].rateChoice = rate;
}

bool PcLogExportRows::startExport(IPcLogExportTarget& target, const String& outputName, const String& outputFolder,
                                  const String& lastLogFolder, int openInApplication, String& error) const {
    if (outputName.empty()) {
        error = pcLogNoOutputText();
        return false;
    }
    target.setOutputPath(resolvePcLogOutputPath(outputName, outputFolder, lastLogFolder));
    target.setOpenIn(openInApplication);
    // Every row is sent, selected or not, and one without a choice sends the default rate. All
    // settings must precede start().
    for (int i = 0; i < int(m_rows.size()); ++i) target.setChannelRate(i, m_rows[size_t(i)].rate());
    target.start();
    return true;
}

}  // namespace vorn
