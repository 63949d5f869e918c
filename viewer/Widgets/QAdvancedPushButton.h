#pragma once
// A push button with the flat look of a tool-bar button (the style sheet selects it by the
// accessible name "toolBarButton") that shows another icon while the pointer is over it and
// says which modifier was held when it was pressed: 's' for a left press with Shift alone,
// 'c' for a left press with Ctrl alone, 'n' for every other press. Every press also clicks
// the button once, animated. GUI thread only.
#include <QPushButton>
#include <QString>

class QAdvancedPushButton : public QPushButton {
    Q_OBJECT
public:
    QAdvancedPushButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);

    // Icon paths: shown when the pointer leaves, and while it is over the button. An empty
    // path leaves the icon as it is.
    void setDefaultIcon(const QString& path) { defaultIcon = path; }
    void setHoverIcon(const QString& path) { hoverIcon = path; }

signals:
    void clickWithModifier(char key);

protected:
    // The press is not handed to the push button's own handling, so the release that
    // follows does not click a second time.
    void mousePressEvent(QMouseEvent* event) override;
    // Accepted and dropped: a release within the animation would otherwise click at once.
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* e) override;

private:
    QString defaultIcon;
    QString hoverIcon;
};
