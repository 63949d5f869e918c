/*
 * Builds a view's title bar from two forms in the Qt resources and looks up its buttons by object
 * name. The constructor loads both trees, fills the button pointers, copies the camera's lock
 * states into button properties and applies the style sheet last. A missing form, button or style
 * sheet throws, so a finished bar has no null button.
 */
#include "Views/Window/TitleBar.h"

#include "Views/View.h"

#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QUiLoader>

#include <stdexcept>

namespace {

QWidget* loadForm(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("TitleBar::TitleBar - " + resource.toStdString() + ": cannot open the form");
    QUiLoader loader;
    // No parent is passed, so the caller owns the tree.
    QWidget* widget = loader.load(&file);
    if (!widget)
        throw std::runtime_error("TitleBar::TitleBar - " + resource.toStdString() + ": "
                                 + loader.errorString().toStdString());
    return widget;
}

QPushButton* button(QWidget* root, const char* name)
{
    auto* found = root->findChild<QPushButton*>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("TitleBar::TitleBar - the form has no button ") + name);
    found->setAccessibleName(QStringLiteral("viewWindowButtons"));
    return found;
}

QString styleSheet()
{
    QFile file(QStringLiteral(":/styles/vexaldark.qss"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("TitleBar::TitleBar - :/styles/vexaldark.qss: cannot open the style sheet");
    return QString::fromUtf8(file.readAll());
}

} // namespace

TitleBar::TitleBar(const View& view) : view(view)
{
    rootWidget = loadForm(QStringLiteral(":/forms/viewtoolbar.ui"));
    try {
        closeButtonRootWidget = loadForm(QStringLiteral(":/forms/viewclosebutton.ui"));
        viewButton = button(rootWidget, "viewButton");
        cameraButton = button(rootWidget, "cameraButton");
        projectionButton = button(rootWidget, "projectionButton");
        zoomButton = button(rootWidget, "zoomButton");
        linkButton = button(rootWidget, "linkButton");
        closeButton = button(closeButtonRootWidget, "closeButton");
        showHiddenMenuButton = button(rootWidget, "showHiddenMenu");
        displayModeButton = button(rootWidget, "displayModeButton");
        modelDisplayModeButton = button(rootWidget, "modelDisplayModeButton");
        removeCS = button(rootWidget, "removeCS");
        spacingButton = button(rootWidget, "spacingButton");
        // The lock properties come before the style sheet, so its selectors see them when first
        // matched.
        cameraButton->setProperty("rotationLocked", view.camera->getRotationLocked());
        zoomButton->setProperty("zoomLocked", view.camera->getZoomLocked());
        const QString style = styleSheet();
        rootWidget->setStyleSheet(style);
        closeButtonRootWidget->setStyleSheet(style);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the trees are freed here;
        // deleting a still null close tree does nothing.
        delete closeButtonRootWidget;
        delete rootWidget;
        throw;
    }
}

TitleBar::~TitleBar()
{
    delete rootWidget;
    delete closeButtonRootWidget;
}

int TitleBar::buttonWidth(const QPushButton* button)
{
    // A text 40 pixels wide counts as 52, whatever size the layout later gives the button.
    return QFontMetrics(button->font()).horizontalAdvance(button->text()) + 12;
}
