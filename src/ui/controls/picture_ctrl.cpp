#include "ui/controls/picture_ctrl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include "ui/controls/gif_decoder.h"
#include "ui/controls/sys_colours.h"

namespace {

COLORREF WindowColour() { return SYS_COLOURS::GetSysColour(COLOR_WINDOW); }

QColor ToQColor(COLORREF c) { return SYS_COLOURS::ToQColor(c); }

// Decodes one image with Qt's readers, refusing anything larger than the control decodes.
QImage DecodeImage(const QByteArray &data) {
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return QImage();
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > PICTURE::MAX_PIXELS) {
    return QImage();
  }
  QImage image = reader.read();
  if (image.isNull() || qint64(image.width()) * image.height() > PICTURE::MAX_PIXELS) {
    return QImage();
  }
  return image;
}

// Reads a whole regular file of at most maxBytes. Opened without blocking and checked on the
// open descriptor, so a FIFO or device never stalls the caller and a swapped path cannot slip in.
bool ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &out) {
  const QByteArray native = QFile::encodeName(path);
  if (native.isEmpty()) return false;
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
    ::close(fd);
    return false;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  out = file.read(maxBytes + 1);
  // A file that grew past the limit while being read is refused as well.
  return file.error() == QFileDevice::NoError && out.size() <= maxBytes;
}

// The frame as the animation draws it: its rectangle cut to the logical screen, its pixels to that
// rectangle.
PICTURE::TFrame ClipFrame(const GIF_DECODER::FRAME &extracted, const QImage &image, const QRect &screen) {
  // A frame's rectangle is what the animation saves, restores, fills and draws: only the part
  // on the logical screen counts (a declared 65535 x 65535 on a small screen is that screen).
  const QSize declared =
      extracted.Size.isValid() && !extracted.Size.isEmpty() ? extracted.Size : image.size();
  const QRect declaredArea(extracted.Position, declared);
  const QRect area = declaredArea & screen;
  PICTURE::TFrame frame;
  frame.Position = area.isEmpty() ? QPoint(0, 0) : area.topLeft();
  frame.Size = area.isEmpty() ? QSize(0, 0) : area.size();
  frame.Delay = extracted.Delay;
  frame.Disposal = extracted.Disposal;
  if (area.isEmpty()) return frame;
  if (image.size() == screen.size()) {
    // Qt hands back the frame on the whole logical screen: keep only the frame's own area.
    frame.Picture = image.copy(area);
  } else if (image.size() == declared) {
    frame.Picture = image.copy(area.translated(-declaredArea.topLeft()));
  } else {
    frame.Picture = image.scaled(area.size());
  }
  return frame;
}

}  // namespace

PICTURE::PICTURE() : m_BackgroundColour(WindowColour()) {
  m_Animation.setSingleShot(true);
  QObject::connect(&m_Animation, &QTimer::timeout, &m_Animation, [this] { DrawNextFrame(); });
}

PICTURE::~PICTURE() { Unload(); }

bool PICTURE::LoadFromFile(const QString &path) {
  m_Path.clear();
  QByteArray data;
  if (!ReadRegularFile(path, MAX_FILE_BYTES, data)) {
    Unload();
    return false;
  }
  const bool loaded = Load(data);
  if (loaded) m_Path = path;
  return loaded;
}

bool PICTURE::LoadFromResource(const QString &name, const QString &type) {
  m_Path.clear();
  QFile file(QStringLiteral(":/%1/%2").arg(type, name));
  if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_FILE_BYTES) {
    Unload();
    return false;
  }
  return Load(file.readAll());
}

bool PICTURE::Load(const QByteArray &data) {
  Unload();
  bool loaded = false;
  if (!GIF_DECODER::IsGif(data)) {
    m_Picture = DecodeImage(data);
    m_Width = m_Picture.width();
    m_Height = m_Picture.height();
    loaded = !m_Picture.isNull();
  } else {
    loaded = LoadGif(data);
  }
  // A failed load leaves nothing behind that a later Render could try to draw or size.
  if (!loaded) Unload();
  return loaded;
}

bool PICTURE::LoadGif(const QByteArray &data) {
  GIF_DECODER gif(data);
  if (!gif.ReadHeader()) return false;
  m_IsGif = true;
  uint32_t background = 0;
  if (gif.GetBackgroundColour(background)) m_BackgroundColour = background;
  m_Width = gif.Width();
  m_Height = gif.Height();
  // The off-screen image is the logical screen: refuse one we would not decode.
  if (m_Width <= 0 || m_Height <= 0 || qint64(m_Width) * m_Height > MAX_PIXELS) return false;

  const int frames = gif.CountFrames();
  if (frames == 0) return false;
  if (frames == 1) {
    m_Picture = DecodeImage(data);
    return !m_Picture.isNull();
  }
  gif.Rewind();
  const QRect screen(0, 0, m_Width, m_Height);
  qint64 pixels = 0;
  GIF_DECODER::FRAME extracted;
  while (gif.ExtractNextFrame(extracted)) {
    QImage image = DecodeImage(extracted.Gif);
    if (image.isNull()) continue;
    TFrame frame = ClipFrame(extracted, image, screen);
    // A frame costs its area on the screen (its pixels are that large), whatever size it declares.
    pixels += qint64(frame.Size.width()) * frame.Size.height();
    if (pixels > MAX_FRAME_PIXELS) break;
    m_Frames.append(frame);
  }
  return !m_Frames.isEmpty();
}

