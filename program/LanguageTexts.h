#pragma once
// The texts a language file can replace, collected from the real windows in the order they are met,
// each once.
#include <QStringList>

class QWidget;

QStringList CollectWindowTexts(const QList<QWidget*>& windows);
