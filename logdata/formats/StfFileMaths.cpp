// The maths channels stored with an STF log (maths items that carry a
// formula) and the maths catalogue the log's expressions compile against.

#include "ecu/session/base/StfIds.h"
#include "framework/core/Files.h"
#include "framework/services/units/UnitId.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/StfLayout.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace yev::stf {

namespace ids = vorncom::stf;
using vorn::String;

// An index at or past the end gives a null pointer rather than an out-of-range access.
LogChannelInfoPtr File::mathsChannelInfo(size_t index) const {
    return index < m_maths.channels.size() ? m_maths.channels[index] : LogChannelInfoPtr();
}

// getMathInfo copies constants, units and functions out of the host info, so the cached catalogue
// has to be marked dirty here or expressions would go on compiling against the previous host's.
void File::setHostMathInfo(MathInfoPtr info) {
    m_hostMathInfo = std::move(info);
    markMathsDirty();
}

void File::loadMathsChannels() {
    m_maths.clearChannels();
    markMathsDirty();
    const uint64_t modified = m_path.empty() ? 0 : vorn::lastWriteTime(m_path);
    uint32_t index = 0;
    for (const Corvane5::Item& item : m_logger.children(ids::TID_MATHS)) {
        // The index advances before the formula test, so skipped sensors are counted too. With a
        // sensor first and a formula second, the formula's channel gets 1, its position among all
        // maths items.
        const uint32_t itemIndex = index++;
        bool hasText = false;
        const String script = item.getUtf16(ids::VID_TEXT, &hasText);
        // Without a formula the item is a maths-function sensor.
        if (!hasText) continue;
        LogChannelInfoPtr d(new LogChannelInfo);
        d->cacheTime = modified;
        d->script = script;
        d->logger.loggerBookmarks[0] = int32_t(itemIndex);
        d->setFlag(LogChannelInfo::OwnData, true);
        d->name = item.getUtf16(ids::VID_NAME);
        d->setFileUnits(vorn::units::UnitID(item.getUtf16(ids::VID_UNITS)));
        const vorn::Uuid id = readUuid(item);
        // A missing or unparsable identifier reads as null and leaves the new channel's own
        // channelId in place.
        if (!id.isNull()) d->channelId = id;
        d->setFlag(LogChannelInfo::AutoRange, item.getValue<uint8_t>(ids::VID_AUTO_RANGE, uint8_t(1)) != 0);
        d->range.set(item.getValue<double>(ids::VID_RANGE_MIN, 0.0), item.getValue<double>(ids::VID_RANGE_MAX, 0.0));
        // This second bookmark is the link back to the item: writeMathsChannels and
        // removeMathsChannel find the item through it, not by position.
        d->logger.loggerBookmarks[1] = m_session->createBookmark(item);
        m_maths.addChannel(d);
    }
}

void File::writeMathsChannels() {
    for (const LogChannelInfoPtr& d : m_maths.channels) {
        Corvane5::Item item = bookmarked(d->logger.loggerBookmarks[1]);
        if (!item) continue;
        item.setUtf16(ids::VID_NAME, d->name);
        item.setUtf16(ids::VID_UNITS, d->fileUnits.toString());
        item.setUtf16(ids::VID_TEXT, d->script);
        writeUuid(item, d->channelId);
        item.setValue<uint8_t>(ids::VID_AUTO_RANGE, d->flag(LogChannelInfo::AutoRange) ? 1 : 0);
        item.setValue<double>(ids::VID_RANGE_MIN, d->range.low);
        item.setValue<double>(ids::VID_RANGE_MAX, d->range.high);
    }
}

void File::storeMathsChannel(const LogChannelInfoPtr& info) {
    if (!info || !m_maths.addChannel(info)) return;
    ensureSession();
    markMathsDirty();
    Corvane5::Item item = m_logger.appendChild(ids::TID_MATHS);
    if (!item) return;
    // The count is taken after the append, so with two maths items already there it is 3 and the
    // new one gets index 2, the same numbering loadMathsChannels uses.
    info->logger.loggerBookmarks[0] = int32_t(m_logger.childCount(ids::TID_MATHS)) - 1;
    info->logger.loggerBookmarks[1] = m_session->createBookmark(item);
    // The formula marks the item as a channel rather than a sensor before
    // the next write fills the rest.
    item.setUtf16(ids::VID_TEXT, info->script);
}

void File::removeMathsChannel(const LogChannelInfo* info) {
    if (!info || !m_maths.containsChannel(info)) return;
    // The caller passes a plain pointer, and removeChannel may drop the last counted reference to
    // the object. This copy keeps it alive, since its bookmark is still read and reset below.
    const LogChannelInfoPtr kept = [&] {
        for (const LogChannelInfoPtr& d : m_maths.channels)
            if (d.get() == info) return d;
        return LogChannelInfoPtr();
    }();
    m_maths.removeChannel(info);
    markMathsDirty();
    int32_t& bookmark = kept->logger.loggerBookmarks[1];
    if (Corvane5::Item item = bookmarked(bookmark)) {
        m_session->removeBookmark(bookmark);
        item.remove();
    }
    bookmark = -1;
}

// A rebuild fills a new MathInfo instead of changing the cached one, so a caller still holding the
// earlier catalogue does not see it change. The channels offered are those of m_outputs, in that
// order.
MathInfoPtr File::getMathInfo() {
    if (!m_mathsDirty && m_mathInfo) return m_mathInfo;
    MathInfoPtr info(new MathInfo());
    ConstMathFunctionModelPtr functions;
    // The host's function model is copied because this log's own functions are added to it further
    // down; adding them to the shared model would leak them to its other users.
    if (m_hostMathInfo) {
        info->constants = m_hostMathInfo->constants;
        info->units = m_hostMathInfo->units;
        if (m_hostMathInfo->functions)
            functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel(*m_hostMathInfo->functions));
    } else {
        info->addBuiltinConstants();
    }
    // Reached without a host info and also with one that has no function model. The base model is
    // copied for the same reason as the host's.
    if (!functions) functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel(*baseMathFunctionModel()));
    m_maths.addFunctionsTo(*functions);
    info->functions = functions;
    info->channels.reserve(m_outputs.size());
    for (const vorn::RCPtr<Output>& output : m_outputs) info->channels.push_back(output->info());
    m_mathInfo = info;
    m_mathsDirty = false;
    return m_mathInfo;
}

}  // namespace yev::stf
