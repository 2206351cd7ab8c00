#include "app/base/pclog/PcLogExportChannels.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "logdata/files/TemporaryFileNamer.h"
#include "logdata/formats/vlo/VloReader.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

std::u16string utf16Path(const String& text) {
    std::vector<char> bytes;
    EncodeString(text, bytes, 1200);
    std::u16string out(bytes.size() / 2, u'\0');
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    while (!out.empty() && out.back() == u'\0') out.pop_back();
    return out;
}

}  // namespace

DataChannelBase::~DataChannelBase() {
    closeSpillFile();
    if (!m_tempPath.empty()) deleteFile(m_tempPath);
}

void DataChannelBase::openSpillFile() {
    m_tempPath = yev::newTemporaryFile(String("DataChan"));
    m_file = std::make_unique<TFileStream>();
    if (!m_file->tryOpen(m_tempPath.ToStdWstring(), StreamOpenMode::Create)) {
        m_file.reset();
        throw Exception(tr("Failed to open file '%0'").arg(m_tempPath));
    }
}

void DataChannelBase::writeSpill(const void* data, std::size_t bytes, std::size_t values) {
    m_file->write(data, uint32_t(bytes));
    m_written += values;
    m_spilledBytes += bytes;
    m_blocks = m_spilledBytes / 4096;
}

void DataChannelBase::closeSpillFile() {
    if (m_file) m_file->close();
    m_file.reset();
}

bool DataChannelBase::storeFromFile(Corvane5::Item& item, std::size_t valueSize) {
    const std::u16string path = utf16Path(m_tempPath);
    const uint64_t bytes = m_written * valueSize;
    QX5_FileRef source{};
    source.flags = QX5_FILE_WIDE_PATH;
    source.lengthLow = uint32_t(bytes);
    source.lengthHigh = uint32_t(bytes >> 32);
    source.target.widePath = path.c_str();
    return item.insertData(source, 0, 0) == 0;
}

bool DataChannelBase::storeFromMemory(Corvane5::Item& item, const void* data, std::size_t bytes) {
    return item.setData(data, uint32_t(bytes)) == 0;
}

void swapExportValue(uint8_t* v, uint32_t width) {
    switch (width) {
    case 8:
        std::swap(v[0], v[7]);
        std::swap(v[1], v[6]);
        std::swap(v[2], v[5]);
        std::swap(v[3], v[4]);
        break;
    case 4:
        std::swap(v[0], v[3]);
        std::swap(v[1], v[2]);
        break;
    case 3: std::swap(v[0], v[2]); break;
    case 2: std::swap(v[0], v[1]); break;
    default: break;
    }
}

void throwExportCancelled() { throw Exception(tr("Export cancelled.")); }

uint32_t readExportBlock(VloReaderStream& stream, uint32_t width, void* values, uint64_t* times, uint32_t count) {
    return stream.readWidth(width, values, times, count);
}

void seekExportStream(VloReaderStream& stream, uint64_t startUs) { stream.seekTime(startUs); }

PCLoggingExporter::PCLoggingExporter(const PCLoggingExportSettings& settings)
    : Thread(String("PCLoggingExporter")),
      m_settings(settings),
      m_impl(std::make_unique<PCLoggingExporterImpl>(m_settings)) {}

PCLoggingExporter::~PCLoggingExporter() { stopAndJoin(); }

double PCLoggingExporter::progress() const { return m_impl->progressPercent() / 100.0; }

String PCLoggingExporter::errorText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void PCLoggingExporter::stopRequest() { m_keepRunning.store(false); }

void PCLoggingExporter::run() {
    m_result.store(0);
    String error;
    try {
        const bool ok = m_impl->exportLog(&m_keepRunning);
        m_result.store(ok ? 1 : 0);
        if (!ok) error = m_impl->failureText();
    } catch (const Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        // thread boundary: an error of the reader or the store ends the export, not the program
        error = exceptionText(e);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = error;
    }
    m_finished.store(1);
    GuardedPtr<PCLoggingExporter> self(this);
    postDelegate([self] {
        if (self) self->finished();
    });
}

}  // namespace vorn
