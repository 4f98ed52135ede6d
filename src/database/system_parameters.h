#pragma once
// System parameters: the installation's named settings in the table System_Parameters, read with
// a default left in place when missing and written with update-or-insert. Values are text; the
// typed forms convert on the way (numbers in the C locale). Any thread: each call takes a pooled
// connection of its own.
#include <QString>
#include <cstdint>

class DATABASE;

// Each reader returns true when the parameter exists (then the converted value is stored, an
// empty value reading as 0, 0.0 or false); false leaves the output untouched (the text reader
// empties its text first).
bool GetSystemParameter(const QString &name, QString &value);
bool GetSystemParameterLong(const QString &name, int32_t &value);
bool GetSystemParameterULong(const QString &name, uint32_t &value);
bool GetSystemParameterInt(const QString &name, int &value);
bool GetSystemParameterShort(const QString &name, int16_t &value);
bool GetSystemParameterUShort(const QString &name, uint16_t &value);
bool GetSystemParameterDouble(const QString &name, double &value);
// True when the value's first character is an upper-case 'Y'.
bool GetSystemParameterFlag(const QString &name, bool &value);

// Updates the row, inserting it when no row changed; false when neither statement succeeded
// (the failure is reported). An empty value is stored as NULL.
bool SetSystemParameter(const QString &name, const QString &value);
bool SetSystemParameterLong(const QString &name, int32_t value);
bool SetSystemParameterShort(const QString &name, int16_t value);
bool SetSystemParameterUShort(const QString &name, uint16_t value);
// Six decimals with a point ("%lf"), whatever the process locale.
bool SetSystemParameterDouble(const QString &name, double value);
// 'Y' or 'N'.
bool SetSystemParameterChar(const QString &name, bool value);

// The same on the caller's connection, so that a read and write inside its transaction see and
// hold what the transaction holds.
bool GetSystemParameter(DATABASE &db, const QString &name, QString &value);
bool GetSystemParameterLong(DATABASE &db, const QString &name, int32_t &value);
bool SetSystemParameter(DATABASE &db, const QString &name, const QString &value);
bool SetSystemParameterLong(DATABASE &db, const QString &name, int32_t value);
