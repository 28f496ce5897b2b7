#pragma once
// The report object the program prints through: load a template, bind named data sources, fill
// named objects (pictures, texts, visibility), prepare the pages of one or more runs, then preview,
// print or export them. Model, builder and painter stay usable on their own (the designer uses them).
#include "report/PageBuilder.h"
#include "report/PreparedReport.h"
#include "report/ReportData.h"
#include "report/ReportModel.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace report {

class ReportEngine {
public:
    // Empties the template, the data sources and the prepared pages.
    void clear();

    // Loads a template, clearing the report first. A missing file throws EReportError, or, with
    // exceptionIfNotFound false, leaves the report empty and returns false. A file that cannot be
    // read, and a name that is no regular file, always throw (leaving the report empty).
    bool loadFromFile(const QString& path, bool exceptionIfNotFound = true);
    void saveToFile(const QString& path) const;
    const QString& fileName() const { return m_fileName; }
    // What the last load skipped (undecodable pictures, unsupported objects, renamed duplicates).
    const QStringList& loadWarnings() const { return m_warnings; }
    // The load warnings for a clerk: one line naming what the template holds that does not print
    // (`multiLine` false), or a message listing each on its own line; empty without warnings.
    QString loadWarningsText(bool multiLine) const;

    Report& report() { return m_report; }
    const Report& report() const { return m_report; }
    void setReport(const Report& report) { m_report = report; }

    // Data sources by name (Setting, Main, Detail …); one with the same name is replaced.
    void addDataSource(std::shared_ptr<const DataSource> source) { m_data.add(std::move(source)); }
    DataSources& dataSources() { return m_data; }
    const DataSources& dataSources() const { return m_data; }

    // Named objects; each returns false (and changes nothing) when the report has no such object
    // or it is of another kind.
    ReportObject* findObject(const QString& name) { return m_report.findObject(name); }
    bool setMemoText(const QString& name, const QString& text);
    bool setVisible(const QString& name, bool visible);
    // Loads the picture file into a picture object; throws EReportError when the file is no image.
    bool loadPicture(const QString& name, const QString& path);

    // The copy count handed to the printer; loading a template takes the one it stores.
    void setCopies(int copies) {
        m_copies = std::max(1, copies);
        m_prepared.copies = m_copies;
    }
    int copies() const { return m_copies; }

    // Builds one run of the template over the data sources: Replace discards the pages built
    // before, NewPage appends the run on pages of its own, SamePage continues below the last run.
    // A build that lays out more than kProgressDialogAfterObjects objects shows the progress dialog
    // "dlgReportProgress"; its Cancel throws EReportCancelled and keeps the pages built before.
    void prepareReport(AppendMode mode = AppendMode::Replace);
    static constexpr qint64 kProgressDialogAfterObjects = 5000;
    const PreparedReport& preparedReport() const { return m_prepared; }
    // The built pages for a caller that adds to them (a mark over each) before they are shown or printed.
    PreparedReport& preparedReportToMark() { return m_prepared; }
    // [Date]/[Time] of the next builds; invalid: the current time.
    void setBuildTime(const QDateTime& now) { m_now = now; }

    // Shows the prepared pages in the preview window (modal, through Dialogs::ExecDialog).
    int showPreparedReport(QWidget* parent = nullptr, const QString& documentName = {});
    void exportToPdf(const QString& path) const;

private:
    Report m_report;
    DataSources m_data;
    PreparedReport m_prepared;
    QStringList m_warnings;
    QString m_fileName;
    QDateTime m_now;
    int m_copies = 1;
};

} // namespace report
