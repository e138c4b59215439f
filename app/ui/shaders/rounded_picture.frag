#version 440

// A picture filling a rounded rectangle the way a crop fill does: scaled to cover the item with
// its aspect ratio, centred, the rest cut off, with one pixel of anti-aliasing at the rounded
// edge. One pass per tile, where masking the picture with a shape takes two layers.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // The item's size and the picture's, in pixels.
    vec2 pixelSize;
    vec2 pictureSize;
    float corner;
};

layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 picture = max(pictureSize, vec2(1.0));
    float scale = max(pixelSize.x / picture.x, pixelSize.y / picture.y);
    vec2 shown = pixelSize / (picture * scale);
    vec2 at = (qt_TexCoord0 - 0.5) * shown + 0.5;

    vec2 position = qt_TexCoord0 * pixelSize;
    vec2 halfSize = pixelSize * 0.5;
    vec2 fromCentre = abs(position - halfSize) - (halfSize - corner);
    float distance = length(max(fromCentre, 0.0)) + min(max(fromCentre.x, fromCentre.y), 0.0) -
                     corner;
    float coverage = clamp(0.5 - distance, 0.0, 1.0);
    fragColor = texture(source, at) * (qt_Opacity * coverage);
}
