#pragma once
// Which device stands for the port at a given base I/O address. The kernel lists the address of
// each parallel port in /proc/sys/dev/parport/parportN/base-addr and of each UART in
// /sys/class/tty/ttySN/port; where it lists none, the usual PC addresses give the usual numbers.

#include <string>

namespace lp {

// "/dev/parportN" for base, or "" when no parallel port is known there.
std::string ParallelDeviceForBase(int base, const std::string& proc_root = "/proc");

// "/dev/ttySN" for base, or "" when no UART is known there.
std::string SerialDeviceForBase(int base, const std::string& sys_root = "/sys");

}  // namespace lp
