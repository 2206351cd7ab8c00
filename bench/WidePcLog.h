#pragma once
// The wide PC log of the log benches, written through the program's own
// PC-log writer (channels of ten 2-byte samples each), and its open through
// the log file until LogLoaded with every channel listed.

#include "bench/LogLoadWatch.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <wx/app.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace bench {

inline vorn::VloChannelSpec pcLogSpecFor(const std::string& name) {
    vorn::VloChannelSpec spec;
    spec.typeCode = 2;
    vorn::VloSourceChannel c;
    c.srcName = vorn::String(name.c_str());
    vorn::VloOutputChannel o;
    o.name = c.srcName;
    o.rawType = 2;
    c.outputs.push_back(o);
    spec.description = c.toXml();
    spec.source = c;
    return spec;
}

// Channels "Wide0", "Wide1", ... of ten samples each.
inline void writeWidePcLog(const vorn::String& path, uint64_t channels) {
    vorn::VloWriter writer;
    writer.open(path);
    for (uint64_t c = 0; c < channels; ++c) {
        const std::size_t i = writer.addChannel(pcLogSpecFor("Wide" + std::to_string(c)));
        for (uint16_t k = 0; k < 10; ++k) writer.channel(i).writeSample(k * 10u, &k);
    }
    writer.close();
}

// Opens the log through the log file and its loader thread; null on failure.
inline vorn::RCPtr<yev::LogFile> openPcLog(const vorn::String& path, std::size_t expected, std::string& error) {
    LogLoadWatch watch;
    vorn::RCPtr<yev::LogFile> file(new yev::LogFile());
    file->setFileName(path);
    file->addEventHandler(&watch);
    file->open();
    while (watch.loaded == 0 || (watch.loaded > 0 && !watch.channels)) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::yield();
    }
    if (watch.loaded < 0 || file->channels().size() < expected) {
        error = "the log did not open: " + watch.message;
        file->close();
        return {};
    }
    return file;
}

}  // namespace bench
