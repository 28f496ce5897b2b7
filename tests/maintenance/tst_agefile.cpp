// The age file format: round trips through this program and through Debian's age tool both ways,
// and each damaged or hostile file refused with its reason.
#include "maintenance/AgeFile.h"
#include "tests/support/AgeTool.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The plaintext bytes in one sealed chunk of the payload; a 16-byte tag follows each chunk in the
// file. The size formula in roundTrip and the offsets in refusals_data are built on it, so it has
// to stay equal to the format's own chunk size.
constexpr qsizetype kChunk = 64 * 1024;
constexpr int kQuickLogN = 10; // the tests' passphrases: the format is the same, the wait is not

// Fills the array from a fixed xorshift sequence, so a given size yields the same bytes on every
// run and a failure can be repeated. The starting state must not be zero: the three shift steps
// turn zero into zero, and the data would be all zero bytes.
QByteArray pattern(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<char>(x);
    }
    return data;
}

// Stops the whole test program when encryption fails. QVERIFY cannot be used here, because it
// leaves with a plain return and this helper has a value to hand back.
QByteArray encrypted(const QByteArray& plain, const AgeFile::Sender& sender) {
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString reason;
    if (!AgeFile::Encrypt(in, out, sender, &reason))
        qFatal("encryption failed: %s", qPrintable(reason));
    return out.data();
}

// The plaintext, or the refusal's reason prefixed with "!".
QString decrypted(const QByteArray& file, const AgeFile::Unlock& unlock, QByteArray* plain = nullptr) {
    // On a refusal the function leaves before plain is written, so the caller's array keeps
    // whatever it held. A test that reuses one array must therefore check for "ok" before it
    // compares the content.
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString reason;
    if (!AgeFile::Decrypt(in, out, unlock, &reason))
        return u"!"_s + reason;
    if (plain)
        *plain = out.data();
    return u"ok"_s;
}

// The optional result is dereferenced without a check, so secret has to be a well-formed key text.
// Callers pass keys straight from GenerateKeyPair; a key that fails to match the file is fine, one
// that fails to parse is not.
AgeFile::Unlock keyUnlock(const QString& secret) {
    AgeFile::Unlock unlock;
    unlock.identities = *AgeFile::IdentitiesFromText(secret, nullptr);
    return unlock;
}

} // namespace

// One key pair and one temporary folder serve the whole run. The tests read the pair and damage
// copies, while the files in the folder are overwritten from one data row to the next.
class TestAgeFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    AgeFile::KeyPair keys;

    QString path(const QString& name) const { return dir.filePath(name); }
    // A file that cannot be opened reads as an empty array and raises no failure here; with
    // non-empty data the caller's comparison then reports it.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QVERIFY and QCOMPARE return from this helper alone, so the calling test is marked failed but
    // runs on. The file is closed when f goes out of scope, which puts the bytes on disk before
    // the age tool is started.
    static void write(const QString& file, const QByteArray& data) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(data), data.size());
    }
    // The header of a passphrase file made here, its stanza rewritten by edit (which must also fix
    // nothing else: the MAC then no longer matches, unless the test wants it to).
    QByteArray scryptFile(const QByteArray& plain) const {
        // Callers unlock with the same passphrase typed out again, so both places must change
        // together. It mixes Chinese, a space and ASCII, which brings the conversion to bytes into
        // the test as well.
        AgeFile::Sender sender;
        sender.passphrase = u"口令 pass"_s;
        sender.logN = kQuickLogN;
        return encrypted(plain, sender);
    }

