#pragma once
// A temporary program folder for one test: Data/ with the shipped Config.ini, Language/ and
// Template/ files, and a Data.mdb made from schema.sql. AppPaths points at it while the fixture lives.
#include <QString>
#include <QTemporaryDir>

class TestFixture {
public:
    // withDatabase=false leaves Data.mdb out (the "missing database" case).
    explicit TestFixture(bool withDatabase = true);
    ~TestFixture();

    QString programFolder() const { return m_dir.path(); }
    QString dataFolder() const;
    QString databaseFile() const;
    QString configFile() const;

    // Runs SQL directly on the fixture database (setting up rows behind the layer's back).
    void execRaw(const QString& sql) const;
    // First column of every row of a query run directly on the fixture database.
    QStringList queryRaw(const QString& sql) const;

    static QString sourceDir();

    // Writes Data/Language/<name>.ini with `body` (UTF-8) in the current program folder; its path, or
    // "" when it cannot be written.
    static QString WriteLanguageFile(const QString& name, const QString& body);

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
};
