#pragma once
// The conversion of a log fetched over the Ethernet ECU link into an STF
// log. The block's header describes the log and carries the record period;
// the store document embedded in it holds the set-up, whose screen 0 gives
// the record table the record sequence is decoded by.

#include "framework/core/String.h"
#include "logdata/formats/LoggerRecordProcessor.h"
#include "logdata/logger/EthernetEcuLogHeader.h"

#include <cstddef>
#include <cstdint>

namespace yev {

class EthernetEcuLogProcessor : public logger::LoggerProcessor {
public:
    static constexpr uint16_t kScreenType = 105;
    static constexpr uint16_t kRecordTableType = 109;
    static constexpr int kScreenNumber = 1029;
    static constexpr int kTableKind = 1019;
    static constexpr uint32_t kRecordTableKind = 30;
    static constexpr int kTableSize = 1066;
    static constexpr int kTableData = 1063;

    EthernetEcuLogProcessor();
    ~EthernetEcuLogProcessor() override;

    // The whole conversion of a block into output; false when it failed
    // (the reason reported, output left untouched). One block per processor.
    bool processBlock(const uint8_t* data, std::size_t size, const vorn::String& output);
    // The same from a file, read through once: the store reads the
    // document where it lies in the file, never whole into memory.
    bool processFile(const vorn::String& file, const vorn::String& output);

    const EthernetEcuLogHeader& header() const { return m_header; }

protected:
    bool checkSetup() override;
    void initRecordLookup(logger::DataReader& record) override;
    bool save() override;
    void finish() override;

private:
    // With documentInPlace the parse leaves the document in the input (the
    // file m_file), and the session reads it from there.
    bool process(EthernetEcuLogInput& input, const vorn::String& output, bool documentInPlace);
    bool readRecordTable(const Corvane5::Item& table);

    EthernetEcuLogHeader m_header;
    vorn::String m_output;
    vorn::String m_file;
    bool m_used = false;
};

}  // namespace yev
