/*
 * Exports a small grid to xlsx, docx and html and reads the files back to compare them with what
 * the grid shows. The two zip formats go through readZip and then xlsxTable or docxTable, which
 * turn the XML into the same Table that visibleTable() returns; the html is searched as text. The
 * word SECRET stands only in the hidden column, so finding it in a file means that the column
 * leaked. The remaining tests cover paths that cannot be written and the choice of format by file
 * extension. The rows set in init() and those in visibleTable() have to be changed together.
 */
#include "widgets/GridExport.h"
#include "widgets/StringGrid.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <zip.h>

#include <map>
#include <memory>

using Table = QVector<QStringList>;
using Format = GridExport::Format;
// Lets Format be a column of a test table, which stores its values in QVariant. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(GridExport::Format)

namespace {

// The entries of a zip file by name, read back with libzip; empty when the file is no zip.
std::map<QString, QByteArray> readZip(const QString& path) {
    std::map<QString, QByteArray> entries;
    int code = 0;
    // ZIP_CHECKCONS adds stricter consistency checks, so an archive with contradictory headers
    // fails to open. The name is passed in the file system's encoding because the tests use
    // Chinese file names.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            continue;
        // The buffer starts uninitialized, so an entry is kept only if the read delivered its full
        // size. One that cannot be read is missing from the map, and the test looking for it
        // fails.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (f && zip_fread(f, data.data(), st.size) == zip_int64_t(st.size))
            entries[QString::fromUtf8(st.name)] = data;
        if (f)
            zip_fclose(f);
    }
    zip_close(archive);
    return entries;
}

// The texts of each <w:tr> of a WordprocessingML body; <w:br/> reads as a line break. Fails the
// parse (returns false) on XML that is not well formed.
bool docxTable(const QByteArray& xml, Table* table) {
    QXmlStreamReader r(xml);
    QStringList row;
    QString cell;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // A row is collected between its start and end tags, and so is a cell. Qt strips the
            // w: prefix from name(), hence the bare names. Paragraphs are not separated: a line
            // break inside a cell is seen only as a br element.
            if (r.name() == u"tr")
                row.clear();
            else if (r.name() == u"tc")
                cell.clear();
            else if (r.name() == u"t")
                cell += r.readElementText();
            else if (r.name() == u"br")
                cell += u'\n';
        } else if (r.isEndElement()) {
            if (r.name() == u"tc")
                row.append(cell);
            else if (r.name() == u"tr")
                table->append(row);
        }
    }
    // atEnd() also turns true on a parse error, so only hasError() tells a cut-off or malformed
    // document from a finished one.
    return !r.hasError();
}

// Column letters of a cell reference ("C12") as a zero-based index, and its row.
void cellRef(QStringView ref, int* col, int* row) {
    // The letters are a base-26 number with A as 1: "C12" gives column 2 and row 11, and "AA1"
    // gives 27 - 1 = 26. Only capital letters are expected.
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        c = c * 26 + (ref[i++].unicode() - u'A' + 1);
    *col = c - 1;
    *row = ref.mid(i).toInt() - 1;
}

// The first worksheet as a table of texts, whether its strings are shared or inline.
bool xlsxTable(const std::map<QString, QByteArray>& zip, Table* table) {
    // A cell of type "s" holds just an index into this list, so the list must be read before the
    // sheet. A workbook with inline strings may lack the part, and the list then stays empty.
    QStringList shared;
    if (auto it = zip.find(QStringLiteral("xl/sharedStrings.xml")); it != zip.end()) {
        QXmlStreamReader r(it->second);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"si")
                shared.append(r.readElementText(QXmlStreamReader::IncludeChildElements));
        if (r.hasError())
            return false;
    }
    auto sheet = zip.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    if (sheet == zip.end())
        return false;
    QXmlStreamReader r(sheet->second);
    int col = 0, row = 0;
    QString type;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        // The position and type stand on the c element but the text in a child, so they are kept
        // until the v or is element follows. A cell with neither string type is passed over and
        // reads as empty, so amounts such as 360.00 must be stored as text to match.
        if (r.name() == u"c") {
            cellRef(r.attributes().value("r"), &col, &row);
            type = r.attributes().value("t").toString();
        } else if ((r.name() == u"v" && type == u"s") || (r.name() == u"is" && type == u"inlineStr")) {
            // value() returns an empty string for an index outside the list, so a wrong reference
            // shows up as a mismatch in the table instead of stopping the program.
            const QString text = type == u"s" ? shared.value(r.readElementText().toInt())
                                              : r.readElementText(QXmlStreamReader::IncludeChildElements);
            // Rows and cells may be left out of the sheet, so the table grows up to the position
            // named in the reference, with empty entries in the gaps.
            while (table->size() <= row)
                table->append(QStringList());
            QStringList& line = (*table)[row];
            while (line.size() <= col)
                line.append(QString());
            line[col] = text;
        }
    }
    // Empty cells are not stored: pad every row to the widest one.
    qsizetype width = 0;
    for (const QStringList& line : *table)
        width = std::max(width, line.size());
    for (QStringList& line : *table)
        while (line.size() < width)
            line.append(QString());
    return !r.hasError();
}

} // namespace

