/*
 * Creates the inspectors manager and the document's node, appends that node to the project tree
 * and passes later calls on to it. The constructor does all the wiring and uses the panel's model
 * at once, so the panel must have its model by then.
 */
#include "ProjectManager/ProjectDocument.h"

#include "ProjectManager/DocPropertiesNodes/DocumentNodes.h"
#include "ProjectManager/DocumentInspectorsManager.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/treeModel.h"
#include "Settings/ViewerState.h"

#include <QTreeView>

ProjectDocument::ProjectDocument(ProjectManagerWidget& panel, Document& document, IDocumentLayoutDialogs& dialogs,
                                 const QString& dataDirectory)
    : m_panel(panel)
{
    m_manager = QSharedPointer<DocumentInspectorsManager>::create(&document, dataDirectory, dialogs, &appstate.LASfiles,
                                                                 &appstate.srvDownloads);
    treeModel& model = *panel.model();
    node* root = model.getRoot();
    m_node = new DocumentNode(m_manager, root, &model);
    const int row = root->childCount();
    // The insertion is announced before the child is added and closed after it, as Qt's model
    // rules demand; first and last row are equal because one child is appended.
    model.beginInsertChildren(root, row, row);
    root->addChild(m_node);
    model.endInsertChildren();
    connect(m_node, &DocumentNode::documentToolBarRequested, this, &ProjectDocument::documentToolBarRequested);
    connect(m_node, &DocumentNode::statusWarning, this, &ProjectDocument::statusWarning);
    connect(m_node, &DocumentNode::expandRequest, this, [this] {
        // The view is fetched at each request, so without one the request is dropped.
        if (QTreeView* view = m_panel.projectView())
            view->expand(m_panel.model()->indexOf(m_node));
    });
    connect(m_manager.data(), &DocumentInspectorsManager::emptyInspectorRequested, this,
            [this] { m_panel.showEmptyPropertyInspector(); });
}

ProjectDocument::~ProjectDocument() = default;

void ProjectDocument::addDocument()
{
    m_node->addDocument();
}

void ProjectDocument::documentRemoved()
{
    m_node->documentRemoved();
}

void ProjectDocument::updateViews(const QMap<int, QString>& views)
{
    m_panel.model()->viewVisibilityChanged(views);
}
