/*
 * Turns raw serial bytes into text lines and those into torque readings. Append gathers bytes in
 * Partial, EndLine moves a finished line to Lines, and TakeLine hands lines out oldest first,
 * ready for ParseCalibrationLine. Partial and Discarding outlive each call, so a line may be split
 * across reads at any byte.
 */
#include "certificates/cal_line_assembler.h"

#include <QLocale>
#include <cmath>

#include "foundation/cp1252.h"
#include "foundation/serial.h"

void CAL_LINE_ASSEMBLER::Append(QByteArrayView bytes) {
  for (const char byte : bytes) {
    if (byte == '\r' || byte == '\n') {
      EndLine();
      continue;
    }
    if (Discarding) continue;
    // The 256th byte triggers the drop; a line of exactly 255 is kept.
    if (Partial.size() >= MAX_LINE) {
      // The line can only be dropped: stop holding it and skip the rest up to its end.
      Partial.clear();
      Discarding = true;
      continue;
    }
    Partial.append(byte);
  }
}

void CAL_LINE_ASSEMBLER::EndLine() {
  // The empty check lets CR LF yield one line: the LF finds nothing held.
  if (!Discarding && !Partial.isEmpty()) Lines.append(CP1252::Decode(Partial));
  Partial.clear();
  Discarding = false;
}

QString CAL_LINE_ASSEMBLER::TakeLine() { return Lines.isEmpty() ? QString() : Lines.takeFirst(); }

void CAL_LINE_ASSEMBLER::Clear() {
  Partial.clear();
  Lines.clear();
  Discarding = false;
}

bool ParseReadingValue(QStringView text, double &value) {
  qsizetype i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  int digits = 0, separators = 0;
  QString plain = text.left(i).toString();
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      ++digits;
      plain += c;
    } else if ((c == u'.' || c == u',') && ++separators == 1) {
      // A comma becomes a point, so "12,5" is 12.5; a second separator fails, as in "1,234.5".
      plain += u'.';
    } else {
      return false;
    }
  }
  // Rejects a lone sign or separator.
  if (digits == 0) return false;
  bool ok = false;
  const double v = QLocale::c().toDouble(plain, &ok);
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

CAL_LINE_READING ParseCalibrationLine(QStringView line, QStringView units) {
  CAL_LINE_READING result;
  const QList<QStringView> pieces = line.split(u' ', Qt::SkipEmptyParts);
  if (pieces.size() < 2) return result;
  // Units are compared first, so a line with wrong units is reported as such even if its value is
  // unreadable too.
  if (pieces[1] != units) {
    result.Kind = CAL_LINE_READING::WRONG_UNITS;
    result.Units = pieces[1].toString();
    return result;
  }
  double value = 0;
  if (!ParseReadingValue(pieces[0], value)) {
    result.Kind = CAL_LINE_READING::BAD_VALUE;
    return result;
  }
  result.Kind = CAL_LINE_READING::READING;
  result.Value = std::fabs(value);
  return result;
}

bool OpenTesterPort(SERIAL &serial, const QString &port, const QString &baudRate) {
  // Only the line settings go through the parser, its port field left empty; the port follows.
  serial.ParseSettings(u':' + baudRate + QStringLiteral(",N,8,1"));
  serial.SetPort(port);
  return serial.Open(1024, 1024);
}
