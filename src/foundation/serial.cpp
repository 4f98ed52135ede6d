/*
 * Keeps one port's settings and passes its traffic to a SERIAL_LINE. A settings text or option
 * list is parsed into Port and Setup; Open then maps the port name to a device path, opens the
 * line, configures it and sets its modem lines. Both Open forms close first, so changed settings
 * reach an open port by reopening it. When handshake R is not taken over by the driver, Write
 * itself turns RTS on and off around the data.
 */
#include "foundation/serial.h"

#include "foundation/com_ports.h"
#include "foundation/cruntime.h"
#include "foundation/strtok.h"

#include <QThread>

#include <cerrno>

namespace {

constexpr int PRINTF_LIMIT = 1023;
// How long RTS stays up after the transmitter reports empty, so the last stop bit is out on
// the bus before the direction turns.
constexpr int RS485_TAIL_MS = 10;

// An empty token gives 0, which FillTermios treats like any unknown letter: no parity, no flow
// control.
char16_t UpperFirst(const QString &token) { return token.isEmpty() ? u'\0' : token.at(0).toUpper().unicode(); }

}  // namespace

SERIAL::SERIAL() : Line(std::make_unique<TERMIOS_LINE>()) {}

SERIAL::SERIAL(const QString &port) : SERIAL() { Port = port; }

SERIAL::SERIAL(std::unique_ptr<SERIAL_LINE> line) : Line(std::move(line)) {}

// Inside a destructor the virtual call stops at this class, so an overriding Close in a derived
// class does not run here.
SERIAL::~SERIAL() { Close(); }

bool SERIAL::Open(const QString &settings, unsigned inputQueue, unsigned outputQueue) {
  Close();
  if (!ParseSettings(settings)) return false;
  return Open(inputQueue, outputQueue);
}

bool SERIAL::Open(unsigned inputQueue, unsigned outputQueue) {
  Close();
  // Linux sizes the driver's queues itself; the sizes are kept for reopening.
  InputQueue = inputQueue;
  OutputQueue = outputQueue;
  UsbDevice = Port.contains(QLatin1String("\\usb#")) || Port.contains(QLatin1String("\\USB#"));
  Rs485Software = false;

  const QString device = ComPortDevicePath(Port);
  if (device.isEmpty()) {
    LastError = ENOENT;
    return false;
  }
  if (const int err = Line->Open(device); err != 0) {
    LastError = err;
    return false;
  }
  // For a USB device path Setup is stored but never applied, and both modem lines stay as they
  // are.
  if (!UsbDevice) {
    bool rs485ByDriver = false;
    if (const int err = Line->Configure(Setup, rs485ByDriver); err != 0) {
      LastError = err;
      Close();
      return false;
    }
    Rs485Software = Setup.Handshake == 'R' && !rs485ByDriver;
    if (Setup.Handshake == 'R') {
      // RS-485 rests with RTS low, the receiving direction, until a write raises it. DTR is not
      // touched in this mode.
      DropRts();
    } else {
      Line->SetModemLine(SERIAL_LINE::LINE_DTR, true);
      Line->SetModemLine(SERIAL_LINE::LINE_RTS, true);
    }
  }
  // Each successful open, reopening included, puts the read time-out back to 0, so callers set
  // theirs afterwards; SetReadTimeout does nothing while the port is closed.
  SetReadTimeout(0);
  return true;
}

bool SERIAL::Close() {
  if (!Line->IsOpen()) return false;
  Line->Close();
  return true;
}

bool SERIAL::IsOpen() const { return Line->IsOpen(); }

int SERIAL::Write(const char *data, int count) {
  if (!IsOpen() || data == nullptr || count <= 0) return 0;
  if (Rs485Software) RaiseRts();
  const int64_t written = Line->Write(data, count);
  if (written < 0) {
    if (Rs485Software) DropRts();
    return 0;
  }
  // The line's Write returns once the driver has accepted the bytes, not once they are sent.
  // Dropping RTS before the drain and the tail would cut off the end of the message.
  if (Rs485Software) {
    Line->Drain();
    QThread::msleep(RS485_TAIL_MS);
    DropRts();
  }
  return int(written);
}

// With software RS-485 every call pays for its own RTS turn and 10 ms tail, so longer data belongs
// in one Write.
int SERIAL::WriteByte(char byte) { return Write(&byte, 1); }

int SERIAL::WriteString(const char *text) {
  if (text == nullptr) return 0;
  return Write(text, int(qstrlen(text)));
}

