// FORM: printing through the installed printer setup, and the Form Cache of picture files.
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <algorithm>

#include "certificates/form.h"
#include "foundation/cruntime.h"
#include "foundation/file_utils.h"
#include "foundation/log.h"

namespace {

FORM_PRINTER_SETUP_FACTORY &SetupFactory() {
  static FORM_PRINTER_SETUP_FACTORY factory;
  return factory;
}

// The sources copied into the Form Cache since the program started, for every form.
struct FORM_CACHE_SOURCES {
  QMutex Lock;
  QStringList Paths;
};

FORM_CACHE_SOURCES &CacheSources() {
  static FORM_CACHE_SOURCES sources;
  return sources;
}

bool IsCachedSource(const QString &source) {
  FORM_CACHE_SOURCES &sources = CacheSources();
  QMutexLocker lock(&sources.Lock);
  for (const QString &path : sources.Paths)
    if (CRT::EqualsNoCase(path, source)) return true;
  return false;
}

void AddCachedSource(const QString &source) {
  FORM_CACHE_SOURCES &sources = CacheSources();
  QMutexLocker lock(&sources.Lock);
  sources.Paths << source;
}

// Copies source over the cached file, keeping its times so a later comparison sees the same file.
bool CopyIntoCache(const QString &source, const QString &cached) {
  if (CopyFileWithTimes(source, cached, COPY_WITH_TIMES) != 0) return false;
  AddCachedSource(source);
  return true;
}

// The same file: equal sizes and modification times equal or exactly an hour apart (a copy
// made on the other side of a daylight-saving change).
bool SameFile(const QFileInfo &source, const QFileInfo &cached) {
  if (source.size() != cached.size()) return false;
  const qint64 apart = source.lastModified().toSecsSinceEpoch() - cached.lastModified().toSecsSinceEpoch();
  return apart == 0 || apart == 3600 || apart == -3600;
}

}  // namespace

void FORM::SetPrinterSetupFactory(FORM_PRINTER_SETUP_FACTORY factory) { SetupFactory() = std::move(factory); }

bool FORM::Print(const QString &printerName, const QString &path, const QString &title, LOG *log, int copies,
                 int orientation, int firstPage, int lastPage, QObject *parent, char16_t duplex) {
  CloseOutput(true);
  ResetLayout();
  Log = log;
  PrinterFlag = true;
  Copies = int16_t(std::clamp(copies, 0, int(INT16_MAX)));
  Orientation = orientation;
  TemplatePath = path;
  if (!Open(path, UseCache)) return false;
  if (!PrinterSetup && SetupFactory()) PrinterSetup = SetupFactory()();
  if (!PrinterSetup) {
    if (Log) Log->Printf("Cannot create DC[0] for Queue %s.", printerName);
    return false;
  }
  FORM_PRINT_REQUEST request;
  request.PrinterName = printerName;
  request.Title = title;
  request.Copies = copies;
  request.Orientation = orientation;
  request.FirstPage = firstPage;
  request.LastPage = lastPage;
  request.Parent = parent;
  request.Duplex = duplex;
  request.MeasureOnly = CountingPass;
  std::vector<std::unique_ptr<FORM_DEVICE>> devices;
  if (!PrinterSetup->OpenPrinter(request, devices) || request.Copies <= 0) return false;
  PrinterName = request.PrinterName;
  return StartJobs(std::move(devices), title, request.PrinterName);
}

// ---- Form Cache ----

QString FORM::FormCacheFolder() {
  const QString temp = GetTempFolder();
  if (temp.isEmpty()) return QString();
  const QString folder = temp + QStringLiteral("Form Cache");
  if (!QDir().mkpath(folder)) return QString();
  return folder;
}

void FORM::ResetFormCacheSources() {
  FORM_CACHE_SOURCES &sources = CacheSources();
  QMutexLocker lock(&sources.Lock);
  sources.Paths.clear();
}

void FORM::CachePictureFile(QString &path) {
  const QString folder = FormCacheFolder();
  if (folder.isEmpty()) {
    UseFormCacheFlag = false;
    return;
  }
  const QString cached = folder + u'/' + GetPathFileName(path);
  const QFileInfo cachedInfo(cached);
  if (cachedInfo.exists() && IsCachedSource(path)) {
    path = cached;
    return;
  }
  // Only regular files are copied: reading a FIFO or a device would block or never end.
  const QFileInfo source(path);
  if (!source.isFile()) return;
  if (!cachedInfo.exists()) {
    if (CopyIntoCache(path, cached)) path = cached;
    return;
  }
  if (SameFile(source, cachedInfo)) {
    AddCachedSource(path);
    path = cached;
    return;
  }
  QFile::remove(cached);
  if (CopyIntoCache(path, cached)) path = cached;
}
