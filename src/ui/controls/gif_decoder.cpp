/*
 * Walks a GIF block by block with a single read offset, m_Offset, and copies byte ranges out of it
 * to build one-image files. ReadHeader has to succeed first, since it finds the size of the global
 * colour table and so where the first block starts. From there each step asks for the type and
 * length of the block at the offset and moves on by that length. A length of 0 means the block
 * cannot be stepped over and ends the walk, so broken data cannot make it loop.
 */
#include "ui/controls/gif_decoder.h"

namespace {

// Fixed parts of the blocks, before their data sub-blocks.
constexpr uint32_t APPLICATION_HEAD = 14;  // 0x21 0xFF, block size, 11 bytes of identifier
constexpr uint32_t COMMENT_HEAD = 2;
// The whole block, as its data have a fixed size: two marker bytes, a size byte, four data bytes
// and the closing zero.
constexpr uint32_t CONTROL_LENGTH = 8;
constexpr uint32_t PLAIN_TEXT_HEAD = 15;
constexpr uint32_t IMAGE_DESCRIPTOR = 10;

}  // namespace

bool GIF_DECODER::IsGif(const QByteArray &data) {
  return data.startsWith("GIF87a") || data.startsWith("GIF89a");
}

GIF_DECODER::GIF_DECODER(const QByteArray &data) : m_Data(data) {}

// Low byte first: the bytes 0x2C 0x01 give 0x012C, 300. Both bytes must lie inside the data, which
// the callers check beforehand.
uint16_t GIF_DECODER::Word(uint32_t at) const { return uint16_t(Byte(at) | (Byte(at + 1) << 8)); }

bool GIF_DECODER::ReadHeader() {
  // Cleared first so that a failed call leaves no table size from an earlier one.
  m_GlobalColourTableSize = 0;
  if (!IsGif(m_Data) || m_Data.size() < qsizetype(SCREEN_END)) return false;
  m_Width = Word(6);
  m_Height = Word(8);
  const uint8_t packed = Byte(10);
  // The low three bits n stand for 2^(n+1) colours of three bytes: n = 1 gives 3 << 2 = 12 bytes,
  // n = 7 gives 768.
  if (packed & 0x80) m_GlobalColourTableSize = 3u << ((packed & 0x07) + 1);
  // A table cut short fails here, so Rewind cannot set the offset past the end and
  // GetBackgroundColour can read any entry within the table.
  if (uint64_t(SCREEN_END) + m_GlobalColourTableSize > uint64_t(m_Data.size())) {
    m_GlobalColourTableSize = 0;
    return false;
  }
  Rewind();
  return true;
}

bool GIF_DECODER::GetBackgroundColour(uint32_t &colour) const {
  if (m_GlobalColourTableSize == 0) return false;
  const uint32_t at = SCREEN_END + 3u * Byte(11);
  // An index beyond a small table has no colour to give.
  if (at + 3 > SCREEN_END + m_GlobalColourTableSize) return false;
  colour = uint32_t(Byte(at)) | (uint32_t(Byte(at + 1)) << 8) | (uint32_t(Byte(at + 2)) << 16);
  return true;
}

GIF_DECODER::BLOCK_TYPE GIF_DECODER::GetNextBlockType() const {
  const qsizetype size = m_Data.size();
  if (m_Offset >= size) return BLOCK_UNKNOWN;
  switch (Byte(m_Offset)) {
    case 0x2C:
      return BLOCK_IMAGE;
    case 0x3B:
      return BLOCK_TRAILER;
    case 0x21:
      if (m_Offset + 1 >= size) return BLOCK_UNKNOWN;
      switch (Byte(m_Offset + 1)) {
        case 0xFF:
          return BLOCK_APPLICATION;
        case 0xFE:
          return BLOCK_COMMENT;
        case 0xF9:
          return BLOCK_CONTROL;
        case 0x01:
          return BLOCK_PLAIN_TEXT;
        default:
          return BLOCK_UNKNOWN;
      }
    default:
      return BLOCK_UNKNOWN;
  }
}

// Adds up the chain of size-prefixed sub-blocks from `at`, closing zero included: 03 a b c 00
// gives 5. A chain that runs out of data before its zero gives 0, which no complete chain can, as
// the zero alone counts 1.
uint32_t GIF_DECODER::SubBlocksLength(uint32_t at) const {
  const uint64_t size = uint64_t(m_Data.size());
  uint64_t p = at;
  for (;;) {
    if (p >= size) return 0;
    const uint8_t n = Byte(uint32_t(p));
    p += 1 + uint64_t(n);
    if (n == 0) break;
  }
  return p > size ? 0 : uint32_t(p - at);
}

