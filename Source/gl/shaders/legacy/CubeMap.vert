// Hands the clip-space position and the view-space normal to the cube-map reflection.
attribute vec3 a_position;
attribute vec3 a_normal;

uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;

varying vec4 v_clipPosition;
varying vec3 v_normal;

// GLSL 1.10 has no mat3(mat4) constructor.
mat3 upper3x3(mat4 m)
{
    return mat3(m[0].xyz, m[1].xyz, m[2].xyz);
}

void main()
{
    v_normal = upper3x3(modelviewMat) * a_normal;
    v_clipPosition = modelviewprojectionMat * vec4(a_position, 1.0);
    gl_Position = v_clipPosition;
}
