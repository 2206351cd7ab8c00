// The ECU's replies to a block transfer, as the block handler reads them:
// the input picks a transfer kind and an identity block, then each reply in
// turn (an error word and the bytes the port brought) answers the
// operation the handler asked for last, on the engine's side (onReply) or
// the comms thread's (threadNotify), in the order the engine calls them.
// Beyond the sanitizers' checks it traps when the transfer completes twice,
// reports progress outside 0 to 1, writes more than the announced blocks
// into its stream or reads past what an upload stream holds.
// With CALVIX_BLOCKXFER_SEEDS naming a folder, a few inputs that run whole
// transfers as the ECU answers them (downloads of 64- and 256-byte blocks,
// an upload, an erase, a refused file type) are written there first.

#include "ecu/comms/engine/CommsFactory.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/protocol/BlockXfer.h"
#include "ecu/protocol/ProtocolFrames.h"
#include "framework/core/Exception.h"

#include <wx/log.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace {

using namespace vorncom;
using namespace vorncom::comms;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }
    std::vector<uint8_t> bytes(std::size_t n) {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        std::vector<uint8_t> out(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return out;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

class NoPorts : public CommsFactory {
public:
    int portType() const override { return 0; }
    vorn::String portName() const override { return vorn::String("None"); }
    std::unique_ptr<Port> createPort() override { return nullptr; }
};

class Mediator : public IEcuMediator {
public:
    uint64_t nextRequestId() override { return ++m_last; }

private:
    uint64_t m_last = 0;
};

// What an upload sends: the given number of bytes, counted as they go.
class UploadStream : public XferStream {
public:
    explicit UploadStream(uint64_t size) : m_size(size) {}
    uint64_t size() override { return m_size; }
    void readAll(SmallBuffer& out, uint32_t n) override { readBlock(out, n, 0); }
    uint32_t readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) override {
        const uint32_t got = uint32_t(std::min<uint64_t>(n, m_size - m_read));
        out.resize(n);
        std::fill(out.data(), out.data() + n, fill);
        m_read += got;
        check(m_read <= m_size);
        return got;
    }
    void writeBlock(const uint8_t*, uint32_t) override { __builtin_trap(); }
    bool wantsMore() override { return m_read < m_size; }
    void finish() override {}
    void setPosition(int64_t position) override { m_read = uint64_t(std::clamp<int64_t>(position, 0, int64_t(m_size))); }
    int64_t position() override { return int64_t(m_read); }
    void markCorrupt(int32_t, uint32_t) override {}

private:
    uint64_t m_size;
    uint64_t m_read = 0;
};

// What a download keeps: only the count of bytes written.
class DownloadStream : public XferStream {
public:
    uint64_t size() override { return 0; }
    void readAll(SmallBuffer& out, uint32_t) override { out.clear(); }
    uint32_t readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) override {
        out.resize(n);
        std::fill(out.data(), out.data() + n, fill);
        return 0;
    }
    void writeBlock(const uint8_t*, uint32_t n) override { written += n; }
    bool wantsMore() override { return true; }
    void finish() override {}
    void setPosition(int64_t) override {}
    int64_t position() override { return int64_t(written); }
    void markCorrupt(int32_t, uint32_t) override {}

    uint64_t written = 0;
};

class Owner : public BlockXferOwner {
public:
    uint64_t xferId() const override { return 1; }
    bool xferCompleted() override { return completions > 0; }
    void xferMessage(const vorn::String&, CommsMsgLevel) override {}
    void xferProgress(double fraction) override { check(fraction >= 0.0 && fraction <= 1.0); }
    void xferComplete(EcuError) override { check(++completions == 1); }

    int completions = 0;
};

struct Engine {
    Mediator mediator;
    std::unique_ptr<VornComms> comms;
    Engine() {
        EngineSettings settings;
        settings.mediator = &mediator;
        comms = std::make_unique<VornComms>(settings, std::make_shared<NoPorts>());
    }
};

VornComms& engine() {
    static Engine* e = new Engine();
    return *e->comms;
}

constexpr uint16_t kKinds[] = {7, 8, 9, 10, 27, 28, 29, 31, 32, 35, 36, 37};

// One reply from the input into the operation: its error word, then the
// bytes as the port brought them.
void answer(Operation& op, Input& in) {
    static constexpr EcuError kErrors[] = {0, 0, 0, 0, ecu_error::kTimeout, ecu_error::kReplyRejected,
                                           ecu_error::kAborted, ecu_error::kPartialRead};
    const uint8_t head = in.byte();
    op.error = kErrors[head & 7];
    std::size_t length = in.byte();
    if (head & 0x80) length = (length << 8) | in.byte();
    const std::vector<uint8_t> bytes = in.bytes(length);
    op.rawReply.assign(bytes.data(), uint32_t(bytes.size()));
    op.reply = op.rawReply;
}

// ---- seeds ----

