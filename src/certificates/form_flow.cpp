// FORM: expressions, variables, conditions, conditional blocks and loops.
#include <algorithm>
#include <cstdlib>

#include "certificates/form.h"
#include "certificates/form_args.h"
#include "foundation/cruntime.h"
#include "foundation/wformat.h"

namespace {

// Computes expressions and conditions, keeps the form's variables, and steers which statements run
// through conditional blocks and loops. Variables are stored as text under case-folded names;
// Evaluate turns them into numbers and ExpandVariables puts them into text. A false condition
// makes SkipBlock read on to the matching else or endif, so the statements between are not carried
// out. Loop statements keep a current column and row, which the drawing code turns into offsets,
// and each loop end moves to the next cell.
bool IsOperator(QChar c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; }

// Evaluate applies this strictly from left to right, with no precedence: 2+3*4 gives 20.
int32_t Combine(int32_t accumulator, char16_t op, int32_t value) {
  switch (op) {
    case u'-':
      return FORM_MATH::Sub(accumulator, value);
    case u'*':
      return FORM_MATH::Mul(accumulator, value);
    case u'/':
      return FORM_MATH::Div(accumulator, value);
    default:
      return FORM_MATH::Add(accumulator, value);
  }
}

// Removes the markers wherever they stand, so "%Total~" and "%Total" both name Total.
QString WithoutMarkers(QStringView operand) {
  QString name;
  for (QChar c : operand)
    if (c != u'%' && c != u'~') name += c;
  return name;
}

void CutToBuffer(QString &text) {
  if (text.size() > CONFIGFILE_MAX_STATEMENT) text.truncate(CONFIGFILE_MAX_STATEMENT);
}

bool StartsWithNoCase(QStringView text, QStringView prefix) {
  return text.size() >= prefix.size() && CRT::CompareNoCaseN(text, prefix, prefix.size()) == 0;
}

}  // namespace

// ---- Variables ----

void FORM::SetVariableText(const QString &name, const QString &text, bool keep) {
  // Creates the variable if needed and, unlike StoreVarValue, overwrites its keep flag as well.
  VAR_DATA &data = Variables[CRT::FoldCase(name)];
  data.Value = text;
  data.Keep = keep;
}

void FORM::SetVariable(const QString &name, int32_t value, bool keep) {
  SetVariableText(name, WFormat("%d", value), keep);
}

// Reads without creating an entry; an unknown variable counts as 0.
int32_t FORM::GetVariableInt(const QString &name) const {
  const auto it = Variables.constFind(CRT::FoldCase(name));
  return it == Variables.constEnd() ? 0 : CRT::WToI(it->Value);
}

// Sets a variable's value; a new variable is not kept, an existing one keeps its keep flag.
void FORM::StoreVarValue(const QString &name, const QString &value) {
  Variables[CRT::FoldCase(name)].Value = value;
}

void FORM::ExpandVariables(QString &text) {
  // Built afresh, left to right: nothing past the buffer is expanded, and no value is put in
  // longer than the room left, so the work stays within the buffer whatever the values hold.
  constexpr qsizetype room = CONFIGFILE_MAX_STATEMENT;
  QString expanded;
  expanded.reserve(std::min(text.size(), room));
  qsizetype from = 0;
  while (from < text.size() && expanded.size() < room) {
    const qsizetype percent = text.indexOf(u'%', from);
    const qsizetype tilde = percent < 0 ? -1 : text.indexOf(u'~', percent + 1);
    // Tested apart from the '~', so that "%%" gives a plain '%' even when no '~' follows. With Sum
    // holding 5, "100%% of %Sum~" becomes "100% of 5".
    const bool doubled = percent >= 0 && percent + 1 < text.size() && text[percent + 1] == u'%';
    if (percent < 0 || (tilde < 0 && !doubled)) {
      // A '%' with no '~' after it ends the scan; the rest stays as it is.
      expanded += QStringView(text).mid(from);
      break;
    }
    expanded += QStringView(text).mid(from, percent - from);
    if (doubled) {
      expanded += u'%';
      from = percent + 2;
      continue;
    }
    const QString name = text.mid(percent + 1, tilde - percent - 1);
    QString value;
    // The owner's variables come before the form's own. A name unknown to both leaves an empty
    // value, so the reference disappears from the text.
    if (!LookupVariable(name, value)) {
      const auto it = Variables.constFind(CRT::FoldCase(name));
      if (it != Variables.constEnd()) value = it->Value;
    }
    value.truncate(std::max<qsizetype>(0, room - expanded.size()));
    // Counts the reference itself as well as the value put in, so references to empty values use
    // up the budget too. "%Sum~" replaced by "5" costs 6. The total is a member and carries on
    // from one call to the next.
    ExpansionCount += tilde - percent + 1 + value.size();
    if (ExpansionCount > ExpansionBudget) {
      if (!Stopped)
        StopDocument(WFormat("Form template %s stopped: its variable references expanded to more than "
                             "%I64d characters.",
                             TemplatePath, ExpansionBudget));
      expanded += QStringView(text).mid(percent);
      break;
    }
    // The inserted value is never expanded again.
    expanded += value;
    from = tilde + 1;
  }
  text = std::move(expanded);
  // Plain text and the unexpanded rest are added without a length check, so the result can still
  // be longer than the buffer here.
  CutToBuffer(text);
}

