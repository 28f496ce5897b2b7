#include "data/IniFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <algorithm>
#include <limits>
#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kGbk[] = "GBK"; // Windows code page 936, the Chinese ANSI code page

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// Only blanks and line-end characters: full-width spaces in a Chinese value are part of the value.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

QString unquote(const QString& value) {
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// The profile functions fold ASCII letters only.
bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

bool containsName(const QStringList& names, const QString& name) {
    for (const QString& existing : names)
        if (sameName(existing, name))
            return true;
    return false;
}

bool hasLineBreakOrNul(const QString& text) {
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return true;
    return false;
}

// A value that would change on reading (surrounding blanks, a pair of quotes) is written inside
// double quotes, which reading removes again; plain values are written as they are.
QString storedValue(const QString& value) {
    if (value.isEmpty())
        return value;
    const bool blankEdge = isBlank(value.front()) || isBlank(value.back());
    const bool quotedPair = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (blankEdge || quotedPair)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    Q_UNUSED(ignored);
    return !decoder.hasError();
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Opens path for reading only when it is a regular file. The test is made on the opened file, so a
// file swapped for a FIFO after the check above cannot block: the open itself never waits.
bool openRegularFile(QFile& file, const QString& path) {
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
#else
    file.setFileName(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
#endif
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

IniFile::LoadStatus IniFile::load() {
    return loadFrom(ReadContent(m_path));
}

IniFile::Content IniFile::ReadContent(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return {LoadStatus::Missing, {}};
    if (info.isDir())
        return {LoadStatus::Failed, {}};
    // A FIFO would block the open (or the read) for good and a device never ends: anything but a
    // regular file holds no settings and reads as missing.
    if (!info.isFile())
        return {LoadStatus::Missing, {}};
    QFile file;
    if (!openRegularFile(file, path))
        return {LoadStatus::Failed, {}};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {LoadStatus::Failed, {}};
    return {LoadStatus::Loaded, std::move(bytes)};
}

IniFile::LoadStatus IniFile::loadFrom(const Content& content) {
    m_lines.clear();
    m_encoding = Encoding::Utf8;
    if (content.status == LoadStatus::Loaded)
        parse(content.bytes);
    return m_status = content.status;
}

void IniFile::parse(const QByteArray& content) {
    QByteArray body;
    if (content.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LeBom;
        body = content.mid(2);
    } else if (content.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BeBom;
        body = content.mid(2);
    } else if (content.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        body = content.mid(3);
    } else {
        m_encoding = isValidUtf8(content) ? Encoding::Utf8 : Encoding::Gbk;
        body = content;
    }

    // A line ends at LF, at CR LF, or at a CR alone (old Mac files).
    const qsizetype step = isUtf16() ? 2 : 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i + step <= body.size(); i += step) {
        const char16_t unit = unitAt(body, i);
        const bool newline =
            unit == u'\n' ||
            (unit == u'\r' && (i + 2 * step > body.size() || unitAt(body, i + step) != u'\n'));
        if (newline) {
            Line line;
            line.raw = body.mid(start, i + step - start);
            classify(line);
            m_lines.push_back(std::move(line));
            start = i + step;
        }
    }
    if (start < body.size()) {
        Line line;
        line.raw = body.mid(start);
        classify(line);
        m_lines.push_back(std::move(line));
    }
}

char16_t IniFile::unitAt(const QByteArray& bytes, qsizetype i) const {
    if (m_encoding == Encoding::Utf16LeBom)
        return char16_t(uchar(bytes.at(i)) | (uchar(bytes.at(i + 1)) << 8));
    if (m_encoding == Encoding::Utf16BeBom)
        return char16_t((uchar(bytes.at(i)) << 8) | uchar(bytes.at(i + 1)));
    return char16_t(uchar(bytes.at(i)));
}

QString IniFile::decodeLine(const QByteArray& raw) const {
    switch (m_encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        return QString::fromUtf8(raw);
    case Encoding::Utf16LeBom:
    case Encoding::Utf16BeBom: {
        QString text;
        text.reserve(raw.size() / 2);
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            text.append(QChar(unitAt(raw, i)));
        return text;
    }
    case Encoding::Gbk: {
        QStringDecoder decoder(kGbk, QStringDecoder::Flag::Stateless);
        return decoder.decode(raw);
    }
    }
    return {};
}

std::optional<QByteArray> IniFile::encode(const QString& text) const {
    switch (m_encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom: {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError())
            return std::nullopt;
        return bytes;
    }
    case Encoding::Utf16LeBom:
    case Encoding::Utf16BeBom: {
        const bool little = m_encoding == Encoding::Utf16LeBom;
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (QChar c : text) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        return bytes;
    }
    case Encoding::Gbk: {
        // A character the code page lacks would turn into '?': refuse rather than store a wrong value.
        QStringEncoder encoder(kGbk, QStringEncoder::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (!encoder.isValid() || encoder.hasError())
            return std::nullopt;
        return bytes;
    }
    }
    return std::nullopt;
}

void IniFile::classify(Line& line) const {
    const QString text = trimBlanks(decodeLine(line.raw));
    line.kind = Kind::Other;
    line.name.clear();
    line.value.clear();
    if (text.isEmpty())
        return;
    if (text.front() == QLatin1Char(';')) {
        line.kind = Kind::Comment;
        return;
    }
    if (text.front() == QLatin1Char('[')) {
        // "[broken" is no section; "[a]b]" names section "a]b".
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close < 1)
            return;
        line.kind = Kind::Section;
        line.name = trimBlanks(text.mid(1, close - 1));
        return;
    }
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return;
    const QString name = trimBlanks(text.left(equals));
    if (name.isEmpty())
        return;
    line.kind = Kind::Key;
    line.name = name;
    line.value = unquote(trimBlanks(text.mid(equals + 1)));
}

bool IniFile::endsWithNewline(const QByteArray& raw) const {
    if (isUtf16()) {
        if (raw.size() < 2 || raw.size() % 2 != 0)
            return false;
        const char16_t last = unitAt(raw, raw.size() - 2);
        return last == u'\n' || last == u'\r';
    }
    return raw.endsWith('\n') || raw.endsWith('\r');
}

int IniFile::findSection(const QString& section) const {
    const QString name = trimBlanks(section);
    if (name.isEmpty())
        return -1;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, name))
            return int(i);
    return -1;
}

