/*
 * Lets dialogs work with whichever manager is current, without tying them to its type. Every
 * override takes the same path: M() asks the getter for the manager, null ends the call with zero,
 * false or nothing done, and otherwise the call goes on and any result comes back. The getter runs
 * once for the test and again for the call, so it must give the same pointer throughout one
 * override.
 */
#pragma once
// SERIALTOOL_MANAGER_ACCESS: the dialogs' SERIALTOOL_TOOL_ACCESS over the program's serial-tool
// manager (or any object with its public operations), forwarding each call to the manager the
// getter gives at that moment; with none there are no tools and nothing is queued. Owned by
// whoever installs it; UI thread only.
#include <functional>

#include "instruments/serialtool_tool_access.h"

// MANAGER needs no common base class: its methods are looked up by name when the template is
// instantiated, so one it lacks is a compile error.
template <typename MANAGER>
class SERIALTOOL_MANAGER_ACCESS : public SERIALTOOL_TOOL_ACCESS {
 public:
  explicit SERIALTOOL_MANAGER_ACCESS(std::function<MANAGER *()> manager) : Manager(std::move(manager)) {}

  int GetToolCount() override { return M() ? M()->GetToolCount() : 0; }
  // With no manager both arrays keep their old contents.
  void GetTools(STRING_ARRAY &s, STRING_ARRAY &m) override {
    if (M()) M()->GetTools(s, m);
  }
  // d is handed over field by field, so the order here has to match the manager's parameters; with
  // no manager d stays as it was.
  bool GetToolDetails(const QString &serial, SERIALTOOL_TOOL_DETAILS &d) override {
    return M() && M()->GetToolDetails(serial, d.Node, d.ModelNumber, d.VersionText, d.RatedCapacity,
                                      d.MaximumTorque, d.OptionFlags, d.Units, d.Capacity);
  }
  bool ToolHasAngle(const QString &serial) override { return M() && M()->ToolHasAngle(serial); }
  bool ToolHasWireless(const QString &serial) override { return M() && M()->ToolHasWireless(serial); }
  void ReidentifyAllTools() override {
    if (M()) M()->ReidentifyAllTools();
  }
  bool RequestToolOptions(const QString &s, QObject *w) override {
    return M() && M()->RequestToolOptions(s, w);
  }
  bool SetToolOptions(const QString &s, const SERIALTOOL_TOOL_OPTIONS &o, QObject *w) override {
    return M() && M()->SetToolOptions(s, o, w);
  }
  bool SetConfiguration(uint8_t node, const QString &s, const QString &model, const QString &version,
                        uint16_t rated, bool radio915, uint8_t units, uint16_t capacity,
                        QObject *w) override {
    return M() && M()->SetConfiguration(node, s, model, version, rated, radio915, units, capacity, w);
  }
  bool RequestSelfTest(const QString &s, QObject *w) override { return M() && M()->RequestSelfTest(s, w); }
  // The brackets matter: && binds tighter than ?:, so without them a missing manager would take
  // the second branch and be called through null.
  bool SetCalibrateMode(const QString &s, double nm, bool cwOnly, QObject *w) override {
    return M() && (cwOnly ? M()->SetCalibrateModeCwOnly(s, nm, w) : M()->SetCalibrateMode(s, nm, w));
  }
  bool SetDigitalPotMode(const QString &s, QObject *w) override {
    return M() && M()->SetDigitalPotMode(s, w);
  }
  bool FactoryReset(const QString &s, QObject *w) override { return M() && M()->FactoryReset(s, w); }
  bool SetAdcRange(const QString &s, uint16_t v, QObject *w) override {
    return M() && M()->SetAdcRange(s, v, w);
  }
  bool SetDeadband(const QString &s, uint16_t v, QObject *w) override {
    return M() && M()->SetDeadband(s, v, w);
  }
  bool SetTrackMode(const QString &s, QObject *w) override { return M() && M()->SetTrackMode(s, w); }
  bool DoAngleDriftCorrection(const QString &s, QObject *w) override {
    return M() && M()->DoAngleDriftCorrection(s, w);
  }
  bool DoAngleScaleCalibration(const QString &s, QObject *w) override {
    return M() && M()->DoAngleScaleCalibration(s, w);
  }
  bool RequestTorqueAngle(const QString &s, QObject *w) override {
    return M() && M()->RequestTorqueAngle(s, w);
  }
  bool SendTarget(const QString &s, const SERIALTOOL_TARGET &t, QObject *w) override {
    return M() && M()->SendTarget(s, t, w);
  }

 private:
  // Calling an empty std::function throws, so an empty getter counts as no manager.
  MANAGER *M() const { return Manager ? Manager() : nullptr; }
  std::function<MANAGER *()> Manager;
};
