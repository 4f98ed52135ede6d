#pragma once
// LINE_SPLITTER cuts a text into lines no wider than a width: counted in characters, or measured
// through a width function (the printing engine and the form printer pass the font metrics of
// their own paint device). Owned by its caller; one thread at a time.
//
//   for (LINE_SPLITTER s(text, 40); !s.IsDone(); s.NextLine()) print(s.GetLine());
#include <QString>
#include <functional>

// The width of a text as it will be drawn, in the units of the width limit (pixels).
using TEXT_WIDTH_FUNCTION = std::function<int(QStringView)>;

class LINE_SPLITTER {
 public:
  LINE_SPLITTER() = default;
  LINE_SPLITTER(QStringView text, int width, TEXT_WIDTH_FUNCTION measure = {});

  // Keeps a copy of the text without CR characters and cuts the first line. Without a measure
  // the width counts characters; a width below 1 gives no line.
  void SetText(QStringView text, int width, TEXT_WIDTH_FUNCTION measure = {});
  bool IsDone() const;
  // The current line; empty when there is none.
  const QString &GetLine() const { return Line; }
  void NextLine();

 private:
  void NextCharacterLine();
  void NextMeasuredLine();
  qsizetype CharacterBreak(qsizetype end) const;

  QString Text;
  QString Line;
  qsizetype Position = 0;
  int Width = 0;
  bool HasLine = false;
  TEXT_WIDTH_FUNCTION Measure;
};
