/*
 * Turns the set-up item of a calculated channel into the channel information of a log. read
 * gathers name, formula tokens, range and input names from the item tree; writeTo then fills a
 * LogChannelInfo and its sensor information from them. describeCalculatedChannel runs both on a
 * new description, so that its defaults apply.
 */
#include "logdata/logger/CalculatedChannel.h"

#include "ecu/session/base/Corvane5.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogSensorInformation.h"

#include <algorithm>
#include <cstdint>

namespace yev {

namespace {
constexpr int kName = 1002;
constexpr int kRangeFromData = 1082;
constexpr int kDeclaredMinimum = 1005;
constexpr int kDeclaredMaximum = 1006;
constexpr int kFallbackMinimum = 1087;
constexpr int kFallbackMaximum = 1088;
constexpr int kTokenCode = 1055;
constexpr int kTokenNumber = 1056;
constexpr int kInputNumber = 1052;
constexpr int kFormulaReference = 65;
constexpr uint16_t kTokenType = 110;
constexpr uint16_t kInputType = 112;
// A double value, eight bytes.
constexpr int32_t kDoubleRawType = 72;
}  // namespace

void CalculatedChannelDescription::read(const Corvane5::Item& channelItem) {
    name = channelItem.getUtf16(kName);
    tokens.clear();
    inputNames.clear();

    const Corvane5::Item formula = channelItem.reference(kFormulaReference);
    // Without a usable formula the token list stays empty and the range keeps the values it had
    // before the call.
    if (!formula.isNull() && !formula.isDetached()) {
        uint8_t fromData = 1;
        rangeFromData = formula.getByte(kRangeFromData, &fromData) ? fromData != 0 : true;

        // Exact-width reads: a value of another width counts as absent.
        bool found = false;
        // The declared range counts only when both ends are present. With a minimum alone, the
        // fallback values are read too, and the declared minimum remains if there is no fallback
        // for it.
        const double low = formula.getValue<double>(kDeclaredMinimum, minimum, &found);
        if (found) minimum = low;
        const double high = found ? formula.getValue<double>(kDeclaredMaximum, maximum, &found) : maximum;
        if (found) {
            maximum = high;
            rangeFromData = false;
        } else {
            minimum = formula.getValue<double>(kFallbackMinimum, minimum);
            maximum = formula.getValue<double>(kFallbackMaximum, maximum);
        }

        // Input references count from 0 in a byte, as the logger numbers them.
        uint8_t inputCount = 0;
        for (const Corvane5::Item& token : formula.children(kTokenType)) {
            bool isCode = false, isNumber = false;
            const auto code = token.getValue<int16_t>(kTokenCode, int16_t(0), &isCode);
            if (isCode) {
                if (code > 0) {
                    tokens.push_back({code, 0.0});
                } else {
                    // The stored code is not used here, only the order of the references: codes 5,
                    // 0, 0 become 5, 0, -1.
                    tokens.push_back({-static_cast<int32_t>(inputCount), 0.0});
                    ++inputCount;
                }
            } else if (const double number = token.getValue<double>(kTokenNumber, 0.0, &isNumber); isNumber) {
                tokens.push_back({kSetupFormulaNumber, number});
            }
        }
    }

    for (const Corvane5::Item& input : channelItem.children(kInputType)) {
        bool found = false;
        const auto number = input.getValue<uint16_t>(kInputNumber, uint16_t(0), &found);
        // Numbers start at 1 and may come in any order. Number 3 alone gives three entries, the
        // first two empty; a repeated number keeps the later name.
        if (!found || number < 1 || number > kMaxInputs) continue;
        if (inputNames.size() < number) inputNames.resize(number);
        inputNames[number - 1u] = input.getUtf16(kName);
    }
}

void CalculatedChannelDescription::writeTo(LogChannelInfo& info) const {
    info.name = name;
    info.layout.rawType = kDoubleRawType;
    info.layout.rawSize = 8;
    info.setFlag(LogChannelInfo::OwnData, true);
    info.setFlag(LogChannelInfo::FieldDecode, false);

    // No tokens: no formula to translate; the decoder decides what such a channel is.
    info.script = tokens.empty() ? vorn::String() : setupFormulaText(tokens, inputNames);

    info.setFlag(LogChannelInfo::AutoRange, rangeFromData);
    // The range is put in order, while the sensor below gets the ends as read: 100 and 0 give a
    // range of 0 to 100 but a sensor minimum of 100.
    info.range.set(std::min(minimum, maximum), std::max(minimum, maximum));

    // An existing LogSensorInformation is updated in place; none, or one of another class, is
    // replaced.
    vorn::RCPtr<LogSensorInformation> sensor(dynamic_cast<LogSensorInformation*>(info.sensorInfoRef().get()));
    if (!sensor) {
        sensor = vorn::RCPtr<LogSensorInformation>(new LogSensorInformation());
        info.setSensorInfo(sensor);
    }
    sensor->dataType = kDoubleRawType;
    sensor->size = 8;
    sensor->min = minimum;
    sensor->max = maximum;
}

void describeCalculatedChannel(const Corvane5::Item& channelItem, LogChannelInfo& info) {
    CalculatedChannelDescription description;
    description.read(channelItem);
    description.writeTo(info);
}

}  // namespace yev
