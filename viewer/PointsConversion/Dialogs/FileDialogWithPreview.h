#pragma once
// The open dialog of point clouds and downloaded data sets: the toolkit's own file dialog
// with a pane below it that describes the current entry through a replaceable preview
// operator (the LAS/ASCII/download-list one unless the caller gives another). GUI thread
// only.
#include <QFileDialog>

#include <memory>

class IFilePreview;
class QTextBrowser;

class FileDialogWithPreview : public QFileDialog {
    Q_OBJECT
public:
    explicit FileDialogWithPreview(QWidget* parent = nullptr);
    ~FileDialogWithPreview() override;

    // The dialog owns the operator from now on.
    void setOutputStrategy(IFilePreview* ope);
    QTextBrowser* previewPane() const { return m_pane; }

public slots:
    void patchChange(const QString& path);

private:
    QTextBrowser* m_pane;
    std::unique_ptr<IFilePreview> m_preview;
};
