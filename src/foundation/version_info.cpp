/*
 * Builds and reads version blocks, which are trees of nodes stored as little-endian bytes. A
 * block, whether built here for the program's own file or handed in, goes through TakeBlock, which
 * stores it and reads its language and code page. That must come before any string is asked for,
 * since the number names the string table to look in. Look-ups walk down from the root by key, one
 * level per path part, parsing afresh on each call.
 */
#include "foundation/version_info.h"

#include "foundation/cruntime.h"
#include "foundation/edition.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstring>

namespace {

// Every read is checked against the block's size: a block is data and may be damaged.
WORD Read16(const QByteArray &b, qsizetype at) {
  // The casts stop a byte above 0x7F from being sign-extended into the high half: B0 04 reads as
  // 0x04B0. The caller must have checked that both bytes exist.
  return WORD(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
DWORD Read32(const QByteArray &b, qsizetype at) {
  return DWORD(Read16(b, at)) | (DWORD(Read16(b, at + 2)) << 16);
}
qsizetype Align4(qsizetype at) { return (at + 3) & ~qsizetype(3); }

// One node of the block: length, value length, type, key, value, children.
struct NODE {
  qsizetype End = 0;
  WORD Type = 0;
  QString Key;
  qsizetype ValueStart = 0;
  qsizetype ValueBytes = 0;
  qsizetype ChildrenStart = 0;
};

bool ParseNode(const QByteArray &b, qsizetype at, qsizetype limit, NODE &n) {
  if (at < 0 || at + 6 > limit) return false;
  const qsizetype length = Read16(b, at);
  // A length under 6 cannot hold the header; refusing it also guarantees that FindChild moves
  // forward with each node.
  if (length < 6 || at + length > limit) return false;
  n.End = at + length;
  const WORD valueLength = Read16(b, at + 2);
  n.Type = Read16(b, at + 4);
  n.Key.clear();
  qsizetype p = at + 6;
  for (;; p += 2) {
    if (p + 2 > n.End) return false;
    const WORD c = Read16(b, p);
    if (c == 0) break;
    n.Key += QChar(char16_t(c));
  }
  n.ValueStart = Align4(p + 2);
  // Text values count characters, binary values bytes; neither may run past the node.
  n.ValueBytes = n.Type == 1 ? qsizetype(valueLength) * 2 : qsizetype(valueLength);
  // Padding can carry the value's start past the node's end; without this the room left for the
  // value would be negative.
  if (n.ValueStart > n.End) n.ValueStart = n.End;
  n.ValueBytes = qMin(n.ValueBytes, n.End - n.ValueStart);
  n.ChildrenStart = Align4(n.ValueStart + n.ValueBytes);
  return true;
}

// child is overwritten with each sibling tried, so it holds the match only on true and must not be
// the same object as parent. A damaged sibling ends the search, since the next one's place depends
// on its length.
bool FindChild(const QByteArray &b, const NODE &parent, const QString &key, NODE &child) {
  qsizetype at = parent.ChildrenStart;
  while (at + 6 <= parent.End) {
    if (!ParseNode(b, at, parent.End, child)) return false;
    if (CRT::EqualsNoCase(child.Key, key)) return true;
    at = Align4(child.End);
  }
  return false;
}

// Writes one node with its children, as the resource compiler lays them out.
QByteArray MakeNode(const QString &key, WORD type, const QByteArray &value, WORD valueLength,
                    const QList<QByteArray> &children = {}) {
  QByteArray b(6, '\0');
  for (QChar c : key) {
    b.append(char(c.unicode() & 0xFF));
    b.append(char(c.unicode() >> 8));
  }
  b.append(2, '\0');
  b.append(Align4(b.size()) - b.size(), '\0');
  b.append(value);
  for (const QByteArray &child : children) {
    // Each child starts on a multiple of 4 within its parent, so padding counted here from a
    // node's own start agrees with ParseNode, which counts from the start of the block.
    b.append(Align4(b.size()) - b.size(), '\0');
    b.append(child);
  }
  // Taken last, when the children are in; being 16 bits, it limits a node with all its children to
  // 65,535 bytes.
  const WORD length = WORD(b.size());
  b[0] = char(length & 0xFF);
  b[1] = char(length >> 8);
  b[2] = char(valueLength & 0xFF);
  b[3] = char(valueLength >> 8);
  b[4] = char(type & 0xFF);
  b[5] = char(type >> 8);
  return b;
}

QByteArray TextValue(const QString &text) {
  QByteArray b;
  for (QChar c : text) {
    b.append(char(c.unicode() & 0xFF));
    b.append(char(c.unicode() >> 8));
  }
  b.append(2, '\0');
  return b;
}

QByteArray StringNode(const QString &name, const QString &text) {
  // The length of a text value counts characters with the terminator: "ABC" gives 4, which
  // ParseNode turns back into 8 bytes.
  return MakeNode(name, 1, TextValue(text), WORD(text.size() + 1));
}

}  // namespace

QByteArray VERSION_INFO::OwnBlock() {
  const DWORD ms = (DWORD(ZEP_VERSION_MAJOR) << 16) | DWORD(ZEP_VERSION_MINOR);
  const DWORD ls = DWORD(ZEP_VERSION_PATCH) << 16;
  const DWORD fixed[13] = {VS_FFI_SIGNATURE, 0x00010000, ms, ls, ms, ls, 0x3F, 0,
                           0x00040004 /* VOS_NT_WINDOWS32 */, 1 /* VFT_APP */, 0, 0, 0};
  QByteArray fixedBytes;
  for (DWORD d : fixed)
    for (int i = 0; i < 4; ++i) fixedBytes.append(char((d >> (8 * i)) & 0xFF));
  const QString brand = QString::fromLatin1(EDITION::Brand);
  const QString product = brand + u' ' + QString::fromLatin1(EDITION::Product).toUpper();
  const QString version = QString::fromLatin1(ZEP_VERSION_TEXT);
  // The key is the language and code page in hex and must match the translation below, because
  // GetString builds its path from that.
  const QByteArray table = MakeNode(QStringLiteral("040904B0"), 1, {}, 0,
                                    {StringNode(QStringLiteral("CompanyName"), brand),
                                     StringNode(QStringLiteral("FileDescription"), product),
                                     StringNode(QStringLiteral("FileVersion"), version),
                                     StringNode(QStringLiteral("LegalCopyright"),
                                                QStringLiteral("Copyright \u00a9 ") + brand),
                                     StringNode(QStringLiteral("ProductName"), product),
                                     StringNode(QStringLiteral("ProductVersion"), version)});
  const QByteArray translation("\x09\x04\xB0\x04", 4);  // language 0x0409, code page 0x04B0
  return MakeNode(
      QStringLiteral("VS_VERSION_INFO"), 0, fixedBytes, 52,
      {MakeNode(QStringLiteral("StringFileInfo"), 1, {}, 0, {table}),
       MakeNode(QStringLiteral("VarFileInfo"), 1, {}, 0,
                {MakeNode(QStringLiteral("Translation"), 0, translation, 4)})});
}

VERSION_INFO::VERSION_INFO(const void *) { TakeBlock(OwnBlock()); }

VERSION_INFO::VERSION_INFO(const QString &filePath) { Load(filePath); }

VERSION_INFO VERSION_INFO::FromBlock(const QByteArray &block) {
  VERSION_INFO info(QString{});
  info.TakeBlock(block);
  return info;
}

bool VERSION_INFO::Load(const QString &filePath) {
  Block.clear();
  Translation = 0;
  // Only the program's own executable carries a block on this platform.
  const QString self = QCoreApplication::instance()
                           ? QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
                           : QString();
  const QString wanted = filePath.isEmpty() ? QString() : QFileInfo(filePath).canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist; the test on self keeps two empty
  // paths from counting as equal.
  if (!self.isEmpty() && wanted == self) TakeBlock(OwnBlock());
  return HasBlock();
}

void VERSION_INFO::TakeBlock(const QByteArray &block) {
  Block = block;
  Translation = 0;
  QByteArray value;
  if (QueryValue(QStringLiteral("\\VarFileInfo\\Translation"), value) && value.size() >= 4) {
    const DWORD entry = Read32(value, 0);  // language in the low half
    // Swaps the halves to put the language first, as in the table's key: bytes 09 04 B0 04 read as
    // 0x04B00409 and become 0x040904B0.
    Translation = (entry << 16) | (entry >> 16);
  }
  // Without a translation no string table can be named, so the block is dropped whole.
  if (Translation == 0) Block.clear();
}

bool VERSION_INFO::QueryValue(const QString &subBlock, QByteArray &value, bool *isText) const {
  NODE node;
  if (!ParseNode(Block, 0, Block.size(), node)) return false;
  for (const QString &part : subBlock.split(u'\\', Qt::SkipEmptyParts)) {
    NODE child;
    if (!FindChild(Block, node, part, child)) return false;
    node = child;
  }
  value = Block.mid(node.ValueStart, node.ValueBytes);
  if (isText) *isText = node.Type == 1;
  return true;
}

bool VERSION_INFO::GetString(const QString &name, QString &value) const {
  if (!HasBlock()) return false;
  // The conversion to hex loses a leading zero, giving "40904B0", so the number is padded back to
  // the 8 digits of the key.
  const QString path = QStringLiteral("\\StringFileInfo\\") +
                       QString::number(Translation, 16).toUpper().rightJustified(8, u'0') +
                       u'\\' + name;
  QByteArray bytes;
  if (!QueryValue(path, bytes)) return false;
  QString text;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const WORD c = Read16(bytes, i);
    if (c == 0) break;
    text += QChar(char16_t(c));
  }
  value = text;
  return true;
}

bool VERSION_INFO::GetFixedInfo(VS_FIXEDFILEINFO &info) const {
  if (!HasBlock()) return false;
  // A root value length of 0 means that there is no fixed record; the call still succeeds, with a
  // default one.
  if (Block.size() < 4 || Read16(Block, 2) == 0) {
    info = VS_FIXEDFILEINFO();
    return true;
  }
  // Only a signature with the whole 52-byte record inside the block counts.
  for (qsizetype at = 0; at + qsizetype(sizeof info) <= Block.size(); at += 4) {
    // Steps of 4 suffice because values are aligned: in the block built here, the 6-byte header
    // and 32 bytes of key end at 38, so the record starts at 40.
    if (Read32(Block, at) != VS_FFI_SIGNATURE) continue;
    DWORD words[13];
    for (int i = 0; i < 13; ++i) words[i] = Read32(Block, at + 4 * i);
    std::memcpy(&info, words, sizeof info);
    return true;
  }
  return false;
}
