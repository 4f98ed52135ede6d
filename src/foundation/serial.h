#pragma once
// SERIAL: a serial port described by one settings text "port:baud,parity,data,stop,handshake"
// (stored in that form by its users). The calibration dialog reads the tester through it and each
// serial-tool thread talks to its tools through one. Not locked: one thread uses an object at a
// time. Reads never wait longer than the read time-out (0 = return what has arrived).
#include "foundation/serial_line.h"
#include "foundation/wformat.h"
#include "foundation/cp1252.h"

#include <QString>

#include <cstdint>
#include <memory>

class SERIAL {
 public:
  SERIAL();
  explicit SERIAL(const QString &port);
  // Drives the given line instead of a tty (tests watch the line controls through it).
  explicit SERIAL(std::unique_ptr<SERIAL_LINE> line);
  virtual ~SERIAL();
  SERIAL(const SERIAL &) = delete;
  SERIAL &operator=(const SERIAL &) = delete;

  // Closes, parses the settings text and opens; false for an empty text or a failed open.
  virtual bool Open(const QString &settings, unsigned inputQueue, unsigned outputQueue);
  // Opens the port with the stored settings. The port name is a COM name ("COM3", "\\.\COM3",
  // numbers mapped to devices by the COM-port table) or a device path ("/dev/ttyUSB0").
  virtual bool Open(unsigned inputQueue, unsigned outputQueue);
  // True when an open port was closed.
  virtual bool Close();
  virtual bool IsOpen() const;
  virtual int WriteString(const char *text);
  virtual int WriteByte(char byte);
  // The number of bytes written; 0 when closed or when the write fails.
  virtual int Write(const char *data, int count);
  virtual int ReadByte(char *byte);
  // What has arrived, up to maxCount bytes (waiting at most the read time-out for a first one);
  // 0 when closed, when nothing came or when the read fails. A read of an open port sets the last
  // error: the platform's error code when it failed (EIO when the line is gone: the other end of a
  // pseudo-terminal closed, a USB adapter pulled out), else 0. A failed read does not close the port.
  virtual int Read(char *buffer, int maxCount);

  // Formats like printf (the format is a literal of the program; numbers never follow the
  // process locale), truncates to 1,023 bytes and writes the result.
  template <size_t N, typename... A>
  int Printf(const char (&format)[N], const A &...args) {
    return WriteFormatted(WFormat(format, args...));
  }

  QString GetSettings() const;
  // Reads the fields in order, stopping at the first missing one; false (last error -1) only
  // for an empty text.
  bool ParseSettings(const QString &settings);
  void SetPort(const QString &port);
  bool SetSettings(int32_t baud, char16_t parity, int stopBits, int dataBits, char16_t handshake);
  // Command-line options -P -R -F -B -S -D (or with '/'); argument 0 is the program.
  bool ParseOptions(int argc, const QString *argv);
  // 0: reads return at once with what has arrived; t > 0: a read waits up to t ms for a byte.
  void SetReadTimeout(unsigned milliseconds);

  int GetLastError() const { return LastError; }
  QString GetPort() const { return Port; }
  int32_t GetBaud() const { return Setup.Baud; }
  char16_t GetParity() const { return Setup.Parity; }
  int GetDataBits() const { return Setup.DataBits; }
  int GetStopBits() const { return Setup.StopBits; }
  char16_t GetHandshake() const { return Setup.Handshake; }
  bool IsRs485Software() const { return Rs485Software; }
  bool IsUsbDevice() const { return UsbDevice; }

 private:
  int WriteFormatted(const QString &text);
  bool Reopen();
  void RaiseRts();
  void DropRts();

  std::unique_ptr<SERIAL_LINE> Line;
  int LastError = 0;
  unsigned InputQueue = 1024;
  unsigned OutputQueue = 1024;
  bool Rs485Software = false;
  bool UsbDevice = false;
  QString Port = QStringLiteral("COM1");
  SERIAL_LINE_SETUP Setup;
  int ReadTimeoutMs = 0;
};
