#pragma once
// Shared by the data-view tests: python3 as the oracle (a script fed JSON on its standard input,
// answering JSON), a spy on the message box, and the export file chosen without a dialog.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "support/test_env.h"
#include "ui/controls/app_message_box.h"
#include "views/data_view_windows.h"

namespace VIEWS_TEST {

inline QJsonDocument Python(const QString &script, const QJsonDocument &input) {
  int code = -1;
  const QByteArray out = TEST_ENV::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, &code,
                                           input.toJson(QJsonDocument::Compact));
  EXPECT_EQ(code, 0) << out.constData();
  return QJsonDocument::fromJson(out);
}

// The texts of every message box shown while it lives; each is answered with `answer`.
struct MESSAGE_SPY {
  explicit MESSAGE_SPY(int answer = IDOK) {
    APP_MESSAGE_BOX::InstallHandler([this, answer](const QString &text, uint32_t, uint32_t) {
      Texts << text;
      return answer;
    });
  }
  ~MESSAGE_SPY() { APP_MESSAGE_BOX::InstallHandler({}); }
  QStringList Texts;
};

// Every export goes to `path` while it lives.
struct EXPORT_TO {
  explicit EXPORT_TO(const QString &path) {
    DATA_VIEW_WINDOWS::SetSaveFileChooser([path](QWidget *) { return path; });
  }
  ~EXPORT_TO() { DATA_VIEW_WINDOWS::SetSaveFileChooser({}); }
};

}  // namespace VIEWS_TEST
