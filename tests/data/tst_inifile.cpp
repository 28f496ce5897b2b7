// Configuration files: Windows profile reading rules, writes that touch one line only, the three
// encodings, TIniFile's typed reads, failures that keep the old file, and the file name rule.
#include "data/IniFile.h"
#include "data/IniHelper.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace IniHelper;

namespace {

// Stands in none of the test contents, so getting it back means that the key was not found, as
// distinct from an empty value.
const QString kDefault = QStringLiteral("<default>");

// QVERIFY cannot be used in a function that returns a value, so an unreadable file yields a marker
// text that makes the caller's comparison fail.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces the whole file, so nothing from an earlier row remains. The bytes are on disk at return
// because the QFile closes as it goes out of scope. A failed QVERIFY2 leaves only this helper,
// though the test is still marked as failed.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Written by hand, low byte first, so the expected bytes do not depend on Qt's converter: U+7B80
// becomes 80 7B. A character above U+FFFF is two QChars and goes out as two units.
QByteArray utf16le(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Turns text into the complete content of a file, byte order mark included. A name not listed here
// falls through to plain UTF-8.
QByteArray encodeAs(const QString& encoding, const QString& text) {
    if (encoding == QLatin1String("utf16le"))
        return QByteArray("\xFF\xFE") + utf16le(text);
    // Here the encoder writes the mark itself, so none is put in front as is done for UTF-16LE.
    if (encoding == QLatin1String("utf16be"))
        return QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom).encode(text);
    // GBK is asked for by name because QStringConverter's Encoding enum has no entry for it.
    if (encoding == QLatin1String("gbk"))
        return QStringEncoder("GBK").encode(text);
    const QByteArray bom = encoding == QLatin1String("utf8bom") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    return bom + text.toUtf8();
}

} // namespace

// Most tests write exact bytes to a file, call the free functions of IniHelper on it and compare
// the answer or the bytes left on disk. IniFile is used directly where the load status, the
// detected encoding or the lists of sections and keys matter. The temporary folder lives as long
// as the object, so tests share test.ini and each must first write the content it needs.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row; without a temporary folder each path below would be meaningless.
    void init() { QVERIFY(m_dir.isValid()); }

    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void writeInPlaceKeepsEveryOtherByte();
    void writePlacement_data();
    void writePlacement();
    void encodings_data();
    void encodings();
    void gbkFileRefusesCharacterItLacks();
    void missingFileGivesDefaultsAndWriteCreatesIt();
    void writeIntoMissingFolderFails();
    void readOnlyFileKeepsValue();
    void unreadableFileGivesErrorValues();
    void unsafeNamesAndValuesAreRefused_data();
    void unsafeNamesAndValuesAreRefused();
    void sectionsAndKeysInFileOrder();
    void fileNameRule();
    void nonRegularFileReadsAsMissing_data();
    void nonRegularFileReadsAsMissing();
    void twoProcessesWritingKeepEachOthersChanges();
    void interruptedWriteLeavesNoTemporaryFile();

