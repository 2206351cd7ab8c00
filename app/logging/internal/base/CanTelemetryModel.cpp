/*
 * Loads an ECU's telemetry channels through a replaceable loader and renders their details as an
 * HTML page. The loader slot starts with one that builds the channels from the ECU's definition.
 * TelemetrySetup::build() is the single way to the loader and lets its exceptions through, while
 * HasCanTelemetry() turns a definition error into a logged warning and false.
 */
#include "app/logging/internal/base/CanTelemetryModel.h"

#include "app/logging/internal/base/CanTeleChannelModel.h"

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
    // A null ECU or one without a definition gives an empty list, not an error.
    if (const vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr)
        for (auto& channel : buildCanTeleChannels(*definition, ecu)) out.push_back(std::move(channel));
    return out;
}

TelemetrySetupLoader& loaderSlot() {
    // Created on first use, so code that runs during static start-up can already install a loader.
    static TelemetrySetupLoader loader = teleDefinitionChannels;
    return loader;
}


// Names and units come from the definition: shown as text, never as markup.
vorn::String escaped(const vorn::String& text) { return vorn::escapeHtml(text); }

// Writes the row and then its sub-rows by recursion, so they follow their parent as ordinary table
// rows of the same shape.
void renderRow(std::wstring& html, const TeleInfoRow& row) {
    vorn::String first = (row.kind == TeleInfoRow::Word ? vorn::String("Word %1") : vorn::String("Byte %1"))
                             .arg(vorn::String(std::to_wstring(row.byteIndex)));
    // The star marks a slot that carries only the high bytes of a wider value.
    if (row.mostSignificant) first += "*";
    html += L"<tr><td>" + escaped(first).ToStdWstring() + L"</td>";
    for (const vorn::String& cell : row.cells) html += L"<td>" + escaped(cell).ToStdWstring() + L"</td>";
    html += L"</tr>\n";
    for (const TeleInfoRow& sub : row.subRows) renderRow(html, sub);
}

}  // namespace

vorn::String canTeleIdText(uint32_t value, bool extended, int base) { return vorn::canIdText(value, extended, base); }

std::optional<uint32_t> parseCanTeleId(const vorn::String& text, int base) { return vorn::parseCanIdText(text, base); }

// The header is escaped here, but message texts and the notes go in as mark-up, so whoever fills
// those must escape any plain text inside them.
vorn::String renderTeleInfoHtml(const TeleInfo& info) {
    std::wstring html = L"<html><style>body { font-family: sans-serif; }</style><body>\n";
    html += L"<h2>Telemetry Details</h2>\n";
    html += L"<p>" + escaped(info.header).ToStdWstring() + L"</p>\n";
    // Eleven headings: the first is for the label renderRow() makes, the other ten for a row's
    // cells in order. The colspan below depends on this count.
    static const wchar_t* const kColumns[] = {L"Byte", L"Name", L"Units", L"Gain", L"Scalar", L"Offset",
                                              L"Min", L"Max", L"Signed?", L"Bitmask", L"Scaling Equation"};
    for (const TeleInfoMessage& message : info.messages) {
        // The heading carries its own line break tags.
        html += L"<p>" + message.text.ToStdWstring() + L"</p>\n<table border=\"1\" cellspacing=\"0\">\n<tr>";
        for (const wchar_t* column : kColumns) html += std::wstring(L"<th>") + column + L"</th>";
        html += L"</tr>\n";
        if (message.rows.empty()) html += L"<tr><td colspan=\"11\">No Data</td></tr>\n";
        for (const TeleInfoRow& row : message.rows) renderRow(html, row);
        html += L"</table>\n";
    }
    html += L"<p>" + info.notes.ToStdWstring() + L"</p>\n";
    html += L"</body></html>";
    return vorn::String(html);
}

TelemetrySetup TelemetrySetup::build(vorncom::Ecu* ecu) {
    TelemetrySetup setup;
    const TelemetrySetupLoader& loader = loaderSlot();
    // With no ECU or an emptied loader slot the set-up simply has no channels.
    if (ecu && loader) setup.channels = loader(ecu);
    return setup;
}

TelemetrySetupLoader setTelemetrySetupLoader(TelemetrySetupLoader loader) {
    // Installs the new loader and returns the former one, so that a caller can restore it.
    return std::exchange(loaderSlot(), std::move(loader));
}

void reportInvalidTelemetry(const vorn::Exception& error) {
    const vorn::String text =
        vorn::tr("CAN Telemetry Definition in ECU Definition File is Invalid:\n\n") + error.message();
    wxLogger(wxLOG_Warning, __FILE__, __LINE__, "HasCanTelemetry", wxLOG_COMPONENT).Log("%s", wxString(text));
}

// Builds the whole set-up each time it is asked and keeps nothing. Exceptions of other types still
// reach the caller.
bool HasCanTelemetry(vorncom::Ecu* ecu) {
    try {
        return !TelemetrySetup::build(ecu).channels.empty();
    } catch (const vorn::Exception& e) {
        reportInvalidTelemetry(e);
        return false;
    }
}
