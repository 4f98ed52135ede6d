#pragma once
// What the register windows (tool templates, targets, transducers, inventory, work ids) ask of the
// application: the department words, the bench testers' received marks, the tool tree and the
// tests windows. The application installs its answers at start-up; the tests windows are opened
// by their own openers, and every other default is harmless, so that tests install only what
// they watch. UI thread only.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

class QDialog;

struct REGISTER_VIEW_SERVICES {
  // A string-table text with the department words replaced (the plain text by default).
  std::function<QString(int id)> LoadDeptString;
  // Every bench tester's received-templates, received-targets or received-transducers mark
  // cleared.
  std::function<void()> ClearReceivedTemplates;
  std::function<void()> ClearReceivedTargets;
  std::function<void()> ClearReceivedTransducers;
  // The department and tool tree refilled; an item selected by its path (false: none there).
  std::function<void()> RefreshTree;
  std::function<bool(const QString &path)> SelectTreePath;
  // The tests of a tool's work id (empty: none), and a tool's graph tests of one day (the tests
  // windows' own openers by default).
  std::function<void(int32_t toolId, const QString &workId, bool noTemplate)> OpenTests;
  std::function<void(int32_t toolId, const QDate &day)> OpenGraphTests;
  // Runs a dialog modally (QDialog::exec by default; a test answers for the user).
  std::function<int(QDialog *dialog)> RunDialog;
};

// The services in use (defaults until the application installs its own).
REGISTER_VIEW_SERVICES &RegisterViewServices();
// Puts the defaults back.
void ResetRegisterViewServices();
// Shorthands over the services.
QString RegisterDeptString(int id);
int RunRegisterDialog(QDialog *dialog);
