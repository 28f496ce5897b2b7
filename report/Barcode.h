#pragma once
// Barcodes and QR codes of report objects, encoded by libzint. The symbol comes back as filled
// rectangles in module units, so it is painted as vectors: sharp on screen, paper and in PDF.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace report {

struct BarcodeSymbol {
    QList<QRectF> bars; // dark modules, in symbol units from the symbol's top-left corner
    QSizeF size;        // the whole symbol, quiet zones included
    bool twoDimensional = false;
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
// put right first.
BarcodeSymbol EncodeBarcode(const QString& barType, const QString& data);

} // namespace report
