#pragma once
// A form owner for tests: texts drawn through the page filter, owner variables and named
// conditions from maps, stops recorded; and a template written to a temporary file.
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include "certificates/form.h"
#include "certificates/form_recording_device.h"

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

class TEST_FORM : public FORM {
 public:
  bool UsesPageFilter() override { return PageFilter; }
  bool IsPageVisible() override { return Visible; }
  bool LookupVariable(const QString &name, QString &value) override {
    const auto it = OwnerVariables.constFind(name.toLower());
    if (it == OwnerVariables.constEnd()) return false;
    value = *it;
    return true;
  }
  bool TestCondition(const QString &condition) override { return Conditions.contains(condition); }
  void OnTemplateStopped(const QString &message) override { Stops << message; }
  void OnFontMissing(const QString &face) override { MissingFonts << face; }

  // Runs to the end of the document, as an owner without loops does.
  void RunToEnd() {
    while (!IsDone()) Run();
  }

  bool PageFilter = true;
  bool Visible = true;
  QHash<QString, QString> OwnerVariables;
  QStringList Conditions;
  QStringList Stops;
  QStringList MissingFonts;
};

// Writes a template (code page 1252 bytes of Latin-1 text, CR LF lines) into a temporary folder.
class TEMPLATE_FILE {
 public:
  explicit TEMPLATE_FILE(const QString &text) {
    Path = Dir.filePath(QStringLiteral("form.txt"));
    QFile file(Path);
    if (file.open(QIODevice::WriteOnly))
      file.write(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toLatin1());
  }
  const QString &path() const { return Path; }

 private:
  QTemporaryDir Dir;
  QString Path;
};

// A recording device that hands its display list to the test when the form deletes it (printer
// devices belong to the form).
class KEPT_RECORDING_DEVICE : public FORM_RECORDING_DEVICE {
 public:
  explicit KEPT_RECORDING_DEVICE(QStringList *sink) : Sink(sink) {}
  ~KEPT_RECORDING_DEVICE() override { *Sink = Lines; }

 private:
  QStringList *Sink;
};
