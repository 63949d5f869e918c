#pragma once
// The document in the project tree: the inspectors manager, and the Document node put at
// the end of the tree's root groups, told of the views and of a cleared project. The node
// asks for the document tool bar and for its own expansion through the signals here.
// GUI thread only.
#include <QMap>
#include <QObject>
#include <QSharedPointer>

class Document;
class DocumentInspectorsManager;
class DocumentNode;
class IDocumentLayoutDialogs;
class ProjectManagerWidget;

class ProjectDocument : public QObject {
    Q_OBJECT
public:
    ProjectDocument(ProjectManagerWidget& panel, Document& document, IDocumentLayoutDialogs& dialogs,
                    const QString& dataDirectory);
    ~ProjectDocument() override;

    DocumentNode& documentNode() const { return *m_node; }
    DocumentInspectorsManager& manager() const { return *m_manager; }

public slots:
    // A project read shows the sheet: the node is built as by "Add".
    void addDocument();
    // A cleared project.
    void documentRemoved();
    void updateViews(const QMap<int, QString>& views);

signals:
    void documentToolBarRequested(bool show);
    void statusWarning(QString text);

private:
    ProjectManagerWidget& m_panel;
    QSharedPointer<DocumentInspectorsManager> m_manager;
    DocumentNode* m_node = nullptr; // owned by the tree's root
};