private:
    QString file(const QString& name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Each row gives the file's bytes, the names asked for and the answer. kDefault as the answer
// means that the key must count as absent.
void TestIniFile::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("case of names") << QByteArray("[MaIn]\r\nLastLogin=bob\r\n") << "main"
                                   << "LASTLOGIN"
                                   << "bob";
    // Blanks and tabs go at both ends of the line, inside the brackets and around the equals sign,
    // while the blank inside "v 1" stays.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Main ]  \r\n \t Key   =  v 1 \t\r\n") << "Main"
        << "Key"
        << "v 1";
    QTest::newRow("caller's blanks") << QByteArray("[Main]\r\nKey=v\r\n") << " Main "
                                     << " Key "
                                     << "v";
    // The order matters: the value is trimmed first, which drops the blank after the closing
    // quote, then the quotes are removed and what they held is not trimmed again. Quoting is thus
    // the way to keep outer blanks.
    QTest::newRow("double quotes") << QByteArray("[Main]\r\nk= \"  spaced  \" \r\n") << "Main"
                                   << "k"
                                   << "  spaced  ";
    QTest::newRow("single quotes") << QByteArray("[Main]\r\nk='x'\r\n") << "Main"
                                   << "k"
                                   << "x";
    // Only the outermost pair goes: \"\"x\"\" is read as \"x\".
    QTest::newRow("only one pair") << QByteArray("[Main]\r\nk=\"\"x\"\"\r\n") << "Main"
                                   << "k"
                                   << "\"x\"";
    // A pair must be of the same kind at both ends; a double quote closed by a single one is
    // ordinary text.
    QTest::newRow("unmatched quotes kept") << QByteArray("[Main]\r\nk=\"x'\r\n") << "Main"
                                           << "k"
                                           << "\"x'";
    QTest::newRow("inner quotes kept") << QByteArray("[Main]\r\nk=a\"b\"\r\n") << "Main"
                                       << "k"
                                       << "a\"b\"";
    // U+3000 counts as a space for QString::trimmed(), so that function cannot be used on values;
    // only the narrow blanks are cut.
    QTest::newRow("full-width space kept")
        << QString::fromUtf8("[Main]\r\nk=\u3000值\u3000\r\n").toUtf8() << "Main"
        << "k" << QString::fromUtf8("\u3000值\u3000");
    QTest::newRow("comment is no key") << QByteArray("[Main]\r\n;k=1\r\n") << "Main"
                                       << "k" << kDefault;
    QTest::newRow("indented comment") << QByteArray("[Main]\r\n  ;k=1\r\n") << "Main"
                                      << "k" << kDefault;
    QTest::newRow("hash is no comment") << QByteArray("[Main]\r\n#k=1\r\n") << "Main"
                                        << "#k"
                                        << "1";
    QTest::newRow("first duplicate key wins") << QByteArray("[Main]\r\nk=1\r\nK=2\r\n") << "Main"
                                              << "k"
                                              << "1";
    QTest::newRow("first matching section wins") << QByteArray("[Main]\r\nk=1\r\n[main]\r\nk=2\r\n") << "Main"
                                                 << "k"
                                                 << "1";
    // The search ends with the first section of that name even when the key is not in it; sections
    // with equal names are not merged.
    QTest::newRow("later duplicate section unseen")
        << QByteArray("[Main]\r\na=1\r\n[MAIN]\r\nk=2\r\n") << "Main"
        << "k" << kDefault;
    // Neither "k" nor "k 1" is an entry, as both lack an equals sign.
    QTest::newRow("line without equals") << QByteArray("[Main]\r\nk\r\nk 1\r\n") << "Main"
                                         << "k" << kDefault;
    // The line is split at its first equals sign, so the value may hold more of them.
    QTest::newRow("equals in value") << QByteArray("[Main]\r\nk=a=b\r\n") << "Main"
                                     << "k"
                                     << "a=b";
    // A key with nothing after the equals sign is present, so the answer is an empty string and
    // not the default.
    QTest::newRow("empty value is a value") << QByteArray("[Main]\r\nk=\r\n") << "Main"
                                            << "k"
                                            << "";
    QTest::newRow("key before any section") << QByteArray("k=1\r\n[Main]\r\n") << "Main"
                                            << "k" << kDefault;
    QTest::newRow("key of another section") << QByteArray("[Other]\r\nk=1\r\n[Main]\r\nj=2\r\n") << "Main"
                                            << "k" << kDefault;
    QTest::newRow("LF and no final break") << QByteArray("[Main]\nk=v") << "Main"
                                           << "k"
                                           << "v";
    QTest::newRow("missing section") << QByteArray("[Main]\r\nk=v\r\n") << "Nope"
                                     << "k" << kDefault;
    // A lone CR ends a line too; otherwise this whole content would be a single line and no key
    // could be found.
    QTest::newRow("CR-only line ends") << QByteArray("[Other]\rk=1\r[Main]\rj=2\rk=v\r") << "Main"
                                       << "k"
                                       << "v";
    QTest::newRow("CR-only, key of another section") << QByteArray("[Main]\rj=2\r[Other]\rk=1\r") << "Main"
                                                     << "k" << kDefault;
    // "[broken" opens no section, so Main goes on across it and k=w still belongs to Main.
    QTest::newRow("section without closing bracket is none")
        << QByteArray("[Main]\r\n[broken\r\nk=w\r\n") << "Main"
        << "k"
        << "w";
    // The name runs up to the last bracket of the line, giving "a]b". Such a section can be read
    // but not written, as writes refuse a bracket in the name.
    QTest::newRow("section name ends at its last bracket")
        << QByteArray("[Main]\r\nk=v\r\n[a]b]\r\nk=w\r\n") << "a]b"
        << "k"
        << "w";
}

void TestIniFile::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeBytes(file(), content);
    QCOMPARE(ReadIniString(section, key, kDefault, file()), expected);
}

