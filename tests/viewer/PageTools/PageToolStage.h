#pragma once
// The page tools' headless stage: a real document over the document tests' stage, shown in
// view 1 and answering the tools as their context's document, a second view without the
// sheet, a text dialog with scripted answers, the start slots, and events sent to the top
// tool at given global points (the pointer and the picked point alike, on a top view).
#include "../Documents/DocumentTestSupport.h"

#include "PageTools/IPageTextEditor.h"
#include "PageTools/PageToolStarts.h"

#include <QCoreApplication>

#include <functional>
#include <optional>

class ScriptedTextEditor : public IPageTextEditor {
public:
    struct Call {
        bool custom;
        ItemsSettings settings;
        QString text;
    };
    std::optional<QString> editPageText(bool custom, const ItemsSettings& settings, const QString& text,
                                        const LiveChanges& live) override
    {
        calls << Call{custom, settings, text};
        return answer ? answer(live) : std::nullopt;
    }
    // What the user does while the dialog is open, and the answer (none: cancelled).
    std::function<std::optional<QString>(const LiveChanges&)> answer;
    QList<Call> calls;
};

struct PageToolStage {
    PageToolStage()
    {
        ctx().sheet = &doc.document;
        ctx().views.views.insert(2, FakeViewPtr::create(2, 400, 300));
        ctx().startStack();
        doc.show();
        QObject::connect(&stack(), &FunctionStack::statusMessageSignal, &stack(),
                         [this](const QString& text) { prompts << text; });
    }
    FakeContext& ctx() { return doc.context; }
    TwoLevelFunctionStack& stack() { return *doc.context.stack; }
    BaseFunctionPtr topTool() const { return doc.context.stack->functionAt(doc.context.stack->size() - 1); }
    template <class Tool>
    QSharedPointer<Tool> top() const
    {
        return topTool().template dynamicCast<Tool>();
    }
    // An event record at a global point of a view: pointer, picked point and camera point.
    FunctionParams at(const CVector3d& g, int viewId = 1, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        FunctionParams p;
        p.viewportId = viewId;
        p.view = ctx().views.views.value(viewId);
        p.globalCoords = p.stableGlobalCoords = g;
        p.cameraCoords = p.view->getCamera().getGlobalToCamera() * g;
        p.keyModifiers = mods;
        return p;
    }
    bool move(const CVector3d& g, int viewId = 1, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return topTool()->dynamicUpdate(at(g, viewId, mods));
    }
    bool press(const CVector3d& g, int viewId = 1) { return topTool()->dataPointBegin(at(g, viewId)); }
    bool click(const CVector3d& g, int viewId = 1)
    {
        move(g, viewId);
        return press(g, viewId);
    }
    bool rpress(const CVector3d& g = {}) { return topTool()->breakPointBegin(at(g)); }
    bool rrelease(const CVector3d& g = {}) { return topTool()->breakPointEnd(at(g)); }
    // A snap answer: the snapped point differs from the pointer.
    bool snap(const CVector3d& pointer, const CVector3d& snapped)
    {
        FunctionParams p = at(pointer);
        p.globalCoords = snapped;
        return topTool()->snap(p);
    }
    const QList<DocItemPtr>& items() const { return doc.document.getItems(); }
    QStringList messages() const { return doc.context.notifier.messageTexts(); }
    DocView docView(int viewId = 1) { return DocView(*ctx().views.views.value(viewId)); }

    DocStage doc;
    ScriptedTextEditor editor;
    PageToolStarts starts{doc.context, editor};
    QStringList prompts;
};

inline void expectNear(const CVector3d& a, const CVector3d& b, double eps = 1e-6)
{
    EXPECT_NEAR(a.m_X, b.m_X, eps);
    EXPECT_NEAR(a.m_Y, b.m_Y, eps);
    EXPECT_NEAR(a.m_Z, b.m_Z, eps);
}
