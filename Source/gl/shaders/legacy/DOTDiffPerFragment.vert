// View-space position and normal for lighting per fragment.
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;

uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;

varying vec3 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

// GLSL 1.10 has no mat3(mat4) constructor.
mat3 upper3x3(mat4 m)
{
    return mat3(m[0].xyz, m[1].xyz, m[2].xyz);
}

void main()
{
    vec4 position = vec4(a_position, 1.0);
    v_position = (modelviewMat * position).xyz;
    v_normal = upper3x3(modelviewMat) * a_normal;
    v_texCoord = a_texCoord;
    gl_Position = modelviewprojectionMat * position;
}
