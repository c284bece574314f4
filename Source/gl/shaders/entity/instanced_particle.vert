#version 400 core
#include "common/camera.glsl"
// One instance per particle record (88-byte stride); location 0 is the
// shared dummy vertex. The sprite turns with the on-screen direction of
// motion.
// Nearer particles get bigger points; the length takes w (1) too, so a
// particle at the eye keeps a finite size.

layout(location = 0) in vec3 dummy;
layout(location = 1) in vec3 in_position;
layout(location = 2) in vec3 in_color;
layout(location = 3) in float size;
layout(location = 4) in float life;
layout(location = 5) in vec3 velocity;
layout(location = 6) in float rotationAngle;

uniform mat4 model;
uniform mat4 texturematrix;

out vec4 Color;
out float rotation;

void main()
{
    vec4 world = Camera.view * vec4(in_position, 1.0);
    Color = vec4(in_color, life);
    vec4 v = Camera.view * vec4(in_position + velocity, 1.0) - world;
    rotation = atan(v.y, v.x);
    gl_Position = Camera.projection * world;
    gl_PointSize = 100.0 * size / length(world);
}
