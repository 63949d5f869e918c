#include "Commands/detail/CommandParts.h"

#include "Common/INotifier.h"
#include "Common/IViewManager.h"
#include "Common/TypedNumber.h"

#include <QCoreApplication>

namespace CommandParts {

namespace {
constexpr qint64 kLastView = 4;
constexpr qint64 kLargestClass = 65535;
} // namespace

QStringList translatedWords(std::initializer_list<const char*> words)
{
    QStringList texts;
    for (const char* word : words)
        texts << QCoreApplication::translate("Command", word);
    return texts;
}

QString choiceList(const QStringList& words)
{
    return words.join(QLatin1Char('|'));
}

void changeClassVisibility(const QString& text, ClassChange change)
{
    const QStringList fields = text.split(QLatin1Char(';'));
    if (fields.size() < 3)
        return;
    const QStringList viewIds = fields[0].split(QLatin1Char(','));
    const QStringList modes = fields[1].split(QLatin1Char(','));
    const QStringList classIds = fields[2].split(QLatin1Char(','));

    const CommandTargets& targets = commandTargets();
    for (const QString& viewText : viewIds) {
        const auto viewId = storedWhole(viewText, 1, kLastView); // a text that is no view names none
        if (!viewId || !targets.views->hasView(int(*viewId)))
            continue;
        for (const QString& mode : modes) {
            const bool cloud = mode == QLatin1String("C");
            const bool model = mode == QLatin1String("M");
            QSet<quint16> set = cloud ? targets.views->cloudClasses(int(*viewId))
                              : model ? targets.views->modelClasses(int(*viewId))
                                      : QSet<quint16>();
            for (const QString& classText : classIds) {
                // A class code is 16 bits unsigned; a text that is no such number names none.
                const auto code = storedWhole(classText, 0, kLargestClass);
                if (!code)
                    continue;
                const auto id = quint16(*code);
                switch (change) {
                case ClassChange::Hide: set.remove(id); break;
                case ClassChange::Show: set.insert(id); break;
                case ClassChange::Flip:
                    if (!set.remove(id))
                        set.insert(id);
                    break;
                }
            }
            if (cloud)
                targets.views->setCloudClasses(int(*viewId), set);
            else if (model)
                targets.views->setModelClasses(int(*viewId), set);
        }
        targets.viewManager->requestFullRender(int(*viewId), true);
        targets.viewManager->forceRenderingEngineRepaint();
    }
}

void placeMarker(const QString& text, MarkerPlacement kind, bool groupOnly)
{
    const QString defaultGroup = QStringLiteral("Default");
    const QStringList fields = text.split(QLatin1Char(';'));
    QString name;
    QString group = defaultGroup;
    if (groupOnly) {
        if (fields.size() == 1)
            group = fields[0];
    } else {
        name = fields[0];
        if (fields.size() == 2)
            group = fields[1];
    }

    ICommandMarkers* markers = commandTargets().markers;
    if (group != defaultGroup)
        markers->addMarkerGroup(group);
    markers->startPlacement(kind);
    if (!name.isEmpty())
        markers->setFixedName(kind, true, name);
    markers->setGroup(kind, group);
}

std::optional<qint64> storedWhole(const QString& field, qint64 minimum, qint64 maximum, QString* why)
{
    return TypedNumber::readWhole(field, minimum, maximum, why, QLocale::c());
}

std::optional<double> storedReal(const QString& field, QString* why)
{
    const auto v = TypedNumber::read(field, QLocale::c());
    if (!v && why)
        *why = TypedNumber::refusal(field, QLocale::c());
    return v;
}

std::optional<QString> typedFields(const QString& typed, const QList<NumberField>& numbers, QString* why)
{
    QStringList fields = typed.split(QLatin1Char(';'));
    for (const NumberField& n : numbers) {
        if (n.index >= fields.size())
            continue;
        QString& field = fields[n.index];
        if (n.real) {
            const auto v = TypedNumber::read(field);
            if (!v) {
                if (why)
                    *why = TypedNumber::refusal(field);
                return std::nullopt;
            }
            field = QString::number(*v, 'g', QLocale::FloatingPointShortest);
            continue;
        }
        QStringList items = n.list ? field.split(QLatin1Char(',')) : QStringList{field};
        for (QString& item : items) {
            const auto v = TypedNumber::readWhole(item, n.minimum, n.maximum, why);
            if (!v)
                return std::nullopt;
            item = QString::number(*v);
        }
        field = items.join(QLatin1Char(','));
    }
    return fields.join(QLatin1Char(';'));
}

std::optional<QString> typedClassVisibility(const QString& typed, QString* why)
{
    return typedFields(typed, {{0, 1, kLastView, false, true}, {2, 0, kLargestClass, false, true}}, why);
}

void warnWrongParameter(const QString& text)
{
    commandTargets().notifier->showMessage(
        MessageKind::Information, QCoreApplication::translate("Command", "Wrong parameter"), text);
}

} // namespace CommandParts