int IniFile::sectionEnd(int header) const {
    size_t i = size_t(header) + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return int(i);
}

int IniFile::findKey(int header, const QString& key) const {
    const QString name = trimBlanks(key);
    if (header < 0 || name.isEmpty())
        return -1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == Kind::Key && sameName(m_lines[size_t(i)].name, name))
            return i;
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const int line = findKey(findSection(section), key);
    if (line < 0)
        return std::nullopt;
    return m_lines[size_t(line)].value;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    return value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const std::optional<QString> text = value(section, key);
    if (!text)
        return defaultValue;
    return ParseInteger(*text).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Line& line : m_lines)
        if (line.kind == Kind::Section && !line.name.isEmpty() && !containsName(names, line.name))
            names.append(line.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    const int header = findSection(section);
    if (header < 0)
        return names;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& line = m_lines[size_t(i)];
        if (line.kind == Kind::Key && !containsName(names, line.name))
            names.append(line.name);
    }
    return names;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    if (sectionName.isEmpty() || hasLineBreakOrNul(sectionName) || sectionName.contains(QLatin1Char(']')))
        return false;
    if (keyName.isEmpty() || hasLineBreakOrNul(keyName) || keyName.contains(QLatin1Char('=')) ||
        keyName.front() == QLatin1Char('[') || keyName.front() == QLatin1Char(';'))
        return false;
    if (hasLineBreakOrNul(value))
        return false;

    const std::optional<QByteArray> lineEnd = encode(QStringLiteral("\r\n"));
    if (!lineEnd)
        return false;
    auto keyLine = [&](const QString& name) -> std::optional<Line> {
        const std::optional<QByteArray> text = encode(name + QLatin1Char('=') + storedValue(value));
        if (!text)
            return std::nullopt;
        Line line;
        line.raw = *text + *lineEnd;
        classify(line);
        return line;
    };
    // The line before an inserted one may be the file's last, without a line break of its own.
    auto terminate = [&](size_t index) {
        QByteArray& raw = m_lines[index].raw;
        if (endsWithNewline(raw))
            return;
        // The file may end in half a character (a stray UTF-16 byte, a lone GBK lead byte). It was
        // never part of the text; joined with the new line break it would become a character or
        // shift every later line, so it goes.
        const QString text = decodeLine(raw) + QStringLiteral("\r\n");
        for (qsizetype cut = 0; cut <= 3 && cut <= raw.size(); ++cut) {
            QByteArray terminated = raw.chopped(cut) + *lineEnd;
            if (decodeLine(terminated) == text) {
                raw = std::move(terminated);
                return;
            }
        }
        raw += *lineEnd;
    };

    const int header = findSection(sectionName);
    if (header >= 0) {
        const int existing = findKey(header, keyName);
        if (existing >= 0) {
            std::optional<Line> line = keyLine(m_lines[size_t(existing)].name);
            if (!line)
                return false;
            m_lines[size_t(existing)] = std::move(*line);
            keepEncodingReadable();
            return true;
        }
        std::optional<Line> line = keyLine(keyName);
        if (!line)
            return false;
        int after = header;
        const int end = sectionEnd(header);
        for (int i = header + 1; i < end; ++i)
            if (m_lines[size_t(i)].kind == Kind::Key)
                after = i;
        terminate(size_t(after));
        m_lines.insert(m_lines.begin() + after + 1, std::move(*line));
        keepEncodingReadable();
        return true;
    }

    std::optional<Line> line = keyLine(keyName);
    const std::optional<QByteArray> headerText = encode(QLatin1Char('[') + sectionName + QLatin1Char(']'));
    if (!line || !headerText)
        return false;
    if (!m_lines.empty())
        terminate(m_lines.size() - 1);
    Line headerLine;
    headerLine.raw = *headerText + *lineEnd;
    classify(headerLine);
    m_lines.push_back(std::move(headerLine));
    m_lines.push_back(std::move(*line));
    keepEncodingReadable();
    return true;
}

