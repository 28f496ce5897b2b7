/*
 * Encrypts and decrypts streams in the age v1 format, using libsodium for the cryptography.
 * Encrypt draws a random file key, wraps it in one header stanza for a passphrase or an X25519
 * recipient, authenticates the header and then seals the data chunk by chunk. Decrypt goes the
 * same way back: it parses the header, unwraps the file key, checks the header's MAC and opens the
 * chunks. Both read their devices strictly forwards, so header and payload must be handled in that
 * order. Failures come back as false or an empty optional, with a sentence for the user in reason.
 */
#include "maintenance/AgeFile.h"

#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <array>
#include <cstdint>
#include <cstring>
#include <sodium.h>

namespace AgeFile {
namespace {

// Plain bytes per chunk. Sealed, a full chunk takes 65536 + 16 = 65552 bytes, the size
// decryptPayload reads at a time.
constexpr qsizetype kChunk = 64 * 1024;
constexpr qsizetype kTag = crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr qsizetype kFileKeyBytes = 16;
constexpr qsizetype kNonceBytes = 16;
constexpr qsizetype kKeyBytes = 32;
// Base64 columns per body line; a full line carries 48 bytes.
constexpr qsizetype kLineColumns = 64;
// A header of a handful of stanzas is well under a kilobyte; a longer one is not a backup of ours or
// of age's, and is not read into memory without end.
constexpr qint64 kMaxHeaderLine = 4096;
// Bounds both the number of stanzas in a header and the number of lines in one stanza's body.
constexpr int kMaxHeaderLines = 1024;

// Kept in lower case, the form the Bech32 checksum is computed over; GenerateKeyPair turns the
// finished secret key into upper case.
const QString kSecretHrp = QStringLiteral("age-secret-key-");
const QString kRecipientHrp = QStringLiteral("age");
// These labels go into the key derivation, so changing a byte of either makes existing files
// unreadable.
const QByteArray kX25519Label = QByteArrayLiteral("age-encryption.org/v1/X25519");
const QByteArray kScryptLabel = QByteArrayLiteral("age-encryption.org/v1/scrypt");

// Returns false so that a caller can report and leave in one statement; reason may be null.
bool fail(QString* reason, const QString& text) {
    if (reason)
        *reason = text;
    return false;
}

// sodium_init gives 1 when the library is already initialised, so only a negative result is a
// failure. The static makes the call happen once.
bool initialised() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(size));
    return bytes;
}

const unsigned char* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytesOf(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

// Uses the init/update/final calls because they take a key of any length; hkdf passes salts of 0,
// 16 and 64 bytes as the key. The state is wiped because it is derived from that key.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& message) {
    crypto_auth_hmacsha256_state state;
    QByteArray mac(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_init(&state, bytesOf(key), static_cast<size_t>(key.size()));
    crypto_auth_hmacsha256_update(&state, bytesOf(message), static_cast<unsigned long long>(message.size()));
    crypto_auth_hmacsha256_final(&state, bytesOf(mac));
    sodium_memzero(&state, sizeof state);
    return mac;
}

// HKDF-SHA-256 (RFC 5869) for one block of output, all that age ever derives.
QByteArray hkdf(const QByteArray& secret, const QByteArray& salt, const QByteArray& info) {
    // Extract step: the salt is the HMAC key and the secret is the message. An empty salt equals
    // the RFC's default of zeros, since HMAC pads a short key with zeros.
    const QByteArray pseudoRandomKey = hmacSha256(salt, secret);
    // Expand step: the byte 1 is the number of the first block, which gives 32 bytes.
    return hmacSha256(pseudoRandomKey, info + '\x01');
}

// The result is the cipher text followed by its 16-byte tag, so a 16-byte file key becomes a
// 32-byte stanza body. No additional data is authenticated.
QByteArray seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain) {
    QByteArray sealed(plain.size() + kTag, Qt::Uninitialized);
    unsigned long long length = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(bytesOf(sealed), &length, bytesOf(plain),
                                              static_cast<unsigned long long>(plain.size()), nullptr, 0,
                                              nullptr, bytesOf(nonce), bytesOf(key));
    return sealed;
}

