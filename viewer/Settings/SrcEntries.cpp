#include "Settings/SrcEntries.h"

#include <stdexcept>
#include <string>

SrcEntry::SrcEntry(const wmssourcedef& def)
    : lEntry(def.name)
    , lURL(def.url)
    , lSourceName(def.GetNames())
    , lSourceTitle(def.GetTitles())
    , srcDef(def)
    , showWMSinView{{1, true}, {2, true}, {3, true}, {4, true}}
{
}

bool SrcEntry::GetData(wmssourcedef* out) const
{
    if (!out)
        return false;
    *out = srcDef;
    return true;
}

bool SrcEntry::SetData(const wmssourcedef* in)
{
    if (!in)
        return false;
    srcDef = *in;
    if (src)
        src->setBySourceDef(wmssourcedef(srcDef));
    return true;
}

void SrcEntry::ChangeCacheDir(const QString& newDir)
{
    if (src)
        src->ChangeCacheDir(newDir);
}

SrcEntry* SrcEntries::at(int index) const
{
    if (!valid(index))
        throw std::out_of_range("SrcEntries::at - index " + std::to_string(index)
                                + " outside a list of " + std::to_string(entries.size()));
    return entries[index];
}

bool SrcEntries::NameOnList(const QString& e) const
{
    return lastNamed(e) != nullptr;
}

bool SrcEntries::Add(SrcEntry* e)
{
    if (NameOnList(e->Entry()))
        return false;
    entries.append(e);
    emit countChanged();
    return true;
}

void SrcEntries::Remove(const QString& e)
{
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        if (entries[i]->Entry() == e) {
            entries[i]->setVisible(false);
            entries.removeAt(i);
            emit countChanged();
        }
    }
}

QString SrcEntries::GetNameAt(int i) const
{
    return valid(i) ? entries[i]->Entry() : QString();
}

QString SrcEntries::GetURLAt(int i) const
{
    return valid(i) ? entries[i]->URL() : QString();
}

QString SrcEntries::GetSourceAt(int i) const
{
    return valid(i) ? entries[i]->SourceName() : QString();
}

bool SrcEntries::GetDataAt(int i, wmssourcedef* out) const
{
    return valid(i) && entries[i]->GetData(out);
}

bool SrcEntries::SetDataAt(int i, const wmssourcedef* in)
{
    return valid(i) && entries[i]->SetData(in);
}

bool SrcEntries::isVisible(const QString& e) const
{
    const SrcEntry* entry = lastNamed(e);
    return entry && entry->getVisible();
}

bool SrcEntries::isVisible(int i) const
{
    return valid(i) && entries[i]->getVisible();
}

void SrcEntries::setVisible(const QString& e)
{
    SrcEntry* entry = lastNamed(e);
    if (!entry || entry->getVisible())
        return;
    entry->setVisible(true);
    emit visibleChanged(e, true);
}

void SrcEntries::setHidden(const QString& e)
{
    SrcEntry* entry = lastNamed(e);
    if (!entry || !entry->getVisible())
        return;
    entry->setVisible(false);
    emit visibleChanged(e, false);
}

void SrcEntries::holdForHost(const QString& e)
{
    setHidden(e);
    if (SrcEntry* entry = lastNamed(e))
        entry->heldForHost = true;
}

void SrcEntries::ChangeCacheDir(const QString& newDir)
{
    for (SrcEntry* entry : entries)
        entry->ChangeCacheDir(newDir);
}

SrcEntry* SrcEntries::lastNamed(const QString& e) const
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if ((*it)->Entry() == e)
            return *it;
    return nullptr;
}
