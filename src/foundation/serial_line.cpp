#include "foundation/serial_line.h"

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t SpeedFor(int32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    default: return B0;
  }
}

tcflag_t SizeFor(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// Asks the driver to switch RTS for RS-485 by itself: high while sending, low afterwards.
bool TryDriverRs485(int fd) {
  struct serial_rs485 rs485 {};
  rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  if (ioctl(fd, TIOCSRS485, &rs485) != 0) return false;
  struct serial_rs485 check {};
  return ioctl(fd, TIOCGRS485, &check) == 0 && (check.flags & SER_RS485_ENABLED) != 0;
}

}  // namespace

TERMIOS_LINE::~TERMIOS_LINE() { Close(); }

int TERMIOS_LINE::Open(const QString &devicePath) {
  Close();
  const QByteArray path = devicePath.toLocal8Bit();
  // Non-blocking so that a port waiting for carrier cannot hang the open; reads and writes
  // wait through poll() instead.
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (!isatty(fd)) {
    ::close(fd);
    return ENOTTY;
  }
  // flock keeps out every other holder that asks (ours included, even as root); TIOCEXCL keeps
  // out plain opens of other non-root programs.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return err;
  }
  ioctl(fd, TIOCEXCL);
  Fd = fd;
  return 0;
}

void TERMIOS_LINE::Close() {
  if (Fd < 0) return;
  ioctl(Fd, TIOCNXCL);
  flock(Fd, LOCK_UN);
  ::close(Fd);
  Fd = -1;
}

int FillTermios(const SERIAL_LINE_SETUP &setup, struct termios &tio) {
  const speed_t speed = SpeedFor(setup.Baud);
  // CS5 is 0, so the size is checked by its range.
  if (speed == B0 || setup.DataBits < 5 || setup.DataBits > 8) return EINVAL;
  const tcflag_t size = SizeFor(setup.DataBits);
  cfmakeraw(&tio);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= size | CLOCAL | CREAD;
  tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY | IGNPAR | PARMRK);
  switch (setup.Parity) {
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'M': tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (tio.c_cflag & PARENB) tio.c_iflag |= INPCK;
  if (setup.StopBits == 2) tio.c_cflag |= CSTOPB;
  if (setup.Handshake == 'H') tio.c_cflag |= CRTSCTS;
  if (setup.Handshake == 'X') {
    tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
  }
  // Reads never block in the driver: the read time-out is kept by poll().
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return 0;
}

int TERMIOS_LINE::Configure(const SERIAL_LINE_SETUP &setup, bool &rs485ByDriver) {
  rs485ByDriver = false;
  if (Fd < 0) return EBADF;
  struct termios tio {};
  if (tcgetattr(Fd, &tio) != 0) return errno;
  if (const int err = FillTermios(setup, tio); err != 0) return err;
  if (tcsetattr(Fd, TCSANOW, &tio) != 0) return errno;
  if (setup.Handshake == 'R') rs485ByDriver = TryDriverRs485(Fd);
  return 0;
}

bool TERMIOS_LINE::SetModemLine(MODEM_LINE line, bool high) {
  if (Fd < 0) return false;
  int bits = line == LINE_DTR ? TIOCM_DTR : TIOCM_RTS;
  return ioctl(Fd, high ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

int64_t TERMIOS_LINE::Write(const char *data, int64_t count) {
  if (Fd < 0) return -1;
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(Fd, data + done, size_t(count - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The driver's output queue is full: wait until it takes more.
      pollfd p{Fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
      continue;
    }
    return -1;
  }
  return done;
}

bool TERMIOS_LINE::Drain() {
  if (Fd < 0) return false;
  while (tcdrain(Fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

int64_t TERMIOS_LINE::Read(char *data, int64_t count, int timeoutMs) {
  if (Fd < 0) return -EBADF;
  if (count <= 0) return 0;
  if (timeoutMs > 0) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      const int left = int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
      pollfd p{Fd, POLLIN, 0};
      const int ready = poll(&p, 1, left);
      if (ready > 0) break;  // bytes, or a line that went away: the read tells which
      if (ready == 0) return 0;
      if (errno != EINTR) return -errno;
    }
  }
  for (;;) {
    const ssize_t n = ::read(Fd, data, size_t(count));
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return -errno;  // EIO: the device failed
    // Nothing came. A tty that was hung up (the other end of a pseudo-terminal closed, a USB
    // adapter pulled out) reads as empty too, for good: only poll tells it from silence.
    pollfd p{Fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return -EIO;
    return 0;
  }
}
