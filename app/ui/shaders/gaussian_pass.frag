#version 440

// One direction of a separable Gaussian blur. Neighbouring taps are read in pairs through the
// texture's linear filtering, so a radius of r costs about r reads instead of 2r + 1. Reads past
// the edge repeat the edge texel; a radius of 0 only copies. When `corner` is not negative the
// result is also cut to a rounded rectangle (`box`, in the item's pixels from its top left), with
// one pixel of anti-aliasing, so a glass card needs no separate mask layer.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // One texel along the blur's direction, in texture coordinates.
    vec2 texelStep;
    float deviation;
    float radius;
    // The item's size in pixels, to place `box` on the texture coordinates.
    vec2 pixelSize;
    vec4 box;
    float corner;
};

layout(binding = 1) uniform sampler2D source;

void main() {
    float falloff = -0.5 / (deviation * deviation);
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    for (int i = 1; i < 128; i += 2) {
        float near = float(i);
        if (near > radius)
            break;
        float far = near + 1.0;
        float nearWeight = exp(falloff * near * near);
        float farWeight = far <= radius ? exp(falloff * far * far) : 0.0;
        float weight = nearWeight + farWeight;
        vec2 offset = texelStep * ((near * nearWeight + far * farWeight) / weight);
        sum += (texture(source, qt_TexCoord0 + offset) + texture(source, qt_TexCoord0 - offset)) *
               weight;
        total += 2.0 * weight;
    }
    float coverage = 1.0;
    if (corner >= 0.0) {
        vec2 halfSize = box.zw * 0.5;
        vec2 fromCentre = abs(qt_TexCoord0 * pixelSize - box.xy - halfSize) - (halfSize - corner);
        float distance = length(max(fromCentre, 0.0)) + min(max(fromCentre.x, fromCentre.y), 0.0) -
                         corner;
        coverage = clamp(0.5 - distance, 0.0, 1.0);
    }
    fragColor = sum / total * (qt_Opacity * coverage);
}
