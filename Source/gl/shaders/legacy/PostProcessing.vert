// Full-screen quad: the positions are already in clip space. Copying w into z puts
// every fragment on the far plane (depth 1), where the screen-plane passes test it.
attribute vec3 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texCoord;

void main()
{
    v_texCoord = a_texCoord;
    gl_Position = vec4(a_position, 1.0).xyww;
}
