#pragma once
// What the tests list's commands (tests_commands.cpp) need of the application: the calibration
// dialog in its stored-tests mode, the certificate window, the tests clipboard shared with the
// tool tree, and the reloads after a paste. The application installs them at start-up; tests
// install their own (a recording calibration double among them). UI thread only.
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "foundation/dates.h"
#include "views/tests_clipboard.h"

class QWidget;

// The tests list's commands, by their menu and toolbar ids.
enum TESTS_COMMAND : int {
  ID_TESTS_VIEW_STATISTICS = 34004,
  ID_TESTS_CREATE_CERTIFICATE = 34005,
  ID_TESTS_TORQUE_HISTOGRAM = 34017,
  ID_TESTS_VIEW_GRAPH = 34018,
  ID_TESTS_DELETE = 34020,
  ID_TESTS_VIEW_CERTIFICATE = 34035,
  ID_TESTS_ANGLE_HISTOGRAM = 34059,
  ID_TESTS_CUT = 34062,
  ID_TESTS_COPY = 34063,
  ID_TESTS_PASTE = 34066,
};

// The readings of one calibration's stored tests as the certificate command hands them to the
// calibration dialog: set point j's readings in slots B x j ... B x j + R - 1 (B = 5 or 10).
struct TESTS_CERTIFICATE_SET {
  static constexpr int SLOTS = 50;
  // The dialog's direction buttons.
  enum : int16_t { CLOCKWISE = 8705, COUNTER_CLOCKWISE = 8706, NOT_SPECIFIED = 8707 };
  QString ToolSerial;
  double RatedTorque = 0;
  QString TesterModel;
  int32_t CalibrationId = -1;
  TIME64 TestTime{0};
  double Target = 0;
  int16_t Direction = NOT_SPECIFIED;
  QString Units;
  QString TesterSerial;
  QString TransducerSerial;
  QString TransducerModel;
  double LowerPercent = 0;
  double UpperPercent = 0;
  std::array<double, SLOTS> Readings{};
  std::array<QString, SLOTS> Settings;
  // Every test of the list: the dialog's save marks them with the certificate number.
  QList<int32_t> TestIds;
};

struct TESTS_COMMAND_SERVICES {
  // Runs the calibration dialog modally over the set; true when it stored a certificate, whose
  // number is then in `number`.
  std::function<bool(QWidget *parent, const TESTS_CERTIFICATE_SET &set, int32_t &number)> RunCalibration;
  // Brings an open certificate window of the number forward (not reloaded), else opens one.
  std::function<void(int32_t number)> OpenCertificate;
  // The application's tests clipboard (shared with the tree's paste); null when there is none.
  std::function<TESTS_CLIPBOARD *()> Clipboard;
  // After a paste: the tool tree is refilled, then every tests list reloads and the emptied ones
  // close.
  std::function<void()> RefreshTree;
  std::function<void()> RefreshTestsViews;

  static TESTS_COMMAND_SERVICES &Get();
  static void Install(TESTS_COMMAND_SERVICES services);
};
