#include "report/Barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace report {

namespace {

struct BarType {
    const char* name;
    int symbology;
    bool twoDimensional;
};

// The order matters: barType falls back to the first entry, so Code 128 must stay there. EAN-13
// and EAN-8 share one symbology and can be told apart by name only, as WithCheckDigit does.
const BarType kBarTypes[] = {
    {"bcCode128", BARCODE_CODE128, false},
    {"bcCode39", BARCODE_CODE39, false},
    {"bcCode93", BARCODE_CODE93, false},
    {"bcCodeEAN13", BARCODE_EANX, false},
    {"bcCodeEAN8", BARCODE_EANX, false},
    {"bcCodeUPC_A", BARCODE_UPCA, false},
    {"bcCode_2_5_interleaved", BARCODE_C25INTER, false},
    {"bcCodeCodabar", BARCODE_CODABAR, false},
    {"bcCodeQR", BARCODE_QRCODE, true},
    {"bcCodePDF417", BARCODE_PDF417, true},
    {"bcCodeDataMatrix", BARCODE_DATAMATRIX, true},
};

const BarType& barType(const QString& name) {
    for (const BarType& t : kBarTypes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t;
    return kBarTypes[0];
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

QStringList BarcodeTypes() {
    QStringList names;
    for (const BarType& t : kBarTypes)
        names.append(QLatin1String(t.name));
    return names;
}

bool IsKnownBarcodeType(const QString& name) {
    for (const BarType& t : kBarTypes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString WithCheckDigit(const QString& name, const QString& data) {
    int length = 0; // with the check digit
    if (name.compare(QLatin1String("bcCodeEAN13"), Qt::CaseInsensitive) == 0)
        length = 13;
    else if (name.compare(QLatin1String("bcCodeEAN8"), Qt::CaseInsensitive) == 0)
        length = 8;
    else if (name.compare(QLatin1String("bcCodeUPC_A"), Qt::CaseInsensitive) == 0)
        length = 12;
    if (length == 0 || (data.size() != length && data.size() != length - 1))
        return data;
    // The test is for ASCII digits because the sum below takes each character's distance from '0';
    // QChar::isDigit would also let the digits of other scripts through.
    for (QChar c : data)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return data;
    // Weights 3 and 1 alternate from the digit next to the check digit leftwards.
    const QString digits = data.left(length - 1);
    // For EAN-8 data 1234567 the sum is 21 + 6 + 15 + 4 + 9 + 2 + 3 = 60. The outer remainder by
    // 10 then turns 10 - 0 into 0, which gives 12345670.
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i].unicode() - '0') * (i % 2 == 0 ? 3 : 1);
    return digits + QChar(u'0' + (10 - sum % 10) % 10);
}

bool IsRetailBarcode(const QString& name) {
    const int symbology = barType(name).symbology;
    return IsKnownBarcodeType(name) && (symbology == BARCODE_EANX || symbology == BARCODE_UPCA);
}

BarcodeSymbol EncodeBarcode(const QString& name, const QString& given, bool retailDigits) {
    const QString data = WithCheckDigit(name, given);
    BarcodeSymbol result;
    const BarType& type = barType(name);
    result.twoDimensional = type.twoDimensional;
    if (data.isEmpty()) {
        result.error = QStringLiteral("条码内容为空");
        return result;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        result.error = QStringLiteral("条码库无法分配内存");
        return result;
    }
    symbol->symbology = type.symbology;
    symbol->input_mode = UNICODE_MODE;
    // Other codes' text is drawn by the painter in a line below the bars; a retail code's digits
    // stand where its standard layout puts them, which the library knows.
    const bool digits = retailDigits && IsRetailBarcode(name);
    symbol->show_hrt = digits ? 1 : 0;
    if (type.symbology == BARCODE_QRCODE)
        symbol->option_1 = 2; // error correction level M
    // The library tells EAN-8 from EAN-13 by the digits before the check digit, which it adds itself
    // (the same one: WithCheckDigit put it right); given with it, an EAN-8 came out as an EAN-13.
    const bool ean = type.symbology == BARCODE_EANX && (data.size() == 8 || data.size() == 13) &&
                     std::all_of(data.begin(), data.end(),
                                 [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    const QByteArray utf8 = (ean ? data.left(data.size() - 1) : data).toUtf8();
    const int encoded = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        result.error = QString::fromLatin1(symbol->errtxt);
        if (result.error.isEmpty())
            result.error = QStringLiteral("无法生成条码");
        return result;
    }
    result.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7) // foreground or black
            result.bars.append(QRectF(r->x, r->y, r->width, r->height));
    for (const zint_vector_string* t = symbol->vector->strings; t && digits; t = t->next) {
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length).remove(QLatin1Char('\0'));
        if (text.trimmed().isEmpty())
            continue;
        // The library places a string by its start, middle or end; the painter takes its middle.
        const double middle = t->halign == 1   ? t->x + t->width / 2
                              : t->halign == 2 ? t->x - t->width / 2
                                               : t->x;
        result.digits.append({QPointF(middle, t->y), t->fsize, text});
    }
    if (result.bars.isEmpty())
        result.error = QStringLiteral("无法生成条码");
    return result;
}

} // namespace report
