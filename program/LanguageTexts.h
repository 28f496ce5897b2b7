#pragma once
// The texts a language file can replace, collected from the real windows in the order they are met,
// then the texts the program puts together while it runs; each once.
#include <QStringList>

class QWidget;

QStringList CollectWindowTexts(const QList<QWidget*>& windows);
