#pragma once
// Implemented by the typed entry fields that show a blank mask rather than an empty text when a
// dialog clears its fields (the date and time fields). UI thread.
class BLANK_FIELD {
 public:
  virtual ~BLANK_FIELD() = default;
  virtual void ClearToBlank() = 0;
};
