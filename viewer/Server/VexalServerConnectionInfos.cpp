#include "Server/VexalServerConnectionInfos.h"

bool VexalServerConnectionInfos::Add(VexalServerConnectionInfo* info)
{
    if (NameOnList(info->Entry()))
        return false;
    if (!info->parent())
        info->setParent(this);
    m_records.append(info);
    emit countChanged();
    return true;
}

void VexalServerConnectionInfos::Remove(const QString& name)
{
    for (int i = int(m_records.size()) - 1; i >= 0; --i) {
        if (m_records[i]->Entry() != name)
            continue;
        m_records[i]->setVisible(false);
        emit visibleChanged(name, false);
        const QString key = m_records[i]->secretKey();
        m_records.removeAt(i);
        emit countChanged();
        bool stillUsed = false;
        for (const VexalServerConnectionInfo* r : std::as_const(m_records))
            stillUsed = stillUsed || r->secretKey() == key;
        if (!stillUsed)
            emit loginRemoved(key);
    }
}

bool VexalServerConnectionInfos::NameOnList(const QString& name) const
{
    for (VexalServerConnectionInfo* r : m_records)
        if (r->Entry() == name)
            return true;
    return false;
}

QString VexalServerConnectionInfos::GetNameAt(int index) const
{
    return valid(index) ? m_records[index]->Entry() : QString();
}

bool VexalServerConnectionInfos::GetDataAt(int index, VexalServerConnectionInfo* info) const
{
    if (!valid(index) || !info)
        return false;
    info->copyFrom(*m_records[index]);
    return true;
}

bool VexalServerConnectionInfos::isVisible(int index) const
{
    return valid(index) && m_records[index]->getVisible();
}

void VexalServerConnectionInfos::setVisible(const QString& name)
{
    setFlag(name, true);
}

void VexalServerConnectionInfos::setHidden(const QString& name)
{
    setFlag(name, false);
}

void VexalServerConnectionInfos::setFlag(const QString& name, bool visible)
{
    for (int i = int(m_records.size()) - 1; i >= 0; --i) {
        if (m_records[i]->Entry() != name)
            continue;
        if (m_records[i]->getVisible() != visible) {
            m_records[i]->setVisible(visible);
            emit visibleChanged(name, visible);
        }
        return;
    }
}
