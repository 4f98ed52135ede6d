/*
 * Keeps two read-only fields current through a loop of requests and answers. Filling the dialog
 * fetches the tools and sends the first request. event() decodes a complete answer, writes both
 * fields and starts a one-shot timer that sends the next request, so a new request waits for the
 * answer before it instead of piling up on a slow tool.
 */
#include "instruments/widgets/show_torque_angle_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>

#include "foundation/widgets/control_id.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_tool_access.h"

SHOW_TORQUE_ANGLE_DIALOG::SHOW_TORQUE_ANGLE_DIALOG(QWidget *parent, SERIALTOOL_TOOL_ACCESS &tools)
    : DIALOG_WITH_CLEAR(parent, 524), m_Tools(tools) {
  setWindowTitle(QStringLiteral("Current Torque & Angle"));
  auto *group = new QGroupBox(QStringLiteral("Current Torque && Angle"), this);  // "&&" shows one ampersand
  m_Torque = new QLineEdit(group);
  m_Torque->setReadOnly(true);
  m_Angle = new QLineEdit(group);
  m_Angle->setReadOnly(true);
  SetControlId(m_Torque, 1000);
  SetControlId(m_Angle, 1001);
  auto *grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("Torque :"), group), 0, 0);
  grid->addWidget(m_Torque, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Nm"), group), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Angle :"), group), 1, 0);
  grid->addWidget(m_Angle, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("degrees"), group), 1, 2);
  auto *done = new QPushButton(QStringLiteral("D&one"), this);
  SetControlId(done, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(done);
  auto *top = new QVBoxLayout(this);
  top->addWidget(group);
  top->addLayout(buttons);
  connect(done, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
}

bool SHOW_TORQUE_ANGLE_DIALOG::DoDataExchange(bool saving) {
  const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(saving);
  if (!saving) {
    ShowSizeGrip(false);
    // Emptied first, so that index 0, the tool Request() asks, comes from this fill.
    m_SerialNumbers.RemoveAll();
    m_ModelNumbers.RemoveAll();
    m_Tools.GetTools(m_SerialNumbers, m_ModelNumbers);
    // With no tool left there is nobody to ask: the fields stay empty.
    Request();
  }
  return ok;
}

void SHOW_TORQUE_ANGLE_DIALOG::Request() {
  if (!m_SerialNumbers.IsEmpty()) m_Tools.RequestTorqueAngle(m_SerialNumbers[0], this);
}

bool SHOW_TORQUE_ANGLE_DIALOG::event(QEvent *e) {
  if (e->type() != QEvent::Type(WM_SERIALTOOL_REPLY)) return DIALOG_WITH_CLEAR::event(e);
  auto *reply = static_cast<SERIALTOOL_REPLY_EVENT *>(e);
  // Just a complete six-byte answer is shown and keeps the loop going; any other reply is consumed
  // without touching the fields.
  if (reply->Letter == 'A' && reply->Reply && reply->Reply->Data.size() == 6) {
    // Bytes 0 to 3 are a little-endian float, bytes 4 and 5 a signed 16-bit angle: 00 00 48 41 5A
    // 00 shows 12.500000 and 90.
    const QByteArray &d = reply->Reply->Data;
    const float torque = qFromLittleEndian<float>(d.constData());
    const int16_t angle = qFromLittleEndian<int16_t>(d.constData() + 4);
    m_Torque->setText(QString::asprintf("%f", double(torque)));
    m_Angle->setText(QString::number(angle));
    // With the dialog as the timer's context, a pending repeat is dropped when the dialog is
    // destroyed.
    QTimer::singleShot(REPEAT_MS, this, [this] { Request(); });
  }
  return true;
}