// 99 is the default that readInteger passes and no row holds it as a number, so 99 means that the
// text was refused.
void TestIniFile::readInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus sign") << "+5" << 5;
    // A dollar sign marks hexadecimal just as 0x does: $1F is 1 * 16 + 15 = 31.
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("0x hex") << "0x1F" << 31;
    QTest::newRow("0X lower digits") << "0X1f" << 31;
    QTest::newRow("negative hex") << "-$10" << -16;
    // Hexadecimal digits fill the 32 bits of an int, so eight F's set every bit and read as -1. A
    // ninth digit, as in $100000000 below, no longer fits and gives the default.
    QTest::newRow("hex bit pattern") << "$FFFFFFFF" << -1;
    QTest::newRow("blanks trimmed") << "  12 " << 12;
    QTest::newRow("quoted") << "\"12\"" << 12;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // 2147483648 does not fit an int, so negating that literal would give a wider type than the
    // column has; the subtraction stays within int.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    // One more than the largest int gives the default and does not wrap round to a negative
    // number.
    QTest::newRow("too large") << "2147483648" << 99;
    QTest::newRow("hex too large") << "$100000000" << 99;
    // The text has to be a number from end to end; the leading 12 is not taken on its own.
    QTest::newRow("trailing letters") << "12abc" << 99;
    QTest::newRow("empty") << "" << 99;
    QTest::newRow("word") << "yes" << 99;
    QTest::newRow("prefix only") << "0x" << 99;
    QTest::newRow("dollar only") << "$" << 99;
    QTest::newRow("sign only") << "-" << 99;
    QTest::newRow("decimal point") << "1.5" << 99;
    QTest::newRow("inner blank") << "1 2" << 99;
    // Only ASCII digits count, although these characters are digits to Unicode as well.
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << 99;
}

void TestIniFile::readInteger() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    writeBytes(file(), "[Main]\r\nk=" + text.toUtf8() + "\r\n");
    QCOMPARE(ReadIniInteger("Main", "k", 99, file()), expected);
}

// A bool is an integer in the file: zero is false, any other number true, and text that is no
// integer gives the default. Hence \"$0\" is false even with a default of true.
void TestIniFile::readBool_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("2 is true") << "2" << false << true;
    QTest::newRow("-1 is true") << "-1" << false << true;
    QTest::newRow("hex zero") << "$0" << true << false;
    QTest::newRow("yes gives default true") << "yes" << true << true;
    QTest::newRow("yes gives default false") << "yes" << false << false;
    // The word is not understood: with a default of false the answer is false.
    QTest::newRow("true gives default") << "true" << false << false;
    QTest::newRow("empty gives default") << "" << true << true;
}

void TestIniFile::readBool() {
    QFETCH(QString, text);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    writeBytes(file(), "[Main]\r\nk=" + text.toUtf8() + "\r\n");
    QCOMPARE(ReadIniBool("Main", "k", defaultValue, file()), expected);
    // An absent key gives the default, just as unreadable text does.
    QCOMPARE(ReadIniBool("Main", "missing", defaultValue, file()), defaultValue);
}

// The content mixes LF and CRLF, comments, blank lines, a key name used in two sections and a last
// line without a break. Normalizing anything outside the written line would change the bytes
// compared below.
void TestIniFile::writeInPlaceKeepsEveryOtherByte() {
    const QByteArray before = "; top comment\n"
                              "[Main]\r\n"
                              "  lastLogin = old  \r\n"
                              ";LastLogin=commented\r\n"
                              "Other = 1 \n"
                              "\n"
                              "\t\r\n"
                              "[Second]\r\n"
                              "LastLogin=x";
    writeBytes(file(), before);
    // Mode 0640 is unlike the usual 0600 or 0644 of a newly made file, so a write that replaces
    // the file must carry the mode over to pass.
    QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QFile::Permissions permissions = QFile::permissions(file());

    QVERIFY(WriteIniString("MAIN", "LastLogin", QString::fromUtf8("新值"), file()));
    QByteArray expected = before;
    // The written line keeps the file's spelling \"lastLogin\", not the caller's, but loses its
    // blanks. The comment line with the same name is passed over.
    expected.replace("  lastLogin = old  \r\n", QString::fromUtf8("lastLogin=新值\r\n").toUtf8());
    QCOMPARE(readBytes(file()), expected);
    QCOMPARE(ReadIniString("Main", "lastlogin", kDefault, file()), QString::fromUtf8("新值"));
    // Same key name in another section; the write to Main must not reach it.
    QCOMPARE(ReadIniString("Second", "LastLogin", kDefault, file()), QStringLiteral("x"));
    QCOMPARE(QFile::permissions(file()), permissions);

    QVERIFY(WriteIniInteger("Main", "Other", -12, file()));
    QVERIFY(WriteIniBool("Second", "LastLogin", true, file()));
    // A rewritten line ends in CRLF even where it had LF, and also where it had no break at all,
    // as the last line shows. True is stored as 1.
    expected.replace("Other = 1 \n", "Other=-12\r\n");
    expected.replace("LastLogin=x", "LastLogin=1\r\n");
    QCOMPARE(readBytes(file()), expected);
}

