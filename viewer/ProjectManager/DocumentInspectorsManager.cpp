/*
 * Keeps six property inspectors and a printable document in step, and stores named layouts of
 * inspector values as XML. An inspector's change signal runs a handler that copies its values into
 * the document; the document's settings signals fill the inspectors again. Handlers that affect
 * the sheet end in pageState, which sends size, scale, grid and visibility for one view and needs
 * a view id above zero to turn it on. The document inspector's signal is split into layout
 * operation, layout selection and view selection. Each layout operation reads the whole file
 * afresh, changes the DOM tree and writes it back.
 */
#include "ProjectManager/DocumentInspectorsManager.h"

#include "Common/BoundedXml.h"
#include "Common/LocalPath.h"
#include "Common/FileReplace.h"
#include "Common/StartupFile.h"
#include "Documents/Document.h"
#include "Settings/ListEntries.h"
#include "Settings/ViewerState.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {
// A layouts file nests five levels (root, layout, group, value, colour or font part) and a
// layout takes about 2 KB: anything deeper or larger was never written by us, and the DOM
// parser's time grows with the square of the depth.
constexpr int kMaxLayoutsDepth = 8;
// Counted in qint64 bytes: 16 * 1024 * 1024 is 16777216, so at about 2 KB a layout the limit
// leaves room for roughly 8000 layouts.
constexpr qint64 kMaxLayoutsFileBytes = 16 * 1024 * 1024;

// Used both for the file on disk and for the trial document in layoutNameProblem, so a name is
// tested under the same depth and document type rules that will later apply to the file.
bool layoutsParse(const QByteArray& bytes, QDomDocument& doc, QString& error)
{
    const BoundedXml::Reading read = BoundedXml::parse(bytes, kMaxLayoutsDepth, BoundedXml::DocumentType::BareOnly, doc);
    error = read.text;
    return read.ok();
}
} // namespace

// The initialiser of documentInspector calls getDocLayoutsListFromFile on this half-built object,
// so that path may use only members declared above the inspectors. It can also touch the disk: a
// missing layouts file is created here, and a bad one is set aside.
DocumentInspectorsManager::DocumentInspectorsManager(Document* doc, const QString& directory,
                                                     IDocumentLayoutDialogs& answers, ListEntries* cloudList,
                                                     ListEntries* downloadList, QObject* parent)
    : QObject(parent),
      xmlRootName(QStringLiteral("Document_layouts")),
      docLayoutsFileName(QStringLiteral("docLayouts.xml")),
      dataDirectory(directory),
      dialogs(answers),
      documentInspector(getDocLayoutsListFromFile()),
      verticalGridInspector(VERTICAL_GRID),
      horizontalGridInspector(HORIZONTAL_GRID),
      document(doc),
      clouds(cloudList),
      downloads(downloadList)
{
    // Either list may be null and is then skipped; hasPointData makes the same allowance.
    for (ListEntries* list : {clouds, downloads})
        if (list)
            connect(list, &ListEntries::countChanged, this, &DocumentInspectorsManager::lasFileRemoved);
    if (document) {
        connect(document, &Document::pageSettingsChanged, this, &DocumentInspectorsManager::updatePageSettings);
        connect(document, &Document::itemsSettingsChanged, this, &DocumentInspectorsManager::updateItemsSettings);
        connect(document, &Document::gridSettingsChanged, this, &DocumentInspectorsManager::updateGridSettings);
        connect(document, &Document::disableDocument, this, &DocumentInspectorsManager::disableDocument);
    }
    // qOverload<> picks the ValueChanged signal without arguments. The connections are made only
    // now, so a change signalled while the inspectors were being built does not reach the
    // handlers.
    const auto on = [this](PropertyInspector& inspector, void (DocumentInspectorsManager::*handler)()) {
        connect(&inspector, qOverload<>(&PropertyInspector::ValueChanged), this, handler);
    };
    on(documentInspector, &DocumentInspectorsManager::documentInspectorValueChanged);
    on(pagePropertyInspector, &DocumentInspectorsManager::pageInspectorValueChanged);
    on(itemsInspector, &DocumentInspectorsManager::itemsInspectorValueChanged);
    on(gridInspector, &DocumentInspectorsManager::gridInspectorValueChanged);
    on(horizontalGridInspector, &DocumentInspectorsManager::horizontalGridInspectorValueChanged);
    on(verticalGridInspector, &DocumentInspectorsManager::verticalGridInspectorValueChanged);
    if (document) {
        connect(document, &Document::activeExternalCoords, &verticalGridInspector,
                &OrientedGridInspector::enableExternalCoords);
        connect(document, &Document::deactiveExternalCoords, &verticalGridInspector,
                &OrientedGridInspector::disableExternalCoords);
    }
    // Has to stay last: while this is false, tell() puts its message off to the event loop instead
    // of opening a box in the middle of construction.
    constructed = true;
}

