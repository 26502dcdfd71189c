// COM port numbers (1..12) to device paths.
//
// ComPortDevicePath(n) looks in this order and takes the first non-empty answer:
//   1. the environment variable QRX_COMn (QRX_COM1 .. QRX_COM12), so that a mapping set
//      for one start wins over the lasting one;
//   2. `lookup(n)`, when given (the application wires it to the per-port profile entry);
//   3. the n-th entry of SerialDeviceCandidates(): the serial devices that exist, USB
//      adapters first (/dev/ttyUSB0, /dev/ttyUSB1, ...), then USB modem-class devices
//      (/dev/ttyACM0, ...), then the built-in ports (/dev/ttyS0, ...), each family in
//      numeric order. With one USB adapter plugged in, COM1 is that adapter.
// An empty result means no device: the port number is outside 1..12 or nothing is there.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qrx::platform {

constexpr int kFirstComPort = 1;
constexpr int kLastComPort = 12;

using ComPortLookup = std::function<std::string(int port)>;

// Existing ttyUSB*, ttyACM* and ttyS* entries of `dev_dir`, in the order described above.
std::vector<std::string> SerialDeviceCandidates(const std::string& dev_dir = "/dev");

std::string ComPortDevicePath(int port, const ComPortLookup& lookup = {}, const std::string& dev_dir = "/dev");

} // namespace qrx::platform
