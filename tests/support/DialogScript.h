#pragma once
// A Dialogs handler for tests: records every message and answers from queues, so that code
// that asks a question or picks a file runs without a person.
#include "core/Dialogs.h"
#include <QList>
#include <QQueue>
#include <functional>

struct RecordedMessage {
    Dialogs::MessageKind kind;
    QString title;
    QString text;
};

class DialogScript : public Dialogs::Handler {
public:
    // Installs a fresh script as the handler and returns it; it lives until the next Install or SetHandler.
    static DialogScript& Install();

    QList<RecordedMessage> messages;
    QQueue<bool> confirmAnswers;  // empty: answers Yes
    QQueue<QString> fileAnswers;  // for open/save/folder pickers; empty: cancelled
    QQueue<QString> typedAnswers; // for questions answered by typing; empty: cancelled
    QStringList dialogsRun;       // objectName of every modal window run
    QStringList proposedNames;    // the file name each save dialog proposed
    // Called with a modal window instead of running its loop; returns the result code.
    std::function<int(QDialog&)> onDialog;

    QStringList texts() const;
    void clear();

    bool message(Dialogs::MessageKind kind, const QString& title, const QString& text) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter) override;
    QString existingDirectory(const QString& caption, const QString& dir) override;
    QString typedAnswer(const QString& title, const QString& text) override;
    int execDialog(QDialog& dialog) override;
};