uint32_t GIF_DECODER::GetNextBlockLength() const {
  const uint64_t size = uint64_t(m_Data.size());
  uint64_t length = 0;
  // Fixed head plus sub-block chain, or 0 when either is incomplete. The sum is kept in 64 bits so
  // that it cannot wrap before the comparison with the data size.
  auto withSubBlocks = [&](uint32_t head) -> uint64_t {
    if (uint64_t(m_Offset) + head >= size) return 0;
    const uint32_t sub = SubBlocksLength(m_Offset + head);
    return sub ? head + uint64_t(sub) : 0;
  };
  switch (GetNextBlockType()) {
    case BLOCK_APPLICATION:
      length = withSubBlocks(APPLICATION_HEAD);
      break;
    case BLOCK_COMMENT:
      length = withSubBlocks(COMMENT_HEAD);
      break;
    case BLOCK_CONTROL:
      length = CONTROL_LENGTH;
      break;
    case BLOCK_PLAIN_TEXT:
      length = withSubBlocks(PLAIN_TEXT_HEAD);
      break;
    case BLOCK_TRAILER:
      length = 1;
      break;
    case BLOCK_IMAGE: {
      if (uint64_t(m_Offset) + IMAGE_DESCRIPTOR > size) return 0;
      const uint8_t packed = Byte(m_Offset + 9);
      const uint32_t localTable = (packed & 0x80) ? (3u << ((packed & 0x07) + 1)) : 0;
      // Descriptor, local colour table, LZW minimum code size, then the data.
      length = withSubBlocks(IMAGE_DESCRIPTOR + localTable + 1);
      break;
    }
    case BLOCK_UNKNOWN:
      return 0;
  }
  if (length == 0 || uint64_t(m_Offset) + length > size) return 0;
  return uint32_t(length);
}

// True means only that the offset now stands at some other kind of block; that may be the trailer
// or an unknown one, so callers check the type again.
bool GIF_DECODER::SkipNonGraphic() {
  for (;;) {
    const BLOCK_TYPE type = GetNextBlockType();
    if (type != BLOCK_APPLICATION && type != BLOCK_COMMENT) return true;
    const uint32_t length = GetNextBlockLength();
    if (length == 0) return false;
    m_Offset += length;
  }
}

// Further control blocks on the way are stepped over too. graphicStart is written only once the
// graphic block has proved complete, and the offset ends just behind that block.
bool GIF_DECODER::SkipGraphicAfterControl(uint32_t *graphicStart) {
  for (;;) {
    const BLOCK_TYPE type = GetNextBlockType();
    const bool graphic = type == BLOCK_IMAGE || type == BLOCK_PLAIN_TEXT;
    if (!graphic && type != BLOCK_CONTROL && type != BLOCK_APPLICATION && type != BLOCK_COMMENT) {
      return false;
    }
    const uint32_t length = GetNextBlockLength();
    if (length == 0) return false;
    if (graphic && graphicStart) *graphicStart = m_Offset;
    m_Offset += length;
    if (graphic) return true;
  }
}

bool GIF_DECODER::SkipToNextFrame() {
  if (!SkipNonGraphic()) return false;
  const BLOCK_TYPE type = GetNextBlockType();
  if (type == BLOCK_IMAGE || type == BLOCK_PLAIN_TEXT) {
    const uint32_t length = GetNextBlockLength();
    if (length == 0) return false;
    m_Offset += length;
    return true;
  }
  if (type != BLOCK_CONTROL) return false;
  return SkipGraphicAfterControl(nullptr);
}

// On failure the offset may already have moved past leading application and comment blocks, and it
// is not put back.
bool GIF_DECODER::ExtractNextFrame(FRAME &frame) {
  if (!SkipNonGraphic()) return false;
  const uint32_t start = m_Offset;
  const BLOCK_TYPE type = GetNextBlockType();
  uint32_t graphic = m_Offset;
  frame = FRAME();
  if (type == BLOCK_CONTROL) {
    if (GetNextBlockLength() == 0) return false;
    frame.Delay = Word(m_Offset + 4);
    // Disposal sits in bits 2 to 4 of the packed byte: 0x09 >> 2 gives 2.
    frame.Disposal = (Byte(m_Offset + 3) >> 2) & 0x07;
    if (!SkipGraphicAfterControl(&graphic)) return false;
  } else if (type == BLOCK_IMAGE || type == BLOCK_PLAIN_TEXT) {
    const uint32_t length = GetNextBlockLength();
    if (length == 0) return false;
    m_Offset += length;
  } else {
    return false;
  }
  // A plain-text frame keeps the default position and size.
  if (Byte(graphic) == 0x2C) {
    frame.Position = QPoint(Word(graphic + 1), Word(graphic + 3));
    frame.Size = QSize(Word(graphic + 5), Word(graphic + 7));
  }
  // The copied head keeps the original logical screen size, even for a smaller image. Blocks
  // between the control extension and the image are copied along, while those skipped before
  // `start` are not.
  const uint32_t head = SCREEN_END + m_GlobalColourTableSize;
  frame.Gif.reserve(qsizetype(head + (m_Offset - start) + 1));
  frame.Gif.append(m_Data.constData(), qsizetype(head));
  frame.Gif.append(m_Data.constData() + start, qsizetype(m_Offset - start));
  frame.Gif.append(char(0x3B));
  return true;
}

// Call Rewind before extracting frames after this, as the walk has used up the offset.
int GIF_DECODER::CountFrames() {
  Rewind();
  int count = 0;
  while (SkipToNextFrame()) ++count;
  return count;
}
