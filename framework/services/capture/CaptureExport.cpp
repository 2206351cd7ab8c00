#include "framework/services/capture/CaptureExport.h"

#include "framework/core/XmlReader.h"
#include "framework/core/TextConversion.h"

#include <algorithm>

namespace vorn::vcap {

namespace {

constexpr uint32_t kWindowRecords = 256;

const char* const kHtmlHead[] = {
    "<html>",
    "<title>Trace</title>",
    "<style>",
    "*{font-family:monospace,\"consolas\",\"courier new\";font-size:11px;}",
    "m-tx{color:dodgerblue;display:block;}",
    "m-rx{color:seagreen;display:block;}",
    "m-nfo{color:black;display:block;}",
    "m-err{color:crimson;display:block;}",
    "m-wrn{color:goldenrod;display:block;}",
    "m-dbg{color:purple;display:block;}",
    "m-etx{color:salmon;display:block;}",
    "m-erx{color:crimson;display:block;}",
    "m-unk{color:black;display:block;}",
    "</style>",
    "<body>",
};

}  // namespace

const char* htmlElement(uint8_t type) {
    switch (type) {
    case RecordTx: return "m-tx";
    case RecordRx: return "m-rx";
    case RecordInfo: return "m-nfo";
    case RecordWarning: return "m-wrn";
    case RecordError: return "m-err";
    case RecordDebug: return "m-dbg";
    case RecordTxError: return "m-etx";
    case RecordRxError: return "m-erx";
    default: return "m-unk";
    }
}

Exporter::~Exporter() = default;

void Exporter::writeText(const std::string& bytes) {
    if (!bytes.empty()) m_output.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void Exporter::writeText(const char* bytes) { writeText(std::string(bytes)); }

bool Exporter::run() {
    m_output.open(toStdWString(m_outputPath), outputMode());
    try {
        writeHead();
        const uint32_t end = m_first == m_end ? m_file.recordCount() : m_end;
        uint32_t start = std::min(m_first, end);
        const uint32_t total = end - start;
        uint32_t remaining = total;
        Span span;
        bool completed = true;
        while (remaining > 0) {
            const uint32_t window = std::min(remaining, kWindowRecords);
            m_file.readSpan(span, start, start + window);
            bool placeholder = false;
            for (std::size_t i = 0; i < span.count(); ++i) {
                const Record record = span.record(i);
                // The records from here on are no longer in the capture.
                if (record.type() == kRecordPlaceholder) {
                    placeholder = true;
                    break;
                }
                exportRecord(record);
            }
            start += window;
            remaining = placeholder ? 0 : remaining - window;
            if (m_progress && !m_progress(total - remaining, total)) {
                completed = false;
                break;
            }
        }
        writeFoot();
        return completed;
    } catch (...) {  // rethrown once the output is closed
        m_output.close();
        throw;
    }
}

// ---- text ----

int32_t TxtExporter::outputMode() const { return StreamOpenMode::Create; }

void TxtExporter::exportRecord(const Record& record) {
    if (record.format() == kFormatNone) return;
    std::string line;
    if (record.time() != 0) {
        timeText(record.time(), m_timeText);
        line += m_timeText;
        line += ' ';
    }
    line += kindName(record.type());
    line += ' ';
    payloadText(record, m_payloadText);
    line += m_payloadText;
    line += '\n';
    writeText(line);
}

// ---- HTML ----

HtmlExporter::HtmlExporter(File& file, const String& outputPath)
    : Exporter(file, outputPath), m_escaper(std::make_unique<XmlFormat>()) {}

HtmlExporter::~HtmlExporter() = default;

int32_t HtmlExporter::outputMode() const { return StreamOpenMode::Create | StreamOpenMode::Share; }

void HtmlExporter::writeHead() {
    std::string head;
    for (const char* line : kHtmlHead) {
        head += line;
        head += '\n';
    }
    writeText(head);
}

void HtmlExporter::writeFoot() { writeText("</body>\n</html>\n"); }

void HtmlExporter::exportRecord(const Record& record) {
    const char* element = htmlElement(record.type());
    std::string line = "<";
    line += element;
    line += '>';
    if (record.time() != 0) {
        timeText(record.time(), m_timeText);
        line += m_timeText;
        line += ' ';
    }
    line += kindName(record.type());
    line += ' ';
    const bool binary = record.type() == RecordTx || record.type() == RecordRx || record.format() != kFormatText;
    if (binary) {
        hexText(record.payload(), record.payloadLength(), m_payloadText);
    } else {
        const String text =
            DecodeString(reinterpret_cast<const char*>(record.payload()), record.payloadLength(), 65001);
        String escaped;
        m_escaper->escapeText(text, escaped);
        // Blanks at either end would be lost in HTML.
        if (!escaped.empty() && escaped[0] == L' ') escaped.replace(0, 1, L"&nbsp;");
        if (escaped.size() > 1 && escaped[escaped.size() - 1] == L' ')
            escaped.replace(escaped.size() - 1, 1, L"&nbsp;");
        m_payloadText = escaped.toAnsi();
    }
    line += m_payloadText;
    line += "</";
    line += element;
    line += ">\n";
    writeText(line);
}

}  // namespace vorn::vcap
