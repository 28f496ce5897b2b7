/*
 * Exports a grid as an Excel, Word or HTML file in two steps: Snapshot copies the visible cells
 * into a Table, and one of three writers works from that table alone. Because the writers never
 * touch the grid, WriteOffWindowThread can take the snapshot first and hand the writing to a
 * stoppable background run. Row 0 of a table is its header in every format. A writer returns false
 * with an error text on failure, and a WorkProgress, where one is given, carries the row count out
 * and the stop request in.
 */
#include "widgets/GridExport.h"

#include "widgets/OffWindowThread.h"
#include "widgets/StringGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

// CMake defines these from what pkg-config found.
#ifdef LANTING_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif
#ifdef LANTING_HAVE_LIBZIP
#include <zip.h>
#endif

namespace GridExport {

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The two-argument arg fills both places in one pass, so a file name that itself contains "%2" is
// left as it is.
QString cannotWrite(const QString& fileName, const QString& reason) {
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(fileName), reason);
}

// Kept as UTF-8 bytes, so each use goes through QString::fromUtf8.
const char* const kStopped = "导出已取消";

// Counts a row as written and tells whether the clerk asked to stop.
bool stopAt(WorkProgress* progress, int row) {
    if (!progress)
        return false;
    // The callers ask before they write the row, so row is also the number of rows already done: 0
    // at the header, 5 when row 5 is about to start.
    progress->setDone(row);
    return progress->stopRequested();
}

// Right wins over centre; left, justified and unset alignments all become Left. The writers use
// the result as an index through int(align), with 0 as left, 1 as centre and 2 as right, so the
// order of HAlign's values must match their tables.
HAlign horizontal(const StringGrid& grid, int col, int row) {
    const Qt::Alignment a = grid.cellAlignment(col, row);
    if (a & Qt::AlignRight)
        return HAlign::Right;
    if (a & Qt::AlignHCenter)
        return HAlign::Center;
    return HAlign::Left;
}

// Characters XML 1.0 cannot carry at all (control characters, lone surrogates) are dropped: a cell
// holding one must not make the whole document unreadable.
bool xmlAllowed(const QString& s, qsizetype i, qsizetype* width) {
    // width tells the caller how many UTF-16 units to take: 2 for a surrogate pair, 1 for
    // everything else, refused characters included.
    const char16_t c = s[i].unicode();
    *width = 1;
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(c)) {
        if (i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            *width = 2;
            return true;
        }
        return false;
    }
    // A low surrogate that belongs to a pair was consumed together with its high half, so one met
    // here stands alone.
    return !QChar::isLowSurrogate(c);
}

// Text for element content and attribute values; line breaks become `lineBreak`, tabs `tab`.
QString escapeXml(const QString& s, QStringView lineBreak, QStringView tab) {
    // lineBreak and tab are inserted without escaping, so callers can pass markup in them, and
    // they must never hold cell text. "A&B", CR, LF, "C" gives the escaped "A&B", one lineBreak
    // and "C"; the CR adds nothing of its own.
    QString out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size();) {
        qsizetype width;
        if (!xmlAllowed(s, i, &width)) {
            ++i;
            continue;
        }
        const QChar c = s[i];
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        case u'\r':
            break; // CR LF and lone LF both end a line
        case u'\n':
            out += lineBreak;
            break;
        case u'\t':
            out += tab;
            break;
        default:
            // Copies both halves of a surrogate pair together; width is 1 for any other character.
            out.append(s.mid(i, width));
        }
        i += width;
    }
    return out;
}

