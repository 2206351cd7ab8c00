#pragma once
// How long the ECU can log before its log memory is full, and how many
// samples per second each class of channel gets, for a log list and a
// logging rate; and the texts the rates panel shows for them.

#include "framework/core/String.h"

#include <cstdint>
#include <vector>

struct LogRateInputs {
    bool hasSetup = false;
    bool hasDefinition = false;
    // Whether the set-up has a log rate object; without one the panel hides.
    bool hasLogRateObject = false;
    // 0 normal, 1 linear, 2 "v0.06", 3 "RX36_00v01", -1 any other.
    int logType = 0;
    // Byte size of the item each channel slot refers to, 0 for an empty slot.
    std::vector<uint32_t> itemSizes;
    unsigned fastCount = 7;
    unsigned usedCount = 0;
    // The definition's logging size in bytes; 0 means 0x80000.
    uint64_t logMemory = 0;
    // The log rate object's real value; 0 without one.
    double rate = 0;
};

struct LogRateFigures {
    bool valid = false;  // false: "Invalid Rate" everywhere
    uint32_t frameBytes = 0;
    uint32_t cycles = 0;
    double fast = 0;
    double medium = 0;
    double slow = 0;
    int64_t runTimeMs = 0;
};

LogRateFigures computeLogRates(const LogRateInputs& inputs);

struct LogRateTexts {
    bool panelShown = true;
    vorn::String fastCaption;  // "Fast:" or, for the linear type, "Rate:"
    bool mediumShown = false;
    bool slowShown = true;
    vorn::String runTime;
    vorn::String fast;
    vorn::String medium;
    vorn::String slow;
};

LogRateTexts logRateTexts(const LogRateInputs& inputs);

// "%1 min %2 sec" and "%1 samples/sec" (or "-" for no rate).
vorn::String runTimeText(int64_t milliseconds);
vorn::String sampleRateText(double samplesPerSecond);
