#pragma once
// One row of the audit trail as the administrator reads it: who, when, what, and the values before and
// after field by field under their captions, a changed field as "old → new".
#include "data/AuditTrail.h"

#include <QString>

namespace AuditDetail {

// The caption a field of the trail's values is shown under; the name itself when it has none.
QString FieldCaption(const QString& field);

// The whole row in lines of text.
QString Describe(const AuditTrail::Entry& entry);

} // namespace AuditDetail