// Empty when the tag does not match. Input of exactly 16 bytes can open to an empty but present
// value, so callers test the optional and not the size.
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& nonce, const QByteArray& sealed) {
    // Without this the size computed for plain would be negative.
    if (sealed.size() < kTag)
        return std::nullopt;
    QByteArray plain(sealed.size() - kTag, Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(bytesOf(plain), &length, nullptr, bytesOf(sealed),
                                                  static_cast<unsigned long long>(sealed.size()), nullptr, 0,
                                                  bytesOf(nonce), bytesOf(key)) != 0)
        return std::nullopt;
    return plain;
}

// For wrapping file keys only. A fixed nonce is acceptable there because a fresh salt or ephemeral
// key gives each wrap its own key; payload chunks take theirs from chunkNonce.
const QByteArray& zeroNonce() {
    static const QByteArray nonce(crypto_aead_chacha20poly1305_ietf_NPUBBYTES, '\0');
    return nonce;
}

// Without padding, 16 bytes become 22 characters and 32 bytes become 43.
QByteArray base64(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
}

// Only the canonical form (no padding, no stray bits) is accepted, so one header has one encoding.
std::optional<QByteArray> fromBase64(const QByteArray& text) {
    if (text.contains('=') || text.contains('\r') || text.contains(' '))
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding |
                                                            QByteArray::AbortOnBase64DecodingErrors);
    // Encoding again catches stray bits: "AB" decodes to one zero byte, which encodes as "AA", so
    // "AB" is refused.
    if (!decoded || base64(*decoded) != text)
        return std::nullopt;
    return *decoded;
}

// The cost is N = 2^logN with r = 8 and p = 1, which needs about 2^logN KiB of memory: 256 MiB for
// logN 18. Callers must bound logN first, since it is used as a shift count. Empty when libsodium
// cannot do the computation.
std::optional<QByteArray> scryptKey(const QString& passphrase, const QByteArray& salt, int logN) {
    const QByteArray secret = passphrase.toUtf8();
    const QByteArray fullSalt = kScryptLabel + salt;
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (crypto_pwhash_scryptsalsa208sha256_ll(bytesOf(secret), static_cast<size_t>(secret.size()),
                                              bytesOf(fullSalt), static_cast<size_t>(fullSalt.size()),
                                              std::uint64_t{1} << logN, 8, 1, bytesOf(key),
                                              static_cast<size_t>(key.size())) != 0)
        return std::nullopt;
    return key;
}

QByteArray publicOf(const QByteArray& secret) {
    QByteArray share(crypto_scalarmult_BYTES, Qt::Uninitialized);
    crypto_scalarmult_base(bytesOf(share), bytesOf(secret));
    return share;
}

// Both sides reach the same value: the sender from the ephemeral secret and the recipient's key,
// the recipient from the identity and the ephemeral share.
std::optional<QByteArray> sharedSecret(const QByteArray& secret, const QByteArray& share) {
    QByteArray shared(crypto_scalarmult_BYTES, Qt::Uninitialized);
    // libsodium refuses a share of small order, whose result would be all zeros.
    if (crypto_scalarmult(bytesOf(shared), bytesOf(secret), bytesOf(share)) != 0)
        return std::nullopt;
    return shared;
}

// ---- header ----

struct Stanza {
    QList<QByteArray> arguments; // the first is the stanza's type
    QByteArray body;
};

QByteArray stanzaText(const Stanza& stanza) {
    QByteArray text = QByteArrayLiteral("->");
    for (const QByteArray& argument : stanza.arguments)
        text += ' ' + argument;
    text += '\n';
    // The loop's <= makes the closing short line that stanzaBody relies on: 48 bytes encode to 64
    // characters, so the round at 64 adds an empty line, while 32 bytes encode to 43 and need one
    // line.
    const QByteArray encoded = base64(stanza.body);
    // Full lines of 64 columns, then a shorter final line, empty when the text fills its last line.
    for (qsizetype at = 0; at <= encoded.size(); at += kLineColumns)
        text += encoded.mid(at, kLineColumns) + '\n';
    return text;
}

