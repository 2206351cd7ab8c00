#include "framework/services/system/AsyncFileMove.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

namespace vorn {

uint32_t SimpleAsyncFileOperation::onChunkFinished(uint64_t totalBytes, uint64_t bytesTransferred, uint64_t,
                                                   uint64_t, uint32_t, int, int) {
    onProgress(totalBytes == 0 ? 0.0 : static_cast<double>(bytesTransferred) / static_cast<double>(totalBytes));
    return isCancelled() ? Cancel : Continue;
}

uint32_t SimpleAsyncFileOperation::onStreamSwitch(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t, int, int) {
    return isCancelled() ? Cancel : Continue;
}

AsyncFileMove::AsyncFileMove(const String& source, const String& target, IAsyncFileOperation* listener)
    : m_source(source), m_target(target), m_listener(listener) {}

AsyncFileMove::~AsyncFileMove() { stop(); }

bool AsyncFileMove::start() {
    if (m_thread) return false;
    m_done.store(false);
    m_succeeded.store(false);
    try {
        m_thread = std::make_unique<std::thread>(Run{this});
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void AsyncFileMove::stop() {
    if (!m_thread) return;
    m_thread->join();  // throws resource_deadlock_would_occur on the worker itself
    m_thread.reset();
}

bool AsyncFileMove::Run::operator()() const {
    AsyncFileMove& self = *move;
    platform::MoveOptions options;
    options.replaceExisting = (self.m_flags & ReplaceExisting) != 0;
    options.copyAllowed = (self.m_flags & CopyAllowed) != 0;
    options.writeThrough = (self.m_flags & WriteThrough) != 0;
    IAsyncFileOperation* listener = self.m_listener;
    const auto progress = [listener](bool streamSwitch, uint64_t total, uint64_t transferred) -> uint32_t {
        if (!listener) return platform::kProgressContinue;
        return streamSwitch ? listener->onStreamSwitch(total, transferred, total, transferred, 1, -1, -1)
                            : listener->onChunkFinished(total, transferred, total, transferred, 1, -1, -1);
    };
    const uint32_t error =
        platform::moveFile(toNativePath(self.m_source), toNativePath(self.m_target), options, progress);
    const bool succeeded = error == 0;
    self.m_succeeded.store(succeeded);
    self.m_done.store(true);
    if (listener) listener->finished(succeeded, error);
    return succeeded;
}

}  // namespace vorn
