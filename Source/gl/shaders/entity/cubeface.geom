#version 330 core
// Renders each triangle into all six layers of a point light's distance cube
// (+X, -X, +Y, -Y, +Z, -Z) in one pass.

layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;

uniform mat4 shadowMatrices[6];

out vec4 vFragPos;

void main()
{
    for (int face = 0; face < 6; ++face)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            gl_Layer = face;
            vFragPos = gl_in[corner].gl_Position;
            gl_Position = shadowMatrices[face] * vFragPos;
            EmitVertex();
        }
        EndPrimitive();
    }
}