// Writes `data` over fileName through a temporary file beside it, so a failed export leaves an
// existing file as it was.
bool writeFileSafely(const QString& fileName, const QByteArray& data, QString* error,
                     WorkProgress* progress) {
    // The last moment at which a stop is heard for the Excel and HTML formats: past this point the
    // file is written to its end.
    if (progress && progress->stopRequested()) {
        setError(error, QString::fromUtf8(kStopped));
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, cannotWrite(fileName, file.errorString()));
        return false;
    }
    // commit puts the temporary file in the target's place and also fails after an earlier write
    // error. When it is not reached, QSaveFile's destructor throws the temporary file away.
    if (file.write(data) != data.size() || !file.commit()) {
        setError(error, cannotWrite(fileName, file.errorString()));
        return false;
    }
    return true;
}

// Streams the table into a scratch workbook and then copies the finished file over the target.
// From workbook_new_opt until workbook_close each early return has to call lxw_workbook_free, or
// the workbook leaks.
bool writeXlsx(const Table& table, const QString& fileName, QString* error, WorkProgress* progress) {
#ifndef LANTING_HAVE_XLSXWRITER
    Q_UNUSED(table);
    Q_UNUSED(progress);
    setError(error, cannotWrite(fileName, QStringLiteral("本程序编译时未包含 Excel 导出功能")));
    return false;
#else
    constexpr int kMaxCellChars = 32767; // the workbook format's limit per cell
    // The caption costs a sheet row of its own, so a table that just fits without a caption is
    // refused with one.
    if (table.rowCount() + (table.caption.isEmpty() ? 0 : 1) > LXW_ROW_MAX ||
        table.colCount() > LXW_COL_MAX) {
        setError(error, cannotWrite(fileName, QStringLiteral("表格超出 Excel 工作表的行数或列数上限")));
        return false;
    }

    // The workbook is made in a temporary file and then copied over the target in one step.
    QTemporaryFile scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("lanting-export-XXXXXX.xlsx")));
    // Opening creates the file and settles its unique name. It is closed again so that the library
    // can write to it by name, and the scratch object must live to the end of the function, as its
    // destructor deletes the file.
    if (!scratch.open()) {
        setError(error, cannotWrite(fileName, scratch.errorString()));
        return false;
    }
    scratch.close();
    const QByteArray scratchName = QFile::encodeName(scratch.fileName());

    // Constant-memory mode streams each row to disk: a 100 000-row grid does not pile up in memory.
    lxw_workbook_options options = {};
    // A row is flushed once a later one is begun and cannot be written to afterwards. Cells must
    // therefore go out from top to bottom: the caption first, then the table row by row.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(scratchName.constData(), &options);
    if (!workbook) {
        setError(error, cannotWrite(fileName, QStringLiteral("无法创建 Excel 工作簿")));
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // h is an alignment index: 0 left, 1 centre, 2 right. The formats belong to the workbook and
    // are freed with it, so they are never released here.
    const auto makeFormat = [workbook](int h, bool bold, const char* numberFormat) {
        lxw_format* f = workbook_add_format(workbook);
        format_set_align(f, h == 0 ? LXW_ALIGN_LEFT : h == 1 ? LXW_ALIGN_CENTER : LXW_ALIGN_RIGHT);
        // Horizontal and vertical alignment are kept apart in a format, so this second call does
        // not undo the first.
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (bold)
            format_set_bold(f);
        if (numberFormat)
            format_set_num_format(f, numberFormat);
        return f;
    };
    // Texts (plain and the bold header) and numbers, which keep the decimals they are shown with:
    // "0.00" for money, "0" for counts.
    lxw_format* formats[2][3];
    // The first index is 1 for a text with a decimal point and 0 for one without; the second is
    // the alignment.
    lxw_format* numberFormats[2][3];
    for (int h = 0; h < 3; ++h) {
        for (int header = 0; header < 2; ++header)
            formats[header][h] = makeFormat(h, header == 1, nullptr);
        numberFormats[0][h] = makeFormat(h, false, "0");
        numberFormats[1][h] = makeFormat(h, false, "0.00");
    }
    for (int x = 0; x < table.colCount(); ++x) {
        // Excel widths are in characters of about 7 pixels plus 5 pixels of padding.
        const double chars = std::max(1.0, (table.widths[x] - 5) / 7.0);
        // A column of 75 pixels becomes (75 - 5) / 7 = 10 characters. Anything of 12 pixels or
        // less gets one character, so a very narrow column still shows.
        worksheet_set_column(sheet, lxw_col_t(x), lxw_col_t(x), chars, nullptr);
    }
    // The caption takes the first row; the table follows it.
    const int top = table.caption.isEmpty() ? 0 : 1;
    // The caption's length is not tested here; the library refuses a string that is too long, and
    // rc brings that back as an error.
    if (top) {
        const QByteArray utf8 = table.caption.toUtf8();
        const lxw_error rc = worksheet_write_string(sheet, 0, 0, utf8.constData(), formats[0][0]);
        if (rc != LXW_NO_ERROR) {
            lxw_workbook_free(workbook);
            setError(error, cannotWrite(fileName, QString::fromUtf8(lxw_strerror(rc))));
            return false;
        }
    }
    // Keeps all rows above the first data row in view: the header alone, or with a caption rows 0
    // and 1.
    worksheet_freeze_panes(sheet, lxw_row_t(top + 1), 0);

    for (int r = 0; r < table.rowCount(); ++r) {
        if (stopAt(progress, r)) {
            lxw_workbook_free(workbook);
            setError(error, QString::fromUtf8(kStopped));
            return false;
        }
        for (int x = 0; x < table.colCount(); ++x) {
            const Table::Cell& cell = table.at(x, r);
            const QString& text = cell.text;
            if (text.isEmpty())
                continue;
            // size counts UTF-16 units and is cheap, so the costly conversion runs only for texts
            // beyond the limit in units. 20000 characters stored as surrogate pairs are 40000
            // units and still pass, since the limit is on characters.
            if (text.size() > kMaxCellChars && text.toUcs4().size() > kMaxCellChars) {
                lxw_workbook_free(workbook);
                setError(error, cannotWrite(fileName, QStringLiteral("第 %1 行第 %2 列的内容超过 %3 个字符")
                                                          .arg(r)
                                                          .arg(x)
                                                          .arg(kMaxCellChars)));
                return false;
            }
            bool isNumber = false;
            // The header is always text, and so is a marked cell whose text does not parse, such
            // as "12元" or "1,234.00". Parsing drops leading zeros, "007" becoming 7, so a code
            // must not be marked as a number.
            const double number = r > 0 && cell.number ? text.toDouble(&isNumber) : 0.0;
            lxw_error rc;
            if (isNumber && std::isfinite(number)) {
                // "258.50" is stored as 258.5 and shown with "0.00", "3" with "0". The point in
                // the text picks the format, because the number no longer tells how many decimals
                // were shown.
                rc = worksheet_write_number(sheet, lxw_row_t(r + top), lxw_col_t(x), number,
                                            numberFormats[text.contains(u'.') ? 1 : 0][int(cell.align)]);
            } else {
                const QByteArray utf8 = text.toUtf8();
                rc = worksheet_write_string(sheet, lxw_row_t(r + top), lxw_col_t(x), utf8.constData(),
                                            formats[r == 0 ? 1 : 0][int(cell.align)]);
            }
            if (rc != LXW_NO_ERROR) {
                lxw_workbook_free(workbook);
                setError(error, cannotWrite(fileName, QString::fromUtf8(lxw_strerror(rc))));
                return false;
            }
        }
    }

    // Compressing the workbook cannot be stopped halfway; a stop asked meanwhile is heard after it.
    const lxw_error rc = workbook_close(workbook);
    // workbook_close frees the workbook on failure as well as on success, so this branch must not
    // free it again.
    if (rc != LXW_NO_ERROR) {
        setError(error, cannotWrite(fileName, QString::fromUtf8(lxw_strerror(rc))));
        return false;
    }
    // The library wrote the file by name, so it is read back through a separate QFile while
    // scratch keeps it from being deleted.
    QFile made(scratch.fileName());
    if (!made.open(QIODevice::ReadOnly)) {
        setError(error, cannotWrite(fileName, made.errorString()));
        return false;
    }
    return writeFileSafely(fileName, made.readAll(), error, progress);
#endif
}