private slots:
    // QtTest runs this once before the other slots, the data functions included, so those can
    // already encrypt to keys.
    void initTestCase() {
        QVERIFY(dir.isValid());
        keys = AgeFile::GenerateKeyPair();
    }

    void keysHaveTheirFormAndBelongTogether() {
        QVERIFY(keys.secretKey.startsWith(u"AGE-SECRET-KEY-1"_s));
        QVERIFY(keys.recipient.startsWith(u"age1"_s));
        // The length follows from Bech32: "age" and the separator "1" make 4 characters, 32 key
        // bytes need 52 characters of 5 bits each, and the checksum adds 6, together 62.
        QCOMPARE(keys.recipient.size(), 62);
        QVERIFY(AgeFile::IsRecipient(keys.recipient));
        QCOMPARE(AgeFile::RecipientOf(keys.secretKey), keys.recipient);
        QString damaged = keys.recipient;
        // The replacement is again a letter of the Bech32 alphabet and differs from what stood
        // there, so the text stays well formed and the checksum has to catch it.
        damaged[10] = damaged[10] == u'q' ? u'p' : u'q';
        QVERIFY(!AgeFile::IsRecipient(damaged));
        // Upper case for the first 20 characters and lower case for the rest: Bech32 allows either
        // case but not both in one string.
        QVERIFY(!AgeFile::IsRecipient(keys.recipient.toUpper().left(20) + keys.recipient.mid(20)));
        QVERIFY(!AgeFile::RecipientOf(keys.recipient));
    }

    // The BIP 173 valid and invalid strings, which fix the checksum and the case rule.
    void bech32_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hrp");
        QTest::addColumn<bool>("valid");
        // The text is in upper case while the expected prefix is given in lower case, so this row
        // also fixes that the prefix matches regardless of case.
        QTest::newRow("minimal") << u"A12UEL5L"_s << u"a"_s << true;
        QTest::newRow("lower") << u"abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw"_s << u"abcdef"_s << true;
        QTest::newRow("mixed case") << u"A12uEL5L"_s << u"a"_s << false;
        QTest::newRow("checksum") << u"a12uel5m"_s << u"a"_s << false;
        // The string itself is valid, as the first row shows; it is refused just because its
        // prefix is not the one asked for.
        QTest::newRow("other hrp") << u"A12UEL5L"_s << u"b"_s << false;
        QTest::newRow("bad character") << u"a12uel5b"_s << u"a"_s << false;
    }
    void bech32() {
        QFETCH(QString, text);
        QFETCH(QString, hrp);
        QFETCH(bool, valid);
        QCOMPARE(AgeFile::Bech32Decode(hrp, text).has_value(), valid);
    }

    void keyFileText() {
        QString reason;
        // Covers what a key file may hold besides keys: comment lines, a CRLF line end, an empty
        // line, and spaces around a key. The two keys must come out as two identities.
        const auto two =
            AgeFile::IdentitiesFromText(u"# created: today\r\n# public key: x\n\n%1\n  %2  \n"_s.arg(
                                            keys.secretKey, AgeFile::GenerateKeyPair().secretKey),
                                        &reason);
        QVERIFY2(two, qPrintable(reason));
        QCOMPARE(two->size(), 2);
        // A text without a key is a refusal, not an empty list of identities.
        QVERIFY(!AgeFile::IdentitiesFromText(u"# nothing\n"_s, &reason));
        QVERIFY(!AgeFile::IdentitiesFromText(keys.secretKey + u"\nnonsense\n"_s, &reason));
        QVERIFY(reason.contains(u"第 2 行"_s));
    }

    void roundTrip_data() {
        QTest::addColumn<qsizetype>("size");
        // The cast is needed because QtTest checks the type of each value against its column, and
        // a plain 0 is an int.
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one byte") << qsizetype(1);
        QTest::newRow("one chunk less one") << kChunk - 1;
        QTest::newRow("exactly one chunk") << kChunk;
        QTest::newRow("one chunk and one") << kChunk + 1;
        QTest::newRow("200 KB") << qsizetype(200 * 1000);
        QTest::newRow("three whole chunks") << 3 * kChunk;
    }
    void roundTrip() {
        QFETCH(qsizetype, size);
        const QByteArray plain = pattern(size);
        AgeFile::Sender sender{keys.recipient, {}, 0};
        const QByteArray file = encrypted(plain, sender);
        // Header, 16 nonce bytes, then each chunk with its tag; a whole last chunk has no empty one after.
        const qsizetype chunks = size == 0 ? 1 : (size + kChunk - 1) / kChunk;
        const qsizetype header = file.indexOf("\n---") + 4 + 1 + 43 + 1;
        // With 65537 bytes, one more than a chunk, chunks is (65537 + 65535) / 65536 = 2, so the
        // file has the header, 16 nonce bytes, 65537 bytes and two tags of 16. Empty data still
        // takes one sealed chunk, hence the separate case for size 0.
        QCOMPARE(file.size(), header + 16 + size + 16 * chunks);
        QByteArray back;
        QCOMPARE(decrypted(file, keyUnlock(keys.secretKey), &back), u"ok"_s);
        QCOMPARE(back, plain);

        const QByteArray byPassphrase = scryptFile(plain);
        AgeFile::Unlock unlock;
        unlock.passphrase = u"口令 pass"_s;
        // back still holds the plaintext of the first round here; the check for "ok" ensures that
        // it was replaced before it is compared again.
        QCOMPARE(decrypted(byPassphrase, unlock, &back), u"ok"_s);
        QCOMPARE(back, plain);
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("reason");
        // Makes three chunks, numbered 0 to 2, the last one with 100 bytes, whereas whole below
        // ends exactly on a chunk border. The cuts and flips that follow depend on these two
        // shapes.
        const QByteArray plain = pattern(2 * kChunk + 100);
        const QByteArray good = encrypted(plain, {keys.recipient, {}, 0});
        const qsizetype payload = good.indexOf("\n---") + 4 + 1 + 43 + 1;
        const qsizetype wholeChunk = kChunk + 16;
        const QByteArray whole = encrypted(pattern(2 * kChunk), {keys.recipient, {}, 0});
        const qsizetype wholePayload = whole.indexOf("\n---") + 4 + 1 + 43 + 1;

        QTest::newRow("wrong key") << good << AgeFile::GenerateKeyPair().secretKey << u"密钥不对"_s;
        // The length is given because the text ends in a zero byte, where the constructor would
        // otherwise stop counting.
        QTest::newRow("not age") << QByteArray("SQLite format 3\0", 16) << keys.secretKey << u"不是 age"_s;
        QByteArray header = good;
        // "X25519 " takes 7 characters, so offset 10 is the fourth character of the share. The row
        // expects just "!", which any refusal satisfies, since the changed character may fail at
        // different steps.
        header[good.indexOf("X25519") + 10] ^= 0x01;
        QTest::newRow("flipped in the share") << header << keys.secretKey << u"!"_s;
        QByteArray mac = good;
        // Swapping in another base64 letter keeps the MAC decodable, so the refusal must come from
        // comparing it. The offset stays clear of the final character, which carries unused bits.
        mac[payload - 5] = mac[payload - 5] == 'A' ? 'B' : 'A';
        QTest::newRow("flipped in the MAC") << mac << keys.secretKey << u"文件头校验失败"_s;
        QByteArray nonce = good;
        // The payload key is derived from the nonce, so a changed nonce shows up as a failure of
        // the first chunk.
        nonce[payload + 3] ^= 0x40;
        QTest::newRow("flipped in the nonce") << nonce << keys.secretKey << u"数据块 0 校验失败"_s;
        QByteArray middle = good;
        middle[payload + 16 + wholeChunk + 77] ^= 0x01;
        QTest::newRow("flipped in chunk 1") << middle << keys.secretKey << u"数据块 1 校验失败"_s;
        QByteArray tail = good;
        tail[tail.size() - 1] ^= 0x80;
        QTest::newRow("flipped in the last tag") << tail << keys.secretKey << u"数据块 2 校验失败"_s;
        QTest::newRow("truncated inside a chunk")
            << good.left(good.size() - 30) << keys.secretKey << u"校验失败"_s;
        // The file ends cleanly after two full chunks, but the second was not sealed as the last
        // one. Without that mark a file cut at the border would look complete.
        QTest::newRow("cut at a chunk boundary")
            << good.left(payload + 16 + 2 * wholeChunk) << keys.secretKey << u"数据块边界"_s;
        QTest::newRow("whole chunks cut after the first")
            << whole.left(wholePayload + 16 + wholeChunk) << keys.secretKey << u"数据块边界"_s;
        QTest::newRow("no payload") << good.left(payload) << keys.secretKey << u"没有数据部分"_s;
        QTest::newRow("bytes after the last chunk") << good + "x" << keys.secretKey << u"!"_s;
        // Appends a copy of the first chunk behind the one sealed as last; reading must not go on
        // past that mark.
        QTest::newRow("a chunk after the last")
            << whole + whole.mid(wholePayload + 16, wholeChunk) << keys.secretKey << u"多余的数据"_s;
        // payload lies 49 bytes after the newline that precedes "---", so taking off 50 removes
        // the whole MAC line and one character of the stanza.
        QTest::newRow("header without end") << good.left(payload - 50) << keys.secretKey << u"文件头已损坏"_s;
    }
    void refusals() {
        QFETCH(QByteArray, file);
        QFETCH(QString, secret);
        QFETCH(QString, reason);
        const QString result = decrypted(file, keyUnlock(secret));
        QVERIFY2(result.startsWith(u'!') && result.contains(reason), qPrintable(result));
    }

    // Every single flipped byte of a small file is caught (the header's text or the payload).
    void everyFlippedByteIsRefused() {
        const QByteArray good = encrypted(pattern(300), {keys.recipient, {}, 0});
        for (qsizetype at = 0; at < good.size(); ++at) {
            // Starts again from the good file each time, so exactly one byte differs in each
            // attempt.
            QByteArray file = good;
            file[at] ^= 0x04;
            QVERIFY2(decrypted(file, keyUnlock(keys.secretKey)).startsWith(u'!'),
                     qPrintable(QString::number(at)));
        }
    }

    void scryptRefusals() {
        AgeFile::Unlock unlock;
        unlock.passphrase = u"口令 pass"_s;
        const QByteArray good = scryptFile("guest data");
        AgeFile::Unlock wrong = unlock;
        wrong.passphrase = u"other"_s;
        QVERIFY(decrypted(good, wrong).contains(u"口令错误"_s));
        QVERIFY(decrypted(good, keyUnlock(keys.secretKey)).contains(u"请输入口令"_s));

        // A second stanza beside the passphrase: refused before any key is tried.
        QByteArray doubled = good;
        // end is where the "---" line begins, so the copied piece runs from "-> scrypt" through
        // the stanza's body and its newline, and goes in as a complete second stanza.
        const qsizetype end = good.indexOf("\n---") + 1;
        const qsizetype start = good.indexOf("-> scrypt");
        doubled.insert(end, good.mid(start, end - start));
        QVERIFY(decrypted(doubled, unlock).contains(u"并存"_s));

        // The cap on the work factor, checked before scrypt would run.
        QByteArray costly = good;
        // The leading space and the newline tie the match to the work factor at the end of the
        // stanza line, turning " 10" into " 23", so a 10 inside the salt is left alone.
        costly.replace(QByteArray(" %1\n").replace("%1", QByteArray::number(kQuickLogN)), " 23\n");
        QVERIFY(decrypted(costly, unlock).contains(u"logN = 23"_s));
        AgeFile::Unlock strict = unlock;
        // The file's factor of 10 is one above this limit of 9, so a limit set by the caller is
        // honoured as well.
        strict.maxLogN = kQuickLogN - 1;
        QVERIFY(decrypted(good, strict).contains(u"过高"_s));
    }

    // Files made here open with age, byte for byte.
    void ageToolReadsOurFiles_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("exactly one chunk") << kChunk;
        QTest::newRow("200 KB") << qsizetype(200 * 1000);
    }
    void ageToolReadsOurFiles() {
        if (!AgeTool::Available())
            QSKIP("the age tool is not installed");
        QFETCH(qsizetype, size);
        const QByteArray plain = pattern(size);
        write(path(u"key.txt"_s), keys.secretKey.toLatin1() + "\n");
        write(path(u"ours.age"_s), encrypted(plain, {keys.recipient, {}, 0}));
        QString output;
        QVERIFY2(AgeTool::Run(
                     {u"-d"_s, u"-i"_s, path(u"key.txt"_s), u"-o"_s, path(u"plain"_s), path(u"ours.age"_s)},
                     {}, &output),
                 qPrintable(output));
        QCOMPARE(read(path(u"plain"_s)), plain);

        write(path(u"ours-pass.age"_s), scryptFile(plain));
        // The first run left the same plaintext under this name. Unless it is removed, the
        // comparison below would pass even if the second run wrote nothing.
        QFile::remove(path(u"plain"_s));
        QVERIFY2(AgeTool::Run({u"-d"_s, u"-o"_s, path(u"plain"_s), path(u"ours-pass.age"_s)},
                              {u"口令 pass"_s}, &output),
                 qPrintable(output));
        QCOMPARE(read(path(u"plain"_s)), plain);
    }

    // Files made by age open here.
    void ourReaderReadsAgeFiles() {
        if (!AgeTool::Available())
            QSKIP("the age tool is not installed");
        const QByteArray plain = pattern(3 * kChunk + 5);
        write(path(u"in"_s), plain);
        QString output;
        QVERIFY2(AgeTool::Run({u"-r"_s, keys.recipient, u"-o"_s, path(u"theirs.age"_s), path(u"in"_s)}, {},
                              &output),
                 qPrintable(output));
        QByteArray back;
        QCOMPARE(decrypted(read(path(u"theirs.age"_s)), keyUnlock(keys.secretKey), &back), u"ok"_s);
        QCOMPARE(back, plain);

        // The passphrase is listed twice because age asks for it again to confirm it when
        // encrypting; decrypting above needs it once.
        QVERIFY2(AgeTool::Run({u"-p"_s, u"-o"_s, path(u"theirs-pass.age"_s), path(u"in"_s)},
                              {u"pässword"_s, u"pässword"_s}, &output),
                 qPrintable(output));
        AgeFile::Unlock unlock;
        unlock.passphrase = u"pässword"_s;
        QCOMPARE(decrypted(read(path(u"theirs-pass.age"_s)), unlock, &back), u"ok"_s);
        QCOMPARE(back, plain);
    }
};

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestAgeFile)
#include "tst_agefile.moc"
