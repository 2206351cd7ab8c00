#pragma once
// The internal log of an RX36-family ECU: the download assembles one
// combined file whose set-up area lists the logged ECU values by their comm
// codes with a rate code each, followed by the flash pages of the data. The
// decoder turns that set-up into a logger set-up document (one source per
// listed value, named after the definition's objects at its address),
// decodes the pages with a compact record sequence and writes the STF log.

#include "ecu/definition/InternalLogFile.h"
#include "logdata/formats/LoggerRecordProcessor.h"

namespace vorncom {
class Vyn;
}

namespace yev {

class DecodeRX36M : public logger::LoggerProcessor {
public:
    // The definition names the channels; without one they are named by
    // their comm codes.
    explicit DecodeRX36M(vorncom::Vyn* definition);

protected:
    void openSetup(const void* data, uint32_t size) override;
    bool checkSetup() override;
    void initRecordLookup(logger::DataReader& record) override;

private:
    void buildChannel(uint32_t comcode, uint8_t flag, uint32_t index, logger::DataReader& record, int64_t periodUs);
    vorn::String uniqueName(uint16_t tid, const vorn::String& name) const;

    vorncom::Vyn* m_definition;
};

// Converts the combined file into the STF log output; the sink (may be
// null) receives the messages and progress and may stop the run. False
// when the conversion failed.
bool decodeRX36Log(vorncom::IProcessLogDelegate* sink, vorncom::Vyn* definition, const vorn::String& file,
                   const vorn::String& output);

}  // namespace yev