// Each row writes the key z and gives the complete file afterwards, so position, line ends and
// quoting are checked together.
void TestIniFile::writePlacement_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // The blank line separating the sections stays in front of [B]; the new key joins the other
    // keys of its section instead of following that gap.
    QTest::newRow("after last key, before blank lines")
        << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n") << "A"
        << "3" << QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
    // A comment after the last key is taken to belong to what comes next, so z goes above it.
    QTest::newRow("before a comment about the next section")
        << QByteArray("[A]\r\nx=1\r\n; about B\r\n[B]\r\n") << "a"
        << "3" << QByteArray("[A]\r\nx=1\r\nz=3\r\n; about B\r\n[B]\r\n");
    QTest::newRow("section without keys") << QByteArray("[A]\r\n[B]\r\n") << "A"
                                          << "3" << QByteArray("[A]\r\nz=3\r\n[B]\r\n");
    // x=1 must get its missing break first, or the new key would become part of its value. The LF
    // after [A] is left as it was.
    QTest::newRow("last line without break") << QByteArray("[A]\nx=1") << "A"
                                             << "3" << QByteArray("[A]\nx=1\r\nz=3\r\n");
    // A new section goes to the very end, after existing blank lines, and no blank line is added
    // for it.
    QTest::newRow("new section at end") << QByteArray("[A]\r\nx=1\r\n\r\n") << "B"
                                        << "3" << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n");
    QTest::newRow("new section, no final break") << QByteArray("[A]\nx=1") << "B"
                                                 << "3" << QByteArray("[A]\nx=1\r\n[B]\r\nz=3\r\n");
    QTest::newRow("empty file") << QByteArray() << "B"
                                << "3" << QByteArray("[B]\r\nz=3\r\n");
    // With LF line ends throughout, only the rewritten line turns to CRLF.
    QTest::newRow("existing key keeps its spelling") << QByteArray("[A]\nZ = 1\ny=2\n") << "A"
                                                     << "3" << QByteArray("[A]\nZ=3\r\ny=2\n");
    // Reading cuts outer blanks, so the writer adds quotes to bring them back unchanged.
    QTest::newRow("blanks kept by quoting") << QByteArray("[A]\r\n") << "A"
                                            << " v " << QByteArray("[A]\r\nz=\" v \"\r\n");
    // Reading would take the single quotes for a pair and drop them. The added double quotes are
    // the pair that gets removed instead, leaving 'q'.
    QTest::newRow("quotes kept by quoting") << QByteArray("[A]\r\n") << "A"
                                            << "'q'" << QByteArray("[A]\r\nz=\"'q'\"\r\n");
    QTest::newRow("empty value") << QByteArray("[A]\r\nz=1\r\n") << "A"
                                 << "" << QByteArray("[A]\r\nz=\r\n");
    // The file has an odd number of bytes. If the stray one stayed, all that is written after it
    // would be shifted by half a unit and unreadable, so it is dropped.
    QTest::newRow("UTF-16 ending in half a character")
        << QByteArray("\xFF\xFE") + utf16le("[A]\r\nx=1") + "7"
        << "A"
        << "3" << QByteArray("\xFF\xFE") + utf16le("[A]\r\nx=1\r\nz=3\r\n");
    // C4 is the first half of a two-byte character whose second half is missing. It is dropped,
    // while the complete C4 E3 before it stays.
    QTest::newRow("GBK ending in half a character") << QByteArray("[A]\r\nx=\xC4\xE3\xC4") << "A"
                                                    << "3" << QByteArray("[A]\r\nx=\xC4\xE3\r\nz=3\r\n");
    // "你" and "值" in GBK; "值" alone is also valid UTF-8, so a file left with only that turns UTF-8.
    QTest::newRow("GBK value written over the only non-UTF-8 line")
        << QByteArray("[A]\r\nz=\xC4\xE3\r\n") << "A" << QString::fromUtf8("值")
        << QByteArray("[A]\r\nz=") + QString::fromUtf8("值").toUtf8() + "\r\n";
    // Here the ambiguous bytes are in a line that is not written. Once z no longer holds C4 E3,
    // k's D6 B5 would be read as UTF-8, so k is converted to E5 80 BC along with the rest.
    QTest::newRow("GBK line left that reads as UTF-8")
        << QByteArray("[A]\r\nk=\xD6\xB5\r\nz=\xC4\xE3\r\n") << "A"
        << "3" << QByteArray("[A]\r\nk=") + QString::fromUtf8("值").toUtf8() + "\r\nz=3\r\n";
}

