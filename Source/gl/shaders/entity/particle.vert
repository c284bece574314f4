#version 330 core
#include "common/camera.glsl"
// One particle per draw: everything comes from uniforms. Nearer particles
// get bigger points.
// Nearer particles get bigger points; the length takes w (1) too, so a
// particle at the eye keeps a finite size.

uniform mat4 model;
uniform mat4 texturematrix;
uniform vec3 offset;
uniform vec4 color;
uniform float size;
uniform float life;

out vec4 Color;

void main()
{
    vec4 world = Camera.view * vec4(offset, 1.0);
    gl_PointSize = 1000.0 * size / length(world);
    Color = vec4(color.rgb, life);
    gl_Position = Camera.projection * world;
}
