#include "report/ReportEngine.h"

#include "core/Dialogs.h"
#include "report/Fr3Format.h"
#include "report/ReportPainter.h"
#include "report/TfrmPreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <memory>

namespace report {
namespace {

// A build large enough to take noticeable time shows a progress dialog whose Cancel stops it. The
// dialog is application-modal, so while it lets events through no other window takes input.
class BuildProgress {
public:
    // Reached through options.progress with the number of objects laid out so far; false reports
    // that the clerk cancelled. Without a QApplication no widget can be shown, so the answer is
    // true and the build goes on. At 4999 objects there is still no dialog, at 5000 it is made,
    // and it then stays until the build ends.
    bool update(qint64 objectsLaidOut) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return true;
        if (!m_dialog) {
            if (objectsLaidOut < ReportEngine::kProgressDialogAfterObjects)
                return true;
            m_dialog = std::make_unique<QProgressDialog>(QApplication::activeWindow());
            m_dialog->setObjectName(QStringLiteral("dlgReportProgress"));
            m_dialog->setWindowTitle(QStringLiteral("生成报表"));
            m_dialog->setCancelButtonText(QStringLiteral("取消"));
            m_dialog->setWindowModality(Qt::ApplicationModal);
            // Equal bounds make a busy bar without a percentage, since the total number of objects
            // is not passed in.
            m_dialog->setRange(0, 0);
            m_dialog->setMinimumDuration(0);
            m_dialog->show();
        }
        m_dialog->setLabelText(QStringLiteral("正在生成报表，已排版 %1 个对象……").arg(objectsLaidOut));
        // The build keeps the event loop waiting, so without this call the label would not repaint
        // and a click on Cancel would not reach wasCanceled.
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

void ReportEngine::clear() {
    m_report = Report();
    m_data.clear();
    m_prepared.clear();
    m_warnings.clear();
    m_fileName.clear();
    m_copies = 1;
}

bool ReportEngine::loadFromFile(const QString& path, bool exceptionIfNotFound) {
    m_report = Report();
    m_warnings.clear();
    m_fileName = path;
    // Only a missing file is quietly empty: a folder, device or pipe under the name is refused by the
    // loader with its reason, as an unreadable file is, instead of previewing as a blank page.
    if (!QFileInfo::exists(path)) {
        if (exceptionIfNotFound)
            throw EReportError(QStringLiteral("找不到模板文件：%1").arg(path));
        return false;
    }
    QStringList warnings;
    m_report = LoadFr3File(path, &warnings);
    m_warnings = warnings;
    m_copies = std::max(1, m_report.copies);
    return true;
}

void ReportEngine::saveToFile(const QString& path) const {
    SaveFr3File(m_report, path);
}

bool ReportEngine::setMemoText(const QString& name, const QString& text) {
    ReportObject* object = m_report.findObject(name);
    if (!object || object->kind != ObjectKind::Memo)
        return false;
    object->text = text;
    return true;
}

bool ReportEngine::setVisible(const QString& name, bool visible) {
    if (ReportObject* object = m_report.findObject(name)) {
        object->visible = visible;
        return true;
    }
    if (Band* band = m_report.findBand(name)) {
        band->visible = visible;
        return true;
    }
    return false;
}

bool ReportEngine::loadPicture(const QString& name, const QString& path) {
    ReportObject* object = m_report.findObject(name);
    if (!object || object->kind != ObjectKind::Picture)
        return false;
    object->picture = PictureFromFile(path);
    return true;
}

void ReportEngine::prepareReport(AppendMode mode) {
    // The callback below holds a reference to this object, which lives until the method returns or
    // throws; its end also closes the dialog.
    BuildProgress progress;
    BuildOptions options;
    options.append = mode;
    options.now = m_now;
    options.progress = [&progress](qint64 done) { return progress.update(done); };
    // Built aside, so that a cancelled or refused build leaves the pages prepared before as they were.
    PreparedReport built = m_prepared;
    BuildPages(m_report, m_data, built, options);
    m_prepared = std::move(built);
    m_prepared.copies = m_copies;
}

QString ReportEngine::loadWarningsText(bool multiLine) const {
    if (m_warnings.isEmpty())
        return {};
    if (!multiLine)
        return QStringLiteral("模板有 %1 处内容不会按原样打印：%2")
            .arg(m_warnings.size())
            .arg(m_warnings.join(QStringLiteral("；")));
    return QStringLiteral("模板“%1”有以下内容不会按原样打印：\n")
               .arg(QFileInfo(m_fileName).completeBaseName()) +
           QStringLiteral("· ") + m_warnings.join(QStringLiteral("\n· "));
}

int ReportEngine::showPreparedReport(QWidget* parent, const QString& documentName) {
    m_prepared.copies = m_copies;
    TfrmPreview preview(m_prepared, parent);
    preview.setStatusText(loadWarningsText(false));
    preview.setDocumentName(documentName.isEmpty() ? QFileInfo(m_fileName).completeBaseName() : documentName);
    return Dialogs::ExecDialog(preview);
}

void ReportEngine::exportToPdf(const QString& path) const {
    ExportPdf(m_prepared, path, QFileInfo(m_fileName).completeBaseName());
}

} // namespace report
