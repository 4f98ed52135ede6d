/*
 * A command passes through Record, which keeps its text and its window and returns QueueResult; no
 * reply follows by itself. The test then calls Reply or ReplyOk, which hands the answer to the
 * window of the latest command before returning. Questions about tools are answered from Tools at
 * the moment of the call, so a test can change a tool between a command and its reply and see
 * whether the dialog reads it again.
 */
#pragma once
// A stand-in for the serial-tool manager behind the dialogs: tools and their details set by the
// test, every command recorded as one line ("G T001", "D5 T001 5000" ...) with its window, a
// queue result the test chooses, and a way to answer the window as a port thread would.
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <map>

#include "instruments/serialtool_records.h"
#include "instruments/serialtool_tool_access.h"

class FAKE_TOOL_ACCESS : public SERIALTOOL_TOOL_ACCESS {
 public:
  struct TOOL {
    QString Serial, Model;
    SERIALTOOL_TOOL_DETAILS Details;
  };
  std::vector<TOOL> Tools;
  QStringList Calls;
  // A QPointer turns null when the window is destroyed, so a late reply is dropped instead of
  // reaching a deleted dialog.
  QPointer<QObject> LastWindow;
  bool QueueResult = true;
  int Reidentified = 0;
  SERIALTOOL_TOOL_OPTIONS LastOptions;
  SERIALTOOL_TARGET LastTarget;
  std::vector<SERIALTOOL_TARGET> Targets;

  // Nodes are numbered from 1 in the order added. RatedCapacity stays 200 whatever capacity is
  // passed, so a rating derived from the capacity can be told from one copied out of the details.
  void AddTool(const QString &serial, const QString &model, uint8_t options = 0x03, uint8_t units = 0,
               uint16_t capacity = 200) {
    TOOL t;
    t.Serial = serial;
    t.Model = model;
    t.Details.Node = uint8_t(Tools.size() + 1);
    t.Details.ModelNumber = model;
    t.Details.VersionText = u"1.20"_qs;
    t.Details.RatedCapacity = 200;
    t.Details.OptionFlags = options;
    t.Details.Units = units;
    t.Details.Capacity = capacity;
    Tools.push_back(t);
  }
  // The first tool with the serial, or null. The pointer goes into the vector, so a later AddTool
  // may leave it dangling.
  TOOL *Find(const QString &serial) {
    for (TOOL &t : Tools)
      if (t.Serial == serial) return &t;
    return nullptr;
  }
  // Delivers a reply now, as the port thread's posted event would be.
  void Reply(char letter, std::optional<QByteArray> data) {
    std::optional<SERIALTOOL_REPLY> r;
    if (data) r = SERIALTOOL_REPLY::Copy(*data);
    if (!LastWindow) return;
    SERIALTOOL_REPLY_EVENT e(letter, std::move(r));
    // sendEvent runs the window's handler before it returns, so the event can live on the stack
    // and the test can check the result on its next line.
    QCoreApplication::sendEvent(LastWindow, &e);
  }
  void ReplyOk(char letter, bool ok) { Reply(letter, QByteArray(1, ok ? '\1' : '\0')); }

  int GetToolCount() override { return int(Tools.size()); }
  void GetTools(STRING_ARRAY &s, STRING_ARRAY &m) override {
    for (const TOOL &t : Tools) {
      s.Add(t.Serial);
      m.Add(t.Model);
    }
  }
  bool GetToolDetails(const QString &serial, SERIALTOOL_TOOL_DETAILS &d) override {
    TOOL *t = Find(serial);
    if (!t) return false;
    // The caller gets a copy, so later changes to Tools show only after it asks again.
    d = t->Details;
    return true;
  }
  bool ToolHasAngle(const QString &serial) override {
    TOOL *t = Find(serial);
    // Bit 0 is angle and bit 1 wireless, so 0x05 gives angle alone and the default 0x03 both. An
    // unknown serial has neither.
    return t && (t->Details.OptionFlags & 1);
  }
  bool ToolHasWireless(const QString &serial) override {
    TOOL *t = Find(serial);
    return t && (t->Details.OptionFlags & 2);
  }
  void ReidentifyAllTools() override { ++Reidentified; }

  // The line is kept even when QueueResult is false, so a refused command still shows in Calls.
  bool Record(const QString &line, QObject *window) {
    Calls << line;
    LastWindow = window;
    return QueueResult;
  }
  bool RequestToolOptions(const QString &s, QObject *w) override { return Record(u"G "_qs + s, w); }
  bool SetToolOptions(const QString &s, const SERIALTOOL_TOOL_OPTIONS &o, QObject *w) override {
    LastOptions = o;
    return Record(u"C "_qs + s, w);
  }
  bool SetConfiguration(uint8_t node, const QString &s, const QString &model, const QString &version,
                        uint16_t rated, bool radio915, uint8_t units, uint16_t capacity,
                        QObject *w) override {
    // The fields stand in argument order, the radio as 1 for 915 and 0 otherwise, for example "S 1
    // T001 WT-200 1.20 340 1 0 340".
    return Record(QStringLiteral("S %1 %2 %3 %4 %5 %6 %7 %8")
                      .arg(node)
                      .arg(s, model, version)
                      .arg(rated)
                      .arg(radio915 ? 1 : 0)
                      .arg(units)
                      .arg(capacity),
                  w);
  }
  bool RequestSelfTest(const QString &s, QObject *w) override { return Record(u"D3 "_qs + s, w); }
  bool SetCalibrateMode(const QString &s, double v, bool cw, QObject *w) override {
    // Clockwise only is D0, both directions D1. The value has three decimals, so an expected line
    // must be rounded the same way.
    return Record(QStringLiteral("%1 %2 %3").arg(cw ? u"D0"_qs : u"D1"_qs, s).arg(v, 0, 'f', 3), w);
  }
  bool SetDigitalPotMode(const QString &s, QObject *w) override { return Record(u"D2 "_qs + s, w); }
  bool FactoryReset(const QString &s, QObject *w) override { return Record(u"D4 "_qs + s, w); }
  bool SetAdcRange(const QString &s, uint16_t v, QObject *w) override {
    return Record(QStringLiteral("D5 %1 %2").arg(s).arg(v), w);
  }
  bool SetDeadband(const QString &s, uint16_t v, QObject *w) override {
    return Record(QStringLiteral("D6 %1 %2").arg(s).arg(v), w);
  }
  bool SetTrackMode(const QString &s, QObject *w) override { return Record(u"D7 "_qs + s, w); }
  bool DoAngleDriftCorrection(const QString &s, QObject *w) override { return Record(u"D8 "_qs + s, w); }
  bool DoAngleScaleCalibration(const QString &s, QObject *w) override { return Record(u"D9 "_qs + s, w); }
  bool RequestTorqueAngle(const QString &s, QObject *w) override { return Record(u"A "_qs + s, w); }
  bool SendTarget(const QString &s, const SERIALTOOL_TARGET &t, QObject *w) override {
    // The text holds only position and count, as in "T T001 1/3"; the other fields are checked
    // through LastTarget, or through Targets when several are sent.
    LastTarget = t;
    Targets.push_back(t);
    return Record(QStringLiteral("T %1 %2/%3").arg(s).arg(t.Position).arg(t.Count), w);
  }
};
