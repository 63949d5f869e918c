#pragma once
// The document's collaborators for its headless tests: real views over the views' test
// stage, a view manager over them that records redraws and exports, the tools' context for
// locks, boxes and repaints, answered dialogs, and coordinates with a global origin.
#include "../FunctionStack/ToolTestSupport.h"
#include "../Views/ViewTestSupport.h"

#include "Documents/DocItems/DocView.h"
#include "Documents/Document.h"
#include "Documents/IDocumentDialogs.h"
#include "Views/ViewManager.h"

#include <QMap>

#include <gtest/gtest.h>

class FakeDocViewManager : public ViewManager {
public:
    struct Export {
        QString name;
        int viewId;
        SDoubleRect rect;
        double pixelSize;
        double mmPixelSize;
    };
    bool getViewDisplayModes(int, int&, int&) const override { return false; }
    void requestFullRender(int viewportId, bool) override { calls << QStringLiteral("render %1").arg(viewportId); }
    void requestFullRenderAllViews(bool) override { calls << QStringLiteral("renderAll"); }
    void forceRenderingEngineRepaint() override { calls << QStringLiteral("repaint"); }
    void updateModels() override {}
    int getPointsRenderLimit(int) const override { return 0; }
    ViewPtr getView(int viewId) const override { return views.value(viewId); }
    ViewPtr getLastDataPointView() const override { return {}; }
    void setCursor(ViewCursor) override {}
    void beginHiResRendering(const QString& name, int viewId, const SDoubleRect& rect, double pixelSize,
                             double mmPixelSize, QObject*, const char*) override
    {
        exports << Export{name, viewId, rect, pixelSize, mmPixelSize};
    }
    bool isHiResRenderingInProgress() const override { return hiRes; }

    QMap<int, ViewPtr> views;
    QStringList calls;
    QList<Export> exports;
    bool hiRes = false;
};

class FakeDocDialogs : public IDocumentDialogs {
public:
    bool askOkCancel(const QString& title, const QString& text) override
    {
        questions << title + "|" + text;
        return ok;
    }
    QString saveFileName(const QString& title, const QString&, const QString& filters, QString& selected) override
    {
        titles << title + "|" + filters;
        selected = filter;
        return fileName;
    }
    bool ok = true;
    QString fileName;
    QString filter;
    QStringList questions;
    QStringList titles;
};

// Plain conversions with a global origin.
class OriginCoords : public PlainDocCoords {
public:
    CVector3d globalOrigin() const override { return origin; }
    double profileShiftOnZ(int) const override { return 0.0; }
    CVector3d origin;
};

// A document over one orthographic top view (id 1, 400 x 300 pixels, box 0..100 fitted).
struct DocStage {
    DocStage()
    {
        view = views.makeView(Viewport(0, 0, 400, 300, 1, 0));
        manager.views[1] = view;
        document.setCoords(&coords);
        document.setDialogs(&dialogs);
    }
    // The sheet shown in view 1: 20 x 29 cm at 1:500, 10 m grid.
    void show(int viewId = 1, double scale = 500.0)
    {
        document.documentState(true, viewId, 20.0, 29.0, scale, 10.0, 10.0, true, 0.2);
    }

    ViewStage views;
    ViewPtr view;
    FakeContext context;
    FakeDocViewManager manager;
    OriginCoords coords;
    FakeDocDialogs dialogs;
    Document document{manager, &context};
};