// ---- Expressions ----

bool FORM::OperandValue(QStringView operand, int32_t &value) {
  if (operand.isEmpty()) return false;
  // isDigit accepts the digits of other scripts too; the second test admits only 0 to 9.
  if (operand.front().isDigit() && operand.front().unicode() < 128) {
    value = CRT::WToI(operand);
    return true;
  }
  QString text;
  if (operand.front() == u'%') {
    // A '%' operand is looked up among the owner's variables only, a bare name among the form's
    // only. False means the operand has no value, which Evaluate does not treat as 0.
    if (!LookupVariable(WithoutMarkers(operand), text)) return false;
  } else {
    const auto it = Variables.constFind(CRT::FoldCase(operand));
    if (it == Variables.constEnd()) return false;
    text = it->Value;
  }
  value = CRT::WToI(text);
  return true;
}

int32_t FORM::Evaluate(QStringView expression) {
  int32_t accumulator = 0;
  char16_t pending = u'+';
  qsizetype start = 0;
  // Runs one step past the end so that the last operand is closed like those before an operator.
  for (qsizetype i = 0; i <= expression.size(); ++i) {
    if (i < expression.size() && !IsOperator(expression[i])) continue;
    int32_t value;
    // An operand without a value is left out together with its operator: "4*Missing" stays 4. The
    // empty operand before a leading '-' is passed over the same way, so "-5" gives 0-5.
    if (OperandValue(expression.mid(start, i - start), value))
      accumulator = Combine(accumulator, pending, value);
    if (i < expression.size()) pending = expression[i].unicode();
    start = i + 1;
  }
  return accumulator;
}

// ---- Conditions ----

QString FORM::ConditionOperand(QStringView operand, bool right) {
  if (operand.startsWith(u'%')) {
    QString value;
    // Only the owner's variables: form variables are reached through an expression.
    return LookupVariable(WithoutMarkers(operand), value) ? value : QString();
  }
  // The left side is computed, but the right side is literal text unless it starts with '+'.
  // "(Count=Max)" compares with the word Max, while "(Count=+Max-1)" compares with the value of
  // Max less one.
  if (right) return operand.startsWith(u'+') ? WFormat("%d", Evaluate(operand.mid(1))) : operand.toString();
  return WFormat("%d", Evaluate(operand));
}

bool FORM::EvaluateCondition(const QString &condition) {
  if (!condition.startsWith(u'(')) return TestCondition(condition);
  STRTOK tok(QStringView(condition).mid(1), u"<>=)");
  if (tok.IsEnd() || tok.GetDelimiter() == 0) return false;
  const QString left = tok.GetToken();
  QString op(QChar(tok.GetDelimiter()));
  tok.Next();
  if (tok.IsEnd()) return false;
  // An empty token here means two operator characters stood side by side. "(Count>=3)" gives
  // "Count" ended by '>', an empty token ended by '=', and then "3", so the operator becomes ">=".
  if (tok.GetToken().isEmpty() && (tok.GetDelimiter() == u'>' || tok.GetDelimiter() == u'=')) {
    op += QChar(tok.GetDelimiter());
    tok.Next();
    if (tok.IsEnd()) return false;
  }
  const QString a = ConditionOperand(left, false);
  const QString b = ConditionOperand(tok.GetToken(), true);
  // Equality compares text, not numbers: with Count at 5, "(Count=05)" is false because "5" and
  // "05" differ. The ordering operators below convert both sides to integers first.
  if (op == u"=") return CRT::EqualsNoCase(a, b);
  if (op == u"<>") return !CRT::EqualsNoCase(a, b);
  const int32_t x = CRT::WToI(a), y = CRT::WToI(b);
  if (op == u">") return x > y;
  if (op == u">=") return x >= y;
  if (op == u"<") return x < y;
  if (op == u"<=") return x <= y;
  return false;
}

