// The windows of encrypted backups, driven like a clerk would: the owner's key window (create, save,
// print, remove), the restore window asking for the key of an .age file, and the backup window's
// notice and its passphrase backup.
#include "app/GlobalHelper.h"
#include "data/AuditTrail.h"
#include "data/Settings.h"
#include "maintenance/AgeFile.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/TfrmBackupKey.h"
#include "maintenance/TfrmDatabaseBackup.h"
#include "maintenance/TfrmDatabaseRestore.h"
#include "tests/support/DataTestCase.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

// Drives the real windows through their named controls, then checks what each click left behind:
// the stored recipient, files on disk, audit rows or label text. Dialogs are answered by the
// inherited script: fileAnswers for file pickers, confirmAnswers for yes/no questions, onDialog
// for the rest. Answers have to be set up before the click that opens the dialog, because the test
// gets no turn while that click is being handled.
class TestBackupKeyWindows : public DataTestCase {
    Q_OBJECT

    QString backupFolder;

    // Finds a control by object name and type. A miss ends the whole run through qFatal, because
    // QVERIFY returns without a value and cannot be used in a function that must return a pointer.
    template <class T> static T* child(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Sends a mouse event instead of calling the slot, so a disabled button ignores it just as it
    // would for a clerk.
    static void click(QWidget& window, const char* button) {
        QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    }
    // Gives an empty array for a file that cannot be opened, so a contains() check on the result
    // fails for a missing file too.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Audit entries for the backup key, oldest first. Tests compare the whole list or its size, so
    // an unexpected extra entry fails as well as a missing one.
    QStringList keyRows() const {
        return fixture->queryRaw(u"SELECT NewValue FROM tb_AuditLog WHERE Operation = '%1' ORDER BY ID"_s.arg(
            AuditTrail::kBackupKey));
    }

    // CurrentPower is static and one test lowers it, so it is set here and not assumed. The single
    // room is the data whose loss and return the restore test observes.
    void prepare() override {
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        backupFolder = fixture->programFolder() + u"/备份"_s;
        DatabaseBackup::ChooseBackupFolder(backupFolder);
        fixture->execRaw(u"INSERT INTO tb_Room (RoomNo, Charge, Deposit) VALUES ('101', '120', '100')"_s);
    }

private slots:
    // The secret key is shown once; saving it owner-only adopts its recipient; hiding forgets it.
    void createdKeyIsAdoptedOnceSaved() {
        TfrmBackupKey window;
        window.show();
        QVERIFY(child<QLabel>(window, "lblRecipient")->text().contains(u"备份不加密"_s));
        QVERIFY(!child<QPushButton>(window, "btnSave")->isEnabled());
        click(window, "btnCreate");
        const QString secret = child<QPlainTextEdit>(window, "memSecret")->toPlainText();
        QVERIFY(secret.startsWith(u"AGE-SECRET-KEY-1"_s));
        QVERIFY(child<QLabel>(window, "lblWarning")->text().contains(u"只显示这一次"_s));
        QCOMPARE(DatabaseBackup::BackupRecipient(), QString()); // not before the key is kept safe

        const QString keyFile = fixture->programFolder() + u"/key.txt"_s;
        script->fileAnswers << keyFile;
        click(window, "btnSave");
        // The literal is octal: read and write for the owner, nothing for group or others.
        QCOMPARE(TestFixture::ModeOf(keyFile), 0600);
        const QString text = QString::fromUtf8(contents(keyFile));
        // The newlines on both sides prove that the secret stands on a line of its own, not merely
        // somewhere in the text.
        QVERIFY(text.contains(u"\n"_s + secret + u"\n"_s));
        QVERIFY(text.contains(u"# public key: "_s + *AgeFile::RecipientOf(secret)));
        QCOMPARE(DatabaseBackup::BackupRecipient(), *AgeFile::RecipientOf(secret));
        QVERIFY(child<QLabel>(window, "lblRecipient")->text().contains(DatabaseBackup::BackupRecipient()));
        QCOMPARE(keyRows().size(), 1);

        // Hiding keeps the window object alive, so its fields can still be inspected afterwards.
        window.hide();
        QCOMPARE(child<QPlainTextEdit>(window, "memSecret")->toPlainText(), QString());
        QVERIFY(!child<QPushButton>(window, "btnSave")->isEnabled());
    }

    // A key that never left the program is dropped with the window: backups keep the old setting.
    void unsavedKeyIsNeverUsed() {
        TfrmBackupKey window;
        window.show();
        click(window, "btnCreate");
        script->fileAnswers << QString(); // the save dialog cancelled
        click(window, "btnSave");
        window.close();
        QCOMPARE(DatabaseBackup::BackupRecipient(), QString());
        QCOMPARE(keyRows(), QStringList());
    }

    void printedSheetHoldsTheKeyAndAdoptsIt() {
        const QString pdf = fixture->programFolder() + u"/key.pdf"_s;
        script->onDialog = [&](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            // Only the print dialog is accepted; another dialog turning up here is rejected, which
            // keeps it from passing as a successful print.
            if (!print)
                return int(QDialog::Rejected);
            // Redirects the dialog's own printer to a PDF before accepting, so the test needs no
            // physical printer and leaves a file to examine.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        };
        TfrmBackupKey window;
        window.show();
        click(window, "btnCreate");
        const QString secret = child<QPlainTextEdit>(window, "memSecret")->toPlainText();
        click(window, "btnPrint");
        QCOMPARE(DatabaseBackup::BackupRecipient(), *AgeFile::RecipientOf(secret));
        QVERIFY(QFileInfo(pdf).size() > 0);
        // QSKIP leaves the function here, so the checks that need no external tool come first.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext is not installed");
        QProcess text;
        text.start(u"pdftotext"_s, {pdf, u"-"_s});
        QVERIFY(text.waitForFinished(30000));
        // The long key may be wrapped across lines on the sheet. Removing all whitespace joins the
        // pieces again before the search.
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                    .remove(QRegularExpression(u"\\s"_s))
                    .contains(secret));
    }

    void replacingAndRemovingAreAnAdministratorsActs() {
        const AgeFile::KeyPair old = AgeFile::GenerateKeyPair();
        // Written straight to the settings, not through the window, so this key adds nothing to
        // the audit rows expected at the end.
        QVERIFY(Settings::Write(Settings::BackupRecipient, old.recipient));
        TfrmBackupKey window;
        window.show();
        // The power changes after the window is already open, so the refusal has to come from the
        // click itself.
        GlobalHelper::CurrentPower = u"操作员"_s;
        click(window, "btnCreate");
        click(window, "btnRemove");
        QVERIFY(child<QLabel>(window, "lblMsg")->text().startsWith(u"提示：只有管理员才能设置备份加密"_s));
        QCOMPARE(child<QPlainTextEdit>(window, "memSecret")->toPlainText(), QString());
        QCOMPARE(DatabaseBackup::BackupRecipient(), old.recipient);

        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        script->confirmAnswers << false; // replacing the existing key is asked first
        click(window, "btnCreate");
        QCOMPARE(child<QPlainTextEdit>(window, "memSecret")->toPlainText(), QString());
        script->confirmAnswers << true;
        click(window, "btnRemove");
        QCOMPARE(DatabaseBackup::BackupRecipient(), QString());
        // Exactly one row, for the removal with its empty recipient: the refused clicks and the
        // declined replacement must leave no trace.
        QCOMPARE(keyRows(), QStringList{u"{\"Recipient\":\"\"}"_s});
        QVERIFY(child<QLabel>(window, "lblRecipient")->text().contains(u"备份不加密"_s));
    }

    // The restore window asks for the key of an .age file and restores with what was given.
    void restoreWindowAsksForTheKey_data() {
        QTest::addColumn<QString>("given"); // "pasted", "file", "wrong", "cancel"
        QTest::addColumn<bool>("restored");
        // Only read for the rows that fail, where it is a fragment expected in the window's
        // message.
        QTest::addColumn<QString>("status");
        QTest::newRow("pasted key") << u"pasted"_s << true << QString();
        QTest::newRow("key file") << u"file"_s << true << QString();
        QTest::newRow("another key") << u"wrong"_s << false << u"密钥不对"_s;
        QTest::newRow("not a key") << u"nonsense"_s << false << u"不是 AGE-SECRET-KEY-1"_s;
        QTest::newRow("cancelled") << u"cancel"_s << false << u"提示"_s;
    }
    void restoreWindowAsksForTheKey() {
        QFETCH(QString, given);
        QFETCH(bool, restored);
        QFETCH(QString, status);
        const AgeFile::KeyPair keys = AgeFile::GenerateKeyPair();
        QVERIFY(Settings::Write(Settings::BackupRecipient, keys.recipient));
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));
        const QString saved = DatabaseBackup::LastBackupFile();
        // With the room gone after the backup, finding it again proves that the restore really
        // ran.
        fixture->execRaw(u"DELETE FROM tb_Room"_s);
        const QString keyFile = fixture->programFolder() + u"/key.txt"_s;
        {
            QFile f(keyFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The leading comment line checks that reading a key file skips lines that are not the
            // key.
            f.write("# owner\n" + keys.secretKey.toLatin1() + "\n");
        }
        QStringList asked;
        script->onDialog = [&](QDialog& dialog) {
            asked << dialog.objectName();
            if (given == u"cancel"_s)
                return int(QDialog::Rejected);
            if (given == u"file"_s) {
                // Queued inside the handler because the file picker opens from within the unlock
                // dialog, on the next click.
                script->fileAnswers << keyFile;
                click(dialog, "btnKeyFile");
            } else {
                // The pasted key carries leading spaces and a line end, which must be tolerated.
                // "wrong" is a well-formed key of another pair, while "nonsense" falls through to
                // plain text that is no key, so the two failures need different messages.
                child<QPlainTextEdit>(dialog, "memKey")
                    ->setPlainText(given == u"pasted"_s  ? u"  "_s + keys.secretKey + u"\r\n"_s
                                   : given == u"wrong"_s ? AgeFile::GenerateKeyPair().secretKey
                                                         : u"secret"_s);
            }
            return int(QDialog::Accepted);
        };
        script->confirmAnswers << true;
        int ends = 0;
        TfrmDatabaseRestore window;
        // Replaces ending the program with a counter, so a successful restore does not take the
        // test run down with it.
        window.setEndProgram([&] { ++ends; });
        window.show();
        child<QLineEdit>(window, "edtPath")->setText(saved);
        click(window, "btnRestore");
        // One entry means the key was asked for once: a wrong key ends the attempt instead of
        // prompting again.
        QCOMPARE(asked, QStringList{u"TfrmBackupUnlock"_s});
        QCOMPARE(ends, restored ? 1 : 0);
        // For "cancel", restored is false, so the room list must still be empty; for "pasted" it
        // must hold the room again.
        QCOMPARE(fixture->queryRaw(u"SELECT RoomNo FROM tb_Room"_s).isEmpty(), !restored);
        if (!restored)
            QVERIFY2(child<QLabel>(window, "lblMsg")->text().contains(status),
                     qPrintable(child<QLabel>(window, "lblMsg")->text()));
    }