int SERIAL::WriteFormatted(const QString &text) {
  QByteArray bytes = CP1252::Encode(text);
  if (bytes.size() > PRINTF_LIMIT) bytes.truncate(PRINTF_LIMIT);
  if (bytes.isEmpty()) return 0;
  return Write(bytes.constData(), int(bytes.size()));
}

int SERIAL::Read(char *buffer, int maxCount) {
  if (!IsOpen() || buffer == nullptr || maxCount <= 0) return 0;
  const int64_t n = Line->Read(buffer, maxCount, ReadTimeoutMs);
  // A failed line answers 0 bytes like silence; the last error tells them apart.
  LastError = n < 0 ? int(-n) : 0;
  return n > 0 ? int(n) : 0;
}

int SERIAL::ReadByte(char *byte) { return Read(byte, 1); }

QString SERIAL::GetSettings() const {
  return WFormat("%s:%ld,%c,%d,%d,%c", Port, Setup.Baud, Setup.Parity, Setup.DataBits, Setup.StopBits,
                 Setup.Handshake);
}

bool SERIAL::ParseSettings(const QString &settings) {
  if (settings.isEmpty()) {
    LastError = -1;
    return false;
  }
  STRTOK tok(settings, u":,");
  // Fields the text does not reach keep their values: "COM3:19200" changes port and baud and
  // leaves the rest.
  for (int field = 0; field < 6 && !tok.IsEnd(); ++field, tok.Next()) {
    const QString &token = tok.GetToken();
    switch (field) {
      // SetPort closes the line, so parsing a non-empty text ends an open connection.
      case 0: SetPort(token); break;
      case 1: Setup.Baud = CRT::WToI(token); break;
      case 2: Setup.Parity = UpperFirst(token); break;
      case 3: Setup.DataBits = CRT::WToI(token); break;
      case 4: Setup.StopBits = token.startsWith(u'2') ? 2 : 1; break;
      default: Setup.Handshake = UpperFirst(token); break;
    }
  }
  return true;
}

void SERIAL::SetPort(const QString &port) {
  Close();
  Port = port;
}

// Stop bits come before data bits here, the reverse of the settings text. On a closed port the
// result is false, yet the values are kept for the next open.
bool SERIAL::SetSettings(int32_t baud, char16_t parity, int stopBits, int dataBits, char16_t handshake) {
  Setup.Baud = baud;
  Setup.Parity = QChar(parity).toUpper().unicode();
  Setup.StopBits = stopBits;
  Setup.DataBits = dataBits;
  Setup.Handshake = handshake;
  return Reopen();
}

bool SERIAL::ParseOptions(int argc, const QString *argv) {
  for (int i = 1; i < argc; ++i) {
    const QString &arg = argv[i];
    if (arg.size() < 2 || (arg[0] != u'-' && arg[0] != u'/')) continue;
    const QString rest = arg.mid(2);
    switch (arg[1].toUpper().unicode()) {
      case 'P':
        // Assigned directly because SetPort would close the line and Reopen would then do nothing.
        // "-P3" becomes COM3; "-P/dev/ttyUSB0" is kept as a path.
        Port = !rest.isEmpty() && rest[0].isDigit() ? WFormat("COM%d", CRT::WToI(rest)) : rest;
        break;
      case 'R': Setup.Parity = UpperFirst(rest); break;
      case 'F': Setup.Handshake = UpperFirst(rest); break;
      case 'B': Setup.Baud = CRT::WToI(rest); break;
      case 'S': Setup.StopBits = CRT::WToI(rest); break;
      case 'D': Setup.DataBits = CRT::WToI(rest); break;
      default: break;
    }
  }
  return Reopen();
}

void SERIAL::SetReadTimeout(unsigned milliseconds) {
  if (!IsOpen()) return;
  // The line takes a signed int, so 4,000,000,000 is held at 2,147,483,647 instead of turning
  // negative.
  ReadTimeoutMs = int(qMin<unsigned>(milliseconds, unsigned(INT32_MAX)));
}

bool SERIAL::Reopen() {
  if (!IsOpen()) return false;
  // Open closes first, so a failed reopen leaves the port closed.
  return Open(InputQueue, OutputQueue);
}

// A USB device path's modem lines belong to its driver: they are never switched.
void SERIAL::RaiseRts() {
  if (!UsbDevice) Line->SetModemLine(SERIAL_LINE::LINE_RTS, true);
}

void SERIAL::DropRts() {
  if (!UsbDevice) Line->SetModemLine(SERIAL_LINE::LINE_RTS, false);
}
