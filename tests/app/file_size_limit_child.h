#pragma once
// A real storage fault: a child process (this test binary, one test of it) whose file size limit
// (RLIMIT_FSIZE, no root needed) is hit part way through a piece of work. The parent starts the
// child on a fresh data folder and reads back what it was shown; the child records every box and
// database error box into that folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <csignal>

#include "app/app.h"
#include "app_test_support.h"
#include "support/test_env.h"
#include "ui/controls/msgbox_styles.h"

namespace FILE_SIZE_LIMIT {

inline const char *const FolderVariable = "ZEP_FSIZE_CHILD_FOLDER";

// Parent: runs the test named by filter in a child on a new folder, which it returns.
inline void RunChild(const QString &filter, QString &folder) {
  folder = TEST_ENV::MakeTempDir(u"fsize"_qs);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(FolderVariable), folder);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_qs + filter});
  ASSERT_TRUE(child.waitForFinished(300000));
  const QByteArray output = child.readAll();
  ASSERT_EQ(child.exitCode(), 0) << output.constData();
  ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

// Parent: the boxes the child was shown, in order (a database error box starts "DATABASE ERROR").
inline QStringList ShownBoxes(const QString &folder) {
  QFile shown(folder + u"/boxes.txt"_qs);
  if (!shown.open(QIODevice::ReadOnly)) return {u"(the child wrote no boxes.txt)"_qs};
  return QString::fromUtf8(shown.readAll()).split(u"\n---\n"_qs, Qt::SkipEmptyParts);
}

// Parent: the child was told once, by the unit's own message and not a database error box, that
// nothing of its file was kept; the database it left passes SQLite's integrity check.
inline void ExpectOneNothingKeptBox(const QString &folder) {
  EXPECT_EQ(Sqlite(folder + u"/Vorn/ZEP.sqlite"_qs, u"pragma integrity_check"_qs), "ok");
  const QStringList boxes = ShownBoxes(folder);
  ASSERT_EQ(boxes.size(), 1) << qPrintable(boxes.join(u"\n---\n"_qs));
  EXPECT_TRUE(boxes[0].contains(u"Nothing of the file was kept"_qs)) << qPrintable(boxes[0]);
  EXPECT_FALSE(boxes[0].startsWith(u"DATABASE ERROR"_qs)) << qPrintable(boxes[0]);
}

// Child: the folder, or empty when the test runs on its own (it then skips). The program's data
// folder is put there.
inline QString ChildFolder() {
  const QString folder = qEnvironmentVariable(FolderVariable);
  if (!folder.isEmpty()) setenv("ZEP_DATA_DIR", QFile::encodeName(folder).constData(), 1);
  return folder;
}

// Child: records every box (answered with `answer`) while it lives and writes them to the folder.
class BOX_RECORDER {
 public:
  BOX_RECORDER(const QString &folder, int answer) : Folder(folder) {
    APP::SetMessageBoxHook([this, answer](const QString &text, const QString &, uint32_t) {
      Shown << text;
      return answer;
    });
    APP::SetDatabaseErrorBoxHook([this](const QString &text) { Shown << u"DATABASE ERROR "_qs + text; });
  }
  ~BOX_RECORDER() {
    APP::SetMessageBoxHook(nullptr);
    APP::SetDatabaseErrorBoxHook(nullptr);
    QFile out(Folder + u"/boxes.txt"_qs);
    if (out.open(QIODevice::WriteOnly)) out.write(Shown.join(u"\n---\n"_qs).toUtf8());
  }
  BOX_RECORDER(const BOX_RECORDER &) = delete;
  BOX_RECORDER &operator=(const BOX_RECORDER &) = delete;

 private:
  QString Folder;
  QStringList Shown;
};

// Child: files may grow to `bytes` while it lives; a write past it fails with EFBIG instead of
// ending the process.
class LIMIT {
 public:
  explicit LIMIT(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &Before);
    rlimit limit = Before;
    limit.rlim_cur = bytes;
    Set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~LIMIT() { setrlimit(RLIMIT_FSIZE, &Before); }
  LIMIT(const LIMIT &) = delete;
  LIMIT &operator=(const LIMIT &) = delete;
  bool IsSet() const { return Set; }

 private:
  rlimit Before{};
  bool Set = false;
};

}  // namespace FILE_SIZE_LIMIT
