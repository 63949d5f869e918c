#pragma once
// The map of one WMS source for one view: the view's range when it was requested, the global
// origin that range is local to (a cleared project's next survey moves the origin, and the old
// range would then lie over the new ground), where that range's corners lie in the image, the image until it becomes a texture, and the
// texture with its rectangle. Shared by the source's pending request, its latest map of the
// view and the layer while it draws; the GPU objects go with the last reference. GUI thread.
#include "Common/GeometryStructs.h"
#include "RenderingEngine/Texture.h"
#include "RenderingEngine/VertexBuffer.h"
#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/CVector3d.h"

#include <QImage>
#include <QSharedPointer>

struct WMSTexCoords {
    CVector2d lowerLeftCorner;
    CVector2d lowerRightCorner;
    CVector2d upperLeftCorner;
    CVector2d upperRightCorner;
};

class WMSTile {
public:
    WMSTile(int viewId, const SDoubleRect& range, const WMSTexCoords& texCoords, const CVector3d& origin = CVector3d())
        : viewId(viewId), range(range), texCoords(texCoords), origin(origin)
    {
    }

    bool hasImage() const { return image.width() > 0 && image.height() > 0; }
    bool hasTexture() const { return texture && vertexBuffer; }
    int getViewId() const { return viewId; }
    QImage getImage() const { return image; }
    SDoubleRect getRange() const { return range; }
    // Whether the range is local to that global origin (origins are whole 1000s: exact).
    bool isLocalTo(const CVector3d& o) const { return origin.m_X == o.m_X && origin.m_Y == o.m_Y && origin.m_Z == o.m_Z; }
    WMSTexCoords getTexCoords() const { return texCoords; }
    TexturePtr getTexture() const { return texture; }
    VertexBufferPtr getVertexBuffer() const { return vertexBuffer; }
    void setImage(const QImage& img) { image = img; }
    void clearImage() { image = QImage(); }
    void setTextureAndVB(const TexturePtr& t, const VertexBufferPtr& vb)
    {
        texture = t;
        vertexBuffer = vb;
    }

private:
    int viewId;
    SDoubleRect range;
    WMSTexCoords texCoords;
    CVector3d origin;
    QImage image;
    TexturePtr texture;
    VertexBufferPtr vertexBuffer;
};

typedef QSharedPointer<WMSTile> WMSTilePtr;