// Makes the single stanza of a new file. A passphrase takes precedence: when one is set, the
// recipient is not looked at.
std::optional<Stanza> wrapFor(const Sender& sender, const QByteArray& fileKey, QString* reason) {
    if (!sender.passphrase.isEmpty()) {
        if (sender.logN < 1 || sender.logN > kMaxLogN) {
            fail(reason, QStringLiteral("口令的计算强度无效：%1").arg(sender.logN));
            return std::nullopt;
        }
        const QByteArray salt = randomBytes(16);
        const auto key = scryptKey(sender.passphrase, salt, sender.logN);
        if (!key) {
            fail(reason, QStringLiteral("无法由口令计算密钥（内存不足？）"));
            return std::nullopt;
        }
        // Type, salt and logN, in the order in which unwrapScrypt reads them back.
        return Stanza{{"scrypt", base64(salt), QByteArray::number(sender.logN)},
                      seal(*key, zeroNonce(), fileKey)};
    }
    const auto recipient = Bech32Decode(kRecipientHrp, sender.recipient.trimmed());
    if (!recipient || recipient->size() != crypto_scalarmult_BYTES) {
        fail(reason, QStringLiteral("备份接收公钥无效：%1").arg(sender.recipient));
        return std::nullopt;
    }
    // A new key pair for each file. Only its public share is stored, so the sender cannot
    // recompute the wrapping key afterwards.
    const QByteArray ephemeral = randomBytes(crypto_scalarmult_SCALARBYTES);
    const QByteArray share = publicOf(ephemeral);
    const auto shared = sharedSecret(ephemeral, *recipient);
    // A key can have the right form and length and still be refused here as a point of small
    // order, hence the same message as above.
    if (!shared) {
        fail(reason, QStringLiteral("备份接收公钥无效：%1").arg(sender.recipient));
        return std::nullopt;
    }
    // The salt is the share followed by the recipient's key; unwrapX25519 must join them in the
    // same order or the tag will not match.
    const QByteArray wrapKey = hkdf(*shared, share + *recipient, kX25519Label);
    return Stanza{{"X25519", base64(share)}, seal(wrapKey, zeroNonce(), fileKey)};
}

// Reads one header line, its '\n' removed; nullopt at the end of the file or on an overlong line.
std::optional<QByteArray> headerLine(QIODevice& in, QByteArray* header) {
    // A line cut off by the limit and one cut off by the end of the file both lack the '\n' and
    // are refused alike. The raw line, '\n' included, is added to header, because the MAC covers
    // the exact bytes read.
    QByteArray line = in.readLine(kMaxHeaderLine);
    if (!line.endsWith('\n'))
        return std::nullopt;
    *header += line;
    line.chop(1);
    return line;
}

// Accepts the visible ASCII characters 33 to 126. Refusing an empty argument also refuses doubled
// or trailing spaces, which split() turns into empty pieces.
bool isPrintable(const QByteArray& argument) {
    for (const char c : argument)
        if (c < 33 || c > 126)
            return false;
    return !argument.isEmpty();
}

struct Header {
    QList<Stanza> stanzas;
    QByteArray macInput; // everything up to and including "---"
    QByteArray mac;
};

// Joins lines until one is shorter than 64 columns. A full line means that another follows, even
// if that one is empty.
std::optional<QByteArray> stanzaBody(QIODevice& in, QByteArray* text) {
    QByteArray encoded;
    for (int lines = 0; lines < kMaxHeaderLines; ++lines) {
        const auto line = headerLine(in, text);
        if (!line || line->size() > kLineColumns)
            return std::nullopt;
        encoded += *line;
        if (line->size() < kLineColumns)
            return fromBase64(encoded);
    }
    return std::nullopt;
}

