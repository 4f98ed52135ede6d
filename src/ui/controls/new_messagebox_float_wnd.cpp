// The pinned-message window of the message box.
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QPainter>

#include "foundation/regkey.h"
#include "ui/controls/flat_button.h"
#include "ui/controls/new_messagebox.h"
#include "ui/controls/sys_colours.h"

// Shows a message's text in a top-level window of its own, with a button that puts the text on the
// clipboard. The constructor sets the colours and a fallback rectangle, builds the frame and the
// button, and then applies any stored placement. After that resizeEvent places the two children
// and paintEvent draws the text directly on the window. When a registry key was given, the
// placement is written back once per window, by closeEvent or, if that never ran, by the
// destructor.
NEW_MESSAGEBOX_FLOAT_WND::NEW_MESSAGEBOX_FLOAT_WND(const QString &text, const QFont &font,
                                                   COLORREF background, const QString &registryKey,
                                                   const QString &pinIcon, const QString &copyIcon)
    : QWidget(nullptr, Qt::Window), Text(text), RegistryKey(registryKey), BackgroundColour(background) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Pinned Message"));
  setFont(font);
  // The text, frame and copy button in the colours that go with the box's background.
  if (BackgroundColour != COLOUR_UNSET)
    setPalette(SYS_COLOURS::PaletteForBackground(SYS_COLOURS::ToQColor(BackgroundColour)));
  const QImage pin = pinIcon.isEmpty() ? QImage() : QImage(pinIcon);
  if (!pin.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(pin)));
  setGeometry(50, 50, 350, 150);
  Frame = new QGroupBox(this);
  CopyBtn = new FLAT_BUTTON(this);
  CopyBtn->BorderStyle = 1;
  CopyBtn->DrawFocus = false;
  CopyBtn->SetTooltipText(QStringLiteral("Copy to Clipboard"));
  CopyBtn->SetHandCursor();
  const QImage copy = copyIcon.isEmpty() ? QImage() : QImage(copyIcon);
  if (!copy.isNull())
    CopyBtn->SetIcon(copy, true);
  else
    CopyBtn->setText(QStringLiteral("Copy"));
  connect(CopyBtn, &QPushButton::clicked, this, [this] {
    if (QClipboard *clipboard = QApplication::clipboard()) clipboard->setText(Text);
  });
  // The placement saved when the last pinned window closed, as Qt geometry.
  if (!RegistryKey.isEmpty()) {
    REGKEY key(HKEY_CURRENT_USER, RegistryKey);
    DWORD size = 0;
    // The first query passes no buffer and only learns the size. An empty value, or one of 4096
    // bytes or more, is ignored, so the window keeps the 350 x 150 rectangle set above.
    if (key.QueryValue(QStringLiteral("Position"), nullptr, &size) && size > 0 && size < 4096) {
      QByteArray bytes(int(size), '\0');
      if (key.QueryValue(QStringLiteral("Position"), bytes.data(), &size)) {
        bytes.resize(int(size));
        // Bytes that Qt does not recognise as a saved geometry make this return false and leave
        // the rectangle as it was.
        restoreGeometry(bytes);
      }
    }
  }
}

NEW_MESSAGEBOX_FLOAT_WND::~NEW_MESSAGEBOX_FLOAT_WND() { SavePosition(); }

void NEW_MESSAGEBOX_FLOAT_WND::SavePosition() {
  // The flag keeps the destructor from writing again after closeEvent, which could overwrite a
  // placement another pinned window stored in between.
  if (RegistryKey.isEmpty() || Saved) return;
  Saved = true;
  const QByteArray bytes = saveGeometry();
  REGKEY(HKEY_CURRENT_USER, RegistryKey)
      .WriteBinary(QStringLiteral("Position"), bytes.constData(), DWORD(bytes.size()));
}

void NEW_MESSAGEBOX_FLOAT_WND::closeEvent(QCloseEvent *event) {
  // Stored as the window closes: its deletion comes later, after a new pin may have read it.
  SavePosition();
  QWidget::closeEvent(event);
}

void NEW_MESSAGEBOX_FLOAT_WND::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // In a 350 x 150 window the frame is 330 x 145 at (10, 0), so the button's right edge falls at
  // 337 and its bottom edge at 142.
  const QRect frame = rect().adjusted(10, 0, -10, -5);
  Frame->setGeometry(frame);
  CopyBtn->SizeToContent();
  CopyBtn->move(frame.x() + frame.width() - 3 - CopyBtn->width(),
                frame.y() + frame.height() - 3 - CopyBtn->height());
  // The button and the frame are siblings that overlap, so the button has to be on top to be seen
  // and clicked.
  CopyBtn->raise();
  update();
}

void NEW_MESSAGEBOX_FLOAT_WND::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QColor background = BackgroundColour == COLOUR_UNSET ? SYS_COLOURS::SysQColour(COLOR_BTNFACE, this)
                                                             : SYS_COLOURS::ToQColor(BackgroundColour);
  p.fillRect(rect(), background);
  p.setFont(font());
  p.setPen(SYS_COLOURS::SysQColour(COLOR_WINDOWTEXT, this));
  p.drawText(rect().adjusted(20, 15, -20, -15), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, Text);
}
