#pragma once
// Exports of a range of a capture file as plain text or as an HTML page with
// a colour per record kind. The records are read 256 at a time through one
// window, so an export may run on a worker while recording goes on.

#include "framework/core/String.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/core/FileStream.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vorn {
class XmlFormat;
}

namespace vorn::vcap {

class Exporter {
public:
    // Records done and the total; false cancels the export.
    using Progress = std::function<bool(uint32_t done, uint32_t total)>;

    virtual void exportRecord(const Record& record) = 0;
    virtual ~Exporter();
    // Writes the export: true when it ran to its end, false when the progress
    // callback cancelled. Throws when the output cannot be opened or written
    // or the capture cannot be read; the output is closed first.
    virtual bool run();

    // With first equal to end the export runs from first to the record count.
    void setRange(uint32_t first, uint32_t end) {
        m_first = first;
        m_end = end;
    }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

protected:
    Exporter(File& file, const String& outputPath) : m_file(file), m_outputPath(outputPath) {}

    virtual int32_t outputMode() const = 0;
    virtual void writeHead() {}
    virtual void writeFoot() {}
    void writeText(const std::string& bytes);
    void writeText(const char* bytes);

    File& m_file;
    uint32_t m_first = 0;
    uint32_t m_end = 0;
    Progress m_progress;
    String m_outputPath;
    TFileStream m_output;
    std::string m_timeText;
    std::string m_payloadText;
};

class TxtExporter : public Exporter {
public:
    TxtExporter(File& file, const String& outputPath) : Exporter(file, outputPath) {}
    // A record without printable payload (format 2) is left out.
    void exportRecord(const Record& record) override;

protected:
    int32_t outputMode() const override;
};

class HtmlExporter : public Exporter {
public:
    HtmlExporter(File& file, const String& outputPath);
    ~HtmlExporter() override;
    void exportRecord(const Record& record) override;

protected:
    int32_t outputMode() const override;
    void writeHead() override;
    void writeFoot() override;

private:
    std::unique_ptr<XmlFormat> m_escaper;
};

// The HTML element of a record kind ("m-tx", ..., "m-unk").
const char* htmlElement(uint8_t type);

}  // namespace vorn::vcap
