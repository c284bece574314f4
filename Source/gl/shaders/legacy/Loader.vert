// The loading screen's plane: positions already in clip space, pushed to the
// far plane (depth 1) by copying w into z, where the background state tests it.
attribute vec3 a_position;
attribute vec2 a_texCoord;

varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

void main()
{
    v_position = vec4(a_position, 1.0);
    v_texCoord = a_texCoord;
    gl_Position = v_position.xyww;
}
