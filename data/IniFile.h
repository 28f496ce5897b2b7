#pragma once
// An INI file read and written the way the Windows profile functions do it, so that files made or
// edited on Windows (comments, odd spacing, ANSI or UTF-16 text) keep working and survive our writes.
//
// Names match without regard to ASCII case and surrounding blanks; a value is trimmed and loses one
// pair of matching quotes; ';' starts a comment line; the first of duplicate keys in the first
// matching section wins. A write changes one line (or adds one) and keeps every other byte.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniFile {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom, Gbk };
    enum class LoadStatus { NotLoaded, Loaded, Missing, Failed };

    explicit IniFile(QString path);

    // Reads the whole file into memory and closes it. A missing file reads as empty (Missing);
    // a file that exists but cannot be read is Failed and cannot be saved over.
    LoadStatus load();

    // The file's bytes as load() reads them, with the status load() would give.
    struct Content {
        LoadStatus status = LoadStatus::NotLoaded;
        QByteArray bytes;
        bool operator==(const Content&) const = default;
    };
    static Content ReadContent(const QString& path);
    // The same as load() when the file holds content.
    LoadStatus loadFrom(const Content& content);
    LoadStatus status() const { return m_status; }
    const QString& path() const { return m_path; }
    Encoding encoding() const { return m_encoding; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Section names in file order, each once (first spelling).
    QStringList sections() const;
    // Key names of the first matching section in file order, each once (first spelling).
    QStringList keys(const QString& section) const;

    // Changes the file in memory only. False when the text cannot be kept as one line of this file
    // (line breaks, a key with '=', a character the file's encoding lacks); nothing changes then.
    // A GBK file that the write would leave looking like UTF-8 is turned into UTF-8 as a whole.
    bool setValue(const QString& section, const QString& key, const QString& value);

    // Replaces the file on disk with the bytes in memory through a temporary file in the same
    // folder, so a failure leaves the old file whole. False for a read-only file, a missing folder
    // or a file that could not be read first.
    bool save();

    QByteArray bytes() const;

    // Holds the advisory lock that serialises read-change-rewrite of one file between processes (and
    // threads): a write that loads, changes and saves under it never undoes another writer's change. The
    // lock file "<file>.lock" stays beside the file; the lock itself goes with the holder, even when the
    // holder is killed. While it is held, a temporary file left by an interrupted save is removed.
    class WriteLock {
    public:
        explicit WriteLock(const QString& path, int timeoutMs = 5000);
        ~WriteLock();
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;
        // False when the lock could not be had within the time-out (or not at all): write nothing then.
        bool isLocked() const { return m_locked; }

    private:
        int m_fd = -1;
        bool m_locked = false;
    };

    // Integer text as TIniFile reads it: decimal with an optional sign, "$1F" or "0x1F" hexadecimal.
    static std::optional<int> ParseInteger(const QString& text);

private:
    enum class Kind { Other, Comment, Section, Key };
    struct Line {
        QByteArray raw; // as in the file, terminator included
        Kind kind = Kind::Other;
        QString name;  // section or key name, trimmed
        QString value; // key value, trimmed and unquoted
    };

    void parse(const QByteArray& content);
    void classify(Line& line) const;
    QString decodeLine(const QByteArray& raw) const;
    std::optional<QByteArray> encode(const QString& text) const;
    bool endsWithNewline(const QByteArray& raw) const;
    bool isUtf16() const { return m_encoding == Encoding::Utf16LeBom || m_encoding == Encoding::Utf16BeBom; }
    // The code unit at byte offset i (a byte, or a UTF-16 unit in the file's byte order).
    char16_t unitAt(const QByteArray& bytes, qsizetype i) const;
    int findSection(const QString& section) const;
    int sectionEnd(int header) const;
    int findKey(int header, const QString& key) const;
    void keepEncodingReadable();

    QString m_path;
    LoadStatus m_status = LoadStatus::NotLoaded;
    Encoding m_encoding = Encoding::Utf8;
    std::vector<Line> m_lines;
};
