#pragma once
// Errors that end the running event handler and reach the general error display.
#include <QString>
#include <stdexcept>

class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
};

// A text that is no number, date or Boolean.
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
    QString className() const override { return QStringLiteral("EConvertError"); }
};

// A failure of the database engine, or a read from a result set that is not open.
class EDatabaseError : public EAppError {
public:
    using EAppError::EAppError;
    QString className() const override { return QStringLiteral("EDatabaseError"); }
};

// A file the program cannot load (a picture it does not know, a broken template).
class EFileError : public EAppError {
public:
    using EAppError::EAppError;
    QString className() const override { return QStringLiteral("EFileError"); }
};
