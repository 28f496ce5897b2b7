#pragma once
// Files in the age v1 encryption format (age-encryption.org/v1), so that a backup opens with the
// standard `age` tool as well as with this program: X25519 recipients (age1…, AGE-SECRET-KEY-1…) and
// scrypt passphrases, a MAC over the header and a payload of 64 KiB ChaCha20-Poly1305 chunks. Both
// directions stream: memory stays at a few chunks whatever the size of the file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace AgeFile {

inline const QByteArray kMagic = QByteArrayLiteral("age-encryption.org/v1\n");
// The work factor of passphrase files this program writes, and the highest it accepts: beyond it one
// attempt would take minutes and gigabytes, which only a hostile file asks for.
constexpr int kPassphraseLogN = 18;
constexpr int kMaxLogN = 22;

struct KeyPair {
    QString secretKey; // AGE-SECRET-KEY-1…
    QString recipient; // age1…
};
KeyPair GenerateKeyPair();

// Whether text is one well-formed age1… recipient.
bool IsRecipient(const QString& text);
// The recipient of one AGE-SECRET-KEY-1… key; nullopt when it is none.
std::optional<QString> RecipientOf(const QString& secretKey);

// The secret keys of a key file's text (lines of keys, blank lines and # comments, as age-keygen
// writes them); nullopt with reason set when a line is neither or there is no key.
std::optional<QList<QByteArray>> IdentitiesFromText(const QString& text, QString* reason);

// Whom a file is encrypted for: one recipient, or a passphrase with its scrypt work factor.
struct Sender {
    QString recipient;
    QString passphrase;
    int logN = kPassphraseLogN;
};

// What may open a file: secret keys (from IdentitiesFromText) and/or a passphrase.
struct Unlock {
    QList<QByteArray> identities;
    QString passphrase;
    int maxLogN = kMaxLogN;
};

// Encrypts all of in into out. False with reason set when the sender is unusable or a write fails.
bool Encrypt(QIODevice& in, QIODevice& out, const Sender& sender, QString* reason);
// Decrypts in into out. Every refusal (no matching key, a wrong passphrase, a header or chunk that does
// not authenticate, a file cut short or with bytes after its last chunk) returns false with reason set;
// out may then hold part of the plaintext and must be thrown away.
bool Decrypt(QIODevice& in, QIODevice& out, const Unlock& unlock, QString* reason);

// Whether file begins like an age file.
bool IsAgeFile(const QString& file);

// Bech32 (BIP 173) of data under hrp, lower case; the part age's keys are written in.
QString Bech32Encode(const QString& hrp, const QByteArray& data);
// The data of a Bech32 string whose prefix is hrp (case-insensitive, not mixed); nullopt when the
// checksum or the form is wrong.
std::optional<QByteArray> Bech32Decode(const QString& hrp, const QString& text);

} // namespace AgeFile
