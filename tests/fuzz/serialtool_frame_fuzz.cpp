// The serial tool's frame receiver fed a byte stream; every complete frame is taken apart.
#include "instruments/serialtool_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SERIALTOOL_RECEIVER receiver;
  for (size_t i = 0; i < size; ++i) {
    switch (receiver.Feed(data[i])) {
      case SERIALTOOL_RECEIVER::COMPLETE: {
        const SERIALTOOL_FRAME frame = receiver.Frame();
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
