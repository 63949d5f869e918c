#include "pointread/TextColumnHeader.h"

#include "pointread/TextPointLine.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TextColumnHeader", text);
}

bool readsAsNumber(std::string_view token)
{
    // As the readers take a value (TextPointLine): a line with one is a line of points.
    double value = 0.0;
    return TextPointLine::toNumber(token, value);
}

std::string_view unquoted(std::string_view token)
{
    if (token.size() >= 2 && (token.front() == '"' || token.front() == '\'') && token.back() == token.front())
        token = token.substr(1, token.size() - 2);
    return token;
}

} // namespace

namespace TextColumnHeader {

QStringList namesOf(const std::vector<std::string_view>& tokens)
{
    QStringList names;
    for (std::string_view token : tokens) {
        if (readsAsNumber(token))
            return {};
        const std::string_view name = unquoted(token);
        names << QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    return names;
}

Verdict judge(const QStringList& names, const std::array<int, 3>& columns, const QString& howRead)
{
    Verdict verdict;
    if (names.isEmpty())
        return verdict;
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    QStringList mismatches;
    int inPlace = 0;
    for (int a = 0; a < 3; ++a) {
        qsizetype named = 0;
        while (named < names.size() && names.at(named).compare(QLatin1String(kAxes[a]), Qt::CaseInsensitive) != 0)
            ++named;
        if (named == names.size())
            named = -1;
        if (named < 0)
            continue;
        if (named == columns[size_t(a)]) {
            ++inPlace;
            continue;
        }
        mismatches << tr("%1 is named in column %2 but read from column %3")
                          .arg(QLatin1String(kAxes[a]))
                          .arg(named + 1)
                          .arg(columns[size_t(a)] + 1);
    }
    const QString listed = names.join(QLatin1String(", "));
    if (!mismatches.isEmpty())
        verdict.refusal = tr("the first line names the columns %1: %2; the columns are read %3")
                              .arg(listed, mismatches.join(QLatin1String(", ")), howRead);
    else if (inPlace < 3 && names.size() >= 3)
        verdict.notice = tr("the first line names the columns %1, but the columns are read %2").arg(listed, howRead);
    return verdict;
}

} // namespace TextColumnHeader
