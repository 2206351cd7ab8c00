// CAN over UDP between two ports on loopback: 64 classic 8-byte frames
// written by one port and read by the other per iteration, against the same
// number of bare datagrams of the same size (21 bytes) sent and received on
// the same two sockets without the ports' framing, ring and trace.
//
//   build/bench/can_udp_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "bench/BenchRatios.h"

#include "ecu/comms/ports/CanPortUDP.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFramesPerIteration = 64;

struct Pair {
    Pair() {
        if (receiver.open({}) != 0) std::abort();
        sender = std::make_unique<vorn::CanPortUDP>("127.0.0.1", receiver.localPort(), 0);
        if (sender->open({}) != 0) std::abort();
    }
    vorn::CanPortUDP receiver{"", 0, 0};
    std::unique_ptr<vorn::CanPortUDP> sender;
};

Pair& pair() {
    static Pair p;
    return p;
}

void BM_CanUdpFrames(benchmark::State& state) {
    Pair& p = pair();
    vorn::CanMsg msg;
    msg.id = 0x7E0;
    msg.len = 8;
    for (int i = 0; i < 8; ++i) msg.data[i] = static_cast<uint8_t>(i);
    vorn::CanMsg got;
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerIteration; ++i) {
            msg.data[0] = static_cast<uint8_t>(i);
            if (p.sender->write(msg) != 0) state.SkipWithError("write failed");
        }
        for (int i = 0; i < kFramesPerIteration; ++i)
            if (p.receiver.read(&got, nullptr, 1000) != 0) state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
}

void BM_BareUdpDatagrams(benchmark::State& state) {
    Pair& p = pair();
    std::vector<uint8_t> datagram;
    vorn::CanMsg msg;
    msg.len = 8;
    vorn::buildCanUdpDatagram(msg, datagram);
    uint8_t buffer[512];
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerIteration; ++i) {
            datagram[13] = static_cast<uint8_t>(i);
            if (p.sender->sendRaw(datagram.data(), datagram.size()) != 0) state.SkipWithError("send failed");
        }
        for (int i = 0; i < kFramesPerIteration; ++i)
            if (p.receiver.receiveRaw(buffer, sizeof buffer, 1000) != static_cast<long>(datagram.size()))
                state.SkipWithError("receive failed");
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
}

BENCHMARK(BM_CanUdpFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareUdpDatagrams)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        {{"64 CAN frames over UDP: ports / bare datagrams", "BM_CanUdpFrames", "BM_BareUdpDatagrams", 0}});
}
