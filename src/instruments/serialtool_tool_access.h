#pragma once
// SERIALTOOL_TOOL_ACCESS: what the tool configuration, tool options and live display dialogs use
// of the serial-tool manager, behind an interface so that the dialogs can be driven by a fake.
// The application installs the one backed by the main frame's manager; UI thread only. Replies
// to the commands reach the given window as SERIALTOOL_REPLY_EVENT.
#include <QString>
#include <cstdint>

#include "foundation/arrays.h"
#include "instruments/serialtool_commands.h"

class QObject;

struct SERIALTOOL_TOOL_DETAILS {
  uint8_t Node = 0;
  QString ModelNumber;
  QString VersionText;
  uint16_t RatedCapacity = 0;
  float MaximumTorque = 0.0f;  // N·m
  uint8_t OptionFlags = 0;     // bit 0 angle, bit 1 wireless, bit 2 radio at 915 MHz
  uint8_t Units = 0;
  uint16_t Capacity = 0;  // in the tool's units
};

class SERIALTOOL_TOOL_ACCESS {
 public:
  virtual ~SERIALTOOL_TOOL_ACCESS() = default;
  virtual int GetToolCount() = 0;
  virtual void GetTools(STRING_ARRAY &serialNumbers, STRING_ARRAY &modelNumbers) = 0;
  virtual bool GetToolDetails(const QString &serial, SERIALTOOL_TOOL_DETAILS &details) = 0;
  virtual bool ToolHasAngle(const QString &serial) = 0;
  virtual bool ToolHasWireless(const QString &serial) = 0;
  virtual void ReidentifyAllTools() = 0;

  // Commands: true when queued.
  virtual bool RequestToolOptions(const QString &serial, QObject *window) = 0;
  virtual bool SetToolOptions(const QString &serial, const SERIALTOOL_TOOL_OPTIONS &options,
                              QObject *window) = 0;
  virtual bool SetConfiguration(uint8_t node, const QString &serial, const QString &modelNumber,
                                const QString &versionText, uint16_t ratedCapacity, bool radio915,
                                uint8_t units, uint16_t capacity, QObject *window) = 0;
  virtual bool RequestSelfTest(const QString &serial, QObject *window) = 0;
  virtual bool SetCalibrateMode(const QString &serial, double valueNm, bool cwOnly, QObject *window) = 0;
  virtual bool SetDigitalPotMode(const QString &serial, QObject *window) = 0;
  virtual bool FactoryReset(const QString &serial, QObject *window) = 0;
  virtual bool SetAdcRange(const QString &serial, uint16_t value, QObject *window) = 0;
  virtual bool SetDeadband(const QString &serial, uint16_t value, QObject *window) = 0;
  virtual bool SetTrackMode(const QString &serial, QObject *window) = 0;
  virtual bool DoAngleDriftCorrection(const QString &serial, QObject *window) = 0;
  virtual bool DoAngleScaleCalibration(const QString &serial, QObject *window) = 0;
  virtual bool RequestTorqueAngle(const QString &serial, QObject *window) = 0;
  virtual bool SendTarget(const QString &serial, const SERIALTOOL_TARGET &target, QObject *window) = 0;
};

// The access the application installed (null until then).
SERIALTOOL_TOOL_ACCESS *SerialToolAccess();
void SetSerialToolAccess(SERIALTOOL_TOOL_ACCESS *access);

// The options record of a 'G' reply (11 bytes, least significant byte first) and back.
bool ParseToolOptions(const QByteArray &record, SERIALTOOL_TOOL_OPTIONS &options);

// The nominal N·m rating a tool of that capacity (in N·m) carries: the first rating whose
// exclusive bound lies above it, 47500 from 40000 on.
uint16_t RatedCapacityForNm(double capacityNm);
