#pragma once
// The lian keys of Config.ini, read in one place for printing and for the print settings window. The two
// show different defaults for the captions of missing keys: printing's have a blank after the circled digit.
#include "values/MoneyText.h"

#include <QString>
#include <QStringList>
#include <optional>

struct PrintSettings {
    bool onePaperOneLian = true;
    QString copiesText = QStringLiteral("1"); // as stored; the window's box shows it as it is
    bool lian2 = false;
    bool lian3 = false;
    std::optional<QString> captions[3]; // as stored; nothing when the key is missing
    bool maskIDCard = false;            // guests' identity numbers printed masked
    MyHelper::CapitalsForm totalBigForm = MyHelper::CapitalsForm::EveryDigit;
    // What the unused capital boxes left of the total's first digit print (CapitalBoxMark).
    enum class BoxMark { CrossAndYuan, Cross, Yuan, Blank };
    BoxMark boxMark = BoxMark::CrossAndYuan;

    static PrintSettings Read();
    // The capitals form alone, for the editor that writes it at every keystroke.
    static MyHelper::CapitalsForm ReadTotalBigForm();
    // The copies printing asks for: the stored text read as an INI integer, 1 when it is none.
    int copies() const;
    // Lian 1 to 3 as printed and as the window shows it.
    QString printedCaption(int lian) const;
    QString shownCaption(int lian) const;
    // The choices of the box-mark list, in the order of BoxMark.
    static QStringList BoxMarkChoices();
};
