#pragma once
// Barcodes and QR codes of report objects, encoded by libzint. The symbol comes back as filled
// rectangles in module units, so it is painted as vectors: sharp on screen, paper and in PDF.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace report {

struct BarcodeSymbol {
    QList<QRectF> bars; // dark modules, in symbol units from the symbol's top-left corner
    QSizeF size;        // the whole symbol, quiet zones included
    bool twoDimensional = false;
    // A retail code's digits where its standard layout puts them (under the bars, between the
    // longer guard bars, the first digit left of them): `at` is the middle of the digits' baseline.
    struct Digits {
        QPointF at;
        double size = 0; // character height
        QString text;
    };
    QList<Digits> digits;
    QString error; // why nothing could be encoded (empty text, characters the kind cannot hold, …)
    bool isValid() const { return error.isEmpty() && !bars.isEmpty(); }
};

// The bar types templates name ("bcCode128", "bcCodeQR", …); the first of each is what new objects get.
QStringList BarcodeTypes();
bool IsKnownBarcodeType(const QString& barType);
// EAN-13, EAN-8 and UPC-A data with its check digit put right: a full-length code whose last
// digit is wrong gets the right one, a code one digit short gets it appended (printed under the
// bars as on any retail label). Other types and data that are not digits come back unchanged.
QString WithCheckDigit(const QString& barType, const QString& data);
// Encodes `data` as the given bar type (unknown types are encoded as Code 128), its check digit
// put right first. With `retailDigits` an EAN-13, EAN-8 or UPC-A comes in its standard layout:
// guard bars longer than the others and the digits (in `digits`) under the bars.
BarcodeSymbol EncodeBarcode(const QString& barType, const QString& data, bool retailDigits = false);
// Whether the bar type is a retail code printed with its digits in the standard layout.
bool IsRetailBarcode(const QString& barType);

} // namespace report