// A GBK file is told from UTF-8 only by bytes that are no valid UTF-8. When a write leaves none
// but there is Chinese text, the next read would take it for UTF-8 and garble it: such a file
// becomes UTF-8, every line keeping its text.
void IniFile::keepEncodingReadable() {
    if (m_encoding != Encoding::Gbk)
        return;
    const QByteArray content = bytes();
    const bool ascii = std::all_of(content.begin(), content.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii || !isValidUtf8(content))
        return;
    for (Line& line : m_lines)
        line.raw = decodeLine(line.raw).toUtf8();
    m_encoding = Encoding::Utf8;
}

QByteArray IniFile::bytes() const {
    QByteArray out;
    if (m_encoding == Encoding::Utf16LeBom)
        out = QByteArray("\xFF\xFE");
    else if (m_encoding == Encoding::Utf16BeBom)
        out = QByteArray("\xFE\xFF");
    else if (m_encoding == Encoding::Utf8Bom)
        out = QByteArray("\xEF\xBB\xBF");
    for (const Line& line : m_lines)
        out += line.raw;
    return out;
}

bool IniFile::save() {
    if (m_status != LoadStatus::Loaded && m_status != LoadStatus::Missing)
        return false;
    const QFileInfo info(m_path);
    if (info.exists()) {
        // The owner's write bit stands for the read-only attribute; it also holds for root, whom
        // the system lets write anywhere.
        // Only a regular file is replaced: a FIFO or device in its place is no settings file.
        if (!info.isFile() || !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
            return false;
    } else if (!info.absoluteDir().exists()) {
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray content = bytes();
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    m_status = LoadStatus::Loaded;
    return true;
}

namespace {

// QSaveFile writes "<name>.XXXXXX" beside the file and renames it; a writer killed in between leaves it.
// Called only under the write lock, when no other writer can be in the middle of its own save.
void removeStaleTemporaryFiles(const QString& path) {
    const QFileInfo target(path);
    const QRegularExpression temporary(QLatin1Char('^') + QRegularExpression::escape(target.fileName()) +
                                       QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDir folder = target.absoluteDir();
    for (const QFileInfo& entry : folder.entryInfoList({target.fileName() + QStringLiteral(".??????")},
                                                       QDir::Files | QDir::Hidden | QDir::System))
        if (!entry.isSymLink() && temporary.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
}

} // namespace

IniFile::WriteLock::WriteLock(const QString& path, int timeoutMs) {
#if defined(Q_OS_UNIX)
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    // Writes hold the lock for a few milliseconds: a short poll keeps a waiting writer from falling
    // behind one that writes without pause, and a holder that hangs costs at most the time-out.
    QDeadlineTimer deadline(timeoutMs);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return;
        QThread::usleep(1000);
    }
#else
    Q_UNUSED(timeoutMs);
#endif
    m_locked = true;
    removeStaleTemporaryFiles(path);
}

IniFile::WriteLock::~WriteLock() {
#if defined(Q_OS_UNIX)
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
#endif
}

std::optional<int> IniFile::ParseInteger(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;

    quint64 magnitude = 0;
    // Hexadecimal is a bit pattern as in Delphi ("$FFFFFFFF" is -1); decimal must fit.
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0 || (!hex && digit > 9))
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        if (magnitude > limit)
            return std::nullopt;
    }
    const quint32 bits = negative ? quint32(0u - quint32(magnitude)) : quint32(magnitude);
    return int(qint32(bits));
}
