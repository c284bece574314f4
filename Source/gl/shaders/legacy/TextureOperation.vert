// Transformed position; the texture coordinates go through the texture matrix
// (sprite frames and texture scroll live there).
attribute vec3 a_position;
attribute vec2 a_texCoord;

uniform mat4 modelviewprojectionMat;
uniform mat4 textureMat;

varying vec2 v_texCoord;

void main()
{
    v_texCoord = (textureMat * vec4(a_texCoord, 0.0, 1.0)).xy;
    gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
}
