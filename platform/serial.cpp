#include "platform/serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string SerialDevicePath(const char* port_name) {
  if (!port_name || std::strncmp(port_name, "COM", 3) != 0) return {};
  const char digit = port_name[3];
  if (digit < '1' || digit > '8' || port_name[4] != 0) return {};
  const std::string setting = std::string("ZUDAZAD_") + port_name;
  const char* path = std::getenv(setting.c_str());
  if (path && *path) return path;
  return std::string("/dev/ttyS") + static_cast<char>(digit - 1);
}

DWORD SerialError(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return 2;  // ERROR_FILE_NOT_FOUND
    case EACCES:
    case EPERM:
      return 5;  // ERROR_ACCESS_DENIED
    case EBUSY:
      return 170;  // ERROR_BUSY
    case EINVAL:
      return 87;  // ERROR_INVALID_PARAMETER
    case EIO:
      return 1117;  // ERROR_IO_DEVICE
    case ENOTTY:
      return 1;  // ERROR_INVALID_FUNCTION
    default:
      return 31;  // ERROR_GEN_FAILURE
  }
}

namespace {

bool Speed(LONG baud, speed_t* speed) {
  static const struct {
    LONG baud;
    speed_t speed;
  } kRates[] = {{110, B110},     {300, B300},     {600, B600},       {1200, B1200},
                {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
                {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};
  for (const auto& r : kRates) {
    if (r.baud == baud) {
      *speed = r.speed;
      return true;
    }
  }
  return false;
}

int Fail(int fd, int error) {
  if (fd >= 0) ::close(fd);
  SetLastError(SerialError(error));
  return -1;
}

}  // namespace

int OpenSerialPort(const char* port_name, LONG baud_rate) {
  const std::string path = SerialDevicePath(port_name);
  if (path.empty()) return Fail(-1, ENOENT);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(-1, errno);
  if (::isatty(fd) == 0) return Fail(fd, ENOTTY);
  // No sharing, as on Windows.
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) return Fail(fd, errno);
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return Fail(fd, errno);
  speed_t speed;
  if (!Speed(baud_rate, &speed)) return Fail(fd, EINVAL);
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return Fail(fd, errno);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return Fail(fd, errno);
  return fd;
}

bool RaiseDtr(int fd) {
  int bits = TIOCM_DTR;
  return ::ioctl(fd, TIOCMBIS, &bits) == 0;
}

}  // namespace platform