DocumentInspectorsManager::~DocumentInspectorsManager() = default;

// --- visibility and showing ---

void DocumentInspectorsManager::updateViews(QMap<int, QString> views)
{
    documentInspector.updateViews(views);
}

// Resets all six inspectors, the document inspector included, whereas loadLayoutFromFile fills
// only the five that hold layout values.
void DocumentInspectorsManager::setDefaultLayout()
{
    documentInspector.setDefaultParameters();
    pagePropertyInspector.setDefaultParameters();
    itemsInspector.setDefaultParameters();
    gridInspector.setDefaultParameters();
    horizontalGridInspector.setDefaultParameters();
    verticalGridInspector.setDefaultParameters();
}

void DocumentInspectorsManager::setDocumentVisibility(bool visible)
{
    documentInspector.setDocumentVisibility(visible);
}

// Goes straight to the document and needs no chosen view, unlike the grid flag, which travels as
// an argument of pageState.
void DocumentInspectorsManager::setItemsVisibility(bool visible)
{
    areItemsVisible = visible;
    if (document)
        document->setItemsVisibility(visible);
}

// With no view chosen only the flag is stored; the next pageState call carries it to the document.
void DocumentInspectorsManager::setGridVisibility(bool visible)
{
    isGridVisible = visible;
    if (viewChosen())
        pageState(true, documentInspector.getViewId());
}

bool DocumentInspectorsManager::getDocumentVisibility() const
{
    // Before the first view list the inspector answers 0, which is no view either.
    return viewChosen();
}

// Zero and negative ids both mean that no view is chosen, so callers must not test for -1 alone.
bool DocumentInspectorsManager::viewChosen() const
{
    return documentInspector.getViewId() > 0;
}

bool DocumentInspectorsManager::isPropertyInspectorWidgetVisible() const
{
    return documentInspector.IsPropertyInspectorWidgetVisible();
}

void DocumentInspectorsManager::showEmptyInspector(bool)
{
    emit emptyInspectorRequested();
}

namespace {
void showInspector(PropertyInspector& inspector, bool activate)
{
    if (activate)
        inspector.ShowAndActivate();
    else
        inspector.Show();
}
} // namespace

void DocumentInspectorsManager::showDocumentInspector(bool activate) { showInspector(documentInspector, activate); }
void DocumentInspectorsManager::showPageInspector(bool activate) { showInspector(pagePropertyInspector, activate); }
void DocumentInspectorsManager::showItemsInspector(bool activate) { showInspector(itemsInspector, activate); }
void DocumentInspectorsManager::showGridInspector(bool activate) { showInspector(gridInspector, activate); }
// The unit is read from appstate at each showing, so a unit changed since the last time is picked
// up before the inspector appears.
void DocumentInspectorsManager::showHorizontalGridInspector(bool activate)
{
    horizontalGridInspector.showUnit(appstate.coordInfo.linearUnit());
    showInspector(horizontalGridInspector, activate);
}
void DocumentInspectorsManager::showVerticalGridInspector(bool activate)
{
    verticalGridInspector.showUnit(appstate.coordInfo.linearUnit());
    showInspector(verticalGridInspector, activate);
}

// --- the document ---

void DocumentInspectorsManager::pageState(bool on, int viewId)
{
    if (!document)
        return;
    document->documentState(on, viewId, pagePropertyInspector.getPageWidthInCm(),
                            pagePropertyInspector.getPageHeightInCm(), pagePropertyInspector.getScale(),
                            horizontalGridInspector.getGridSpace(), verticalGridInspector.getGridSpace(),
                            isGridVisible, pagePropertyInspector.getPointSizeInMm());
}

// One entry in either list is enough, and a null list counts as empty. With no clouds and one
// download the answer is true.
bool DocumentInspectorsManager::hasPointData() const
{
    return (clouds && clouds->count() > 0) || (downloads && downloads->count() > 0);
}

void DocumentInspectorsManager::pageInspectorValueChanged()
{
    if (!viewChosen() || !document)
        return;
    pageState(true, documentInspector.getViewId());
    document->setBackgroundColor(pagePropertyInspector.getBackgroundColor());
}

