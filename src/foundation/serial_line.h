#pragma once
// SERIAL_LINE: the platform side of a serial port (open a device, set the line, move bytes, switch
// the modem lines, wait for the transmitter to drain). SERIAL drives one; TERMIOS_LINE is the real
// one over a Linux tty, and tests give SERIAL a fake to watch the line controls. Used by the one
// thread that owns the SERIAL.
#include <QString>

#include <cstdint>

struct SERIAL_LINE_SETUP {
  int32_t Baud = 9600;
  char16_t Parity = 'N';     // E, O, M, S; anything else none
  int DataBits = 8;          // 5..8
  int StopBits = 1;          // 2 or one
  char16_t Handshake = 'N';  // H hardware, X XON/XOFF, R RS-485; anything else none
};

class SERIAL_LINE {
 public:
  enum MODEM_LINE { LINE_DTR, LINE_RTS };

  virtual ~SERIAL_LINE() = default;
  // Opens the device exclusively; 0 or the errno (EBUSY when another holder has it).
  virtual int Open(const QString &devicePath) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sets the line; 0 or the errno. rs485ByDriver tells whether the driver took over the RS-485
  // direction switching (only asked for with handshake R).
  virtual int Configure(const SERIAL_LINE_SETUP &setup, bool &rs485ByDriver) = 0;
  virtual bool SetModemLine(MODEM_LINE line, bool high) = 0;
  // Writes every byte (no time-out); the count written, or -1 on failure.
  virtual int64_t Write(const char *data, int64_t count) = 0;
  // Waits until every written byte has left the transmitter.
  virtual bool Drain() = 0;
  // Reads what has arrived, waiting up to timeoutMs for a first byte (0: not at all); the count,
  // 0 when nothing came, or the negated errno when the read fails (-EIO for a line whose other
  // end is gone or that was hung up).
  virtual int64_t Read(char *data, int64_t count, int timeoutMs) = 0;
};

struct termios;
// The line settings a set-up asks for, over what tcgetattr gave: raw mode, speed, size, parity,
// stop bits and flow control; 0, or EINVAL for a speed or size the driver cannot take. A pseudo-
// terminal drops size and parity when they are set, so tests of those read this directly.
int FillTermios(const SERIAL_LINE_SETUP &setup, struct termios &tio);

// The real line: a tty opened with O_NOCTTY, held exclusively (TIOCEXCL and flock), raw mode.
class TERMIOS_LINE : public SERIAL_LINE {
 public:
  ~TERMIOS_LINE() override;
  int Open(const QString &devicePath) override;
  void Close() override;
  bool IsOpen() const override { return Fd >= 0; }
  int Configure(const SERIAL_LINE_SETUP &setup, bool &rs485ByDriver) override;
  bool SetModemLine(MODEM_LINE line, bool high) override;
  int64_t Write(const char *data, int64_t count) override;
  bool Drain() override;
  int64_t Read(char *data, int64_t count, int timeoutMs) override;

 private:
  int Fd = -1;
};