void TestIniFile::writePlacement() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    writeBytes(file(), before);
    QVERIFY(WriteIniString(section, "z", value, file()));
    QCOMPARE(readBytes(file()), after);
    // Reads the value back through the key's other case, so quoting and encoding must undo exactly
    // what the write did.
    QCOMPARE(ReadIniString(section, "Z", kDefault, file()), value);
}

// The marker bytes are literals, not made by a converter, so they check the encoders on both
// sides. The two UTF-16 rows hold the same units with their bytes swapped: 80 7B against 7B 80.
void TestIniFile::encodings_data() {
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("detected");
    QTest::addColumn<QByteArray>("marker"); // "简体中文" as this encoding stores it

    QTest::newRow("UTF-8") << "utf8" << int(IniFile::Encoding::Utf8)
                           << QByteArray::fromHex("e7ae80e4bd93e4b8ade69687");
    QTest::newRow("UTF-8 with BOM") << "utf8bom" << int(IniFile::Encoding::Utf8Bom)
                                    << QByteArray::fromHex("e7ae80e4bd93e4b8ade69687");
    QTest::newRow("UTF-16LE with BOM")
        << "utf16le" << int(IniFile::Encoding::Utf16LeBom) << QByteArray::fromHex("807b534f2d4e8765");
    QTest::newRow("UTF-16BE with BOM")
        << "utf16be" << int(IniFile::Encoding::Utf16BeBom) << QByteArray::fromHex("7b804f534e2d6587");
    QTest::newRow("GBK") << "gbk" << int(IniFile::Encoding::Gbk) << QByteArray::fromHex("bcf2cce5d6d0cec4");
}

void TestIniFile::encodings() {
    QFETCH(QString, encoding);
    QFETCH(int, detected);
    QFETCH(QByteArray, marker);

    // Has non-ASCII text in a comment, a value and a key, so detection and matching must work in
    // all three places.
    const QString before = QString::fromUtf8("; 澜汀收据\r\n[Main]\r\nLian1=① 存根联\r\nSkin=Notes Sport\r\n"
                                             "\r\n[Translations]\r\n关于=About\r\n");
    writeBytes(file(), encodeAs(encoding, before));
    IniFile ini(file());
    QCOMPARE(ini.load(), IniFile::LoadStatus::Loaded);
    QCOMPARE(int(ini.encoding()), detected);
    QCOMPARE(ReadIniString("Main", "lian1", kDefault, file()), QString::fromUtf8("① 存根联"));
    QCOMPARE(ReadIniString("Translations", QString::fromUtf8("关于"), kDefault, file()),
             QStringLiteral("About"));

    // The three writes cover the three cases in turn: replacing a value, adding a key to a section
    // that exists and adding a new section.
    QVERIFY(WriteIniString("Main", "Lian1", QString::fromUtf8("②客户联"), file()));
    QVERIFY(WriteIniString("Main", "CurrentLanguage", QString::fromUtf8("简体中文"), file()));
    QVERIFY(WriteIniString("Backup", "Path", QString::fromUtf8("D:\\澜汀收据（备份目录）"), file()));
    // CurrentLanguage lands after Skin, above the blank line, and [Backup] follows the last
    // section directly.
    const QString after = QString::fromUtf8("; 澜汀收据\r\n[Main]\r\nLian1=②客户联\r\nSkin=Notes Sport\r\n"
                                            "CurrentLanguage=简体中文\r\n\r\n[Translations]\r\n关于=About\r\n"
                                            "[Backup]\r\nPath=D:\\澜汀收据（备份目录）\r\n");
    const QByteArray written = readBytes(file());
    // Comparing the whole file also shows that the byte order mark is still there, once, and that
    // the encoding did not change with the writes.
    QCOMPARE(written, encodeAs(encoding, after));
    // encodeAs and the writer could share a mistake and still agree with each other; the literal
    // bytes rule that out.
    QVERIFY(written.contains(marker));
    QCOMPARE(ReadIniString("Main", "CurrentLanguage", kDefault, file()), QString::fromUtf8("简体中文"));
    QCOMPARE(ReadIniString("Backup", "Path", kDefault, file()),
             QString::fromUtf8("D:\\澜汀收据（备份目录）"));
}

