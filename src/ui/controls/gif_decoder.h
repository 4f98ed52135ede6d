#pragma once
// GIF_DECODER: reads the block structure of GIF87a/GIF89a data (logical screen, colour table,
// extensions, images) and cuts an animated GIF into one-image GIFs with their position, size,
// delay and disposal, for PICTURE to decode and animate. It decodes no pixels. Works on its own
// copy of the data; any thread, one object per caller.
#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <cstdint>

class GIF_DECODER {
 public:
  enum BLOCK_TYPE {
    BLOCK_UNKNOWN,
    BLOCK_APPLICATION,  // 0x21 0xFF
    BLOCK_COMMENT,      // 0x21 0xFE
    BLOCK_CONTROL,      // 0x21 0xF9, the graphic control extension
    BLOCK_PLAIN_TEXT,   // 0x21 0x01
    BLOCK_IMAGE,        // 0x2C
    BLOCK_TRAILER,      // 0x3B
  };
  // Delay of a frame that has no graphic control extension.
  static constexpr uint32_t NO_DELAY = 0xFFFFFFFFu;
  // Header and logical screen descriptor.
  static constexpr uint32_t SCREEN_END = 13;

  struct FRAME {
    QByteArray Gif;  // a complete one-image GIF: header, screen, colour table, frame, trailer
    QPoint Position;
    QSize Size;
    uint32_t Delay = NO_DELAY;  // hundredths of a second
    uint32_t Disposal = 0;
  };

  // True when the data begin with "GIF87a" or "GIF89a".
  static bool IsGif(const QByteArray &data);

  explicit GIF_DECODER(const QByteArray &data);

  // Reads the logical screen descriptor and the global colour table; false when they are not
  // complete. Rewinds to the first block.
  bool ReadHeader();
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  bool HasGlobalColourTable() const { return m_GlobalColourTableSize > 0; }
  uint32_t GlobalColourTableSize() const { return m_GlobalColourTableSize; }
  // The colour table's entry at the background index as 0x00BBGGRR; false without a table.
  bool GetBackgroundColour(uint32_t &colour) const;

  void Rewind() { m_Offset = SCREEN_END + m_GlobalColourTableSize; }
  uint32_t GetOffset() const { return m_Offset; }
  BLOCK_TYPE GetNextBlockType() const;
  // Bytes of the block at the read offset, 0 when its length cannot be worked out or it would
  // reach past the end of the data.
  uint32_t GetNextBlockLength() const;
  // Steps over one frame: optional control extension, any application and comment blocks, and
  // the image or plain-text block. False at the trailer, at an unrecognised or incomplete block.
  bool SkipToNextFrame();
  // As SkipToNextFrame, and builds the frame's one-image GIF.
  bool ExtractNextFrame(FRAME &frame);
  // Frames from the first block on (the read offset is left at the end).
  int CountFrames();

 private:
  uint32_t SubBlocksLength(uint32_t at) const;
  uint16_t Word(uint32_t at) const;
  uint8_t Byte(uint32_t at) const { return uint8_t(m_Data.at(qsizetype(at))); }
  // Skips application and comment blocks; false when an incomplete one is met.
  bool SkipNonGraphic();
  // From a control extension on: skips to and over the next image or plain-text block.
  bool SkipGraphicAfterControl(uint32_t *graphicStart);

  QByteArray m_Data;
  uint32_t m_Offset = SCREEN_END;
  uint32_t m_GlobalColourTableSize = 0;
  int m_Width = 0;
  int m_Height = 0;
};