// Needs a document but no chosen view, so item colours, widths and fonts are handed over even
// while the sheet is off.
void DocumentInspectorsManager::itemsInspectorValueChanged()
{
    if (!document)
        return;
    document->setElementColor(itemsInspector.getLineColor());
    document->setMeasureLineWidth(itemsInspector.getLineWidth());
    document->setTextElementColor(itemsInspector.getTextColor(), itemsInspector.getTextBackgroundColor());
    // The grid setter takes both directions in one call, so both inspectors are read even though
    // neither of them changed here.
    document->getGridManager().setDecimalPlacesGrid(verticalGridInspector.getDecimalPlaces(),
                                                    horizontalGridInspector.getDecimalPlaces());
    document->setDecimalPlacesMeasure(itemsInspector.getDecimalPlaces());
    document->setElementsFont(itemsInspector.getTextFont());
    document->setElementsHighlight(itemsInspector.getHighlightColor());
    document->setTextMask(itemsInspector.getTextMask());
}

void DocumentInspectorsManager::gridInspectorValueChanged()
{
    if (!document)
        return;
    DocumentGridManager& grid = document->getGridManager();
    grid.setGridFont(gridInspector.getTextFont());
    grid.setGridTextColor(gridInspector.getTextColor(), gridInspector.getTextBackgroundColor());
    grid.setGridColor(gridInspector.getLinesColor());
    // The font and colours above are set in any case; only the sheet update and the signal depend
    // on a chosen view.
    if (viewChosen()) {
        pageState(true, documentInspector.getViewId());
        emit changesInPM();
    }
}

// The label interval goes to setIntervalVertical while the margins go to the horizontal offset;
// the handler for the vertical inspector is the mirror image. Keep the two in step when changing
// either.
void DocumentInspectorsManager::horizontalGridInspectorValueChanged()
{
    if (!document)
        return;
    DocumentGridManager& grid = document->getGridManager();
    grid.setIntervalVertical(horizontalGridInspector.getLabelInterval());
    grid.setCurrentGridOffsetHorizontal(horizontalGridInspector.getMarginLeftInMM(),
                                        horizontalGridInspector.getMarginRightInMM());
    grid.setDecimalPlacesGrid(verticalGridInspector.getDecimalPlaces(), horizontalGridInspector.getDecimalPlaces());
    document->setDecimalPlacesMeasure(itemsInspector.getDecimalPlaces());
    if (viewChosen())
        pageState(true, documentInspector.getViewId());
}

void DocumentInspectorsManager::verticalGridInspectorValueChanged()
{
    if (!document)
        return;
    DocumentGridManager& grid = document->getGridManager();
    grid.setIntervalHorizontal(verticalGridInspector.getLabelInterval());
    grid.setCurrentGridOffsetVertical(verticalGridInspector.getMarginUpInMM(), verticalGridInspector.getMarginDownInMM());
    grid.setDecimalPlacesGrid(verticalGridInspector.getDecimalPlaces(), horizontalGridInspector.getDecimalPlaces());
    document->setDecimalPlacesMeasure(itemsInspector.getDecimalPlaces());
    // Two cases only: RELATIVE_COORDS gives RelativeCoords, and any other grid type gives
    // ExternalCoords.
    document->setGridType(verticalGridInspector.getGridType() == RELATIVE_COORDS ? RelativeCoords : ExternalCoords);
    if (viewChosen())
        pageState(true, documentInspector.getViewId());
}

// One signal serves three causes, so the inspector is asked which came last. Whatever is neither a
// layout operation nor a layout selection is taken as a view change, and viewSelection drops it if
// the id is the same.
void DocumentInspectorsManager::documentInspectorValueChanged()
{
    if (documentInspector.lastValueChangeWasLayoutOperation())
        layoutOperation(documentInspector.getLastLayoutOperationId());
    else if (documentInspector.lastValueChangeWasLayoutSelection())
        layoutSelection();
    else
        viewSelection();
}