struct Seed {
    std::vector<uint8_t> bytes;
    explicit Seed(uint8_t setup, uint32_t uploadSize = 0) {
        bytes.push_back(setup);
        bytes.push_back(uint8_t(uploadSize >> 16));
        bytes.push_back(uint8_t(uploadSize >> 8));
        bytes.push_back(uint8_t(uploadSize));
    }
    Seed& reply(const std::vector<uint8_t>& raw, uint8_t error = 0) {
        if (raw.size() > 255) {
            bytes.push_back(uint8_t(0x80 | error));
            bytes.push_back(uint8_t(raw.size() >> 8));
            bytes.push_back(uint8_t(raw.size()));
        } else {
            bytes.push_back(error);
            bytes.push_back(uint8_t(raw.size()));
        }
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    // The identification reads before the start command.
    Seed& probes() {
        for (int i = 0; i < 5; ++i) reply({0x00});
        return *this;
    }
};

uint8_t kindIndex(uint16_t kind) {
    return uint8_t(std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds));
}

void writeSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, Seed>> seeds;
    {
        Seed s(kindIndex(9));  // a download of three 64-byte blocks
        s.probes().reply({0, 0, 0, 3});
        for (int b = 0; b < 3; ++b) s.reply(std::vector<uint8_t>(64, uint8_t(b + 1)));
        s.reply({0x5A});
        seeds.emplace_back("download-64", s);
    }
    {
        Seed s(kindIndex(8));  // a log of two 256-byte blocks, one answered late
        s.probes().reply({0, 0, 0, 2});
        s.reply({}, 4).reply(std::vector<uint8_t>(256, 0x11)).reply(std::vector<uint8_t>(256, 0x22)).reply({0x5A});
        seeds.emplace_back("log-256", s);
    }
    {
        // With an identity block announcing 128-byte blocks.
        Seed s(uint8_t(kindIndex(10) | 0x10));
        s.bytes.resize(1);
        std::vector<uint8_t> identity(21, 0);
        identity[kIdentityBlockSizeByte] = 1;
        identity[kIdentityFlagsByte] = 0x94;
        s.bytes.insert(s.bytes.end(), identity.begin(), identity.end());
        s.bytes.insert(s.bytes.end(), {0, 0, 0});
        s.probes().reply({0, 0, 0, 1}).reply(std::vector<uint8_t>(128, 0x33)).reply({0x5A});
        seeds.emplace_back("download-header", s);
    }
    {
        Seed s(kindIndex(7), 130);  // an upload of three 64-byte blocks
        s.probes().reply({0x58, 0, 0, 3}).reply({0x47}).reply({0x47}).reply({0x66}).reply({0x47}).reply({0x5A});
        seeds.emplace_back("upload", s);
    }
    {
        Seed s(kindIndex(27));  // a log erase
        s.probes().reply({0, 0, 0, 5}).reply({0x5A});
        seeds.emplace_back("erase", s);
    }
    {
        Seed s(kindIndex(35));  // a file type the ECU does not keep
        s.probes().reply({0xFF, 0xFF, 0xFF, 0xFF});
        seeds.emplace_back("file-refused", s);
    }
    for (const auto& [name, seed] : seeds)
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No event loop runs here: the notices posted to the GUI thread are
    // dropped, and the toolkit's note of each would drown the run's output.
    wxLog::EnableLogging(false);
    if (const char* folder = std::getenv("CALVIX_BLOCKXFER_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    const uint8_t setup = in.byte();
    const uint16_t kind = kKinds[(setup & 0x0F) % std::size(kKinds)];
    std::optional<IdentityBlock> header;
    if (setup & 0x10) {
        IdentityBlock block{};
        const std::vector<uint8_t> bytes = in.bytes(block.size());
        std::copy(bytes.begin(), bytes.end(), block.begin());
        header = block;
    }
    const uint32_t flags = (setup & 0x20) ? 1 : 0;
    const bool upload = kind == 7 || kind == 32 || kind == 36;
    uint64_t uploadSize = 0;
    for (int i = 0; i < 3; ++i) uploadSize = (uploadSize << 8) | in.byte();

    std::unique_ptr<XferStream> stream;
    DownloadStream* download = nullptr;
    if (upload) {
        stream = std::make_unique<UploadStream>(uploadSize);
    } else {
        auto made = std::make_unique<DownloadStream>();
        download = made.get();
        stream = std::move(made);
    }
    std::unique_ptr<BlockXferHandlerBase> base;
    try {
        base = makeBlockXferHandler(kind, flags, stream.get(), engine(), int(setup >> 6), header);
    } catch (const vorn::Exception&) {
        return 0;
    }
    auto* handler = dynamic_cast<BlockXferHandler*>(base.get());
    if (!handler) return 0;

    Owner owner;
    // The engine's loop, bounded by the input: each operation the handler
    // asks for is answered by the next reply.
    for (int steps = 0; steps < 4096 && !in.empty() && owner.completions == 0; ++steps) {
        Operation op;
        bool thread = false;
        if (!handler->nextOperation(op, engine(), owner)) {
            if (owner.completions) break;
            if (!handler->nextThreadOperation(op, engine())) break;
            thread = true;
        }
        for (int tries = 0; tries < 64 && !in.empty(); ++tries) {
            answer(op, in);
            if (thread) {
                bool keep = false, flush = false;
                handler->threadNotify(op, engine(), keep, flush);
                if (keep) {
                    ++op.retryCount;
                    continue;
                }
            }
            bool retry = false;
            handler->onReply(op, engine(), retry, owner);
            if (!retry || owner.completions) break;
            ++op.retryCount;
        }
        if (download && handler->totalBlocks() > 0 && handler->blockSize() > 0)
            check(download->written <= uint64_t(handler->totalBlocks()) * handler->blockSize());
    }
    return 0;
}
