/*
 * Collects vertex attributes in plain arrays sized once from the capacity, through setters that
 * return the builder so calls can be chained. Texture coordinates and normals get their arrays
 * only on first use, so a null array means the attribute was never given.
 */
#include "RenderingEngine/GLVertexDataBuilder.h"

#include <algorithm>

// A negative capacity becomes 0; the trailing () zeroes both arrays.
GLVertexDataBuilder::GLVertexDataBuilder(int cap)
    : capacity(std::max(cap, 0)),
      coords(new float[size_t(capacity) * 3]()),
      colors(new unsigned char[size_t(capacity) * 4]())
{
}

// Components must lie in 0 to 1, as nothing clamps them; fractions are cut, so 0.5 gives 127.
VertexDataBuilder& GLVertexDataBuilder::rgb1(float r, float g, float b)
{
    setColor((unsigned char)(r * 255), (unsigned char)(g * 255), (unsigned char)(b * 255), 255);
    return *this;
}

VertexDataBuilder& GLVertexDataBuilder::rgb(const QColor& c)
{
    setColor((unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(), 255);
    return *this;
}

VertexDataBuilder& GLVertexDataBuilder::rgba1(float r, float g, float b, float a)
{
    setColor((unsigned char)(r * 255), (unsigned char)(g * 255), (unsigned char)(b * 255),
             (unsigned char)(a * 255));
    return *this;
}

VertexDataBuilder& GLVertexDataBuilder::rgba255(unsigned char r, unsigned char g, unsigned char b,
                                                unsigned char a)
{
    setColor(r, g, b, a);
    return *this;
}

VertexDataBuilder& GLVertexDataBuilder::rgba(const QColor& c)
{
    setColor((unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(),
             (unsigned char)c.alpha());
    return *this;
}

VertexDataBuilder& GLVertexDataBuilder::tex(float u, float v)
{
    if (!current())
        return *this;
    if (!texCoords)
        texCoords.reset(new float[size_t(capacity) * 2]());
    // White replaces a colour set earlier for this vertex, so a tint has to follow tex().
    setColor(255, 255, 255, 255);
    float* t = texCoords.get() + size_t(id) * 2;
    t[0] = u;
    t[1] = v;
    return *this;
}

VertexDataBuilder& GLVertexDataBuilder::normal(float x, float y, float z)
{
    if (!current())
        return *this;
    if (!normals)
        normals.reset(new float[size_t(capacity) * 3]());
    float* n = normals.get() + size_t(id) * 3;
    n[0] = x;
    n[1] = y;
    n[2] = z;
    return *this;
}

// With indices, shared vertices count once per use: 4 vertices under 6 indices give 6.
int GLVertexDataBuilder::getCount() const
{
    return indices.empty() ? count : int(indices.size());
}
