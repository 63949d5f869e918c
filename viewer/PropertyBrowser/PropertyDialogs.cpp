/*
 * Forwards the dialog calls to Qt's own dialogs, and keeps one pointer that decides whether those
 * or an installed replacement answer.
 */
#include "PropertyBrowser/PropertyDialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>

namespace {

class RealDialogs : public IPropertyDialogs {
public:
    int exec(QDialog& dialog) override { return dialog.exec(); }
    std::optional<QColor> getColor(const QColor& initial, QWidget* parent) override
    {
        // A cancelled colour dialog returns an invalid colour.
        const QColor c = QColorDialog::getColor(initial, parent, QString(),
                                                QColorDialog::ShowAlphaChannel);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    }
    std::optional<QFont> getFont(const QFont& initial, QWidget* parent) override
    {
        bool ok = false;
        // A font comes back even after a cancel, so only ok tells the two cases apart.
        const QFont f = QFontDialog::getFont(&ok, initial, parent);
        return ok ? std::optional<QFont>(f) : std::nullopt;
    }
};

RealDialogs g_real;
IPropertyDialogs* g_installed = nullptr;

} // namespace

IPropertyDialogs& PropertyDialogs::current()
{
    return g_installed ? *g_installed : g_real;
}

void PropertyDialogs::install(IPropertyDialogs* dialogs)
{
    // Only the pointer is kept, so the object must live until another is installed.
    g_installed = dialogs;
}
