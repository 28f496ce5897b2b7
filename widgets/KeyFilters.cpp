#include "widgets/KeyFilters.h"

#include "core/Dialogs.h"
#include "values/TextConversion.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace KeyFilters {
namespace {

// The character a key press types, as the platform's key-press event sees it: its text, or the control
// character of Ctrl + letter; a null character for keys that type nothing. Tab, Enter and Esc move
// the focus, press the default button or close the window before any character filter sees them;
// Delete and the moving keys edit or move the cursor, whatever text the platform gives them.
QChar typedCharacter(const QKeyEvent* event) {
    // The editing shortcuts type nothing themselves; what they paste is judged by the box's validator.
    for (QKeySequence::StandardKey shortcut :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll,
          QKeySequence::Undo, QKeySequence::Redo})
        if (event->matches(shortcut))
            return QChar();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return QChar();
    default:
        break;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return QChar(char16_t(event->key() - Qt::Key_A + 1));
    if (event->key() == Qt::Key_Backspace)
        return QChar(u'\b');
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.front();
}

// Judges the keys of the widgets it is installed on; the "." test looks at the edit line's text.
class CharacterFilter : public QObject {
public:
    CharacterFilter(QObject* parent, QLineEdit* edit, bool allowPoint, bool allowBackspace = true)
        : QObject(parent), m_edit(edit), m_allowPoint(allowPoint), m_allowBackspace(allowBackspace) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QChar c = typedCharacter(static_cast<QKeyEvent*>(event));
        if (c.isNull() || (c == u'\b' && m_allowBackspace) || (c >= u'0' && c <= u'9'))
            return false;
        if (m_allowPoint && c == u'.' && !m_edit->text().contains(u'.'))
            return false;
        return true; // dropped
    }

private:
    QLineEdit* m_edit;
    bool m_allowPoint;
    bool m_allowBackspace;
};

// An amount's whole text, typed or pasted, read as the clerk means it and put back in its plain form;
// anything that is no amount, such as "-5" or "1e5", is refused as the typed characters would be.
class AmountCheck : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const std::optional<QString> amount = TextConversion::AmountText(input);
        if (!amount)
            return Invalid;
        if (*amount != input) {
            input = *amount;
            pos = int(input.size());
        }
        return Acceptable;
    }
};

// The same characters for a whole text, so that a paste (shortcut or context menu) that would leave
// anything else in the box is refused as the typed characters would be.
QValidator* textCheck(QObject* parent, bool allowPoint) {
    if (allowPoint)
        return new AmountCheck(parent);
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// Code that fills the box is not the clerk: only a text refused while the clerk works in the box
// (a paste, an input method) is told.
void tellRefusal(QLineEdit* edit, const QString& refusal) {
    if (refusal.isEmpty())
        return;
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, refusal] {
        if (edit->hasFocus())
            Dialogs::ShowErrorMsg(refusal);
    });
}

void install(QLineEdit* edit, bool allowPoint, bool allowBackspace = true) {
    if (!edit)
        return;
    edit->installEventFilter(new CharacterFilter(edit, edit, allowPoint, allowBackspace));
    edit->setValidator(textCheck(edit, allowPoint));
}

} // namespace

void InstallAmountKeyFilter(QLineEdit* edit, const QString& refusal) {
    install(edit, true);
    if (edit)
        tellRefusal(edit, refusal);
}

void InstallAmountKeyFilter(QComboBox* box, const QString& refusal) {
    if (!box || !box->lineEdit())
        return;
    tellRefusal(box->lineEdit(), refusal);
    // The box hands the keys it gets straight to its edit line, past that line's own filters.
    auto* filter = new CharacterFilter(box, box->lineEdit(), true);
    box->installEventFilter(filter);
    box->lineEdit()->installEventFilter(filter);
    box->setValidator(textCheck(box, true));
}

void InstallDigitKeyFilter(QLineEdit* edit) {
    install(edit, false);
}

void InstallStrictDigitKeyFilter(QLineEdit* edit) {
    install(edit, false, false);
}

} // namespace KeyFilters
