#pragma once
// SERIALTOOL_MANAGER_ACCESS: the dialogs' SERIALTOOL_TOOL_ACCESS over the program's serial-tool
// manager (or any object with its public operations), forwarding each call. Owned by whoever
// installs it; UI thread only.
#include "instruments/serialtool_tool_access.h"

template <typename MANAGER>
class SERIALTOOL_MANAGER_ACCESS : public SERIALTOOL_TOOL_ACCESS {
 public:
  explicit SERIALTOOL_MANAGER_ACCESS(MANAGER &manager) : M(manager) {}

  int GetToolCount() override { return M.GetToolCount(); }
  void GetTools(STRING_ARRAY &s, STRING_ARRAY &m) override { M.GetTools(s, m); }
  bool GetToolDetails(const QString &serial, SERIALTOOL_TOOL_DETAILS &d) override {
    return M.GetToolDetails(serial, d.Node, d.ModelNumber, d.VersionText, d.RatedCapacity, d.MaximumTorque,
                            d.OptionFlags, d.Units, d.Capacity);
  }
  bool ToolHasAngle(const QString &serial) override { return M.ToolHasAngle(serial); }
  bool ToolHasWireless(const QString &serial) override { return M.ToolHasWireless(serial); }
  void ReidentifyAllTools() override { M.ReidentifyAllTools(); }
  bool RequestToolOptions(const QString &s, QObject *w) override { return M.RequestToolOptions(s, w); }
  bool SetToolOptions(const QString &s, const SERIALTOOL_TOOL_OPTIONS &o, QObject *w) override {
    return M.SetToolOptions(s, o, w);
  }
  bool SetConfiguration(uint8_t node, const QString &s, const QString &model, const QString &version,
                        uint16_t rated, bool radio915, uint8_t units, uint16_t capacity,
                        QObject *w) override {
    return M.SetConfiguration(node, s, model, version, rated, radio915, units, capacity, w);
  }
  bool RequestSelfTest(const QString &s, QObject *w) override { return M.RequestSelfTest(s, w); }
  bool SetCalibrateMode(const QString &s, double nm, bool cwOnly, QObject *w) override {
    return cwOnly ? M.SetCalibrateModeCwOnly(s, nm, w) : M.SetCalibrateMode(s, nm, w);
  }
  bool SetDigitalPotMode(const QString &s, QObject *w) override { return M.SetDigitalPotMode(s, w); }
  bool FactoryReset(const QString &s, QObject *w) override { return M.FactoryReset(s, w); }
  bool SetAdcRange(const QString &s, uint16_t v, QObject *w) override { return M.SetAdcRange(s, v, w); }
  bool SetDeadband(const QString &s, uint16_t v, QObject *w) override { return M.SetDeadband(s, v, w); }
  bool SetTrackMode(const QString &s, QObject *w) override { return M.SetTrackMode(s, w); }
  bool DoAngleDriftCorrection(const QString &s, QObject *w) override {
    return M.DoAngleDriftCorrection(s, w);
  }
  bool DoAngleScaleCalibration(const QString &s, QObject *w) override {
    return M.DoAngleScaleCalibration(s, w);
  }
  bool RequestTorqueAngle(const QString &s, QObject *w) override { return M.RequestTorqueAngle(s, w); }
  bool SendTarget(const QString &s, const SERIALTOOL_TARGET &t, QObject *w) override {
    return M.SendTarget(s, t, w);
  }

 private:
  MANAGER &M;
};
