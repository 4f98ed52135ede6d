#pragma once
// VERSION_INFO reads a version block in the published Windows layout (VS_VERSIONINFO with a
// VS_FIXEDFILEINFO part, "VarFileInfo\Translation" and "StringFileInfo" tables). The program's
// own block is built from the project version CMake was given; other files have no block here.
// A raw block can be handed in as bytes. Plain value object; any thread.
#include "foundation/win_types.h"

#include <QByteArray>
#include <QString>

// The 52-byte fixed part of a version block.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature = 0;  // 0xFEEF04BD
  DWORD dwStrucVersion = 0;
  DWORD dwFileVersionMS = 0;
  DWORD dwFileVersionLS = 0;
  DWORD dwProductVersionMS = 0;
  DWORD dwProductVersionLS = 0;
  DWORD dwFileFlagsMask = 0;
  DWORD dwFileFlags = 0;
  DWORD dwFileOS = 0;
  DWORD dwFileType = 0;
  DWORD dwFileSubtype = 0;
  DWORD dwFileDateMS = 0;
  DWORD dwFileDateLS = 0;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;

class VERSION_INFO {
 public:
  // The running program's own block (every module handle is ours).
  explicit VERSION_INFO(const void *moduleHandle = nullptr);
  // A file's block: the program's own executable has its block; other files have none.
  explicit VERSION_INFO(const QString &filePath);
  // A raw block as bytes.
  static VERSION_INFO FromBlock(const QByteArray &block);

  bool Load(const QString &filePath);
  // The value of "\StringFileInfo\<translation>\<name>"; false without a block or value.
  bool GetString(const QString &name, QString &value) const;
  // The fixed part; a block that declares none gives a zeroed record and true.
  bool GetFixedInfo(VS_FIXEDFILEINFO &info) const;

  bool HasBlock() const { return !Block.isEmpty(); }
  // Language in the high 16 bits, code page in the low 16 bits; 0 without a block.
  DWORD GetTranslation() const { return Translation; }
  // Finds a value by its "\"-separated path as the platform's version query does: its bytes,
  // and whether it is text. False when the path leads nowhere.
  bool QueryValue(const QString &subBlock, QByteArray &value, bool *isText = nullptr) const;

  // The program's own block, built from the project version and the edition.
  static QByteArray OwnBlock();

 private:
  void TakeBlock(const QByteArray &block);

  QByteArray Block;
  DWORD Translation = 0;
};
