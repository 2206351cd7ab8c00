/*
 * Builds a list of telemetry channels for an ECU through a replaceable loader, and renders
 * gathered channel information as an HTML document. The loader sits in one shared slot that
 * TelemetrySetup::build reads and setTelemetrySetupLoader swaps; HasCanTelemetry goes through
 * build, so it follows the installed loader too. Rendering goes from document to message to row to
 * cell, appending to a single string, and each level decides which texts are escaped.
 */
#include "app/base/intlog/CanTelemetryModel.h"

#include "app/base/intlog/CanTeleChannelModel.h"

#include "ecu/session/Ecu.h"

#include "framework/core/CanId.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"

#include <wx/log.h>

#include <string>
#include <utility>

namespace {

// The definition's own channels unless a caller installs other ones.
CanTeleChannels teleDefinitionChannels(vorncom::Ecu* ecu) {
    CanTeleChannels out;
    if (const vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr)
        for (auto& channel : buildCanTeleChannels(*definition, ecu)) out.push_back(std::move(channel));
    return out;
}

TelemetrySetupLoader& loaderSlot() {
    // Initialised on the first call, so the default is in place whichever function touches the
    // slot first.
    static TelemetrySetupLoader loader = teleDefinitionChannels;
    return loader;
}


// Names and units come from the definition: shown as text, never as markup.
vorn::String escaped(const vorn::String& text) { return vorn::escapeHtml(text); }

// Inserts the text as it stands; callers escape whatever is not mark-up.
void cell(std::wstring& html, const std::wstring& text) { html += L"<td valign=\"top\">" + text + L"</td>"; }

// The last cell, the scaling equation, is mark-up already (its enumeration
// table); the others are texts.
void renderCells(std::wstring& html, const TeleInfoRow& row) {
    // Only index 9 goes in raw. In a row with fewer cells every cell is escaped, the last one
    // included.
    for (std::size_t i = 0; i < row.cells.size(); ++i)
        cell(html, i + 1 == kTeleInfoCells ? row.cells[i].ToStdWstring() : escaped(row.cells[i]).ToStdWstring());
}

void renderRow(std::wstring& html, const TeleInfoRow& row) {
    // A word at byte 2 that is flagged most significant is labelled "Word 2*".
    vorn::String first = (row.kind == TeleInfoRow::Word ? vorn::String("Word %1") : vorn::String("Byte %1"))
                             .arg(vorn::String(std::to_wstring(row.byteIndex)));
    if (row.mostSignificant) first += "*";
    html += L"<tr>";
    cell(html, escaped(first).ToStdWstring());
    renderCells(html, row);
    html += L"</tr>";
    // Further objects at the same memory, under the slot's label.
    for (const TeleInfoRow& sub : row.subRows) {
        // The empty first cell keeps the columns aligned. Only one level is drawn: rows nested
        // inside a sub-row would not appear.
        html += L"<tr>";
        cell(html, L"");
        renderCells(html, sub);
        html += L"</tr>";
    }
}

}  // namespace

vorn::String canTeleIdText(uint32_t value, bool extended, int base) { return vorn::canIdText(value, extended, base); }

std::optional<uint32_t> parseCanTeleId(const vorn::String& text, int base) { return vorn::parseCanIdText(text, base); }

vorn::String renderTeleInfoHtml(const TeleInfo& info) {
    std::wstring html = L"<html><head><style type=\"text/css\">*{font-family:sans-serif;}</style></head><body>"
                        L"<h2>Telemetry Details</h2>";
    html += L"<p>" + escaped(info.header).ToStdWstring() + L"</p>";
    for (const TeleInfoMessage& message : info.messages) {
        // The heading carries its own line break tags.
        html += L"<p>" + message.text.ToStdWstring() + L"</p><table border=\"0\" cellspacing=\"5\" width=\"100%\">";
        if (message.rows.empty()) {
            html += L"<thead><tr bgcolor=\"#EEEEEE\"><td>No Data</td></tr></thead>";
        } else {
            // Eleven headings: Byte, then the ten cells in the order TeleInfoRow holds them. Rows
            // are not padded, so a change to one list needs the same change in the other.
            html += L"<thead><tr bgcolor=\"#EEEEEE\"><td>Byte</td><td>Name</td><td>Units</td><td>Gain</td>"
                    L"<td>Scalar</td><td>Offset</td><td>Min</td><td>Max</td><td>Signed?</td><td>Bitmask</td>"
                    L"<td>Scaling Equation</td></tr></thead>";
        }
        for (const TeleInfoRow& row : message.rows) renderRow(html, row);
        html += L"</table>";
    }
    // Unlike the header, the notes go in as mark-up, so whoever fills them supplies the tags and
    // escapes plain text.
    html += L"<p>" + info.notes.ToStdWstring() + L"</p>";
    html += L"</body></html>";
    return vorn::String(html);
}

TelemetrySetup TelemetrySetup::build(vorncom::Ecu* ecu) {
    TelemetrySetup setup;
    const TelemetrySetupLoader& loader = loaderSlot();
    // The loader is tested because calling an empty std::function throws. Exceptions from the
    // loader itself pass through to the caller.
    if (ecu && loader) setup.channels = loader(ecu);
    return setup;
}

TelemetrySetupLoader setTelemetrySetupLoader(TelemetrySetupLoader loader) {
    // Keep the returned loader to restore it later; installing an empty one means no channels, not
    // a return to the default.
    return std::exchange(loaderSlot(), std::move(loader));
}

void reportInvalidTelemetry(const vorn::Exception& error) {
    const vorn::String text =
        vorn::tr("CAN Telemetry Definition in ECU Definition File is Invalid:\n\n") + error.message();
    // The text is passed as an argument, not as the format, so a percent sign in the message is
    // printed literally.
    wxLogger(wxLOG_Warning, __FILE__, __LINE__, "HasCanTelemetry", wxLOG_COMPONENT).Log("%s", wxString(text));
}

bool HasCanTelemetry(vorncom::Ecu* ecu) {
    try {
        // Builds the whole set-up on each call and keeps nothing, so the answer follows the
        // current definition at the cost of a full load.
        return !TelemetrySetup::build(ecu).channels.empty();
    } catch (const vorn::Exception& e) {
        reportInvalidTelemetry(e);
        return false;
    }
}
