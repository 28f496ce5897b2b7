/*
 * Stands in for the user in tests: it records the messages and dialogs the program raises and
 * answers them from queues filled beforehand. With a queue empty, confirmations are accepted,
 * while file choices and typed answers come back empty.
 */
#include "DialogScript.h"

#include <QDialog>

DialogScript& DialogScript::Install() {
    auto script = std::make_unique<DialogScript>();
    // Taken before the move, which leaves the local pointer null.
    DialogScript& ref = *script;
    Dialogs::SetHandler(std::move(script));
    return ref;
}

QStringList DialogScript::texts() const {
    QStringList all;
    for (const auto& m : messages)
        all << m.text;
    return all;
}

// Drops only the records; queued answers and onDialog stay in force.
void DialogScript::clear() {
    messages.clear();
    dialogsRun.clear();
    proposedNames.clear();
}

bool DialogScript::message(Dialogs::MessageKind kind, const QString& title, const QString& text) {
    messages.append({kind, title, text});
    // Other kinds use up no answer: with one false queued, the first confirmation gets false, the
    // next true.
    if (kind == Dialogs::MessageKind::Confirm || kind == Dialogs::MessageKind::ConfirmDanger)
        return confirmAnswers.isEmpty() ? true : confirmAnswers.dequeue();
    return true;
}

// All three file pickers draw on fileAnswers, so queue paths in the order the pickers open.
QString DialogScript::openFileName(const QString&, const QString&, const QString&) {
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString DialogScript::saveFileName(const QString&, const QString& proposed, const QString&) {
    proposedNames << proposed;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString DialogScript::existingDirectory(const QString&, const QString&) {
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString DialogScript::typedAnswer(const QString& title, const QString& text) {
    messages.append({Dialogs::MessageKind::TypedConfirm, title, text});
    return typedAnswers.isEmpty() ? QString() : typedAnswers.dequeue();
}

int DialogScript::execDialog(QDialog& dialog) {
    // Noted before onDialog runs, so a dialog opened from inside it is listed after its parent.
    dialogsRun << dialog.objectName();
    return onDialog ? onDialog(dialog) : QDialog::Rejected;
}