// On success the device stands at the first payload byte, where decryptPayload goes on reading.
// text collects the header exactly as read, for the MAC.
std::optional<Header> readHeader(QIODevice& in, QString* reason) {
    const auto damaged = [reason] {
        fail(reason, QStringLiteral("加密文件的文件头已损坏。"));
        return std::nullopt;
    };
    Header header;
    QByteArray text;
    const auto first = headerLine(in, &text);
    // headerLine removed the '\n', which is part of kMagic, so it is put back for the comparison.
    if (!first || *first + '\n' != kMagic) {
        fail(reason, QStringLiteral("不是 age 加密文件（age-encryption.org/v1）。"));
        return std::nullopt;
    }
    for (int lines = 0; lines < kMaxHeaderLines; ++lines) {
        const auto line = headerLine(in, &text);
        if (!line)
            return damaged();
        // This line ends the header. A header without a stanza is refused, as nothing in it could
        // give the file key.
        if (line->startsWith("--- ")) {
            const auto mac = fromBase64(line->mid(4));
            if (!mac || mac->size() != crypto_auth_hmacsha256_BYTES || header.stanzas.isEmpty())
                return damaged();
            // text ends with this line and its '\n'; taking both off and adding 3 keeps just the
            // dashes. With 200 bytes read and a line of 4 + 43 = 47, the MAC input is 200 - 47 - 1
            // + 3 = 155 bytes.
            header.macInput = text.left(text.size() - line->size() - 1 + 3);
            header.mac = *mac;
            return header;
        }
        if (!line->startsWith("-> "))
            return damaged();
        Stanza stanza;
        // split() gives at least one piece, so arguments[0] exists for each stanza; fileKeyOf
        // relies on that.
        stanza.arguments = line->mid(3).split(' ');
        for (const QByteArray& argument : stanza.arguments)
            if (!isPrintable(argument))
                return damaged();
        const auto body = stanzaBody(in, &text);
        if (!body)
            return damaged();
        stanza.body = *body;
        header.stanzas.append(stanza);
    }
    return damaged();
}

// ---- unwrapping the file key ----

enum class Unwrap { NotMine, Opened, Refused };

// NotMine lets fileKeyOf try the next stanza, while Refused ends the decryption with the reason
// set here.
Unwrap unwrapX25519(const Stanza& stanza, const Unlock& unlock, QByteArray* fileKey, QString* reason) {
    if (stanza.arguments.size() != 2 || stanza.body.size() != kFileKeyBytes + kTag) {
        fail(reason, QStringLiteral("加密文件的 X25519 段格式错误。"));
        return Unwrap::Refused;
    }
    const auto share = fromBase64(stanza.arguments[1]);
    if (!share || share->size() != crypto_scalarmult_BYTES) {
        fail(reason, QStringLiteral("加密文件的 X25519 段格式错误。"));
        return Unwrap::Refused;
    }
    // A stanza does not say whom it is for, so each identity is tried; a tag that does not match
    // just means another key.
    for (const QByteArray& identity : unlock.identities) {
        const auto shared = sharedSecret(identity, *share);
        if (!shared) {
            fail(reason, QStringLiteral("加密文件的 X25519 段无效。"));
            return Unwrap::Refused;
        }
        // The identity's own public key stands where wrapFor had the recipient's.
        const QByteArray wrapKey = hkdf(*shared, *share + publicOf(identity), kX25519Label);
        if (const auto key = open(wrapKey, zeroNonce(), stanza.body)) {
            *fileKey = *key;
            return Unwrap::Opened;
        }
    }
    return Unwrap::NotMine;
}

// Accepts 1 to 99: "18" gives 18, while "0", "08" and "180" are refused. The caller still has to
// compare the number with its own limit.
std::optional<int> workFactor(const QByteArray& text) {
    // Decimal without a leading zero, as age writes it.
    if (text.isEmpty() || text.size() > 2 || text.startsWith('0'))
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toInt();
}

