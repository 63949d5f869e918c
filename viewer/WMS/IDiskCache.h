#pragma once
// Where the WMS tiled sources keep their map images by key: the interface, whose own
// answers store and find nothing. Used on the thread that owns the cache.
#include <QImage>
#include <QObject>
#include <QString>

class IDiskCache : public QObject {
    Q_OBJECT
public:
    explicit IDiskCache(QObject* parent = nullptr) : QObject(parent) {}
    ~IDiskCache() override = default;

    // Returns the key under which the image was kept.
    virtual QString store(const QString& key, QImage& img)
    {
        Q_UNUSED(img);
        Q_UNUSED(key);
        return {};
    }
    // Sets img to the kept image (a null image when none) and returns the key.
    virtual QString restore(const QString& key, QImage& img)
    {
        Q_UNUSED(key);
        img = QImage();
        return {};
    }
    virtual bool contains(const QString& key)
    {
        Q_UNUSED(key);
        return false;
    }
};
