#include "Settings/ListEntries.h"

#include <QDir>

#include <cfloat>

ListEntries::ListEntries(QObject* parent)
    : QObject(parent)
{
}

ListEntries::~ListEntries()
{
    qDeleteAll(entries);
}

bool ListEntries::IsOnList(const ListEntry* e) const
{
    return getListEntry(e->Entry()) != nullptr;
}

void ListEntries::ensureIndex() const
{
    if (m_indexed && m_indexedSize == entries.size() && m_indexedRenames == ListEntry::renames())
        return;
    m_rowOf.clear();
    m_rowOfCleaned.clear();
    m_twice = false;
    m_indexed = true;
    reindexFrom(0);
}

void ListEntries::reindexFrom(int first) const
{
    // A path's position set before `first`, or earlier in this pass, is smaller than i: the
    // path is listed twice and the earlier entry keeps it. One at i or past it is where the
    // entry was before those before it left.
    const auto place = [this](QHash<QString, int>& rowOf, const QString& path, int i) {
        const auto at = rowOf.find(path);
        if (at == rowOf.end()) {
            rowOf.insert(path, i);
            return;
        }
        if (*at < i)
            m_twice = true;
        else
            *at = i;
    };
    for (int i = first; i < entries.size(); ++i) {
        place(m_rowOf, entries[i]->Entry(), i);
        place(m_rowOfCleaned, QDir::cleanPath(entries[i]->Entry()), i);
    }
    m_indexedSize = entries.size();
    m_indexedRenames = ListEntry::renames();
}

bool ListEntries::Add(ListEntry* e)
{
    if (ListEntry* listed = getListEntry(e->Entry())) {
        QString ignored;
        listed->Reload(listed->Entry(), ignored);
        return false;
    }
    entries.append(e);
    if (m_indexed) // as getListEntry just left it
        reindexFrom(int(entries.size()) - 1);
    emit countChanged();
    return true;
}

void ListEntries::Remove(int index)
{
    if (index < 0 || index >= entries.size())
        return;
    ensureIndex();
    m_rowOf.remove(entries[index]->Entry());
    m_rowOfCleaned.remove(QDir::cleanPath(entries[index]->Entry()));
    delete entries.takeAt(index);
    if (m_twice)
        m_indexed = false; // a later entry of that path is the first now
    else
        reindexFrom(index);
    emit classSetChanged(GetCurrentClasses());
    emit countChanged();
}

void ListEntries::hideAndRemove(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, int(entries.size()) - 1);
    if (first > last)
        return;
    // Hidden while still listed, as one entry's removal hides it first; then taken out together.
    const QVector<ListEntry*> gone = entries.mid(first, last - first + 1);
    for (ListEntry* entry : gone) {
        if (entry->getVisible() == VS_UNVISIBLE)
            continue;
        entry->setVisible(false);
        emit visibleChanged(entry->Entry(), false);
    }
    entries.remove(first, last - first + 1);
    m_indexed = false;
    qDeleteAll(gone);
    emitMinZ();
    emit classSetChanged(GetCurrentClasses());
    emit countChanged();
}

ListEntry* ListEntries::getListEntry(const QString& e) const
{
    const int i = indexOf(e);
    return i < 0 ? nullptr : entries[i];
}

int ListEntries::indexOf(const QString& e) const
{
    ensureIndex();
    return m_rowOf.value(e, -1);
}

const QVector<ListEntry*> ListEntries::entriesOf(const QString& e) const
{
    if (e.isEmpty())
        return entries;
    ensureIndex();
    if (!m_twice) {
        const int i = m_rowOf.value(e, -1);
        return i < 0 ? QVector<ListEntry*>() : QVector<ListEntry*>{entries[i]};
    }
    QVector<ListEntry*> found;
    for (ListEntry* entry : entries)
        if (entry->Entry() == e)
            found << entry;
    return found;
}

int ListEntries::indexOfCleaned(const QString& cleaned) const
{
    ensureIndex();
    return cleaned.isEmpty() ? -1 : m_rowOfCleaned.value(cleaned, -1);
}

ListEntry* ListEntries::lastEntry(const QString& e) const
{
    ensureIndex();
    if (!m_twice)
        return getListEntry(e);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if ((*it)->Entry() == e)
            return *it;
    return nullptr;
}

QString ListEntries::GetNameAt(int idx) const
{
    return (idx >= 0 && idx < entries.size()) ? entries[idx]->Entry() : QString();
}

bool ListEntries::isVisible(int i) const
{
    return i >= 0 && i < entries.size() && entries[i]->getVisible() != VS_UNVISIBLE;
}

bool ListEntries::isVisible(const QString& e) const
{
    const ListEntry* entry = lastEntry(e);
    return entry && entry->getVisible() != VS_UNVISIBLE;
}

void ListEntries::setVisible(const QString& e)
{
    ListEntry* entry = lastEntry(e);
    if (!entry || entry->getVisible() == VS_VISIBLE)
        return;
    entry->setVisible(true);
    emit visibleChanged(e, true);
    emitMinZ();
}

void ListEntries::setVisible(ListEntry* e)
{
    const QString path = e->Entry();
    setVisible(path);
    emit visibleChanged(path, true);
}

void ListEntries::setVisible(const QStringList& names, bool visible)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        ListEntry* entry = *it;
        if (names.contains(entry->Entry()) && entry->getVisible() == VS_UNVISIBLE) {
            entry->setVisible(visible);
            emit visibleChanged(entry->Entry(), true);
        }
    }
    emitMinZ();
}

