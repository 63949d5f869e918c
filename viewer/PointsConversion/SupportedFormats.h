#pragma once
// The table of file kinds the viewer opens: extension -> entry type and description, and
// the filter strings of the open and save dialogs. One process-wide instance, VtFormats,
// filled during static initialisation and read-only afterwards: any thread may read it.
#include "Settings/DataFileInterfaces.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

struct SupportedFormatItem {
    EntryType type = etUnknown;
    QString ext;   // without the dot, stored as given
    QString dscr;
};

class SupportedFormats {
    Q_DECLARE_TR_FUNCTIONS(SupportedFormats)
public:
    // The 30 rows of the viewer's table, in lookup order.
    SupportedFormats();

    // Appends a row when ext is not empty and type lies in etLAS..etLoaded; else ignores it.
    void Add(EntryType type, QString ext, QString dscr);
    // The first row whose extension equals `extension`, both lower-cased; etUnknown / "".
    EntryType GetType(QString extension) const;
    QString GetDescription(QString extension) const;
    // Combined form: "<prefix>*.a *.b);;"; separate form: "<dscr> (*.a);;" per row.
    QString GetFilterString(EntryType type, bool separateStrings = false) const;

    const QList<SupportedFormatItem>& rows() const { return m_formats; }

private:
    const SupportedFormatItem* find(const QString& extension) const;

    QList<SupportedFormatItem> m_formats;
};

extern const SupportedFormats VtFormats;