void PICTURE::Unload() {
  StopAnimation();
  m_Picture = QImage();
  m_Frames.clear();
  m_Offscreen = QImage();
  m_Saved = QImage();
  m_IsGif = false;
  m_BackgroundColour = WindowColour();
  m_Width = 0;
  m_Height = 0;
  m_TargetWindow = nullptr;
  m_TargetRect = QRect();
  m_Path.clear();
}

void PICTURE::SetTarget(QWidget *window, const QRect &rect) {
  m_TargetWindow = window;
  m_TargetRect = rect;
}

bool PICTURE::SetTargetAndRender(QWidget *window, const QRect &rect) {
  SetTarget(window, rect);
  return Render();
}

void PICTURE::SetBackgroundColour(COLORREF colour) {
  m_BackgroundColour = colour;
  if (!m_Offscreen.isNull()) m_Offscreen.fill(ToQColor(colour));
}

bool PICTURE::Render() {
  if (m_Offscreen.isNull()) {
    if (m_Width <= 0 || m_Height <= 0) return false;
    m_Offscreen = QImage(m_Width, m_Height, QImage::Format_ARGB32_Premultiplied);
    if (m_Offscreen.isNull()) return false;
    m_Offscreen.fill(ToQColor(m_BackgroundColour));
  }
  StopAnimation();
  if (IsAnimated()) {
    m_CurrentFrame = 0;
    m_Saved = QImage();
    DrawNextFrame();
    return false;
  }
  if (m_Picture.isNull()) return false;
  {
    QPainter painter(&m_Offscreen);
    painter.drawImage(QRect(0, 0, m_Width, m_Height), m_Picture);
  }
  if (m_TargetWindow) m_TargetWindow->update(m_TargetRect);
  return true;
}

int PICTURE::FrameWaitMs(const TFrame &frame) {
  return frame.Delay != NO_DELAY && frame.Delay >= 5 ? int(frame.Delay) * 10 : 100;
}

void PICTURE::DisposeFrame(const TFrame &frame) {
  // What a frame asks to be done with its area before the next one is drawn.
  const QRect area(frame.Position, frame.Size);
  const bool restore = frame.Disposal == 3 && !m_Saved.isNull();
  if (!area.isEmpty() && (frame.Disposal == 2 || restore)) {
    QPainter painter(&m_Offscreen);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (frame.Disposal == 2) {
      painter.fillRect(area, ToQColor(m_BackgroundColour));
    } else {
      painter.drawImage(area.topLeft(), m_Saved);
    }
  }
  m_Saved = QImage();
}

void PICTURE::DrawNextFrame() {
  const int count = int(m_Frames.size());
  if (count < 2 || m_Offscreen.isNull()) return;
  const int i = m_CurrentFrame;
  const int previous = i == 0 ? count - 1 : i - 1;
  const TFrame &frame = m_Frames.at(i);
  // Every rectangle here is on the logical screen (ClipFrame); a frame wholly off it draws
  // nothing but keeps its place and time in the loop.
  const QRect area(frame.Position, frame.Size);
  DisposeFrame(m_Frames.at(previous));
  if (!area.isEmpty()) {
    if (frame.Disposal == 3) m_Saved = m_Offscreen.copy(area);
    QPainter painter(&m_Offscreen);
    painter.drawImage(area, frame.Picture);
  }
  // The window repaints from the off-screen image through Paint, like any other paint.
  if (m_TargetWindow && m_TargetWindow->isVisible()) m_TargetWindow->update(m_TargetRect);
  m_CurrentFrame = (i + 1) % count;
  m_Animation.start(FrameWaitMs(frame));
}

void PICTURE::StopAnimation() { m_Animation.stop(); }

QRect PICTURE::GetPaintRect() const {
  const bool rectSet = m_TargetRect.width() != 0;
  const int usedWidth = rectSet ? m_TargetRect.width() : m_Width;
  const int usedHeight = rectSet ? m_TargetRect.height() : m_Height;
  const QPoint origin = rectSet ? m_TargetRect.topLeft() : QPoint(0, 0);
  // Aspect fitting needs a rectangle to fit into; without one the picture's own size is used.
  if (!m_TargetWindow || !m_KeepAspectRatio || !rectSet || m_Width <= 0 || m_Height <= 0) {
    return QRect(origin, QSize(usedWidth, usedHeight));
  }
  int w = usedWidth;
  int h = int(double(m_Height) * w / m_Width);
  if (h > m_TargetRect.height()) {
    h = m_TargetRect.height();
    w = int(double(m_Width) * h / m_Height);
  }
  return QRect(origin.x() + (m_TargetRect.width() - w) / 2, origin.y() + (m_TargetRect.height() - h) / 2, w,
               h);
}

void PICTURE::Paint(QPainter &painter) const {
  if (m_Offscreen.isNull()) return;
  painter.save();
  if (m_TargetWindow) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(GetPaintRect(), m_Offscreen);
  painter.restore();
}

PICTURE_WND::PICTURE_WND(QWidget *parent) : QWidget(parent) {}

PICTURE_WND::~PICTURE_WND() { Unload(); }

bool PICTURE_WND::Render() {
  if (!GetTargetWindow()) SetTarget(this, GetTargetRect());
  return PICTURE::Render();
}

void PICTURE_WND::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  Paint(painter);
}
