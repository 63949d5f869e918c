#pragma once
// Ties the printable document to its six inspectors: every inspector change goes into the
// document at once, the document's settings come back into the inspectors after a project
// is read, the sheet is turned on and off for the chosen view, and named layouts (complete
// sets of page, items and grid values) are kept in "docLayouts.xml" in the user's data
// folder. The file is written as UTF-8 through a temporary renamed over it; a file that
// cannot be read, or is deeper or larger than a layouts file can be, is moved aside to
// "docLayouts.xml.bad-<time>" (never deleted) and the user told; a pipe or a device in its
// place is neither read nor written (StartupFile); a name that does not read back from the
// file as written is refused, so no name can make the file unreadable.
// One manager per project tree. GUI thread only.
#include "ProjectManager/PropertyInspectors/DocumentInspectors.h"

#include <QDomDocument>
#include <QObject>

class Document;
class ListEntries;

// The user's side of the layouts: boxes, the Yes/No question and the name prompt.
class IDocumentLayoutDialogs {
public:
    virtual ~IDocumentLayoutDialogs() = default;
    virtual void information(const QString& title, const QString& text) = 0;
    virtual bool question(const QString& title, const QString& text) = 0;
    // Empty when cancelled.
    virtual QString askLayoutName() = 0;
};

class DocumentInspectorsManager : public QObject {
    Q_OBJECT
    // Before the inspectors: the document inspector is built with the file's layout names.
    const QString xmlRootName;
    const QString docLayoutsFileName;
    QString dataDirectory;
    IDocumentLayoutDialogs& dialogs;
    // Before the inspectors: reading the file while they are built may need to say so.
    bool constructed = false;

public:
    // Reads the layout names from `dataDirectory`/docLayouts.xml. The lists are the loaded
    // clouds and downloads (the sheet needs one of them); either may be null.
    DocumentInspectorsManager(Document* document, const QString& dataDirectory, IDocumentLayoutDialogs& dialogs,
                              ListEntries* clouds, ListEntries* downloads, QObject* parent = nullptr);
    ~DocumentInspectorsManager() override;

    void updateViews(QMap<int, QString> views);
    void setDefaultLayout();
    void setDocumentVisibility(bool visible);
    void setItemsVisibility(bool visible);
    void setGridVisibility(bool visible);
    bool getDocumentVisibility() const;
    bool getItemsVisibility() const { return areItemsVisible; }
    bool getGridVisibility() const { return isGridVisible; }
    bool isPropertyInspectorWidgetVisible() const;
    void showEmptyInspector(bool activate = false);
    void showDocumentInspector(bool activate = false);
    void showPageInspector(bool activate = false);
    void showItemsInspector(bool activate = false);
    void showGridInspector(bool activate = false);
    void showHorizontalGridInspector(bool activate = false);
    void showVerticalGridInspector(bool activate = false);

    // The layouts file's path, and the tag names of its layouts in file order.
    QString layoutsFilePath() const;
    QStringList getDocLayoutsListFromFile();
    // The reason the name is refused, or empty for a name that may be used.
    QString layoutNameProblem(const QString& name) const;

    DocumentInspector documentInspector;
    PagePropertyInspector pagePropertyInspector;
    ItemsInspector itemsInspector;
    GridInspector gridInspector;
    OrientedGridInspector verticalGridInspector;
    OrientedGridInspector horizontalGridInspector;

signals:
    void changesInPM();
    // The empty browser should show (a node's own selection behaviour).
    void emptyInspectorRequested();

public slots:
    void lasFileRemoved();
    void updatePageSettings(PageSettings settings);
    void updateItemsSettings(ItemsSettings settings);
    void updateGridSettings(GridSettings settings);
    void disableDocument();

private slots:
    void documentInspectorValueChanged();
    void pageInspectorValueChanged();
    void itemsInspectorValueChanged();
    void gridInspectorValueChanged();
    void horizontalGridInspectorValueChanged();
    void verticalGridInspectorValueChanged();

private:
    void pageState(bool on, int viewId);
    bool viewChosen() const;
    bool hasPointData() const;
    void layoutOperation(int id);
    void layoutSelection();
    void viewSelection();
    void saveOperation();
    void saveAsOperation();
    void deleteOperation();
    bool saveLayoutToFile(const QString& name);
    void loadLayoutFromFile(const QString& name);
    bool deleteLayoutFromFile(const QString& name);
    QString getLayoutNameFromUser();
    static bool isPolishCharacter(QChar c);
    static bool xmlElementHasChildWithName(const QDomElement& root, const QString& name);
    QDomDocument prepareDocLayoutsXmlFile() const;
    bool saveDocLayoutsXmlToFile(const QDomDocument& doc);
    // An unreadable, too deep or too large file is moved aside (and the user told): then
    // `movedAside` is set and an empty document returned.
    QDomDocument loadDocLayoutsXmlFromFile(bool* movedAside = nullptr);
    // A message box now, or once the event loop runs when the manager is being built.
    void tell(const QString& text);

    Document* document;
    ListEntries* clouds;
    ListEntries* downloads;
    int lastViewId = -1;
    bool areItemsVisible = true;
    bool isGridVisible = true;
};
