#pragma once
// The vertex data builder every engine hands out: separate arrays of capacity vertices
// (coordinates, colours, and texture coordinates and normals made at their first use), the
// layout the engine's vertex buffers upload unchanged. Plain CPU code; one thread.
#include "RenderingEngine/VertexDataBuilder.h"

#include <memory>

class GLVertexDataBuilder final : public VertexDataBuilder {
public:
    explicit GLVertexDataBuilder(int capacity);

    // Inline: bulk geometry adds millions of vertices through these two.
    VertexDataBuilder& xyz(float x, float y, float z) override
    {
        if (count == capacity)
            return *this;
        id = count++;
        float* c = coords.get() + size_t(id) * 3;
        c[0] = x;
        c[1] = y;
        c[2] = z;
        return *this;
    }
    VertexDataBuilder& rgb1(float r, float g, float b) override;
    VertexDataBuilder& rgb255(unsigned char r, unsigned char g, unsigned char b) override
    {
        setColor(r, g, b, 255);
        return *this;
    }
    VertexDataBuilder& rgb(const QColor& color) override;
    VertexDataBuilder& rgba1(float r, float g, float b, float a) override;
    VertexDataBuilder& rgba255(unsigned char r, unsigned char g, unsigned char b,
                               unsigned char a) override;
    VertexDataBuilder& rgba(const QColor& color) override;
    VertexDataBuilder& tex(float u, float v) override;
    VertexDataBuilder& normal(float x, float y, float z) override;
    void index(unsigned int id) override { indices.push_back(id); }
    void normalIndex(unsigned int id) override { normalIndices.push_back(id); }
    int getCount() const override;
    int getCapacity() const override { return capacity; }
    const void* getVertices() const override { return nullptr; }
    const float* getCoords() const override { return coords.get(); }
    const unsigned char* getColors() const override { return colors.get(); }
    const float* getTexCoords() const override { return texCoords.get(); }
    const float* getNormals() const override { return normals.get(); }
    const std::vector<unsigned int>& getIndices() const override { return indices; }

    // The vertices stored (without indices).
    int getVertexCount() const { return count; }

private:
    // The vertex the attribute calls write: the last one stored. Before the first xyz()
    // there is none; the call is ignored then instead of writing out of bounds.
    bool current() const { return id >= 0; }
    void setColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    {
        if (!current())
            return;
        unsigned char* c = colors.get() + size_t(id) * 4;
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = a;
    }

    int capacity;
    int count = 0;
    int id = -1;
    std::unique_ptr<float[]> coords;
    std::unique_ptr<float[]> normals;
    std::unique_ptr<unsigned char[]> colors;
    std::unique_ptr<float[]> texCoords;
    std::vector<unsigned int> indices;
    std::vector<unsigned int> normalIndices;
};