// GBK has no code for this emoji. The write must fail and leave the file as it was, rather than
// store a substitute or change the encoding.
void TestIniFile::gbkFileRefusesCharacterItLacks() {
    const QByteArray before = "[Main]\r\nk=" + QByteArray::fromHex("bcf2cce5d6d0cec4") + "\r\n";
    writeBytes(file(), before);
    QVERIFY(!WriteIniString("Main", "k", QString::fromUtf8("😀"), file()));
    QCOMPARE(readBytes(file()), before);
    QCOMPARE(ReadIniString("Main", "k", kDefault, file()), QString::fromUtf8("简体中文"));
}

void TestIniFile::missingFileGivesDefaultsAndWriteCreatesIt() {
    const QString path = file(QStringLiteral("new.ini"));
    QCOMPARE(ReadIniString("Main", "k", kDefault, path), kDefault);
    QCOMPARE(ReadIniInteger("Main", "k", 7, path), 7);
    QCOMPARE(ReadIniBool("Main", "k", true, path), true);
    // Reading has no side effect: asking for a key does not create the file.
    QVERIFY(!QFile::exists(path));

    QVERIFY(WriteIniString("Main", "CurrentLanguage", QString::fromUtf8("简体中文"), path));
    // A file made by a write starts as UTF-8 without a byte order mark, with CRLF line ends.
    QCOMPARE(readBytes(path), QString::fromUtf8("[Main]\r\nCurrentLanguage=简体中文\r\n").toUtf8());

    // Nothing is cached: a file deleted behind our back reads as defaults again.
    QVERIFY(QFile::remove(path));
    QCOMPARE(ReadIniString("Main", "CurrentLanguage", kDefault, path), kDefault);
    QVERIFY(WriteIniInteger("Main", "WindowState", 1, path));
    QCOMPARE(readBytes(path), QByteArray("[Main]\r\nWindowState=1\r\n"));
}

void TestIniFile::writeIntoMissingFolderFails() {
    const QString path = file(QStringLiteral("nofolder/sub/test.ini"));
    QVERIFY(!WriteIniString("Main", "k", "v", path));
    QVERIFY(!WriteIniInteger("Main", "k", 1, path));
    QVERIFY(!WriteIniBool("Main", "k", true, path));
    // The writer creates a missing file but no missing folder, not even the upper one of the two.
    QVERIFY(!QDir(file(QStringLiteral("nofolder"))).exists());
}

// Replacing a file by rename needs write access to its folder only, so the read-only mode would
// not stop such a write by itself; the refusal has to be made on purpose. The three calls try a
// changed value, a new key and a new section.
void TestIniFile::readOnlyFileKeepsValue() {
    const QByteArray before = "[Main]\r\nk=old\r\n";
    writeBytes(file(), before);
    QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QVERIFY(!WriteIniString("Main", "k", "new", file()));
    QVERIFY(!WriteIniString("Main", "added", "new", file()));
    QVERIFY(!WriteIniBool("Other", "k", true, file()));
    QCOMPARE(readBytes(file()), before);
    QCOMPARE(ReadIniString("Main", "k", kDefault, file()), QStringLiteral("old"));
    // Later tests write to the same test.ini, so the owner gets write access back.
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
}

// A file that exists but cannot be read is kept apart from a missing one: the answers are an empty
// string, -1 and false, not the caller's defaults. The defaults passed here differ from all three,
// so the cases cannot be confused.
void TestIniFile::unreadableFileGivesErrorValues() {
    // A folder where the file should be: it exists but cannot be read as a file.
    const QString path = file(QStringLiteral("folder.ini"));
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(ReadIniString("Main", "k", kDefault, path), QString());
    QCOMPARE(ReadIniInteger("Main", "k", 7, path), -1);
    QCOMPARE(ReadIniBool("Main", "k", true, path), false);
    QVERIFY(!WriteIniString("Main", "k", "v", path));
    // The refused write must not have put a file in the folder's place.
    QVERIFY(QFileInfo(path).isDir());
}

// Every row would either alter the structure of the file or store something that could not be read
// back under the same names.
void TestIniFile::unsafeNamesAndValuesAreRefused_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Written as it stands, this value would end its own line and open a section of its own.
    QTest::newRow("line break in value") << "Main"
                                         << "k"
                                         << "x\r\n[Evil]\r\nk=1";
    QTest::newRow("LF in value") << "Main"
                                 << "k"
                                 << "x\nk2=1";
    // The line would be a=b=v and, split at the first equals sign, read back as key a with the
    // value b=v.
    QTest::newRow("equals in key") << "Main"
                                   << "a=b"
                                   << "v";
    // A leading semicolon would turn the entry into a comment, so the key could never be found
    // again.
    QTest::newRow("comment key") << "Main"
                                 << ";k"
                                 << "v";
    // Names are trimmed before use, so a single blank is as good as no key.
    QTest::newRow("empty key") << "Main"
                               << " "
                               << "v";
    QTest::newRow("bracket in section") << "Ma]in"
                                        << "k"
                                        << "v";
    QTest::newRow("empty section") << ""
                                   << "k"
                                   << "v";
}

