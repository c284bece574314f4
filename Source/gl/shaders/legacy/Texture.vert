// Transformed position with the texture coordinates passed on unchanged.
attribute vec3 a_position;
attribute vec2 a_texCoord;

uniform mat4 modelviewprojectionMat;

varying vec2 v_texCoord;

void main()
{
    v_texCoord = a_texCoord;
    gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
}
