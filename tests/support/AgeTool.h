#pragma once
// Runs Debian's age tool for the interoperability tests. age reads a passphrase only from a terminal,
// so runs that answer passphrases go through script(1), which gives it one, and each answer is typed
// once its prompt has appeared.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace AgeTool {

inline bool Available() {
    return !QStandardPaths::findExecutable(QStringLiteral("age")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty();
}

inline QString shellQuoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// True when age exits with 0; output receives what it printed.
inline bool Run(const QStringList& arguments, const QStringList& passphrases, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (passphrases.isEmpty()) {
        process.start(QStringLiteral("age"), arguments);
    } else {
        QString line = QStringLiteral("age");
        for (const QString& argument : arguments)
            line += QLatin1Char(' ') + shellQuoted(argument);
        process.start(QStringLiteral("script"), {QStringLiteral("-qec"), line, QStringLiteral("/dev/null")});
    }
    if (!process.waitForStarted())
        return false;
    QByteArray seen;
    for (qsizetype answered = 0; answered < passphrases.size();) {
        if (seen.count("passphrase") > answered) {
            process.write(passphrases[answered].toUtf8() + '\n');
            ++answered;
            continue;
        }
        if (!process.waitForReadyRead(60000))
            break;
        seen += process.readAll();
    }
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(10 * 60 * 1000);
    *output = QString::fromUtf8(seen + process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace AgeTool
