#!/usr/bin/env python3
# Prints the frames and signals of the CAN decoding tests: the message bytes
# packed with struct from the four 16-bit words as the logger stores them,
# and each signal cut from them by bit position, Intel and Motorola.
import struct

def intel(data, start, length):
    value = int.from_bytes(data, "little")
    return (value >> start) & ((1 << length) - 1)

def motorola(data, start, length):
    # start names the signal's most significant bit: bit start % 8 of byte
    # start // 8; the signal runs on towards byte 7.
    bits = []
    byte, bit = divmod(start, 8)
    for _ in range(length):
        bits.append((data[byte] >> bit) & 1)
        bit -= 1
        if bit < 0:
            byte, bit = byte + 1, 7
    value = 0
    for b in bits:
        value = (value << 1) | b
    return value

words = (0x1234, 0x5678, 0x9ABC, 0xDEF0)
frame = struct.pack("<HHHH", *words)
swapped = struct.pack(">HHHH", *words)
print("frame", frame.hex(), "words swapped", swapped.hex())
for name, data, cases in (
    ("le", frame, [(0, 64), (12, 12), (20, 3), (60, 8)]),
    ("le swapped", swapped, [(8, 16)]),
):
    for start, length in cases:
        print(name, start, length, hex(intel(data, start, length)))
for name, data, cases in (
    ("be", frame, [(7, 16), (3, 12), (23, 24), (7, 64)]),
    ("be swapped", swapped, [(7, 32)]),
):
    for start, length in cases:
        print(name, start, length, hex(motorola(data, start, length)))