    void backupWindowSaysWhetherBackupsAreEncrypted() {
        TfrmDatabaseBackup window;
        window.show();
        QVERIFY(child<QLabel>(window, "lblEncryption")->text().contains(u"备份没有加密"_s));
        // The setting changes while the window is hidden, so the notice must be refreshed on each
        // showing, not just at construction.
        window.hide();
        QVERIFY(Settings::Write(Settings::BackupRecipient, AgeFile::GenerateKeyPair().recipient));
        window.show();
        QVERIFY(child<QLabel>(window, "lblEncryption")->text().startsWith(u"备份已加密"_s));
    }

    void passphraseBackupFromTheWindow_data() {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("done");
        QTest::newRow("typed twice") << u"交接 2026"_s << u"交接 2026"_s << true;
        QTest::newRow("mismatch") << u"交接 2026"_s << u"交接 2025"_s << false;
        // Two empty fields match each other, so comparing them is not enough to refuse this case.
        QTest::newRow("empty") << QString() << QString() << false;
    }
    void passphraseBackupFromTheWindow() {
        QFETCH(QString, passphrase);
        QFETCH(QString, confirm);
        QFETCH(bool, done);
        script->onDialog = [&](QDialog& dialog) {
            child<QLineEdit>(dialog, "edtPassphrase")->setText(passphrase);
            child<QLineEdit>(dialog, "edtConfirm")->setText(confirm);
            return int(QDialog::Accepted);
        };
        TfrmDatabaseBackup window;
        window.show();
        click(window, "btnPassphrase");
        const QString shown = child<QLabel>(window, "lblMsg")->text();
        QVERIFY2(shown.startsWith(done ? u"提示：备份数据成功"_s : u"提示：备份数据失败"_s),
                 qPrintable(shown));
        // Hidden files are counted too, so a leftover dot-file from a failed backup would break
        // the expected zero.
        const QStringList files = QDir(backupFolder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), done ? 1 : 0);
        if (!done)
            return;
        QVERIFY(files.first().endsWith(u".bak.age"_s));
        const QByteArray file = contents(backupFolder + u"/"_s + files.first());
        // An age header is readable text even though the body is encrypted. The scrypt line shows
        // that a passphrase protects the file, and its last field is the work factor as a power of
        // two: 18 means 262144.
        QVERIFY(file.contains("\n-> scrypt ") && file.contains(" 18\n"));
    }
};

// The moc file has to be included because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestBackupKeyWindows)
#include "tst_backupkeywindows.moc"
