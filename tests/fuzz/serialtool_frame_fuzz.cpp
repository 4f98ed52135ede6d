// The serial tool's frame receiver fed a byte stream; every complete frame is taken apart. A
// complete frame outside the frame sizes, or other than its length field says, aborts (the replay
// of the hostile lengths fails without the receiver's length check).
#include <cstdlib>

#include "instruments/serialtool_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SERIALTOOL_RECEIVER receiver;
  for (size_t i = 0; i < size; ++i) {
    switch (receiver.Feed(data[i])) {
      case SERIALTOOL_RECEIVER::COMPLETE: {
        const SERIALTOOL_FRAME frame = receiver.Frame();
        if (frame.Length < SERIALTOOL_MIN_FRAME || frame.Length > SERIALTOOL_MAX_FRAME ||
            frame.Length != (frame.Bytes[1] | (frame.Bytes[2] << 8)))
          std::abort();
        (void)frame.PayloadBytes();
        (void)frame.Whole();
        receiver.Reset();
        break;
      }
      case SERIALTOOL_RECEIVER::BAD_LENGTH:
        receiver.Reset();
        break;
      case SERIALTOOL_RECEIVER::MORE:
        break;
    }
  }
  return 0;
}
