#pragma once
// TRANSDUCER_EDATA: the 128-byte electronic data record of one transducer in the bench tester's
// transducer list, exchanged as 256 lower-case hexadecimal digits. A plain value (copy freely);
// multi-byte integers are big-endian, texts are Windows-1252 ('?' for what it cannot hold),
// numbers are short texts made by FormatEDataNumber, never by the process locale.
#include <QString>
#include <array>
#include <cstdint>

#include "foundation/win_types.h"

// The record's number-to-text rule: five decimals below 1, fewer as the value grows, whole
// numbers from 10000 on; with trimZeros the trailing zeros of the 1-10000 forms are removed.
QString FormatEDataNumber(double value, bool trimZeros);

class TRANSDUCER_EDATA {
 public:
  static constexpr int SIZE = 128;
  using BYTES = std::array<uint8_t, SIZE>;

  // Offsets of the fields a caller may address (SetDate).
  static constexpr int FIRST_DATE = 66;
  static constexpr int SECOND_DATE = 120;

  TRANSDUCER_EDATA() { Bytes.fill(0); }
  explicit TRANSDUCER_EDATA(const BYTES &bytes) : Bytes(bytes) {}
  explicit TRANSDUCER_EDATA(QStringView hexText) : TRANSDUCER_EDATA() { SetFromHexText(hexText); }

  // Decodes up to 128 bytes (half the text's length, at most 256 digits); bytes beyond keep
  // their value. A pair that does not start with a hexadecimal digit reads 0.
  void SetFromHexText(QStringView text);
  QString GetHexText() const;
  bool Differs(const TRANSDUCER_EDATA &other) const { return Bytes != other.Bytes; }
  const BYTES &Raw() const { return Bytes; }

  void Clear();
  void SetHead();
  bool HasHead() const;

  QString GetSerialNumber() const { return GetText(2, 10); }
  void SetSerialNumber(QStringView text) { SetText(2, 10, text); }
  QString GetModelNumber() const { return GetText(12, 10); }
  void SetModelNumber(QStringView text) { SetText(12, 10, text); }

  // The number setters answer false, writing nothing, when the value's text would not fit its
  // field without losing whole digits (a capacity of 1e8 or more, a mV/V value of 1e6 or more).
  double GetCapacity() const { return GetNumber(23, 8); }
  bool SetCapacity(double value);
  double GetPositive() const { return GetNumber(31, 6); }
  bool SetPositive(double value) { return SetNumber(31, 6, value); }
  double GetNegative() const { return GetNumber(37, 6); }
  bool SetNegative(double value) { return SetNumber(37, 6, value); }

  QString GetUnits() const;
  void SetUnits(QStringView name);
  void SetCustomUnitName(QStringView name) { SetText(114, 6, name); }

  bool SupportsAngle() const { return Bytes[43] > 0; }
  void SetSupportsAngle(bool supports) { Bytes[43] = supports ? 1 : 0; }
  int32_t GetPulsesPerRevolution() const;
  void SetPulsesPerRevolution(int32_t pulses);

  void FixDirection();
  bool HasDirectionMarker() const;
  bool HasSecondMarker() const { return Bytes[124] == 0xA5 && Bytes[125] == 0xA5; }

  TIME64 GetFirstDate() const { return GetDate(FIRST_DATE); }
  TIME64 GetSecondDate() const { return GetDate(SECOND_DATE); }
  void SetDate(TIME64 time, int offset);

  double GetValue(int index) const;
  void SetValue(int index, double value);
  void NormaliseValues();
  bool HasValues() const { return Bytes[94] == 'Z' && Bytes[95] == 'Z'; }

  QString GetTextSlot1() const { return GetText(102, 6); }
  QString GetTextSlot2() const { return GetText(108, 6); }

 private:
  QString GetText(int offset, int width) const;
  void SetText(int offset, int width, QStringView text);
  double GetNumber(int offset, int width) const;
  bool SetNumber(int offset, int width, double value);
  int32_t GetInt32(int offset) const;
  void SetInt32(int offset, int32_t value);
  TIME64 GetDate(int offset) const;

  BYTES Bytes;
};
