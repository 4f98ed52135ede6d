#pragma once
// CAL_LINE_ASSEMBLER: the calibration tester's bytes in, its complete text lines out. Bytes after
// the last line end wait for the next read; CR, LF, CR LF and runs of them end lines; empty lines
// are skipped; a line longer than 255 characters is dropped whole, however many reads it spans.
// ParseCalibrationLine reads one line's value and units; OpenTesterPort opens the tester's port.
// Owned by the calibration dialog; one thread at a time.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

class SERIAL;

class CAL_LINE_ASSEMBLER {
 public:
  static constexpr int MAX_LINE = 255;

  // Adds bytes as read from the port (code page 1252).
  void Append(QByteArrayView bytes);
  bool HasLine() const { return !Lines.isEmpty(); }
  // The oldest complete line not yet taken; empty when there is none.
  QString TakeLine();
  // Forgets complete lines and the part of a line held.
  void Clear();
  qsizetype PendingBytes() const { return Partial.size(); }

 private:
  void EndLine();

  QByteArray Partial;
  QStringList Lines;
  bool Discarding = false;  // the line being received is already too long
};

// One line of the tester: at least two pieces separated by spaces, the value then the units.
struct CAL_LINE_READING {
  enum KIND {
    NO_READING,   // fewer than two pieces
    WRONG_UNITS,  // Units holds the units received
    BAD_VALUE,    // the units are right but the value is no number
    READING,      // Value holds the absolute value
  };
  KIND Kind = NO_READING;
  double Value = 0;
  QString Units;
};

// The units must equal `units` exactly (case included). The value is accepted only when the
// whole piece is a finite decimal number: optional sign, digits with at most one '.' or ','.
CAL_LINE_READING ParseCalibrationLine(QStringView line, QStringView units);
// The value rule alone; false leaves `value` as it was.
bool ParseReadingValue(QStringView text, double &value);

// Opens the tester's port as the options name it (a COM name or any device path, whatever
// characters it holds) at the baud rate, no parity, 8 data bits, 1 stop bit, with 1,024-byte
// queues. The port is set apart from the settings text, whose parser cuts at ':' and ','.
bool OpenTesterPort(SERIAL &serial, const QString &port, const QString &baudRate);
