#version 120
// Colours and clips points on the GPU. Coordinates are relative to the global origin;
// classInt carries (class, intensity, attribute index).
attribute vec3 classInt;

uniform vec3 origin;
uniform vec4 clippingPlanes[40];
uniform int clippingPlanesCount;
uniform int clippingSize;
uniform vec4 pointOutOfScreen;
uniform int coloringMode;
uniform vec4 classColors[60];
uniform float intensityStart;
uniform float intensitiRange;
uniform vec4 intensityMinColor;
uniform vec4 intensityMaxColor;
uniform vec4 elevationPallete[59];
uniform float elevationStart;
uniform float elevationRange;
uniform int elevationPalleteSize;
uniform int isSmoothElevation;
uniform float mixPositionRGB;
uniform float mixPositionIntensity;
uniform float mixPositionElevation;
uniform float mixPositionClass;
uniform float brightnessValue;
uniform vec4 testData;

int classIndex(float v)
{
    return int(clamp(v, 0.0, 59.0));
}

vec3 smoothElevation(float d, int n)
{
    int down = int(mod(floor(d * float(n)), float(n)));
    int up = down + 1;
    if (up >= n) {
        up = n - 1;
        down = 0;
    }
    float span = float(n - 1);
    float upF = span > 0.0 ? float(up) / span : 0.0;
    float downF = span > 0.0 ? float(down) / span : 0.0;
    float denom = upF - downF;
    float fac = denom != 0.0 ? abs((upF - d) / denom) : 0.0;
    vec3 pu = elevationPallete[up].rgb;
    vec3 pd = elevationPallete[down].rgb;
    return pu - (pu - pd) * fac;
}

vec3 steppedElevation(float d, int n, bool halfUp)
{
    float k = halfUp ? floor(d * float(n) + 0.5) : floor(d * float(n));
    return elevationPallete[int(mod(k, float(n)))].rgb;
}

void main()
{
    int cls = classIndex(classInt.x);
    float intensity = classInt.y;
    vec4 color = gl_Color;
    float alpha = classColors[cls].a;
    vec3 rgb = color.rgb;
    float z = gl_Vertex.z + origin.z;
    int n = elevationPalleteSize;

    if (coloringMode == 0) {
        rgb = color.rgb;
    } else if (coloringMode == 3) {
        if (intensity < intensityStart || intensity > intensityStart + intensitiRange) {
            alpha = 0.0;
        } else {
            float d = intensitiRange != 0.0 ? (intensity - intensityStart) / intensitiRange : 0.0;
            vec4 c = (1.0 - d) * intensityMinColor + d * intensityMaxColor;
            rgb = c.rgb;
            alpha = c.a;
        }
    } else if (coloringMode == 1) {
        rgb = classColors[cls].rgb;
    } else if (coloringMode == 2) {
        if (n > 0 && elevationRange != 0.0) {
            float d = fract((z - elevationStart) / elevationRange);
            rgb = isSmoothElevation == 0 ? steppedElevation(d, n, true) : smoothElevation(d, n);
        }
    } else if (coloringMode == 5) {
        float s = mixPositionRGB + mixPositionIntensity + mixPositionElevation + mixPositionClass;
        if (s > 0.0) {
            if (n > 0 && elevationRange != 0.0) {
                float d = fract(abs((z - elevationStart) / elevationRange));
                vec3 e = isSmoothElevation == 0 ? steppedElevation(d, n, false) : smoothElevation(d, n);
                rgb = mix(rgb, e, mixPositionElevation / s);
            }
            rgb = mix(rgb, classColors[cls].rgb, mixPositionClass / s);
            float di = intensitiRange != 0.0 ? (intensity - intensityStart) / intensitiRange : 0.0;
            vec3 ramp = ((1.0 - di) * intensityMinColor + di * intensityMaxColor).rgb;
            rgb = mix(rgb, ramp, mixPositionIntensity / s);
        }
    } else {
        rgb = classColors[classIndex(classInt.z)].rgb;
    }

    for (int i = 0; i < 40; ++i) {
        if (i >= clippingPlanesCount)
            break;
        vec4 p = clippingPlanes[i];
        if (dot(p.xyz, gl_Vertex.xyz) + p.w < 0.0) {
            alpha = 0.0;
            break;
        }
    }

    rgb = rgb * 1.025 * (1.0 + 10.0 * brightnessValue);

    vec4 v = gl_Vertex;
    if (testData.z > 0.0)
        v.z = testData.x + (v.z - testData.x) * testData.y;
    gl_FrontColor = vec4(rgb, alpha);
    gl_ClipVertex = gl_ModelViewMatrix * v;
    gl_Position = gl_ModelViewProjectionMatrix * v;
}
