#pragma once
// The frames that the 13-bit and the extended protocol share: the short
// read and write frames, control commands, block commands, blob frames and
// raw frames; their lengths, reply checks and parsing.

#include "ecu/protocol/IProtocol.h"

#include <cstdint>

namespace vorncom::frames {

// Message types beyond those the requests use.
constexpr uint16_t kBlockData = 12;
constexpr uint16_t kBlockRequest = 13;
constexpr uint16_t kBlockRepeat = 14;
constexpr uint16_t kCustomBlockStart = 17;
constexpr uint16_t kBlockReceiveOnly = 18;
constexpr uint16_t kBlobRead = 21;
constexpr uint16_t kBlobWrite = 22;
constexpr uint16_t kBlobEnd = 23;
constexpr uint16_t kNineByteData = 33;
constexpr uint16_t kNineByteHeader = 34;

// The start commands of the ECU-file transfers: a zero byte (which no other
// command sends first, and which an ECU without ECU files refuses), the
// operation and the file type, the message's first data byte. Reads (the
// co-processor images, the engine history log, ECU files) send 'F', erases
// 'E'; the ECU answers with the block count, four bytes big-endian. Writes
// send 'U' and the 24-bit block count after the file type; the ECU answers
// 'U' and the block count. Every answer is four bytes, as the ECU's refusal
// (FF FF FF FF) is.
constexpr uint16_t kCoProcessorApplicationRead = 28;
constexpr uint16_t kCoProcessorBootloaderRead = 29;
constexpr uint16_t kEngineHistoryRead = 31;
constexpr uint16_t kEngineHistoryWrite = 32;
constexpr uint16_t kEcuFileRead = 35;
constexpr uint16_t kEcuFileWrite = 36;
constexpr uint16_t kEcuFileErase = 37;
constexpr uint8_t kEcuFileCommand = 0x00;
constexpr uint8_t kEcuFileReadOperation = 0x46;
constexpr uint8_t kEcuFileEraseOperation = 0x45;
constexpr uint8_t kEcuFileWriteOperation = 0x55;
// Whether the type is one of those start commands, and which way it moves.
bool isEcuFileStart(uint16_t type);
bool isEcuFileWrite(uint16_t type);

// floor(log2(value)); 0 for 0.
uint32_t log2Floor(uint32_t value);

// Bytes of the block checksum of a checksum mode: 1 for 2 and 3, 2 for 4.
int checksumLength(uint8_t mode);

// Short read (2 bytes) or write (4 bytes) frame with a 13-bit address.
void encodeShort(ByteVector& out, const CommsMessage& msg);
// Every type but read and write; throws vorn::Exception "Protocol command
// error" for a type it has no frame for.
void encodeCommon(ByteVector& out, const CommsMessage& msg);

// Reply length of the short form and of every type but the blob types.
int replyLength(const CommsMessage& msg);
// What encode produces for a message with dataLength bytes.
int requestLength(const CommsMessage& msg, uint32_t dataLength, bool longForm);
// The request-frame length a receiver waits for.
int requestFrameLength(const CommsMessage& msg, bool longForm);
// The short form's reply check and those of the other non-blob types.
ReplyCheck replyCheck(const CommsMessage& msg);

// True with missing set while have is below need; else false and 0.
bool incomplete(int need, std::size_t have, int& missing);

// Frames both protocols parse. Each resets the header it fills.
int parseShort(ByteSpan bytes, CommsMessage* header, SmallBuffer* data);
int parseNineByte(ByteSpan bytes, CommsMessage* header, SmallBuffer* data);
int parseControl(ByteSpan bytes, CommsMessage* header, SmallBuffer* data);

// A header with every field 0 but the type.
void resetHeader(CommsMessage& header, uint16_t type);

}  // namespace vorncom::frames