void TestIniFile::unsafeNamesAndValuesAreRefused() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray before = "[Main]\r\nk=old\r\n";
    writeBytes(file(), before);
    QVERIFY(!WriteIniString(section, key, value, file()));
    QCOMPARE(readBytes(file()), before);
}

// What the lists leave out: k0 before any section, the comment, the line without an equals sign,
// ZETA as a repeat of zeta, and the second [translations] together with its key. Names appear
// trimmed and in the spelling of their first occurrence.
void TestIniFile::sectionsAndKeysInFileOrder() {
    writeBytes(file(),
               QString::fromUtf8("k0=1\r\n[Translations]\r\nzeta=1\r\n;gone=1\r\nalpha=2\r\nZETA=3\r\n"
                                 "no key\r\n[Main]\r\nb=1\r\n[translations]\r\nlater=1\r\n[ 其他 ]\r\n")
                   .toUtf8());
    IniFile ini(file());
    QCOMPARE(ini.load(), IniFile::LoadStatus::Loaded);
    QCOMPARE(ini.sections(), QStringList({"Translations", "Main", QString::fromUtf8("其他")}));
    QCOMPARE(ini.keys("TRANSLATIONS"), QStringList({"zeta", "alpha"}));
    QCOMPARE(ini.keys(QString::fromUtf8("其他")), QStringList());
    QCOMPARE(ini.keys("missing"), QStringList());

    // Loading a missing file is no error: the object is usable and simply empty.
    IniFile none(file(QStringLiteral("none.ini")));
    QCOMPARE(none.load(), IniFile::LoadStatus::Missing);
    QVERIFY(none.sections().isEmpty());
}

// The backslash form of the name is special and leads to the program folder; the same words with a
// slash are an ordinary relative path. The current directory is moved to an empty folder so that
// the two cannot meet.
void TestIniFile::fileNameRule() {
    TestFixture fixture(false);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // Runs on an early return from a failed check as well. It is declared after the temporary
    // folder, so it runs before that folder is deleted and the process is not left in a directory
    // that is gone.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    // "Data\Config.ini" is the program folder's file whatever the current directory.
    QCOMPARE(ReadIniString("Main", "LastLogin", kDefault), QStringLiteral("admin"));
    const QByteArray shipped = readBytes(fixture.configFile());
    QVERIFY(WriteIniInteger("Main", "WindowState", 1));
    QByteArray expected = shipped;
    // Covers both kinds of line end in the shipped file. With LF the first call makes the change
    // and the second finds nothing; with CRLF the \r keeps the first from matching and the second
    // applies.
    expected.replace("WindowState=0\n", "WindowState=1\r\n");
    expected.replace("WindowState=0\r\n", "WindowState=1\r\n");
    QCOMPARE(readBytes(fixture.configFile()), expected);
    // Naming the file through kConfigFile reaches the same one as leaving the name out.
    QCOMPARE(ReadIniInteger("Main", "WindowState", 0, IniHelper::kConfigFile), 1);
    // The write must not have created a Data folder under the current directory.
    QVERIFY(!QDir(elsewhere.filePath("Data")).exists());

    // Any other relative name is taken against the current directory, backslashes as separators.
    QCOMPARE(ReadIniString("Main", "LastLogin", kDefault, "Data/Config.ini"), kDefault);
    QVERIFY(QDir(elsewhere.path()).mkdir("sub"));
    // The backslash has to act as a separator; otherwise Linux would accept it as part of a single
    // file name, \"sub\\other.ini\".
    QVERIFY(WriteIniString("Main", "k", "v", "sub\\other.ini"));
    QCOMPARE(readBytes(elsewhere.filePath("sub/other.ini")), QByteArray("[Main]\r\nk=v\r\n"));
    QCOMPARE(ReadIniString("Main", "k", kDefault, "sub\\other.ini"), QStringLiteral("v"));
    QVERIFY(!QFile::exists(fixture.programFolder() + "/sub/other.ini"));
}

// A FIFO would block the open for good, a device would never end: they read as a missing file does,
// at once, and are never replaced by a write.
void TestIniFile::nonRegularFileReadsAsMissing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("socket") << "socket";
    QTest::newRow("device") << "device";
}

