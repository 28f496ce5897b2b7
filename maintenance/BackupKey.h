#pragma once
// The owner's backup key outside the program: the key file in age-keygen's form (which `age -d -i`
// reads), written owner-only, and the sheet printed for the safe (the key as text and as a QR code).
#include "maintenance/AgeFile.h"

#include <QDateTime>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace BackupKey {

// "# created: …", "# public key: age1…", then the secret key, each on its own line.
QString KeyFileText(const AgeFile::KeyPair& keys, const QDateTime& created);

// Writes the key file to path, owner-only (0600) before the key goes in. False with reason set.
bool SaveKeyFile(const QString& path, const AgeFile::KeyPair& keys, const QDateTime& created,
                 QString* reason);

// Paints the sheet for the safe on one page of device: a warning, the public and the secret key as text
// and the secret key as a QR code. False with reason set when the QR code cannot be made.
bool PaintKeySheet(QPagedPaintDevice& device, const AgeFile::KeyPair& keys, const QDateTime& created,
                   QString* reason);

} // namespace BackupKey
