#include "logdata/formats/YevVloReader.h"

#include "framework/core/RunInParts.h"
#include "framework/services/units/UnitId.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/files/SampleRate.h"
#include "logdata/formats/VloSampleStreams.h"

#include <vector>

namespace yev {

namespace {

// The output's decoding as the log files' sensor information: its mask,
// sign, scaling (the scalar folded in), table and units.
vorn::RCPtr<LogSensorInfo> sensorOf(const vorn::VloOutputChannel& o) {
    auto* sensor = new LogSensorInformation();
    sensor->name = o.name;
    sensor->size = o.size;
    sensor->bitmask = o.bitmask;
    sensor->min = o.min.isDefined() ? o.min.toDouble() : 0.0;
    sensor->max = o.max.isDefined() ? o.max.toDouble() : 0.0;
    sensor->scaling = o.adjustedScaling;
    sensor->dataType = static_cast<vorncom::DataType>(o.rawType);
    sensor->setSigned(o.isSigned);
    if (o.endianSwap) sensor->flags |= LogSensorInfoMixin::EndianSettingPresent | LogSensorInfoMixin::EndianSwap;
    if (o.functionTable) {
        sensor->functionTable = *o.functionTable;
        sensor->flags |= LogSensorInfoMixin::HasFunctionTable;
    }
    if (o.functionString) {
        sensor->functionString.setEntries(o.functionString->entries());
        sensor->functionString.setRangeMode(o.functionString->rangeMode());
        sensor->functionString.setErrorText(o.functionString->errorText());
        sensor->flags |= LogSensorInfoMixin::HasFunctionString;
    }
    sensor->units = vorn::units::UnitID(o.units);
    return vorn::RCPtr<LogSensorInfo>(sensor);
}

// One stream's stored channel and its outputs, as the description gives them.
LogChannelInfoPtr storedInfoOf(vorn::VloReaderStream& stream, std::size_t i) {
    const vorn::VloChannelIndex& index = stream.index();
    LogChannelInfoPtr stored(new LogChannelInfo());
    stored->streamIndex = static_cast<int32_t>(i);
    stored->layout.setRawType(static_cast<int32_t>(index.typeCode));
    stored->setSampleCount(index.recordCount);
    // The description makes every stored channel variable-rate; the data
    // source serves fixed-rate streams by their period.
    stored->rate = SampleRate(SampleRate::Variable);
    stored->setFlag(LogChannelInfo::Raw, true);
    const vorn::VloSourceChannel& source = index.source;
    stored->name = source.srcName;
    stored->address = static_cast<int32_t>(source.address);
    stored->size = source.size;
    stored->comcode = source.comcode;
    stored->comcode32 = source.comcode32;
    stored->setFlag(LogChannelInfo::Signed, source.isSigned);
    for (const vorn::VloOutputChannel& o : source.outputs) {
        LogChannelInfoPtr output(new LogChannelInfo());
        stored->addOutput(output);
        output->inheritRawType();
        output->name = o.name;
        // "0" (none): the stored channel's whole layout.
        if (o.rawType == 0)
            output->layout = stored->layout;
        else
            output->layout.setRawType(static_cast<int32_t>(o.rawType));
        if (o.bitmask != 0) output->layout.bitmask = o.bitmask;
        output->setFlag(LogChannelInfo::Signed, o.isSigned);
        output->setFlag(LogChannelInfo::Raw, true);
        output->setSensorInfo(sensorOf(o));
        output->setFileUnits(vorn::units::UnitID(o.units));
        output->rate = SampleRate(SampleRate::Variable);
    }
    return stored;
}

}  // namespace

YevVloReader::YevVloReader() : m_reader(&makeVloReaderStreamFor) {}

YevVloReader::~YevVloReader() { close(); }

bool YevVloReader::open(const vorn::String& path) {
    m_storedInfos.clear();
    m_outputInfos.clear();
    if (!m_reader.open(path)) return false;
    buildStoredInfos();
    collectOutputs();
    return true;
}

void YevVloReader::close() {
    m_reader.clear();
    m_storedInfos.clear();
    m_outputInfos.clear();
}

vorn::VloReaderStream& YevVloReader::streamFor(std::size_t output) {
    const LogChannelInfoPtr root = m_outputInfos.at(output)->rootSource();
    return m_reader.stream(static_cast<std::size_t>(root->streamIndex));
}

void YevVloReader::buildStoredInfos() {
    m_storedInfos.clear();
    const std::size_t count = m_reader.streamCount();
    m_storedInfos.resize(count);
    // Each stream's records are its own (two records and a sensor per
    // channel, most of a wide log's open after its descriptions), so a wide
    // log builds them on a few threads, each a run of streams in order.
    try {
        vorn::runInParts(count, 2048, 8, [this](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) m_storedInfos[i] = storedInfoOf(m_reader.stream(i), i);
        });
    } catch (...) {
        m_storedInfos.clear();
        throw;
    }
}

void YevVloReader::collectOutputs() {
    m_outputInfos.clear();
    for (const LogChannelInfoPtr& stored : m_storedInfos) {
        for (const LogChannelInfoPtr& output : stored->outputs()) {
            if (output->layout.rawType == 0) output->layout = stored->layout;
            if (stored->isFixedRate() && !output->isFixedRate()) output->rate = stored->rate;
            m_outputInfos.push_back(output);
        }
    }
}

}  // namespace yev
