#pragma once
// The project's one question answered in a test: each question recorded as
// "action|name|text", answered with `yes`. Install it with appstate.project.setAsker (or a
// ProjectModel of the test's own) and take it out again before it goes.
#include "Settings/ProjectModel.h"

#include <QStringList>

class RecordingDiscardAsker : public IDiscardAsker {
public:
    bool yes = false;
    QStringList asked;
    bool askDiscard(DiscardingAction action, const QString& name, const DiscardQuestion& question) override
    {
        asked << QStringLiteral("%1|%2|%3").arg(int(action)).arg(name, question.text);
        return yes;
    }
};
