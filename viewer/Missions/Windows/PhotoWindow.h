#pragma once
// A window that shows one photo of a mission, scaled to the window. Photo windows are
// top-level windows with the main window as parent and are deleted when they close. GUI
// thread only.
#include <QImage>
#include <QWidget>

#include <stdexcept>

class QLabel;

// A photo that cannot be read; what() names the file and the reason, for the user.
class BadPhotoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class photowindow : public QWidget {
    Q_OBJECT
public:
    photowindow(QWidget* parent, const QString& file, int ident = 0);

    // Loads the picture and shows the window at (x, y), w × h pixels; throws BadPhotoError
    // when the picture cannot be read (the window then stays as it was).
    void viewPhoto(const QString& file, int x, int y, int w, int h);
    QString fileName() const { return m_file; }
    int ident() const { return m_ident; }
    const QImage& picture() const { return m_picture; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showScaled();

    QString m_file;
    int m_ident;
    QImage m_picture;
    QLabel* m_label;
};
