#pragma once
// Answers the property editors' dialogs at once, as the test scripts them.
#include "PropertyBrowser/PropertyDialogs.h"

#include <QDialog>

#include <functional>

class ScriptedDialogs : public IPropertyDialogs {
public:
    // Gets the dialog to fill in, returns its result; rejects by default.
    std::function<int(QDialog&)> onExec = [](QDialog&) { return int(QDialog::Rejected); };
    std::optional<QColor> color;
    std::optional<QFont> font;
    int runs = 0;

    ScriptedDialogs() { PropertyDialogs::install(this); }
    ~ScriptedDialogs() override { PropertyDialogs::install(nullptr); }

    int exec(QDialog& dialog) override
    {
        ++runs;
        return onExec(dialog);
    }
    std::optional<QColor> getColor(const QColor&, QWidget*) override
    {
        ++runs;
        return color;
    }
    std::optional<QFont> getFont(const QFont&, QWidget*) override
    {
        ++runs;
        return font;
    }
};
