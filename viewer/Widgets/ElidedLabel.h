#pragma once
// A one-line label that keeps its whole text and shows as much of it as its width allows,
// cut in the middle, and the whole text as its tool tip while it is cut; it shows more again
// when it grows. Its text never widens its layout, so a bar of such labels fits any window:
// the layout gives them their width. GUI thread only.
#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Line breaks become spaces: the label has one line, and a second one would be cut off
    // where a message says why.
    void setWholeText(const QString& text);
    QString wholeText() const { return m_whole; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void elide();
    QString m_whole;
};
