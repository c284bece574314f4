// Particle quads are built in world space; the generator uploads projection x view
// as the model-view-projection matrix. The normal slot carries (size, life, frame):
// the life is the fade.
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;

uniform mat4 modelviewprojectionMat;

varying vec2 v_texCoord;
varying float v_fade;

void main()
{
    v_texCoord = a_texCoord;
    v_fade = a_normal.y;
    gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
}
