#include "Common/ClassificationLog.h"

#include <QDebug>
#include <QString>

Q_LOGGING_CATEGORY(lcClassification, "vexal.classification")

void logClassificationLine(int importance, const std::string& line)
{
    const QString text = QString::fromStdString(line).trimmed();
    // The library marks what its user must read, and says it whatever the message level.
    if (importance == 0 && (text.startsWith(QLatin1String("ERROR")) || text.startsWith(QLatin1String("WARNING"))))
        qWarning().noquote() << text;
    else
        qCDebug(lcClassification).noquote() << text;
}