// The part types of the Word package. The overridden name must be the path under which writeDocx
// adds the document, here with a leading slash.
QByteArray contentTypesXml() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
}

// Leads a reader from the package to its main part. The target is relative to the package root and
// must change together with the name in writeDocx and contentTypesXml.
QByteArray packageRelsXml() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/>"
        "</Relationships>");
}

// There is no default case, so a compiler that checks switches can point out an alignment added
// later; until it is handled it comes out as left.
const char* jcValue(HAlign a) {
    switch (a) {
    case HAlign::Right:
        return "right";
    case HAlign::Center:
        return "center";
    case HAlign::Left:
        break;
    }
    return "left";
}

// Nothing when the clerk asked to stop.
std::optional<QByteArray> documentXml(const Table& table, WorkProgress* progress) {
    // A4 with 2 cm margins, in twentieths of a point; a grid wider than the portrait page turns the
    // page, and one wider still has its columns scaled down to the page.
    constexpr int kA4Short = 11906, kA4Long = 16838, kMargin = 1134, kTwipsPerPixel = 15;
    QList<int> widths;
    long total = 0;
    for (int w : table.widths) {
        // At least one pixel each, so no column has a width of zero and total is above zero
        // whenever there are columns to scale.
        widths.append(std::max(1, w) * kTwipsPerPixel);
        total += widths.last();
    }
    // Portrait leaves 11906 - 2268 = 9638 twips, about 642 pixels. A grid of 700 pixels is 10500
    // twips and turns the page, where 14570 are usable, so its columns stay unscaled.
    const bool landscape = total > kA4Short - 2 * kMargin;
    const int pageW = landscape ? kA4Long : kA4Short, pageH = landscape ? kA4Short : kA4Long;
    const int usable = pageW - 2 * kMargin;
    // A grid of 1200 pixels is 18000 twips and too wide even for landscape: a column of 1500
    // shrinks to 1500 * 14570 / 18000 = 1214. Rounding down keeps the sum from growing past the
    // page.
    if (total > usable)
        for (int& w : widths)
            w = std::max(1, int(w * double(usable) / total));

    QByteArray xml;
    // Only a guess that saves reallocations; the text may grow beyond it. The product is taken in
    // qsizetype because a large grid could overflow int.
    xml.reserve(1024 + qsizetype(table.rowCount()) * table.colCount() * 96);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    if (!table.caption.isEmpty())
        xml += "<w:p><w:r><w:t xml:space=\"preserve\">" + escapeXml(table.caption, u" ", u" ").toUtf8() +
               "</w:t></w:r></w:p>";
    // Without visible columns no table element is written, and the document holds just the
    // caption, if there is one.
    if (table.colCount() > 0) {
        xml += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
            xml +=
                QByteArray("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>";
        // The fixed layout makes the grid widths below binding; otherwise a word processor may
        // refit the columns to their contents.
        xml += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
        for (int w : widths)
            xml += "<w:gridCol w:w=\"" + QByteArray::number(w) + "\"/>";
        xml += "</w:tblGrid>";
        // A break or tab element cannot stand inside a text element. These strings close the
        // running one, insert the element and open the next, so they fit only where escapeXml's
        // result is wrapped in an open text element, as below.
        const QString br = QStringLiteral("</w:t><w:br/><w:t xml:space=\"preserve\">");
        const QString tab = QStringLiteral("</w:t><w:tab/><w:t xml:space=\"preserve\">");
        for (int r = 0; r < table.rowCount(); ++r) {
            if (stopAt(progress, r))
                return std::nullopt;
            // The header row repeats on every page.
            xml += r == 0 ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
            for (int x = 0; x < table.colCount(); ++x) {
                const Table::Cell& cell = table.at(x, r);
                xml += "<w:tc>";
                // Only header cells name their width and shading; the data cells rely on the table
                // grid for their widths.
                if (r == 0)
                    xml += "<w:tcPr><w:tcW w:w=\"" + QByteArray::number(widths[x]) +
                           "\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"E7E6E6\"/>"
                           "<w:vAlign w:val=\"center\"/></w:tcPr>";
                // An empty cell gets its paragraph too, since the format requires every cell to
                // end with one; only the text run inside is left out.
                xml += "<w:p><w:pPr><w:jc w:val=\"";
                xml += jcValue(cell.align);
                xml += "\"/></w:pPr>";
                const QString& text = cell.text;
                if (!text.isEmpty()) {
                    xml += r == 0 ? "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">"
                                  : "<w:r><w:t xml:space=\"preserve\">";
                    xml += escapeXml(text, br, tab).toUtf8();
                    xml += "</w:t></w:r>";
                }
                xml += "</w:p></w:tc>";
            }
            xml += "</w:tr>";
        }
        xml += "</w:tbl><w:p/>";
    }
    // The section properties have to be the last element of the body. The orientation mark does
    // not swap the sides by itself, which is why pageW and pageH are already exchanged.
    xml += "<w:sectPr><w:pgSz w:w=\"" + QByteArray::number(pageW) + "\" w:h=\"" + QByteArray::number(pageH) +
           "\"" + (landscape ? " w:orient=\"landscape\"" : "") + "/><w:pgMar w:top=\"" +
           QByteArray::number(kMargin) + "\" w:right=\"" + QByteArray::number(kMargin) + "\" w:bottom=\"" +
           QByteArray::number(kMargin) + "\" w:left=\"" + QByteArray::number(kMargin) +
           "\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    return xml;
}

#ifdef LANTING_HAVE_LIBZIP
// libzip calls this while zip_close works, and a nonzero answer cancels the close. The state is a
// plain pointer, so the WorkProgress must outlive the archive.
int zipStopRequested(zip_t*, void* progress) {
    return static_cast<WorkProgress*>(progress)->stopRequested() ? 1 : 0;
}
#endif

bool writeDocx(const Table& table, const QString& fileName, QString* error, WorkProgress* progress) {
#ifndef LANTING_HAVE_LIBZIP
    Q_UNUSED(table);
    Q_UNUSED(progress);
    setError(error, cannotWrite(fileName, QStringLiteral("本程序编译时未包含 Word 导出功能")));
    return false;
#else
    // The whole document is built before the archive is opened, so a stop during the rows leaves
    // the target untouched.
    const std::optional<QByteArray> document = documentXml(table, progress);
    if (!document) {
        setError(error, QString::fromUtf8(kStopped));
        return false;
    }
    // The parts must outlive zip_close, which is when libzip reads them.
    const QByteArray parts[][2] = {{"[Content_Types].xml", contentTypesXml()},
                                   {"_rels/.rels", packageRelsXml()},
                                   {"word/document.xml", *document}};

    // A failed zip_open returns no archive that could be asked for the reason, so it comes back in
    // code and is turned into text through a short-lived zip_error_t.
    int code = 0;
    // libzip writes into a temporary file beside the target and renames it at zip_close.
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        setError(error, cannotWrite(fileName, QString::fromLocal8Bit(zip_error_strerror(&ze))));
        zip_error_fini(&ze);
        return false;
    }
    if (progress)
        zip_register_cancel_callback_with_state(archive, zipStopRequested, nullptr, progress);
    for (const auto& part : parts) {
        // The last argument 0 leaves the buffer with parts: libzip reads it but does not free it.
        zip_source_t* source =
            zip_source_buffer(archive, part[1].constData(), zip_uint64_t(part[1].size()), 0);
        if (!source || zip_file_add(archive, part[0].constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The reason is copied first because zip_discard destroys the archive that holds it. A
            // source belongs to the archive only after a successful zip_file_add, so until then it
            // is freed here.
            const QString reason = QString::fromLocal8Bit(zip_strerror(archive));
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            setError(error, cannotWrite(fileName, reason));
            return false;
        }
    }
    // A failed zip_close leaves the archive open, so it must be discarded; a successful one has
    // already freed it.
    if (zip_close(archive) < 0) {
        // A cancelled close fails like any other error, so the stop request decides which message
        // is given.
        const QString reason = progress && progress->stopRequested()
                                   ? QString::fromUtf8(kStopped)
                                   : cannotWrite(fileName, QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        setError(error, reason);
        return false;
    }
    return true;
#endif
}

bool writeHtml(const Table& table, const QString& fileName, QString* error, WorkProgress* progress,
               const QString& title) {
    // completeBaseName drops only the last suffix: "list.v2.html" gets the title "list.v2".
    const QString pageTitle = title.isEmpty() ? QFileInfo(fileName).completeBaseName() : title;
    static const char* const kAlignClass[] = {"l", "c", "r"}; // classes, not styles: 100 000 rows stay small

    QString html;
    html.reserve(512 + qsizetype(table.rowCount()) * table.colCount() * 48);
    html += u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html += escapeXml(pageTitle, u" ", u" ");
    html += u"</title>\n<style>\n"
            "table { border-collapse: collapse; table-layout: fixed; }\n"
            "th, td { border: 1px solid #808080; padding: 4px 6px; vertical-align: middle; }\n"
            "th { background: #e7e6e6; }\n"
            ".l { text-align: left; }\n.c { text-align: center; }\n.r { text-align: right; }\n"
            "</style>\n</head>\n<body>\n";
    if (!table.caption.isEmpty())
        html += QStringLiteral("<p class=\"caption\">") + escapeXml(table.caption, u"<br>", u" ") +
                QStringLiteral("</p>\n");
    html += u"<table>\n<colgroup>";
    for (int w : table.widths)
        html += QStringLiteral("<col style=\"width: %1px\">").arg(w);
    html += u"</colgroup>\n";
    for (int r = 0; r < table.rowCount(); ++r) {
        // The page is still only a string at this point, so a stop leaves nothing to clean up.
        if (stopAt(progress, r)) {
            setError(error, QString::fromUtf8(kStopped));
            return false;
        }
        // Row 0 is the whole head, and the body opens at row 1. A table with just a header
        // therefore has no body, and the closing tag after the loop is tied to the same condition.
        if (r == 0)
            html += u"<thead>\n";
        else if (r == 1)
            html += u"<tbody>\n";
        html += u"<tr>";
        const QLatin1StringView tag(r == 0 ? "th" : "td");
        for (int x = 0; x < table.colCount(); ++x) {
            const Table::Cell& cell = table.at(x, r);
            html +=
                QStringLiteral("<%1 class=\"%2\">").arg(tag, QLatin1StringView(kAlignClass[int(cell.align)]));
            html += escapeXml(cell.text, u"<br>", u"\t");
            html += u"</";
            html += tag;
            html += u'>';
        }
        html += u"</tr>\n";
        if (r == 0)
            html += u"</thead>\n";
    }
    if (table.rowCount() > 1)
        html += u"</tbody>\n";
    html += u"</table>\n</body>\n</html>\n";
    return writeFileSafely(fileName, html.toUtf8(), error, progress);
}

} // namespace

// Hidden columns are left out, so a table column is not a grid column: with grid column 1 hidden,
// table column 1 is grid column 2. numberCells is still asked with grid coordinates, never for the
// header row, and an empty one marks nothing.
Table Snapshot(const StringGrid& grid, const NumberCells& numberCells) {
    QList<int> cols;
    Table table;
    for (int c = 0; c < grid.ColCount(); ++c) {
        if (!grid.isColHidden(c)) {
            cols.append(c);
            table.widths.append(grid.ColWidth(c));
        }
    }
    table.cells.reserve(qsizetype(grid.RowCount()) * cols.size());
    // The cells are stored row after row, one for each visible column, an order that Table::at has
    // to share.
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c : cols)
            table.cells.append(
                {grid.Cells(c, r), horizontal(grid, c, r), r > 0 && numberCells && numberCells(c, r)});
    return table;
}

