/*
 * Asks for one line of text and hands it back in Text. The constructor builds the controls with
 * default wording and only stores the caller's caption, label and length limit.
 * DoDataExchange(false) later applies these and shows Text, so a starting text must be set before
 * that call; DoDataExchange(true) brings the entry back or refuses it.
 */
#include "certificates/widgets/comments_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/string_table.h"
#include "foundation/strutil.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/edit_with_overtype.h"

namespace {
constexpr int IDS_PLEASE_ENTER_A_VALUE = 201;
}

COMMENTS_DIALOG::COMMENTS_DIALOG(QWidget *parent, const QString &caption, bool allowEmpty, int maximumLength,
                                 const QString &label, int templateId)
    : DIALOG_WITH_CLEAR(parent, templateId),
      Caption(caption),
      LabelText(label),
      AllowEmpty(allowEmpty),
      MaximumLength(maximumLength) {
  setWindowTitle(QStringLiteral("Comments"));
  auto *top = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  Label = new QLabel(QStringLiteral("Comments :"), this);
  SetControlId(Label, IDC_LABEL);
  Edit = new EDIT_WITH_OVERTYPE(this);
  SetControlId(Edit, IDC_TEXT);
  Edit->setMinimumWidth(Edit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
  Label->setBuddy(Edit);
  row->addWidget(Label);
  row->addWidget(Edit, 1);
  top->addLayout(row);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  SetControlId(ok, 1);
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  SetControlId(cancel, 2);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
}

COMMENTS_DIALOG::~COMMENTS_DIALOG() = default;

bool COMMENTS_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    // An empty caption or label, or a limit of zero or less, leaves the constructor's setting in
    // force.
    if (!Caption.isEmpty()) setWindowTitle(Caption);
    if (!LabelText.isEmpty()) Label->setText(LabelText);
    if (MaximumLength > 0) Edit->setMaxLength(MaximumLength);
    Edit->setText(Text);
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  // The copy is needed because the view points into a temporary string. An entry of spaces alone
  // becomes empty here.
  const QString text = TrimSpaceView(Edit->text()).toString();
  if (text.isEmpty() && !AllowEmpty) {
    APP_MESSAGE_BOX::Show(LoadString(IDS_PLEASE_ENTER_A_VALUE));
    Edit->setFocus();
    // Text still holds its earlier value after a refusal, and the base class exchange is not
    // reached.
    return false;
  }
  Text = text;
  return DIALOG_WITH_CLEAR::DoDataExchange(true);
}