// Passes over statements up to the endif (or, for an if, the else) whose text is this block's,
// or to the end of the template. Blocks nest by their condition texts.
void FORM::SkipBlock(const QString &text, bool elseEnds) {
  // Stops on the matching else or endif itself, so reading goes on with the statement after it.
  // Only the text is matched and no depth is counted, so a nested block needs a condition text
  // different from the outer one.
  while (NextStatement() && !IsEnd()) {
    const QString &key = GetKey();
    if ((IsKeyword(key, QStringView(u"endif")) || (elseEnds && IsKeyword(key, QStringView(u"else")))) &&
        CRT::EqualsNoCase(GetValue(), text))
      return;
  }
}

bool FORM::DoIf(const FORM_ARGS &) {
  const QString condition = GetValue();
  // A skip that ends on the else has already consumed it, so the else part runs next.
  if (!EvaluateCondition(condition)) SkipBlock(condition, true);
  return false;
}

bool FORM::DoIfNot(const FORM_ARGS &) {
  const QString condition = GetValue();
  if (EvaluateCondition(condition)) SkipBlock(condition, true);
  return false;
}

bool FORM::DoElse(const FORM_ARGS &) {
  // Reached when the first branch has run, so everything up to the endif is passed over.
  SkipBlock(GetValue(), false);
  return false;
}

// Nothing to undo: an endif only marks where SkipBlock stops.
bool FORM::DoEndIf(const FORM_ARGS &) { return false; }

// ---- Loops ----

bool FORM::DoLoop(const FORM_ARGS &args) {
  if (CRT::EqualsNoCase(args[0], u"end")) {
    EndLoopPass();
    return true;
  }
  // On later passes the same statement is met again with InLoopFlag set; steps, counts and the
  // current cell must then survive.
  if (!InLoopFlag) {
    LoopColumnStep = Evaluate(args[0]);
    LoopRowStep = Evaluate(args[1]);
    // Has is needed because a missing count would otherwise read as the row step, the last
    // argument given.
    LoopColumnCount = args.Has(2) ? Evaluate(args[2]) : 1;
    LoopRowCount = args.Has(2) && args.Has(3) ? Evaluate(args[3]) : 1;
    LoopStartPosition = GetPosition();
    InLoopFlag = true;
    LoopColumn = LoopRow = 0;
    SetVariable(QStringLiteral("LoopXCount"), 0, false);
    SetVariable(QStringLiteral("LoopYCount"), 0, false);
  }
  // Clearing FinishLoopFlag makes LoopOffsetsActive apply the offsets again for the new pass.
  LoopEndedFlag = FinishLoopFlag = false;
  return false;
}

void FORM::EndLoopPass() {
  LoopEndedFlag = true;
  // With several rows the cells fill down a column first.
  if (LoopRowCount > 1) {
    LoopRow = FORM_MATH::Add(LoopRow, 1);
    if (LoopRow >= LoopRowCount) {
      LoopRow = 0;
      LoopColumn = FORM_MATH::Add(LoopColumn, 1);
    }
  } else {
    LoopColumn = FORM_MATH::Add(LoopColumn, 1);
    if (LoopColumn >= LoopColumnCount) {
      LoopColumn = 0;
      LoopRow = FORM_MATH::Add(LoopRow, 1);
    }
  }
  SetVariable(QStringLiteral("LoopXCount"), LoopColumn, false);
  SetVariable(QStringLiteral("LoopYCount"), LoopRow, false);
}

bool FORM::DoLoopYInc(const FORM_ARGS &args) {
  // LoopYCount keeps its old value until EndLoopPass publishes the row again.
  LoopRow = FORM_MATH::Add(LoopRow, Evaluate(args[0]));
  return false;
}

bool FORM::DoLoopYValue(const FORM_ARGS &args) {
  LoopRowStep = Evaluate(args[0]);
  return false;
}

bool FORM::DoFinishLoop(const FORM_ARGS &) {
  // Statements after this one in the pass are placed without loop offsets, while InLoopFlag stays
  // set.
  FinishLoopFlag = true;
  return false;
}