// Moves the sheet from lastViewId to the view now chosen. Going from view 3 to view 5 turns 3 off,
// stores 5, turns 5 on and then sends all inspector values. Going from 5 to 0 turns 5 off and
// turns nothing on, but the item and grid values are still sent.
void DocumentInspectorsManager::viewSelection()
{
    const int id = documentInspector.getViewId();
    if (id == lastViewId)
        return;
    // The old view is turned off before lastViewId is overwritten, since afterwards its id would
    // be lost. The initial -1 and a stored 0 have no sheet to turn off.
    if (lastViewId > 0)
        pageState(false, lastViewId);
    lastViewId = id;
    if (id > 0) {
        if (!hasPointData()) {
            documentInspector.setDocumentVisibility(false);
            // Forgets the refused view. If its id were kept, choosing the same view again after
            // loading a cloud would stop at the equality test above.
            lastViewId = -1;
            dialogs.information(tr("Information"), tr("Document requires at least one point cloud file attached."));
            emit changesInPM();
            return;
        }
        pageState(true, id);
    }
    // The handlers are called directly because a view change alone does not alter these
    // inspectors, so none of them would signal. They test viewChosen() themselves, which makes
    // this right for id 0 too.
    pageInspectorValueChanged();
    itemsInspectorValueChanged();
    gridInspectorValueChanged();
    horizontalGridInspectorValueChanged();
    verticalGridInspectorValueChanged();
    // Needed although the grid handler emits the same signal: that one stays silent when no view
    // is chosen. With a view chosen, listeners hear it twice.
    emit changesInPM();
}

// --- document to inspectors ---

void DocumentInspectorsManager::updatePageSettings(PageSettings settings)
{
    // The page values go in before the view id, so that if setting the id raises a change,
    // pageState already reads the new size and scale. A disabled page leaves the chosen view as it
    // is.
    pagePropertyInspector.setParameters(settings);
    if (settings.enabled)
        documentInspector.setViewId(settings.viewId);
}

void DocumentInspectorsManager::updateItemsSettings(ItemsSettings settings)
{
    itemsInspector.setParameters(settings);
}

// One settings structure feeds three inspectors, each of which receives the whole of it.
void DocumentInspectorsManager::updateGridSettings(GridSettings settings)
{
    gridInspector.setParameters(settings);
    verticalGridInspector.setParameters(settings);
    horizontalGridInspector.setParameters(settings);
}

// Runs on every count change in either list, growth included, and hides the sheet only once both
// are empty. Removing the last cloud while a download remains changes nothing.
void DocumentInspectorsManager::lasFileRemoved()
{
    if (!hasPointData())
        setDocumentVisibility(false);
}

void DocumentInspectorsManager::disableDocument()
{
    setDocumentVisibility(false);
    emit changesInPM();
}

// --- layouts ---

void DocumentInspectorsManager::layoutOperation(int id)
{
    switch (id) {
    case DocumentInspector::SAVE_LAYOUT: saveOperation(); break;
    case DocumentInspector::SAVE_LAYOUT_AS: saveAsOperation(); break;
    case DocumentInspector::DELETE_LAYOUT: deleteOperation(); break;
    default: break;
    }
}

// The default layout is not looked up in the file; its name stands for the inspectors' built-in
// values.
void DocumentInspectorsManager::layoutSelection()
{
    const QString name = documentInspector.getActiveLayoutName();
    if (name == documentInspector.defaultLayoutName)
        setDefaultLayout();
    else
        loadLayoutFromFile(name);
}

void DocumentInspectorsManager::saveOperation()
{
    const QString name = documentInspector.getActiveLayoutName();
    // The default layout cannot be overwritten, so saving it turns into a request for a new name.
    if (name == documentInspector.defaultLayoutName) {
        saveAsOperation();
        return;
    }
    // The name is added to the inspector's list only after the file was written, so a failed save
    // does not offer a layout that is not stored.
    if (saveLayoutToFile(name))
        documentInspector.addLayoutAndSetActive(name);
}

void DocumentInspectorsManager::saveAsOperation()
{
    const QString name = getLayoutNameFromUser();
    if (name.isEmpty())
        return;
    const QDomDocument doc = loadDocLayoutsXmlFromFile();
    // The question is asked only if the name is taken, and a No leaves the stored layout
    // untouched. This document serves the check alone; saveLayoutToFile reads the file again.
    if (xmlElementHasChildWithName(doc.documentElement(), name)
        && !dialogs.question(tr("Warning"), tr("Layout with specified name already exist. Do you want to overwrite it?")))
        return;
    if (saveLayoutToFile(name))
        documentInspector.addLayoutAndSetActive(name);
}

void DocumentInspectorsManager::deleteOperation()
{
    const QString name = documentInspector.getActiveLayoutName();
    if (name == documentInspector.defaultLayoutName) {
        dialogs.information(tr("Information"), tr("Cannot delete default layout"));
        return;
    }
    documentInspector.removeLayout(name);
    deleteLayoutFromFile(name);
}