void TestIniFile::nonRegularFileReadsAsMissing() {
    QFETCH(QString, kind);
    const QString path = file(kind + QStringLiteral(".ini"));
    const QByteArray native = QFile::encodeName(path);
    // -1 marks that no socket was opened, so the guard below closes one only in the socket row.
    int listening = -1;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a short fixed array. The strict comparison leaves room for the terminating
        // zero, which the zeroed structure supplies.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // The bind alone creates the socket file; nothing has to listen on it.
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else {
        // Making a device node needs root, so a link to an existing device is used. The program
        // must therefore judge the link's target and not the link.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    // Set up before the first check on the loaded file, so an early return cleans up too. For the
    // device row this removes the link, not the device.
    const auto closeSocket = qScopeGuard([&] {
        if (listening >= 0)
            ::close(listening);
        QFile::remove(path);
    });

    IniFile ini(path);
    QCOMPARE(ini.load(), IniFile::LoadStatus::Missing);
    QCOMPARE(ReadIniString("Main", "k", kDefault, path), kDefault);
    // The caller's default, unlike the -1 that a folder at this path gives.
    QCOMPARE(ReadIniInteger("Main", "k", 7, path), 7);
    QVERIFY(!WriteIniString("Main", "k", "v", path));
    // A write by rename could put a regular file here without opening the old one; this shows that
    // it did not.
    QVERIFY(!QFileInfo(path).isFile());
}

// One process changes a setting over and over while another moves a counter: every value the counter
// was given must still be there when it is read back, whatever the other process wrote in between.
void TestIniFile::twoProcessesWritingKeepEachOthersChanges() {
    // The child makes three times as many writes, so that it is likely to stay busy for as long as
    // the parent moves the counter.
    constexpr int kWrites = 300;
    const QString path = file(QStringLiteral("shared.ini"));
    writeBytes(path, "[Main]\r\nCounter=0\r\nOther=0\r\n");
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        const char go = 1;
        // One byte tells the parent that the child is running, so the two sets of writes overlap
        // instead of following each other.
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &go, 1);
        bool written = true;
        // The write comes before && so that it is made even after an earlier one has failed. _exit
        // then ends the child without running destructors, which would delete the temporary folder
        // the parent is still using.
        for (int i = 1; i <= 3 * kWrites; ++i)
            written = WriteIniInteger("Main", "Other", i, path) && written;
        ::_exit(written ? 0 : 1);
    }
    ::close(ready[1]);
    char go = 0;
    // The parent has closed its own writing end, so if the child died early this read returns 0
    // and fails the check instead of waiting for ever.
    QCOMPARE(::read(ready[0], &go, 1), ssize_t(1));
    ::close(ready[0]);
    // Counts lost updates: the child reads the file with Counter=4, the parent writes 5, and the
    // child's rewrite brings back 4. Reading, changing and replacing the file must therefore be
    // one step as seen by other processes.
    int undone = 0;
    for (int i = 1; i <= kWrites; ++i) {
        QVERIFY(WriteIniInteger("Main", "Counter", i, path));
        if (ReadIniInteger("Main", "Counter", -1, path) != i)
            ++undone;
    }
    int status = 0;
    // Once the child has ended, nothing writes to the file any more and the last two values are
    // final: 300 and 900.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(undone, 0);
    QCOMPARE(ReadIniInteger("Main", "Counter", -1, path), kWrites);
    QCOMPARE(ReadIniInteger("Main", "Other", -1, path), 3 * kWrites);
}

// A writer killed between writing its temporary file and renaming it leaves "<name>.XXXXXX" behind; the
// next write removes it, and nothing else of that folder.
void TestIniFile::interruptedWriteLeavesNoTemporaryFile() {
    // A folder of its own, because the test compares the complete listing and m_dir holds files of
    // other tests.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Config.ini"));
    writeBytes(path, "[Main]\r\nk=old\r\n");
    // A leftover is the file's own name, a dot and six characters. The two files after it each
    // miss one part of that: .bak has three characters, and Other.ini is another file's name.
    writeBytes(path + QStringLiteral(".aB3xYz"), "[Main]\r\nk=half");
    writeBytes(folder.filePath(QStringLiteral("Config.ini.bak")), "kept");
    writeBytes(folder.filePath(QStringLiteral("Other.ini.aB3xYz")), "kept");

    QVERIFY(WriteIniString("Main", "k", "new", path));
    QCOMPARE(readBytes(path), QByteArray("[Main]\r\nk=new\r\n"));
    // Hidden files are listed as well, so a temporary file with a leading dot would not go
    // unnoticed.
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    // Config.ini.lock is not made by the test: the write creates it and leaves it in place, so it
    // belongs to the expected result.
    QCOMPARE(left, (QStringList{"Config.ini", "Config.ini.bak", "Config.ini.lock", "Other.ini.aB3xYz"}));
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