bool Write(const Table& table, const QString& fileName, Format format, QString* error,
           WorkProgress* progress) {
    // The total includes the header row, as do the row numbers that stopAt reports.
    if (progress)
        progress->setTotal(table.rowCount());
    switch (format) {
    case Format::Xlsx:
        return writeXlsx(table, fileName, error, progress);
    case Format::Docx:
        return writeDocx(table, fileName, error, progress);
    case Format::Html:
        break;
    }
    // HTML stands outside the switch so that every path returns a value. The empty title makes
    // writeHtml name the page after the file.
    return writeHtml(table, fileName, error, progress, QString());
}

bool SaveToXlsx(const StringGrid& grid, const QString& fileName, QString* error,
                const QList<int>& numberColumns) {
    // The lambda only borrows numberColumns; this holds because Snapshot asks it for every cell
    // before the call returns.
    return SaveToXlsx(grid, fileName, error,
                      [&numberColumns](int col, int) { return numberColumns.contains(col); });
}

bool SaveToXlsx(const StringGrid& grid, const QString& fileName, QString* error,
                const NumberCells& numberCells) {
    // Without a WorkProgress the export runs on the calling thread, reports no rows and cannot be
    // stopped.
    return writeXlsx(Snapshot(grid, numberCells), fileName, error, nullptr);
}

