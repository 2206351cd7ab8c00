#pragma once
// A PC log taken apart for the log files: one channel information per stored
// channel and one per output of its description, flattened in stored order
// into the list the VLO data source publishes as its channels.

#include "logdata/files/LogChannelInfo.h"
#include "logdata/formats/vlo/VloReader.h"

#include <cstdint>
#include <vector>

namespace yev {

class YevVloReader {
public:
    YevVloReader();
    virtual ~YevVloReader();
    YevVloReader(const YevVloReader&) = delete;
    YevVloReader& operator=(const YevVloReader&) = delete;

    // false, the reader left empty and errorText() saying why, when the log
    // cannot be opened.
    bool open(const vorn::String& path);
    void close();
    bool isOpen() const { return m_reader.isOpen(); }

    // The stream holding the samples of output i (which must exist).
    vorn::VloReaderStream& streamFor(std::size_t output);
    vorn::VloChannelReader& channelReader() { return m_reader; }
    const std::vector<LogChannelInfoPtr>& storedInfos() const { return m_storedInfos; }
    const std::vector<LogChannelInfoPtr>& outputInfos() const { return m_outputInfos; }
    const vorn::String& errorText() const { return m_reader.errorText(); }

private:
    void buildStoredInfos();
    void collectOutputs();

    vorn::VloChannelReader m_reader;
    std::vector<LogChannelInfoPtr> m_storedInfos;
    std::vector<LogChannelInfoPtr> m_outputInfos;
};

}  // namespace yev
