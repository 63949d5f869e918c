/*
 * Lets the display docks run without a renderer or a visible dialog. The views hold real display
 * options and turn each render, repaint or light request into a line of text, so a test changes
 * something in a dock and then compares both the options and the recorded calls. The dialogs take
 * their replies from queues filled beforehand and note what they were asked. An exhausted queue
 * answers like a user who cancels, so a forgotten reply does not block a test. Clear the recorded
 * calls after the setup to see only those of the step under test.
 */
#pragma once
// The display docks' views and dialogs for offscreen tests: views with real display
// options whose render requests are recorded, and dialogs answered from scripts.
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/IDisplayViews.h"
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

// Plays both sides of the options: the docks reach it as their list of views, and the options
// inside it call back to it as their host.
class RecordingViews : public IDisplayViews, public IDisplayOptionsHost {
public:
    explicit RecordingViews(int count = 1)
    {
        for (int id = 1; id <= count; ++id)
            addView(id);
    }
    // The options get a reference to this object, so it must stay where it is while they live.
    // Adding an id that exists replaces its options and invalidates pointers handed out before.
    void addView(int id) { views[id] = std::make_unique<ViewDisplayOptions>(id, *this); }

    QList<int> viewIds() const override
    {
        // The map is sorted by key, so the ids come out ascending whatever the order of adding.
        QList<int> ids;
        for (const auto& view : views)
            ids << view.first;
        return ids;
    }
    ViewDisplayOptions* displayOptions(int viewId) override
    {
        auto it = views.find(viewId);
        // An id that was not added gives null, so callers have to check the result.
        return it == views.end() ? nullptr : it->second.get();
    }
    void requestFullRender(int viewId, bool redrawPreviews) override
    {
        // The flag is written as 1 or 0: a full render of view 1 with its previews reads
        // "render:1:1".
        calls << QStringLiteral("render:%1:%2").arg(viewId).arg(redrawPreviews);
    }
    void requestFullRenderAllViews(bool redrawPreviews) override
    {
        calls << QStringLiteral("renderAll:%1").arg(redrawPreviews);
    }
    void repaint() override { calls << "repaint"; }
    void setLightAngle(double degrees) override { calls << QStringLiteral("angle:%1").arg(degrees); }
    void setLightAzimuth(double degrees) override { calls << QStringLiteral("azimuth:%1").arg(degrees); }
    void setHaircrossEnabled(bool enabled) override { calls << QStringLiteral("haircross:%1").arg(enabled); }
    void setStereoSeparation(double separation) override { calls << QStringLiteral("stereo:%1").arg(separation); }

    // IDisplayOptionsHost
    void forceRenderingEngineRepaint() override { calls << "repaint"; }
    void attachModelProvider(int, const ModelProviderPtr&) override {}
    void detachModelProvider(int, const QString&) override {}
    ModelProviderPtr createModelProvider(const QString&) override { return {}; }

    std::map<int, std::unique_ptr<ViewDisplayOptions>> views;
    QStringList calls;
};

class ScriptedDisplayDialogs : public IDisplayDialogs {
public:
    QColor chooseColor(QWidget*, const QColor& initial, bool withAlpha) override
    {
        asked << QStringLiteral("color:%1:%2").arg(initial.name(QColor::HexArgb)).arg(withAlpha);
        // An empty queue gives an invalid QColor, the same result QColorDialog has on cancel.
        return colors.isEmpty() ? QColor() : colors.takeFirst();
    }
    QString openFile(QWidget*, const QString& title, const QString& directory, const QString&) override
    {
        asked << "open:" + title + ":" + directory;
        // The open, save and directory dialogs share this one queue, so replies must be queued in
        // the order the dialogs will appear.
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString saveFile(QWidget*, const QString& title, const QString&, const QString&, const QString&) override
    {
        asked << "save:" + title;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString chooseDirectory(QWidget*, const QString& title, const QString&) override
    {
        asked << "directory:" + title;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    bool askYesNo(QWidget*, const QString&, const QString& text) override
    {
        asked << "ask:" + text;
        return !answers.isEmpty() && answers.takeFirst();
    }
    void message(QWidget*, MessageKind, const QString& title, const QString& text) override
    {
        messages << title + "|" + text;
    }
    int exec(QDialog& dialog) override
    {
        asked << QString::fromLatin1("exec:") + dialog.metaObject()->className();
        // The hook runs before the result is taken, so it can fill in the dialog, or even queue
        // the result, as a user would before closing it.
        if (onExec)
            onExec(dialog);
        return results.isEmpty() ? int(QDialog::Rejected) : results.takeFirst();
    }

    QList<QColor> colors;
    QStringList files;
    QList<bool> answers;
    QList<int> results;
    QStringList asked;
    QStringList messages;
    std::function<void(QDialog&)> onExec;
};