void ListEntries::setHidden(const QString& e)
{
    ListEntry* entry = lastEntry(e);
    if (!entry || entry->getVisible() == VS_UNVISIBLE)
        return;
    entry->setVisible(false);
    emit visibleChanged(e, false);
    emitMinZ();
}

void ListEntries::setHidden(ListEntry* e)
{
    const QString path = e->Entry();
    setHidden(path);
    emit visibleChanged(path, false);
}

void ListEntries::setViewEnabled(const QString& e, int viewId, bool enabled)
{
    ListEntry* entry = lastEntry(e);
    if (!entry)
        return;
    const VisibleState state = entry->getVisible();
    if (enabled) {
        if (state == VS_VISIBLE)
            return;
        entry->enableView(viewId);
        SDoubleBBox box;
        if (state == VS_UNVISIBLE && entry->GetBBox(box))
            emit minZChanged(box.m_ZMin);
    } else if (state != VS_UNVISIBLE) {
        entry->disableView(viewId);
    }
}

RasterProviderPtr ListEntries::GetRasterProvider(const QString& e) const
{
    const ListEntry* entry = lastEntry(e);
    return entry ? entry->GetRasterProvider() : RasterProviderPtr();
}

TevStatus ListEntries::ReadFromFile(ListEntry* e, QString& errInfo)
{
    ListEntry* entry = getListEntry(e->Entry());
    return entry ? entry->ReadNativeData(errInfo) : tvSuccess;
}

TevStatus ListEntries::ReadFromCache(ListEntry* e, QString& errInfo)
{
    ListEntry* entry = getListEntry(e->Entry());
    return entry ? entry->ReadNativeDataFromCache(errInfo) : tvSuccess;
}

TevStatus ListEntries::Reload(const QString& e, QString& errInfo)
{
    ListEntry* entry = getListEntry(e);
    return entry ? entry->Reload(e, errInfo) : tvError;
}

quint64 ListEntries::GetPointsNumber(const QString& e) const
{
    quint64 sum = 0;
    for (const ListEntry* entry : entriesOf(e))
        sum += entry->GetPointsNumber();
    return sum;
}

bool ListEntries::GetBBox(SDoubleBBox& bbox, const QString& e) const
{
    SDoubleBBox_init(bbox);
    bool any = false;
    for (const ListEntry* entry : entriesOf(e)) {
        SDoubleBBox box;
        if (entry->GetBBox(box)) {
            SDoubleBBox_SumRange(bbox, box);
            any = true;
        }
    }
    return any;
}

bool ListEntries::GetAutoscale(double& zmin, double& zmax, const QString& e) const
{
    zmin = DBL_MAX;
    zmax = -DBL_MAX;
    bool any = false;
    for (const ListEntry* entry : entriesOf(e))
        if (entry->GetAutoscale(zmin, zmax))
            any = true;
    return any;
}

bool ListEntries::GetIntensityRange(float* minI, float* maxI, const QString& e) const
{
    float lo = 32767.0f;
    float hi = -32768.0f;
    bool any = false;
    for (const ListEntry* entry : entriesOf(e)) {
        float mi = 0.0f;
        float ma = 0.0f;
        if (entry->GetIntensityRange(&mi, &ma)) {
            lo = std::min(lo, mi);
            hi = std::max(hi, ma);
            any = true;
        }
    }
    if (minI)
        *minI = lo;
    if (maxI)
        *maxI = hi;
    return any;
}

bool ListEntries::GetListIntRange(double& min, double& max) const
{
    min = FLT_MAX;
    max = FLT_MIN; // smallest positive float: a cloud of zero intensities still gives max > min
    for (const ListEntry* entry : entries) {
        float mi = 0.0f;
        float ma = 0.0f;
        if (entry->GetIntensityRange(&mi, &ma)) {
            min = std::min(min, double(mi));
            max = std::max(max, double(ma));
        }
    }
    return max > min;
}

bool ListEntries::GetElevationRange(double& min, double& max) const
{
    min = DBL_MAX;
    max = -DBL_MAX;
    for (const ListEntry* entry : entries)
        entry->GetAutoscale(min, max);
    return max > min;
}

QVector<int> ListEntries::GetCurrentClasses() const
{
    QVector<int> classes;
    for (ListEntry* entry : entries) {
        if (entry->hasChanged())
            entry->checkCache();
        for (int c : entry->GetCurrentClasses())
            if (!classes.contains(c))
                classes.append(c);
    }
    return classes;
}

void ListEntries::emitClassesChanged()
{
    emit classSetChanged(GetCurrentClasses());
}

void ListEntries::displayParamsChanged()
{
    for (ListEntry* entry : entries)
        entry->displayParamsChanged();
}

void ListEntries::setChanged(const QString& e, bool changed)
{
    for (ListEntry* entry : entries)
        if (entry->Entry() == e)
            entry->setChanged(changed);
}

bool ListEntries::isAnyLasChangingLocation() const
{
    for (const ListEntry* entry : entries)
        if (entry->isChangingLocation())
            return true;
    return false;
}

void ListEntries::emitMinZ()
{
    double minZ = DBL_MAX;
    bool any = false;
    for (const ListEntry* entry : entries) {
        SDoubleBBox box;
        if (entry->GetBBox(box)) {
            minZ = std::min(minZ, box.m_ZMin);
            any = true;
        }
    }
    emit minZChanged(any ? minZ : 0.0);
}
