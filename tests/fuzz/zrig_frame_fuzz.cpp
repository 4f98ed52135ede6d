// The bench tester's frame reader fed a byte stream; every complete frame is checked against its
// own sequence number and letter and its payload taken. A complete frame outside the frame sizes,
// or other than its length field says, aborts (the replay of the hostile lengths fails without the
// reader's length check).
#include <cstdlib>

#include "instruments/zrig_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZRIG_FRAME_READER reader;
  for (size_t i = 0; i < size; ++i) {
    switch (reader.Feed(data[i])) {
      case ZRIG_FRAME_READER::RESULT::COMPLETE: {
        const QByteArrayView frame = reader.Frame();
        if (frame.size() < ZRIG_FRAME::MIN_LENGTH || frame.size() > ZRIG_FRAME::MAX_LENGTH ||
            frame.size() != (uint8_t(frame[1]) | (uint8_t(frame[2]) << 8)))
          std::abort();
        const ZRIG_FRAME::CHECK check = ZRIG_FRAME::Check(frame, uint8_t(frame[3]), frame[4]);
        if (check == ZRIG_FRAME::CHECK::GOOD) (void)ZRIG_FRAME::Payload(frame).size();
        reader.Reset();
        break;
      }
      case ZRIG_FRAME_READER::RESULT::FRAMING_ERROR:
        reader.Reset();
        break;
      case ZRIG_FRAME_READER::RESULT::MORE:
        break;
    }
  }
  return 0;
}
