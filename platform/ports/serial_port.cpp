#include "platform/ports/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>

namespace lp {

std::unique_ptr<SerialPort> SerialPort::Open(DeviceIo& io, DeviceKind kind, const std::string& path,
                                             std::string& error) {
  // O_NONBLOCK: an open without CLOCAL would otherwise wait for a carrier that never comes.
  const int fd = io.Open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = DeviceError(io, kind, "open", path, -fd);
    return nullptr;
  }
  // CLOCAL: no hang-up when DCD drops. No CRTSCTS: with hardware flow control the driver would
  // move RTS itself.
  termios settings{};
  int rc = io.GetTermios(fd, settings);
  if (rc == 0) {
    settings.c_cflag |= CLOCAL;
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    rc = io.SetTermios(fd, settings);
  }
  if (rc < 0) {
    error = DeviceError(io, kind, "set up", path, -rc);
    io.Close(fd);
    return nullptr;
  }
  return std::unique_ptr<SerialPort>(new SerialPort(io, fd));
}

SerialPort::~SerialPort() { io_.Close(fd_); }

void SerialPort::Out(uint16_t, uint8_t value) {
  // With CLOCAL set and flow control off nothing but this call moves the lines, so a value the
  // lines already hold needs no system call.
  if (value == written_) return;
  int lines = ((value & 1) ? TIOCM_DTR : 0) | ((value & 2) ? TIOCM_RTS : 0);
  written_ = io_.Ioctl(fd_, TIOCMSET, &lines) < 0 ? -1 : value;
}

uint8_t SerialPort::In(uint16_t) {
  int lines = 0;
  if (io_.Ioctl(fd_, TIOCMGET, &lines) < 0) return kLineA | kLineB;
  return static_cast<uint8_t>(((lines & TIOCM_CTS) ? kLineB : 0) | ((lines & TIOCM_DSR) ? kLineA : 0));
}

}  // namespace lp
