#pragma once
// The channel objects of an STF document: sources (one logged record whose
// raw elements lie in a data block), time sources (a block of raw times of a
// source sampled at irregular times) and outputs (the channels users see,
// taking their values from a source or another output). The file object owns
// them all; they point at each other without owning.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Rational64.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace yev::stf {

class File;
class Source;
class Output;
class TimeSource;

// (type id, index) steps from the document root to an item.
using ItemPath = std::vector<std::pair<uint16_t, uint32_t>>;
// The item the path leads to; null when it is empty or a step is missing.
Corvane5::Item itemAtPath(const Corvane5::Session& session, const ItemPath& path);
ItemPath pathOfItem(const Corvane5::Item& item);

// The meaning this program gives the logger attributes of a source's
// description.
namespace attr {
// attribute4: the source's CAN identifier word (none: all bits set);
// attribute5: the link child's; attribute6, 7: the link words;
// attribute8: value 1090; attribute9: the link record id; attribute10: the
// link byte length; attribute11: the narrow flag of the rate group;
// attribute1: value 6065; attribute2: value 1083; attribute3: value 8005.
inline constexpr uint32_t kHasCanId = LogChannelInfo::LoggerMarker0;
inline constexpr uint32_t kLinkA = LogChannelInfo::LoggerMarker1;
inline constexpr uint32_t kLinkB = LogChannelInfo::LoggerMarker2;
inline constexpr uint32_t kLoggerBit12 = 1u << 12;
inline constexpr uint32_t kLoggerBit13 = 1u << 13;
}  // namespace attr

class Channel : public vorn::RCObject {
public:
    explicit Channel(LogChannelInfoPtr info) : m_info(std::move(info)) {}
    ~Channel() override = default;

    const LogChannelInfoPtr& info() const { return m_info; }
    void setInfo(LogChannelInfoPtr info) { m_info = std::move(info); }

    virtual void prepare() {}
    virtual Source* asSource() { return nullptr; }
    virtual Output* asOutput() { return nullptr; }
    virtual TimeSource* asTimeSource() { return nullptr; }
    // The source that holds the samples behind the channel.
    virtual Source* dataSource() = 0;
    virtual Corvane5::Item item(const Corvane5::Session& session) const = 0;

private:
    LogChannelInfoPtr m_info;
};

class Source : public Channel {
public:
    // A new description, raw and byte-swapped.
    Source();
    // Around a given description (made raw).
    explicit Source(LogChannelInfoPtr info);

    Source* asSource() override { return this; }
    Source* dataSource() override { return this; }
    Corvane5::Item item(const Corvane5::Session& session) const override;

    const ItemPath& path() const { return m_path; }
    void setPath(ItemPath path) { m_path = std::move(path); }

    // Binds the data block of the item. False (with the description's
    // error text "Data is missing in file") when it lacks its values.
    bool loadData(Corvane5::Session& session, const Corvane5::Item& dataItem, const vorn::Rational& timeBase);
    bool hasData() const { return m_dataBookmark >= 0 && (m_handle || m_data); }
    // Forgets the block (the item stays).
    void dropData();
    // Shortens a fixed-rate block to what the run time covers; never grows it.
    void capToRunTime(int64_t runTimeNs);
    // Copies a byte range of the block; zeros where it cannot be reached.
    // False when the store failed to read.
    bool readBytes(const Corvane5::Session& session, QX5_Stream* stream, uint64_t offset, void* destination,
                   uint32_t length) const;
    // The bytes of count elements from element first.
    bool readElements(const Corvane5::Session& session, uint64_t first, uint64_t count, std::vector<uint8_t>& out) const;
    // With a value handle, the whole block into memory; without one, releases
    // the copy.
    bool cacheData(const Corvane5::Session& session);
    void releaseCache();
    // Points the source at the in-memory value after the document moved
    // into memory.
    void pointAtMemory(const Corvane5::Session& session);

    uint32_t byteCount() const { return m_byteCount; }
    uint64_t elementCount() const;
    bool isInMemory() const { return m_data != nullptr; }
    bool isCached() const { return !m_buffer.empty(); }
    const uint8_t* dataPointer() const { return m_data; }
    QX5_Value* valueHandle() const { return m_handle; }
    int32_t dataBookmark() const { return m_dataBookmark; }
    const vorn::Rational& start() const { return m_start; }
    TimeValue startTime() const;
    TimeSource* timeSource() const { return m_timeSource.get(); }
    void setTimeSource(vorn::RCPtr<TimeSource> timeSource) { m_timeSource = std::move(timeSource); }

    // The scratch bookmark of the rate group item written for the source.
    int32_t rateGroupBookmark() const { return info()->logger.loggerBookmarks[2]; }

private:
    ItemPath m_path;
    int32_t m_dataBookmark = -1;
    const uint8_t* m_data = nullptr;
    uint32_t m_byteCount = 0;
    QX5_Value* m_handle = nullptr;
    std::vector<uint8_t> m_buffer;
    vorn::RCPtr<TimeSource> m_timeSource;
    vorn::Rational m_start{1, 1};
};

class TimeSource : public Channel {
public:
    explicit TimeSource(Corvane5::Session* session);

    TimeSource* asTimeSource() override { return this; }
    Source* dataSource() override { return m_data.get(); }
    Corvane5::Item item(const Corvane5::Session& session) const override;

    void load(const Corvane5::Item& item, const vorn::Rational& timeBase);
    // Throws vorn::Exception "TimeSource: Invalid sample size" for a raw size
    // outside 1 to 8.
    void convert(TimeValue* out, uint64_t count, const uint8_t* raw) const;
    // count times from element first; the raw values are read into the tail
    // of out and converted in place. False when they cannot be read.
    bool readTimes(uint64_t first, TimeValue* out, uint32_t count, QX5_Stream* stream) const;
    TimeValue timeAt(uint64_t index, QX5_Stream* stream) const;
    // The last element at or before the time, clamped to the first and the
    // last; false without elements.
    bool indexAtTime(uint64_t& index, TimeValue time, QX5_Stream* stream) const;

    uint64_t elementCount() const { return m_data ? m_data->elementCount() : 0; }
    uint32_t rawSize() const { return m_rawSize; }
    const ItemPath& path() const { return m_path; }
    const vorn::Rational& scale() const { return m_scale; }
    const vorn::Rational& offset() const { return m_offset; }
    Source* inner() const { return m_data.get(); }

private:
    Corvane5::Session* m_session;
    vorn::Rational m_scale{1, 1};
    vorn::Rational m_offset{0, 1};
    vorn::Rational m_scaleNs{1'000'000'000, 1};
    vorn::Rational m_offsetNs{0, 1};
    vorn::RCPtr<Source> m_data;
    uint32_t m_rawSize = 0;
    ItemPath m_path;
    int32_t m_indexType = 0;
};

class Output : public Channel {
public:
    Output();
    explicit Output(LogChannelInfoPtr info);

    Output* asOutput() override { return this; }
    Source* dataSource() override;
    Corvane5::Item item(const Corvane5::Session& session) const override;

    Channel* sourceChannel() const { return m_sourceChannel; }
    void setSourceChannel(Channel* channel);
    void cacheDataSource() { m_dataSource = nullptr, m_dataSource = dataSource(); }

private:
    Channel* m_sourceChannel = nullptr;
    Source* m_dataSource = nullptr;
};

// The formula of a maths-function output: "$n" becomes the name of input
// n + 1 (empty when there is none); a "$" without digits stays.
vorn::String expandFormulaTemplate(const vorn::String& formula, const std::vector<std::pair<int, vorn::String>>& inputs);

}  // namespace yev::stf
