// View-space position and tangent frame for per-fragment normal mapping. The older
// vertex has no tangent or binormal: unless a mesh feeds "a_tangent" and "a_binormal"
// they read zero and the frame falls back to the vertex normal.
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
attribute vec3 a_tangent;
attribute vec3 a_binormal;

uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;

varying vec3 v_position;
varying vec3 v_normal;
varying vec3 v_tangent;
varying vec3 v_binormal;
varying vec2 v_texCoord;

// GLSL 1.10 has no mat3(mat4) constructor.
mat3 upper3x3(mat4 m)
{
    return mat3(m[0].xyz, m[1].xyz, m[2].xyz);
}

void main()
{
    vec4 position = vec4(a_position, 1.0);
    mat3 rotation = upper3x3(modelviewMat);
    v_position = (modelviewMat * position).xyz;
    v_normal = rotation * a_normal;
    v_tangent = rotation * a_tangent;
    v_binormal = rotation * a_binormal;
    v_texCoord = a_texCoord;
    gl_Position = modelviewprojectionMat * position;
}
