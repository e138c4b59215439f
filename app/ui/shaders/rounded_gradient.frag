#version 440

// A rounded rectangle filling the item, with a gradient along its diagonal from `startColor` at
// the top left towards `endColor`, and one pixel of anti-aliasing at the edge: one pass, where
// masking a gradient with a shape takes two layers. The gradient is measured on the item's unit
// square, so only a square item reaches `endColor` in its far corner; a wide button gets about
// three quarters of the way, which is how its fill has always looked.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // The item's size in pixels.
    vec2 pixelSize;
    float corner;
    vec4 startColor;
    vec4 endColor;
};

void main() {
    vec2 position = qt_TexCoord0 * pixelSize;
    float along = clamp(dot(qt_TexCoord0, pixelSize) / (length(pixelSize) * sqrt(2.0)), 0.0, 1.0);
    vec2 halfSize = pixelSize * 0.5;
    vec2 fromCentre = abs(position - halfSize) - (halfSize - corner);
    float distance = length(max(fromCentre, 0.0)) + min(max(fromCentre.x, fromCentre.y), 0.0) -
                     corner;
    float coverage = clamp(0.5 - distance, 0.0, 1.0);
    fragColor = mix(startColor, endColor, along) * (qt_Opacity * coverage);
}