Unwrap unwrapScrypt(const Stanza& stanza, const Unlock& unlock, QByteArray* fileKey, QString* reason) {
    const auto malformed = [reason] {
        fail(reason, QStringLiteral("加密文件的口令段格式错误。"));
        return Unwrap::Refused;
    };
    if (stanza.arguments.size() != 3 || stanza.body.size() != kFileKeyBytes + kTag)
        return malformed();
    const auto salt = fromBase64(stanza.arguments[1]);
    const auto logN = workFactor(stanza.arguments[2]);
    if (!salt || salt->size() != 16 || !logN)
        return malformed();
    // Must come before scryptKey: the number is read from the file, whose header is not yet
    // authenticated, and it decides how much memory and time the derivation takes.
    if (*logN > unlock.maxLogN) {
        fail(reason, QStringLiteral("加密文件要求的口令计算强度过高（logN = %1，最多 %2），已拒绝。")
                         .arg(*logN)
                         .arg(unlock.maxLogN));
        return Unwrap::Refused;
    }
    // Not an error yet: with no key found, fileKeyOf asks the user for the passphrase.
    if (unlock.passphrase.isEmpty())
        return Unwrap::NotMine;
    const auto key = scryptKey(unlock.passphrase, *salt, *logN);
    if (!key) {
        fail(reason, QStringLiteral("无法由口令计算密钥（内存不足？）"));
        return Unwrap::Refused;
    }
    const auto opened = open(*key, zeroNonce(), stanza.body);
    if (!opened) {
        fail(reason, QStringLiteral("口令错误。"));
        return Unwrap::Refused;
    }
    *fileKey = *opened;
    return Unwrap::Opened;
}

// Finds the file key through the first stanza that opens, then uses it to verify the header. No
// key is returned unless that check passes.
std::optional<QByteArray> fileKeyOf(const Header& header, const Unlock& unlock, QString* reason) {
    bool hasScrypt = false;
    for (const Stanza& stanza : header.stanzas)
        hasScrypt = hasScrypt || stanza.arguments[0] == "scrypt";
    // The format requires a passphrase stanza to stand alone, so a mixture is refused before any
    // unwrapping is tried.
    if (hasScrypt && header.stanzas.size() != 1) {
        fail(reason, QStringLiteral("加密文件中口令段与其他段并存，已拒绝。"));
        return std::nullopt;
    }
    QByteArray fileKey;
    for (const Stanza& stanza : header.stanzas) {
        // A stanza of an unknown type keeps this value and is passed over.
        Unwrap result = Unwrap::NotMine;
        if (stanza.arguments[0] == "X25519")
            result = unwrapX25519(stanza, unlock, &fileKey, reason);
        else if (stanza.arguments[0] == "scrypt")
            result = unwrapScrypt(stanza, unlock, &fileKey, reason);
        if (result == Unwrap::Refused)
            return std::nullopt;
        if (result == Unwrap::Opened)
            break;
    }
    // An unwrapped key has 16 bytes, since both unwrap functions check the body's size, so empty
    // means that no stanza opened.
    if (fileKey.isEmpty()) {
        fail(reason, hasScrypt ? QStringLiteral("这是用口令加密的备份，请输入口令。")
                               : QStringLiteral("所给的私钥不能解开这个备份（密钥不对）。"));
        return std::nullopt;
    }
    // The MAC key is derived from the file key, so this check cannot come before unwrapping. The
    // info "header" keeps it apart from the "payload" key.
    const QByteArray expected = hmacSha256(hkdf(fileKey, {}, "header"), header.macInput);
    // Compares in constant time. The lengths agree because readHeader accepts only a MAC of 32
    // bytes.
    if (sodium_memcmp(bytesOf(expected), bytesOf(header.mac), static_cast<size_t>(expected.size())) != 0) {
        fail(reason, QStringLiteral("加密文件的文件头校验失败（已被改动或损坏）。"));
        return std::nullopt;
    }
    return fileKey;
}

// ---- payload ----

QByteArray readFull(QIODevice& in, qsizetype size) {
    QByteArray data;
    // A device may return less than asked for, so reading goes on until size is reached or a read
    // gives nothing. A short result therefore means that no more data came, which the chunk loops
    // use to find the end.
    while (data.size() < size) {
        const QByteArray part = in.read(size - data.size());
        if (part.isEmpty())
            break;
        data += part;
    }
    return data;
}

