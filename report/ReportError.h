#pragma once
// The report engine's errors: a template or picture it cannot read, a report it refuses to build.
// They reach the general error display like every loader error of the program.
#include "core/AppErrors.h"

namespace report {

class EReportError : public EFileError {
public:
    using EFileError::EFileError;
    QString className() const override { return QStringLiteral("EReportError"); }
};

// The clerk cancelled building a report; nothing of that build is kept.
class EReportCancelled : public EReportError {
public:
    EReportCancelled() : EReportError(QStringLiteral("已取消生成报表。")) {}
    QString className() const override { return QStringLiteral("EReportCancelled"); }
};

} // namespace report
