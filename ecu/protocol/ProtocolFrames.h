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

// floor(log2(value)); 0 for 0.
uint32_t log2Floor(uint32_t value);

// Bytes of the block checksum of a checksum mode: 1 for 2 and 3, 2 for 4.
int checksumLength(uint8_t mode);

// Short read (2 bytes) or write (4 bytes) frame with a 13-bit address.
void encodeShort(ByteVector& out, const CommsMessage& msg);
// Every type but read and write; throws vorn::Exception "Protocol command
// error", or "ECU File type not handled by this version of software" for
// the ECU file types 35 to 37.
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