bool DocumentInspectorsManager::isPolishCharacter(QChar c)
{
    return QStringLiteral("\u0105\u0119\u00f3\u0142\u0144\u0107\u017c\u017a\u015b").contains(c);
}

// Tests run in order and the first failure gives the message: "a b" is refused for its space,
// "1ab" for its first character, "a:b" for the colon. An empty name slips through the loops and is
// caught by isEmpty(), which must stay ahead of the at(0) calls.
QString DocumentInspectorsManager::layoutNameProblem(const QString& name) const
{
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
        return tr("Layout name cannot contain square brackets");
    for (QChar c : name)
        if (c.isSpace())
            return tr("Layout name cannot contain white spaces");
    if (name == documentInspector.defaultLayoutName)
        return tr("Layout name cannot be 'Default'");
    if (name.isEmpty() || !name.at(0).isLetter())
        return tr("Layout name has to start with a letter");
    if (isPolishCharacter(name.at(0)))
        return tr("Layout name cannot start with polish character");
    // The name is the layout's element name: letters, digits, '-', '.' and '_' only.
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('_'))
            return tr("Layout name can hold only letters, digits, '-', '.' and '_'");
    // Not every letter or digit may stand in an XML name (superscripts, fractions, Roman
    // numerals...): the name must come back from the file as it went in.
    QDomDocument probe = prepareDocLayoutsXmlFile();
    // A trial run in memory: the name becomes an element, is written with the same indent as the
    // real file, parsed back and compared. The file on disk is not touched.
    probe.documentElement().appendChild(probe.createElement(name));
    QDomDocument back;
    QString error;
    if (!layoutsParse(probe.toByteArray(1), back, error)
        || back.documentElement().firstChildElement().tagName() != name)
        return tr("Layout name '%1' cannot be stored in the layouts file: use other letters").arg(name);
    return {};
}

// Asks again until the name is accepted or the prompt returns nothing. An empty entry therefore
// counts as cancelling and brings no message.
QString DocumentInspectorsManager::getLayoutNameFromUser()
{
    for (;;) {
        const QString name = dialogs.askLayoutName();
        if (name.isEmpty())
            return {};
        const QString problem = layoutNameProblem(name);
        if (problem.isEmpty())
            return name;
        dialogs.information(tr("Information"), problem);
    }
}

// Matches the whole tag name with regard to case, so "Plan" and "plan" are two separate layouts.
bool DocumentInspectorsManager::xmlElementHasChildWithName(const QDomElement& root, const QString& name)
{
    return !root.firstChildElement(name).isNull();
}

// Replaces the layout or adds it, always at the end: with A, B, C in the file, saving A leaves B,
// C, A. QDom nodes are handles to shared data, so changes made through root show up in doc.
bool DocumentInspectorsManager::saveLayoutToFile(const QString& name)
{
    QDomDocument doc = loadDocLayoutsXmlFromFile();
    QDomElement root = doc.documentElement();
    const QDomElement old = root.firstChildElement(name);
    // Without this there would be two elements of the same name, and loading, which takes the
    // first, would go on returning the old values.
    if (!old.isNull())
        root.removeChild(old);
    QDomElement layout = doc.createElement(name);
    root.appendChild(layout);
    layout.appendChild(pagePropertyInspector.getXmlElement(doc));
    layout.appendChild(itemsInspector.getXmlElement(doc));
    layout.appendChild(gridInspector.getXmlElement(doc));
    layout.appendChild(verticalGridInspector.getXmlElement(doc));
    layout.appendChild(horizontalGridInspector.getXmlElement(doc));
    return saveDocLayoutsXmlToFile(doc);
}

void DocumentInspectorsManager::loadLayoutFromFile(const QString& name)
{
    bool movedAside = false;
    const QDomDocument doc = loadDocLayoutsXmlFromFile(&movedAside);
    QDomElement layout = doc.documentElement().firstChildElement(name);
    // Never the empty values of a layout that is not there: the inspectors keep theirs.
    if (layout.isNull()) {
        // If the file had to be set aside, the loader has already told the user, and a second box
        // about the missing layout would only confuse.
        if (!movedAside)
            dialogs.information(tr("Information"),
                                tr("The layout %1 is not in the layouts file %2; nothing was changed.")
                                    .arg(name, QDir::toNativeSeparators(layoutsFilePath())));
        return;
    }
    pagePropertyInspector.readFromXml(layout);
    itemsInspector.readFromXml(layout);
    gridInspector.readFromXml(layout);
    verticalGridInspector.readFromXml(layout);
    horizontalGridInspector.readFromXml(layout);
}