bool SaveToDocx(const StringGrid& grid, const QString& fileName, QString* error) {
    return writeDocx(Snapshot(grid), fileName, error, nullptr);
}

bool SaveToHtml(const StringGrid& grid, const QString& fileName, QString* error, const QString& title) {
    return writeHtml(Snapshot(grid), fileName, error, nullptr, title);
}

bool Save(const StringGrid& grid, const QString& fileName, Format format, QString* error,
          const QList<int>& numberColumns) {
    return Save(grid, fileName, format, error,
                [&numberColumns](int col, int) { return numberColumns.contains(col); });
}

bool Save(const StringGrid& grid, const QString& fileName, Format format, QString* error,
          const NumberCells& numberCells) {
    // Only the Excel writer reads the number marks, so for the other formats the callback is not
    // called for each cell.
    return Write(Snapshot(grid, format == Format::Xlsx ? numberCells : NumberCells()), fileName, format,
                 error);
}

Outcome WriteOffWindowThread(QWidget* parent, const StringGrid& grid, const QString& fileName, Format format,
                             const NumberCells& numberCells, const QString& caption) {
    // The grid is read here, before the background run starts, because widgets may be used only on
    // the window thread. The work below sees just the copied table.
    Table table = Snapshot(grid, numberCells);
    table.caption = caption;
    return RunStoppableOffWindowThread(parent, QStringLiteral("正在导出…"), [&](WorkProgress& progress) {
        Outcome outcome;
        outcome.written = Write(table, fileName, format, &outcome.error, &progress);
        // A stop that comes after the file is in place leaves written true and stopped false. Any
        // failure while a stop is pending counts as stopped, whatever its cause.
        outcome.stopped = !outcome.written && progress.stopRequested();
        return outcome;
    });
}

// Goes by the last suffix in any case: "a.b.XLSX" is Excel. A name without a suffix, or with
// another one, gives nothing, and the choice is left to the caller.
std::optional<Format> FormatForFile(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xlsx")
        return Format::Xlsx;
    if (suffix == u"docx")
        return Format::Docx;
    if (suffix == u"html" || suffix == u"htm")
        return Format::Html;
    return std::nullopt;
}

} // namespace GridExport
