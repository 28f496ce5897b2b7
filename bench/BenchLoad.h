#pragma once
// The machine's load as /proc/loadavg gives it, printed beside a benchmark's figures.
#include <QByteArray>
#include <QFile>

inline QByteArray SystemLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}
