#pragma once
// How the property editors run their dialogs: a modal dialog of their own, the colour and
// the font choosers. By default the real dialogs; tests install a script that answers at
// once. GUI thread only.
#include <QColor>
#include <QFont>

#include <optional>

class QDialog;
class QWidget;

class IPropertyDialogs {
public:
    virtual ~IPropertyDialogs() = default;
    // Runs the dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int exec(QDialog& dialog) = 0;
    // The chosen value; none when the user cancelled.
    virtual std::optional<QColor> getColor(const QColor& initial, QWidget* parent) = 0;
    virtual std::optional<QFont> getFont(const QFont& initial, QWidget* parent) = 0;
};

namespace PropertyDialogs {
// The installed dialogs, or the real ones.
IPropertyDialogs& current();
// Installs dialogs (not owned); null puts the real ones back.
void install(IPropertyDialogs* dialogs);
} // namespace PropertyDialogs