class TestGridExport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void xlsxHoldsVisibleCells();
    void docxHoldsVisibleCellsAsTable();
    void htmlIsEscapedUtf8Table();
    void unwritablePathFailsCleanly_data();
    void unwritablePathFailsCleanly();
    void formatFromExtension();

private:
    // What the grid below must export: hidden column 1 left out, header row first.
    static Table visibleTable() {
        // Row 0 is the header, and columns count only what is visible: the remarks are column 4 in
        // the grid but index 3 here.
        return {{"序号", "客人姓名", "房费", "备注"},
                {"1", "张三", "360.00", "<a & b>"},
                {"2", "O'Neil \"VIP\"", "80.00", ""},
                {"3", "李四", "-1.50", "第一行\n第二行"}};
    }

    // Both are made anew by init(), so a test may change the grid or leave files behind without
    // affecting the next.
    std::unique_ptr<StringGrid> m_grid;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and again before each data row. Replacing m_dir
// deletes the previous folder with its contents.
void TestGridExport::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_grid = std::make_unique<StringGrid>();
    m_grid->setColCount(5);
    // The width of -1 is what hides column 1, the ID.
    m_grid->setColWidths({50, -1, 100, 70, 200});
    const QStringList header{"序号", "ID", "客人姓名", "房费", "备注"};
    for (int c = 0; c < header.size(); ++c)
        m_grid->setCells(c, 0, header[c]);
    // The data goes below the header, so the first row given here is grid row 1.
    m_grid->setRows({{"1", "SECRET-17", "张三", "360.00", "<a & b>"},
                     {"2", "SECRET-18", "O'Neil \"VIP\"", "80.00", ""},
                     {"3", "SECRET-19", "李四", "-1.50", "第一行\n第二行"}});
    // The callback gets the grid's own column numbers, hidden one included: 3 is the room charge,
    // although it is the third visible column.
    m_grid->setAlignmentCallback([](int col, int) {
        return col == 3 ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignHCenter);
    });
}

void TestGridExport::xlsxHoldsVisibleCells() {
    const QString path = m_dir->filePath(QStringLiteral("收据统计.xlsx"));
    QString error;
    QVERIFY2(GridExport::SaveToXlsx(*m_grid, path, &error), qPrintable(error));

    const auto zip = readZip(path);
    QVERIFY(zip.count(QStringLiteral("[Content_Types].xml")));
    QVERIFY(zip.count(QStringLiteral("xl/workbook.xml")));
    Table table;
    QVERIFY(xlsxTable(zip, &table));
    QCOMPARE(table, visibleTable());
    // Each unpacked part is searched, not just the sheet, because a hidden text could also remain
    // in the shared strings.
    for (const auto& [name, data] : zip)
        QVERIFY2(!data.contains("SECRET"), qPrintable(name));
}

void TestGridExport::docxHoldsVisibleCellsAsTable() {
    // The arguments are column, then row: the empty remark of the second guest. The space also
    // ends the \x07 escape; without it the e of "end" would be read as another hex digit.
    m_grid->setCells(4, 2, QStringLiteral("bell\x07 end")); // a character XML cannot carry
    const QString path = m_dir->filePath(QStringLiteral("收据统计.docx"));
    QString error;
    QVERIFY2(GridExport::SaveToDocx(*m_grid, path, &error), qPrintable(error));

    const auto zip = readZip(path);
    // These checks must come before the at() calls below, which throw when an entry is missing.
    QVERIFY(zip.count(QStringLiteral("[Content_Types].xml")));
    QVERIFY(zip.count(QStringLiteral("_rels/.rels")));
    QVERIFY(zip.count(QStringLiteral("word/document.xml")));
    // The two parts name the document differently: the relationship target is relative to the
    // package root, while the content type needs the leading slash.
    QVERIFY(zip.at(QStringLiteral("_rels/.rels")).contains("Target=\"word/document.xml\""));
    QVERIFY(zip.at(QStringLiteral("[Content_Types].xml")).contains("PartName=\"/word/document.xml\""));

    const QByteArray xml = zip.at(QStringLiteral("word/document.xml"));
    Table table;
    QVERIFY2(docxTable(xml, &table), xml.left(300).constData());
    Table expected = visibleTable();
    expected[2][3] = QStringLiteral("bell end");
    QCOMPARE(table, expected);
    QVERIFY(!xml.contains("SECRET"));
    // The match runs from the alignment straight into the cell's text, so it proves that this very
    // cell is right-aligned. It depends on the exact order and spelling of the tags written.
    QVERIFY(xml.contains("<w:jc w:val=\"right\"/></w:pPr><w:r><w:t xml:space=\"preserve\">360.00"));
}

