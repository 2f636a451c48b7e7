#pragma once
// The packet vocabulary of the calculator link. A packet: machine byte, command byte, length word,
// then that many data bytes and a checksum word (both words low byte first). A packet without
// data (ACK, CTS, EOT, SCR) ends after its length word.

#include <cstddef>
#include <cstdint>

namespace lp {

// Command bytes.
constexpr uint8_t VAR = 0x06;   // a variable header
constexpr uint8_t CTS = 0x09;   // clear to send
constexpr uint8_t DATA = 0x15;  // a variable's data, or the screen image
constexpr uint8_t ACK = 0x56;
constexpr uint8_t SCR = 0x6D;   // request for the screen
constexpr uint8_t EOT = 0x92;   // end of transmission
// A calculator's refusal of a variable, in place of CTS: one data byte, the reason.
constexpr uint8_t SKIP = 0x36;
constexpr uint8_t kRefusalExit = 1;    // its user cancelled the transfer
constexpr uint8_t kRefusalSkip = 2;    // its user chose to leave this variable out
constexpr uint8_t kRefusalMemory = 3;  // out of memory

// Machine bytes: what the PC sends to each model (pc2ti), and what each model sends back.
constexpr uint8_t kPcToTi82 = 0x02;
constexpr uint8_t kPcToTi83 = 0x03;
constexpr uint8_t kPcToTi85 = 0x05;
constexpr uint8_t kPcToTi86 = 0x06;
constexpr uint8_t kTi82ToPc = 0x82;
constexpr uint8_t kTi83ToPc = 0x83;
constexpr uint8_t kTi85ToPc = 0x85;
constexpr uint8_t kTi86ToPc = 0x86;

// pc2ti for a variable file, from its model digit (the byte at offset 5, the "2" of "**TI82**"):
// '2', '3' and '5' give their models, any other byte the TI-86.
constexpr uint8_t MachineByteFromModelDigit(uint8_t digit) {
  switch (digit) {
    case '2': return kPcToTi82;
    case '3': return kPcToTi83;
    case '5': return kPcToTi85;
    default: return kPcToTi86;
  }
}

// pc2ti from the first byte the calculator sends: above 0x80 it loses 0x80, else it is kept.
constexpr uint8_t MachineByteFromReceived(uint8_t machine) {
  return machine > 0x80 ? static_cast<uint8_t>(machine - 0x80) : machine;
}

// The checksum of a packet's data: the sum of its bytes modulo 65536, continuing from sum.
constexpr uint16_t Checksum(const uint8_t* data, size_t n, uint16_t sum = 0) {
  for (size_t k = 0; k < n; ++k) sum = static_cast<uint16_t>(sum + data[k]);
  return sum;
}

}  // namespace lp