// Twelve bytes: an 11-byte big-endian counter, then a flag that is 1 on the last chunk. Counter
// 258 puts 2 in byte 10 and 1 in byte 9; bytes 0 to 2 stay zero. The counter reveals chunks out of
// order and the flag reveals a file cut between chunks.
QByteArray chunkNonce(quint64 counter, bool last) {
    QByteArray nonce(crypto_aead_chacha20poly1305_ietf_NPUBBYTES, '\0');
    for (int i = 0; i < 8; ++i)
        nonce[10 - i] = static_cast<char>((counter >> (8 * i)) & 0xff);
    nonce[11] = last ? '\x01' : '\0';
    return nonce;
}

// A partial write counts as a failure too.
bool writeAll(QIODevice& out, const QByteArray& data, QString* reason) {
    return out.write(data) == data.size() ||
           fail(reason, QStringLiteral("写入失败：%1").arg(out.errorString()));
}

bool encryptPayload(QIODevice& in, QIODevice& out, const QByteArray& fileKey, QString* reason) {
    const QByteArray nonce = randomBytes(kNonceBytes);
    // The random nonce is the salt here and is written in front of the chunks, because
    // decryptPayload needs it to derive the same key.
    const QByteArray key = hkdf(fileKey, nonce, "payload");
    if (!writeAll(out, nonce, reason))
        return false;
    // Empty input still gives one sealed chunk of 16 bytes, flagged as last.
    QByteArray chunk = readFull(in, kChunk);
    for (quint64 counter = 0;; ++counter) {
        // One chunk ahead tells whether this one is the last; a file of whole chunks ends on a full one.
        const QByteArray next = chunk.size() == kChunk ? readFull(in, kChunk) : QByteArray();
        // 131072 bytes give two full chunks, the second flagged as last; 65537 bytes give a full
        // chunk and a last one of a single byte.
        const bool last = next.isEmpty();
        if (!writeAll(out, seal(key, chunkNonce(counter, last), chunk), reason))
            return false;
        if (last)
            return true;
        chunk = next;
    }
}

// Writes a chunk once its own tag is verified, without waiting for the later ones. After false,
// out may therefore hold the beginning of the data; use it only when the result is true.
bool decryptPayload(QIODevice& in, QIODevice& out, const QByteArray& fileKey, QString* reason) {
    const QByteArray nonce = readFull(in, kNonceBytes);
    if (nonce.size() != kNonceBytes)
        return fail(reason, QStringLiteral("加密文件不完整（没有数据部分）。"));
    const QByteArray key = hkdf(fileKey, nonce, "payload");
    QByteArray sealed = readFull(in, kChunk + kTag);
    for (quint64 counter = 0;; ++counter) {
        // In later rounds sealed has at least one byte, since an empty next ends the loop; 1 to 15
        // bytes are the remains of a chunk cut inside its tag.
        if (sealed.size() < kTag)
            return fail(reason, counter == 0 ? QStringLiteral("加密文件不完整（数据部分被截断）。")
                                             : QStringLiteral("加密文件不完整（缺少最后的数据块）。"));
        // After a chunk that is not full nothing can follow, so no more is read.
        const QByteArray next = sealed.size() == kChunk + kTag ? readFull(in, kChunk + kTag) : QByteArray();
        const bool last = next.isEmpty();
        const auto plain = open(key, chunkNonce(counter, last), sealed);
        // Opening again with the opposite flag only serves to choose the message; the decryption
        // fails in each case. A last chunk that opens as a middle one means the file was cut
        // there, and a middle one that opens as last means data was appended.
        if (!plain) {
            if (last && open(key, chunkNonce(counter, false), sealed))
                return fail(reason, QStringLiteral("加密文件不完整（在数据块边界处被截断）。"));
            if (!last && open(key, chunkNonce(counter, true), sealed))
                return fail(reason, QStringLiteral("加密文件在最后的数据块之后还有多余的数据。"));
            return fail(reason,
                        QStringLiteral("加密文件的数据块 %1 校验失败（已被改动或损坏）。").arg(counter));
        }
        // Only an empty file ends on an empty chunk.
        if (last && plain->isEmpty() && counter > 0)
            return fail(reason, QStringLiteral("加密文件的最后数据块为空，格式错误。"));
        if (!writeAll(out, *plain, reason))
            return false;
        if (last)
            return true;
        sealed = next;
    }
}

