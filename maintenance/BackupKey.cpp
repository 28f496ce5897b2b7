/*
 * Puts a backup key pair into the two forms in which it is kept: a small text file and a printable
 * sheet. Both take the same AgeFile::KeyPair and creation time, and report a failed write or QR
 * code through reason. The file text is composed by KeyFileText and written by SaveKeyFile, while
 * PaintKeySheet draws the keys as text and repeats the secret key as a QR code.
 */
#include "maintenance/BackupKey.h"

#include "report/Barcode.h"

#include <QFile>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>

namespace BackupKey {

// The lines starting with # are comments to a reader of key files, so only the last line counts as
// a key. Converting to a fixed offset makes the ISO text carry it, as in 10:00:00+08:00; a local
// time would be printed without one.
QString KeyFileText(const AgeFile::KeyPair& keys, const QDateTime& created) {
    return QStringLiteral("# created: %1\n# public key: %2\n%3\n")
        .arg(created.toOffsetFromUtc(created.offsetFromUtc()).toString(Qt::ISODate), keys.recipient,
             keys.secretKey);
}

bool SaveKeyFile(const QString& path, const AgeFile::KeyPair& keys, const QDateTime& created,
                 QString* reason) {
    QFile file(path);
    // The mode is set on the empty file, so the key is never readable by others, not even for a moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        *reason = QStringLiteral("无法写入私钥文件：%1").arg(file.errorString());
        return false;
    }
    const QByteArray text = KeyFileText(keys, created).toUtf8();
    // Writes are buffered, so a full disk may only show at flush. The message is built before
    // close and remove, since these can reset the file's error, and the partial key file is then
    // deleted.
    if (file.write(text) != text.size() || !file.flush()) {
        *reason = QStringLiteral("无法写入私钥文件：%1").arg(file.errorString());
        file.close();
        file.remove();
        return false;
    }
    return true;
}

bool PaintKeySheet(QPagedPaintDevice& device, const AgeFile::KeyPair& keys, const QDateTime& created,
                   QString* reason) {
    // Encoding comes before the painter is opened, so a failure here leaves the device untouched.
    const report::BarcodeSymbol code = report::EncodeBarcode(QStringLiteral("bcCodeQR"), keys.secretKey);
    if (!code.isValid()) {
        *reason = QStringLiteral("无法生成二维码：%1").arg(code.error);
        return false;
    }
    QPainter painter(&device);
    // Device units per millimetre: at 300 dpi this is about 11.8, so the 20 mm margin is some 236
    // units.
    const double mm = device.logicalDpiX() / 25.4;
    const QRectF page(20 * mm, 20 * mm, device.width() - 40 * mm, device.height() - 40 * mm);
    QFont text(QStringLiteral("Noto Sans CJK SC"));
    text.setPointSizeF(12);
    // The keys in a monospaced Latin face: copied by hand, 0 and O, 1 and l must not be confused.
    QFont key(QStringLiteral("DejaVu Sans Mono"));
    key.setStyleHint(QFont::Monospace);
    key.setPointSizeF(11);
    double top = page.top();
    // Draws one block at top and moves top 4 mm below the space actually used, so the calls must
    // run in reading order. Wrapping anywhere is needed because a key is one long word without
    // spaces.
    const auto block = [&](const QFont& font, const QString& lines) {
        painter.setFont(font);
        QRectF used;
        painter.drawText(QRectF(page.left(), top, page.width(), page.bottom() - top),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, lines, &used);
        top = used.bottom() + 4 * mm;
    };
    block(text,
          QStringLiteral("澜汀收据 备份私钥（请锁在保险柜中）\n\n"
                         "用这个私钥可以打开本店所有加密的备份，其中有全部客人的姓名、电话和证件号码。\n"
                         "丢失私钥，加密的备份将无法还原；他人得到私钥，就能读出备份。\n\n"
                         "创建时间：%1\n公钥：")
              .arg(created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    block(key, keys.recipient);
    block(text, QStringLiteral("私钥："));
    block(key, keys.secretKey);
    block(text, QStringLiteral("在任何 Debian 电脑上还原：apt install age，把私钥存为 key.txt，然后"));
    block(key, QStringLiteral("age -d -i key.txt -o Data.mdb Data_….bak.age"));
    const QRectF used(page.left(), top, 0, 0);
    // The QR code below the text, 60 mm wide, with its own quiet zone.
    const double side = 60 * mm;
    // The bars are measured in modules; dividing by the longer side scales the whole symbol into
    // 60 mm, so 50 modules would be 1.2 mm each.
    const double module = side / std::max(code.size.width(), code.size.height());
    const QPointF origin(page.left(), used.top() + 6 * mm);
    // Without a pen no outline is added, which would widen the dark bars and narrow the gaps a
    // scanner reads.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& bar : code.bars)
        painter.drawRect(QRectF(origin.x() + bar.x() * module, origin.y() + bar.y() * module,
                                bar.width() * module, bar.height() * module));
    return painter.end();
}

} // namespace BackupKey
