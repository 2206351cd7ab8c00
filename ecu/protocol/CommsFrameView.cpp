#include "ecu/protocol/CommsFrameView.h"

namespace vorncom {

uint32_t CommsFrameView::replyLength() const {
    if (count_ == 0)
        return 0;
    if (isGroup3())
        return blockSize() + 4;
    if (isRead() || isGroup2() || isWrite())
        return 4;
    return isIsp() ? 1 : 0;
}

uint32_t CommsFrameView::requestLength() const {
    if (count_ == 0)
        return 1;
    if (isGroup3())
        return 3;
    if (isRead())
        return 2;
    if (isGroup2())
        return blockSize() + 4;
    if (isWrite() || isIsp())
        return 4;
    return isGroup6() ? 1 : 0;
}

}  // namespace vorncom
