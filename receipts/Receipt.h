#pragma once
// A receipt and its guests as the editor, the store and printing carry them: texts where the columns keep
// the clerk's text, the total as money.
#include "values/Money.h"

#include <QDateTime>
#include <QString>
#include <QVector>

struct Guest {
    int index = 0; // the line of the editor's guest grid (1 to 6); lines without a name leave gaps
    QString name;
    QString phone;
    QString idCard;
    QString plateNo;
    QString address;
    QString vip; // "是", "否", empty or whatever was typed
};

struct Receipt {
    QString receiptNO;
    QDateTime receiptDate; // the moment of saving
    QString roomNo;
    QString deposit; // as typed: the column keeps the clerk's text
    QString checkIn; // "yyyy-MM-dd HH:mm:ss" from the date box and the hour list
    QString checkOut;
    QString payee;
    Money total; // charge × days
    QString remark;
    // The room charge per day and the number of days as typed; empty when not known (a receipt stored
    // before they were kept), its total then standing on its own.
    QString charge;
    QString days;
    // How it was paid (one of the payment methods); empty when not known.
    QString payment;
    QVector<Guest> guests;

    // The form of the stored capitals text; the boxed characters always take every digit.
    MyHelper::CapitalsForm totalBigForm = MyHelper::CapitalsForm::EveryDigit;

    // The total in capitals, and its single characters for printing in boxes: place 1 (TotalBig1) is the
    // fen digit, place 2 the jiao digit, and so on; the place above the highest digit holds "￥".
    QString totalBig() const;
    QString totalBigPlace(int place) const;
};
