#version 120
// Draws points as the fixed pipeline would (light 0 with the colour material, the same
// transformation) and drops those outside any of the planes: as many planes as the uniform
// array holds, whatever number of clip planes the card offers. MAX_PLANES, the array's size,
// is defined by the program that builds this shader from what the card's uniforms hold.
//
// Planes are in the points' own frame. The test runs on the single-precision coordinates
// the buffers hold, so a point lying on a plane in double precision may land a rounding
// step behind it: a point counts as outside only when it lies behind the plane by more than
// the rounding error of the dot product, bounded by the magnitude of its terms.
uniform vec4 planes[MAX_PLANES];
uniform int planeCount;
uniform bool lighting;
uniform bool light0;
uniform bool colorMaterial;

const float kRounding = 1.0e-6; // about eight single-precision steps

bool outsidePlanes(vec3 v)
{
    for (int i = 0; i < MAX_PLANES; ++i) {
        if (i >= planeCount)
            break;
        vec4 p = planes[i];
        float side = dot(p.xyz, v) + p.w;
        float magnitude = dot(abs(p.xyz), abs(v)) + abs(p.w);
        if (side < -kRounding * magnitude)
            return true;
    }
    return false;
}

// The fixed pipeline's lighting of an unlit-specular material: emission, the scene's
// ambient, and light 0's ambient and diffuse terms.
vec4 lit(vec4 color)
{
    if (!lighting)
        return color;
    vec4 ambient = colorMaterial ? color : gl_FrontMaterial.ambient;
    vec4 diffuse = colorMaterial ? color : gl_FrontMaterial.diffuse;
    vec3 rgb = gl_FrontMaterial.emission.rgb + ambient.rgb * gl_LightModel.ambient.rgb;
    if (light0) {
        vec3 n = gl_NormalMatrix * gl_Normal;
        vec4 position = gl_LightSource[0].position;
        vec3 towards = position.xyz;
        float attenuation = 1.0;
        if (position.w != 0.0) {
            towards = position.xyz - (gl_ModelViewMatrix * gl_Vertex).xyz;
            float d = length(towards);
            attenuation = 1.0 / (gl_LightSource[0].constantAttenuation + gl_LightSource[0].linearAttenuation * d
                                 + gl_LightSource[0].quadraticAttenuation * d * d);
        }
        towards = normalize(towards);
        rgb += attenuation * (ambient.rgb * gl_LightSource[0].ambient.rgb
                              + diffuse.rgb * gl_LightSource[0].diffuse.rgb * max(dot(n, towards), 0.0));
    }
    return vec4(rgb, diffuse.a);
}

void main()
{
    gl_FrontColor = lit(gl_Color);
    // A point outside goes far beyond the view volume, so it is clipped whatever the alpha
    // test or blending in force.
    gl_Position = outsidePlanes(gl_Vertex.xyz) ? vec4(2.0, 2.0, 2.0, 1.0) : ftransform();
}
