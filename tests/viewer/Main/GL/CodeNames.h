#pragma once
// What a text shown to the user must not hold: where in the code a failure was found (a
// "Class::method", our writer's and pools' class names) or the C++ and system names of memory
// short. Empty when the text holds none, else the first found, for the failure message.
#include <QRegularExpression>
#include <QString>

inline QString codeNameIn(const QString& text)
{
    static const QRegularExpression kCodeNames(QStringLiteral(
        "[A-Za-z_][A-Za-z0-9_]*::[A-Za-z_~][A-Za-z0-9_]*|SafeFileWriter|SafeFileSet|TempFilePool|LASPointsEditor|"
        "CubeCacheWriter|bad_alloc|Bad::alloc|Unknown error|Resource temporarily unavailable"));
    const QRegularExpressionMatch m = kCodeNames.match(text);
    return m.hasMatch() ? m.captured() : QString();
}