void TestGridExport::htmlIsEscapedUtf8Table() {
    const QString path = m_dir->filePath(QStringLiteral("收据统计.html"));
    QString error;
    QVERIFY2(GridExport::SaveToHtml(*m_grid, path, &error), qPrintable(error));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // The title is the file name without folder and extension.
    QVERIFY(html.contains(QStringLiteral("<title>收据统计</title>")));
    QVERIFY(html.contains(QStringLiteral(">&lt;a &amp; b&gt;</td>")));
    QVERIFY(html.contains(QStringLiteral(">O&#39;Neil &quot;VIP&quot;</td>")));
    QVERIFY(html.contains(QStringLiteral(">第一行<br>第二行</td>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"r\">360.00</td>")));
    QVERIFY(html.contains(QStringLiteral(".r { text-align: right; }")));
    QVERIFY(html.contains(QStringLiteral(">客人姓名</th>")));
    QVERIFY(!html.contains(QStringLiteral("SECRET")));
    QVERIFY(!html.contains(QStringLiteral(">ID</th>")));
    QCOMPARE(html.count(QStringLiteral("<tr>")), 4);
    // The space after th keeps a thead tag from being counted. 4 headers and 3 x 4 = 12 data cells
    // leave no room for the hidden column.
    QCOMPARE(html.count(QStringLiteral("<th ")), 4);
    QCOMPARE(html.count(QStringLiteral("<td ")), 12);
}

void TestGridExport::unwritablePathFailsCleanly_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xlsx") << Format::Xlsx << "xlsx";
    QTest::newRow("docx") << Format::Docx << "docx";
    QTest::newRow("html") << Format::Html << "html";
}

void TestGridExport::unwritablePathFailsCleanly() {
    QFETCH(Format, format);
    QFETCH(QString, suffix);

    // A folder that does not exist, and a path that is a folder: both fail for every user, root too.
    const QString missing = m_dir->filePath(QStringLiteral("无此目录/统计.") + suffix);
    QString error;
    QVERIFY(!GridExport::Save(*m_grid, missing, format, &error));
    // The message shows the path with the platform's separators, so the expected text is converted
    // the same way.
    QVERIFY2(error.contains(QDir::toNativeSeparators(missing)), qPrintable(error));
    QVERIFY(!QFileInfo::exists(missing));

    const QString folder = m_dir->filePath(QStringLiteral("统计.") + suffix);
    QVERIFY(QDir().mkdir(folder));
    error.clear();
    QVERIFY(!GridExport::Save(*m_grid, folder, format, &error));
    QVERIFY(!error.isEmpty());
    // The folder must still be a folder after the failed save, not replaced by the exported file.
    // It does not disturb the final listing, which asks for files only.
    QVERIFY(QFileInfo(folder).isDir());

    // A failed export leaves no stray temporary files behind in the target folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestGridExport::formatFromExtension() {
    QCOMPARE(GridExport::FormatForFile(QStringLiteral("a.XLSX")), Format::Xlsx);
    // The extension is taken from a full path whose name holds brackets and Chinese text; the row
    // before shows that its case does not matter.
    QCOMPARE(GridExport::FormatForFile(QStringLiteral("/x/收据统计(统计时间2016年09月05日).docx")),
             Format::Docx);
    QCOMPARE(GridExport::FormatForFile(QStringLiteral("a.htm")), Format::Html);
    // The old binary xls is no export format and gives an empty optional, not a fallback to Xlsx.
    QVERIFY(!GridExport::FormatForFile(QStringLiteral("a.xls")).has_value());
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