bool FORM::DoNewPage(const FORM_ARGS &) {
  Restart(false);
  return true;
}

// ---- Variable statements ----

bool FORM::DoVar(const QString &name) {
  const QString &value = GetValue();
  int32_t result;
  if (StartsWithNoCase(value, u"nlines(")) {
    // 7 and 10 are the lengths of "nlines(" and "textwidth(", so the measuring methods receive
    // what follows the bracket.
    result = MeasureLines(QStringView(value).mid(7));
  } else if (StartsWithNoCase(value, u"textwidth(")) {
    result = MeasureWidth(QStringView(value).mid(10));
  } else {
    result = Evaluate(value);
  }
  StoreVarValue(name, WFormat("%d", result));
  return false;
}

// The text of nlines( and textwidth(: less one closing ')', variables expanded, "\n" as breaks.
static QString MeasuredText(QStringView text) {
  if (text.endsWith(u')')) text.chop(1);
  QString buffer = text.toString();
  CutToBuffer(buffer);
  return buffer;
}

int32_t FORM::MeasureLines(QStringView rest) {
  // Only the first comma separates the width from the text, so the text may contain commas itself.
  const qsizetype comma = rest.indexOf(u',');
  if (comma < 0) return 1;
  const int32_t width = Evaluate(rest.left(std::min<qsizetype>(comma, 255)));
  if (width <= 0) return 1;
  TextBuffer = MeasuredText(rest.mid(comma + 1));
  ExpandVariables(TextBuffer);
  // Done after expansion, so a "\n" that came in with a variable's value breaks the line too.
  TextBuffer.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  if (Devices.empty()) return 1;
  FORM_DEVICE &device = *Devices.front();
  const FORM_SIZE size = device.MeasureText(TextBuffer, width, FORM_DT_WORDBREAK | FORM_DT_NOPREFIX);
  const int32_t lineHeight = device.GetLineHeight();
  if (lineHeight < 1) return 1;
  // The added 1 makes up for a height that comes out one unit short: with a line height of 42, a
  // height of 125 still gives 3 lines.
  return int32_t((std::abs(int64_t(size.Height)) + 1) / lineHeight);
}

int32_t FORM::MeasureWidth(QStringView rest) {
  TextBuffer = MeasuredText(rest);
  ExpandVariables(TextBuffer);
  TextBuffer.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  if (Devices.empty()) return 0;
  // 100000 units are 10 metres, so in practice only the text's own line breaks divide it, and the
  // widest line is the result.
  return Devices.front()->MeasureText(TextBuffer, 100000, FORM_DT_WORDBREAK | FORM_DT_NOPREFIX).Width;
}

bool FORM::DoVars(const QString &name) {
  TextBuffer = GetValue();
  CutToBuffer(TextBuffer);
  // Without the page filter the references are stored as written instead of their present values.
  if (UsesPageFilter()) ExpandVariables(TextBuffer);
  StoreVarValue(name, TextBuffer);
  return false;
}

bool FORM::DoAppend(const FORM_ARGS &args) {
  const QString &value = GetValue();
  const qsizetype comma = value.indexOf(u',');
  // Taken from the whole value rather than from args, which are cut at commas and trimmed; this
  // keeps commas and blanks in the appended text.
  TextBuffer = comma < 0 ? QString() : value.mid(comma + 1);
  CutToBuffer(TextBuffer);
  if (UsesPageFilter()) ExpandVariables(TextBuffer);
  QString &variable = Variables[CRT::FoldCase(args[0])].Value;
  // Checked before appending, so on a stop the variable keeps its earlier text.
  if (variable.size() + TextBuffer.size() > MAX_VARIABLE_TEXT) {
    StopDocument(WFormat("Form template %s stopped: variable %s would grow past %d characters.", TemplatePath,
                         args[0], int(MAX_VARIABLE_TEXT)));
    return true;
  }
  variable += TextBuffer;
  return false;
}

bool FORM::DoUserDraw(const FORM_ARGS &args) {
  if (DrawingAllowed) UserDraw(args[0]);
  return false;
}

bool FORM::DoTrace(const FORM_ARGS &) {
  if (!DrawingAllowed) return false;
  TextBuffer = GetValue();
  CutToBuffer(TextBuffer);
  ExpandVariables(TextBuffer);
  return false;
}
