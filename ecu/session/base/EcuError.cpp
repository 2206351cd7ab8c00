#include "ecu/session/base/EcuError.h"

#include "framework/core/Translator.h"

namespace vorncom {
namespace {

const char* codeText(uint8_t code) {
    switch (code) {
    case 1: return "No command executed";
    case 2: return "Invalid port";
    case 3: return "Port settings error";
    case 4: return "Port in use";
    case 5: return "ECU definition file error";
    case 6: return "Incorrect ECU type";
    case 7: return "Aborted by ECU";
    case 8: return "Aborted by user";
    case 9: return "ECU is secured";
    case 10: return "Already in progress";
    case 11: return "'Not Running Flag' is set";
    case 12: return "Nothing to download";
    case 13: return "Failed writing file";
    case 14: return "An exception occurred";
    case 15: return "Request could not be created";
    case 16: return "Operation not supported";
    case 17: return "Operation failed";
    case 18: return "Write failed";
    case 19: return "Calibration verification failed";
    case 20: return "Calibration checksum verification failed";
    case 21: return "Disconnected";
    case 22: return "ECU pointer error";
    case 23: return "Read Failed";
    case 24: return "ECU is ISP restricted";
    case 25: return "Invalid response from ECU";
    case 26: return "File read";
    case 27: return "Erase failed";
    case 28: return "Busy";
    case 29: return "Serial number already set to the same value.";
    case 30: return "Serial number has been programmed too many times.  The processor must be replaced.";
    case 31: return "Port changed.";
    case 32: return "Command processor synchronization";
    case 33: return "Command rejected because DAQ is running";
    case 34: return "Command rejected because PGM is running";
    case 35: return "Command syntax invalid";
    case 36: return "Command syntax valid but command parameter(s) out of range";
    case 37: return "The memory location is write protected";
    case 38: return "The memory location is not accessible";
    case 39: return "Selected page not available";
    case 40: return "Selected page mode not available";
    case 41: return "Selected segment not valid";
    case 42: return "Sequence error";
    case 43: return "DAQ configuration not valid";
    case 44: return "Memory overflow error";
    case 45: return "Generic error";
    case 46: return "The slave internal program verify routine detected an error";
    case 47: return "Access to the requested resource is temporarily not possible";
    case 48: return "Unknown sub command or not implemented optional sub command";
    case 49:
        return "There was a change of the synchronization status inbetween the last upload of clock information and "
               "start of measurement";
    case 50: return "Debugger";
    case 51: return "EPK verification failed";
    case 52: return "Base ECU version mismatch";
    case 53: return "Unit Not Commissioned";
    case 54: return "Failed to verify serial number after programming";
    case 55: return "Closed connection";
    case 56: return "Requested write exceeds transport layer limits";
    case 57: return "Unsupported file type";
    case 58: return "File access";
    default: return nullptr;
    }
}

struct Word {
    EcuError bit;
    const char* text;
};

void appendWords(vorn::String& part, EcuError error, const Word* words, std::size_t count, const wchar_t* separator) {
    for (std::size_t i = 0; i < count; ++i) {
        if ((error & words[i].bit) == 0) continue;
        if (!part.isEmpty()) part += separator;
        part += vorn::tr(words[i].text);
    }
}

void join(vorn::String& result, const vorn::String& part) {
    if (part.isEmpty()) return;
    if (!result.isEmpty()) result += L": ";
    result += part;
}

}  // namespace

vorn::String ecuErrorText(EcuError error) {
    using namespace ecu_error;
    if (error == 0) return vorn::tr("Successful");

    static const Word phases[] = {{kAborted, "Aborted"}, {kSend, "TX"}, {kReceive, "RX"}, {kReplyRejected, "Verify"}};
    vorn::String phase;
    appendWords(phase, error, phases, std::size(phases), L" ");
    if (phase.isEmpty() && (error & kUnspecified)) phase = vorn::tr("Unspecified");

    static const Word details[] = {{kParity, "Parity"},   {kFraming, "Framing"}, {kBreak, "Break"},
                                   {kIo, "IO"},           {kOverrun, "Overrun"}, {kTimeout, "Timeout"},
                                   {kPartialRead, "Partial read"}, {kMode, "Mode"}};
    vorn::String detail;
    appendWords(detail, error, details, std::size(details), L", ");

    const char* code = codeText(ecuErrorCode(error));

    vorn::String result;
    join(result, phase);
    join(result, detail);
    if (code) join(result, vorn::tr(code));
    return result;
}

}  // namespace vorncom