// ---- Bech32 ----

const char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// The Bech32 checksum over 5-bit values. The register holds 30 bits; the five pushed out at the
// top select which generator words are mixed in.
std::uint32_t polymod(const QList<int>& values) {
    static const std::array<std::uint32_t, 5> generator{0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                                        0x2a1462b3};
    std::uint32_t check = 1;
    for (const int value : values) {
        const std::uint32_t top = check >> 25;
        check = ((check & 0x1ffffff) << 5) ^ static_cast<std::uint32_t>(value);
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1)
                check ^= generator[static_cast<size_t>(i)];
    }
    return check;
}

// Spreads the prefix into 5-bit values for the checksum: the upper bits of the characters, a zero,
// then their lower five bits. "age" becomes 3 3 3 0 1 7 5.
QList<int> expandedHrp(const QByteArray& hrp) {
    QList<int> values;
    for (const char c : hrp)
        values.append(static_cast<unsigned char>(c) >> 5);
    values.append(0);
    for (const char c : hrp)
        values.append(static_cast<unsigned char>(c) & 31);
    return values;
}

// Regroups bits; pad adds zero bits to fill the last group, otherwise leftover bits must be zero.
std::optional<QList<int>> regroup(const QList<int>& values, int from, int to, bool pad) {
    // From 8 to 5 bits, 32 bytes (256 bits) give 52 groups, the last filled with 4 zero bits. On
    // the way back those 4 bits are left over and must be zero.
    QList<int> result;
    int accumulator = 0;
    int bits = 0;
    const int mask = (1 << to) - 1;
    for (const int value : values) {
        accumulator = (accumulator << from) | value;
        bits += from;
        while (bits >= to) {
            bits -= to;
            result.append((accumulator >> bits) & mask);
        }
        // Keeps just the bits not yet given out, so the accumulator cannot overflow however long
        // the input is.
        accumulator &= (1 << bits) - 1;
    }
    if (pad && bits > 0)
        result.append((accumulator << (to - bits)) & mask);
    else if (!pad && (bits >= from || accumulator != 0))
        return std::nullopt;
    return result;
}

} // namespace

// Gives lower-case text: the prefix, a '1', the data and six checksum characters.
QString Bech32Encode(const QString& hrp, const QByteArray& data) {
    QList<int> bytes;
    for (const char c : data)
        bytes.append(static_cast<unsigned char>(c));
    // Regrouping with padding cannot fail, so the optional can be dereferenced directly.
    const QList<int> values = *regroup(bytes, 8, 5, true);
    const QByteArray prefix = hrp.toLower().toLatin1();
    // Six zeros hold the checksum's place. The 30-bit result is then written as six groups of 5
    // bits, the highest first.
    const std::uint32_t check = polymod(expandedHrp(prefix) + values + QList<int>(6, 0)) ^ 1;
    QString text = QString::fromLatin1(prefix) + QLatin1Char('1');
    for (const int value : values)
        text += QLatin1Char(kCharset[value]);
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(kCharset[(check >> (5 * (5 - i))) & 31]);
    return text;
}

std::optional<QByteArray> Bech32Decode(const QString& hrp, const QString& text) {
    // Bech32 allows all lower or all upper case but no mixture.
    if (text != text.toLower() && text != text.toUpper())
        return std::nullopt;
    const QString lower = text.toLower();
    const QString prefix = hrp.toLower() + QLatin1Char('1');
    // The 6 leaves room for the checksum, which is cut off again after it has been verified.
    if (!lower.startsWith(prefix) || lower.size() < prefix.size() + 6)
        return std::nullopt;
    QList<int> values;
    for (const QChar c : lower.mid(prefix.size())) {
        // strchr also finds the terminating zero of kCharset, so U+0000 needs its own test below.
        // Characters beyond ASCII are sorted out before the narrowing conversion.
        const char* at = c.unicode() < 128 ? std::strchr(kCharset, c.toLatin1()) : nullptr;
        if (!at || c.unicode() == 0)
            return std::nullopt;
        values.append(static_cast<int>(at - kCharset));
    }
    // Over the prefix, the data and the six checksum values together, a correct text gives 1.
    if (polymod(expandedHrp(hrp.toLower().toLatin1()) + values) != 1)
        return std::nullopt;
    const auto bytes = regroup(values.mid(0, values.size() - 6), 5, 8, false);
    if (!bytes)
        return std::nullopt;
    QByteArray data;
    for (const int value : *bytes)
        data.append(static_cast<char>(value));
    return data;
}