// A layout that is not in the file counts as deleted: the result is true and nothing is written.
bool DocumentInspectorsManager::deleteLayoutFromFile(const QString& name)
{
    QDomDocument doc = loadDocLayoutsXmlFromFile();
    QDomElement root = doc.documentElement();
    const QDomElement old = root.firstChildElement(name);
    if (old.isNull())
        return true;
    root.removeChild(old);
    return saveDocLayoutsXmlToFile(doc);
}

QStringList DocumentInspectorsManager::getDocLayoutsListFromFile()
{
    QStringList names;
    const QDomDocument doc = loadDocLayoutsXmlFromFile();
    // Walks elements only, so comments and stray text between layouts do not turn into names.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

QString DocumentInspectorsManager::layoutsFilePath() const
{
    return dataDirectory + QLatin1Char('/') + docLayoutsFileName;
}

// The root element is required: without it documentElement() would be null, and layouts appended
// to it would be lost without an error.
QDomDocument DocumentInspectorsManager::prepareDocLayoutsXmlFile() const
{
    QDomDocument doc;
    doc.appendChild(doc.createElement(xmlRootName));
    return doc;
}

// Reports a failure to the user itself, so callers only need the result to decide whether to go
// on.
bool DocumentInspectorsManager::saveDocLayoutsXmlToFile(const QDomDocument& doc)
{
    QString why;
    if (!FileReplace::writeBytes(layoutsFilePath(), doc.toByteArray(1), &why)) {
        qDebug() << "cannot open " << layoutsFilePath() << " file to write";
        dialogs.information(tr("Information"), tr("The layouts file %1 could not be written: %2")
                                                   .arg(QDir::toNativeSeparators(layoutsFilePath()), why));
        return false;
    }
    return true;
}

// Returns a document with the right root element in every case, so callers can use
// documentElement() unchecked. A missing file is a normal first start: it is created and
// movedAside stays false.
QDomDocument DocumentInspectorsManager::loadDocLayoutsXmlFromFile(bool* movedAside)
{
    if (movedAside)
        *movedAside = false;
    const QString path = layoutsFilePath();
    const StartupFile::Content content = StartupFile::read(path, kMaxLayoutsFileBytes);
    if (content.outcome == StartupFile::Outcome::Missing) {
        qDebug() << "no xml layouts file, creating new one";
        const QDomDocument empty = prepareDocLayoutsXmlFile();
        saveDocLayoutsXmlToFile(empty);
        return empty;
    }
    QDomDocument doc;
    // Starts with the reason the read failed; if the bytes were read, the parser's text or the
    // root element message replaces it. setAside below receives whichever applies.
    QString error = content.problem;
    bool parsed = false;
    if (content.outcome == StartupFile::Outcome::Read) {
        parsed = layoutsParse(content.bytes, doc, error);
        // Well-formed XML with another root is treated like a damaged file, since its children
        // would otherwise be listed as layouts.
        if (parsed && doc.documentElement().tagName() != xmlRootName) {
            error = tr("its root element is not %1").arg(xmlRootName);
            parsed = false;
        }
    }
    if (parsed)
        return doc;
    // Kept for the user to look at; a fresh empty file takes its place, unless what is there
    // is no regular file (a pipe, a device), which is left alone.
    const QString said = StartupFile::setAside(path, error);
    // Set even if the file could not be moved and still stands at its path. To the caller it means
    // that the user is being told about the file.
    if (movedAside)
        *movedAside = true;
    const QDomDocument empty = prepareDocLayoutsXmlFile();
    // Checked after setAside: if something is still at the path, writing would replace it, so the
    // empty document stays in memory only.
    if (LocalPath::exists(path)) {
        tell(said + QLatin1Char(' ') + tr("Its layouts are not offered."));
        return empty;
    }
    tell(said + QLatin1Char(' ') + tr("An empty layouts file was started."));
    saveDocLayoutsXmlToFile(empty);
    return empty;
}

// The delayed box holds its own copy of the text, and having this as the timer's context drops the
// call if the manager is destroyed first.
void DocumentInspectorsManager::tell(const QString& text)
{
    // While the window is still being built the box waits for the event loop.
    if (constructed)
        dialogs.information(tr("Information"), text);
    else
        QTimer::singleShot(0, this, [this, text] { dialogs.information(tr("Information"), text); });
}
