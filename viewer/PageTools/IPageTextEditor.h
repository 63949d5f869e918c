#pragma once
// How the text tools ask the user for a page item's text: the window runs its modal text
// dialog over the item's custom-settings flag, its settings and its text, reports every
// change while the dialog is open (so the page shows it at once) and answers the accepted
// text, or nothing when the dialog was cancelled. Tests script the answers. GUI thread only.
#include "Documents/DocumentSettings.h"

#include <QString>

#include <functional>
#include <optional>

class IPageTextEditor {
public:
    struct LiveChanges {
        std::function<void(const QString& text)> textChanged;
        std::function<void(bool customSettings, const ItemsSettings& settings)> settingsChanged;
    };

    virtual ~IPageTextEditor() = default;
    virtual std::optional<QString> editPageText(bool customSettings, const ItemsSettings& settings,
                                                const QString& text, const LiveChanges& live) = 0;
};