KeyPair GenerateKeyPair() {
    initialised();
    const QByteArray secret = randomBytes(crypto_scalarmult_SCALARBYTES);
    return {Bech32Encode(kSecretHrp, secret).toUpper(), Bech32Encode(kRecipientHrp, publicOf(secret))};
}

// Stricter than wrapFor, which trims the text and also takes upper case: here surrounding blanks
// or capitals give false.
bool IsRecipient(const QString& text) {
    const auto key = Bech32Decode(kRecipientHrp, text);
    return key && key->size() == crypto_scalarmult_BYTES && text == text.toLower();
}

// Empty when the text is not a valid secret key; blanks around it are ignored.
std::optional<QString> RecipientOf(const QString& secretKey) {
    initialised();
    const auto secret = Bech32Decode(kSecretHrp, secretKey.trimmed());
    if (!secret || secret->size() != crypto_scalarmult_SCALARBYTES)
        return std::nullopt;
    return Bech32Encode(kRecipientHrp, publicOf(*secret));
}

// Reads a key file with one secret key per line, skipping blank lines and # comments. One bad line
// refuses the whole text. trimmed() also removes the '\r' of Windows line ends.
std::optional<QList<QByteArray>> IdentitiesFromText(const QString& text, QString* reason) {
    QList<QByteArray> identities;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto secret = Bech32Decode(kSecretHrp, line);
        if (!secret || secret->size() != crypto_scalarmult_SCALARBYTES) {
            // Counted from 1 and including skipped lines, so the number matches what an editor
            // shows.
            fail(reason, QStringLiteral("私钥第 %1 行不是 AGE-SECRET-KEY-1… 形式的密钥。").arg(i + 1));
            return std::nullopt;
        }
        identities.append(*secret);
    }
    if (identities.isEmpty()) {
        fail(reason, QStringLiteral("没有找到私钥（AGE-SECRET-KEY-1…）。"));
        return std::nullopt;
    }
    return identities;
}

// The stanza is made before anything is written, so an invalid recipient or passphrase setting
// leaves out untouched.
bool Encrypt(QIODevice& in, QIODevice& out, const Sender& sender, QString* reason) {
    if (!initialised())
        return fail(reason, QStringLiteral("加密库无法初始化。"));
    const QByteArray fileKey = randomBytes(kFileKeyBytes);
    const auto stanza = wrapFor(sender, fileKey, reason);
    if (!stanza)
        return false;
    // The same bytes that readHeader cuts out as macInput: from the magic line up to the three
    // dashes, without the space after them.
    const QByteArray macInput = kMagic + stanzaText(*stanza) + "---";
    const QByteArray mac = hmacSha256(hkdf(fileKey, {}, "header"), macInput);
    return writeAll(out, macInput + ' ' + base64(mac) + '\n', reason) &&
           encryptPayload(in, out, fileKey, reason);
}

// Nothing is written to out until the header has been parsed and its MAC verified.
bool Decrypt(QIODevice& in, QIODevice& out, const Unlock& unlock, QString* reason) {
    if (!initialised())
        return fail(reason, QStringLiteral("加密库无法初始化。"));
    const auto header = readHeader(in, reason);
    if (!header)
        return false;
    const auto fileKey = fileKeyOf(*header, unlock, reason);
    return fileKey && decryptPayload(in, out, *fileKey, reason);
}

// Compares just the opening bytes, so true does not mean that the file is whole or can be opened.
// A file that is missing or too short gives false.
bool IsAgeFile(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(kMagic.size()) == kMagic;
}

} // namespace AgeFile
