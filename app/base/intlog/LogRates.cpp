/*
 * Works out logging time and sample rates from the channel sizes, the log memory and the chosen
 * rate, then turns them into the panel's texts. frameBytes() sizes one frame, computeLogRates()
 * fits frames into the memory and applies the formulas of the log type, and logRateTexts() formats
 * the outcome.
 */
#include "app/base/intlog/LogRates.h"

#include "framework/core/Translator.h"

#include <wx/string.h>

namespace {

constexpr uint64_t kDefaultLogMemory = 0x80000;

uint32_t sizeAt(const LogRateInputs& in, std::size_t slot) {
    // fastCount may exceed the number of slots; the slots beyond the end count as empty.
    return slot < in.itemSizes.size() ? in.itemSizes[slot] : 0;
}

// In the general case a frame holds the fast items eight times and the slow ones once: two fast
// and one slow item of 2 bytes give 8 * 4 + 2 = 34. Type 3 ignores the sizes, taking 2 bytes per
// used slot and the fast ones 16 times, so the same list gives 66.
uint32_t frameBytes(const LogRateInputs& in, int type) {
    const std::size_t n = in.itemSizes.size();
    const std::size_t g = in.fastCount;
    if (type == 2) return 512;
    if (type == 3) {
        uint64_t fastUsed = 0, slowUsed = 0;
        for (std::size_t i = 0; i < g; ++i) fastUsed += sizeAt(in, i) != 0 ? 1 : 0;
        for (std::size_t i = g; i < n; ++i) slowUsed += sizeAt(in, i) != 0 ? 1 : 0;
        return uint32_t(16 * (2 * fastUsed) + 2 * slowUsed);
    }
    uint64_t fast = 0, slow = 0;
    for (std::size_t i = 0; i < g; ++i) fast += sizeAt(in, i);
    for (std::size_t i = g; i < n; ++i) slow += sizeAt(in, i);
    return uint32_t(8 * fast + slow);
}

}  // namespace

LogRateFigures computeLogRates(const LogRateInputs& in) {
    LogRateFigures out;
    const int type = in.hasSetup ? in.logType : 0;
    const uint64_t memory = in.logMemory == 0 ? kDefaultLogMemory : in.logMemory;
    double f = 0;
    if (in.hasSetup && in.hasDefinition) {
        out.frameBytes = frameBytes(in, type);
        // With no used slot the frame is 0 bytes; skipping the division leaves cycles, and so the
        // general run time, at 0. Type 3 counts 2044 bytes of every 2048: 0x80000 bytes give 256 *
        // 2044 = 523264.
        if (out.frameBytes >= 1)
            out.cycles = uint32_t(type == 3 ? ((memory >> 11) * 2044) / out.frameBytes : memory / out.frameBytes);
        f = in.rate;
    }
    // f is 0 without a set-up, without a definition or with a rate of 0, and all three leave valid
    // false.
    if (f == 0) return out;
    out.valid = true;
    const int64_t h = int64_t(f * 41 / 10);
    const int64_t cycles = out.cycles;
    // At rate 10 h is 41; with 34-byte frames in 0x80000 bytes there are 15420 cycles, so 41 *
    // 15420 * 8 = 5057760 ms.
    out.runTimeMs = h * cycles * 8;
    const uint64_t used = in.usedCount;
    switch (type) {
    case 1: {
        // Four used slots at rate 10 give d = 40 and 25 samples per second; in 0x80000 bytes the
        // time is 65536 * 10 = 655360 ms.
        const int64_t d = int64_t(double(used) * f);
        out.fast = used == 0 ? 1000.0 : 1000.0 / double(d);
        out.runTimeMs = used == 0 ? 0 : int64_t(double(memory / (2 * used)) * f);
        break;
    }
    case 2:
        if (f > 0) {
            out.fast = 1000.0 / f;
            out.medium = out.fast * 0.25;
            out.slow = out.fast * 0.03125;
            out.runTimeMs = int64_t(double(memory >> 4) * f);
        }
        break;
    case 3:
        if (f > 0) {
            out.fast = 1000.0 / f;
            out.slow = out.fast * 0.0625;
            out.runTimeMs = int64_t(double(cycles) * f * 16);
        } else {
            out.runTimeMs = 0;
        }
        break;
    default:
        out.fast = 1000.0 / double(h == 0 ? 1 : h);
        // h of 0 divides by zero on purpose: the label shows the infinity.
        out.slow = 1000.0 / (8.0 * double(h));
        break;
    }
    return out;
}

// 90500 ms gives "1 min 30.5 sec".
vorn::String runTimeText(int64_t ms) {
    const vorn::String minutes(wxString::Format("%lld", static_cast<long long>(ms / 60000)));
    const vorn::String seconds(wxString::Format("%.1f", double(ms % 60000) / 1000.0));
    return vorn::String(vorn::tr("%1 min %2 sec").arg(minutes).arg(seconds));
}

vorn::String sampleRateText(double rate) {
    // Written as a negation so that NaN gets the dash too; infinity passes on to the formatting.
    if (!(rate > 0)) return vorn::tr("-");
    return vorn::String(vorn::tr("%1 samples/sec").arg(vorn::String(wxString::Format("%.2f", rate))));
}

LogRateTexts logRateTexts(const LogRateInputs& in) {
    LogRateTexts out;
    // The same choice as in computeLogRates(), so that captions and figures belong to one type.
    const int type = in.hasSetup ? in.logType : 0;
    out.panelShown = !in.hasSetup || in.hasLogRateObject;
    out.fastCaption = type == 1 ? vorn::tr("Rate:") : vorn::tr("Fast:");
    out.mediumShown = type == 2;
    out.slowShown = type != 1;
    const LogRateFigures figures = computeLogRates(in);
    if (!figures.valid) {
        out.runTime = out.fast = out.medium = out.slow = vorn::tr("Invalid Rate");
        return out;
    }
    out.runTime = runTimeText(figures.runTimeMs);
    out.fast = sampleRateText(figures.fast);
    out.medium = sampleRateText(figures.medium);
    out.slow = sampleRateText(figures.slow);
    return out;
}
