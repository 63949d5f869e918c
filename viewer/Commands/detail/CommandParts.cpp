#include "Commands/detail/CommandParts.h"

#include "Common/INotifier.h"
#include "Common/IViewManager.h"

#include <QCoreApplication>

namespace CommandParts {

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
        const int viewId = viewText.toInt();  // not a number: 0, which no view has
        if (!targets.views->hasView(viewId))
            continue;
        for (const QString& mode : modes) {
            const bool cloud = mode == QLatin1String("C");
            const bool model = mode == QLatin1String("M");
            QSet<quint16> set = cloud ? targets.views->cloudClasses(viewId)
                              : model ? targets.views->modelClasses(viewId)
                                      : QSet<quint16>();
            for (const QString& classText : classIds) {
                // A class code is 16 bits unsigned; a text that is no such number names none.
                bool isCode = false;
                const quint16 id = classText.trimmed().toUShort(&isCode);
                if (!isCode)
                    continue;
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
                targets.views->setCloudClasses(viewId, set);
            else if (model)
                targets.views->setModelClasses(viewId, set);
        }
        targets.viewManager->requestFullRender(viewId, true);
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

void warnWrongParameter(const QString& text)
{
    commandTargets().notifier->showMessage(
        MessageKind::Information, QCoreApplication::translate("Command", "Wrong parameter"), text);
}

} // namespace CommandParts
